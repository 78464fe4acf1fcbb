// What an Animator does to the world: animation events, damped floats, root motion, child tracks.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

#include <string>

using namespace engine;

namespace {

// Plays animator controllers written as JSON and checks what comes out of them: methods called by
// animation events, float parameters eased over time, motion given to the object or to a
// behaviour, and poses written to children. A test usually builds a rig through make(), which puts
// a recording AnimEventProbe and an Animator on one object, then steps the fixture's world and
// compares the probe's record, the transforms or the captured log. Expected numbers count frames
// of 1/60 s unless a step names its own frame time. Rigs made by the same test share one world, so
// each reads only its own probe.
constexpr float dt = 1.0f / 60.0f;

// Receives animation events and root motion.
struct AnimEventProbe : Behaviour {
    // Calls in order of arrival, each stored as a name and its argument, so one vector comparison
    // checks order, number and values together.
    std::vector<std::string> calls;
    // While this is false the animator keeps root motion to itself, so a test that expects
    // on_animator_move must set it first.
    bool wants_move = false;
    Vec3 moved{0.0f};
    Quat turned = quat::identity();
    int moves = 0;

    void hit() { calls.push_back("hit"); }
    void mark(const std::string& s) { calls.push_back("mark:" + s); }
    void count(int i) { calls.push_back("count:" + std::to_string(i)); }
    // std::to_string writes six decimals, so 0.5 is stored as "amount:0.500000"; expected values
    // must be built with the same function.
    void amount(float f) { calls.push_back("amount:" + std::to_string(f)); }
    void target(Object* o) { calls.push_back("target:" + (o ? o->name() : std::string("none"))); }
    bool wants_animator_move() const override { return wants_move; }
    void on_animator_move(const Vec3& p, const Quat& q) override {
        moved += p;
        // Each new turn is multiplied on the left of the gathered one, which keeps the frames in
        // order; quaternion products do not commute.
        turned = q * turned;
        ++moves;
    }
    int count_of(const std::string& call) const { return static_cast<int>(std::count(calls.begin(), calls.end(), call)); }
};
ENGINE_COMPONENT(AnimEventProbe, Behaviour, [](auto& t) {
    // The strings registered here are the names that the "method" fields in the JSON events must
    // match. They differ in case from the C++ functions.
    t.method("Hit", &AnimEventProbe::hit)
        .method("Mark", &AnimEventProbe::mark)
        .method("Count", &AnimEventProbe::count)
        .method("Amount", &AnimEventProbe::amount)
        .method("Target", &AnimEventProbe::target);
});

std::shared_ptr<const AnimatorController> parse(const std::string& json) {
    std::vector<std::string> errors;
    auto c = AnimatorController::from_json(json, "test", &errors);
    // EXPECT does not stop the test: a failed load is reported with its first error and the null
    // pointer is still returned. The empty() check keeps front() off an empty vector.
    EXPECT_TRUE(c) << (errors.empty() ? std::string("no error text") : errors.front());
    return c;
}

class AnimPlaybackTest : public test::WorldTest {
protected:
    // Plain pointers into the world, which owns nothing through them; they hold only as long as
    // the object and its components do.
    struct Rig {
        Object* object;
        Animator* animator;
        AnimEventProbe* probe;
    };
    Rig make(const std::string& json) {
        Object& o = world->create_object("Animated");
        auto& probe = o.add_component<AnimEventProbe>();
        Animator& a = o.add_component<Animator>();
        a.set_controller(parse(json));
        return {&o, &a, &probe};
    }
};

// One state of `length` seconds with an event "Hit" at each given time.
std::string with_events(float length, bool loop, const std::string& events, float speed = 1.0f) {
    // Event times are fractions of the length, not seconds: with length 0.1, a time of 0.5 falls
    // at 0.05 s. `events` is a comma-separated run of JSON objects without the outer brackets,
    // which are added here.
    return R"({"layers": [{"states": [{"name": "S", "length": )" + std::to_string(length) + R"(, "loop": )" +
           (loop ? "true" : "false") + R"(, "speed": )" + std::to_string(speed) + R"(, "events": [)" + events +
           "]}]}]}";
}

TEST_F(AnimPlaybackTest, EventsFireOncePerCrossing) {
    struct Case {
        const char* label;
        float length;
        bool loop;
        float state_speed, animator_speed;
        float event_time;
        int frames;
        float frame_dt;
        int expected;
    };
    // The expected count is the number of times the playhead passes the event. 180 frames at
    // normal speed cover 3 loops and pass 0.5, 1.5 and 2.5. 20 frames of 0.05 s at double speed
    // cover 2 loops and pass 0.02 and 1.02, but not 2.02.
    const Case cases[] = {
        {"normal speed, 3 loops", 1.0f, true, 1, 1, 0.5f, 180, dt, 3},
        {"one-shot fires once however long it sits", 1.0f, false, 1, 1, 0.5f, 180, dt, 1},
        {"one-shot event at its very end", 1.0f, false, 1, 1, 1.0f, 120, dt, 1},
        {"event at 0 fires on entry and on each wrap", 1.0f, true, 1, 1, 0.0f, 150, dt, 3},
        // 0.05 s frames at double speed go 0.9 → 1.0 → 1.1: the crossing at 1.02 sits past the wrap.
        {"double state speed across a wrap", 1.0f, true, 2, 1, 0.02f, 20, 0.05f, 2},
        {"double animator speed", 1.0f, true, 1, 2, 0.5f, 60, dt, 2},
        // A 0.1 s loop in one frame of 1/3 s: 3.33 loops.
        {"several crossings in one long frame", 0.1f, true, 1, 1, 0.5f, 1, 1.0f / 3.0f, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Every case adds another rig to the same world, and the earlier ones go on playing. The
        // count stays right because it is read from this rig's probe.
        Rig r = make(with_events(c.length, c.loop, R"({"time": )" + std::to_string(c.event_time) + R"(, "method": "Hit"})",
                                 c.state_speed));
        r.animator->speed = c.animator_speed;
        step(c.frames, c.frame_dt);
        EXPECT_EQ(r.probe->count_of("hit"), c.expected);
        EXPECT_FALSE(log::contains("no receiver"));
    }
}

TEST_F(AnimPlaybackTest, SeveralCrossingsInOneFrameFireInOrder) {
    // The later event is listed first on purpose: calls must come in order of time, not in the
    // order of the JSON. 3.33 loops pass both events three times and then 0.25 once more, which
    // makes seven calls.
    Rig r = make(with_events(0.1f, true, R"({"time": 0.75, "method": "Mark", "string": "b"},
                                            {"time": 0.25, "method": "Mark", "string": "a"})"));
    step(1, 1.0f / 3.0f);  // 0 → 3.33 loops
    const std::vector<std::string> expected = {"mark:a", "mark:b", "mark:a", "mark:b", "mark:a", "mark:b", "mark:a"};
    EXPECT_EQ(r.probe->calls, expected);
}

TEST_F(AnimPlaybackTest, EventsFollowTheScaledClockUnlessTheAnimatorIsUnscaled) {
    struct Case {
        AnimatorUpdateMode mode;
        int expected;
    };
    // 120 frames are 2 s of real time, so the unscaled animator passes 0.5 and 1.5. With a time
    // scale of zero the normal one never leaves its start.
    for (const Case c : {Case{AnimatorUpdateMode::normal, 0}, Case{AnimatorUpdateMode::unscaled_time, 2}}) {
        SCOPED_TRACE(c.mode == AnimatorUpdateMode::normal ? "normal" : "unscaled");
        Rig r = make(with_events(1.0f, true, R"({"time": 0.5, "method": "Hit"})"));
        r.animator->update_mode = c.mode;
        Time::set_time_scale(0.0f);
        step(120);
        EXPECT_EQ(r.probe->count_of("hit"), c.expected);
        // The time scale is global, so it has to be put back before the next case builds its rig
        // and before other tests run.
        Time::set_time_scale(1.0f);
    }
}

TEST_F(AnimPlaybackTest, EventArgumentsReachTheReceiver) {
    Rig r = make(R"({"layers": [{"states": [{"name": "S", "length": 1, "events": [
        {"time": 0.1, "method": "Count", "int": 7},
        {"time": 0.2, "method": "Amount", "float": 0.5},
        {"time": 0.3, "method": "Mark", "string": "door"},
        {"time": 0.4, "method": "Target", "object": "Hand"},
        {"time": 0.5, "method": "Target", "object": ""},
        {"time": 0.6, "method": "Target", "object": "Elsewhere"}]}]}]})");
    // "Hand" is a child of the rig while "Elsewhere" stands outside its hierarchy; an event must
    // be able to name either one.
    world->create_object("Hand", &r.object->transform());
    world->create_object("Elsewhere");
    step(60);
    const std::vector<std::string> expected = {"count:7", "amount:" + std::to_string(0.5f), "mark:door",
                                               "target:Hand", "target:Animated", "target:Elsewhere"};
    EXPECT_EQ(r.probe->calls, expected);
}

