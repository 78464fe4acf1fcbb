#pragma once
// The Doctor's grab: a volume that turns the player to face the Doctor, lets it seize the player,
// slows time to a tenth and gives 1.5 s of real time for a left swipe. A swipe frees the player and
// the volume goes; a miss is two lethal hits and the game-over flow.
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
class AudioSource;
}  // namespace engine

namespace game {

class libreria;
class controlador;

class cinematica : public engine::Behaviour {
public:
    static constexpr float swipe_window = 1.5f;  // real seconds
    static constexpr float yaw_tolerance = 0.14f;
    static constexpr float yaw_timeout = 3.0f;   // seconds to wait for the turn before going on

    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    engine::Ref<engine::Object> doctor;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    std::vector<engine::EventList> eventos;  // [0] 1.5 s after the escape, [1] at its very end
    engine::Ref<engine::Object> blood;
    bool ejecutandose = false;
    std::vector<std::shared_ptr<engine::AudioClip>> clip;  // shown, seizure, miss, escape
    std::vector<engine::Ref<engine::AudioSource>> sourcePitch;

    void on_trigger_enter(engine::Collider& other) override;

    void Reset() { ejecutandose = false; }
    void OcultarBotones();
    void MostrarBotones();

    engine::Routine Interactuar1();
    engine::Routine Cine();

    // The shortest angle between two yaws, in degrees, across the 0/360 seam.
    static float yaw_gap(float a, float b);

    // Real seconds the swipe window has been open (paused time excluded); -1 before it opens.
    float ventana = -1.0f;

private:
    controlador* ctl() const;
    bool paused() const;
    void time_scale(float s);
    void pitch(float p);
    void play(std::size_t k, float volumen);
    void fire(std::size_t k) const;
    engine::Routine Escape();
    engine::Routine Miss();
};

}  // namespace game
