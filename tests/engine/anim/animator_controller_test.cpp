// Controller files: what the loader accepts, what it rejects and how it says so; name lookup from assets.
#include "engine/anim/animator.h"
#include "engine/anim/animator_controller.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "support/world_fixture.h"
#include "support/sanitized.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace engine;

namespace {

// One door controller uses each kind of entry, with its events and rotation keys written out of
// time order. The checks then follow names turned into indices, defaults, sorting and flags that
// the loader derives.
TEST(AnimatorControllerTest, ParsesEveryPart) {
    log::set_console(false);
    std::vector<std::string> errors;
    auto c = AnimatorController::from_json(R"({"name": "door",
      "parameters": [{"name": "estado", "type": "int", "default": 2}, {"name": "speed", "type": "float", "default": 1.1},
                     {"name": "open", "type": "bool", "default": true}, {"name": "kick", "type": "trigger"}],
      "layers": [{"name": "Base", "default_state": "Shut", "states": [
          {"name": "Open", "tag": "t", "length": 0.8, "speed": 2, "speed_parameter": "speed", "loop": true,
           "root_motion": {"velocity": [0, 0, 1], "angular": [0, 45, 0]},
           "tracks": [{"path": "Leaf", "rotation": [{"time": 1, "value": [0, 90, 0]}, {"time": 0, "value": [0, 0, 0]}]},
                      {"path": "Knob", "position": [{"time": 0, "value": [0, 0, 0]}]}],
           "events": [{"time": 0.9, "method": "B"}, {"time": 0.1, "method": "A", "int": 3}],
           "transitions": [{"to": "Shut", "exit_time": 0.75, "duration": 0.2, "offset": 0.1}]},
          {"name": "Shut", "tracks": [{"path": "Leaf", "rotation": [{"time": 0, "value": [0, 0, 0]}]}],
           "transitions": [{"to": "Open", "conditions": [{"parameter": "kick", "mode": "if"},
                                                          {"parameter": "estado", "mode": "not_equals", "value": 0}]}]}],
        "any_state": [{"to": "Shut", "can_transition_to_self": true,
                       "conditions": [{"parameter": "open", "mode": "false"}]}]}]})",
                                           "door", &errors);
    // Must stop the test here, since everything below dereferences c. The message looks at errors
    // only when there is one, as front() on an empty vector is undefined.
    ASSERT_TRUE(c) << (errors.empty() ? "" : errors.front());
    ASSERT_EQ(c->parameters.size(), 4u);
    EXPECT_EQ(c->parameters[0].default_int, 2);
    EXPECT_FLOAT_EQ(c->parameters[1].default_float, 1.1f);
    EXPECT_TRUE(c->parameters[2].default_bool);
    ASSERT_EQ(c->layers.size(), 1u);
    const AnimLayer& l = c->layers[0];
    // "Shut" is named as the default and is the second state in the list, so the name resolves to
    // index 1. Had the default_state key been ignored in favour of the first state, this would be
    // 0.
    EXPECT_EQ(l.default_state, 1);
    const AnimState& open = l.states[0];
    EXPECT_EQ(open.tag, "t");
    EXPECT_FLOAT_EQ(open.length, 0.8f);
    // The state's "speed_parameter" is stored as an index into parameters: "speed" is the second
    // one declared. The plain "speed": 2 beside it is a separate key.
    EXPECT_EQ(open.speed_parameter, 1);
    EXPECT_TRUE(open.loop);
    EXPECT_EQ(open.root_angular, Vec3(0, 45, 0));
    ASSERT_EQ(open.events.size(), 2u);
    EXPECT_EQ(open.events[0].method, "A") << "events are sorted by time";
    EXPECT_EQ(open.events[0].int_value, 3);
    EXPECT_FLOAT_EQ(open.tracks[0].rotation[0].time, 0.0f) << "keys are sorted by time";
    // "Leaf" is animated in both states and "Knob" in one, which makes three tracks but two paths.
    // Leaf is met first and gets index 0, Knob gets 1.
    ASSERT_EQ(c->track_paths.size(), 2u) << "one entry per distinct path";
    // These flags belong to a path, not to a track: Leaf has only rotation keys and Knob only
    // position keys.
    EXPECT_TRUE(c->path_has_rotation[0]);
    EXPECT_FALSE(c->path_has_position[0]);
    EXPECT_TRUE(c->path_has_position[1]);
    const AnimTransition& exit = open.transitions[0];
    EXPECT_TRUE(exit.has_exit_time) << "an exit time implies has_exit_time";
    EXPECT_FLOAT_EQ(exit.exit_time, 0.75f);
    EXPECT_FLOAT_EQ(exit.duration, 0.2f);
    EXPECT_FLOAT_EQ(exit.offset, 0.1f);
    const AnimTransition& cond = l.states[1].transitions[0];
    // The counterpart of the check above: a transition with conditions and no "exit_time" must not
    // wait for one.
    EXPECT_FALSE(cond.has_exit_time);
    ASSERT_EQ(cond.conditions.size(), 2u);
    EXPECT_EQ(cond.conditions[0].mode, AnimConditionMode::trigger) << "\"if\" on a trigger tests the trigger";
    ASSERT_EQ(l.any_state.size(), 1u);
    EXPECT_TRUE(l.any_state[0].can_transition_to_self);
    EXPECT_EQ(l.any_state[0].conditions[0].mode, AnimConditionMode::if_false);
}

