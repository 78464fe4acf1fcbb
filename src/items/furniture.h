#pragma once
// House furniture the player works: a low cabinet door opened once, drawers that open and close
// (with presets for their height), the fridge door, and a lamp switch driven by scene events.
#include "engine/anim/animator.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/render/material.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class controlador;
class libreria;
class LightMapSwitcher;
class PosicionarEstatico;
class soundGame;

// The low cabinet door: opened once, open for good afterwards.
class DoorDrawer : public FrameTarget {
public:
    engine::Ref<PosicionarEstatico> posicionar;
    engine::Ref<engine::Collider> objeto;
    engine::Ref<engine::Object> jugador;
    std::vector<engine::Ref<engine::Object>> pos;
    std::vector<float> tiempoPos, tiempoMirar;
    std::vector<engine::Vec3> angulos;
    engine::Ref<engine::Animator> animDrawer;
    engine::Ref<controlador> Control;
    engine::Ref<soundGame> sonido;
    bool isLock = false, Lock = false;
    bool DrawerDown = false;
    bool closeDrawer = false;
    std::string estado = "estado";
    std::string CajonEstado = "CajonEstado";
    engine::Ref<libreria> Libreria;
    engine::EventList openDrawer, ikOpenDrawer, ikCloseDrawer, comienzo;

    void awake() override;
    void start() override;

    engine::Routine PickUp1() override;
    engine::Routine SegundaParte1() override;
    void DrawerOpen();
    void DrawerClose() { Reset(); }
    void Reset();

private:
    Markers markers() { return Markers(pos, angulos, tiempoPos, tiempoMirar); }
    InteractionFrame frame_;
};

// A drawer: each completed use toggles it open or closed.
class Drawers : public FrameTarget {
public:
    std::vector<engine::Ref<engine::Collider>> mesh;
    int i = 0;
    engine::Ref<PosicionarEstatico> posicionar;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> ObjToLook;
    std::vector<engine::Ref<engine::Object>> pos;
    std::vector<float> tiempoPos;
    std::vector<engine::Vec3> angulos;
    std::vector<float> tiempoMirar;
    engine::Ref<engine::Animator> animCajon;
    engine::Ref<controlador> control;
    engine::Ref<soundGame> sonido;
    bool isLock = false;
    bool cajonCerrado = false;
    bool cajonArriba = false, cajonMedio = false, cajonAbajo = false;
    std::string estado = "estado";
    std::string CajonEstado = "CajonEstado";
    engine::EventList comienzo, ikOpenDrawer, ikCloseDrawer;
    float AngX = 0.0f, AngX1 = 0.0f, AngX2 = 0.0f, AngX3 = 0.0f, AngX4 = 0.0f;
    float tiempo = 0.0f, tiempo1 = 0.0f, tiempo2 = 0.0f, tiempo3 = 0.0f;
    int animNumero = 0, animNumero1 = 0;

    void awake() override;

    engine::Routine PickUp1() override;
    engine::Routine SegundaParte1() override;
    void AbrirCajon();
    void CerrarCajon();
    void ForzarCerrar();

    // The height presets (top, middle, bottom; none keeps the scene's values).
    void apply_preset();

private:
    Markers markers() { return Markers(pos, angulos, tiempoPos, tiempoMirar); }
    void enable_mesh(bool on);
    void look_after_move(float pitch);
};

// The fridge door: opens from the front, closes from the front or from behind.
class heladeraDoor : public FrameTarget {
public:
    engine::Ref<PosicionarEstatico> posicionar;
    engine::Ref<engine::Collider> puerta;
    engine::Ref<engine::Object> jugador;
    engine::Ref<controlador> Control;
    engine::Ref<soundGame> sonido;
    engine::Ref<engine::Animator> animDoor;
    bool openDoor = false;
    bool closeDoor = false;
    bool closeBack = false;
    bool closeFront = false;
    bool openfront = false, closefront = false, closeback = false;
    std::string estadoPuerta = "estado";
    std::string doorHeladera = "PuertaEstado";
    std::vector<engine::Ref<engine::Object>> pos;
    std::vector<float> tiempoPos, tiempoMirar;
    std::vector<engine::Vec3> angulos;
    engine::EventList jumpScare, comienzo;

    void awake() override;
    void start() override;

    engine::Routine PickUp1() override;
    engine::Routine SegundaParte1() override;
    void OpenDoor();
    void CloseFront();
    void CloseBack();
    void Reset();

private:
    Markers markers() { return Markers(pos, angulos, tiempoPos, tiempoMirar); }
    engine::Routine approach(std::size_t k, float pitch);
    void look(float speed, float pitch, std::size_t marker);
    void player_reset();
};

// A lamp switch: lit and unlit lamp objects, the lightmap set and a material, and a flicker.
class lightSwitch : public engine::Behaviour {
public:
    engine::Ref<LightMapSwitcher> controlMap;
    std::vector<engine::Ref<engine::Object>> luz;  // 0 lit lamp, 1 unlit lamp, 2 takes the material
    std::vector<std::shared_ptr<engine::Material>> matChange;  // 0 lit, 1 unlit

    void LightOn();
    void LightOff();
    void ApagarLuz();
    engine::Routine Apagar();

private:
    void set(bool lit);
};

}  // namespace game
