#include "engine/physics/character_controller.h"

#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/registry.h"

#include <algorithm>
#include <cmath>

namespace engine {

using physics_detail::bt;
using physics_detail::QueryFilter;
using physics_detail::QueryHit;

namespace {

constexpr float contact_offset = 0.001f;  // gap left after every hit, so the next sweep starts free
constexpr int max_slides = 4;
const Vec3 up_axis(0.0f, 1.0f, 0.0f);

// One move of the capsule (its radius includes the skin): rise by any upward motion (and the step
// lift, when trying a step), slide sideways, climbing walkable slopes along their plane and sliding
// along anything else, then settle by the lift plus any downward motion, stopping on walkable
// ground and sliding down steep ground.
class Mover {
public:
    Mover(physics_detail::Impl& impl, CharacterController& cc, float radius, float cylinder)
        : impl_(impl), shape_(radius, cylinder), radius_(radius), half_cylinder_(cylinder * 0.5f),
          half_height_(radius + cylinder * 0.5f), step_offset_(cc.step_offset()),
          cos_limit_(std::cos(cc.slope_limit() * mathf::deg2rad)) {
        filter_.mask = LayerMask(impl.collides[static_cast<std::size_t>(cc.object().layer() & 31)]);
        filter_.triggers = false;
        filter_.exclude = &cc.object();
    }

    Vec3 recover(Vec3 pos) {
        btCollisionObject probe;
        probe.setCollisionShape(&shape_);
        for (int i = 0; i < 4; ++i) {
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), bt(pos)));
            float deepest = 0.0f;
            Vec3 out(0.0f);
            impl_.contacts(probe, filter_, [&](physics_detail::ColliderRecord&, const Vec3& n, float d) {
                if (-d > deepest) {
                    deepest = -d;
                    out = n;
                }
                return true;
            });
            if (deepest < 1e-4f) break;
            pos += out * (deepest + contact_offset);
        }
        return pos;
    }

    // First a plain slide; only when something wall-like stopped it, the same move again lifted
    // by the step offset, kept if it got further and did not end up on ground too steep or high.
    Vec3 run(const Vec3& start, const Vec3& motion, bool step_allowed, CollisionFlags& flags) {
        Vec3 horizontal(motion.x, 0.0f, motion.z);
        bool moving_sideways = vec::sqr_magnitude(horizontal) > 1e-12f;
        Vec3 plain = attempt(start, motion, 0.0f, flags);
        if (!(step_allowed && moving_sideways && walled_ && step_offset_ > 0.0f)) return plain;
        CollisionFlags lifted_flags;
        Vec3 lifted = attempt(start, motion, step_offset_, lifted_flags);
        if (landed_steep_) return plain;
        Vec3 dir = vec::normalized(horizontal);
        if (glm::dot(lifted - start, dir) <= glm::dot(plain - start, dir) + 1e-4f) return plain;
        flags = lifted_flags;
        return lifted;
    }

