/*
 * Exercises three touch-driven components in small worlds stepped at 0.02 s: a swipe detector, a
 * meter that rises under repeated taps and drains without them, and a button in the scene that a
 * tap can hit. Each has a fixture of its own, and each is idle until armed through Swipe,
 * HandleEjecutarBotonEvento or BotonOn. Input is injected as events between steps and takes effect
 * when the next step runs, so the tests alternate events and frames. Where the end of a run
 * matters, it is checked by counting running routines by name.
 */
#include "support/world_fixture.h"

#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "player/controller.h"
#include "player/quick_time.h"
#include "player/registry.h"

#include <string>
#include <vector>

using namespace engine;
using game::BotonTimeEvents;
using game::swipeControl;

namespace {

constexpr float dt = 0.02f;

class SwipeTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        swipe = &world->create_object("Swipe").add_component<swipeControl>();
    }
    InputSystem& in() { return world->system<InputSystem>(); }
    // A finger drag from `from` by `by`, one frame per event.
    void drag(int finger, Vec2 from, Vec2 by) {
        in().touch_down(finger, from);
        // The press gets a frame of its own so that the start point is recorded before the finger
        // moves. The finger is still down on return; a test that needs it lifted has to do so
        // itself.
        step(1, dt);
        in().touch_move(finger, from + by);
        step(1, dt);
    }
    // Joins all set flags into one string, so a comparison also fails when a second direction is
    // set by mistake.
    std::string flags() const {
        std::string s;
        if (swipe->swipeL) s += "L";
        if (swipe->swipeR) s += "R";
        if (swipe->swipeUp) s += "U";
        if (swipe->swipeDown) s += "D";
        return s;
    }
    swipeControl* swipe = nullptr;
};

struct SwipeCase {
    const char* name;
    int screen_height;
    Vec2 by;
    const char* want;  // the flag set, "" for no swipe
};
void PrintTo(const SwipeCase& c, std::ostream* os) { *os << c.name; }

class Swipes : public SwipeTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(Swipes, ADragLongerThanASixthOfTheScreenHeightIsASwipe) {
    const SwipeCase& c = GetParam();
    // The threshold follows the screen height alone, which is why the width is the same in all
    // cases.
    in().set_screen_size(1280, c.screen_height);
    swipe->Swipe();
    drag(1, {640, 360}, c.by);
    EXPECT_EQ(flags(), c.want);
    // The flag stays until Stop.
    step(5, dt);
    EXPECT_EQ(flags(), c.want);
}

INSTANTIATE_TEST_SUITE_P(
    Drags, Swipes,
    ::testing::Values(
        // 720 / 6 = 120 pixels
        SwipeCase{"exactly a sixth up", 720, {0, 120}, ""}, SwipeCase{"a pixel more up", 720, {0, 121}, "U"},
        SwipeCase{"exactly a sixth left", 720, {-120, 0}, ""}, SwipeCase{"a pixel more left", 720, {-121, 0}, "L"},
        SwipeCase{"right", 720, {200, 50}, "R"}, SwipeCase{"down", 720, {-50, -200}, "D"},
        // a tie counts as vertical
        SwipeCase{"diagonal tie up", 720, {100, 100}, "U"}, SwipeCase{"diagonal tie down", 720, {-100, -100}, "D"},
        // whole-number division: 725 / 6 is 120, not 120.83
        SwipeCase{"725 high, 120.5 right", 725, {120.5f, 0}, "R"},
        SwipeCase{"725 high, 120 right", 725, {120, 0}, ""}));

TEST_F(SwipeTest, OnlyTheFirstFingerIsMeasured) {
    swipe->Swipe();
    in().touch_down(1, {640, 360});
    // The second finger travels 500 pixels upwards without effect, then the first one moves 240 to
    // the left and is the one reported.
    in().touch_down(2, {100, 100});
    step(1, dt);
    in().touch_move(2, {100, 600});  // the second finger swipes far
    step(2, dt);
    EXPECT_EQ(flags(), "");
    in().touch_move(1, {400, 360});
    step(1, dt);
    EXPECT_EQ(flags(), "L");
}

TEST_F(SwipeTest, TheMouseSwipesToo) {
    swipe->Swipe();
    // The pointer is placed a frame before the button goes down, so the drag starts at (640, 360).
    // Moving to y 200 is then 160 pixels downwards, as y grows upwards.
    in().mouse_move({640, 360});
    step(1, dt);
    in().mouse_button_event(0, true);
    step(1, dt);
    EXPECT_TRUE(swipe->tap);
    EXPECT_TRUE(swipe->dragging);
    step(1, dt);
    EXPECT_FALSE(swipe->tap);  // a one-frame pulse
    in().mouse_move({640, 200});
    step(1, dt);
    EXPECT_EQ(flags(), "D");
}

