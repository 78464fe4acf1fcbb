#pragma once
// What every enemy does the same way: its animator pulses and locomotion, the turn pulse tables,
// and reading its navigation path.
#include "engine/anim/animator.h"
#include "engine/nav/nav_agent.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"

#include <string>

namespace game {

// Sets the int `parameter` to `value` for 0.2 s, then back to 0: the turn and attack pulses.
engine::Routine pulse_integer(engine::Ref<engine::Animator> anim, std::string parameter, int value);

// Moves "Forward" and "angulo" toward their targets at the given damping speeds.
void drive_locomotion(engine::Animator* anim, float turn, float forward, float forward_speed, float turn_speed);

// The turn pulse ("Turn" or "angle", -4..4, 0 for none) for a turn in radians: standing, walking
// fast (forward 0.75 and more), and the Doctor's and Enemigo's slow walk.
int idle_turn_pulse(float turn);
int fast_walk_turn_pulse(float turn);
int slow_walk_turn_pulse(float turn);

// A random whole number from `desde` up to but not including `hasta`, other than `lastNumber` when
// there is a choice; stored into `lastNumber` too.
int random_other(int& lastNumber, int desde, int hasta);

// Where `target` stands seen from `origen`, in degrees 0..360 clockwise from its forward axis.
float bearing(const engine::Object& origen, const engine::Object& target);

// The mesh point under `origen` (within `radius`), moved up by `lift` times the height `self`
// stands above the mesh; `origen`'s own position where no mesh is near it.
engine::Vec3 nav_point(engine::Vec3 self, const engine::Object& origen, float radius, float lift);

// The length of the agent's current path (0 without a path).
float path_length(const engine::NavMeshAgent* agent);

// Sight: a collider tagged "Player" inside the view sphere (`centre`, `radius`, on `layer`), and the
// line from `eye` to `player` on `hit_layer` (triggers ignored: the player's own wall sensors are
// triggers) first meets a collider tagged "Player".
bool sees_player(engine::Vec3 centre, float radius, engine::LayerMask layer, engine::Vec3 eye, engine::Vec3 player,
                 engine::LayerMask hit_layer);

class DoorCheck;
// The first door marker ("DoorCheck" on layer 22) the agent's path crosses, or nullptr.
DoorCheck* first_door_on_path(const engine::NavMeshAgent* agent);

}  // namespace game