// A minimal valid controller with one piece swapped in.
std::string base(const std::string& params, const std::string& open_extra, const std::string& layer_extra = "") {
    // The pieces are pasted in as raw text, so their commas matter: open_extra follows the name of
    // "Open" and has to start with a comma, layer_extra stands before "states" and has to end with
    // one, and params is the inside of the array. With the two extras empty the result has the
    // states Closed and Open and no transitions.
    return R"({"parameters": [)" + params + R"(], "layers": [{"name": "Base", )" + layer_extra + R"("states": [
        {"name": "Closed"}, {"name": "Open")" + open_extra + "}]}]}";
}

// Parameters are found by name through a table: every declared name gives its own index and
// nothing else does, whatever its length, and names alike in length and in their first, middle and
// last letters (which share a slot) or alike but for one letter are told apart.
TEST(AnimatorControllerTest, ParametersAreFoundByTheirWholeName) {
    log::set_console(false);
    // "aXbYa" and "aZbWa" agree in length and in first, middle and last letter, as do
    // "RotarCaminarCorrer" and "RotarCaminarXorrer". Only a comparison of the whole name can
    // separate such pairs. The others differ in one letter, in case, in length by one, or hold a
    // space or non-ASCII letters.
    const std::vector<std::string> names = {
        "a", "ab", "abc", "abcd", "abcde", "abXde", "aXbYa", "aZbWa", "abcdefg", "abcdefgh", "abcdefgH", "Abcdefgh",
        "abcdefghi", "abcdefgXi", "RotarCaminarCorrer", "RotarCaminarCorrez", "RotarCaminarXorrer", "UsarManoDerecha",
        "UsarManoIzquierda", "0123456789abcdef", "0123456789abcdeX", "0123456789abcdef0", "x y", "x-y", "ñandú"};
    // Declares the names in list order, so a parameter's expected index is simply its position in
    // names.
    std::string json = R"({"parameters": [)";
    for (std::size_t i = 0; i < names.size(); ++i)
        json += (i ? ", " : "") + std::string(R"({"name": ")") + names[i] + R"(", "type": "int"})";
    json += R"(], "layers": [{"states": [{"name": "s"}]}]})";
    std::vector<std::string> errors;
    auto c = AnimatorController::from_json(json, "names", &errors);
    ASSERT_TRUE(c) << (errors.empty() ? "" : errors.front());
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_EQ(c->find_parameter(names[i]), static_cast<int>(i)) << names[i];
    // Views into a longer text end where their size says.
    const std::string text = "UsarManoDerechaX";
    const int derecha = static_cast<int>(std::find(names.begin(), names.end(), "UsarManoDerecha") - names.begin());
    // The first 15 characters are exactly "UsarManoDerecha", but the text goes on with an X. A
    // lookup that ran on to the terminating zero instead of using the view's size would miss it.
    EXPECT_EQ(c->find_parameter(std::string_view(text).substr(0, 15)), derecha);
    // Near misses for the names above. "aYbYa" has the length and the first, middle and last
    // letters of two declared names, so it reaches an occupied slot and must still be refused.
    // Others are one letter short or long, change case, or add a trailing space; the empty name
    // must give -1 too.
    for (const char* missing : {"", "b", "abce", "abXdf", "aXbYb", "aYbYa", "abcdefgi", "abcdefghj", "abcdefg ",
                                "RotarCaminarCorre", "RotarCaminarCorrerr", "rotarCaminarCorrer", "UsarManoIzquierdA",
                                "0123456789abcdeY", "0123456789abcdef1", "x_y", "ñandu"})
        EXPECT_EQ(c->find_parameter(missing), -1) << missing;
}

// Each case holds one mistake, and the loader has to return no controller and report an error that
// names the place as well as the problem. The fragments in expect are the parts of that message a
// person needs to find the entry in a file: layer, state, transition number, key and offending
// value.
TEST(AnimatorControllerTest, RejectsBadDataNamingWhereItIs) {
    log::set_console(false);
    struct Case {
        const char* label;
        std::string json;
        std::vector<std::string> expect;  // all in one error line
    };
    // A valid parameter for the cases to build on, so that the only thing wrong in each is the
    // mistake its label names. It is a bool, which is why the mode "equals" does not fit it.
    const std::string flag = R"({"name": "flag", "type": "bool"})";
    const Case cases[] = {
        {"bad JSON", R"({"layers": [)", {"animator controller \"broken\"", "bad JSON"}},
        // A number beyond a double is the parser's out_of_range, not its parse_error: found by fuzzing.
        {"number out of range", "1e309", {"animator controller \"broken\"", "bad JSON", "number overflow"}},
        {"unknown target state", base(flag, R"(, "transitions": [{"to": "Nowhere", "exit_time": 1}])"),
         {"layer \"Base\", state \"Open\", transition 0", "key \"to\"", "unknown target state \"Nowhere\""}},
        {"unknown parameter in a condition",
         base(flag, R"(, "transitions": [{"to": "Closed", "conditions": [{"parameter": "ghost", "mode": "if"}]}])"),
         {"state \"Open\", transition 0, condition 0", "key \"parameter\"", "unknown parameter \"ghost\""}},
        {"unknown state key", base(flag, R"(, "lenght": 2)"), {"state \"Open\"", "key \"lenght\"", "unknown key"}},
        {"unknown top-level key", R"({"paramaters": [], "layers": [{"states": [{"name": "A"}]}]})",
         {"key \"paramaters\"", "unknown key"}},
        {"unknown transition key",
         base(flag, R"(, "transitions": [{"to": "Closed", "exit_time": 1, "blend": 0.2}])"),
         {"state \"Open\", transition 0", "key \"blend\""}},
        {"mode that does not fit the parameter",
         base(flag, R"(, "transitions": [{"to": "Closed", "conditions": [{"parameter": "flag", "mode": "equals", "value": 1}]}])"),
         {"condition 0", "does not apply to parameter \"flag\""}},
        {"unknown mode",
         base(flag, R"(, "transitions": [{"to": "Closed", "conditions": [{"parameter": "flag", "mode": "maybe"}]}])"),
         {"key \"mode\"", "unknown mode \"maybe\""}},
        {"unknown default state", base(flag, "", R"("default_state": "Gone", )"),
         {"layer \"Base\"", "key \"default_state\"", "unknown state \"Gone\""}},
        {"transition that can never be taken", base(flag, R"(, "transitions": [{"to": "Closed"}])"),
         {"state \"Open\", transition 0", "needs conditions or an exit time"}},
        {"event with two arguments",
         base(flag, R"(, "events": [{"time": 0.5, "method": "M", "int": 1, "string": "x"}])"),
         {"state \"Open\", event 0", "at most one argument"}},
        {"event time out of range", base(flag, R"(, "events": [{"time": 1.5, "method": "M"}])"),
         {"event 0", "key \"time\"", "within 0..1"}},
        {"unknown parameter type", base(R"({"name": "p", "type": "double"})", ""),
         {"parameter \"p\"", "key \"type\"", "unknown type \"double\""}},
        {"unknown speed parameter", base(flag, R"(, "speed_parameter": "fast")"),
         {"state \"Open\"", "key \"speed_parameter\"", "unknown parameter \"fast\""}},
        {"any-state target unknown", base(flag, "", R"("any_state": [{"to": "Up", "exit_time": 1}], )"),
         {"any-state transition 0", "unknown target state \"Up\""}},
        {"to-self outside any-state",
         base(flag, R"(, "transitions": [{"to": "Closed", "exit_time": 1, "can_transition_to_self": true}])"),
         {"key \"can_transition_to_self\"", "only any-state"}},
        {"duplicate state", R"({"layers": [{"states": [{"name": "A"}, {"name": "A"}]}]})",
         {"state \"A\"", "declared twice"}},
        {"track key out of range",
         base(flag, R"(, "tracks": [{"path": "Leaf", "rotation": [{"time": 2, "value": [0, 90, 0]}]}])"),
         {"track 0, rotation key 0", "within 0..1"}},
        {"track value not a vector",
         base(flag, R"(, "tracks": [{"path": "Leaf", "position": [{"time": 0, "value": 3}]}])"),
         {"position key 0", "key \"value\"", "3 numbers"}},
        {"no layers", R"({"parameters": []})", {"at least one layer"}},
        {"wrong value type", base(flag, R"(, "loop": "yes")"), {"key \"loop\"", "expected a bool"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Without this, the log check at the end of the loop could be satisfied by the error of an
        // earlier case, since every case uses the name "broken".
        log::clear_captured();
        std::vector<std::string> errors;
        auto controller = AnimatorController::from_json(c.json, "broken", &errors);
        EXPECT_FALSE(controller);
        // Guards front() below. A failed ASSERT leaves the whole test, so the cases after it are
        // not tried.
        ASSERT_FALSE(errors.empty());
        // Some single error must contain all the fragments. Fragments spread over several lines do
        // not count, as a reader could not tell that they belong together.
        bool found = false;
        for (const std::string& e : errors) {
            bool all = true;
            for (const std::string& s : c.expect) all = all && e.find(s) != std::string::npos;
            found = found || all;
        }
        EXPECT_TRUE(found) << "first error: " << errors.front();
        // The error has to reach the log as well as the caller's vector, and at error level.
        EXPECT_TRUE(log::contains("animator controller \"broken\"", log::Level::error));
    }
}

// A world whose assets folder is a scratch directory holding controller files.
class ControllerFilesTest : public test::WorldTest {
protected:
    // Writes the controller files first and then builds a world on that folder, so that the tests
    // load them by name through the normal assets path.
    void SetUp() override {
        test::WorldTest::SetUp();
        // The test's name and the process id make the folder unique, so tests running at the same
        // time in separate processes do not overwrite or delete each other's files.
        dir = std::filesystem::temp_directory_path() /
              ("candlelight_anim_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
               "_" + std::to_string(::getpid()));
        // Creates dir and its subfolder in one call. It must come before the first write, because
        // an ofstream does not create missing folders.
        std::filesystem::create_directories(dir / "animators");
        write("door_test", R"({"parameters": [{"name": "estado", "type": "int"}], "layers": [{"states": [
            {"name": "Closed", "loop": true, "transitions": [{"to": "Open", "conditions": [{"parameter": "estado", "mode": "equals", "value": 1}]}]},
            {"name": "Open", "length": 0.5, "tracks": [{"path": "Leaf", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 90, 0]}]}]}]}]})");
        // Well-formed JSON whose only state has a transition to "B", which is not declared.
        write("broken", R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "exit_time": 1}]}]}]})");
        // Destroys the old world before the new one is built. Assigning alone would construct the
        // second while the first was still alive.
        world.reset();
        engine::WorldConfig cfg;
        cfg.assets = dir;
        world = std::make_unique<World>(cfg);
    }
    // The base fixture is torn down first, and the folder its world was using is removed after
    // that.
    void TearDown() override {
        test::WorldTest::TearDown();
        std::filesystem::remove_all(dir);
    }
    void write(const std::string& name, const std::string& text) {
        // The stream is a temporary, destroyed at the end of the statement, so the file is flushed
        // and closed before anyone reads it.
        std::ofstream(dir / "animators" / (name + ".json")) << text;
    }
    // Two doors use the same controller, but extra_fields goes to DoorA alone and must start with
    // a comma. Only DoorA has the child "Leaf" that the door_test track turns, which lets a test
    // compare an altered animator with a plain one.
    std::string scene(const std::string& controller, const std::string& extra_fields = "") {
        return R"({"objects": [
            {"id": "a", "name": "DoorA", "components": [{"type": "Animator", "fields": {"controller": ")" +
               controller + "\"" + extra_fields + R"(}}],
             "children": [{"id": "leaf", "name": "Leaf"}]},
            {"id": "b", "name": "DoorB", "components": [{"type": "Animator", "fields": {"controller": ")" +
               controller + R"("}}]}]})";
    }
    // Scratch assets folder of the current test, set in SetUp and removed in TearDown.
    std::filesystem::path dir;
};

