// An animator keeps the poses and transition checks that cannot have changed since the last frame:
// played side by side with one that works everything out afresh, it must come out the same bit for
// bit, frame by frame, whatever its states, blends, weights and parameters do.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Runs the same scripted scene twice, once with Animator::reuse_results off and once with it on,
// and demands identical results for each frame. play() builds a new world and rig, lets the script
// change the animator or its transforms before each step, and packs what can be observed
// afterwards into one string of raw bytes. The test then compares the two lists of strings frame
// by frame. The reuse switch is static and so shared by all animators: play() sets it on entry and
// leaves it on when done.
constexpr float dt = 1.0f / 60.0f;

struct StepProbe : Behaviour {
    // Counts the events fired by the walk state. It goes into each frame's record, so an event
    // lost or repeated shows up as a difference.
    int steps = 0;
    void step() { ++steps; }
};
ENGINE_COMPONENT(StepProbe, Behaviour, [](auto& t) { t.method("Step", &StepProbe::step); });

// Two layers over three children. Tracks that hold one value (two equal keys, a single key, equal
// keys with a negative zero), tracks that move, a one-shot that exits into a held pose, blends in
// and out, an upper layer that overrides the arm by its weight, and a state whose every pose
// holds (only its time moves while nothing is asked of it).
const char* kController = R"({
  "parameters": [
    {"name": "mode", "type": "int", "default": 0},
    {"name": "go", "type": "trigger"},
    {"name": "pace", "type": "float", "default": 1},
    {"name": "flag", "type": "bool", "default": false}
  ],
  "layers": [
    {"name": "Base", "states": [
      {"name": "idle", "loop": true, "length": 1, "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 30, 0]}, {"time": 1, "value": [0, 30, 0]}]},
        {"path": "Leg", "position": [{"time": 0.4, "value": [0, -0.5, 0.25]}]},
        {"path": "Body/Head", "rotation": [{"time": 0, "value": [-0.0, 10, 0]}, {"time": 1, "value": [-0.0, 10, 0]}]}
      ]},
      {"name": "walk", "loop": true, "length": 0.8, "speed_parameter": "pace",
       "root_motion": {"velocity": [0.1, 0, 1.3], "angular": [0, 35, 2]},
       "events": [{"time": 0.5, "method": "Step"}], "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [-20, 0, 5]}, {"time": 0.5, "value": [20, 3, -5]}, {"time": 1, "value": [-20, 0, 5]}]},
        {"path": "Leg", "position": [{"time": 0, "value": [0, 0, -0.3]}, {"time": 0.5, "value": [0, 0.1, 0.3]}, {"time": 1, "value": [0, 0, -0.3]}]},
        {"path": "Body/Head", "position": [{"time": 0, "value": [0, 1.7, 0]}, {"time": 1, "value": [0, 1.7, 0]}]}
      ]},
      {"name": "open", "length": 0.5, "root_motion": {"velocity": [0, 0, -0.4]}, "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 95, 0]}]}
      ], "transitions": [{"to": "held", "exit_time": 1, "duration": 0.1}]},
      {"name": "held", "loop": true, "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 95, 0]}, {"time": 1, "value": [0, 95, 0]}]}
      ], "transitions": [{"to": "idle", "conditions": [{"parameter": "flag", "mode": "true"}], "duration": 0.2}]},
      {"name": "still", "loop": true, "length": 0.7, "speed_parameter": "pace", "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 12, 0]}, {"time": 1, "value": [0, 12, 0]}]},
        {"path": "Leg", "position": [{"time": 0.2, "value": [0, -0.25, 0.5]}]}
      ]}
    ], "any_state": [
      {"to": "walk", "conditions": [{"parameter": "mode", "mode": "equals", "value": 1}], "duration": 0.25},
      {"to": "open", "conditions": [{"parameter": "mode", "mode": "equals", "value": 2}]},
      {"to": "idle", "conditions": [{"parameter": "go", "mode": "trigger"}], "duration": 0.15},
      {"to": "walk", "conditions": [{"parameter": "mode", "mode": "greater", "value": 2.5}], "can_transition_to_self": true}
    ]},
    {"name": "Top", "weight": 0.5, "states": [
      {"name": "rest", "loop": true, "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [5, 0, 0]}, {"time": 1, "value": [5, 0, 0]}]}
      ]},
      {"name": "wave", "loop": true, "length": 0.6, "tracks": [
        {"path": "Arm", "rotation": [{"time": 0, "value": [0, 0, 40]}, {"time": 0.5, "value": [0, 0, -40]}, {"time": 1, "value": [0, 0, 40]}]}
      ]}
    ], "any_state": [
      {"to": "wave", "conditions": [{"parameter": "flag", "mode": "true"}], "duration": 0.3},
      {"to": "rest", "conditions": [{"parameter": "flag", "mode": "false"}], "duration": 0.3}
    ]}
  ]
})";

