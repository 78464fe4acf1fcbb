#pragma once
// The crash opening: the player rides seated in a car the scene moves, the ride's events brake and
// crash it, and then the player wakes up in the wreck, mashes the tap button until the windscreen
// breaks, taps the exit, climbs out along a path and gets the controls back. Only at checkpoint 0
// or 1; later the checkpoint restore places the player.
#include "engine/core/mathf.h"
#include "engine/core/layers.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"

#include <vector>

namespace engine {
class CharacterController;
}

namespace game {

class controlador;
class fade;
class fadeSonidoUpdate;
class libreria;

class Inicio : public engine::Behaviour {
public:
    engine::Ref<fade> Fade;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> pos;  // the seat marker, moving with the car
    engine::Ref<controlador> control;
    engine::Ref<engine::CharacterController> cc;
    std::vector<engine::EventList> eventos;  // [0] ride begins, [1] 0.52 s after the crash, [2] ride ends
    std::vector<engine::Ref<engine::Object>> objToDestroy;
    std::vector<engine::Ref<engine::Object>> objToActive;

    void awake() override;
    void start() override;
    void late_update() override;

    void HandleBrake();
    void HandleBrakeCar();
    void HandleCrash();
    void HanldeEnd(float amount);  // the scene binds this name

    engine::Routine Viaje();
    engine::Routine Brake();
    engine::Routine BrakeCar();
    engine::Routine Crash();
    engine::Routine End(float amount);
    engine::Routine Terminar(float t);

private:
    void seat();
    void fire(std::size_t k) const;
};

class WakeUp : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> camino;  // wake-up pose and the way out (animator state "path")
    // [2] waking up, [0] tap-mash begins, [3] glass pushed out, [1] glass done, [4] climb, [5] control back.
    std::vector<engine::EventList> eventos;
    engine::Ref<engine::Object> vidrio;
    engine::Ref<engine::Object> botonObj;
    engine::Ref<engine::Object> botonTouch;
    engine::LayerMask interactuar;
    bool keep = false;
    engine::Vec3 pos{0.0f};
    engine::Quat rot{1.0f, 0.0f, 0.0f, 0.0f};
    bool salir = false;
    engine::Ref<fadeSonidoUpdate> quejarse;
    engine::Ref<libreria> Libreria;

    static constexpr float tap_reach = 15.0f;
    static constexpr float glass_full = 5.1f;

    void late_update() override;

    void JugadorPos();
    void HandleSalirDelAuto();

    engine::Routine Evento1();
    engine::Routine SalirDelAuto();
    engine::Routine ForceIdle();
    engine::Routine PosJugador(engine::Ref<engine::Object> obj);

private:
    controlador* ctl() const;
    void fire(std::size_t k) const;
};

}  // namespace game