TEST_F(ControllerFilesTest, SceneAnimatorsShareTheNamedController) {
    ASSERT_TRUE(load(scene("door_test", R"(, "apply_root_motion": true, "speed": 2, "update_mode": "unscaled_time")")));
    Animator* a = world->find("DoorA")->get_component<Animator>();
    Animator* b = world->find("DoorB")->get_component<Animator>();
    ASSERT_TRUE(a && b);
    ASSERT_TRUE(a->has_controller());
    EXPECT_EQ(a->controller_data(), b->controller_data()) << "loaded once, shared";
    // Asking with the ".json" suffix must lead to the same object as the scene's bare name, not to
    // a second parse.
    EXPECT_EQ(a->controller_data(), world->system<AnimSystem>().controller("door_test.json"));
    EXPECT_EQ(a->controller_data()->name, "door_test");
    EXPECT_TRUE(a->apply_root_motion);
    EXPECT_FLOAT_EQ(a->speed, 2.0f);
    EXPECT_EQ(a->update_mode, AnimatorUpdateMode::unscaled_time);
    // DoorB was given no update_mode, so this shows both the default and that DoorA's fields did
    // not leak into it through the shared controller.
    EXPECT_EQ(b->update_mode, AnimatorUpdateMode::normal);

    // Meets the condition "estado equals 1" on DoorA only. One step is enough for the transition
    // from Closed to Open.
    a->set_integer("estado", 1);
    step(1);
    EXPECT_EQ(a->get_current_state_info(0).name, "Open");
    EXPECT_EQ(b->get_current_state_info(0).name, "Closed") << "parameters belong to each animator";
    step(15);  // 0.25 s at speed 2 through a 0.5 s state: its end
    // Looks the object up before taking its transform's address, so a missing Leaf fails the
    // assertion below instead of dereferencing null.
    Transform* leaf = world->find("Leaf") ? &world->find("Leaf")->transform() : nullptr;
    ASSERT_TRUE(leaf);
    // The rotation key at time 1 holds 90 degrees. A tolerance is needed because the angle comes
    // out of floating-point steps.
    EXPECT_NEAR(leaf->local_euler_angles().y, 90.0f, 0.01f);
}

