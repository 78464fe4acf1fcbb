/*
 * Helpers that keep nothing between calls: animator writes, a non-repeating random pick, turn
 * tables, geometry between objects, and the reading of a navigation path. random_other takes its
 * memory from the caller by reference. Missing input gives a neutral result: a null animator is
 * skipped, and a null agent has length 0 and no door.
 */
#include "enemies/enemy_motion.h"

#include "enemies/doctor_doors.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"

#include <cmath>
#include <vector>

namespace game {

engine::Routine pulse_integer(engine::Ref<engine::Animator> anim, std::string parameter, int value) {
    if (anim) anim->set_integer(parameter, value);
    co_await engine::wait_seconds(0.2f);
    if (anim) anim->set_integer(parameter, 0);
}

void drive_locomotion(engine::Animator* anim, float turn, float forward, float forward_speed, float turn_speed) {
    if (!anim) return;
    const float dt = engine::Time::delta();
    anim->set_float("Forward", forward, forward_speed, dt);
    anim->set_float("angulo", turn, turn_speed, dt);
}

int random_other(int& lastNumber, int desde, int hasta) {
    const int n = hasta - desde;
    // With one value or an empty range there is no other to pick, so `desde` is returned even if
    // it repeats.
    if (n < 2) return lastNumber = desde;
    if (lastNumber < desde || lastNumber >= hasta) return lastNumber = engine::Random::range(desde, hasta);
    // One draw among the others: the values above the last one move down by one.
    const int i = engine::Random::range(desde, hasta - 1);
    // For 0 up to 4 with 2 last, the draw gives 0, 1 or 2, and 2 becomes 3, so 0, 1 and 3 are
    // equally likely.
    return lastNumber = i >= lastNumber ? i + 1 : i;
}

float bearing(const engine::Object& origen, const engine::Object& target) {
    const engine::Transform& o = origen.transform();
    const engine::Vec3 d =
        engine::vec::normalized(o.inverse_transform_direction(target.transform().position() - o.position()));
    // x before z makes 0 straight ahead and 90 to the right; a target to the left gives -90, which
    // becomes 270.
    float a = std::atan2(d.x, d.z) * engine::mathf::rad2deg;
    if (a < 0.0f) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which is folded back to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

engine::Vec3 nav_point(engine::Vec3 self, const engine::Object& origen, float radius, float lift) {
    engine::NavMeshHit own, at;
    float h = 0.0f;
    // If `self` has no mesh within `radius`, h stays 0 and the result is not lifted.
    if (engine::NavMesh::sample_position(self, own, radius, engine::NavMesh::all_areas))
        h = engine::vec::distance(self, own.position);
    if (!engine::NavMesh::sample_position(origen.transform().position(), at, radius, engine::NavMesh::all_areas))
        return origen.transform().position();
    return at.position + engine::Vec3(0.0f, lift * h, 0.0f);
}

int idle_turn_pulse(float turn) {
    // The bounds are radians: 0.5 itself gives 0, 1.0 gives 1, 1.22 gives 2 and 3.0 gives 4, with
    // the same steps mirrored for negative turns.
    if (turn > 0.5f && turn < 1.22f) return 1;
    if (turn >= 1.22f && turn < 2.0f) return 2;
    if (turn >= 2.0f && turn < 2.79f) return 3;
    if (turn >= 2.79f) return 4;
    if (turn < -0.5f && turn > -1.22f) return -1;
    if (turn <= -1.22f && turn > -2.0f) return -2;
    if (turn <= -2.0f && turn > -2.79f) return -3;
    if (turn <= -2.79f) return -4;
    return 0;
}

int fast_walk_turn_pulse(float turn) {
    // No step of 1 here: turns short of 1.5 either way give 0, so 1.3 is no pulse while walking
    // fast.
    if (turn >= 1.5f && turn < 2.0f) return 2;
    if (turn >= 2.0f && turn < 2.79f) return 3;
    if (turn >= 2.79f) return 4;
    if (turn <= -1.5f && turn > -2.0f) return -2;
    if (turn <= -2.0f && turn > -2.79f) return -3;
    if (turn <= -2.79f) return -4;
    return 0;
}

int slow_walk_turn_pulse(float turn) {
    // Only steps 2 and 4 are used; 1.3 already gives 2.
    if (turn >= 1.22f && turn < 2.3f) return 2;
    if (turn >= 2.3f) return 4;
    if (turn <= -1.22f && turn > -2.4f) return -2;
    if (turn <= -2.4f) return -4;
    return 0;
}

bool sees_player(engine::Vec3 centre, float radius, engine::LayerMask layer, engine::Vec3 eye, engine::Vec3 player,
                 engine::LayerMask hit_layer) {
    // The line is the same whichever of the player's colliders the sphere found: one is enough.
    if (!engine::Physics::check_sphere_tagged(centre, radius, "Player", layer)) return false;
    engine::RaycastHit hit;
    // The line has to hit the player's collider: a line that meets nothing counts as not seen.
    return engine::Physics::linecast(eye, player, hit, hit_layer, engine::QueryTriggers::ignore) && hit.collider &&
           hit.collider->compare_tag("Player");
}

float path_length(const engine::NavMeshAgent* agent) {
    if (!agent) return 0.0f;
    const std::vector<engine::Vec3>& c = agent->path_corners();
    float sum = 0.0f;
    // A path of fewer than two corners has no segment, so the sum stays 0.
    for (std::size_t k = 1; k < c.size(); ++k) sum += engine::vec::distance(c[k - 1], c[k]);
    return sum;
}

DoorCheck* first_door_on_path(const engine::NavMeshAgent* agent) {
    if (!agent) return nullptr;
    const std::vector<engine::Vec3>& c = agent->path_corners();
    const engine::LayerMask markers = engine::LayerMask::of(22);
    for (std::size_t k = 1; k < c.size(); ++k) {
        const engine::Vec3 d = c[k] - c[k - 1];
        const float len = engine::vec::magnitude(d);
        // Repeated corners give a segment with no direction to cast along.
        if (len <= 0.0f) continue;
        for (const engine::RaycastHit& h :
             engine::Physics::raycast_all(c[k - 1], d, len, markers, engine::QueryTriggers::collide)) {
            if (!h.collider || !h.collider->compare_tag("DoorCheck")) continue;
            // A tagged collider without the component is passed over and the search goes on along
            // the path.
            if (auto* m = h.collider->get_component<DoorCheck>()) return m;
        }
    }
    return nullptr;
}

}  // namespace game
