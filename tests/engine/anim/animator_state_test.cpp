// Parameters, transitions, play and cross fades of the Animator.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"

#include <functional>
#include <string>

using namespace engine;

namespace {

// Builds Animators from controller JSON written into each test, moves the fixture's world on frame
// by frame and checks what the Animator then reports. The text goes through parse() to a shared
// controller, make() puts that on a new object, and current() reads back the name of the state a
// layer is in. Several tests share the two-layer controller in door, and the others write a small
// state graph of their own. Time is counted in frames of dt, so step(15) is 0.25 s, and checks on
// elapsed time leave room for rounding.
constexpr float dt = 1.0f / 60.0f;

// A controller that does not load is reported with its first error text, but EXPECT_TRUE does not
// end the test, so the caller still gets the null pointer back.
std::shared_ptr<const AnimatorController> parse(const std::string& json) {
    std::vector<std::string> errors;
    auto c = AnimatorController::from_json(json, "test", &errors);
    EXPECT_TRUE(c) << (errors.empty() ? std::string("no error text") : errors.front());
    return c;
}

class AnimStateTest : public test::WorldTest {
protected:
    // Each call adds another object to the same world and nothing here removes it. In the table
    // tests the Animators of earlier cases are therefore still there while a later case steps, and
    // each case has to check only its own reference.
    Animator& make(const std::string& json) {
        Object& o = world->create_object("Animated");
        Animator& a = o.add_component<Animator>();
        a.set_controller(parse(json));
        return a;
    }
    // During a blend this is still the state being left; the one being entered comes from
    // get_next_state_info().
    std::string current(Animator& a, int layer = 0) { return a.get_current_state_info(layer).name; }
};

// A (looping) → B under one condition on parameter "p".
std::string one_condition(const std::string& param_decl, const std::string& condition) {
    // The transition has neither an exit time nor a duration, so the condition alone decides and
    // the switch is complete after the one step in which it holds. B has no way out, so a wrong
    // switch during the hold phase cannot undo itself before the check.
    return R"({"parameters": [)" + param_decl + R"(],
      "layers": [{"name": "Base", "states": [
        {"name": "A", "loop": true, "transitions": [{"to": "B", "conditions": [)" + condition + R"(]}]},
        {"name": "B"}]}]})";
}