TEST_F(SwipeTest, DisarmedItIgnoresSwipesAndStopClearsEverything) {
    // 300 pixels would be far enough, but nothing has armed the detector yet.
    drag(1, {640, 360}, {300, 0});
    EXPECT_EQ(flags(), "");
    // Finger 1 has to be lifted first: only the first finger is measured, so the drag with finger
    // 2 would otherwise go unseen.
    in().touch_up(1);
    step(1, dt);

    swipe->Swipe();
    drag(2, {640, 360}, {300, 0});
    ASSERT_EQ(flags(), "R");
    step(1, dt);
    // The routine ends by itself after a swipe, whereas the flag remains until Stop is called.
    EXPECT_EQ(swipe->running_count("Check"), 0);  // one swipe per arming
    swipe->Stop();
    EXPECT_EQ(flags(), "");
    EXPECT_FALSE(swipe->tap);
    EXPECT_FALSE(swipe->dragging);
    EXPECT_EQ(swipe->startTouch, Vec2(0.0f));
}

TEST_F(SwipeTest, ArmingWhileAFlagIsStillSetReportsTheOldFlag) {
    swipe->Swipe();
    drag(1, {640, 360}, {0, 300});
    ASSERT_EQ(flags(), "U");
    in().touch_up(1);
    step(1, dt);
    // Neither lifting the finger nor arming again clears the old flag, so the new run ends at once
    // with U. Callers need Stop between two swipes to get a fresh answer.
    swipe->Swipe();
    EXPECT_EQ(flags(), "U");
    EXPECT_EQ(swipe->running_count("Check"), 0);
}

TEST_F(SwipeTest, ItWorksInSlowMotionAndAtAStandstill) {
    // With the time scale at zero, a wait in scaled time would never end, so the detector has to
    // advance by frames.
    Time::set_time_scale(0.0f);
    swipe->Swipe();
    drag(1, {640, 360}, {-300, 0});
    EXPECT_EQ(flags(), "L");
}

// ---- the tap-mash meter -------------------------------------------------------------------------

const char* meter_json = R"({
  "parameters": [{"name": "tocar", "type": "float"}],
  "layers": [{"name": "Base", "default_state": "off", "states": [{"name": "off", "loop": true}, {"name": "on", "loop": true}]}]
})";

class MeterTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Object& o = world->create_object("BotonTimeEvent");
        anim = &o.add_component<Animator>();
        // The controller supplies what the meter drives: the float `tocar` and the states `off`
        // and `on`.
        anim->set_controller(AnimatorController::from_json(meter_json, "meter"));
        meter = &o.add_component<BotonTimeEvents>();
        step(1, dt);  // start: blocked
    }
    Animator* anim = nullptr;
    BotonTimeEvents* meter = nullptr;
};

TEST_F(MeterTest, TapsBeforeTheRunAndInItsFirstFrameAreIgnored) {
    EXPECT_TRUE(meter->block);
    meter->click();
    EXPECT_FALSE(meter->ejecutarEvento);

    // The run and the `on` state begin inside the call, but `block` falls only with the next
    // frame. A tap between the two is dropped.
    meter->HandleEjecutarBotonEvento();
    EXPECT_TRUE(meter->enEjecucion);
    EXPECT_TRUE(anim->get_current_state_info(0).is_name("on"));
    meter->click();
    EXPECT_FALSE(meter->ejecutarEvento);
    step(1, dt);
    EXPECT_FALSE(meter->block);
    meter->click();
    EXPECT_TRUE(meter->ejecutarEvento);
}

TEST_F(MeterTest, ASecondStartWhileRunningDoesNothing) {
    meter->HandleEjecutarBotonEvento();
    step(3, dt);
    // One frame of draining takes 2.96 * 0.02 = 0.059 and leaves about 1.94. Two runs side by side
    // would take 0.118 and fall below 1.9, so the bounds catch a doubled run as well as a reset.
    meter->value = 2.0f;
    meter->HandleEjecutarBotonEvento();
    step(1, dt);
    EXPECT_LT(meter->value, 2.0f);  // the same run drains on
    EXPECT_GT(meter->value, 1.9f);
}

TEST_F(MeterTest, EachTapHoldsTheRiseForATenthOfASecond) {
    meter->HandleEjecutarBotonEvento();
    step(1, dt);
    meter->click();
    // The two checks lie on either side of the 0.1 s hold, after four and after six frames.
    step(4, dt);  // 0.08 s
    EXPECT_TRUE(meter->ejecutarEvento);
    step(2, dt);  // 0.12 s
    EXPECT_FALSE(meter->ejecutarEvento);
}

