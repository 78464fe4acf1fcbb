#pragma once
// Hiding places: the player climbs into a wardrobe along an animated path and stays hidden until
// the exit button, breathing, with a second sound swelling while the Doctor is close in front.
// The inspection trigger at a place's inspection point fires the Doctor's drag-out or look-in,
// and the Doctor's search picks nearby places to inspect with odds by difficulty.
#include "engine/anim/animator.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <string>
#include <vector>

namespace game {

class Doctor;
class botonRopero;
class controlador;
class libreria;

class hide : public engine::Behaviour {
public:
    engine::Ref<engine::Object> colider;
    engine::Ref<engine::Object> icon;
    engine::Ref<engine::Object> botExit;
    engine::Ref<libreria> Libreria;
    std::vector<engine::Ref<engine::Object>> pos;   // 0 climb-in, 1 occupied, 2 drag-out, 3 look-in, 4 inspection
    std::vector<engine::Ref<engine::Object>> Path;  // 0 entry path, 1 exit path, 2 the place's doors
    engine::Ref<controlador> control;
    std::vector<engine::Ref<engine::Animator>> anim;
    std::vector<engine::EventList> eventos;
    bool usabaMano = false;
    bool enter = true;
    std::string Reposo = "Reposo";
    engine::Ref<botonRopero> botComando;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    bool SinSalida = false;
    int layerId = 0;
    engine::Vec3 posRef{0.0f};
    std::vector<engine::Ref<engine::Object>> sound;  // 0 breathing, 1 proximity
    float closeDistanceScare = 3.0f;

    void awake() override;

    void Interactuar();
    engine::Routine PickUp1();
    engine::Routine Enter();
    engine::Routine Exit();
    engine::Routine SoundControl();
    void ResetRopero();
    void NoWay(bool b);
    void SoundOn(bool b);
    void MostrarBotones();
    void OcultarBotones();

    engine::Object* marker(std::size_t k) const;
    // The Doctor held by the registry (nullptr without one).
    Doctor* doctor() const;
    engine::Animator* animator_for_test(std::size_t k) const { return animator(k); }

private:
    engine::Animator* animator(std::size_t k) const;
    void play(std::size_t k, const char* state) const;
    void fire(std::size_t k) const;
    void fade(std::size_t k, float speed, float volume) const;
    engine::Animator* player_animator() const;
    InteractionFrame frame_;
};

class botonRopero : public engine::Behaviour {
public:
    bool accion = false;
    void BotonDown() { accion = true; }
};

class RoperoCheck : public engine::Behaviour {
public:
    engine::Ref<hide> Ropero;
    std::string tagId;
    bool ejecutando = false;
    std::vector<engine::EventList> evento;

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    engine::Routine Evento(engine::Ref<engine::Object> quien);
};

class CheckHidePlace : public engine::Behaviour {
public:
    engine::Ref<Doctor> controlDoc;
    float rango = 0.0f;
    engine::Vec3 centroEsfera{0.0f};
    std::vector<engine::Ref<hide>> ListaControlRopero;
    float timeDelay = 0.0f;

    void awake() override;
    void ShouldSearch();
    bool Buscar();
    // The roll by difficulty: never at 0, 3 in 11 at 1, 3 in 5 otherwise.
    static bool roll(int dificultad);
};

}  // namespace game