TEST_F(ControllerFilesTest, LongControllerNamesLoadFromTheSceneField) {
    // Longer than a short-string buffer: the name must survive being reassigned to itself.
    const std::string name = "a-rather-long-controller-name-for-a-door";
    // Written after SetUp built the world, so this also needs controllers to be read when a scene
    // asks for them, not collected when the world is made.
    write(name, R"({"layers": [{"states": [{"name": "Closed", "loop": true}]}]})");
    ASSERT_TRUE(load(scene(name)));
    Animator* a = world->find("DoorA")->get_component<Animator>();
    ASSERT_TRUE(a && a->has_controller());
    EXPECT_EQ(a->controller, name);
    EXPECT_EQ(a->get_current_state_info(0).name, "Closed");
}

// A bad controller must not cost the scene: loading succeeds, the animator exists without a
// controller, and calls on it do nothing but log. One case is a file with an error in it, the
// other a file that is not there.
TEST_F(ControllerFilesTest, UnusableControllersAreLoggedAndLeaveTheAnimatorIdle) {
    struct Case {
        const char* controller;
        std::vector<std::string> expect;
    };
    const Case cases[] = {
        {"broken", {"\"broken.json\"", "state \"A\", transition 0", "unknown target state \"B\""}},
        {"missing", {"missing.json", "cannot read"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        // Both the searches and the count below must see only what this case logs.
        log::clear_captured();
        ASSERT_TRUE(load(scene(c.controller)));
        Animator* a = world->find("DoorA")->get_component<Animator>();
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->has_controller());
        for (const std::string& s : c.expect) EXPECT_TRUE(log::contains(s, log::Level::error)) << s;
        // Setting a parameter, playing a state and stepping all have to pass without a controller.
        // "A" is a state name in the broken file, so a partly loaded controller would show up as a
        // valid state below.
        a->set_bool("x", true);
        a->play("A");
        step(5);
        EXPECT_FALSE(a->get_current_state_info(0).valid());
        EXPECT_TRUE(log::contains("no controller"));
        // DoorA and DoorB both name the file. The comparison adds 1 for every log entry that
        // mentions it, so a report per animator would give 2.
        int file_errors = 0;
        for (const auto& l : log::captured())
            file_errors += l.text.find(std::string(c.controller) + ".json") != std::string::npos;
        EXPECT_EQ(file_errors, 1) << "two animators naming it, one report";
    }
}

// Unlike an unusable controller file, a bad field value makes the whole scene load fail. The scene
// text does not contain "unscaled_time", so finding it in the log means the message lists an
// accepted value.
TEST_F(ControllerFilesTest, BadUpdateModeIsASceneError) {
    EXPECT_FALSE(load(scene("door_test", R"(, "update_mode": "fast")")));
    EXPECT_TRUE(log::contains("update_mode"));
    EXPECT_TRUE(log::contains("unscaled_time"));
}

}  // namespace