TEST_F(AnimPlaybackTest, EventWithoutReceiverIsLoggedNotFatal) {
    // The event sits at half of a 0.5 s state, so it comes due after 0.25 s, well within the 60
    // frames. The state does not ask to loop.
    Rig r = make(R"({"layers": [{"states": [{"name": "S", "length": 0.5, "events": [{"time": 0.5, "method": "Nobody"}]}]}]})");
    step(60);
    EXPECT_TRUE(log::contains("Nobody"));
    EXPECT_TRUE(r.probe->calls.empty());
}

TEST_F(AnimPlaybackTest, DampedFloatsConvergeWithoutOvershoot) {
    struct Case {
        float start, target, damp;
    };
    for (const Case c : {Case{0, 1, 0.2f}, Case{0, -2, 0.1f}, Case{3, 0, 0.3f}}) {
        SCOPED_TRACE(c.target);
        Rig r = make(R"({"parameters": [{"name": "f", "type": "float", "default": )" + std::to_string(c.start) +
                     R"(}], "layers": [{"states": [{"name": "S"}]}]})");
        float last = c.start;
        bool monotonic = true, overshoot = false;
        for (int i = 0; i < 120; ++i) {
            // Damping advances by one call per frame with the frame time passed in, so the world
            // is not stepped here. 120 calls make 2 s, many times the longest damp time of 0.3.
            r.animator->set_float("f", c.target, c.damp, dt);
            float v = r.animator->get_float("f");
            // The product is negative only if the value moved away from its target. Going from -1
            // to -1.1 towards -2 gives (-1)(-0.1) = 0.1, which passes, and so does standing still.
            if ((c.target - last) * (v - last) < 0) monotonic = false;
            // The test above cannot see a step that passes the target: from 0.9 to 1.1 with target
            // 1 its product is still positive. Hence this separate check, with one half for rising
            // and one for falling.
            if ((c.target > c.start && v > c.target) || (c.target < c.start && v < c.target)) overshoot = true;
            last = v;
        }
        EXPECT_TRUE(monotonic);
        EXPECT_FALSE(overshoot);
        EXPECT_NEAR(last, c.target, 0.01f * std::fabs(c.target - c.start));
    }
}

