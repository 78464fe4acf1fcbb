#include "engine/core/mathf.h"

namespace engine {

namespace {

// Polynomial fit of exp(-x) used by the critically damped spring; good for the
// step sizes a frame loop produces and cheaper than std::exp.
float damping(float omega, float dt) {
    float x = omega * dt;
    return 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
}

// [0, 360). Angles within 1e-4 degrees below 360 are rounding noise of 0.
float wrap360(double degrees) {
    double r = std::fmod(degrees, 360.0);
    if (r < 0.0) r += 360.0;
    float f = static_cast<float>(r) + 0.0f;  // also turns -0 into 0
    return f > 360.0f - 1e-4f ? 0.0f : f;
}

}  // namespace

float mathf::smooth_damp(float current, float target, float& velocity, float smooth_time, float dt,
                         float max_speed) {
    if (!(dt > 0.0f)) return current;
    smooth_time = std::max(0.0001f, smooth_time);
    float omega = 2.0f / smooth_time;
    float k = damping(omega, dt);
    float original_to = target;
    float max_change = max_speed * smooth_time;
    float change = clamp(current - target, -max_change, max_change);
    target = current - change;
    float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    float out = target + (change + temp) * k;
    // Arrived or passed it: stop on the target rather than swing back.
    if ((original_to - current > 0.0f) == (out > original_to)) {
        out = original_to;
        velocity = 0.0f;
    }
    return out;
}

float vec::angle(const Vec3& a, const Vec3& b) {
    if (std::sqrt(sqr_magnitude(a) * sqr_magnitude(b)) < 1e-15f) return 0.0f;
    // atan2 keeps precision for small angles, where acos of the dot product does not.
    return std::atan2(magnitude(glm::cross(a, b)), glm::dot(a, b)) * mathf::rad2deg;
}

float vec::angle(const Vec2& a, const Vec2& b) {
    if (std::sqrt(sqr_magnitude(a) * sqr_magnitude(b)) < 1e-15f) return 0.0f;
    return std::atan2(std::fabs(a.x * b.y - a.y * b.x), glm::dot(a, b)) * mathf::rad2deg;
}

float vec::signed_angle(const Vec3& from, const Vec3& to, const Vec3& axis) {
    return angle(from, to) * mathf::sign(glm::dot(axis, glm::cross(from, to)));
}

Vec3 vec::project(const Vec3& v, const Vec3& on_normal) {
    float sqr = glm::dot(on_normal, on_normal);
    if (sqr < 1e-15f) return zero();
    return on_normal * (glm::dot(v, on_normal) / sqr);
}

Vec3 vec::project_on_plane(const Vec3& v, const Vec3& plane_normal) { return v - project(v, plane_normal); }

Vec3 vec::smooth_damp(const Vec3& current, const Vec3& target_in, Vec3& velocity, float smooth_time, float dt,
                      float max_speed) {
    if (!(dt > 0.0f)) return current;
    smooth_time = std::max(0.0001f, smooth_time);
    float omega = 2.0f / smooth_time;
    float k = damping(omega, dt);
    Vec3 change = current - target_in;
    float max_change = max_speed * smooth_time;
    float sqr = sqr_magnitude(change);
    if (sqr > max_change * max_change) change = change / std::sqrt(sqr) * max_change;
    Vec3 target = current - change;
    Vec3 temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * k;
    Vec3 out = target + (change + temp) * k;
    if (glm::dot(target_in - current, out - target_in) > 0.0f) {
        out = target_in;
        velocity = zero();
    }
    return out;
}

Vec3 quat::to_euler(const Quat& q_in) {
    Quat q = normalize(q_in);
    // Rotation matrix entries m<row><col> of R = Ry(yaw) * Rx(pitch) * Rz(roll), in
    // double so poses near straight up/down keep their precision.
    double x = q.x, y = q.y, z = q.z, w = q.w;
    double m00 = 1.0 - 2.0 * (y * y + z * z);
    double m01 = 2.0 * (x * y - w * z);
    double m02 = 2.0 * (x * z + w * y);
    double m10 = 2.0 * (x * y + w * z);
    double m11 = 1.0 - 2.0 * (x * x + z * z);
    double m12 = 2.0 * (y * z - w * x);
    double m20 = 2.0 * (x * z - w * y);
    double m21 = 2.0 * (y * z + w * x);
    double m22 = 1.0 - 2.0 * (x * x + y * y);
    // m12 = -sin(pitch); the m1x pair carries cos(pitch).
    double cos_pitch = std::hypot(m10, m11);
    double pitch = std::atan2(-m12, cos_pitch);
    // Straight up or down only yaw -/+ roll is defined: report it all as yaw.
    double yaw = cos_pitch > 1e-6 ? std::atan2(m02, m22) : std::atan2(-m20, m00);
    // Roll from the matrix with the yaw taken out (Ry^T R = Rx Rz, whose top row is
    // (cos roll, -sin roll, 0)). Near the poles yaw is poorly conditioned; deriving
    // roll this way absorbs its error instead of adding to it.
    double cy = std::cos(yaw), sy = std::sin(yaw);
    double roll = std::atan2(sy * m21 - cy * m01, cy * m00 - sy * m20);
    constexpr double to_deg = 180.0 / std::numbers::pi;
    return {wrap360(pitch * to_deg), wrap360(yaw * to_deg), wrap360(roll * to_deg)};
}

Quat quat::from_to_rotation(const Vec3& a, const Vec3& b) {
    Vec3 u = vec::normalized(a), v = vec::normalized(b);
    if (u == vec::zero() || v == vec::zero()) return identity();
    float d = glm::dot(u, v);
    if (d >= 1.0f - 1e-7f) return identity();
    if (d <= -1.0f + 1e-6f) {
        // Opposite: any perpendicular axis works; the one nearest +Y turns without rolling.
        Vec3 axis = vec::project_on_plane(vec::up(), u);
        if (vec::sqr_magnitude(axis) < 1e-6f) axis = vec::project_on_plane(vec::right(), u);
        return angle_axis(180.0f, axis);
    }
    Vec3 c = glm::cross(u, v);
    float s = std::sqrt((1.0f + d) * 2.0f);
    return normalize(Quat(s * 0.5f, c.x / s, c.y / s, c.z / s));
}

Quat quat::look_rotation(const Vec3& forward, const Vec3& up) {
    Vec3 f = vec::normalized(forward);
    if (f == vec::zero()) return identity();
    Vec3 r = glm::cross(vec::normalized(up), f);
    if (vec::sqr_magnitude(r) < 1e-10f) return from_to_rotation(vec::forward(), f);
    r = glm::normalize(r);
    Vec3 u = glm::cross(f, r);
    return normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float quat::angle(const Quat& a, const Quat& b) {
    Quat d = inverse(normalize(a)) * normalize(b);
    float v = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    return 2.0f * std::atan2(v, std::fabs(d.w)) * mathf::rad2deg;
}

Quat quat::rotate_towards(const Quat& from, const Quat& to, float max_degrees) {
    float a = angle(from, to);
    if (a == 0.0f) return normalize(to);
    float t = std::min(1.0f, max_degrees / a);
    if (t >= 1.0f) return normalize(to);
    return slerp_unclamped(from, to, t);
}

}  // namespace engine
