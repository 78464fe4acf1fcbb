/*
 * Timed and damped writes to an animator: a pulse that puts an integer parameter back to 0, and a
 * feed of two locomotion floats scaled by frame time.
 */
#include "enemies/enemy_animation.h"

#include "engine/core/time.h"

namespace game {

engine::Routine pulse_integer(engine::Ref<engine::Animator> anim, std::string parameter, int value) {
    if (anim) anim->set_integer(parameter, value);
    co_await engine::wait_seconds(0.2f);
    // Tested again, since the animator may be gone after the wait.
    if (anim) anim->set_integer(parameter, 0);
}

void drive_locomotion(engine::Animator* anim, float turn, float forward, float forward_speed, float turn_speed) {
    if (!anim) return;
    const float dt = engine::Time::delta();
    anim->set_float("Forward", forward, forward_speed, dt);
    anim->set_float("angulo", turn, turn_speed, dt);
}

}  // namespace game