TEST_F(AnimPlaybackTest, DampingTracksEachParameterSeparately) {
    Rig r = make(R"({"parameters": [{"name": "x", "type": "float"}, {"name": "y", "type": "float"}],
                     "layers": [{"states": [{"name": "S"}]}]})");
    // The calls are interleaved so that damping state shared between parameters would pull x and y
    // apart. Ten frames are about 0.17 s, less than the damp time of 0.2, so both should still be
    // on their way to 1.
    for (int i = 0; i < 10; ++i) {
        r.animator->set_float("x", 1.0f, 0.2f, dt);
        r.animator->set_float("y", 1.0f, 0.2f, dt);
    }
    EXPECT_FLOAT_EQ(r.animator->get_float("x"), r.animator->get_float("y"));
    EXPECT_GT(r.animator->get_float("x"), 0.1f);
    EXPECT_LT(r.animator->get_float("x"), 1.0f);
}

// Velocity is in units per second in the object's own space, angular in degrees per second. Walk
// comes first and is where a rig starts, which the tests that never call play() rely on.
const char* walker = R"({"parameters": [{"name": "go", "type": "bool"}], "layers": [{"states": [
    {"name": "Walk", "loop": true, "tag": "root", "root_motion": {"velocity": [0, 0, 2]}},
    {"name": "Turn", "loop": true, "root_motion": {"angular": [0, 90, 0]}},
    {"name": "Step", "length": 0.5, "root_motion": {"velocity": [0, 0, 2]}}]}]})";

TEST_F(AnimPlaybackTest, RootMotionMovesTheObjectWhenAsked) {
    struct Case {
        const char* state;
        bool apply;
        Vec3 position;
        float yaw;
    };
    // One second at 2 units per second gives 2, or 1 for Step, which ends after 0.5 s. Turn adds
    // its 90 degrees to the starting yaw of 90.
    const Case cases[] = {
        {"Walk", true, {2, 0, 0}, 90},   // local forward is world +X at yaw 90
        {"Walk", false, {0, 0, 0}, 90},  // nobody applies it
        {"Turn", true, {0, 0, 0}, 180},
        {"Step", true, {1, 0, 0}, 90},   // a one-shot stops moving at its end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.apply ? " applied" : " not applied"));
        Rig r = make(walker);
        r.object->transform().set_euler_angles({0, 90, 0});
        r.animator->apply_root_motion = c.apply;
        r.animator->play(c.state);
        run_for(1.0f);
        Vec3 p = r.object->transform().position();
        EXPECT_NEAR(p.x, c.position.x, 0.02f);
        EXPECT_NEAR(p.y, c.position.y, 0.02f);
        EXPECT_NEAR(p.z, c.position.z, 0.02f);
        EXPECT_NEAR(r.object->transform().euler_angles().y, c.yaw, 0.2f);
        // The probe sits on the same object but does not ask for the motion, so it must not be
        // called even when the animator applies none.
        EXPECT_EQ(r.probe->moves, 0);
    }
}

