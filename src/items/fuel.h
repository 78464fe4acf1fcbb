#pragma once
// The fuel can picked up from the ground, carried in the right hand and dropped with a button;
// the car's tank where the carried can is poured; the gas station's message point; and the
// watch that keeps the station's doors untagged until a scene event tags them.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class controlador;
class libreria;

class TakeGas : public engine::Behaviour {
public:
    engine::Ref<engine::Object> botonDrop;
    engine::Ref<engine::Object> thisObj;
    engine::Ref<engine::Object> jugador;
    engine::Ref<libreria> Libreria;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    std::vector<engine::Ref<engine::Object>> posBidon;  // 0 lift orientation, 1 carry point
    std::vector<std::shared_ptr<engine::AudioClip>> fallSound;
    engine::Ref<controlador> control;
    bool usabaMano = false;
    engine::Ref<engine::Collider> bidonCol;
    engine::Ref<engine::Rigidbody> rigid;
    std::string idTag;
    bool entro = false;
    std::string pickGas = "Gas";
    engine::EventList empezar, recogerBidon, soltarBidon;
    engine::Vec3 tempPos{0.0f}, tempRot{0.0f};
    bool enMano = false;
    bool usado = false;
    engine::Ref<engine::Object> icon;
    float t = 0.0f;
    bool posicionar = false;
    float velocidad = 0.0f;
    engine::EventList EjecutarUnaVez;
    int amount = 0;

    // Above this speed lost in one step, a fall is heard (m/s).
    static constexpr float impact = 1.0f;

    void awake() override;
    void late_update() override;
    void fixed_update() override;

    void Interactuar();
    engine::Routine Pick();
    engine::Routine RecogerBidon();
    void Posicionar(float vel);
    void AcoplarBidon();
    void HandleDropBidon();
    engine::Routine DropBidon();
    void HandleObsoleto() { usado = true; }
    engine::Routine Obsoleto();
    void OcultarBotones();
    void MostrarBotones();
    // In the hand and not being let go: `enMano` stays set through the drop's second.
    bool held() const { return enMano && !soltando_; }

private:
    void set_gas(int v);
    InteractionFrame frame_;
    engine::Vec3 lastVel_{0.0f};
    bool soltando_ = false;
};

class Tanque : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    std::vector<engine::Ref<engine::Object>> pos;  // 0 stand point, 1 pouring carrier, 2 where the can returns
    std::vector<float> tiempoPos;
    std::vector<engine::Vec3> angulos;
    std::vector<float> tiempoMirar;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> bidon, tapa, mano;
    engine::Ref<engine::Animator> animadorTapa, animadorBidon;
    engine::Ref<controlador> control;
    engine::Ref<TakeGas> takeGas;
    std::string gas = "Gas", open = "open", close = "close", hechar = "hechar";
    engine::EventList inicio, empezarIk, medioIk, cierreIk, fin;

    void awake() override;
    void Interactuar();
    engine::Routine Interactuar1();
    engine::Routine HecharGasolina();

private:
    Markers markers() { return Markers(pos, angulos, tiempoPos, tiempoMirar); }
    InteractionFrame frame_;
    bool enUso_ = false;
};

class gasolinera : public engine::Behaviour {
public:
    engine::Ref<engine::Object> texto;
    engine::Ref<engine::Object> thisObj;
    engine::EventList evento, final;
    std::string id;

    void awake() override;
    void Interactuar();
    engine::Routine Mensaje();
};

class RevisarGasolinera : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> puertas;
    int i = 0;

    void start() override;
    engine::Routine Desetiquetar();
    void CambiarTagAndDestroy(const std::string& nombre1);
};

}  // namespace game
