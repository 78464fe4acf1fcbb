/*
 * Checks the vector helpers against answers that can be worked out on paper, including zero-length
 * input, zero time steps and factors outside 0 to 1. Results that pick up rounding go through
 * near, which accepts a small distance from the wanted point, while exact ones such as the axes
 * are compared with equality. The tests share no state. Within the smooth-damp test, position and
 * velocity from one step feed the next, so its loop has to run in order.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/mathf.h"

namespace engine {
namespace {

::testing::AssertionResult near(const Vec3& got, const Vec3& want, float tol = 1e-5f) {
    // A NaN or infinite component fails here, whatever the distance works out to.
    if (std::isfinite(got.x) && std::isfinite(got.y) && std::isfinite(got.z) && vec::distance(got, want) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.x << ", " << got.y << ", " << got.z << "), want ("
                                         << want.x << ", " << want.y << ", " << want.z << ")";
}

TEST(mathvec, MagnitudeDistanceAndNormalized) {
    EXPECT_FLOAT_EQ(vec::magnitude(Vec3(3, 4, 0)), 5);
    EXPECT_FLOAT_EQ(vec::sqr_magnitude(Vec3(3, 4, 0)), 25);
    EXPECT_FLOAT_EQ(vec::magnitude(Vec2(-6, 8)), 10);
    EXPECT_FLOAT_EQ(vec::distance(Vec3(1, 1, 1), Vec3(1, 4, 5)), 5);
    EXPECT_FLOAT_EQ(vec::dot(Vec3(1, 2, 3), Vec3(4, -5, 6)), 12);

    struct C {
        Vec3 in, expected;
    };
    // The last row is about 1.4e-7 long. It must come back as zero, like the exact zero row, and
    // not be blown up to unit length.
    const C cases[] = {
        {{3, 4, 0}, {0.6f, 0.8f, 0}},
        {{0, 0, -7}, {0, 0, -1}},
        {{0, 0, 0}, {0, 0, 0}},
        {{1e-7f, -1e-7f, 1e-8f}, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_TRUE(near(vec::normalized(c.in), c.expected));
    Vec2 z2 = vec::normalized(Vec2(0, 0));
    EXPECT_EQ(z2, Vec2(0, 0));
}

TEST(mathvec, AxesFollowTheWorldConvention) {
    EXPECT_EQ(vec::forward(), Vec3(0, 0, 1));
    EXPECT_EQ(vec::up(), Vec3(0, 1, 0));
    EXPECT_EQ(vec::right(), Vec3(1, 0, 0));
    EXPECT_EQ(vec::zero(), Vec3(0, 0, 0));
    EXPECT_EQ(vec::one(), Vec3(1, 1, 1));
    EXPECT_EQ(vec::back(), -vec::forward());
    EXPECT_EQ(vec::down(), -vec::up());
    EXPECT_EQ(vec::left(), -vec::right());
    // The z component is 1*1 - 0*0 = 1, so the operand order matters: up cross right would give
    // back().
    EXPECT_EQ(vec::cross(vec::right(), vec::up()), vec::forward());
    EXPECT_EQ(vec::scale(Vec3(1, 2, 3), Vec3(2, 0, -1)), Vec3(2, 0, -3));
}

TEST(mathvec, AnglesInDegrees) {
    struct C {
        Vec3 a, b;
        float expected;
    };
    // A zero vector has no direction, and its angle to anything is expected to be 0 rather than
    // NaN. The last row is atan(0.001), or 0.0572958 degrees; its cosine lies only about 5e-7
    // below 1, too few float steps for a single-precision acos to meet the 1e-4 tolerance.
    const C cases[] = {
        {vec::forward(), vec::right(), 90},  {vec::forward(), vec::back(), 180},
        {vec::forward(), vec::forward() * 5.0f, 0},
        {{1, 1, 0}, {1, 0, 0}, 45},          {vec::zero(), vec::forward(), 0},
        {vec::up(), vec::zero(), 0},         {{1, 0, 0}, {1, 1e-3f, 0}, 0.0572958f},
    };
    for (const auto& c : cases) EXPECT_NEAR(vec::angle(c.a, c.b), c.expected, 1e-4f);
    EXPECT_NEAR(vec::angle(Vec2(1, 0), Vec2(-1, 1)), 135, 1e-4f);
    EXPECT_EQ(vec::angle(Vec2(0, 0), Vec2(1, 0)), 0);

    // The sign follows the axis: forward cross right points along up, so that turn is positive,
    // and measuring about down flips it.
    const C signed_cases[] = {
        {vec::forward(), vec::right(), 90},
        {vec::forward(), vec::left(), -90},
        {vec::forward(), {1, 0, 1}, 45},
    };
    for (const auto& c : signed_cases) EXPECT_NEAR(vec::signed_angle(c.a, c.b, vec::up()), c.expected, 1e-4f);
    EXPECT_NEAR(vec::signed_angle(vec::forward(), vec::right(), vec::down()), -90, 1e-4f);
}

TEST(mathvec, ProjectionsInterpolationAndMoveTowards) {
    EXPECT_TRUE(near(vec::project(Vec3(1, 1, 0), Vec3(2, 0, 0)), Vec3(1, 0, 0)));
    EXPECT_TRUE(near(vec::project(Vec3(1, 1, 0), vec::zero()), vec::zero()));
    EXPECT_TRUE(near(vec::project_on_plane(Vec3(1, 1, 0), vec::up()), Vec3(1, 0, 0)));
    EXPECT_TRUE(near(vec::project_on_plane(Vec3(1, 1, 0), vec::zero()), Vec3(1, 1, 0)));

    const Vec3 a(0, 0, 0), b(10, -10, 4);
    EXPECT_TRUE(near(vec::lerp(a, b, 0.5f), Vec3(5, -5, 2)));
    EXPECT_TRUE(near(vec::lerp(a, b, 1.5f), b));
    EXPECT_TRUE(near(vec::lerp(a, b, -1), a));
    EXPECT_TRUE(near(vec::lerp_unclamped(a, b, 2), b * 2.0f));

    EXPECT_TRUE(near(vec::move_towards(Vec3(0, 0, 0), Vec3(10, 0, 0), 3), Vec3(3, 0, 0)));
    // The step of 50 exceeds the distance of 5, so the result stops at the target. In the next
    // check the distance is zero, which must not end in a division by zero.
    EXPECT_TRUE(near(vec::move_towards(Vec3(0, 0, 0), Vec3(0, 3, 4), 50), Vec3(0, 3, 4)));
    EXPECT_TRUE(near(vec::move_towards(Vec3(1, 2, 3), Vec3(1, 2, 3), 1), Vec3(1, 2, 3)));
}

TEST(mathvec, SmoothDampConvergesWithoutOvershoot) {
    const Vec3 target(4, -2, 9);
    Vec3 x(0, 0, 0), v(0, 0, 0);
    const Vec3 dir = vec::normalized(target - x);
    float prev_dist = vec::distance(x, target);
    for (int i = 0; i < 600; ++i) {
        x = vec::smooth_damp(x, target, v, 0.25f, 1.0f / 60.0f);
        float d = vec::distance(x, target);
        EXPECT_LE(d, prev_dist + 1e-5f) << "moved away at step " << i;
        // dir points from the start to the target, so this dot product turns positive once x has
        // passed the target.
        EXPECT_LE(vec::dot(x - target, dir), 1e-5f) << "overshot at step " << i;
        prev_dist = d;
    }
    EXPECT_TRUE(near(x, target, 1e-3f));
    EXPECT_LT(vec::magnitude(v), 1e-2f);

    // At 200 units a second, 0.02 s would cover 4 units with the target 1 away. The result must
    // land exactly on the target and the velocity must be cleared, or the next step would fly
    // past.
    Vec3 fast(200, 0, 0);
    EXPECT_EQ(vec::smooth_damp(vec::zero(), vec::right(), fast, 0.3f, 0.02f), vec::right());
    EXPECT_EQ(fast, vec::zero());

    Vec3 still(1, 2, 3), vel(0, 0, 0);
    EXPECT_EQ(vec::smooth_damp(still, target, vel, 0.25f, 0), still);
}

}  // namespace
}  // namespace engine
