/*
 * Feeds raw key, mouse and touch events to the input system of a test world, steps the world, and
 * checks what the static Input calls report for that frame. Events sent before a step are what
 * that step's frame shows, so each test alternates between sending, stepping and reading. Most
 * tests are tables of frames run in order against one world, where each row depends on the state
 * the rows before it left behind. The remaining tests cover axes, losing all input at once, the
 * world's configuration, and reads made when no world exists.
 */
#include "engine/input/input.h"

#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace engine {
namespace {

// in() looks the system up on each call, so it stays right after a test replaces the world; a
// reference kept across such a change would dangle.
class InputTest : public test::WorldTest {
protected:
    InputSystem& in() { return world->system<InputSystem>(); }
    // The old world is destroyed before the new one is built; assigning directly would have both
    // alive for a moment.
    void fresh_world() {
        world.reset();
        world = std::make_unique<World>();
    }
};

// One frame: what the backend sends before it, then what the game should read during it.
struct KeyFrame {
    // Sent in this order before the step; an empty list is a frame in which nothing happens.
    std::vector<std::pair<const char*, bool>> events;
    // Down and up are true only on the frame of the change, while held lasts from the press until
    // the release.
    bool held, down, up;
};

struct KeyCase {
    const char* name;
    // The name the game asks for; the events may spell the same key in another case.
    const char* read_as;
    std::vector<KeyFrame> frames;
};

TEST_F(InputTest, KeysReportDownHeldAndUpOnTheRightFrames) {
    const std::vector<KeyCase> cases = {
        {"press, hold, release", "w",
         {{{{"w", true}}, true, true, false},
          {{}, true, false, false},
          {{{"w", false}}, false, false, true},
          {{}, false, false, false}}},
        {"names are case-insensitive", "left shift",
         {{{{"Left Shift", true}}, true, true, false}, {{{"LEFT SHIFT", false}}, false, false, true}}},
        // A press and release between two frames still shows the press for one frame.
        {"press and release within one frame", "space",
         {{{{"space", true}, {"space", false}}, true, true, false},
          {{}, false, false, true},
          {{}, false, false, false}}},
        {"a second down while held is no new press", "e",
         {{{{"e", true}}, true, true, false}, {{{"e", true}}, true, false, false}}},
        {"an up without a down is nothing", "q", {{{{"q", false}}, false, false, false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A key left held by one case, as "e" is, must not reach the next.
        fresh_world();
        for (std::size_t f = 0; f < c.frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f + 1));
            for (auto [key, down] : c.frames[f].events) in().key_event(key, down);
            step();
            EXPECT_EQ(Input::get_key(c.read_as), c.frames[f].held);
            EXPECT_EQ(Input::get_key_down(c.read_as), c.frames[f].down);
            EXPECT_EQ(Input::get_key_up(c.read_as), c.frames[f].up);
            // any_key() can be compared with this one key's state because no case uses more than
            // one key.
            EXPECT_EQ(Input::any_key(), c.frames[f].held);
            EXPECT_EQ(Input::any_key_down(), c.frames[f].down);
        }
    }
}

TEST_F(InputTest, MouseButtonsAreSeparateAndOutOfRangeReadsFalse) {
    struct Frame {
        std::vector<std::pair<int, bool>> events;
        // Indexed by button number, so every frame checks all three buttons and not only those
        // that had events.
        bool held[3], down[3], up[3];
    };
    const std::vector<Frame> frames = {
        {{{0, true}, {2, true}}, {true, false, true}, {true, false, true}, {false, false, false}},
        {{{1, true}}, {true, true, true}, {false, true, false}, {false, false, false}},
        {{{0, false}}, {false, true, true}, {false, false, false}, {true, false, false}},
        {{{1, false}, {2, false}}, {false, false, false}, {false, false, false}, {false, true, true}},
        {{}, {false, false, false}, {false, false, false}, {false, false, false}},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        for (auto [b, down] : frames[f].events) in().mouse_button_event(b, down);
        step();
        for (int b = 0; b < 3; ++b) {
            EXPECT_EQ(Input::get_mouse_button(b), frames[f].held[b]) << "button " << b;
            EXPECT_EQ(Input::get_mouse_button_down(b), frames[f].down[b]) << "button " << b;
            EXPECT_EQ(Input::get_mouse_button_up(b), frames[f].up[b]) << "button " << b;
        }
    }
    // A press of button 3 leaves no trace: it reads false, and any_key() stays false too. A
    // negative index also reads false.
    in().mouse_button_event(3, true);
    step();
    EXPECT_FALSE(Input::get_mouse_button(3));
    EXPECT_FALSE(Input::get_mouse_button(-1));
    EXPECT_FALSE(Input::any_key());
}

TEST_F(InputTest, MousePositionDeltaAndMouseAxes) {
    in().mouse_move({100, 100});  // the first position known is no motion
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(100, 100));
    EXPECT_EQ(Input::mouse_delta(), Vec2(0, 0));

    // Moves within a frame add up to one delta, measured from the last frame's position: (100,
    // 100) to (110, 95) gives (10, -5), whatever lay between. The mouse axes are a tenth of that,
    // 1.0 and -0.5.
    in().mouse_move({104, 98});
    in().mouse_move({110, 95});
    in().mouse_scroll_event(1.5f);
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(110, 95));
    EXPECT_EQ(Input::mouse_delta(), Vec2(10, -5));
    EXPECT_FLOAT_EQ(Input::get_axis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(Input::get_axis("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(Input::get_axis_raw("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(Input::mouse_scroll(), 1.5f);

    // With no events the position stays, while delta, axes and scroll fall back to zero; they
    // belong to a single frame.
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(110, 95));
    EXPECT_EQ(Input::mouse_delta(), Vec2(0, 0));
    EXPECT_FLOAT_EQ(Input::get_axis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(Input::mouse_scroll(), 0.0f);
}

// A finger counts for one more frame after it lifts, as ended at its last position, and is gone on
// the next. The delta is taken between frame ends: from (10, 20) through (13, 20) to (15, 24) is
// (5, 4).
TEST_F(InputTest, TouchPhasesOverDownMoveHoldUp) {
    struct Frame {
        std::function<void(InputSystem&)> send;
        int count;
        TouchPhase phase;
        Vec2 position, delta;
    };
    const std::vector<Frame> frames = {
        {[](InputSystem& i) { i.touch_down(4, {10, 20}); }, 1, TouchPhase::began, {10, 20}, {0, 0}},
        {[](InputSystem& i) { i.touch_move(4, {13, 20}); i.touch_move(4, {15, 24}); }, 1, TouchPhase::moved,
         {15, 24}, {5, 4}},
        {[](InputSystem&) {}, 1, TouchPhase::stationary, {15, 24}, {0, 0}},
        // A move back to where the frame began is no motion.
        {[](InputSystem& i) { i.touch_move(4, {30, 30}); i.touch_move(4, {15, 24}); }, 1, TouchPhase::stationary,
         {15, 24}, {0, 0}},
        {[](InputSystem& i) { i.touch_up(4); }, 1, TouchPhase::ended, {15, 24}, {0, 0}},
        {[](InputSystem&) {}, 0, TouchPhase::ended, {}, {}},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        frames[f].send(in());
        step();
        ASSERT_EQ(Input::touch_count(), frames[f].count);
        // With no touch there is nothing to read at index 0, and get_touch(0) would log an error;
        // the other fields of such a row are fillers.
        if (frames[f].count == 0) continue;
        Touch t = Input::get_touch(0);
        EXPECT_EQ(t.finger_id, 4);
        EXPECT_EQ(t.phase, frames[f].phase);
        EXPECT_EQ(t.position, frames[f].position);
        EXPECT_EQ(t.delta, frames[f].delta);
    }
}

// The lift is held back one frame so the game sees the touch begin. The same tap shows as button 0
// going down on the first frame and up on the second, and the third frame is empty.
TEST_F(InputTest, TouchDownAndUpWithinOneFrameBeginsThenEnds) {
    in().touch_down(1, {50, 60});
    in().touch_up(1);
    step();
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::began);
    EXPECT_TRUE(Input::get_mouse_button_down(0));
    step();
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::ended);
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    step();
    EXPECT_EQ(Input::touch_count(), 0);
    EXPECT_FALSE(Input::get_mouse_button(0));
}

// The mouse position follows the mirrored finger alone: finger 2 moving to (520, 320) leaves it at
// (100, 100), while finger 1 moving to (110, 90) takes it along. After the lift the position stays
// where that finger was.
TEST_F(InputTest, OnlyTheFirstFingerIsMirroredOntoMouseButtonZero) {
    struct Frame {
        std::function<void(InputSystem&)> send;
        bool held, down, up;
        Vec2 mouse;
        // The id of the finger that drives the button, or -1 when there is none.
        int mirrored;
    };
    const std::vector<Frame> frames = {
        {[](InputSystem& i) { i.touch_down(1, {100, 100}); i.touch_down(2, {500, 300}); }, true, true, false,
         {100, 100}, 1},
        {[](InputSystem& i) { i.touch_move(2, {520, 320}); }, true, false, false, {100, 100}, 1},
        {[](InputSystem& i) { i.touch_move(1, {110, 90}); }, true, false, false, {110, 90}, 1},
        // The second finger lifting leaves the button alone.
        {[](InputSystem& i) { i.touch_up(2); }, true, false, false, {110, 90}, 1},
        {[](InputSystem& i) { i.touch_up(1); }, false, false, true, {110, 90}, -1},
        // With no finger mirrored, the next one down is.
        {[](InputSystem& i) { i.touch_down(3, {40, 50}); }, true, true, false, {40, 50}, 3},
    };
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        frames[f].send(in());
        step();
        EXPECT_EQ(Input::get_mouse_button(0), frames[f].held);
        EXPECT_EQ(Input::get_mouse_button_down(0), frames[f].down);
        EXPECT_EQ(Input::get_mouse_button_up(0), frames[f].up);
        EXPECT_EQ(Input::mouse_position(), frames[f].mouse);
        EXPECT_EQ(in().mirrored_finger(), frames[f].mirrored);
    }
}