struct RateCase {
    const char* name;
    int tap_every;  // frames between taps; 0 never
    int frames;
    float want;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class MeterRates : public MeterTest, public ::testing::WithParamInterface<RateCase> {};

TEST_P(MeterRates, RisesAtThreePointSevenAndDrainsAtTwoPointNineSix) {
    const RateCase& c = GetParam();
    meter->HandleEjecutarBotonEvento();
    // This frame lifts the block; without it the tap at i = 0 would be lost and the total would
    // come out short.
    step(1, dt);
    for (int i = 0; i < c.frames; ++i) {
        // The tap comes before the step, so the frame that follows already rises.
        if (c.tap_every > 0 && i % c.tap_every == 0) meter->click();
        step(1, dt);
    }
    EXPECT_NEAR(meter->value, c.want, 1e-3f);
    EXPECT_FLOAT_EQ(anim->get_float("tocar"), meter->value);
    EXPECT_TRUE(meter->enEjecucion);
}

// A rising frame adds 3.7 * 0.02 = 0.074, so 25 of them give 1.85. Both tapping rows reach the
// same value because a tap every four or five frames renews the 0.1 s hold before it lapses.
// Without taps the drain stops at 0 and does not go negative.
INSTANTIATE_TEST_SUITE_P(
    Taps, MeterRates,
    ::testing::Values(
        // no taps: it stays at 0
        RateCase{"no taps", 0, 100, 0.0f},
        // steady taps (a tap every 0.08 s): +3.7 a second
        RateCase{"steady for 0.5 s", 4, 25, 3.7f * 0.5f},
        // a tap every 0.1 s is the slowest that keeps it rising
        RateCase{"every tenth for 0.5 s", 5, 25, 3.7f * 0.5f}));

TEST_F(MeterTest, TheMeterDrainsWhenTheTapsStop) {
    meter->HandleEjecutarBotonEvento();
    step(1, dt);
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0) meter->click();
        step(1, dt);
    }
    float high = meter->value;
    // The last tap falls at i = 36, so its hold lapses early in these ten frames. The next ten
    // then drain throughout: 2.96 * 0.2 s = 0.592.
    step(10, dt);  // the last tap's 0.1 s runs out, then it drains
    float a = meter->value;
    step(10, dt);
    EXPECT_LT(a, high);
    EXPECT_NEAR(a - meter->value, 2.96f * 0.2f, 1e-3f);
}

TEST_F(MeterTest, SucceedsAtFivePointOneAndBlocksAgain) {
    meter->HandleEjecutarBotonEvento();
    step(1, dt);
    int frames = 0;
    // At 0.074 a frame, 5.1 is reached after 69 frames, or 1.38 s. The limit of 500 only keeps a
    // meter that never fills from hanging the test.
    while (meter->value < 5.1f && frames < 500) {
        if (frames % 4 == 0) meter->click();
        step(1, dt);
        ++frames;
        EXPECT_TRUE(meter->enEjecucion);
    }
    EXPECT_LE(meter->value, 5.15f);
    // About 1.4 s of steady tapping.
    EXPECT_NEAR(frames * dt, 5.1f / 3.7f, 2 * dt);
    // The run sees the full meter at its next step and ends.
    step(1, dt);
    EXPECT_FALSE(meter->enEjecucion);
    EXPECT_TRUE(meter->block);
    EXPECT_FALSE(meter->ejecutarEvento);
    // The value is not reset by success, so it can still be read after the run has ended.
    EXPECT_GE(meter->value, 5.1f);
    // Taps after the success are ignored; a new run can start.
    meter->click();
    EXPECT_FALSE(meter->ejecutarEvento);
    meter->HandleEjecutarBotonEvento();
    EXPECT_TRUE(meter->enEjecucion);
}

TEST_F(MeterTest, ALittleUnderFullIsNotASuccess) {
    meter->HandleEjecutarBotonEvento();
    step(1, dt);
    // A draining frame takes this to about 5.03, and the run goes on.
    meter->value = 5.09f;
    step(1, dt);  // draining, no tap
    EXPECT_TRUE(meter->enEjecucion);
    meter->value = 5.0999f;
    meter->click();
    step(1, dt);  // 5.0999 + 0.074: full
    step(1, dt);
    EXPECT_FALSE(meter->enEjecucion);
    // 5.0999 + 0.074 would be 5.1739, above the top of 5.15.
    EXPECT_FLOAT_EQ(meter->value, 5.15f);  // clamped at the top
}

TEST_F(MeterTest, TappingTooRarelyNeverFinishes) {
    meter->HandleEjecutarBotonEvento();
    step(1, dt);
    // One tap every 0.4 s: 0.1 s up at 3.7, 0.3 s down at 2.96.
    for (int i = 0; i < 1500; ++i) {
        // Each cycle of 20 frames gains 3.7 * 0.1 = 0.37 and could lose 2.96 * 0.3 = 0.888, so the
        // meter is back at 0 before the next tap. It never climbs, even over these 30 s.
        if (i % 20 == 0) meter->click();
        step(1, dt);
    }
    EXPECT_TRUE(meter->enEjecucion);
    EXPECT_LT(meter->value, 1.0f);
}

}  // namespace

