#pragma once
// Box against box, for the trigger test: a pair plainly apart is told without Bullet's narrow phase.
// Everything else is left to Bullet, so the answer is always Bullet's. (Plainly overlapping pairs
// are not told here: for boxes of a few centimetres Bullet's GJK can end on a degenerate simplex
// and call them apart.)
#include "engine/core/mathf.h"

#include <vector>

namespace engine::physics_detail {

enum class BoxContact { apart, unsure };

// A box as Bullet holds it: a core box (half extents without the margin) rounded by the margin.
struct BoxPose {
    Vec3 centre{0.0f};
    Vec3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit, orthogonal
    Vec3 core{0.5f};
    float margin = 0.0f;
};

// apart: the rounded boxes are more than a clearance apart, so Bullet finds a positive distance.
BoxContact box_contact(const BoxPose& a, const BoxPose& b);

// For tests: box_contact() and Bullet's own decision for the same pairs of boxes (full half
// extents, world rotation and centre), as the trigger test asks it.
struct BoxCase {
    Vec3 centre_a{0.0f}, half_a{0.5f};
    Quat rot_a{1, 0, 0, 0};
    Vec3 centre_b{0.0f}, half_b{0.5f};
    Quat rot_b{1, 0, 0, 0};
};
struct BoxContactCheck {
    BoxContact quick = BoxContact::unsure;
    bool bullet_touching = false;
};
std::vector<BoxContactCheck> check_box_contacts(const std::vector<BoxCase>& cases);

}  // namespace engine::physics_detail
