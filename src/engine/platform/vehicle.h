#pragma once
// A simple car: steer, throttle and handbrake inputs, a speed reading, driven in the fixed step.
// Bicycle model on the object's transform (the car body is kinematic).
#include "engine/core/component.h"

namespace engine {

class VehicleController : public Behaviour {
public:
    float max_speed = 20.0f;        // m/s
    float acceleration = 4.0f;      // m/s² at full throttle
    float brake_deceleration = 8.0f;
    float drag = 0.3f;              // 1/s, speed lost without throttle
    float rolling_resistance = 0.0f;  // 1/s, speed lost while driving: a throttle then gives a cruising speed
    float max_steer_angle = 30.0f;  // degrees at steer input 1
    float wheel_base = 2.6f;        // m

    // Inputs, held until changed.
    void set_steer(float s) { steer_ = mathf::clamp(s, -1.0f, 1.0f); }
    void set_throttle(float t) { throttle_ = mathf::clamp(t, -1.0f, 1.0f); }
    void set_handbrake(float h) { handbrake_ = h > 0.5f; }
    float steer() const { return steer_; }
    float throttle() const { return throttle_; }
    bool handbrake() const { return handbrake_; }

    // Forward speed, m/s (negative in reverse).
    float speed() const { return speed_; }

    void fixed_update() override;

private:
    float steer_ = 0, throttle_ = 0, speed_ = 0;
    bool handbrake_ = false;
};

}  // namespace engine