// Every value of the shipped controllers swapped for one of another type, one at a time: each
// is refused with an error or taken, and the loader never throws or crashes. Deep nesting is refused.
TEST(AnimatorControllerTest, AnyValueOfTheWrongTypeIsAnErrorNotACrash) {
    log::set_console(false);
    // Needed only for the path of the shipped assets.
    World w;
    std::size_t tried = 0, refused = 0;
    for (const auto& entry : std::filesystem::directory_iterator(w.assets() / "animators")) {
        std::ifstream in(entry.path());
        const Json doc = Json::parse(in);
        // Flattening gives one entry per leaf, keyed by its JSON pointer, such as /layers/0/name.
        const Json flat = doc.flatten();
        std::vector<Json::json_pointer> spots;
        for (auto it = flat.begin(); it != flat.end(); ++it) {
            Json::json_pointer p(it.key());
            spots.push_back(p);
            // Adds the container around the leaf, here /layers/0, so that whole objects and arrays
            // are replaced too. It is added once for each leaf directly inside, and thus meets
            // several wrong values. An empty pointer is the document itself and has no parent.
            if (!p.empty()) spots.push_back(p.parent_pointer());
        }
        // Covers each JSON kind plus awkward numbers: 4294967304 does not fit 32 bits and would
        // turn into 8 if cut down to them, and 1e30 exceeds every standard integer type.
        const Json wrong[] = {5, "x", Json::object(), Json::array(), nullptr, true, -1, 4294967304LL, 1e30};
        // Under the sanitizers every seventh spot (seven and nine share no factor: each spot of a
        // kind still meets every wrong value across the files); every spot otherwise.
        const std::size_t stride = test_support::sanitized ? 7 : 1;
        // A stride of 7 over nine values takes them in the order 0, 7, 5, 3, 1, 8, 6, 4, 2 before
        // repeating, so none is left out.
        for (std::size_t i = 0; i < spots.size(); i += stride) {
            Json mutated = doc;
            // Each spot gets one of the nine values, picked by its position, in a fresh copy of
            // the document. The pick may happen to be of the right type, which is why a controller
            // may also be accepted.
            mutated[spots[i]] = wrong[i % std::size(wrong)];
            SCOPED_TRACE(entry.path().filename().string() + " " + spots[i].to_string());
            std::vector<std::string> errors;
            auto c = AnimatorController::from_json(mutated.dump(), entry.path().filename().string(), &errors);
            ++tried;
            if (!c) {
                ++refused;
                // A refusal must come with a reason. An exception escaping from_json would fail
                // the test by itself.
                EXPECT_FALSE(errors.empty());
            }
        }
    }
    // Keeps the test from passing on an empty folder. Under the sanitizers the bound is 100 / 7,
    // which is 14 in whole numbers.
    EXPECT_GT(tried, 100u / (test_support::sanitized ? 7 : 1));
    // A loader that quietly took nearly everything would pass the loop above but not this.
    EXPECT_GT(refused, tried / 4);
    // The brackets balance, so the text is proper JSON and only its depth is at fault. At 100000
    // levels, code that recursed once per level could exhaust the stack.
    std::string deep(100000, '[');
    deep += std::string(100000, ']');
    std::vector<std::string> errors;
    EXPECT_FALSE(AnimatorController::from_json(R"({"layers": )" + deep + "}", "deep", &errors));
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("deeper than 64"), std::string::npos) << errors.front();
}

