/*
 * Each fixed step updates the speed from the held inputs, then turns the transform and moves it
 * along its new heading.
 */
#include "engine/platform/vehicle.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/reflect/registry.h"

#include <cmath>

namespace engine {

void VehicleController::fixed_update() {
    float dt = Time::fixed_delta();
    if (handbrake_) {
        speed_ = mathf::move_towards(speed_, 0.0f, brake_deceleration * dt);
    } else {
        // Throttle and resistance balance at throttle * acceleration / rolling_resistance: 4 / 0.2
        // cruises at 20.
        speed_ += throttle_ * acceleration * dt - rolling_resistance * speed_ * dt;
        // Proportional drag alone would never quite reach zero; the constant 0.1 finishes the
        // stop.
        if (throttle_ == 0.0f) speed_ = mathf::move_towards(speed_, 0.0f, drag * std::fabs(speed_) * dt + 0.1f * dt);
    }
    speed_ = mathf::clamp(speed_, -max_speed * 0.3f, max_speed);
    Transform& t = transform();
    // A negative speed reverses the turn, as in a real car; without a wheel base it drives
    // straight.
    float yaw_rate = wheel_base > 0 ? speed_ * std::tan(steer_ * max_steer_angle * mathf::deg2rad) / wheel_base : 0.0f;
    t.rotate(Vec3(0, 1, 0), yaw_rate * mathf::rad2deg * dt, Space::world);
    t.set_position(t.position() + t.forward() * (speed_ * dt));
}

ENGINE_COMPONENT(VehicleController, Behaviour, [](auto& t) {
    t.field("max_speed", &VehicleController::max_speed).field("acceleration", &VehicleController::acceleration);
    t.field("brake_deceleration", &VehicleController::brake_deceleration).field("drag", &VehicleController::drag);
    t.field("rolling_resistance", &VehicleController::rolling_resistance);
    t.field("max_steer_angle", &VehicleController::max_steer_angle).field("wheel_base", &VehicleController::wheel_base);
});

}  // namespace engine