private:
    bool walkable(const Vec3& n) const { return n.y >= cos_limit_ - 1e-4f; }

    // How far along `dir` to go for a hit `d` ahead: short of it by the contact offset measured
    // along the normal, so resting on a slope does not creep down it.
    static float travel(const Vec3& dir, float d, const Vec3& n) {
        float facing = std::max(-glm::dot(dir, n), 0.05f);
        return std::max(d - contact_offset / facing, 0.0f);
    }

    bool cast(const Vec3& from, const Vec3& delta, QueryHit& hit) const {
        if (vec::sqr_magnitude(delta) < 1e-12f) return false;
        Vec3 half = up_axis * half_cylinder_;
        if (!impl_.sweep(from - half, from + half, radius_, delta, filter_, hit)) return false;
        if (glm::dot(hit.normal, delta) > 0.0f) hit.normal = -hit.normal;
        return true;
    }

    // The face under a contact, not the rounded normal an edge gives: a short ray down just past
    // the contact, away from the capsule's axis.
    Vec3 surface_normal(const QueryHit& h, const Vec3& capsule) const {
        Vec3 away = h.point - capsule;
        away.y = 0.0f;
        away = vec::normalized(away);
        Vec3 from = h.point + away * 0.02f + up_axis * 0.3f;
        QueryHit probe;
        if (impl_.ray_closest(from, from - up_axis * 0.6f, filter_, probe) && probe.fraction > 1e-4f &&
            probe.normal.y > 0.0f)
            return probe.normal;
        return h.normal;
    }

    Vec3 attempt(const Vec3& start, const Vec3& motion, float step, CollisionFlags& flags) {
        Vec3 pos = start;
        flags = CollisionFlags::none;
        landed_steep_ = false;
        walled_ = false;
        float user_up = std::max(motion.y, 0.0f);
        float lifted = up_pass(pos, user_up + step, user_up, flags);
        float step_done = lifted - std::min(lifted, user_up);
        Vec3 horizontal(motion.x, 0.0f, motion.z);
        if (vec::sqr_magnitude(horizontal) > 1e-12f) side_pass(pos, horizontal, flags);
        // Ground the lift lands on must be no higher above the old feet than a step.
        step_top_ = step_done > 0.0f ? start.y - half_height_ + step_offset_ + 1e-3f : mathf::infinity;
        down_pass(pos, step_done + std::max(-motion.y, 0.0f), flags);
        // The lift must not carry us up ground too steep to walk.
        if (!(step_done > 0.0f && pos.y > start.y + 1e-3f)) landed_steep_ = false;
        return pos;
    }

    float up_pass(Vec3& pos, float amount, float user_up, CollisionFlags& flags) {
        if (amount <= 0.0f) return 0.0f;
        QueryHit h;
        if (!cast(pos, up_axis * amount, h)) {
            pos += up_axis * amount;
            return amount;
        }
        float d = travel(up_axis, h.fraction * amount, h.normal);
        pos += up_axis * d;
        if (d < user_up - 1e-5f) flags |= CollisionFlags::above;
        return d;
    }

    // Moves pos along remaining up to the first hit (returned in h) and takes the travelled part off
    // remaining; false when nothing was hit and the whole way was made.
    bool advance(Vec3& pos, Vec3& remaining, QueryHit& h) {
        if (!cast(pos, remaining, h)) {
            pos += remaining;
            remaining = Vec3(0.0f);
            return false;
        }
        float len = vec::magnitude(remaining);
        Vec3 dir = remaining / len;
        float d = h.fraction * len;
        pos += dir * travel(dir, d, h.normal);
        remaining -= dir * d;
        return true;
    }

    void side_pass(Vec3& pos, const Vec3& motion, CollisionFlags& flags) {
        Vec3 remaining = motion;
        Vec3 previous(0.0f);
        for (int i = 0; i < max_slides && vec::sqr_magnitude(remaining) > 1e-12f; ++i) {
            QueryHit h;
            if (!advance(pos, remaining, h)) return;

            // Walkable slopes are climbed along their plane; anything else is a wall.
            Vec3 plane(0.0f);
            if (walkable(h.normal)) {
                Vec3 sn = surface_normal(h, pos);
                Vec3 along = remaining - sn * glm::dot(remaining, sn);
                if (walkable(sn) && glm::dot(along, h.normal) >= -1e-4f * vec::magnitude(along)) plane = sn;
            }
            if (plane != Vec3(0.0f)) {
                flags |= CollisionFlags::below;
            } else {
                walled_ = true;
                flags |= h.normal.y < -0.7f ? CollisionFlags::above : CollisionFlags::sides;
                plane = vec::normalized(Vec3(h.normal.x, 0.0f, h.normal.z));
                if (plane == Vec3(0.0f)) return;
            }
            remaining -= plane * glm::dot(remaining, plane);
            remaining += plane * (0.5f * contact_offset);  // slightly away, so it does not touch again at once
            if (previous != Vec3(0.0f) && glm::dot(remaining, previous) < 0.0f) return;  // a corner
            if (glm::dot(remaining, motion) <= 0.0f) return;
            previous = plane;
        }
    }

    void down_pass(Vec3& pos, float amount, CollisionFlags& flags) {
        Vec3 remaining = -up_axis * amount;
        for (int i = 0; i < max_slides && vec::sqr_magnitude(remaining) > 1e-12f; ++i) {
            QueryHit h;
            if (!advance(pos, remaining, h)) return;
            if (h.normal.y > 1e-3f) flags |= CollisionFlags::below;
            else flags |= CollisionFlags::sides;
            if (h.point.y > step_top_) {
                landed_steep_ = true;  // an edge too high to step onto
                return;
            }
            if (walkable(h.normal) || walkable(surface_normal(h, pos))) {
                landed_steep_ = false;
                return;
            }
            // Too steep: slide down along it.
            landed_steep_ = true;
            remaining -= h.normal * glm::dot(remaining, h.normal);
            if (remaining.y >= -1e-6f) return;
            remaining += h.normal * (0.5f * contact_offset);
        }
    }

    physics_detail::Impl& impl_;
    btCapsuleShape shape_;  // for overlap tests
    float radius_;
    float half_cylinder_;
    float half_height_;
    float step_offset_;
    QueryFilter filter_;
    float cos_limit_;
    float step_top_ = mathf::infinity;
    bool landed_steep_ = false;
    bool walled_ = false;  // the side pass met something it could not climb along
};

}  // namespace