using Script = std::function<void(Animator&, int frame)>;

// Each frame: the rig's pose (moved by root motion) and every child's local pose, each layer's
// state, time and blend as bytes, the events heard so far and the transform writes counted.
// Staged: the rig stands under a parent of its own.
std::vector<std::string> play(bool reuse, const Script& script, int frames, bool staged = false) {
    Animator::reuse_results(reuse);
    // A world per run, so that nothing from the first run, neither objects nor kept results, can
    // reach the second.
    auto world = std::make_unique<World>();
    std::vector<std::string> errors;
    auto controller = AnimatorController::from_json(kController, "test", &errors);
    EXPECT_TRUE(controller) << (errors.empty() ? std::string() : errors.front());
    Object* stage = staged ? &world->create_object("Stage") : nullptr;
    Object& o = world->create_object("Rig", stage ? &stage->transform() : nullptr);
    std::vector<Transform*> children;
    for (const char* name : {"Arm", "Leg", "Body"}) {
        Object& c = world->create_object(name, &o.transform());
        // Rest poses away from zero make untouched channels visible. Arm has only rotation tracks,
        // so its position has to stay at these values unless a script moves it.
        c.transform().set_local_position(Vec3(0.1f, 0.2f, 0.3f));
        c.transform().set_local_euler_angles(Vec3(3, 7, 11));
        children.push_back(&c.transform());
    }
    // children.back() is Body at this point, the last name in the loop, which gives the path
    // "Body/Head" used by the tracks. Reordering the names would break that path.
    Object& head = world->create_object("Head", children.back());
    children.push_back(&head.transform());
    auto& probe = o.add_component<StepProbe>();
    Animator& a = o.add_component<Animator>();
    a.set_controller(controller);
    a.apply_root_motion = true;
    // A starting yaw of 20 degrees means that root motion has to be turned into the parent's
    // space, so x and z both change as the rig walks.
    o.transform().set_euler_angles(Vec3(0, 20, 0));
    std::vector<std::string> out;
    for (int f = 0; f < frames; ++f) {
        // The script runs before the step, so its changes are there for the animator to see in the
        // same frame.
        script(a, f);
        // Read after the script has run, so that only writes made during the step are counted and
        // not the script's own. The counter is static, hence the difference of two readings.
        const std::uint64_t writes = Transform::writes();
        world->step(dt);
        const std::uint64_t written = Transform::writes() - writes;
        std::string rec;
        // Bytes rather than numbers: comparing floats would take 0.0 and -0.0 as equal. The length
        // is passed along because the data may contain zero bytes.
        auto put = [&](const void* p, std::size_t n) { rec.append(static_cast<const char*>(p), n); };
        put(&o.transform().local_position(), sizeof(Vec3));
        put(&o.transform().local_rotation(), sizeof(Quat));
        for (Transform* t : children) {
            put(&t->local_position(), sizeof(Vec3));
            put(&t->local_rotation(), sizeof(Quat));
        }
        for (int l = 0; l < a.layer_count(); ++l) {
            AnimatorStateInfo cur = a.get_current_state_info(l), next = a.get_next_state_info(l);
            rec += cur.name + "|" + next.name + "|";
            put(&cur.normalized_time, sizeof(float));
            put(&next.normalized_time, sizeof(float));
            // Copied into locals because put() needs an address to read from.
            float blend = a.transition_progress(l), weight = a.get_layer_weight(l);
            put(&blend, sizeof blend);
            put(&weight, sizeof weight);
        }
        // With the write count in the record, a matching pose is not enough: both runs must also
        // write transforms equally often.
        rec += "|" + std::to_string(probe.steps) + "|" + std::to_string(written);
        out.push_back(std::move(rec));
    }
    // The switch outlives this call, so it is turned back on for whatever runs next in the
    // process.
    Animator::reuse_results(true);
    return out;
}

