#pragma once
// Animator helpers every enemy drives the same way.
#include "engine/anim/animator.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"

#include <string>

namespace game {

// Sets the int `parameter` to `value` for 0.2 s, then back to 0: the turn and attack pulses.
engine::Routine pulse_integer(engine::Ref<engine::Animator> anim, std::string parameter, int value);

// Moves "Forward" and "angulo" toward their targets at the given damping speeds.
void drive_locomotion(engine::Animator* anim, float turn, float forward, float forward_speed, float turn_speed);

}  // namespace game