// ---- the in-world button ------------------------------------------------------------------------

namespace {

class InWorldButtonTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Object& player = world->create_object("Player");
        // The player is switched on only after its camera and the library's link to it are filled
        // in.
        player.set_active(false);
        auto& control = player.add_component<game::controlador>();
        Object& eye = world->create_object("CamaraObj");
        Object& lens = world->create_object("Lens", &eye.transform());
        lens.add_component<Camera>();
        control.camaraObj = Ref<Object>(&eye);
        Object& lib_obj = world->create_object("Libreria");
        auto& lib = lib_obj.add_component<game::libreria>();
        lib.jugador = Ref<Object>(&player);
        player.set_active(true);

        button = &world->create_object("Boton");
        button->set_tag("boton");
        button->transform().set_position({0, 0, 3});
        button->add_component<BoxCollider>().set_size({0.4f, 0.4f, 0.4f});
        facing = &world->create_object("Facing");
        // Level with the button and 5 m along +X from it, so a button facing it has the forward
        // vector (1, 0, 0).
        facing->transform().set_position({5, 0, 3});

        Object& host = world->create_object("BotonClick");
        click = &host.add_component<game::botonClick>();
        click->thisObj = Ref<Object>(button);
        click->target = Ref<Object>(facing);
        click->interactuar = LayerMask::everything();
        click->Libreria = Ref<game::libreria>(&lib);
        click->eventos.resize(2);
        // Slot 0 counts armings and slot 1 counts presses.
        for (int i = 0; i < 2; ++i) click->eventos[i].add_listener([this, i](const Value&) { ++fired[i]; });
    }
    // The press lasts one step. The release is only injected here and takes effect with the
    // caller's next step.
    void tap(Vec2 at) {
        InputSystem& in = world->system<InputSystem>();
        in.mouse_move(at);
        in.mouse_button_event(0, true);
        step(1, dt);
        in.mouse_button_event(0, false);
    }
    Object* button = nullptr;
    Object* facing = nullptr;
    game::botonClick* click = nullptr;
    int fired[2] = {0, 0};
};

TEST_F(InWorldButtonTest, ArmedItFacesItsTargetAndATapOnItPressesIt) {
    click->BotonOn();
    EXPECT_EQ(fired[0], 1);
    EXPECT_TRUE(click->ejecutandose);
    EXPECT_NEAR(vec::distance(button->transform().forward(), Vec3(1, 0, 0)), 0.0f, 1e-4f);
    click->BotonOn();  // armed already: nothing
    EXPECT_EQ(fired[0], 1);

    tap({640, 360});  // the centre of the view, 3 m ahead
    // The hit is noted in the frame of the tap, while the press event follows one frame later.
    EXPECT_TRUE(click->presiono);
    EXPECT_EQ(fired[1], 0);
    step(1, dt);  // taken at the next frame
    EXPECT_EQ(fired[1], 1);
    EXPECT_TRUE(click->ejecutandose);
    // Another 0.52 s lets the press run out: both flags fall and the button stops turning towards
    // its target.
    step(26, dt);
    EXPECT_FALSE(click->ejecutandose);
    EXPECT_FALSE(click->presiono);
    EXPECT_EQ(click->running_count("MirarHacia"), 0);
    click->BotonOn();  // it can be armed again
    EXPECT_EQ(fired[0], 2);
}

struct MissCase {
    const char* name;
    Vec2 tap;
    // Metres straight ahead of the camera.
    float distance;
    const char* tag;
};
void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class Miss : public InWorldButtonTest, public ::testing::WithParamInterface<MissCase> {};

TEST_P(Miss, ATapThatDoesNotReachTheButtonDoesNothing) {
    const MissCase& c = GetParam();
    // At 4.6 m even the near side of the 0.4 m box stays beyond the 4 m reach, whichever way the
    // button is turned.
    button->transform().set_position({0, 0, c.distance});
    button->set_tag(c.tag);
    click->BotonOn();
    tap(c.tap);
    step(5, dt);
    EXPECT_FALSE(click->presiono);
    EXPECT_EQ(fired[1], 0);
    // A miss does not use up the arming; the button keeps waiting for a tap.
    EXPECT_TRUE(click->ejecutandose);
}

INSTANTIATE_TEST_SUITE_P(Taps, Miss,
                         ::testing::Values(MissCase{"beside it", {40, 40}, 3.0f, "boton"},
                                           MissCase{"beyond 4 m", {640, 360}, 4.6f, "boton"},
                                           MissCase{"not tagged boton", {640, 360}, 3.0f, "Untagged"}));

}  // namespace