TEST(AnimatorReuseTest, KeptPosesAndTransitionsAreThoseWorkedOutAfresh) {
    struct Case {
        const char* what;
        // The scripts capture nothing and depend only on the frame number, so both runs are given
        // exactly the same input.
        Script script;
        bool staged = false;
    } cases[] = {
        {"states, blends and weights changing",
         [](Animator& a, int f) {
             // The fade into walk lasts 0.25 s, or 15 frames, so it is over before pace starts to
             // change at frame 30.
             if (f == 20) a.set_integer("mode", 1);
             if (f >= 30 && f < 60) a.set_float("pace", 2.0f, 0.3f, dt);
             if (f == 70) a.set_integer("mode", 2);
             // Open has been entered by now and leaves by its exit time, not by mode. It reaches
             // its end about 30 frames after frame 70 and goes on to held, where it waits for the
             // flag set at frame 110.
             if (f == 75) a.set_integer("mode", 0);
             if (f == 110) a.set_bool("flag", true);
             if (f == 120) a.set_layer_weight(1, 0.8f);
             if (f == 140) a.set_trigger("go");
             if (f == 150) a.set_layer_weight(1, 0.0f);
             if (f == 160) a.set_layer_weight(1, 1.0f);
             if (f == 170) a.cross_fade("walk", 0.2f);
             if (f == 190) a.play("open", 0, 0.5f);
             // Cleared before open, started halfway at frame 190, runs out some 15 frames later.
             // With flag still true, held would leave for idle, both then and after frame 230.
             if (f == 200) a.set_bool("flag", false);
             // 3 is above 2.5 and equals neither 1 nor 2, so only the transition that may re-enter
             // walk applies. It can hold for two frames, 215 and 216.
             if (f == 215) a.set_integer("mode", 3);
             if (f == 217) a.set_integer("mode", 0);
             if (f == 230) a.play("held");
         }},
        {"the same values written again every frame, and by name",
         [](Animator& a, int f) {
             // Mode is 2 for frames 40 and 41 only, which is enough to enter open. In other frames
             // the write mostly repeats the value already there.
             a.set_integer("mode", f >= 40 && f < 42 ? 2 : 0);
             a.set_bool("flag", f >= 90 && f < 150);
             a.set_float("pace", f < 100 ? 1.0f : 0.5f);
             a.set_layer_weight(1, f < 180 ? 0.5f : 0.25f);
             // These writes by name must come after the ones above, which would otherwise
             // overwrite them in the same frame. The value lasts one frame: at frame 61 mode is 0
             // again.
             if (f == 60) a.set_parameter("mode=1");
             if (f == 61) a.set_parameter("mode=0");
             if (f == 120) a.set_parameter("go");
             // True for this frame only, since the write of flag above sets it back to false at
             // frame 201.
             if (f == 200) a.set_parameter("flag=true");
         }},
        {"nothing asked of it",
         [](Animator&, int) {}},
        {"walking while the rig is turned and put back from outside",
         [](Animator& a, int f) {
             if (f == 10) a.set_integer("mode", 1);
             // The yaw is forced to 120, 123 and so on up to 147 degrees, while walk adds its own
             // turn in the step that follows.
             if (f >= 40 && f < 50) a.transform().set_euler_angles(Vec3(0, static_cast<float>(f) * 3.0f, 0));
             // This does not stop the walk: no transition waits for mode 0, and walk has none of
             // its own. The rig is still walking when its rotation is set at frame 120.
             if (f == 80) a.set_integer("mode", 0);
             // The same rotation is written five frames running, and root motion turns the rig
             // away from it after each write.
             if (f >= 120 && f < 125) a.transform().set_rotation(Quat(1, 0, 0, 0));
         }},
        {"holding its poses while its children are moved from outside, its state played again and its weights "
         "set and set back",
         [](Animator& a, int f) {
             if (f == 0) a.play("still");
             // still has tracks for Arm's rotation and Leg's position only. This write and the
             // next one touch channels it does not animate, while those at frames 152 and 240,
             // here 150 and 240, hit ones that it does.
             if (f == 20) a.transform().find("Arm")->set_local_position(Vec3(1, 2, 3));
             if (f == 21) a.transform().find("Body/Head")->set_local_euler_angles(Vec3(0, 90, 0));
             if (f == 40) a.play("still", 0, 0.3f);
             if (f == 50) a.play("rest", 1);
             if (f == 60) a.set_layer_weight(1, 0.8f);
             // Back to the starting weight after a single frame, so a pose kept from before frame
             // 60 would fit again while the one from frame 60 must not be used.
             if (f == 61) a.set_layer_weight(1, 0.5f);
             if (f == 80) a.cross_fade("still", 0.2f);
             // Pace drives the speed of still, but its tracks hold one value each: the time runs
             // faster and the pose stays.
             if (f == 120) a.set_float("pace", 2.0f);
             if (f == 140) a.set_layer_weight(1, 0.0f);
             if (f == 150) a.transform().find("Leg")->set_local_position(Vec3(0.5f));
             if (f == 160) a.set_layer_weight(1, 0.5f);
             if (f == 170) a.set_bool("flag", true);
             if (f == 200) a.set_bool("flag", false);
             // The upper layer's fade back to rest takes 0.3 s, or 18 frames from frame 200. By
             // now both layers hold constant poses again when the arm is disturbed.
             if (f == 240) a.transform().find("Arm")->set_local_rotation(Quat(0, 1, 0, 0));
         }},
        {"standing still with root motion on while its parent is moved, turned and scaled from outside",
         [](Animator& a, int f) {
             // Dereferenced without a check, so this script needs the parent that `staged`
             // creates; the true at the end of the case asks for it.
             Transform& stage = *a.transform().parent();
             if (f == 30) stage.set_position(Vec3(0.5f, 1.25f, -2.0f));
             if (f >= 31 && f < 34) stage.set_euler_angles(Vec3(7, 33.0f * static_cast<float>(f), 0));
             // An uneven scale on a parent that is already rotated, so that converting between
             // world and local space is more than a plain turn and shift.
             if (f == 50) stage.set_local_scale(Vec3(1.5f, 0.75f, 2.25f));
             if (f == 70) a.transform().set_euler_angles(Vec3(0, 40, 0));
             if (f == 72) a.transform().set_local_position(Vec3(0.3f, 0, 0.1f));
             // Idle has no root motion, so up to here only outside changes move the rig. Walk goes
             // on after mode returns to 0, so the changes at frames 160 and 200 meet a walking
             // rig.
             if (f == 90) a.set_integer("mode", 1);
             if (f == 130) a.set_integer("mode", 0);
             if (f == 160) stage.set_local_scale(Vec3(1.0f));
             if (f == 200) stage.set_position(Vec3(0.0f));
         },
         true},
    };
    log::set_console(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 260 frames leave 20 after the latest scripted change, at frame 240, for a late
        // difference to appear.
        const int frames = 260;
        std::vector<std::string> afresh = play(false, c.script, frames, c.staged),
                                 kept = play(true, c.script, frames, c.staged);
        // An assertion that stops the test, because the loop below indexes both vectors by frame.
        ASSERT_EQ(afresh.size(), kept.size());
        // Stops at the first frame that differs, as later ones would mostly repeat the same error.
        for (int f = 0; f < frames; ++f) ASSERT_EQ(kept[f], afresh[f]) << "frame " << f;
        // The rig did move and change state along the way.
        EXPECT_NE(afresh.front(), afresh.back());
    }
}

}  // namespace
