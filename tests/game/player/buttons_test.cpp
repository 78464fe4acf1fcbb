// The action buttons and the keys that stand in for them.
#include "player_fixture.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using test::PlayerTest;

// Keyboard tests of the buttons, in the open room with the player standing at z -10 and ten frames
// to settle.
class Buttons : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open();
        place({0, 0, -10}, 0.0f, 10);
    }
};

TEST_F(Buttons, RunAndCrouchExcludeEachOther) {
    bt->Correr(true);
    ASSERT_TRUE(bt->run);
    bt->Agacharse();
    // A refused press must not be kept for later: five frames on there is still no crouch, and
    // presiono is clear.
    step(5);
    EXPECT_FALSE(bt->crouch) << "crouch is refused while running";
    EXPECT_FALSE(bt->presiono);
    bt->Correr(false);
    bt->Agacharse();
    step(20);
    ASSERT_TRUE(bt->crouch);
    bt->Correr(true);
    EXPECT_FALSE(bt->run) << "run is refused while crouched";
    // The refusal is tried through the key as well as through Correr, since the two are separate
    // ways to start running.
    key("r", true);
    step(3);
    EXPECT_FALSE(bt->run);
    key("r", false);
}

TEST_F(Buttons, RunTakesItsPressColourAndLosesItWhenReleased) {
    auto* img = world->find("BotonCorrer")->get_component<engine::Image>();
    bt->Correr(true);
    // The colours are compared straight after the call, with no frame in between, so Correr has to
    // set them itself.
    EXPECT_EQ(img->color, bt->typeButtons[0].Press);
    bt->Correr(false);
    EXPECT_EQ(img->color, bt->typeButtons[0].Original);
    ctl->haciendo = true;
    bt->Correr(true);
    EXPECT_FALSE(bt->run) << "no run while a script owns the player";
}

TEST_F(Buttons, EachCrouchToggleIsAShortBusyPulseWithTheCameraLimitsOfThePosture) {
    tap_key("c");
    EXPECT_TRUE(bt->crouch);
    EXPECT_TRUE(ctl->haciendo1);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 15.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 83.0f);
    EXPECT_GT(bt->foot->lastTime, 0.0f) << "the crouch step sound";
    // The pulse must be over within 0.35 s; the second tap waits for that, because a toggle is not
    // taken while haciendo1 is set.
    run_for(0.35f);
    EXPECT_FALSE(ctl->haciendo1);
    tap_key("c");
    EXPECT_FALSE(bt->crouch);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 45.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 75.0f);
    EXPECT_FLOAT_EQ(cm->lookY, 10.0f) << "keyboard platforms stand up looking at 10";
}

TEST_F(Buttons, ForcedStandingAndForcedCrouching) {
    tap_key("c");
    ASSERT_TRUE(bt->crouch);
    bt->forceToStand = true;
    step();
    EXPECT_FALSE(bt->crouch) << "a crouched player is stood up at once";
    tap_key("c");
    // The wait outlasts the busy pulse, so the crouch is refused because of forceToStand and not
    // because a toggle is still running.
    run_for(0.4f);
    EXPECT_FALSE(bt->crouch) << "and cannot crouch again while it is set";
    bt->forceToStand = false;

    bt->LockCrouch();
    EXPECT_TRUE(bt->crouch);
    EXPECT_TRUE(bt->alwaysCrouch);
    run_for(0.4f);
    tap_key("c");
    run_for(0.4f);
    EXPECT_TRUE(bt->crouch) << "standing up is refused";
    bt->UnlockCrouch();
    // UnlockCrouch lifts the ban but leaves the posture alone: the tap after it is what stands the
    // player up. Had the unlock done so, this tap would crouch him again.
    tap_key("c");
    EXPECT_FALSE(bt->crouch);
}

TEST_F(Buttons, JumpWithAnObstacleAheadAndTheStickForwardArmsAVault) {
    place({6, 0, -7.4f}, 0.0f, 5);
    step();
    ASSERT_TRUE(ctl->obstaculo);
    // A vault needs both the obstacle ahead and the stick forward. The second half puts the stick
    // back to rest and gets the plain jump instead.
    joy->position1 = {0, 1};
    bt->Saltar();
    EXPECT_TRUE(bt->jumpObstacle);
    EXPECT_FALSE(bt->jump);
    run_for(0.25f);
    EXPECT_FALSE(bt->jumpObstacle) << "a 0.1 s pulse";
    joy->position1 = {0, 0};
    bt->Saltar();
    EXPECT_TRUE(bt->jump) << "with the stick at rest it is a plain jump";
    EXPECT_FALSE(bt->jumpObstacle);
}

