/*
 * Checks the scalar helpers in mathf against tables of inputs and expected results, with extra
 * care for inverted or equal bounds, negative values and angles that cross zero. Most tests loop
 * over a small table and print the inputs of a failing row. The smooth_damp tests instead run a
 * simulation, because that function keeps its state in a velocity the caller owns and passes back
 * in on each call.
 */
#include "engine/core/mathf.h"

#include <gtest/gtest.h>

#include <cmath>
#include <type_traits>

namespace engine {
namespace {

using namespace engine::mathf;

// Three arguments in call order and the result; what a, b and c mean depends on the function the
// table is for.
struct Case3 {
    float a, b, c, expected;
};

TEST(mathf, ClampAcceptsBoundsInEitherOrder) {
    const Case3 cases[] = {
        {5, 0, 10, 5}, {-1, 0, 10, 0}, {11, 0, 10, 10},  // ordinary
        {5, 10, 0, 5}, {-1, 10, 0, 0}, {11, 10, 0, 10},  // inverted
        {3, 3, 3, 3},  {-7, -2, -5, -5},
    };
    for (const auto& c : cases) EXPECT_EQ(clamp(c.a, c.b, c.c), c.expected) << c.a << " in " << c.b << ".." << c.c;
    // The result type is settled at compile time: all-int arguments stay int, while a float value
    // with int bounds gives float.
    static_assert(std::is_same_v<decltype(clamp(1, 0, 10)), int>);
    static_assert(std::is_same_v<decltype(clamp(1.5f, 0, 1)), float>);
    EXPECT_EQ(clamp(42, 10, 0), 10);
    EXPECT_EQ(clamp01(-0.5f), 0.0f);
    EXPECT_EQ(clamp01(1.5f), 1.0f);
    EXPECT_EQ(clamp01(0.25f), 0.25f);
}

TEST(mathf, LerpClampsAndInverseLerpHandlesEqualBounds) {
    // The fraction is held to 0..1, so 1.5 yields the end value 10. Descending bounds work too: 10
    // + (0 - 10) * 0.25 = 7.5.
    const Case3 lerps[] = {{0, 10, 0.5f, 5}, {0, 10, 1.5f, 10}, {0, 10, -0.5f, 0}, {10, 0, 0.25f, 7.5f}};
    for (const auto& c : lerps) EXPECT_FLOAT_EQ(lerp(c.a, c.b, c.c), c.expected);
    EXPECT_FLOAT_EQ(lerp_unclamped(0, 10, 1.5f), 15);
    EXPECT_FLOAT_EQ(lerp_unclamped(0, 10, -0.5f), -5);

    // Descending bounds give (2.5 - 10) / (0 - 10) = 0.75. Equal bounds would divide by zero, so
    // the answer there is 0 whatever the value.
    const Case3 inverse[] = {
        {0, 10, 5, 0.5f}, {10, 0, 2.5f, 0.75f}, {0, 10, 20, 1}, {0, 10, -5, 0},
        {3, 3, 3, 0},     {3, 3, 100, 0},       {3, 3, -100, 0},
    };
    for (const auto& c : inverse)
        EXPECT_FLOAT_EQ(inverse_lerp(c.a, c.b, c.c), c.expected) << c.a << " " << c.b << " " << c.c;
}

TEST(mathf, DeltaAngleIsShortestSignedTurn) {
    struct C {
        float from, to, expected;
    };
    // The range is open at -180 and closed at 180, so a half turn reads as +180 from either side,
    // even for 0 to -180. One degree more flips the sign: 0 to 181 is -179.
    const C cases[] = {
        {10, 350, -20}, {350, 10, 20},  {0, 180, 180},  {180, 0, 180}, {0, -180, 180}, {90, 270, 180},
        {0, 179, 179},  {0, 181, -179}, {720, 10, 10},  {-10, 10, 20}, {0, 540, 180},  {45, 45, 0},
        {-90, 90, 180}, {359, 1, 2},    {1, 359, -2},   {0, -1, -1},
    };
    for (const auto& c : cases) {
        float d = delta_angle(c.from, c.to);
        EXPECT_NEAR(d, c.expected, 1e-4f) << c.from << " -> " << c.to;
        EXPECT_GT(d, -180.0f);
        EXPECT_LE(d, 180.0f);
    }
}

TEST(mathf, LerpAngleGoesTheShortWayAcrossZero) {
    // The result isn't wrapped back into 0..360. From 350 to 10 the short turn is +20, so halfway
    // is 360 rather than 0, and a fraction of 2 is held to 1 and gives 370.
    const Case3 cases[] = {
        {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0}, {0, 270, 0.5f, -45}, {350, 10, 0, 350},
        {350, 10, 2, 370},    {350, 10, 1, 370},  {90, 90, 0.5f, 90},
    };
    for (const auto& c : cases) EXPECT_NEAR(lerp_angle(c.a, c.b, c.c), c.expected, 1e-4f) << c.a << " " << c.b;
}

TEST(mathf, RepeatAndPingPongWrapNegatives) {
    struct C {
        float t, length, expected;
    };
    // Negative values wrap upwards, unlike with fmod: -1 with length 3 gives -1 + 3 = 2. The
    // result stays below the length, so 3 gives 0.
    const C repeats[] = {{5, 3, 2}, {-1, 3, 2}, {-3, 3, 0}, {3, 3, 0}, {7.5f, 2.5f, 0}, {-0.5f, 2, 1.5f}, {0, 5, 0}};
    for (const auto& c : repeats) EXPECT_NEAR(repeat(c.t, c.length), c.expected, 1e-5f) << c.t << " % " << c.length;
    // A length of zero has no period to wrap by and yields 0 instead of NaN.
    EXPECT_EQ(repeat(5, 0), 0);

    // The wave rises and falls over twice the length: with length 3, t = 4 is one past the peak
    // and gives 2, and -4 mirrors it.
    const C pings[] = {{0, 3, 0},  {1, 3, 1},  {3, 3, 3},  {4, 3, 2},  {6, 3, 0},
                       {7, 3, 1},  {-1, 3, 1}, {-4, 3, 2}, {-6, 3, 0}, {2.5f, 2, 1.5f}};
    for (const auto& c : pings) EXPECT_NEAR(ping_pong(c.t, c.length), c.expected, 1e-5f) << c.t << " " << c.length;
}

TEST(mathf, SignMoveTowardsAndSmoothStep) {
    EXPECT_EQ(sign(0.0f), 1.0f);
    EXPECT_EQ(sign(-0.0f), 1.0f);
    EXPECT_EQ(sign(-2.0f), -1.0f);
    EXPECT_EQ(sign(3.0f), 1.0f);

    const Case3 moves[] = {{0, 10, 3, 3}, {0, 10, 20, 10}, {10, 0, 3, 7}, {5, 5, 1, 5}, {-2, -8, 4, -6}};
    for (const auto& c : moves) EXPECT_FLOAT_EQ(move_towards(c.a, c.b, c.c), c.expected);

    // A step larger than the gap lands on the target as given: 350 to 10 is 20 degrees, so a step
    // of 30 returns 10, not 370.
    const Case3 angle_moves[] = {{350, 10, 5, 355}, {350, 10, 30, 10}, {10, 350, 5, 5}, {0, 90, 45, 45}};
    for (const auto& c : angle_moves) EXPECT_FLOAT_EQ(move_towards_angle(c.a, c.b, c.c), c.expected);

    // The third value is a fraction held to 0..1 and eased by t * t * (3 - 2t): at 0.25 that is
    // 0.0625 * 2.5 = 0.15625, or 1.5625 of 10.
    const Case3 steps[] = {{0, 10, 0, 0},      {0, 10, 1, 10},  {0, 10, 0.5f, 5},
                           {0, 10, 0.25f, 1.5625f}, {0, 10, 2, 10}, {10, 20, -1, 10}};
    for (const auto& c : steps) EXPECT_FLOAT_EQ(smooth_step(c.a, c.b, c.c), c.expected) << c.c;
}

TEST(mathf, SmoothDampConvergesWithoutOvershoot) {
    struct C {
        float from, to;
    };
    for (const C c : {C{0, 10}, C{10, -4}, C{-3, -2}}) {
        const float dt = 1.0f / 60.0f, smooth_time = 0.3f;
        float x = c.from, v = 0;
        // Multiplying by the direction lets the same two inequalities check both rising and
        // falling runs.
        float dir = sign(c.to - c.from);
        float prev = x;
        float at_smooth_time = 0;
        for (int i = 1; i <= 600; ++i) {
            x = smooth_damp(x, c.to, v, smooth_time, dt);
            ASSERT_TRUE(std::isfinite(x));
            EXPECT_GE((x - prev) * dir, -1e-6f) << "moved backwards at step " << i;
            EXPECT_LE((x - c.to) * dir, 1e-6f) << "overshot at step " << i;
            prev = x;
            // Step 18 falls at 18 / 60 = 0.3 seconds, exactly one smooth time; the share covered
            // by then should be about 0.594.
            if (i == 18) at_smooth_time = (x - c.from) / (c.to - c.from);
        }
        EXPECT_NEAR(x, c.to, 1e-3f);
        EXPECT_NEAR(v, 0.0f, 1e-2f);
        // A critically damped spring from rest covers 1 - 3/e^2 of the way after one smooth time.
        EXPECT_NEAR(at_smooth_time, 1.0f - 3.0f * std::exp(-2.0f), 0.01f);
    }
}

TEST(mathf, SmoothDampRespectsMaxSpeedAndDegenerateInputs) {
    float x = 0, v = 0;
    const float dt = 0.02f, max_speed = 2.0f;
    for (int i = 0; i < 100; ++i) {
        float next = smooth_damp(x, 100, v, 0.5f, dt, max_speed);
        // The cap allows 2 * 0.02 = 0.04 per step, with one percent spare for rounding.
        EXPECT_LE(next - x, max_speed * dt * 1.01f);
        x = next;
    }
    EXPECT_GT(x, 0.0f);

    v = 0;
    float snapped = smooth_damp(0, 10, v, 0, 0.02f);  // smooth time floored, not divided by zero
    EXPECT_TRUE(std::isfinite(snapped));
    EXPECT_NEAR(snapped, 10, 1e-3f);
    EXPECT_TRUE(std::isfinite(v));

    v = 200;  // rushing in fast enough to pass the target within the step: stops on it
    // At 200 per second a step of 0.02 would cover about 4, well past the target at 1. The
    // velocity must drop to zero too, or the next call would carry on past it.
    EXPECT_EQ(smooth_damp(0, 1, v, 0.3f, 0.02f), 1.0f);
    EXPECT_EQ(v, 0.0f);

    v = 3;
    // With no time passed, neither the position nor the velocity may change.
    EXPECT_EQ(smooth_damp(1, 10, v, 0.3f, 0), 1.0f);
    EXPECT_EQ(v, 3.0f);
}

TEST(mathf, ApproximatelyAndConstants) {
    struct C {
        float a, b;
        bool expected;
    };
    // The tolerance grows with the values, so 0.5 is negligible at a million while 0.001 is not at
    // 1. Near zero a small absolute margin takes over, which accepts 1e-7.
    const C cases[] = {
        {1, 1 + 1e-7f, true}, {0.1f + 0.2f, 0.3f, true}, {1, 1.001f, false},
        {0, 1e-7f, true},     {1e6f, 1e6f + 0.5f, true}, {0, 1e-3f, false}, {-1, 1, false},
    };
    for (const auto& c : cases) EXPECT_EQ(approximately(c.a, c.b), c.expected) << c.a << " ~ " << c.b;
    EXPECT_FLOAT_EQ(180 * deg2rad, 3.14159265f);
    EXPECT_FLOAT_EQ(deg2rad * rad2deg, 1.0f);
    EXPECT_TRUE(std::isinf(infinity) && infinity > 0);
}

}  // namespace
}  // namespace engine
