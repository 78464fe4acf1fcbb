// The floating stick: where it can be taken, its deflection, wall sectors, release and the keys.
#include "player_fixture.h"

#include <cmath>

namespace {

using engine::Vec2;
using engine::Vec3;
using test::PlayerTest;

// Touch fixture for the on-screen stick. Tests drive it with raw finger events and read two
// outputs of `joy`: position1 is the knob's deflection and position is what remains of it after
// the wall check.
class Stick : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open(true);
        place({0, 0, -10}, 0.0f, 10);
    }
    // `amount` stands for "no finger", so the stick is free when toqueId equals it. Finger 0 is a
    // valid owner, and a test against zero would miss it.
    bool owned() const { return joy->toqueId != joy->amount; }
    // Like move and up, this runs one frame after queueing the event, so a check right after the
    // call sees its effect.
    void down(int finger, Vec2 p) {
        input().touch_down(finger, p);
        step();
    }
    void move(int finger, Vec2 p) {
        input().touch_move(finger, p);
        step();
    }
    void up(int finger) {
        input().touch_up(finger);
        step();
    }
    // Faces the north wall from close by until the front sensor reports it.
    void at_wall() {
        place({0, 0, 19.55f}, 0.0f, 10);
        ASSERT_TRUE(step_until([&] { return mo->adelante; }, 30));
    }
};

TEST_F(Stick, OnlyAPressOnTheLeftPartTakesTheStick) {
    // 520 and 560 sit on either side of the 533-pixel edge, so a shifted boundary fails one of
    // them.
    struct Case {
        float x;
        bool takes;
    };
    // The area is the left 1 / 2.4 of the screen (533 of 1280 pixels).
    for (Case c : {Case{60, true}, Case{300, true}, Case{520, true}, Case{560, false}, Case{900, false}}) {
        SCOPED_TRACE(c.x);
        down(0, {c.x, 300});
        EXPECT_EQ(owned(), c.takes);
        if (c.takes) {
            EXPECT_FLOAT_EQ(joy->toqueId, 0.0f);
        }
        // The finger is lifted for refused presses too; otherwise the next case would start with
        // finger 0 still down.
        up(0);
        EXPECT_FALSE(owned());
    }
}

TEST_F(Stick, ASecondFingerIsIgnoredWhileTheStickIsHeld) {
    down(0, {200, 300});
    down(1, {300, 200});
    EXPECT_FLOAT_EQ(joy->toqueId, 0.0f);
    move(1, {300, 320});
    EXPECT_EQ(joy->position1, Vec2(0.0f)) << "its drags do not move the stick";
    // A 50-pixel drag over a radius of about 105 gives 0.475, just above the 0.4 asked for. Only
    // the owning finger gets this effect.
    move(0, {200, 350});
    EXPECT_GT(joy->position1.y, 0.4f);
    up(1);
    up(0);
}

TEST_F(Stick, DeflectionIsTheKnobOffsetOverTheRadiusClampedToTheCircle) {
    // The radius comes to about 105.26 pixels, so the 50-pixel drag below reads 0.475.
    float radio = 200.0f / 1.9f;
    EXPECT_FLOAT_EQ(joy->radio, radio);
    down(0, {300, 300});
    move(0, {300, 350});
    EXPECT_NEAR(joy->position1.x, 0.0f, 1e-4f);
    EXPECT_NEAR(joy->position1.y, 50.0f / radio, 1e-4f);
    EXPECT_EQ(joy->position, joy->position1);
    move(0, {300 + 400, 300});  // past the area: ignored, the output keeps its value
    EXPECT_NEAR(joy->position1.y, 50.0f / radio, 1e-4f);
    // 200 pixels is nearly twice the radius and still inside the area, so the drag counts. The
    // deflection is cut to length 1 and the knob stops on the circle around `centro`.
    move(0, {500, 300});
    EXPECT_NEAR(engine::vec::magnitude(joy->position1), 1.0f, 1e-4f);
    EXPECT_NEAR(joy->position1.x, 1.0f, 1e-4f);
    Vec2 knob = joy->rect[1]->anchored_position;
    EXPECT_NEAR(engine::vec::distance(knob, joy->centro), radio, 1e-3f);
    up(0);
    EXPECT_EQ(joy->position1, Vec2(0.0f));
    EXPECT_EQ(joy->position, Vec2(0.0f));
}

// Each drag is judged by the flag the previous drag left, and then updates that flag. Here 360
// passes and sets it, 380 is blocked, 400 sideways is still blocked but clears it, and 402 goes
// through with 102 / 105.26 = 0.97.
TEST_F(Stick, AWallAheadBlocksForwardDragsFromTheNextOneOnSidewaysStillWalks) {
    at_wall();
    down(0, {300, 300});
    move(0, {300, 360});
    EXPECT_GT(joy->position.y, 0.5f) << "the first drag uses the flags of the one before";
    EXPECT_TRUE(joy->stopAdelante);
    move(0, {300, 380});
    EXPECT_EQ(joy->position, Vec2(0.0f));
    move(0, {400, 300});
    EXPECT_EQ(joy->position, Vec2(0.0f));
    EXPECT_FALSE(joy->stopAdelante) << "a sideways drag is outside the front sector";
    move(0, {402, 300});
    EXPECT_GT(joy->position.x, 0.9f);
    up(0);
}