// With touch controls on a desktop the left button is one finger: it begins, follows the pointer and
// ends; without them, or for the other buttons, the mouse stays a mouse.
TEST_F(InputTest, WithTouchControlsTheLeftMouseButtonIsOneFinger) {
    struct Frame {
        std::function<void(InputSystem&)> send;
        int touches;
        TouchPhase phase;
        Vec2 position;
    };
    // Moving the pointer with the button up makes no touch, and the position it reached is where
    // the next press begins: (300, 300) in the last two rows. Pressing button 1 leaves the finger
    // stationary.
    const std::vector<Frame> frames = {
        {[](InputSystem& i) { i.mouse_move({200, 150}); }, 0, TouchPhase::began, {}},
        {[](InputSystem& i) { i.mouse_button_event(0, true); }, 1, TouchPhase::began, {200, 150}},
        {[](InputSystem&) {}, 1, TouchPhase::stationary, {200, 150}},
        {[](InputSystem& i) { i.mouse_move({230, 170}); }, 1, TouchPhase::moved, {230, 170}},
        {[](InputSystem& i) { i.mouse_button_event(1, true); }, 1, TouchPhase::stationary, {230, 170}},
        {[](InputSystem& i) { i.mouse_button_event(0, false); }, 1, TouchPhase::ended, {230, 170}},
        {[](InputSystem& i) { i.mouse_move({300, 300}); }, 0, TouchPhase::began, {}},
        // A press and release within one frame still begins the finger and ends it next frame.
        {[](InputSystem& i) { i.mouse_button_event(0, true); i.mouse_button_event(0, false); }, 1,
         TouchPhase::began, {300, 300}},
        {[](InputSystem&) {}, 1, TouchPhase::ended, {300, 300}},
    };
    world.reset();
    WorldConfig cfg;
    // Touch controls are off in a default world, so this one is built from a config that turns
    // them on.
    cfg.touch = true;
    world = std::make_unique<World>(cfg);
    for (std::size_t f = 0; f < frames.size(); ++f) {
        SCOPED_TRACE("frame " + std::to_string(f + 1));
        frames[f].send(in());
        step();
        ASSERT_EQ(Input::touch_count(), frames[f].touches);
        if (frames[f].touches == 0) continue;
        EXPECT_EQ(Input::get_touch(0).finger_id, InputSystem::mouse_finger);
        EXPECT_EQ(Input::get_touch(0).phase, frames[f].phase);
        EXPECT_EQ(Input::get_touch(0).position, frames[f].position);
    }

    // A real finger already down keeps the mouse from adding a second one.
    in().touch_down(4, {50, 60});
    // The mouse finger ended in the last row, so finger 4 is now the only touch and the one
    // mirrored.
    step();
    in().mouse_button_event(0, true);
    step();
    EXPECT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(in().mirrored_finger(), 4);

    // Without touch controls the mouse never makes a finger.
    fresh_world();
    // The same press now shows only as a mouse button.
    in().mouse_button_event(0, true);
    step();
    EXPECT_EQ(Input::touch_count(), 0);
    EXPECT_TRUE(Input::get_mouse_button(0));
}

