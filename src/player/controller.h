#pragma once
// The player controller: turns the controls, the motor and the busy flags into the parameters of
// the body and camera animators, vaults, lands, turns in place, finds what the player can act on
// and plays the item-use animations on the player's own body.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/layers.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/routine/routine.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class CharacterController;
}

namespace game {

class GuiBotones;
class motor;
class myJoystick;
class cam;
class libreria;
class stepFoot;
class ControlInventario;

// A vaultable obstacle.
class Obstaculo : public engine::Behaviour {
public:
    float distancia = 0.0f;  // forward push of the vault, m/s
    engine::Ref<engine::Collider> derecha, izquierda, centro;

    // The obstacle lets the player through for 1.2 s.
    void Jump();
    engine::Routine Pasar();
};

// What `hit = {}` leaves, field by field: without building and tearing down an empty hit, and
// keeping the names' buffers for the next hit.
inline void vaciar(engine::RaycastHit& hit) {
    hit.point = engine::Vec3(0.0f);
    hit.normal = engine::Vec3(0.0f);
    hit.distance = 0.0f;
    hit.collider = nullptr;
    hit.object = nullptr;
    hit.rigidbody = nullptr;
    hit.tag.clear();
    hit.name.clear();
    hit.collider_ref.reset();
}

class controlador : public engine::Behaviour {
public:
    // ---- locomotion
    engine::Ref<engine::Animator> animador, animadorCam;
    engine::Ref<GuiBotones> boton;
    engine::Ref<motor> Motor;
    engine::Ref<myJoystick> joy;
    engine::Ref<cam> camara;
    engine::Ref<engine::Transform> posPierna;
    engine::LayerMask layerObstaculo, layerLado;
    bool CamCamina = false;
    bool estaRotando = false;
    float valorRotacion = 0.0f;
    bool caminar = false;
    float distanciaAterrizar = 8.0f;
    bool cayendo = true;
    float fallStart = 0.0f;
    bool obstaculo = false;
    bool preparado = false;
    float avanzar = 0.0f;
    float distanciaSalto = 0.0f;
    bool restaurarRotacion = false;
    bool forzarCaminar = false;
    std::vector<std::shared_ptr<engine::AudioClip>> CrouchSound;
    int clip = 0;
    float ladderValue = 0.0f;
    bool sonidoEscalera = false;
    bool conRotacion = false;
    engine::Ref<engine::Object> manoDerecha, manoIzquierda;
    engine::Vec3 posManoDe{0.0f}, posManoIz{0.0f};
    float tiempoManoIzquierda = 0.0f;

    // Animator parameter and state names.
    std::string horizontal = "horizontal";
    std::string vertical = "vertical";
    std::string camina = "caminar";
    std::string agachado = "agachado";
    std::string EnPiso = "EnPiso";
    std::string saltar = "saltar";
    std::string rotar = "rotar";
    std::string Reposo = "Reposo";
    std::string ReposoAgachado = "ReposoAgachado";
    std::string enAire = "enAire";
    std::string deslizarse = "deslizarse";
    std::string correrTrotar = "correrTrotar";
    std::string right = "derecha";
    std::string izquierda = "izquierda";
    std::string aterrizarFuerte = "aterrizarFuerte";
    std::string aterrizarDespacio = "aterrizarDespacio";
    std::string saltarObstaculo = "saltarObstaculo";
    std::string parametro = "RotarCaminarCorrer";
    std::string correr = "correr";
    std::string inventarioMask = "inventario";
    std::string UsarManoDerecha = "UsarManoDerecha";
    std::string UsarManoIzquierda = "UsarManoIzquierda";
    std::string escalera = "Escalera";
    std::string climb = "climb";

    // ---- interaction and busy flags
    bool interactuar = false;
    bool haciendo = false;
    bool haciendo1 = false;
    bool mascara = false;
    bool cargando = false;
    bool cargandoLigero = false;
    bool manoDerechaEnUso = false;
    bool velaOn = false;
    bool escondido = false;
    bool forzarPickUp = false;
    bool enTutorial = false;
    bool escaleraDisponible = false;
    engine::RaycastHit ray;   // pick-up (and vault) hit
    engine::RaycastHit ray1;  // door and drawer hit
    bool cajonDisponible = false;
    bool doorDisponible = false;
    bool PickUpDisponible = false;
    engine::LayerMask layerDoor, layerPickUp;
    std::string Puerta = "Puerta";
    std::string PuertaGabinete = "PuertaGabinete";
    std::string Escalera = "Escalera";
    std::string Cajon = "Cajon";
    std::string PickUp = "PickUp";
    std::string Look = "Look";
    std::string Interac = "Interactuar";
    engine::Ref<engine::Object> objeto;
    float t = 0.0f;
    engine::Ref<engine::Object> camaraObj;
    engine::Ref<stepFoot> pasos;
    engine::Ref<ControlInventario> inventario;
    engine::Ref<libreria> Libreria;
    float disManoDe = 0.0f, disManoIz = 0.0f;

    // ---- item use
    engine::Ref<engine::Object> particulaVela;
    engine::Ref<engine::SkinnedMeshRenderer> malla;
    std::vector<std::shared_ptr<engine::Material>> mat;

    // Engine hooks.
    void start() override;
    void update() override;
    void late_update() override;
    bool wants_animator_move() const override { return true; }
    void on_animator_move(const engine::Vec3& delta_position, const engine::Quat& delta_rotation) override;

    // Vaults.
    void SaltarObstaculo();
    void SaltarWindows(engine::Object* obj);
    engine::Routine SaltarComando();
    void SaltarComandoEvento();  // the vault animation's event
    void crouchSound();

    engine::Routine Rotar(bool derecha);
    engine::Routine AterrizarDespacio();
    engine::Routine AterrizarFuerte();
    engine::Routine Deslizarse();

    // Interaction.
    void Interactuar();
    void InteractuarPickUp();
    void InteractuarSegundo();
    void Reset();
    // Placement steps, called once a frame by a script with `t` set to 0 at the start.
    void OnPos(engine::Object* endPos, float speed);
    void OnPosComplete(engine::Object* endPos, float speed);
    void OnGround(engine::Object* pos, float speed, float speed1);

    // Item use.
    static constexpr float espera_mano = 1.5f;  // seconds the right hand may take to come free
    engine::Routine OnCandle();
    engine::Routine OffCandle(bool forzarMascara);
    engine::Routine Vendarse(engine::Object* obj);
    engine::Routine BeberAgua();
    engine::Routine SideHand();
    engine::Routine DespuesDeRecoger(bool mano);
    void ResetMask();

    // The capsule of the player object.
    engine::CharacterController* capsula() const;
    bool en_estado(const std::string& state) const;

private:
    void locomocion(float dt);
    void aterrizaje();
    void saltos();
    void interaccion();
    void vault(engine::Object* target);
    engine::Routine liberarManoDerecha();
    void abandonarUso(bool agachado);
    bool manoLiberada_ = true;
    // The hit of a ray asked only whether (or what tag) it hits: its names' buffers are kept
    // between frames.
    engine::RaycastHit sonda_;
    bool listo();  // every reference the frame needs is there
    bool avisado_ = false;
};

}  // namespace game