TEST_F(Stick, TheStickComesBackOnceTheWallIsGone) {
    at_wall();
    down(0, {300, 300});
    move(0, {300, 360});
    move(0, {300, 370});
    ASSERT_EQ(joy->position, Vec2(0.0f));
    ASSERT_TRUE(joy->stopAdelante);
    // The finger stays down while the player is taken away from the wall.
    place({0, 0, 0}, 0.0f, 5);
    ASSERT_FALSE(mo->adelante);
    // This drag still meets the old flag and only clears it. The output returns with the drag
    // after it, 80 / 105.26 = 0.76.
    move(0, {300, 375});
    EXPECT_FALSE(joy->stopAdelante) << "the flag follows the wall, not only the drag";
    move(0, {300, 380});
    EXPECT_GT(joy->position.y, 0.5f);
    up(0);
}

TEST_F(Stick, TheOutputHoldsWhileTheFingerRests) {
    down(0, {300, 300});
    move(0, {300, 360});
    // The value is captured before the sensor flag is set, so any recalculation without a drag
    // would show as a difference.
    Vec2 held = joy->position;
    mo->adelante = true;  // a wall appears while the finger does not move
    step(20);
    EXPECT_EQ(joy->position, held);
    up(0);
}

TEST_F(Stick, ReleaseRecentresAndFadesOutRunningFadesItOut) {
    // A held stick shows at alpha 0.3 when walking and 0 when running. Both images must match, and
    // both cases must end at 0 once released.
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "running" : "walking");
        bt->run = running;
        down(0, {300, 300});
        step(30);
        EXPECT_FLOAT_EQ(joy->_image[0]->alpha(), running ? 0.0f : 0.3f);
        EXPECT_FLOAT_EQ(joy->_image[1]->alpha(), joy->_image[0]->alpha());
        move(0, {300, 360});
        up(0);
        EXPECT_FALSE(owned());
        step(60);
        EXPECT_FLOAT_EQ(joy->_image[0]->alpha(), 0.0f);
        bt->run = false;
    }
}

// Lock takes the stick from a finger that is still down. That finger's later drags must do
// nothing, and after Unlock a new press is needed to own the stick again.
TEST_F(Stick, LockFreesTheStickAndRefusesPressesUntilUnlock) {
    down(0, {300, 300});
    move(0, {300, 360});
    joy->Lock();
    EXPECT_TRUE(joy->bloqueado);
    EXPECT_FALSE(owned());
    EXPECT_EQ(joy->position, Vec2(0.0f));
    move(0, {300, 380});
    EXPECT_EQ(joy->position1, Vec2(0.0f));
    up(0);
    down(0, {300, 300});
    EXPECT_FALSE(owned());
    up(0);
    joy->Unlock();
    EXPECT_FALSE(joy->bloqueado);
    down(0, {300, 300});
    EXPECT_TRUE(owned());
    up(0);
}

TEST_F(Stick, ABaseWithoutWidthGivesNoOutput) {
    // With no radius the offset has nothing to be divided by. The stick must report zero and log
    // the reason instead of producing an infinite or NaN deflection.
    joy->radio = 0.0f;
    down(0, {300, 300});
    move(0, {300, 360});
    EXPECT_EQ(joy->position1, Vec2(0.0f));
    EXPECT_TRUE(engine::log::contains("no width"));
    up(0);
}

// ---- keyboard platforms

class KeyStick : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open();
        place({0, 0, -10}, 0.0f, 10);
    }
};

TEST_F(KeyStick, WasdDriveTheStickAndWallsStillBlockIt) {
    struct Case {
        std::vector<const char*> keys;
        Vec2 out;
    };
    // Two keys together give a vector of length 1, so each axis is about 0.707 and a diagonal is
    // not faster than a straight direction.
    const float d = std::sqrt(0.5f);
    const Case cases[] = {{{"w"}, {0, 1}}, {{"s"}, {0, -1}}, {{"a"}, {-1, 0}}, {{"w", "d"}, {d, d}}};
    for (const Case& c : cases) {
        for (auto* k : c.keys) key(k, true);
        step(2);
        EXPECT_NEAR(joy->position.x, c.out.x, 1e-5f);
        EXPECT_NEAR(joy->position.y, c.out.y, 1e-5f);
        for (auto* k : c.keys) key(k, false);
        step(2);
        EXPECT_EQ(joy->position, Vec2(0.0f));
    }
    place({0, 0, 19.55f}, 0.0f, 10);
    ASSERT_TRUE(mo->adelante);
    key("w", true);
    step(3);
    EXPECT_EQ(joy->position, Vec2(0.0f));
    key("w", false);
    // The player is still against the wall, so this shows that the block covers the forward sector
    // and leaves sideways movement alone.
    key("d", true);
    step(3);
    EXPECT_NEAR(joy->position.x, 1.0f, 1e-5f);
    key("d", false);
    step();
}

}  // namespace
