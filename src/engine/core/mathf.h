#pragma once
// Scalar, vector and rotation helpers on GLM.
//
// World axes: Y up, +Z forward, +X right. Euler angles are degrees applied Z, then X,
// then Y (q = qY * qX * qZ); positive pitch (X) looks down, positive yaw (Y) turns
// right. Plain GLM rotations already behave this way with +Z as forward.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <type_traits>

namespace engine {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Color = glm::vec4;

namespace mathf {

inline constexpr float pi = std::numbers::pi_v<float>;
inline constexpr float deg2rad = pi / 180.0f;
inline constexpr float rad2deg = 180.0f / pi;
inline constexpr float infinity = std::numeric_limits<float>::infinity();

// Bounds may come in either order. The result has the common type of the arguments,
// so clamp(i, 0, 10) stays int and clamp(f, 0, 1) is float.
template <class T, class A, class B>
    requires std::is_arithmetic_v<T> && std::is_arithmetic_v<A> && std::is_arithmetic_v<B>
constexpr std::common_type_t<T, A, B> clamp(T v, A a, B b) {
    using R = std::common_type_t<T, A, B>;
    R lo = static_cast<R>(a), hi = static_cast<R>(b);
    if (hi < lo) std::swap(lo, hi);
    R x = static_cast<R>(v);
    return x < lo ? lo : (hi < x ? hi : x);
}

constexpr float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }
constexpr float lerp_unclamped(float a, float b, float t) { return a + (b - a) * t; }
constexpr float lerp(float a, float b, float t) { return lerp_unclamped(a, b, clamp01(t)); }
// Where v lies between a and b, in [0, 1]; 0 when a == b.
constexpr float inverse_lerp(float a, float b, float v) { return a != b ? clamp01((v - a) / (b - a)) : 0.0f; }

// Wraps t into [0, length]; negative t wraps from the top. 0 for a length <= 0.
inline float repeat(float t, float length) {
    if (!(length > 0.0f)) return 0.0f;
    return clamp(t - std::floor(t / length) * length, 0.0f, length);
}
// Goes 0 → length → 0 as t grows, for negative t too (symmetric about 0).
inline float ping_pong(float t, float length) {
    t = repeat(t, length * 2.0f);
    return length - std::fabs(t - length);
}

// Shortest signed turn from `current` to `target` in degrees, in (-180, 180].
inline float delta_angle(float current, float target) {
    float d = repeat(target - current, 360.0f);
    return d > 180.0f ? d - 360.0f : d;
}
// Turns from a towards b the short way. The result continues from a, unwrapped:
// lerp_angle(350, 10, 0.5) is 360.
inline float lerp_angle(float a, float b, float t) { return a + delta_angle(a, b) * clamp01(t); }

constexpr float sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

inline float move_towards(float current, float target, float max_delta) {
    if (std::fabs(target - current) <= max_delta) return target;
    return current + sign(target - current) * max_delta;
}
inline float move_towards_angle(float current, float target, float max_delta) {
    float d = delta_angle(current, target);
    if (-max_delta < d && d < max_delta) return target;
    return move_towards(current, current + d, max_delta);
}

// Eases in and out between from and to (t clamped).
constexpr float smooth_step(float from, float to, float t) {
    t = clamp01(t);
    t = -2.0f * t * t * t + 3.0f * t * t;
    return to * t + from * (1.0f - t);
}

// Critically damped spring towards target; `velocity` is the caller's state between
// calls. Never overshoots the target. A dt <= 0 leaves everything unchanged.
float smooth_damp(float current, float target, float& velocity, float smooth_time, float dt,
                  float max_speed = infinity);

// Equal within a relative 1e-6 (and an absolute 1e-6 near zero).
inline bool approximately(float a, float b) {
    return std::fabs(b - a) < std::max(1e-6f * std::max(std::fabs(a), std::fabs(b)), 1e-6f);
}

}  // namespace mathf

