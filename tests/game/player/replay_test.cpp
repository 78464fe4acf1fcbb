// The room played end to end from replay scripts: the touch controls and the desktop keys.
#include "player_fixture.h"

#include "engine/core/time.h"
#include "engine/input/replay.h"

#include <sstream>

namespace {

using engine::Vec3;
using test::PlayerTest;

class Replay : public PlayerTest {
protected:
    // Plays `lines` ("OFFSET COMMAND ..."), offsets in seconds from now.
    void play(std::initializer_list<std::pair<float, const char*>> lines) {
        // Script times are on the unscaled clock, which open() and place() have already advanced,
        // so the current time is added to each offset: at 0.8 s, an offset of 0.1 is written as
        // 0.9.
        float now = engine::Time::unscaled_time();
        std::ostringstream s;
        for (auto& [at, cmd] : lines) s << (now + at) << " " << cmd << "\n";
        engine::ReplayScript script = engine::parse_replay(s.str());
        // A failed ASSERT here returns from play() only; the calling test goes on without a
        // script.
        ASSERT_TRUE(script.ok()) << script.error;
        world->system<engine::ReplayPlayer>().play(std::move(script));
    }
    bool finished() { return world->system<engine::ReplayPlayer>().finished(); }
};

TEST_F(Replay, TouchStickAndJumpButtonWalkAndJump) {
    open(true);
    // Yaw 0 faces +z, so walking forward shows as growth in z and sideways drift as a change in x.
    place({0, 0, -10}, 0.0f, 10);
    Vec3 start = pos();
    // Finger 1 slides 120 units up from where it landed and stays down until 2.5 s, so the tap at
    // 1.5 s has to work as a second touch while the stick is held.
    play({{0.0f, "touch-down 1 300 300"},
          {0.1f, "touch-move 1 300 340"},
          {0.2f, "touch-move 1 300 420"},
          {1.5f, "tap 1170 120"},
          {2.5f, "touch-up 1"}});
    bool airborne = false;
    // At 1/60 s a step, 200 steps last about 3.3 s, past the last command at 2.5 s.
    for (int i = 0; i < 200; ++i) {
        step();
        // Latched, because the player can land again before the loop ends.
        airborne = airborne || !cc->is_grounded();
    }
    EXPECT_TRUE(finished());
    EXPECT_GT(pos().z - start.z, 3.0f) << "walked forward under the stick";
    EXPECT_NEAR(pos().x, start.x, 0.05f);
    EXPECT_TRUE(airborne) << "the jump button jumped";
    EXPECT_FLOAT_EQ(joy->toqueId, joy->amount) << "the stick is free again";
    EXPECT_EQ(joy->position, engine::Vec2(0.0f));
}

TEST_F(Replay, DesktopKeysWalkCrouchAndAct) {
    open();
    int pickups = 0;
    place({-12, 0, 10 - 0.05f - 2.0f}, 0.0f, 10);  // 2 m from the door
    play({{0.0f, "key-down w"},
          {0.8f, "key-up w"},
          {1.0f, "key-down e"},
          {1.1f, "key-up e"},
          {1.5f, "key-down c"},
          {1.6f, "key-up c"}});
    int frames = 0;
    while (!finished() && frames++ < 300) {
        step();
        // Sampled after each step, so this counts frames in which objeto was set, not separate
        // presses of E.
        if (ctl->objeto) ++pickups;
    }
    step(40);
    EXPECT_GT(pos().z, 10 - 0.05f - 2.0f + 0.5f);
    EXPECT_GT(pickups, 0) << "E acted on the door in reach";
    EXPECT_TRUE(engine::log::contains("\"PickUp\" has no receiver on object \"Puerta\"", engine::log::Level::error))
        << "the room's door has no door code yet";
    // C was let go at 1.6 s and 40 more frames have passed, so crouch has to outlast the key.
    EXPECT_TRUE(bt->crouch) << "C crouched";
}

}  // namespace

namespace {

// With touch controls on a desktop the mouse alone plays: the left button held on the stick's
// side walks, a click on the jump button jumps.
TEST_F(Replay, WithTouchControlsTheMouseAloneWalksAndJumps) {
    open(true);
    ASSERT_TRUE(engine::Input::is_touch_platform());
    place({0, 0, -10}, 0.0f, 10);
    Vec3 start = pos();
    play({{0.0f, "mouse-move 300 300"},
          {0.05f, "mouse-down 0"},
          {0.1f, "mouse-move 300 340"},
          {0.2f, "mouse-move 300 420"},
          {2.0f, "mouse-up 0"},
          {2.2f, "mouse-move 1170 120"},
          {2.3f, "mouse-down 0"},
          {2.4f, "mouse-up 0"}});
    bool airborne = false;
    float walked = 0.0f;
    for (int i = 0; i < 220; ++i) {
        step();
        // Step 126 ends near 2.1 s: after the release at 2.0 s and before the pointer leaves for
        // the jump button at 2.2 s.
        if (i == 125) walked = pos().z - start.z;
        // Counting starts near 2.2 s, just before the click at 2.3 s, so a moment off the ground
        // during the walk can't pass for the jump.
        if (i > 130) airborne = airborne || !cc->is_grounded();
    }
    EXPECT_TRUE(finished());
    EXPECT_GT(walked, 2.0f) << "walked forward under the stick held with the mouse";
    EXPECT_NEAR(pos().x, start.x, 0.05f);
    EXPECT_TRUE(airborne) << "the jump button took the click";
    EXPECT_EQ(engine::Input::touch_count(), 0);
}

}  // namespace
