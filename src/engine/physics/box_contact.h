#pragma once
// Box against box, for the trigger test, which only asks "touching or not": a pair plainly apart
// is told without Bullet's narrow phase, and the rest (boxes_touch() in bullet_world.h) by Bullet's
// own GJK with the penetration depth left out. Plainly overlapping boxes are told from their
// geometry only as a sturdy pair: when both boxes are a few centimetres, Bullet's GJK can end on a
// degenerate simplex and call them apart, and the answer must stay Bullet's.
#include "engine/core/mathf.h"

#include <vector>

namespace engine::physics_detail {

enum class BoxContact { apart, deep, unsure };

// A sturdy pair: one of the two boxes has every half extent at least this. Bullet's GJK was seen
// calling cores that overlap deep apart only for pairs of boxes both under 3.2 cm (in millions of
// random pairs; see box_contact_test), so such a pair is called touching without it.
inline constexpr float kSturdyHalf = 0.05f;

// A box as Bullet holds it: a core box (half extents without the margin) rounded by the margin.
struct BoxPose {
    Vec3 centre{0.0f};
    Vec3 axis[3]{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};  // unit, orthogonal
    Vec3 core{0.5f};
    float margin = 0.0f;
};

// apart: the rounded boxes are more than a clearance apart, so Bullet finds a positive distance;
// deep: the cores overlap by more than that clearance along every direction.
BoxContact box_contact(const BoxPose& a, const BoxPose& b);

// For tests: box_contact(), boxes_touch() and Bullet's own contact test for the same pairs of boxes
// (full half extents, world rotation and centre).
struct BoxCase {
    Vec3 centre_a{0.0f}, half_a{0.5f};
    Quat rot_a{1, 0, 0, 0};
    Vec3 centre_b{0.0f}, half_b{0.5f};
    Quat rot_b{1, 0, 0, 0};
};
struct BoxContactCheck {
    BoxContact quick = BoxContact::unsure;
    bool decided = false;   // boxes_touch() answered
    bool touching = false;  // its answer
    bool bullet_touching = false;
    bool bounds_apart = false;  // bounds_apart() of Bullet's bounds of the two
    bool straight_decided = false, straight_touching = false;  // boxes_touch() without its quick test
    bool took_gjk = false;  // boxes_touch() asked Bullet's GJK
};
std::vector<BoxContactCheck> check_box_contacts(const std::vector<BoxCase>& cases);

// For tests: round_touches_box() (bullet_world.h) and Bullet's own contact test for a box and a
// capsule (length > 0: its cylinder, along its local y) or a sphere; then parts_touch_box() and
// Bullet's test for the same box and a body whose first part is that shape, held `part_at` from the
// body's origin, and whose second part is the same shape `second_at` beyond the first.
struct RoundCase {
    Vec3 box_centre{0.0f}, half{0.5f};
    Quat box_rot{1, 0, 0, 0};
    Vec3 round_centre{0.0f};
    Quat round_rot{1, 0, 0, 0};
    float radius = 0.3f, length = 0.0f;
    Vec3 part_at{0.0f, 0.9f, 0.0f};
    Quat part_rot{1, 0, 0, 0};
    Vec3 second_at{0.0f, 0.0f, 0.0f};
};
struct RoundContactCheck {
    bool decided = false, touching = false, bullet_touching = false;
    // The body of parts: answered, the parts found touching, and those Bullet's test reports.
    bool parts_decided = false;
    std::vector<int> parts, bullet_parts;
};
std::vector<RoundContactCheck> check_round_contacts(const std::vector<RoundCase>& cases);

}  // namespace engine::physics_detail