// Greater and less are strict, so their hold values sit on the threshold itself: 0.5 must not pass
// "greater 0.5", while 0.51 must. The integer rows do the same with 2 against 2.
TEST_F(AnimStateTest, EachConditionKindGatesItsTransition) {
    struct Case {
        const char* label;
        std::string decl, condition;
        std::function<void(Animator&)> hold, pass;
    };
    const Case cases[] = {
        {"float greater", R"({"name": "p", "type": "float"})", R"({"parameter": "p", "mode": "greater", "value": 0.5})",
         [](Animator& a) { a.set_float("p", 0.5f); }, [](Animator& a) { a.set_float("p", 0.51f); }},
        {"float less", R"({"name": "p", "type": "float", "default": 1})",
         R"({"parameter": "p", "mode": "less", "value": 0.5})", [](Animator& a) { a.set_float("p", 0.5f); },
         [](Animator& a) { a.set_float("p", 0.49f); }},
        {"int greater", R"({"name": "p", "type": "int"})", R"({"parameter": "p", "mode": "greater", "value": 2})",
         [](Animator& a) { a.set_integer("p", 2); }, [](Animator& a) { a.set_integer("p", 3); }},
        {"int less", R"({"name": "p", "type": "int", "default": 5})",
         R"({"parameter": "p", "mode": "less", "value": 2})", [](Animator& a) { a.set_integer("p", 2); },
         [](Animator& a) { a.set_integer("p", 1); }},
        {"int equals", R"({"name": "p", "type": "int"})", R"({"parameter": "p", "mode": "equals", "value": 3})",
         [](Animator& a) { a.set_integer("p", 2); }, [](Animator& a) { a.set_integer("p", 3); }},
        {"int not_equals", R"({"name": "p", "type": "int"})",
         R"({"parameter": "p", "mode": "not_equals", "value": 0})", [](Animator& a) { a.set_integer("p", 0); },
         [](Animator& a) { a.set_integer("p", -1); }},
        {"bool if", R"({"name": "p", "type": "bool"})", R"({"parameter": "p", "mode": "if"})",
         [](Animator& a) { a.set_bool("p", false); }, [](Animator& a) { a.set_bool("p", true); }},
        {"bool if_not", R"({"name": "p", "type": "bool", "default": true})", R"({"parameter": "p", "mode": "if_not"})",
         [](Animator& a) { a.set_bool("p", true); }, [](Animator& a) { a.set_bool("p", false); }},
        {"trigger", R"({"name": "p", "type": "trigger"})", R"({"parameter": "p", "mode": "trigger"})",
         [](Animator& a) { a.reset_trigger("p"); }, [](Animator& a) { a.set_trigger("p"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Animator& a = make(one_condition(c.decl, c.condition));
        // The hold value goes in before the first step, so the parameter's declared default does
        // not decide the outcome.
        c.hold(a);
        step(3);
        EXPECT_EQ(current(a), "A");
        c.pass(a);
        step(1);
        EXPECT_EQ(current(a), "B");
    }
}

TEST_F(AnimStateTest, ExitTimesOpenTheTransitionAtTheirPoint) {
    struct Case {
        const char* label;
        bool loop;
        // Counted in lengths of the state, not in seconds. A is 1 s long here, so both give the
        // same number, and 2.25 means a quarter into the third loop.
        float exit_time;
        float condition_at;  // seconds at which the bool turns true; < 0: no condition
        float switch_at;     // expected seconds
    };
    // In the two late rows the bool turns true at 0.7 s, after the exit point at 0.5. A loop has
    // to come round to that point again, at 1.5 s, but a one-shot has no further round and leaves
    // at once.
    const Case cases[] = {
        {"one-shot, exit only", false, 0.5f, -1.0f, 0.5f},
        {"loop, exit only", true, 0.5f, -1.0f, 0.5f},
        {"loop, exit past 1", true, 2.25f, -1.0f, 2.25f},
        {"loop, condition late: next loop's exit point", true, 0.5f, 0.7f, 1.5f},
        {"one-shot, condition late: at once, past the exit", false, 0.5f, 0.7f, 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // The fragment carries its own trailing comma, so the JSON stays valid whether or not the
        // conditions are there.
        std::string conditions = c.condition_at >= 0 ? R"("conditions": [{"parameter": "go", "mode": "if"}],)" : "";
        Animator& a = make(R"({"parameters": [{"name": "go", "type": "bool"}],
          "layers": [{"states": [
            {"name": "A", "length": 1, "loop": )" + std::string(c.loop ? "true" : "false") +
                           R"(, "transitions": [{"to": "B", )" + conditions + R"( "exit_time": )" +
                           std::to_string(c.exit_time) + R"(}]},
            {"name": "B"}]}]})");
        float switched = -1.0f;
        // 240 frames are 4 s, well past the latest expected switch at 2.25 s. If B is never
        // reached, switched stays at -1 and the check below fails instead of the loop running on.
        for (int f = 1; f <= 240 && switched < 0; ++f) {
            // f * dt is the time at the end of the coming step, so the bool is set before that
            // step and the frame that reaches condition_at already sees it.
            if (c.condition_at >= 0 && f * dt >= c.condition_at) a.set_bool("go", true);
            step(1);
            if (current(a) == "B") switched = f * dt;
        }
        // A switch can only be seen at a frame's end, so one and a half frames, 0.025 s, are
        // allowed either way.
        EXPECT_NEAR(switched, c.switch_at, 1.5f * dt);
    }
}

TEST_F(AnimStateTest, AnyStateTransitionsComeFirstAndMayRestartTheirTarget) {
    struct Case {
        bool to_self;
        bool restarts;
    };
    for (const Case c : {Case{false, false}, Case{true, true}}) {
        SCOPED_TRACE(c.to_self ? "can_transition_to_self" : "no transition to self");
        Animator& a = make(R"({"parameters": [{"name": "hit", "type": "trigger"}, {"name": "walk", "type": "bool"}],
          "layers": [{"states": [
            {"name": "Idle", "loop": true, "transitions": [{"to": "Walk", "conditions": [{"parameter": "walk", "mode": "if"}]}]},
            {"name": "Walk", "loop": true},
            {"name": "Hurt", "length": 2}],
            "any_state": [{"to": "Hurt", "conditions": [{"parameter": "hit", "mode": "trigger"}],
                           "can_transition_to_self": )" +
                           std::string(c.to_self ? "true" : "false") + "}]}]}");
        // Both hold at once: the any-state transition wins.
        a.set_bool("walk", true);
        // The trigger is used up by the transition that wins. The walk bool stays true, but it has
        // no further effect because Hurt has no transitions of its own.
        a.set_trigger("hit");
        step(1);
        EXPECT_EQ(current(a), "Hurt");
        EXPECT_FALSE(a.get_trigger("hit"));
        // 30 frames are 0.5 s, a quarter of Hurt's 2 s. That is far enough from zero to tell a
        // restart, below 0.05, from a state that simply played on.
        step(30);
        float before = a.get_current_state_info(0).normalized_time;
        ASSERT_GT(before, 0.2f);
        a.set_trigger("hit");
        step(1);
        EXPECT_EQ(current(a), "Hurt");
        float after = a.get_current_state_info(0).normalized_time;
        if (c.restarts) {
            EXPECT_LT(after, 0.05f);
            EXPECT_FALSE(a.get_trigger("hit"));
        } else {
            EXPECT_GT(after, before);
            EXPECT_TRUE(a.get_trigger("hit")) << "an unused trigger stays set";
        }
    }
}

// Both transitions wait on the same trigger, one through mode "if" and one through mode "trigger",
// and either mode has to clear it when its transition is taken.
TEST_F(AnimStateTest, TriggerIsConsumedByTheTransitionThatTakesIt) {
    Animator& a = make(R"({"parameters": [{"name": "go", "type": "trigger"}],
      "layers": [{"states": [
        {"name": "A", "loop": true, "transitions": [{"to": "B", "conditions": [{"parameter": "go", "mode": "if"}]}]},
        {"name": "B", "loop": true, "transitions": [{"to": "C", "conditions": [{"parameter": "go", "mode": "trigger"}]}]},
        {"name": "C"}]}]})");
    a.set_trigger("go");
    EXPECT_TRUE(a.get_trigger("go"));
    step(1);
    EXPECT_EQ(current(a), "B");
    EXPECT_FALSE(a.get_trigger("go"));
    // B's own transition is checked during these frames, so a trigger left set by the first switch
    // would show up here as C.
    step(10);
    EXPECT_EQ(current(a), "B") << "one set_trigger moves one transition";
    a.set_trigger("go");
    step(1);
    EXPECT_EQ(current(a), "C");
}

// Neither layer has transitions, so states change only through play() and cross_fade(). Open runs
// at its own speed times the "speed" parameter: 1.5 with the default of 1.
const char* door = R"({"parameters": [{"name": "estado", "type": "int"}, {"name": "speed", "type": "float", "default": 1}],
  "layers": [
    {"name": "Base", "default_state": "Closed", "states": [
      {"name": "Closed", "loop": true, "tag": "rest"},
      {"name": "Open", "length": 0.8, "speed": 1.5, "speed_parameter": "speed", "tag": "moving"},
      {"name": "Shut", "length": 0.5}]},
    {"name": "Hands", "weight": 0.5, "states": [{"name": "Empty", "loop": true}, {"name": "Wave", "length": 2}]}]})";

// No step lies between play() and the query, so the new state must be current at once. With layer
// -1 the state is found by name alone, which is how Wave is reached on layer 1. The length
// reported for Open is the plain 0.8 s, not divided by its speed.
TEST_F(AnimStateTest, PlayIsVisibleToTheNextQuery) {
    struct Case {
        const char* label;
        const char* state;
        int layer;
        float time;
        const char* expect_name;
        float expect_length, expect_time;
        int query_layer;
    };
    // Negative infinity stands for "no time given"; a state that was not current then starts at 0.
    const float keep = -std::numeric_limits<float>::infinity();
    const Case cases[] = {
        {"by name", "Open", -1, keep, "Open", 0.8f, 0.0f, 0},
        {"with a time", "Open", 0, 0.25f, "Open", 0.8f, 0.25f, 0},
        {"layer-qualified", "Base.Shut", -1, keep, "Shut", 0.5f, 0.0f, 0},
        {"other layer", "Wave", -1, keep, "Wave", 2.0f, 0.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Animator& a = make(door);
        step(5);
        a.play(c.state, c.layer, c.time);
        AnimatorStateInfo i = a.get_current_state_info(c.query_layer);
        EXPECT_EQ(i.name, c.expect_name);
        EXPECT_TRUE(i.is_name(c.expect_name));
        EXPECT_FLOAT_EQ(i.length, c.expect_length);
        EXPECT_FLOAT_EQ(i.normalized_time, c.expect_time);
    }
}

TEST_F(AnimStateTest, PlayKeepsACurrentStatesTimeUnlessGivenOne) {
    Animator& a = make(door);
    // Closed names no length and its normalized time grows by 1 per second, so 30 frames bring it
    // to about 0.5.
    step(30);
    float t = a.get_current_state_info(0).normalized_time;
    ASSERT_GT(t, 0.4f);
    // Playing the state that is already current without a time does not restart it; only an
    // explicit 0 does.
    a.play("Closed");
    EXPECT_FLOAT_EQ(a.get_current_state_info(0).normalized_time, t);
    a.play("Closed", 0, 0.0f);
    EXPECT_FLOAT_EQ(a.get_current_state_info(0).normalized_time, 0.0f);
}

TEST_F(AnimStateTest, StateInfoReportsTagSpeedAndLoop) {
    Animator& a = make(door);
    // Nothing has been stepped yet, and the default state can already be queried.
    AnimatorStateInfo closed = a.get_current_state_info(0);
    EXPECT_TRUE(closed.is_tag("rest"));
    EXPECT_TRUE(closed.loop);
    // Open's own 1.5 times a parameter of 2 gives the speed of 3 expected below.
    a.set_float("speed", 2.0f);
    a.play("Open");
    AnimatorStateInfo open = a.get_current_state_info(0);
    EXPECT_TRUE(open.is_tag("moving"));
    EXPECT_FALSE(open.is_tag("rest"));
    EXPECT_FALSE(open.loop);
    EXPECT_FLOAT_EQ(open.speed, 3.0f);
    // A state answers to its bare name and to its name with the layer in front.
    EXPECT_TRUE(open.is_name("Base.Open"));
    // 0.4 s at 3x over a 0.8 s state: 1.5, and a one-shot keeps counting past 1.
    step(24);
    EXPECT_NEAR(a.get_current_state_info(0).normalized_time, 1.5f, 0.01f);
}

TEST_F(AnimStateTest, UnknownStatesAndParametersAreLoggedOnceAndIgnored) {
    Animator& a = make(door);
    a.play("Nowhere");
    a.play("Nowhere");
    EXPECT_EQ(a.get_current_state_info(0).name, "Closed");
    a.set_bool("ghost", true);
    a.set_bool("ghost", true);
    EXPECT_FALSE(a.get_bool("ghost"));
    // A setter of the wrong kind must leave the value alone and log the parameter's real kind.
    a.set_bool("estado", true);  // an int, not a bool
    EXPECT_EQ(a.get_integer("estado"), 0);
    int nowhere = 0, ghost = 0, kind = 0;
    for (const auto& l : log::captured()) {
        // Each comparison adds 0 or 1, so the totals count matching lines and show that the
        // repeated calls added none.
        nowhere += l.text.find("\"Nowhere\"") != std::string::npos;
        ghost += l.text.find("\"ghost\"") != std::string::npos;
        kind += l.text.find("\"estado\" is of kind int") != std::string::npos;
    }
    EXPECT_EQ(nowhere, 1);
    EXPECT_EQ(ghost, 1);
    EXPECT_EQ(kind, 1);
}

TEST_F(AnimStateTest, CrossFadeBlendsBothStatesThenSettles) {
    Animator& a = make(door);
    a.cross_fade("Shut", 0.5f);
    EXPECT_TRUE(a.is_in_transition(0));
    EXPECT_EQ(current(a), "Closed");
    EXPECT_EQ(a.get_next_state_info(0).name, "Shut");
    // Half of the 0.5 s fade. Closed gains 0.25 in that time, while Shut, only 0.5 s long, gets to
    // 0.5.
    step(15);  // 0.25 s
    EXPECT_NEAR(a.transition_progress(0), 0.5f, 0.02f);
    EXPECT_NEAR(a.get_current_state_info(0).normalized_time, 0.25f, 0.01f);
    EXPECT_NEAR(a.get_next_state_info(0).normalized_time, 0.5f, 0.01f) << "the next state advances too";
    // 31 frames in all, one more than the 30 that make up 0.5 s, so rounding cannot leave the fade
    // just short of its end.
    step(16);
    EXPECT_FALSE(a.is_in_transition(0));
    EXPECT_EQ(current(a), "Shut");
    EXPECT_FALSE(a.get_next_state_info(0).valid());
}

// Six frames are 0.1 s, a fifth of the fade, so Closed still weighs 0.8 and stays the source.
// After 24 frames the fade is at 0.8 and Shut takes over as source. Either way the new fade to
// Open begins at progress 0.
TEST_F(AnimStateTest, InterruptedCrossFadeBlendsFromTheHeavierState) {
    struct Case {
        int frames;  // into a 0.5 s fade Closed → Shut
        const char* from_after;
    };
    for (const Case c : {Case{6, "Closed"}, Case{24, "Shut"}}) {
        SCOPED_TRACE(c.frames);
        Animator& a = make(door);
        a.cross_fade("Shut", 0.5f);
        step(c.frames);
        a.cross_fade("Open", 0.2f);
        EXPECT_EQ(current(a), c.from_after);
        EXPECT_EQ(a.get_next_state_info(0).name, "Open");
        EXPECT_FLOAT_EQ(a.transition_progress(0), 0.0f);
    }
}

TEST_F(AnimStateTest, TransitionDurationsFromDataBlendAndAtMostOneStartsPerFrame) {
    Animator& a = make(R"({"parameters": [{"name": "go", "type": "bool"}],
      "layers": [{"states": [
        {"name": "A", "loop": true, "transitions": [{"to": "B", "duration": 0.25, "conditions": [{"parameter": "go", "mode": "if"}]}]},
        {"name": "B", "loop": true, "transitions": [{"to": "C", "conditions": [{"parameter": "go", "mode": "if"}]}]},
        {"name": "C", "loop": true}]}]})");
    a.set_bool("go", true);
    // The first step only starts the blend, so A is still current and B is next.
    step(1);
    EXPECT_TRUE(a.is_in_transition(0));
    EXPECT_EQ(current(a), "A");
    EXPECT_EQ(a.get_next_state_info(0).name, "B");
    int frames = 0;
    // The cap keeps a blend that never ends from hanging the test; the frame count below then
    // fails.
    while (a.is_in_transition(0) && frames < 100) {
        step(1);
        ++frames;
    }
    EXPECT_NEAR(frames, 15, 1) << "0.25 s of blending";
    EXPECT_EQ(current(a), "B") << "no second transition in the frame the blend ended";
    // The bool has been true all along, so B leaves on the very next frame, and without a duration
    // it is in C straight away.
    step(1);
    EXPECT_EQ(current(a), "C");
}

TEST_F(AnimStateTest, DisabledOrInactiveAnimatorsDoNotAdvance) {
    struct Case {
        const char* label;
        std::function<void(Animator&)> stop, resume;
    };
    const Case cases[] = {
        {"disabled", [](Animator& a) { a.set_enabled(false); }, [](Animator& a) { a.set_enabled(true); }},
        {"inactive object", [](Animator& a) { a.object().set_active(false); },
         [](Animator& a) { a.object().set_active(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Animator& a = make(door);
        step(6);
        float t = a.get_current_state_info(0).normalized_time;
        c.stop(a);
        // If time ran on while stopped, these frames would add about 0.5 to the normalized time.
        step(30);
        EXPECT_FLOAT_EQ(a.get_current_state_info(0).normalized_time, t);
        c.resume(a);
        step(6);
        // Six frames add 0.1 to where the state stood, so the stopped time is not caught up on
        // resuming.
        EXPECT_NEAR(a.get_current_state_info(0).normalized_time, t + 0.1f, 0.01f);
    }
}

TEST_F(AnimStateTest, LayersAndParametersAreCounted) {
    Animator& a = make(door);
    EXPECT_EQ(a.layer_count(), 2);
    EXPECT_EQ(a.parameter_count(), 2);
    EXPECT_TRUE(a.has_state(1, "Wave"));
    EXPECT_FALSE(a.has_state(0, "Wave"));
    EXPECT_FLOAT_EQ(a.get_layer_weight(1), 0.5f);
    // Weights above 1 are cut to 1, and on layer 0 even a 0 has no effect.
    a.set_layer_weight(1, 2.0f);
    EXPECT_FLOAT_EQ(a.get_layer_weight(1), 1.0f);
    a.set_layer_weight(0, 0.0f);
    EXPECT_FLOAT_EQ(a.get_layer_weight(0), 1.0f) << "the base layer always weighs 1";
}

// Each message carries one string, either a name or a "name=value" pair that is converted to the
// parameter's kind, with spaces allowed around the equals sign. Nothing is stepped, so the values
// and the played state are read just as the messages left them.
TEST_F(AnimStateTest, SceneEventListsDriveTheAnimatorByName) {
    Animator& a = make(R"({"parameters": [{"name": "estado", "type": "int"}, {"name": "open", "type": "bool"},
        {"name": "push", "type": "float"}, {"name": "go", "type": "trigger"}],
      "layers": [{"states": [{"name": "A", "loop": true}, {"name": "B", "loop": true}]}]})");
    Object& o = a.object();
    EXPECT_TRUE(o.send_message("set_parameter", Value("estado=4")));
    EXPECT_TRUE(o.send_message("set_parameter", Value("push = 0.75")));
    EXPECT_TRUE(o.send_message("set_bool_true", Value("open")));
    // Message names work in this spelling as well as in the lower-case one with underscores.
    EXPECT_TRUE(o.send_message("SetTrigger", Value("go")));
    EXPECT_TRUE(o.send_message("play", Value("B")));
    EXPECT_EQ(a.get_integer("estado"), 4);
    EXPECT_FLOAT_EQ(a.get_float("push"), 0.75f);
    EXPECT_TRUE(a.get_bool("open"));
    EXPECT_TRUE(a.get_trigger("go"));
    EXPECT_EQ(current(a), "B");
    EXPECT_TRUE(o.send_message("set_bool_false", Value("open")));
    EXPECT_TRUE(o.send_message("reset_trigger", Value("go")));
    EXPECT_FALSE(a.get_bool("open"));
    EXPECT_FALSE(a.get_trigger("go"));
    // "open" is not a number, so the integer keeps its 4 and the text as given goes to the log.
    o.send_message("set_parameter", Value("estado=open"));
    EXPECT_EQ(a.get_integer("estado"), 4);
    EXPECT_TRUE(log::contains("estado=open"));
}

}  // namespace
