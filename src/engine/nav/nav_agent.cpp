/*
 * Keeps an agent on the navigation mesh and moves its object along a planned path. set_destination
 * records a target and step does the work: it follows outside moves of the object, plans what is
 * pending, steers to the next corner, moves over the mesh, then turns and writes the object.
 * position_ and poly_ say where the agent is on the mesh, corridor_ and corners_ describe the path
 * from there, and synced_ is the object position last seen, by which outside moves are told from
 * its own. Whatever changes position_ has to refresh or drop the path as well.
 */
#include "engine/nav/nav_agent.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/reflect/registry.h"

#include <cmath>
#include <cstring>

namespace engine {

namespace {
// Object moves smaller than this are our own writes read back, not someone else's.
constexpr float moved_epsilon_sq = 1e-8f;

Vec3 flat(const Vec3& v) { return {v.x, 0.0f, v.z}; }
}  // namespace

NavMeshData* NavMeshAgent::mesh() const {
    NavSystem* s = world().find_system<NavSystem>();
    return s ? s->mesh() : nullptr;
}

void NavMeshAgent::on_enable() {
    if (NavSystem* s = world().find_system<NavSystem>()) s->add_agent(*this);
    velocity_ = desired_ = Vec3(0.0f);
    synced_ = transform().position();
    // The object stands base_offset above the mesh, so that is taken off before the search: with
    // an offset of 1, an object at height 5 is looked up at height 4.
    place(synced_ - Vec3(0.0f, base_offset, 0.0f));
}

void NavMeshAgent::on_disable() {
    if (NavSystem* s = world().find_system<NavSystem>()) s->remove_agent(*this);
    reset_path();
    velocity_ = desired_ = Vec3(0.0f);
}

void NavMeshAgent::mesh_rebuilt() {
    synced_ = transform().position();
    place(synced_ - Vec3(0.0f, base_offset, 0.0f));
    if (pending_) return;  // planned at the next navigation phase anyway
    // A destination that set_destination accepted while the scene's mesh was still to come has
    // has_destination_ set but not pending_, so it gets its path here.
    if (has_destination_ && on_mesh_)
        plan();
    else
        drop_path();
}

// Sets on_mesh_, poly_ and position_ together, on failure too, when the agent stays at p with no
// polygon. The path is left alone, so callers must plan again or drop it.
bool NavMeshAgent::place(const Vec3& p) {
    NavMeshData* m = mesh();
    NavPoly poly = 0;
    Vec3 nearest;
    if (!m || !m->find_nearest(p, m->query_extents(), area_mask, poly, nearest)) {
        on_mesh_ = false;
        poly_ = 0;
        position_ = p;
        return false;
    }
    on_mesh_ = true;
    poly_ = poly;
    position_ = nearest;
    return true;
}

bool NavMeshAgent::adopt_external_move() {
    Vec3 now = transform().position();
    // The threshold is a squared distance: 1e-8 means moves up to 0.1 mm are ignored.
    if (vec::sqr_magnitude(now - synced_) <= moved_epsilon_sq) return false;
    // Someone else (root motion, a script, a teleport) moved the object: follow it.
    synced_ = now;
    place(now - Vec3(0.0f, base_offset, 0.0f));
    return true;
}

// Forgets the path but keeps the destination, so a later plan can still try for it; reset_path
// gives up both.
void NavMeshAgent::drop_path() {
    pending_ = false;
    has_path_ = false;
    status_ = NavMeshPathStatus::invalid;
    corridor_.clear();
    corners_.clear();
}

void NavMeshAgent::reset_path() {
    has_destination_ = false;
    drop_path();
}

bool NavMeshAgent::set_destination(const Vec3& target) {
    if (!is_active_and_enabled()) {
        log::warn("set_destination on the inactive agent of \"{}\"", object().name());
        return false;
    }
    // Comes before the mesh check, because an object just moved by someone else may have come onto
    // the mesh or left it.
    adopt_external_move();
    if (!on_mesh_) {
        // Asked as the scene's objects wake, before the mesh is built from them: kept, and planned
        // once the mesh is there (as a mesh made ahead of the scene would have it at once).
        NavSystem* s = world().find_system<NavSystem>();
        if (s && s->scene_mesh_pending()) {
            destination_ = target;
            has_destination_ = true;
            return true;
        }
        log::warn("set_destination: the agent of \"{}\" is not on a navigation mesh", object().name());
        return false;
    }
    destination_ = target;
    has_destination_ = true;
    pending_ = true;
    return true;
}

void NavMeshAgent::plan() {
    pending_ = false;
    NavMeshData* m = mesh();
    if (!m || !on_mesh_ || !has_destination_) {
        drop_path();
        return;
    }
    auto same = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    Planned& p = planned_;
    // Positions are compared bit for bit, so the stored plan is reused only for exactly the same
    // question; the slightest move searches again.
    if (p.serial == m->serial() && p.poly == poly_ && p.area_mask == area_mask && same(p.from, position_) &&
        same(p.to, destination_)) {
        status_ = p.status;
        corridor_ = p.corridor;
        path_end_ = p.end;
        corners_ = p.corners;
        has_path_ = true;
        if (corners_.empty()) drop_path();
        return;
    }
    status_ = m->find_corridor(poly_, position_, destination_, area_mask, corridor_, path_end_);
    has_path_ = status_ != NavMeshPathStatus::invalid;
    // Only a successful search is stored; after a failed one the earlier plan stays, still matched
    // with its own inputs.
    if (has_path_) {
        refresh_corners();
        p.serial = m->serial();
        p.poly = poly_;
        p.from = position_;
        p.to = destination_;
        p.area_mask = area_mask;
        p.status = status_;
        p.corridor = corridor_;
        p.end = path_end_;
        p.corners = corners_;
    }
    if (!has_path_ || corners_.empty()) drop_path();
}

void NavMeshAgent::refresh_corners() {
    if (NavMeshData* m = mesh()) m->corners(position_, path_end_, corridor_, corners_);
}

// After the agent moved: trim the path to where it is, or plan again when it left the corridor.
void NavMeshAgent::follow_moved() {
    if (!has_path_) return;
    // The corridor has to start at the polygon the agent stands on. When it does, only the corners
    // are worked out again, which spares a new search.
    if (corridor_.empty() || corridor_.front() != poly_)
        plan();
    else
        refresh_corners();
}

float NavMeshAgent::remaining_distance() const {
    if (!has_path_ || corners_.empty()) return mathf::infinity;
    float d = 0.0f;
    Vec3 prev = position_;
    // Corner 0 is the path's start, so measuring begins at corner 1: from (0,0,0) by way of
    // (3,0,0) to (3,0,4) gives 3 + 4 = 7. A single corner gives 0.
    for (std::size_t i = 1; i < corners_.size(); ++i) {
        d += vec::distance(prev, corners_[i]);
        prev = corners_[i];
    }
    return d;
}

void NavMeshAgent::move(const Vec3& delta) {
    adopt_external_move();
    NavMeshData* m = mesh();
    if (!m || !on_mesh_) return;
    position_ = m->move_along(poly_, position_, position_ + delta, area_mask, has_path_ ? &corridor_ : nullptr);
    follow_moved();
    write_transform();
}

bool NavMeshAgent::warp(const Vec3& p) {
    velocity_ = desired_ = Vec3(0.0f);
    bool ok = place(p);
    // Written even when update_position is off, since a warp is meant to move the object. p is a
    // point on the mesh, so the object ends up base_offset above it.
    transform().set_position(next_position());
    synced_ = transform().position();
    if (ok && has_destination_)
        plan();
    else
        drop_path();
    return ok;
}

bool NavMeshAgent::calculate_path(const Vec3& target, NavMeshPath& path) const {
    path.clear();
    NavMeshData* m = mesh();
    return m && on_mesh_ && m->calculate_path(position_, target, area_mask, path);
}

void NavMeshAgent::write_transform() {
    if (!update_position) return;
    Vec3 want = next_position();
    if (vec::sqr_magnitude(transform().position() - want) > moved_epsilon_sq) transform().set_position(want);
    // Read back rather than set to want, so that neither a skipped tiny write nor rounding in the
    // transform looks like an outside move next time.
    synced_ = transform().position();
}

void NavMeshAgent::turn(float dt) {
    if (!update_rotation) return;
    Vec3 v = flat(velocity_);
    if (vec::sqr_magnitude(v) < 1e-6f) return;
    Vec3 f = flat(transform().forward());
    // Yaw is measured from +z toward +x, so facing +x is 90 degrees. An object facing straight up
    // or down has no yaw and counts as 0.
    float current = vec::sqr_magnitude(f) > 1e-8f ? std::atan2(f.x, f.z) * mathf::rad2deg : 0.0f;
    float target = std::atan2(v.x, v.z) * mathf::rad2deg;
    float max_step = angular_speed * dt;
    // delta_angle goes the short way round: from 350 to 10 degrees is +20, and at 120 deg/s over
    // 1/60 s the step is cut to 2.
    float step = mathf::clamp(mathf::delta_angle(current, target), -max_step, max_step);
    if (step != 0.0f) transform().set_rotation(quat::angle_axis(step, vec::up()) * transform().rotation());
}

void NavMeshAgent::step(float dt) {
    // While a plan is pending the replanning is left to the call below, so the same path is not
    // searched for twice.
    if (adopt_external_move() && has_destination_ && on_mesh_ && !pending_) plan();
    NavMeshData* m = mesh();
    if (!m || !on_mesh_) {
        // The destination survives, so once an outside move brings the object back onto the mesh,
        // the check at the top of step plans again.
        drop_path();
        velocity_ = desired_ = Vec3(0.0f);
        return;
    }
    if (pending_) plan();

    // Steering: toward the next corner, braking so as to stop within the stopping distance.
    desired_ = Vec3(0.0f);
    float remaining = remaining_distance();
    bool arrived = !has_path_ || corners_.size() < 2 || remaining <= stopping_distance + 1e-3f;
    std::size_t target_index = 0;
    if (!arrived) {
        target_index = corners_.size() - 1;
        // Corners within 1 mm horizontally are passed over, as they give no usable direction; if
        // all are that near, the last one stays the target.
        for (std::size_t i = 1; i < corners_.size(); ++i)
            if (vec::sqr_magnitude(flat(corners_[i] - position_)) > 1e-6f) {
                target_index = i;
                break;
            }
        if (!stopped_) {
            float max_speed = std::max(0.0f, speed);
            if (auto_braking)
                max_speed = std::min(max_speed, std::sqrt(2.0f * acceleration * std::max(0.0f, remaining - stopping_distance)));
            desired_ = vec::normalized(flat(corners_[target_index] - position_)) * max_speed;
        }
    }
    if (arrived && has_path_ && !auto_braking)
        velocity_ = Vec3(0.0f);  // without braking it runs to the end and halts there
    else
        velocity_ = vec::move_towards(velocity_, desired_, std::max(0.0f, acceleration) * dt);

    Vec3 delta = velocity_ * dt;
    if (!arrived && target_index + 1 == corners_.size()) {
        // Never run past the end of the path.
        Vec3 to_end = flat(corners_.back() - position_);
        // Both lengths are compared squared, which gives the same answer without the roots.
        if (vec::sqr_magnitude(delta) > vec::sqr_magnitude(to_end)) delta = to_end;
    }
    if (vec::sqr_magnitude(delta) > 1e-12f) {
        position_ = m->move_along(poly_, position_, position_ + delta, area_mask, has_path_ ? &corridor_ : nullptr);
        follow_moved();
    }
    // Runs even when the agent did not move, and before write_transform; it faces the velocity,
    // not the next corner.
    turn(dt);
    write_transform();
}

ENGINE_COMPONENT(NavMeshAgent, Component, [](auto& t) {
    t.field("speed", &NavMeshAgent::speed)
        .field("angular_speed", &NavMeshAgent::angular_speed)
        .field("acceleration", &NavMeshAgent::acceleration)
        .field("stopping_distance", &NavMeshAgent::stopping_distance)
        .field("auto_braking", &NavMeshAgent::auto_braking)
        .field("radius", &NavMeshAgent::radius)
        .field("height", &NavMeshAgent::height)
        .field("base_offset", &NavMeshAgent::base_offset)
        .field("update_position", &NavMeshAgent::update_position)
        .field("update_rotation", &NavMeshAgent::update_rotation)
        .field("area_mask", &NavMeshAgent::area_mask);
    t.method("set_destination", &NavMeshAgent::set_destination)
        .method("set_is_stopped", &NavMeshAgent::set_is_stopped)
        .method("reset_path", &NavMeshAgent::reset_path)
        .method("warp", &NavMeshAgent::warp)
        .method("move", &NavMeshAgent::move)
        .method("set_velocity", &NavMeshAgent::set_velocity);
});

}  // namespace engine