TEST_F(Buttons, NoJumpWhileBusyCrouchedOrBlocked) {
    struct Case {
        const char* name;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"haciendo", [&] { ctl->haciendo = true; }},
        {"haciendo1", [&] { ctl->haciendo1 = true; }},
        {"carrying", [&] { ctl->cargando = true; }},
        {"crouched", [&] { bt->crouch = true; }},
        {"blocked", [&] { bt->block = true; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set();
        bt->Saltar();
        EXPECT_FALSE(bt->jump);
        // Clears the five flags after each case so that the next one tests a single reason. The
        // jump after the loop shows that with none of them set the same call works.
        ctl->haciendo = ctl->haciendo1 = ctl->cargando = bt->crouch = bt->block = false;
    }
    bt->Saltar();
    EXPECT_TRUE(bt->jump);
}

TEST_F(Buttons, LockHidesTheButtonsAndBlocksThem) {
    bt->Lock();
    EXPECT_TRUE(bt->block);
    for (auto& b : bt->bot) EXPECT_FALSE(b->enabled());
    bt->Correr(true);
    EXPECT_FALSE(bt->run);
    bt->Unlock();
    for (auto& b : bt->bot) EXPECT_TRUE(b->enabled());
    bt->Correr(true);
    EXPECT_TRUE(bt->run);
}

TEST_F(Buttons, DropRunsItsHandlersUnlessTheControllerIsBusy) {
    int drops = 0;
    bt->dropEvent.add_listener([&](const engine::Value&) { ++drops; });
    tap_key("q");
    EXPECT_EQ(drops, 1);
    ctl->haciendo1 = true;
    bt->LiberarMano();
    EXPECT_EQ(drops, 1);
    ctl->haciendo1 = false;
    bt->LiberarMano();
    // Two and not three: the drop refused while busy is lost, not saved up for when the controller
    // is free.
    EXPECT_EQ(drops, 2);
}

TEST_F(Buttons, TheActionButtonShowsWhileSomethingCanBeActedOn) {
    auto* action = bt->bot[1].get();
    step(30);
    EXPECT_FLOAT_EQ(action->alpha(), 0.0f);
    // The sum comes to z 8.55. The 60 frames give the button time to fade in, and the same number
    // is used for fading out.
    place({0, 0, 10 - 0.15f - 1.2f - 0.1f}, 0.0f, 60);  // the item 1.2 m ahead of the eyes
    ASSERT_TRUE(ctl->interactuar);
    // Ranges instead of exact values, so that the last fade step may overshoot: up to 0.75 when
    // shown, and below zero when hidden.
    EXPECT_GE(action->alpha(), 0.7f);
    EXPECT_LT(action->alpha(), 0.75f);
    place({0, 0, -10}, 0.0f, 60);
    EXPECT_LE(action->alpha(), 0.0f);
}

// ---- touch platforms

class TouchButtons : public PlayerTest {
protected:
    // A finger stays down throughout, because running stops on touch platforms once no finger is
    // on the screen.
    void SetUp() override {
        PlayerTest::SetUp();
        open(true);
        place({0, 0, -10}, 0.0f, 10);
        input().touch_down(5, {900, 600});  // a finger elsewhere on the screen
        step();
    }
    void TearDown() override {
        input().touch_up(5);
        PlayerTest::TearDown();
    }
};

TEST_F(TouchButtons, ACrouchPressDuringTheBusyPulseWaitsForIt) {
    bt->Agacharse();
    // idToqueCrouch holds the request: 0 means one is waiting, -1 means none. A press sets 0 at
    // once and the next free frame carries it out.
    EXPECT_FLOAT_EQ(bt->idToqueCrouch, 0.0f) << "a request for the next frame";
    step();
    EXPECT_TRUE(bt->crouch);
    EXPECT_FLOAT_EQ(bt->idToqueCrouch, -1.0f);
    ASSERT_TRUE(ctl->haciendo1);
    bt->Agacharse();
    step(5);
    EXPECT_TRUE(bt->crouch) << "pending while haciendo1 is set";
    EXPECT_FLOAT_EQ(bt->idToqueCrouch, 0.0f);
    // Nothing is pressed again here; the waiting request alone stands the player up when the pulse
    // ends.
    ASSERT_TRUE(step_until([&] { return !bt->crouch; }, 40));
    EXPECT_FLOAT_EQ(bt->idToqueCrouch, -1.0f);
    EXPECT_FLOAT_EQ(cm->lookY, 5.0f) << "touch platforms stand up looking at 5";
}

TEST_F(TouchButtons, LiftingEveryFingerStopsRunning) {
    bt->Correr(true);
    step(3);
    EXPECT_TRUE(bt->run);
    input().touch_up(5);
    step(2);  // a finger that lifts still counts in the frame it lifts
    EXPECT_FALSE(bt->run);
    // Puts the finger back so that the touch_up in TearDown has one to lift.
    input().touch_down(5, {900, 600});
    step();
}

TEST_F(TouchButtons, TheRunButtonRunsWhileHeld) {
    input().touch_down(6, {1170, 270});
    step();
    EXPECT_TRUE(bt->run);
    step(30);
    EXPECT_TRUE(bt->run);
    // Finger 5 is still down, so running stops because the button was let go and not because the
    // screen is empty.
    input().touch_up(6);
    step();
    EXPECT_FALSE(bt->run);
}

}  // namespace

namespace {

// Left shift is held for three frames first and must do nothing; the key is then released before r
// is tried, so the run can come from r alone.
TEST_F(Buttons, RunOnTheKeyboardIsKeyRNotLeftShift) {
    key("left shift", true);
    step(3);
    EXPECT_FALSE(bt->run);
    key("left shift", false);
    key("r", true);
    step(3);
    EXPECT_TRUE(bt->run);
    key("r", false);
    step(2);
    EXPECT_FALSE(bt->run);
}

}  // namespace
