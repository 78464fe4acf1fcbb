#pragma once
// The fixed ladder: got onto from the foot or the head, climbed with the stick (the motor moves
// the player along `direccion`), left at either end. Small trigger volumes at its ends make it
// usable and start the exits; a second clickable part forwards "PickUp" to it.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class controlador;
class libreria;

class UsarEscalera : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> control;
    std::vector<engine::Ref<engine::Object>> posDireccion;  // 0 from the foot, 1 from the head
    std::vector<engine::Ref<engine::Collider>> colider;     // passable while coming on from the head
    std::vector<engine::Ref<engine::Object>> pos;           // 0 foot, 1 foot step-off, 2 head
    std::vector<float> tiempoPos, tiempoMirar;
    std::vector<engine::Vec3> angulo;
    std::vector<engine::Ref<engine::Object>> Rot;
    bool enterDown = false, exitDown = false, enterUp = false, exitUp = false;
    bool derechar = false, izquierda = false;
    bool enEscalera = false;
    bool usabaMano = false;
    std::vector<engine::Ref<engine::Object>> curvas, curvasDown;
    engine::Ref<engine::Object> path;
    engine::Ref<engine::Animator> animatorPath;
    std::string mover = "mover";
    std::string Reposo = "Reposo";
    std::vector<std::shared_ptr<engine::AudioClip>> sonido;  // 0 on at the foot, 1 off at the head, 2 on at the head
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<engine::Collider> colLadder;

    void awake() override;

    void PickUp();
    engine::Routine PickUp1();
    engine::Routine EnterLadderDown();
    engine::Routine EnterLadderUp();
    engine::Routine ExitLadder();
    engine::Routine ExitDown(int id);
    engine::Routine ExitUp();
    void OffColider();
    void OnColider();
    void OcultarBotones();
    void MostrarBotones();

private:
    Markers markers() { return Markers(pos, angulo, tiempoPos, tiempoMirar); }
    void play(std::size_t k, float vol);
    void undo_preparation();
    void on_ladder(engine::Vec3 dir);
    void finish_exit_start();
    engine::Routine finish_exit();
    InteractionFrame frame_;
};

// At the ladder's foot: the ladder is usable from below while the player stands here.
class triggerEnterLadderDown : public engine::Behaviour {
public:
    engine::Ref<UsarEscalera> usarEscalera;
    std::string nombre = "Player";
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
};

// At the ladder's head: usable from above.
class triggerEnterLadderUp : public engine::Behaviour {
public:
    engine::Ref<UsarEscalera> usarEscalera;
    std::string nombre = "Player";
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
};

// At either end: the stick toward this end takes the player off.
class triggerExitLadder : public engine::Behaviour {
public:
    engine::Ref<UsarEscalera> usarEscalera;
    bool abajo = false;
    std::string player = "Player";
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

private:
    engine::Routine Esperar();
};

// A second clickable part of the ladder.
class ConectToUsarEscalera : public engine::Behaviour {
public:
    engine::Ref<UsarEscalera> usarEscalera;
    void PickUp();
};

}  // namespace game