// Files are kept parsed by path: read again unchanged they give the very same controller (or the
// same errors, logged again); rewritten, they are parsed anew.
TEST(AnimatorControllerTest, FilesReadAgainGiveWhatTheirTextGives) {
    log::set_console(false);
    const auto dir = std::filesystem::temp_directory_path() / ("candlelight_anim_reread_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / "door.json";
    // Truncates, so each call replaces the whole file. The temporary stream closes at once, and
    // the next load sees the full text.
    auto write = [&](const std::string& text) { std::ofstream(file, std::ios::trunc) << text; };
    // Counts log entries containing the text, not occurrences within an entry.
    auto count_logged = [](const std::string& needle) {
        int n = 0;
        for (const auto& l : log::captured()) n += l.text.find(needle) != std::string::npos;
        return n;
    };

    write(R"({"layers": [{"states": [{"name": "Closed"}]}]})");
    // Starts with an entry in it to show that a successful load empties the caller's vector. The
    // second load repeats this, because a result that is already kept must clear it as well.
    std::vector<std::string> errors{"stale"};
    auto first = AnimatorController::load_file(file, &errors);
    ASSERT_TRUE(first);
    EXPECT_TRUE(errors.empty());
    errors = {"stale"};
    auto again = AnimatorController::load_file(file, &errors);
    // Compares pointers, not contents.
    EXPECT_EQ(again, first) << "unchanged text: the same controller";
    EXPECT_TRUE(errors.empty());

    write(R"({"layers": [{"states": [{"name": "Open"}, {"name": "Shut"}]}]})");
    // The errors argument may be left out.
    auto changed = AnimatorController::load_file(file);
    ASSERT_TRUE(changed);
    EXPECT_NE(changed, first);
    ASSERT_EQ(changed->layers[0].states.size(), 2u);
    EXPECT_EQ(changed->layers[0].states[1].name, "Shut");
    EXPECT_EQ(first->layers[0].states[0].name, "Closed") << "a controller in use stays as it was";

    write(R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "B", "exit_time": 1}]}]}]})");
    log::clear_captured();
    std::vector<std::string> e1, e2;
    EXPECT_FALSE(AnimatorController::load_file(file, &e1));
    // The second read of the same bad text must report just as the first did, both to the caller
    // and in the log.
    EXPECT_FALSE(AnimatorController::load_file(file, &e2));
    ASSERT_FALSE(e1.empty());
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(count_logged("unknown target state \"B\""), 2) << "logged each time it is read";

    std::filesystem::remove(file);
    // Drops the entries about "B", so that the zero expected below can only be broken by a load of
    // the missing file.
    log::clear_captured();
    // e1 and e2 still hold the earlier errors here, and the file was known under this path until
    // now. The loads must report the missing file and not repeat the result that was kept.
    EXPECT_FALSE(AnimatorController::load_file(file, &e1));
    EXPECT_FALSE(AnimatorController::load_file(file, &e2));
    EXPECT_EQ(e1, e2);
    EXPECT_EQ(count_logged("cannot read the file"), 2);
    EXPECT_EQ(count_logged("unknown target state"), 0) << "a missing file is not the bad one it was";
    std::filesystem::remove_all(dir);
}