namespace vec {

template <glm::length_t L, glm::qualifier Q>
float sqr_magnitude(const glm::vec<L, float, Q>& v) { return glm::dot(v, v); }
template <glm::length_t L, glm::qualifier Q>
float magnitude(const glm::vec<L, float, Q>& v) { return std::sqrt(glm::dot(v, v)); }
template <glm::length_t L, glm::qualifier Q>
float distance(const glm::vec<L, float, Q>& a, const glm::vec<L, float, Q>& b) { return magnitude(b - a); }
// Distance on the ground plane: y is left out.
inline float horizontal_distance(const Vec3& a, const Vec3& b) { return std::hypot(b.x - a.x, b.z - a.z); }
template <glm::length_t L, glm::qualifier Q>
float dot(const glm::vec<L, float, Q>& a, const glm::vec<L, float, Q>& b) { return glm::dot(a, b); }
// Unit vector, or zero for a zero or tiny vector (never NaN).
template <glm::length_t L, glm::qualifier Q>
glm::vec<L, float, Q> normalized(const glm::vec<L, float, Q>& v) {
    float m = magnitude(v);
    return m > 1e-5f ? v / m : glm::vec<L, float, Q>(0.0f);
}
template <glm::length_t L, glm::qualifier Q>
glm::vec<L, float, Q> lerp_unclamped(const glm::vec<L, float, Q>& a, const glm::vec<L, float, Q>& b, float t) {
    return a + (b - a) * t;
}
template <glm::length_t L, glm::qualifier Q>
glm::vec<L, float, Q> lerp(const glm::vec<L, float, Q>& a, const glm::vec<L, float, Q>& b, float t) {
    return lerp_unclamped(a, b, mathf::clamp01(t));
}
template <glm::length_t L, glm::qualifier Q>
glm::vec<L, float, Q> move_towards(const glm::vec<L, float, Q>& current, const glm::vec<L, float, Q>& target,
                                   float max_distance) {
    glm::vec<L, float, Q> to = target - current;
    float d = magnitude(to);
    if (d == 0.0f || (max_distance >= 0.0f && d <= max_distance)) return target;
    return current + to / d * max_distance;
}
template <glm::length_t L, glm::qualifier Q>
glm::vec<L, float, Q> scale(const glm::vec<L, float, Q>& a, const glm::vec<L, float, Q>& b) { return a * b; }

inline Vec3 cross(const Vec3& a, const Vec3& b) { return glm::cross(a, b); }

// Unsigned angle in degrees, [0, 180]; 0 when either vector is zero.
float angle(const Vec3& a, const Vec3& b);
float angle(const Vec2& a, const Vec2& b);
// Angle from `from` to `to`, positive when the turn is counter-clockwise seen from the
// tip of `axis` in these coordinates: from forward to right about up is +90.
float signed_angle(const Vec3& from, const Vec3& to, const Vec3& axis);
// Zero when on_normal is zero.
Vec3 project(const Vec3& v, const Vec3& on_normal);
Vec3 project_on_plane(const Vec3& v, const Vec3& plane_normal);
Vec3 smooth_damp(const Vec3& current, const Vec3& target, Vec3& velocity, float smooth_time, float dt,
                 float max_speed = mathf::infinity);

constexpr Vec3 forward() { return {0.0f, 0.0f, 1.0f}; }
constexpr Vec3 back() { return {0.0f, 0.0f, -1.0f}; }
constexpr Vec3 up() { return {0.0f, 1.0f, 0.0f}; }
constexpr Vec3 down() { return {0.0f, -1.0f, 0.0f}; }
constexpr Vec3 right() { return {1.0f, 0.0f, 0.0f}; }
constexpr Vec3 left() { return {-1.0f, 0.0f, 0.0f}; }
constexpr Vec3 zero() { return {0.0f, 0.0f, 0.0f}; }
constexpr Vec3 one() { return {1.0f, 1.0f, 1.0f}; }

}  // namespace vec

namespace quat {

constexpr Quat identity() { return Quat(1.0f, 0.0f, 0.0f, 0.0f); }  // (w, x, y, z)

// Unit quaternion, or identity for a zero (or non-finite) one.
inline Quat normalize(const Quat& q) {
    float n = std::sqrt(glm::dot(q, q));
    if (!(n > 1e-8f) || !std::isfinite(n)) return identity();
    return q / n;
}
// Identity for a zero axis.
inline Quat angle_axis(float degrees, const Vec3& axis) {
    Vec3 a = vec::normalized(axis);
    if (a == vec::zero()) return identity();
    return glm::angleAxis(degrees * mathf::deg2rad, a);
}
// Degrees: Z applied first, then X, then Y.
inline Quat euler(float x, float y, float z) {
    return angle_axis(y, vec::up()) * angle_axis(x, vec::right()) * angle_axis(z, vec::forward());
}
inline Quat euler(const Vec3& degrees) { return euler(degrees.x, degrees.y, degrees.z); }
// Degrees, each in [0, 360). Looking straight up or down, yaw and roll turn about the
// same axis; the whole turn is then reported as yaw and roll reads 0.
Vec3 to_euler(const Quat& q);

// Turns +Z to `forward` with +Y as close to `up` as possible. Identity for a zero
// forward; when forward is parallel to up, the shortest turn from +Z.
Quat look_rotation(const Vec3& forward, const Vec3& up = vec::up());
// Shortest turn taking direction a to direction b (a half turn about an axis as close
// to +Y as possible when they are opposite); identity when either is zero.
Quat from_to_rotation(const Vec3& a, const Vec3& b);
// Degrees between two rotations, [0, 180].
float angle(const Quat& a, const Quat& b);

// Shortest-path spherical interpolation.
inline Quat slerp_unclamped(const Quat& a, const Quat& b, float t) { return normalize(glm::slerp(a, b, t)); }
inline Quat slerp(const Quat& a, const Quat& b, float t) { return slerp_unclamped(a, b, mathf::clamp01(t)); }
// Normalized linear interpolation, shortest path, t clamped.
inline Quat lerp(const Quat& a, const Quat& b, float t) {
    t = mathf::clamp01(t);
    Quat c = glm::dot(a, b) < 0.0f ? -b : b;
    return normalize(Quat(a.w + (c.w - a.w) * t, a.x + (c.x - a.x) * t, a.y + (c.y - a.y) * t,
                          a.z + (c.z - a.z) * t));
}
// Turns from `from` towards `to` by at most max_degrees; lands exactly on `to`.
Quat rotate_towards(const Quat& from, const Quat& to, float max_degrees);

// Identity for a zero quaternion.
inline Quat inverse(const Quat& q) {
    float n2 = glm::dot(q, q);
    if (!(n2 > 1e-16f)) return identity();
    return glm::conjugate(q) / n2;
}
inline Vec3 rotate(const Quat& q, const Vec3& v) { return q * v; }

}  // namespace quat

}  // namespace engine