TEST_F(InputTest, KeyAxesRawValues) {
    struct Case {
        std::vector<const char*> held;
        float horizontal, vertical;
    };
    // Opposite keys cancel to 0, and two keys for the same direction still give 1, not 2. The two
    // axes are independent, so "a" with "w" gives -1 and 1.
    const std::vector<Case> cases = {
        {{}, 0, 0},
        {{"d"}, 1, 0},
        {{"right"}, 1, 0},
        {{"a"}, -1, 0},
        {{"left"}, -1, 0},
        {{"w"}, 0, 1},
        {{"up"}, 0, 1},
        {{"s"}, 0, -1},
        {{"down"}, 0, -1},
        {{"a", "d"}, 0, 0},
        {{"d", "right"}, 1, 0},
        {{"a", "w"}, -1, 1},
        {{"x", "space"}, 0, 0},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const char* k : c.held) name += std::string(k) + " ";
        SCOPED_TRACE("held: " + name);
        // Each case needs a new world, since its keys are never released.
        fresh_world();
        for (const char* k : c.held) in().key_event(k, true);
        step();
        EXPECT_FLOAT_EQ(Input::get_axis_raw("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(Input::get_axis_raw("Vertical"), c.vertical);
    }
}

TEST_F(InputTest, KeyAxesFollowTheirKeysAtThreeUnitsASecond) {
    // At 60 frames a second each step moves the axis by 3 / 60 = 0.05, so one step gives 0.05 and
    // ten give 0.5.
    const float dt = 1.0f / 60.0f;
    in().key_event("d", true);
    step(1, dt);
    EXPECT_NEAR(Input::get_axis("Horizontal"), 3 * dt, 1e-5f);
    EXPECT_FLOAT_EQ(Input::get_axis_raw("Horizontal"), 1.0f);
    step(9, dt);
    EXPECT_NEAR(Input::get_axis("Horizontal"), 0.5f, 1e-4f);
    // Twenty more steps would lead to 1.5 without the cap.
    step(20, dt);
    EXPECT_FLOAT_EQ(Input::get_axis("Horizontal"), 1.0f);  // never beyond the raw value

    // The raw value drops at once, while the smoothed one falls back at the same rate: ten steps
    // take it from 1 to 0.5.
    in().key_event("d", false);
    step(10, dt);
    EXPECT_FLOAT_EQ(Input::get_axis_raw("Horizontal"), 0.0f);
    EXPECT_NEAR(Input::get_axis("Horizontal"), 0.5f, 1e-4f);

    // Turning the other way starts from zero.
    in().key_event("left", true);
    // The axis stood at 0.5; easing down from there would give 0.45, but the opposite key drops it
    // to zero first, so one step reads -0.05.
    step(1, dt);
    EXPECT_NEAR(Input::get_axis("Horizontal"), -3 * dt, 1e-5f);

    // Time scale does not slow the keys down.
    Time::set_time_scale(0.0f);
    // With scaled time at zero the axis would stay at 0; it still reaches 0.5 after ten steps.
    in().key_event("w", true);
    step(10, dt);
    EXPECT_NEAR(Input::get_axis("Vertical"), 0.5f, 1e-4f);
}

// A misspelt axis name does not stop the game: it reads as an axis at rest, and the log names it.
TEST_F(InputTest, UnknownAxisLogsAndReadsZero) {
    EXPECT_FLOAT_EQ(Input::get_axis("Jump"), 0.0f);
    EXPECT_TRUE(log::contains("no axis \"Jump\"", log::Level::error));
}

TEST_F(InputTest, ReleaseAllLiftsKeysButtonsAndCancelsTouches) {
    in().key_event("w", true);
    in().mouse_button_event(1, true);
    // This finger is mirrored, so button 0 is held as well as button 1, and both must be lifted
    // below.
    in().touch_down(7, {5, 5});
    step();
    ASSERT_TRUE(Input::get_key("w"));
    ASSERT_TRUE(Input::get_mouse_button(0));

    // Keys and buttons get an ordinary up edge on the next frame, so code waiting for a release
    // still sees one. The touch reads canceled instead of ended, which lets the game tell an
    // interruption from a real lift, and it is gone a frame later.
    in().release_all();
    step();
    EXPECT_FALSE(Input::get_key("w"));
    EXPECT_TRUE(Input::get_key_up("w"));
    EXPECT_FALSE(Input::get_mouse_button(1));
    EXPECT_TRUE(Input::get_mouse_button_up(1));
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::canceled);
    EXPECT_EQ(in().mirrored_finger(), -1);
    step();
    EXPECT_EQ(Input::touch_count(), 0);
    EXPECT_FALSE(Input::any_key());
}