TEST_F(AnimPlaybackTest, RootMotionGoesToTheBehaviourThatWantsIt) {
    Rig r = make(walker);
    r.object->transform().set_euler_angles({0, 90, 0});
    r.animator->apply_root_motion = true;
    r.probe->wants_move = true;
    run_for(1.0f);
    // One call per frame: 60 frames in one second.
    EXPECT_EQ(r.probe->moves, 60);
    EXPECT_NEAR(r.probe->moved.x, 2.0f, 0.02f);
    EXPECT_NEAR(r.probe->moved.z, 0.0f, 0.02f);
    EXPECT_NEAR(vec::magnitude(r.object->transform().position()), 0.0f, 1e-6f) << "the animator left it alone";

    r.animator->play("Turn");
    // Walking has no turn, but the record is cleared anyway so that what follows measures Turn
    // alone.
    r.probe->turned = quat::identity();
    run_for(1.0f);
    EXPECT_NEAR(quat::angle(r.probe->turned, quat::euler(0, 90, 0)), 0.0f, 0.5f);
    EXPECT_NEAR(r.object->transform().euler_angles().y, 90.0f, 0.01f);
}

// The behaviours that may take root motion are found once and kept until components change: one
// added, disabled, destroyed or added again later must be seen from the next frame on.
TEST_F(AnimPlaybackTest, RootMotionFollowsBehavioursAddedAndRemovedLater) {
    Rig r = make(walker);
    r.animator->apply_root_motion = true;
    step(3);
    const float walked = r.object->transform().position().z;
    EXPECT_GT(walked, 0.0f) << "nobody wants it: the animator moves the object";

    // A second probe on the same object; r.probe is still there and still does not want the
    // motion.
    auto& late = r.object->add_component<AnimEventProbe>();
    late.wants_move = true;
    step(2);
    EXPECT_EQ(late.moves, 2);
    // An exact comparison: with a receiver present the animator must not touch the position at
    // all, not even by a rounding error.
    EXPECT_EQ(r.object->transform().position().z, walked) << "the receiver applies it, not the animator";

    late.set_enabled(false);
    step(1);
    EXPECT_EQ(late.moves, 2);
    EXPECT_GT(r.object->transform().position().z, walked);
    late.set_enabled(true);
    step(1);
    EXPECT_EQ(late.moves, 3);

    const float before = r.object->transform().position().z;
    destroy(late);
    step(2);  // the frame it goes and the one after it is freed
    EXPECT_GT(r.object->transform().position().z, before) << "back to the animator";

    // No component is added or removed here, so a kept list of behaviours stays the same. The
    // answer of wants_animator_move() therefore has to be asked for afresh each frame.
    r.probe->wants_move = true;  // a behaviour that was there all along starts wanting it
    step(1);
    EXPECT_EQ(r.probe->moves, 1);
}

TEST_F(AnimPlaybackTest, RootMotionBlendsAcrossATransition) {
    Rig r = make(walker);
    r.animator->apply_root_motion = true;
    // Walk is the starting state, so Turn must be played first for the fade to run between two
    // different motions.
    r.animator->play("Turn");
    r.animator->cross_fade("Walk", 1.0f);
    run_for(1.0f);
    // Over the fade the walk weight climbs 0 → 1: about half of 2 m, and half of 90 degrees of turn.
    EXPECT_NEAR(vec::magnitude(r.object->transform().position()), 1.0f, 0.1f);
    EXPECT_NEAR(r.object->transform().euler_angles().y, 45.0f, 2.0f);
}

