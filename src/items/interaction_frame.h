#pragma once
// The object side of acting on something the player pressed the action button at: hide the
// buttons, free the right hand, make the player stand, walk the player onto a marker while the
// camera turns, act, and release. Doors, furniture, ladders, windows, fuel and the car take the
// steps they need from here, in this order, inside their own routines.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "player/positioning.h"

#include <functional>
#include <string_view>
#include <string>
#include <vector>

namespace engine {
class Behaviour;
class Object;
}  // namespace engine

namespace game {

class controlador;
class VelaInventarioUpdate;

// An object the player acts on: "PickUp" starts its first half, "SegundaParte" (sent by the
// player's action animation) its second.
class FrameTarget : public engine::Behaviour {
public:
    virtual void PickUp() { start_routine(PickUp1(), "PickUp1"); }
    void SegundaParte() { start_routine(SegundaParte1(), "SegundaParte1"); }
    virtual engine::Routine PickUp1() = 0;
    virtual engine::Routine SegundaParte1() = 0;
};

class InteractionFrame {
public:
    using Walk = PosicionarEstatico::Walk;

    // The controller carried by the player object, nullptr (logged, naming `who`) without one.
    static controlador* controller_of(engine::Object* jugador, std::string_view who);

    // Hide the on-screen buttons, remembering which were shown.
    void hide_buttons(const std::vector<engine::Ref<engine::Object>>& botones);
    // Show again each button that was shown when they were hidden.
    void show_buttons();

    // Free the right hand: a lit candle is put away through the candle service, anything else is
    // dropped. Returns whether the hand was in use and is being freed (remembered for
    // wait_freed_hand); a lit candle with no candle service is logged and counts as not freed.
    bool free_right_hand(controlador& c, VelaInventarioUpdate* vela);
    bool hand_was_in_use() const { return hand_in_use_; }

    // A crouched player stands up.
    static void make_stand(controlador& c);

    // The camera angles of an action at `marker`: the action's pitch, the marker's world yaw, 0.
    static engine::Vec3 angles_for(const engine::Object& marker, float pitch);
    // Writes angles_for into entry k of an angle array (grown when it is shorter).
    static engine::Vec3 fill_angles(std::vector<engine::Vec3>& angulos, std::size_t k,
                                    const engine::Object& marker, float pitch);

    // Parameters, one of the service's walks, then `listo` tested at once and once a frame;
    // `mirar` is cleared when it is true. `after_start` runs right after the walk starts;
    // `stop_early`, when given, also ends the wait.
    static engine::Routine approach(engine::Ref<PosicionarEstatico> service, engine::Ref<engine::Object> marker,
                                    float walk_speed, engine::Vec3 angles, float look_speed, Walk walk = Walk::plain,
                                    std::function<bool()> stop_early = {}, std::function<void()> after_start = {});

    // Frame by frame until the right hand is free (at once when it is).
    static engine::Routine wait_hand_free(engine::Ref<controlador> c);
    // The same, then 0.1 s more when `usaba_mano` (the action put the hand's candle away), which it clears.
    static engine::Routine wait_hand_free(engine::Ref<controlador> c, bool& usaba_mano);
    // After free_right_hand: until the hand it freed is free, then 0.1 s more when asked.
    engine::Routine wait_freed_hand(engine::Ref<controlador> c, bool extra_tenth) const;

    // The player animator's int `parameter` and "forceIdle" back to idle.
    static void player_idle(controlador& c, const std::string& parameter);
    // The release of a door, cabinet or fridge: like Reset of the controller for the busy state,
    // but haciendo1, the forced footsteps and the camera's other reset flags stay as they are.
    static void own_reset(controlador& c);

private:
    std::vector<engine::Ref<engine::Object>> hidden_;
    std::vector<bool> shown_;
    bool hand_in_use_ = false;
};

// Index k of a per-marker array, or `fallback` when the scene gave fewer entries.
template <class T>
T entry_or(const std::vector<T>& v, std::size_t k, T fallback) {
    return k < v.size() ? v[k] : fallback;
}

// An object's stand markers with their walk speeds, camera angles and camera speeds by index.
class Markers {
public:
    Markers(const std::vector<engine::Ref<engine::Object>>& pos, std::vector<engine::Vec3>& angulos,
            const std::vector<float>& tiempoPos, const std::vector<float>& tiempoMirar)
        : pos_(pos), angulos_(angulos), tiempoPos_(tiempoPos), tiempoMirar_(tiempoMirar) {}

    engine::Object* at(std::size_t k) const { return entry_or(pos_, k, engine::Ref<engine::Object>()).get(); }
    // The marker's world yaw, 0 without it.
    float yaw(std::size_t k) const;
    // Frame steps 5 and 6 onto marker k, with the angles and speeds of entry `entry`; a missing
    // marker is logged, naming `who`.
    engine::Routine approach(engine::Ref<PosicionarEstatico> service, std::size_t k, std::size_t entry, float pitch,
                             std::string_view who, std::function<void()> after_start = {},
                             std::function<bool()> stop_early = {});
    // The camera turns to `pitch` and marker k's yaw at `speed`; nothing without the marker.
    void turn_camera(controlador* c, float speed, float pitch, std::size_t k) const;

private:
    const std::vector<engine::Ref<engine::Object>>& pos_;
    std::vector<engine::Vec3>& angulos_;
    const std::vector<float>& tiempoPos_;
    const std::vector<float>& tiempoMirar_;
};

}  // namespace game
