/*
 * Pins down the conventions and edge cases of the quaternion helpers: Euler order and signs,
 * conversion back to angles, look rotations, interpolation and the handling of zero input. Results
 * are mostly compared by effect, not by raw components, since q and -q turn alike and one rotation
 * can have several Euler triples. Three local checks do this and describe a mismatch: near() for
 * vectors, same_rotation() for the angle between two quaternions, and same_angles() for Euler
 * triples. Angles are in degrees, with y up and z forward.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/mathf.h"

namespace engine {
namespace {

::testing::AssertionResult near(const Vec3& got, const Vec3& want, float tol = 1e-4f) {
    if (std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z) && vec::distance(got, want) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

// Same rotation (q and -q count as equal).
::testing::AssertionResult same_rotation(const Quat& got, const Quat& want, float tol_deg = 1e-2f) {
    float a = quat::angle(got, want);
    if (std::isfinite(a) && a <= tol_deg) return ::testing::AssertionSuccess();
    // The Euler angles serve only the failure message; the verdict rests on the angle between the
    // two.
    Vec3 e = quat::to_euler(got), w = quat::to_euler(want);
    return ::testing::AssertionFailure() << "rotations differ by " << a << " deg: got euler (" << e.x << ", " << e.y
                                         << ", " << e.z << "), want (" << w.x << ", " << w.y << ", " << w.z << ")";
}

// Each component equal modulo 360.
::testing::AssertionResult same_angles(const Vec3& got, const Vec3& want, float tol = 1e-2f) {
    for (int i = 0; i < 3; ++i) {
        // Written as a negated range so that NaN fails as well, since both comparisons are false
        // for it.
        if (!(got[i] >= 0.0f && got[i] < 360.0f))
            return ::testing::AssertionFailure() << "component " << i << " = " << got[i] << " outside [0, 360)";
        // The wrapped difference makes 359.999 and 0 count as 0.001 apart instead of almost a full
        // turn.
        if (std::fabs(mathf::delta_angle(got[i], want[i])) > tol)
            return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                                 << want.x << ", " << want.y << ", " << want.z << ") mod 360";
    }
    return ::testing::AssertionSuccess();
}

TEST(mathquat, EulerConventions) {
    struct C {
        Vec3 euler, in, out;
    };
    const float s30 = 0.5f, c30 = std::sqrt(3.0f) / 2.0f;
    // Each row turns one vector by one Euler triple. For {30, 90, 0}, pitch first takes forward
    // (0, 0, 1) to (0, -0.5, 0.866), then yaw swings the z part onto x, giving (0.866, -0.5, 0).
    // Yawing first would give a different vector, so the row fixes the order.
    const C cases[] = {
        {{0, 90, 0}, vec::forward(), vec::right()},       // positive yaw turns right
        {{0, -90, 0}, vec::forward(), vec::left()},
        {{30, 0, 0}, vec::forward(), {0, -s30, c30}},     // positive pitch looks down
        {{-30, 0, 0}, vec::forward(), {0, s30, c30}},
        {{0, 0, 90}, vec::right(), vec::up()},            // roll about forward
        {{0, 0, 90}, vec::forward(), vec::forward()},
        // Z, then X, then Y: pitched down, then turned right.
        {{30, 90, 0}, vec::forward(), {c30, -s30, 0}},
        // Roll lifts right to up first; the yaw after it leaves up alone.
        {{0, 90, 90}, vec::right(), vec::up()},
        // Roll, then pitch: right rises to up, and pitching down tips up forward.
        {{90, 0, 90}, vec::right(), vec::forward()},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(near(quat::rotate(quat::euler(c.euler), c.in), c.out))
            << "euler (" << c.euler.x << ", " << c.euler.y << ", " << c.euler.z << ")";

    // In a quaternion product the rightmost factor acts first, so yaw * pitch * roll applies roll,
    // then pitch, then yaw. The nested rotate calls further down spell out the same order from the
    // inside.
    const Quat combined = quat::euler(20, 50, 70);
    EXPECT_TRUE(same_rotation(combined, quat::angle_axis(50, vec::up()) * quat::angle_axis(20, vec::right()) *
                                            quat::angle_axis(70, vec::forward())));
    EXPECT_TRUE(same_rotation(quat::euler(Vec3(20, 50, 70)), quat::euler(20, 50, 70)));
    const Vec3 v(0.3f, -1.2f, 2.0f);
    EXPECT_TRUE(near(quat::rotate(combined, v),
                     quat::rotate(quat::euler(0, 50, 0),
                                  quat::rotate(quat::euler(20, 0, 0), quat::rotate(quat::euler(0, 0, 70), v)))));
}

TEST(mathquat, ToEulerRoundTrips) {
    struct C {
        Vec3 in, expected;
    };
    // Pitch within -90..90 should come back as the same triple, with each angle wrapped into [0,
    // 360): -30 becomes 330, and a yaw of -190 becomes 170. Rows at 89 and -89.5 check that yaw
    // and roll stay separate close to the poles.
    const C cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{30, 45, 10}, {30, 45, 10}},
        {{-30, -45, -10}, {330, 315, 350}},
        {{89, 10, 20}, {89, 10, 20}},
        {{-89.5f, 300, 5}, {270.5f, 300, 5}},
        {{90, 30, 0}, {90, 30, 0}},
        {{-90, 200, 0}, {270, 200, 0}},
        {{0, 359.5f, 0}, {0, 359.5f, 0}},
        {{45, 180, 270}, {45, 180, 270}},
        {{10, -190, 370}, {10, 170, 10}},
        {{0, 0, 180}, {0, 0, 180}},
        {{0, 720, -720}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Vec3 got = quat::to_euler(quat::euler(c.in));
        EXPECT_TRUE(same_angles(got, c.expected)) << "in (" << c.in.x << ", " << c.in.y << ", " << c.in.z << ")";
    }
    // Looking straight up or down, yaw and roll merge; the turn reads as yaw alone.
    EXPECT_TRUE(same_angles(quat::to_euler(quat::euler(90, 30, 40)), {90, 350, 0}));
    // Looking straight down, the merged turn is yaw minus roll: 30 - 40 = -10, which reads as 350.
    // Looking straight up, the two add instead: 30 + 40 = 70.
    EXPECT_TRUE(same_angles(quat::to_euler(quat::euler(-90, 30, 40)), {270, 70, 0}));
    // Pitch beyond 90 reads as another triple of the same rotation.
    for (Vec3 in : {Vec3(120, 0, 0), Vec3(200, 30, 10), Vec3(-135, 400, -50), Vec3(90, 30, 40), Vec3(89.999f, 12, 7)}) {
        Quat q = quat::euler(in);
        Vec3 e = quat::to_euler(q);
        // The triple may differ from the input, so it is turned back into a quaternion and the
        // rotations are compared.
        EXPECT_TRUE(same_rotation(quat::euler(e), q)) << "in (" << in.x << ", " << in.y << ", " << in.z << ")";
        // Comparing e with itself makes every difference zero, which leaves only the range check
        // able to fail.
        EXPECT_TRUE(same_angles(e, e));  // each in [0, 360)
    }
    // Past the pole the pitch folds back to 180 - 120 = 60, with yaw and roll each turned by 180
    // to make up for it.
    EXPECT_TRUE(same_angles(quat::to_euler(quat::euler(120, 0, 0)), {60, 180, 180}));
}

TEST(mathquat, LookRotation) {
    struct C {
        Vec3 forward, expected_euler;
    };
    // Positive pitch looks down, so down is 90 and up is -90, stored as 270. The last two
    // directions are not unit length, which shows that the caller need not normalize.
    const C cases[] = {
        {vec::forward(), {0, 0, 0}}, {vec::right(), {0, 90, 0}}, {vec::left(), {0, 270, 0}},
        {vec::back(), {0, 180, 0}},  {vec::down(), {90, 0, 0}},  {vec::up(), {270, 0, 0}},
        {{1, 0, 1}, {0, 45, 0}},     {{0, -1, 1}, {45, 0, 0}},
    };
    for (const auto& c : cases) {
        Quat q = quat::look_rotation(c.forward);
        EXPECT_TRUE(near(quat::rotate(q, vec::forward()), vec::normalized(c.forward)));
        EXPECT_TRUE(same_angles(quat::to_euler(q), c.expected_euler))
            << "forward (" << c.forward.x << ", " << c.forward.y << ", " << c.forward.z << ")";
    }
    // A zero vector names no direction, so the result is no turn at all.
    EXPECT_TRUE(same_rotation(quat::look_rotation(vec::zero()), quat::identity()));
    // A custom up rolls the view.
    Quat rolled = quat::look_rotation(vec::forward(), vec::right());
    EXPECT_TRUE(near(quat::rotate(rolled, vec::up()), vec::right()));
    EXPECT_TRUE(near(quat::rotate(rolled, vec::forward()), vec::forward()));
    // Up keeps as close to the requested one as the forward allows.
    Quat tilted = quat::look_rotation(Vec3(0, 0.5f, 1));
    // Up leans back just enough to stay square to the forward: its y is 1 / sqrt(1.25), about
    // 0.894. Right stays level, meaning that no roll crept in.
    EXPECT_GT(quat::rotate(tilted, vec::up()).y, 0.8f);
    EXPECT_NEAR(quat::rotate(tilted, vec::right()).y, 0.0f, 1e-5f);
}

TEST(mathquat, AngleSlerpLerpAndRotateTowards) {
    const Quat id = quat::identity();
    const Quat yaw90 = quat::euler(0, 90, 0);
    EXPECT_NEAR(quat::angle(id, yaw90), 90, 1e-3f);
    EXPECT_NEAR(quat::angle(id, quat::euler(0, 180, 0)), 180, 1e-3f);
    EXPECT_NEAR(quat::angle(yaw90, -yaw90), 0, 1e-3f);
    // The cosine of such a small half angle rounds to 1 in a float, so an angle taken from acos
    // alone would come out as 0 here.
    EXPECT_NEAR(quat::angle(id, quat::euler(0, 0.01f, 0)), 0.01f, 1e-4f);

    EXPECT_TRUE(same_rotation(quat::slerp(id, yaw90, 0.5f), quat::euler(0, 45, 0)));
    // The plain form holds the fraction to 0..1, so 2 stops at the end and -1 at the start. Only
    // the unclamped form carries on, to 2 * 90 = 180.
    EXPECT_TRUE(same_rotation(quat::slerp(id, yaw90, 2.0f), yaw90));
    EXPECT_TRUE(same_rotation(quat::slerp(id, yaw90, -1.0f), id));
    EXPECT_TRUE(same_rotation(quat::slerp_unclamped(id, yaw90, 2.0f), quat::euler(0, 180, 0)));
    // Negating the end leaves its rotation alone but puts it on the far side; without a sign flip
    // the midpoint would be the long way round, at -135 rather than 45.
    EXPECT_TRUE(same_rotation(quat::slerp(id, -yaw90, 0.5f), quat::euler(0, 45, 0)));  // short way

    EXPECT_TRUE(same_rotation(quat::lerp(id, yaw90, 0.5f), quat::euler(0, 45, 0)));
    EXPECT_TRUE(same_rotation(quat::lerp(id, -yaw90, 0.5f), quat::euler(0, 45, 0)));
    EXPECT_TRUE(same_rotation(quat::lerp(id, yaw90, 3.0f), yaw90));
    // A plain mix of the components at 0.3 would have a length of about 0.94, so lerp has to
    // normalize its result.
    EXPECT_NEAR(glm::length(quat::lerp(id, yaw90, 0.3f)), 1.0f, 1e-6f);

    // The limit is in degrees: 30 of the 90 are covered and 60 remain. A limit of 100 exceeds the
    // gap and stops on the target, and a gap of zero must not upset the division.
    const Quat step = quat::rotate_towards(id, yaw90, 30);
    EXPECT_NEAR(quat::angle(id, step), 30, 1e-2f);
    EXPECT_NEAR(quat::angle(step, yaw90), 60, 1e-2f);
    EXPECT_TRUE(same_rotation(quat::rotate_towards(id, yaw90, 100), yaw90, 1e-4f));
    EXPECT_TRUE(same_rotation(quat::rotate_towards(yaw90, yaw90, 5), yaw90, 1e-4f));
}

TEST(mathquat, FromToAngleAxisInverseAndNormalize) {
    struct C {
        Vec3 from, to;
    };
    // Opposite vectors are the hard rows, because their cross product is zero and gives no axis to
    // turn about. The last row differs only in length, which should not count as a turn.
    const C cases[] = {
        {vec::forward(), vec::right()}, {vec::forward(), vec::back()}, {vec::up(), vec::down()},
        {{1, 2, 3}, {-3, 0.5f, 2}},     {vec::right(), vec::right() * 4.0f},
    };
    for (const auto& c : cases) {
        Quat q = quat::from_to_rotation(c.from, c.to);
        EXPECT_TRUE(near(quat::rotate(q, vec::normalized(c.from)), vec::normalized(c.to)))
            << "from (" << c.from.x << ", " << c.from.y << ", " << c.from.z << ")";
        // The turn must be no larger than the angle between the vectors, which rules out an added
        // twist about the target that the check above would not notice.
        EXPECT_NEAR(quat::angle(quat::identity(), q), vec::angle(c.from, c.to), 1e-2f);
    }
    // Turning round keeps up, rather than flipping over.
    EXPECT_TRUE(near(quat::rotate(quat::from_to_rotation(vec::forward(), vec::back()), vec::up()), vec::up()));
    EXPECT_TRUE(same_rotation(quat::from_to_rotation(vec::zero(), vec::up()), quat::identity()));

    // The axis may have any length but zero; its length of 5 must not affect the angle.
    EXPECT_TRUE(near(quat::rotate(quat::angle_axis(90, Vec3(0, 5, 0)), vec::forward()), vec::right()));
    EXPECT_TRUE(same_rotation(quat::angle_axis(45, vec::zero()), quat::identity()));

    const Quat q = quat::euler(20, 50, 70);
    EXPECT_TRUE(same_rotation(q * quat::inverse(q), quat::identity(), 1e-3f));
    EXPECT_TRUE(near(quat::rotate(quat::inverse(q), quat::rotate(q, Vec3(1, 2, 3))), Vec3(1, 2, 3)));
    const Quat zero(0, 0, 0, 0);
    // A quaternion of all zeros has no length to divide by, so both calls return identity rather
    // than NaN.
    EXPECT_EQ(quat::inverse(zero), quat::identity());
    EXPECT_EQ(quat::normalize(zero), quat::identity());
    // Scaling all four components by 2 leaves the rotation alone, so normalizing must restore unit
    // length and the same turn. The constructor takes w first.
    Quat scaled = quat::normalize(Quat(2 * q.w, 2 * q.x, 2 * q.y, 2 * q.z));
    EXPECT_NEAR(glm::length(scaled), 1.0f, 1e-6f);
    EXPECT_TRUE(same_rotation(scaled, q, 1e-3f));
}

}  // namespace
}  // namespace engine