// Track key times are fractions of the state's length, as event times are. Closed animates
// nothing, which is what lets a test watch the leaf return to its rest pose. Over can replace what
// Base does to Slide, by half at its starting weight.
const char* door = R"({"parameters": [{"name": "estado", "type": "int"}],
  "layers": [{"name": "Base", "states": [
      {"name": "Closed", "loop": true, "transitions": [
          {"to": "Open", "duration": 0, "conditions": [{"parameter": "estado", "mode": "equals", "value": 1}]}]},
      {"name": "Open", "length": 1, "tracks": [{"path": "Hinge/Leaf", "rotation": [
          {"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}],
       "transitions": [{"to": "Closed", "duration": 0.5,
          "conditions": [{"parameter": "estado", "mode": "equals", "value": 0}]}]},
      {"name": "Drawer", "length": 1, "tracks": [{"path": "Slide", "position": [
          {"time": 0, "value": [0, 0, 0]}, {"time": 0.5, "value": [0, 0, 0.4]}]}]}]},
    {"name": "Over", "weight": 0.5, "states": [
      {"name": "Idle", "loop": true},
      {"name": "Lift", "loop": true, "tracks": [{"path": "Slide", "position": [{"time": 0, "value": [0, 1, 0]}]}]}]}]})";

TEST_F(AnimPlaybackTest, TracksPoseChildrenAndBlendBackToRest) {
    Rig r = make(door);
    Object& hinge = world->create_object("Hinge", &r.object->transform());
    Object& leaf = world->create_object("Leaf", &hinge.transform());
    leaf.transform().set_local_position({0.5f, 0, 0});
    r.object->transform().set_euler_angles({0, 30, 0});  // the leaf's own pose is local

    r.animator->set_integer("estado", 1);
    run_for(0.5f);
    EXPECT_EQ(r.animator->get_current_state_info(0).name, "Open");
    // The leaf turns 1.5 degrees per frame. 30 frames give 45 and 29 give 43.5, so the tolerance
    // allows for a frame spent on entering Open.
    EXPECT_NEAR(leaf.transform().local_euler_angles().y, 44.0f, 1.5f);
    run_for(1.0f);
    EXPECT_NEAR(leaf.transform().local_euler_angles().y, 90.0f, 0.01f) << "a one-shot holds its last pose";
    EXPECT_FLOAT_EQ(leaf.transform().local_position().x, 0.5f) << "position is not animated, so untouched";

    r.animator->set_integer("estado", 0);
    run_for(0.25f);  // halfway through the 0.5 s blend back to Closed, which has no track: the rest pose
    EXPECT_TRUE(r.animator->is_in_transition(0));
    EXPECT_NEAR(leaf.transform().local_euler_angles().y, 45.0f, 5.0f);
    run_for(0.5f);
    float yaw = leaf.transform().local_euler_angles().y;
    // Euler angles may come back just under a full turn: 359.995 is read as -0.005 before it is
    // compared with zero.
    EXPECT_NEAR(yaw > 180 ? yaw - 360 : yaw, 0.0f, 0.01f);
}

TEST_F(AnimPlaybackTest, UpperLayersOverrideByTheirWeight) {
    Rig r = make(door);
    Object& slide = world->create_object("Slide", &r.object->transform());
    r.animator->play("Drawer");
    run_for(1.0f);
    EXPECT_NEAR(slide.transform().local_position().z, 0.4f, 1e-4f);
    // No layer is named, yet Lift belongs to the upper one. Drawer has to go on holding its last
    // key, z = 0.4, in the base layer for the numbers below to come out.
    r.animator->play("Lift");
    step(1);
    // Half of the way from the base layer's pose to the override.
    EXPECT_NEAR(slide.transform().local_position().y, 0.5f, 1e-4f);
    // Lift's key has z = 0, so half weight takes 0.4 down to 0.2 while y goes from 0 up to 0.5.
    EXPECT_NEAR(slide.transform().local_position().z, 0.2f, 1e-4f);
    r.animator->set_layer_weight(1, 0.0f);
    step(1);
    EXPECT_NEAR(slide.transform().local_position().y, 0.0f, 1e-4f);
}

TEST_F(AnimPlaybackTest, MissingTrackChildIsLoggedOnce) {
    Rig r = make(door);
    r.animator->play("Open");
    // Ten frames give ten chances to log the missing child. They also stay well inside the 0.5 s
    // fade from Open back to Closed, should its condition hold, so Open is still the current
    // state.
    step(10);
    int lines = 0;
    // The comparison adds 1 for a line that holds the path in quotes and 0 for any other.
    for (const auto& l : log::captured()) lines += l.text.find("\"Hinge/Leaf\"") != std::string::npos;
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(r.animator->get_current_state_info(0).name, "Open");
}

}  // namespace