// A scene's controllers parsed ahead on another thread: the warm-up logs nothing, and the loads
// after it log and return what they would without it, a bad file's errors once per load.
TEST(AnimatorControllerTest, WarmupLogsNothingAndLeavesTheLoadsAsTheyWere) {
    log::set_console(false);
    const auto dir = std::filesystem::temp_directory_path() / ("candlelight_anim_warm_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "animators");
    auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(dir / "animators" / (name + ".json")) << text;
    };
    write("good", R"({"layers": [{"states": [{"name": "Idle"}]}]})");
    write("bad", R"({"layers": [{"states": [{"name": "A", "transitions": [{"to": "Nowhere", "exit_time": 1}]}]}]})");
    // Spacing, a ".json" suffix, an escaped name and a missing file, as scene texts may have them.
    const std::string scene = R"({"objects": [{"components": [{"type": "Animator", "fields": {"controller" :
        "good"}}, {"type": "Animator", "fields": {"controller": "bad.json"}},
        {"type": "Animator", "fields": {"controller": "go\u006fd"}},
        {"type": "Animator", "fields": {"controller": "absent"}}]}]})";
    log::clear_captured();
    {
        ControllerWarmup warm(dir, scene);
        warm.finish();
    }
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(log::captured().empty()) << log::captured().front().text;

    std::vector<std::string> errors{"stale"};
    auto good = AnimatorController::load_file(dir / "animators" / "good.json", &errors);
    ASSERT_TRUE(good);
    // The JSON has no "name" key, and the controller takes its name from the file without the
    // suffix.
    EXPECT_EQ(good->name, "good");
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(log::captured().empty());
    // The log is not cleared between rounds, so the matching entries must grow from 1 to 2. Errors
    // held back by the warm-up would appear too often, lost ones too rarely.
    for (int round = 1; round <= 2; ++round) {
        EXPECT_FALSE(AnimatorController::load_file(dir / "animators" / "bad.json", &errors));
        // Stays 1 in the second round as well, since each load replaces the vector's contents
        // instead of adding to them.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find("unknown target state \"Nowhere\""), std::string::npos) << errors[0];
        int logged = 0;
        // Counts only entries whose whole text equals the returned error and whose level is error.
        for (const auto& l : log::captured()) logged += l.text == errors[0] && l.level == log::Level::error;
        EXPECT_EQ(logged, round);
    }
    // The warm-up met this missing file as well, and the load still has to report it.
    EXPECT_FALSE(AnimatorController::load_file(dir / "animators" / "absent.json", &errors));
    EXPECT_TRUE(log::contains("cannot read the file", log::Level::error));
    std::filesystem::remove_all(dir);
}