TEST_F(InputTest, ScreenSizeAndTouchPlatformComeFromTheConfig) {
    // The values of a world built without a config of its own.
    EXPECT_EQ(Input::screen_width(), 1280);
    EXPECT_EQ(Input::screen_height(), 720);
    EXPECT_FALSE(Input::is_touch_platform());

    world.reset();
    WorldConfig cfg;
    cfg.screen_width = 800;
    cfg.screen_height = 480;
    cfg.touch = true;
    world = std::make_unique<World>(cfg);
    EXPECT_EQ(Input::screen_width(), 800);
    EXPECT_EQ(Input::screen_height(), 480);
    EXPECT_TRUE(Input::is_touch_platform());
    // Both settings can also be changed while the world runs, and they are read back at once,
    // without a step.
    Input::set_touch_platform(false);
    EXPECT_FALSE(Input::is_touch_platform());
    in().set_screen_size(1024, 600);
    EXPECT_EQ(Input::screen_width(), 1024);
}

// The touch returned has finger id 0, which does not by itself mark it as empty; callers should
// check touch_count() first.
TEST_F(InputTest, GetTouchOutOfRangeLogsAndReturnsAnEmptyTouch) {
    Touch t = Input::get_touch(0);
    EXPECT_EQ(t.finger_id, 0);
    EXPECT_TRUE(log::contains("Input::get_touch(0)", log::Level::error));
}

TEST_F(InputTest, WithoutAWorldEverythingReadsEmpty) {
    // The key is held first, so the false read after the reset shows that the state went with the
    // world.
    in().key_event("w", true);
    step();
    ASSERT_TRUE(Input::get_key("w"));
    world.reset();
    EXPECT_FALSE(Input::get_key("w"));
    EXPECT_FALSE(Input::any_key());
    EXPECT_EQ(Input::touch_count(), 0);
    EXPECT_TRUE(Input::touches().empty());
    EXPECT_FLOAT_EQ(Input::get_axis("Horizontal"), 0.0f);
    // The screen width does not drop to zero without a world; it reads the same 1280 as a default
    // one.
    EXPECT_EQ(Input::screen_width(), 1280);
}

}  // namespace
}  // namespace engine
