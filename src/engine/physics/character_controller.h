#pragma once
// An upright capsule moved by code with collide-and-slide: it climbs steps up to step_offset,
// walks slopes up to slope_limit and keeps skin_width between itself and what it touches.
// It is a collider too (raycasts and triggers see it) and counts as the moving side of a trigger.
#include "engine/physics/collider.h"

namespace engine {

enum class CollisionFlags : unsigned {
    none = 0,
    sides = 1,
    above = 2,
    below = 4,
};
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<unsigned>(a) & static_cast<unsigned>(b));
}
constexpr CollisionFlags& operator|=(CollisionFlags& a, CollisionFlags b) { return a = a | b; }
constexpr bool has(CollisionFlags flags, CollisionFlags bit) { return (flags & bit) != CollisionFlags::none; }

class CharacterController : public Collider {
public:
    // Moves by `motion` (world space) against the solid colliders of the layers this object's
    // layer collides with. A disabled or inactive controller does nothing and returns none.
    CollisionFlags move(const Vec3& motion);

    bool is_grounded() const { return has(flags_, CollisionFlags::below); }
    CollisionFlags collision_flags() const { return flags_; }
    // What the last move achieved, per second of that frame's delta.
    Vec3 velocity() const { return velocity_; }

    float height() const { return height_; }
    void set_height(float h);
    float radius() const { return radius_; }
    void set_radius(float r);
    float step_offset() const { return step_offset_; }
    void set_step_offset(float s) { step_offset_ = s < 0.0f ? 0.0f : s; }
    float slope_limit() const { return slope_limit_; }
    void set_slope_limit(float degrees) { slope_limit_ = mathf::clamp(degrees, 0.0f, 180.0f); }
    float skin_width() const { return skin_width_; }
    void set_skin_width(float w);

    // The capsule in world space: centre, radius and end-to-end height (scale applied).
    Vec3 world_center() const;
    float world_radius() const;
    float world_height() const;

    void world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const override;

private:
    template <class T> friend struct physics_detail::Fields;
    float height_ = 2.0f;
    float radius_ = 0.5f;
    float step_offset_ = 0.3f;
    float slope_limit_ = 45.0f;
    float skin_width_ = 0.08f;
    CollisionFlags flags_ = CollisionFlags::none;
    Vec3 velocity_{0.0f};
};

}  // namespace engine