Vec3 CharacterController::world_center() const { return transform().transform_point(center_); }

float CharacterController::world_radius() const {
    Vec3 s = transform().lossy_scale();
    return std::fabs(radius_) * std::max(std::fabs(s.x), std::fabs(s.z));
}

float CharacterController::world_height() const {
    float h = std::fabs(height_) * std::fabs(transform().lossy_scale().y);
    return std::max(h, 2.0f * world_radius());
}

CollisionFlags CharacterController::move(const Vec3& motion) {
    velocity_ = Vec3(0.0f);
    physics_detail::ColliderRecord* rec = record();
    if (!rec || !is_active_and_enabled()) return CollisionFlags::none;
    auto* sys = world().find_system<PhysicsSystem>();
    if (!sys) return CollisionFlags::none;
    physics_detail::Impl& impl = sys->impl();
    impl.sync_for_query();

    float r = world_radius();
    float cylinder = std::max(world_height() - 2.0f * r, 0.0f);
    Mover mover(impl, *this, r + std::max(skin_width_, 0.0f), cylinder);
    bool was_grounded = is_grounded();

    Vec3 start = world_center();
    // Nothing can have pushed into the capsule unless something moved or changed since its last move.
    Vec3 pos = rec->clean_stamp == impl.moved_stamp ? start : mover.recover(start);
    CollisionFlags flags = CollisionFlags::none;
    pos = mover.run(pos, motion, was_grounded, flags);
    flags_ = flags;

    Vec3 moved = pos - start;
    transform().set_position(transform().position() + moved);
    impl.place(*rec);
    rec->watch.capture(transform());
    rec->clean_stamp = impl.moved_stamp;
    float dt = Time::delta();
    velocity_ = dt > 0.0f ? moved / dt : Vec3(0.0f);
    return flags_;
}

void CharacterController::set_height(float h) {
    height_ = h;
    shape_changed();
}

void CharacterController::set_radius(float r) {
    radius_ = r;
    shape_changed();
}

void CharacterController::set_skin_width(float w) {
    skin_width_ = std::max(w, 0.0f);
    if (record()) record()->clean_stamp = 0;  // a thicker skin may reach into something
}

void CharacterController::world_triangles(std::vector<Vec3>& vertices, std::vector<int>& indices) const {
    float r = world_radius();
    float half = std::max(world_height() * 0.5f - r, 0.0f);
    physics_detail::append_capsule(vertices, indices, world_center(), quat::identity(), 1, r, half);
}

namespace physics_detail {
template <> struct Fields<CharacterController> {
    static void build(TypeBuilder<CharacterController>& t) {
        t.field("height", &CharacterController::height_)
            .field("radius", &CharacterController::radius_)
            .field("step_offset", &CharacterController::step_offset_)
            .field("slope_limit", &CharacterController::slope_limit_)
            .field("skin_width", &CharacterController::skin_width_);
    }
};
}  // namespace physics_detail

ENGINE_COMPONENT(CharacterController, Collider, &physics_detail::Fields<CharacterController>::build);

}  // namespace engine
