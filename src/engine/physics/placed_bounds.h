#pragma once
// For tests: how the bounds of the standalone collision objects stand against Bullet's own.
#include <string>
#include <vector>

namespace engine {
class PhysicsSystem;
}  // namespace engine

namespace engine::physics_detail {

struct PlacedBounds {
    std::string name;           // the collider's object
    bool proxy_as_bullet = false;  // its broadphase bounds are bit for bit what Bullet's updateSingleAabb() sets
    bool kept = false;             // bounds are kept for the trigger test at its present pose
    bool kept_as_shape = false;    // and they are bit for bit the shape's getAabb() at that pose
};
// One entry per collider with a standalone object, in registration order. Bullet's own update is
// run on each to compare with (it sets the same bounds again when they agree).
std::vector<PlacedBounds> check_placed_bounds(PhysicsSystem& system);

}  // namespace engine::physics_detail
