// Scene files: loading, references, validation errors, asynchronous loads.
#include "engine/event/event_list.h"
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

#include <filesystem>
#include <fstream>

using namespace engine;
using test::WorldTest;

namespace {

// Used both as a single nested field and as the element type of a list, so record parsing is
// exercised in both places.
struct Settings {
    float delay = 0;
    std::string label;
};
ENGINE_RECORD(Settings, [](auto& t) { t.field("delay", &Settings::delay).field("label", &Settings::label); });

// One member for each kind of value the scene reader is tested with: numbers, text, vectors,
// colours, masks, references, lists, records, a curve and an event list. The tests reach these
// members through JSON keys, so a member takes part only once it is registered below.
struct Wired : Behaviour {
    int count = 0;
    float speed = 1;
    bool on = false;
    std::string label;
    Vec3 offset{0.0f};
    Quat turn{1, 0, 0, 0};
    Color tint{1, 1, 1, 1};
    LayerMask mask;
    Ref<Object> other;
    Ref<Transform> marker;
    Ref<Wired> peer;
    std::vector<Ref<Object>> list;
    std::vector<int> numbers;
    Settings settings;
    std::vector<Settings> entries;
    AnimationCurve curve;
    EventList fired;
    void ping() {}
};
// The strings given here are the keys that scene files use, and a key without an entry is an
// "unknown field" error. ping is registered as a method so that entries of the fired event list
// can name it as their target.
ENGINE_COMPONENT(Wired, Behaviour, [](auto& t) {
    t.field("count", &Wired::count).field("speed", &Wired::speed).field("on", &Wired::on);
    t.field("label", &Wired::label).field("offset", &Wired::offset).field("turn", &Wired::turn);
    t.field("tint", &Wired::tint).field("mask", &Wired::mask).field("other", &Wired::other);
    t.field("marker", &Wired::marker).field("peer", &Wired::peer).field("list", &Wired::list);
    t.field("numbers", &Wired::numbers).field("settings", &Wired::settings).field("entries", &Wired::entries);
    t.field("curve", &Wired::curve).field("fired", &Wired::fired).method("ping", &Wired::ping);
});

// Has no fields and no methods. It sits beside Wired on the object that with_field builds, so a
// binding that names Quiet must fail to find ping although the other component has it.
struct Quiet : Behaviour {};
ENGINE_COMPONENT(Quiet, Behaviour, nullptr);

// A class that checks its configuration at load; its subclass inherits the check.
struct Checked : Behaviour {
    int count = 0;
};
// The check returns an empty string for a valid configuration. Other text is the error itself,
// logged after the object and component names, as in "component Checked: count below zero".
ENGINE_COMPONENT(Checked, Behaviour, [](auto& t) {
    t.field("count", &Checked::count).check([](const Checked& c) -> std::string {
        return c.count < 0 ? "count below zero" : "";
    });
});
// Registers nothing of its own: both the count field and its check come from Checked. A failure
// must still name CheckedChild, the type written in the scene file.
struct CheckedChild : Checked {};
ENGINE_COMPONENT(CheckedChild, Checked, nullptr);

}  // namespace

TEST_F(WorldTest, SceneFieldsAndReferencesLoad) {
    // The object "w" refers to "m" and "p", which come later in the file, so references can be
    // resolved only after the objects have been created. The mask mixes a layer name, mapped to 8
    // by the settings block, with a plain number, 9.
    ASSERT_TRUE(load(R"({"settings": {"layers": {"8": "Ground", "9": "Door"}},
      "objects": [
        {"id": "w", "name": "W", "tag": "Player", "layer": "Ground", "position": [1, 2, 3], "rotation": [0, 90, 0],
         "components": [{"type": "Wired", "fields": {
           "count": 3, "speed": 2.5, "on": true, "label": "Привет 你好", "offset": [1, 0, -1],
           "turn": [0, 180, 0], "tint": [1, 0, 0], "mask": ["Ground", 9], "other": "m", "marker": "m",
           "peer": "p", "list": ["m", "p", null], "numbers": [1, 2], "settings": {"delay": 1.5, "label": "x"},
           "entries": [{"delay": 2}, {"label": "y"}], "curve": [[0, 0], [1, 2]]}}]},
        {"id": "m", "name": "Marker", "position": [5, 0, 0]},
        {"id": "p", "name": "Peer", "components": [{"type": "Wired", "enabled": false}]}]})"));
    Object* o = world->find("W");
    // A null here would be dereferenced by the lines below, so the test ends instead of going on.
    ASSERT_NE(o, nullptr);
    auto* w = o->get_component<Wired>();
    EXPECT_EQ(o->tag(), "Player");
    EXPECT_EQ(o->layer(), 8);
    // The angle passes through a quaternion on the way, so it is compared with a tolerance, not
    // exactly.
    EXPECT_NEAR(o->transform().euler_angles().y, 90.0f, 1e-3f);
    EXPECT_EQ(w->count, 3);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_TRUE(w->on);
    EXPECT_EQ(w->label, "Привет 你好");
    EXPECT_EQ(w->offset, Vec3(1, 0, -1));
    // The file gives three numbers for tint; alpha stays at 1.
    EXPECT_EQ(w->tint, Color(1, 0, 0, 1));
    EXPECT_TRUE(w->mask.contains(8));
    EXPECT_TRUE(w->mask.contains(9));
    EXPECT_FALSE(w->mask.contains(0));
    // The same id "m" serves two reference types: other resolves to the object and marker to the
    // transform on it.
    EXPECT_EQ(w->other.get(), world->find("Marker"));
    EXPECT_EQ(w->marker->position(), Vec3(5, 0, 0));
    // Checked before it is followed. The peer is found although its component is disabled, so a
    // reference does not depend on the enabled state.
    ASSERT_TRUE(w->peer);
    EXPECT_FALSE(w->peer->enabled());
    ASSERT_EQ(w->list.size(), 3u);
    // A null entry keeps its place in the list as an empty reference, so the later indexes do not
    // shift.
    EXPECT_TRUE(w->list[2].empty());
    EXPECT_EQ(w->numbers, (std::vector<int>{1, 2}));
    EXPECT_FLOAT_EQ(w->settings.delay, 1.5f);
    ASSERT_EQ(w->entries.size(), 2u);
    EXPECT_EQ(w->entries[1].label, "y");
    EXPECT_FLOAT_EQ(w->curve.evaluate(1.0f), 2.0f);
}

TEST_F(WorldTest, SceneErrorsNameTheFileObjectComponentAndField) {
    struct Case {
        const char* name;
        const char* json;
        std::vector<std::string> expect;  // each must appear in one logged error
    };
    // Each row breaks one thing and lists the pieces of text that must be logged for it. An object
    // without an id is named by its name alone. A reference to a missing id and a reference to an
    // object that lacks the wanted component are different errors: in the second row of that pair
    // "x" exists but carries no Wired.
    std::vector<Case> cases = {
        {"unknown type", R"({"objects": [{"id": "a", "name": "A", "components": [{"type": "NoSuch"}]}]})",
         {"object \"A\" (id \"a\")", "unknown component type \"NoSuch\""}},
        {"unknown field", R"({"objects": [{"name": "A", "components": [{"type": "Wired", "fields": {"cont": 1}}]}]})",
         {"component Wired", "field cont", "unknown field"}},
        {"unknown reference", R"({"objects": [{"name": "A", "components": [{"type": "Wired", "fields": {"other": "ghost"}}]}]})",
         {"field other", "unknown object id \"ghost\""}},
        {"reference without the component", R"({"objects": [{"id": "x", "name": "X"},
            {"name": "A", "components": [{"type": "Wired", "fields": {"peer": "x"}}]}]})",
         {"field peer", "no component"}},
        {"wrong value type", R"({"objects": [{"name": "A", "components": [{"type": "Wired", "fields": {"count": "three"}}]}]})",
         {"field count", "expected an integer"}},
        {"unknown record field", R"({"objects": [{"name": "A", "components": [{"type": "Wired", "fields": {"settings": {"dlay": 1}}}]}]})",
         {"field settings", "unknown field \"dlay\""}},
        {"unknown layer", R"({"objects": [{"name": "A", "layer": "Nowhere"}]})", {"object \"A\"", "unknown layer"}},
        {"duplicate id", R"({"objects": [{"id": "a", "name": "A"}, {"id": "a", "name": "B"}]})", {"duplicate id \"a\""}},
        {"unknown object key", R"({"objects": [{"name": "A", "postion": [0, 0, 0]}]})", {"unknown object key \"postion\""}},
        {"bad JSON", R"({"objects": [)", {"not valid JSON"}},
        {"configuration check", R"({"objects": [{"id": "c", "name": "C", "components": [{"type": "Checked",
            "fields": {"count": -1}}]}]})", {"object \"C\" (id \"c\"), component Checked: count below zero"}},
        {"inherited check", R"({"objects": [{"name": "D", "components": [{"type": "CheckedChild", "fields": {"count": -2}}]}]})",
         {"object \"D\", component CheckedChild: count below zero"}},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows expect similar texts, such as "unknown field", so a message left from an
        // earlier row could make a later one pass.
        log::clear_captured();
        std::size_t before = world->objects().size();
        EXPECT_FALSE(world->scenes().load_scene_from_string("broken", c.json));
        for (auto& e : c.expect) EXPECT_TRUE(log::contains(e, log::Level::error)) << e;
        // Destroyed objects keep their place until the end of the frame, so the count is compared
        // after a step.
        step();
        EXPECT_EQ(world->objects().size(), before);  // nothing left behind
        EXPECT_NE(world->scenes().active_scene_name(), "broken");
    }
}

namespace {
// Repeats open and close the given number of times around inner: nested("[", "1", "]", 2) gives
// "[[1]]". With levels 0 it returns inner alone.
std::string nested(const std::string& open, const std::string& inner, const std::string& close, int levels) {
    std::string s;
    for (int i = 0; i < levels; ++i) s += open;
    s += inner;
    for (int i = 0; i < levels; ++i) s += close;
    return s;
}
// Wraps the text of one or more fields in a whole scene with a single object T. Its id "t" lets a
// field refer to its own object, as the binding and peer rows do. The closing text ends, in order,
// the fields, the component, the component list, the object, the object list and the scene.
std::string with_field(const std::string& field_json) {
    return R"({"objects": [{"id": "t", "name": "T", "components": [{"type": "Quiet"}, {"type": "Wired", "fields": {)" +
           field_json + "}}]}]}";
}
}  // namespace

// Wrong types, out-of-range numbers and deep nesting: each a load error naming the file, the
// object and the key, the scene before it kept whole, and never a crash.
TEST_F(WorldTest, BadValuesAreLoadErrorsThatNameTheirPlace) {
    struct Case {
        const char* name;
        // A string and not a pointer, because many rows join their JSON at run time and the joined
        // temporary would be gone after the initializer.
        std::string json;
        std::vector<std::string> expect;
    };
    // The large integers are chosen so that cutting them to 32 bits would give a plausible value:
    // 4294967304 would become layer 8, 4294967297 would become count 1, and 8589934592 would
    // become an empty mask. They must be refused by range before any narrowing. Depth counts the
    // containers as well: 62 brackets in a field sit inside the component list, the component and
    // its fields object, which makes 65, one past the limit.
    const std::vector<Case> cases = {
        {"name a number", R"({"objects": [{"name": 5}]})", {"broken", "\"name\" must be a string"}},
        {"id a number", R"({"objects": [{"name": "A", "id": 7}]})", {"object \"A\"", "\"id\" must be a string"}},
        {"tag a number", R"({"objects": [{"name": "A", "tag": 5}]})", {"object \"A\"", "\"tag\" must be a string"}},
        {"active a string", R"({"objects": [{"name": "A", "active": "yes"}]})", {"object \"A\"", "\"active\""}},
        {"static a number", R"({"objects": [{"name": "A", "static": 1}]})", {"object \"A\"", "\"static\""}},
        {"layer 2^32 + 8", R"({"objects": [{"name": "A", "layer": 4294967304}]})", {"object \"A\"", "\"layer\" 4294967304"}},
        {"layer 32", R"({"objects": [{"name": "A", "layer": 32}]})", {"object \"A\"", "\"layer\" 32"}},
        {"layer -1", R"({"objects": [{"name": "A", "layer": -1}]})", {"\"layer\" -1"}},
        {"layer 8.5", R"({"objects": [{"name": "A", "layer": 8.5}]})", {"\"layer\" 8.5"}},
        {"layer an array", R"({"objects": [{"name": "A", "layer": [8]}]})", {"\"layer\" must be"}},
        {"position of strings", R"({"objects": [{"name": "A", "position": ["a", 0, 0]}]})", {"object \"A\"", "field position"}},
        {"position object of a string", R"({"objects": [{"name": "A", "position": {"x": "a"}}]})",
         {"field position", "\"x\" must be a number"}},
        {"rotation quaternion of a string", R"({"objects": [{"name": "A", "rotation": {"w": "1"}}]})",
         {"field rotation", "\"w\" must be a number"}},
        {"rotation of a bool", R"({"objects": [{"name": "A", "rotation": [0, true, 0]}]})", {"field rotation"}},
        {"scale a string", R"({"objects": [{"name": "A", "scale": "big"}]})", {"field scale"}},
        {"components an object", R"({"objects": [{"name": "A", "components": {}}]})", {"\"components\" must be an array"}},
        {"component a number", R"({"objects": [{"name": "A", "components": [5]}]})", {"object \"A\"", "component entry"}},
        {"component type a number", R"({"objects": [{"name": "A", "components": [{"type": 5}]}]})",
         {"object \"A\"", "\"type\" must be a type name"}},
        {"enabled a string", R"({"objects": [{"name": "A", "components": [{"type": "Wired", "enabled": "no"}]}]})",
         {"component Wired", "\"enabled\" must be a bool"}},
        {"fields an array", R"({"objects": [{"name": "A", "components": [{"type": "Wired", "fields": [1]}]}]})",
         {"component Wired", "\"fields\" must be an object"}},
        {"children an object", R"({"objects": [{"name": "A", "children": {}}]})", {"\"children\" must be an array"}},
        {"child a number", R"({"objects": [{"name": "A", "children": [5]}]})", {"object entry must be a JSON object"}},
        {"int field past int", with_field(R"("count": 4294967297)"), {"object \"T\" (id \"t\")", "field count", "out of range"}},
        {"int field past long long", with_field(R"("count": 18446744073709551615)"), {"field count", "out of range"}},
        {"int field fractional", with_field(R"("count": 2.5)"), {"field count"}},
        {"mask past 32 bits", with_field(R"("mask": 8589934592)"), {"field mask", "32-bit"}},
        {"mask layer 40", with_field(R"("mask": [40])"), {"field mask", "layer 40"}},
        {"vector in a list of ints", with_field(R"("numbers": [1, [2]])"), {"field numbers"}},
        {"record of a wrong type", with_field(R"("settings": {"delay": "soon"})"), {"field settings", "expected a number"}},
        {"curve key of a string", with_field(R"("curve": [[0, "a"]])"), {"field curve", "curve key"}},
        {"curve tangent of a string", with_field(R"("curve": [[0, 1, "a", 0]])"), {"field curve", "curve key"}},
        {"curve object of a string", with_field(R"("curve": [{"time": 0, "value": "x"}])"), {"field curve", "curve key"}},
        {"curve tangent object", with_field(R"("curve": [{"time": 0, "value": 1, "in": {}}])"), {"field curve"}},
        {"binding component a number", with_field(R"("fired": [{"target": "t", "method": "ping", "component": 5}])"),
         {"field fired", "\"component\" must be a type name"}},
        {"binding int argument of a string", with_field(R"("fired": [{"target": "t", "method": "ping", "argument": {"int": "x"}}])"),
         {"field fired", "unsupported argument"}},
        {"binding argument past int", with_field(R"("fired": [{"target": "t", "method": "ping", "argument": 4294967296}])"),
         {"field fired", "out of the integer range"}},
        {"binding method of the other component",
         with_field(R"("fired": [{"target": "t", "method": "ping", "component": "Quiet"}])"),
         {"field fired", "has no method \"ping\""}},
        {"reference component a number", with_field(R"("peer": {"id": "t", "component": 3})"),
         {"field peer", "\"component\" must be a type name"}},
        {"children 65 deep", R"({"objects": [)" + nested(R"({"name": "N", "children": [)", R"({"name": "Leaf"})", "]}", 64) + "]}",
         {"object \"Leaf\"", "deeper than 64"}},
        {"children 100000 deep", R"({"objects": [)" + nested(R"({"name": "N", "children": [)", "{}", "]}", 100000) + "]}",
         {"deeper than 64"}},
        {"layer names an array", R"({"settings": {"layers": ["Ground"]}, "objects": []})", {"broken", "\"layers\" must be an object"}},
        {"layer key 40", R"({"settings": {"layers": {"40": "Far"}}, "objects": []})", {"key \"40\" is not a layer number"}},
        {"layer key 8abc", R"({"settings": {"layers": {"8abc": "Odd"}}, "objects": []})", {"key \"8abc\" is not a layer"}},
        {"layer name a number", R"({"settings": {"layers": {"8": 5}}, "objects": []})", {"layer 8 must be named by a string"}},
        {"settings 100000 deep", R"({"settings": {"deep": )" + nested("[", "1", "]", 100000) + "}, \"objects\": []}",
         {"broken", "\"settings\" nest deeper than 64"}},
        {"field 100000 deep", with_field(R"("numbers": )" + nested("[", "1", "]", 100000)),
         {"object \"T\"", "\"components\" nests deeper than 64"}},
        // Deep, but not past what the quick reader parses: its depth count decides the checks.
        {"settings 65 deep", R"({"settings": {"deep": )" + nested("[", "1", "]", 65) + "}, \"objects\": []}",
         {"broken", "\"settings\" nest deeper than 64"}},
        {"field 62 deep", with_field(R"("numbers": )" + nested("[", "1", "]", 62)),
         {"object \"T\"", "\"components\" nests deeper than 64"}},
    };
    // One world serves all the rows, so each failed load also runs against whatever the earlier
    // ones left. The successful load after the loop shows that the world is still usable.
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        log::clear_captured();
        std::size_t before = world->objects().size();
        EXPECT_FALSE(world->scenes().load_scene_from_string("broken", c.json));
        for (auto& e : c.expect) EXPECT_TRUE(log::contains(e, log::Level::error)) << e;
        step();
        EXPECT_EQ(world->objects().size(), before);  // nothing left behind
        EXPECT_NE(world->scenes().active_scene_name(), "broken");
    }
    // The limits themselves load: a 64-deep hierarchy and values 64 deep.
    std::string deep_ok = R"({"settings": {"deep": )" + nested("[", "1", "]", 63) + R"(}, "objects": [)" +
                          nested(R"({"name": "N", "children": [)", R"({"name": "Leaf", "layer": 31})", "]}", 63) + "]}";
    EXPECT_TRUE(world->scenes().load_scene_from_string("deep", deep_ok));
    ASSERT_NE(world->find("Leaf"), nullptr);
    EXPECT_EQ(world->find("Leaf")->layer(), 31);
}

// D gives no fields, so its count keeps the default 0. That is the smallest value the check
// accepts, since it refuses only values below zero.
TEST_F(WorldTest, APassingCheckLoadsTheScene) {
    EXPECT_TRUE(load(R"({"objects": [{"name": "C", "components": [{"type": "Checked", "fields": {"count": 3}}]},
        {"name": "D", "components": [{"type": "CheckedChild"}]}]})"));
}

TEST_F(WorldTest, AFailedLoadKeepsTheCurrentScene) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Stay"}]})"));
    EXPECT_FALSE(world->scenes().load_scene_from_string("bad", R"({"objects": [{"name": "X", "layer": "Nope"}]})"));
    // A frame is run first, so that a removal put off to the end of the frame would show up as a
    // missing Stay.
    step();
    EXPECT_NE(world->find("Stay"), nullptr);
    EXPECT_EQ(world->scenes().active_scene_name(), "test");
}

TEST(SceneFiles, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    // The process id in the folder name keeps test processes that run at the same time from
    // sharing files.
    auto dir = std::filesystem::temp_directory_path() / ("candlelight-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(dir / "scenes" / "next.json") << R"({"objects": [{"name": "Arrived"}]})";
    log::set_console(false);
    WorldConfig cfg;
    cfg.assets = dir;
    World w(cfg);
    auto op = w.scenes().load_scene_async("next");
    // Cleared before the first step, so no frame can activate the scene before the test allows it.
    op->allow_scene_activation = false;
    float last = 0;
    for (int i = 0; i < 10; ++i) {
        w.step(1.0f / 60);
        // Progress may stand still but must not fall from one frame to the next.
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    // The held load waits at 0.9 and is not done; the last tenth stands for activation. Code that
    // waits for is_done() while activation is disallowed would wait for ever.
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(w.find("Arrived"), nullptr);
    op->allow_scene_activation = true;
    // One frame is enough to activate the held scene and finish the operation.
    w.step(1.0f / 60);
    EXPECT_TRUE(op->is_done());
    EXPECT_FALSE(op->failed());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_NE(w.find("Arrived"), nullptr);
    EXPECT_EQ(w.scenes().active_scene_name(), "next");
    // A scene that is not there ends the operation as failed, the current scene kept.
    auto missing = w.scenes().load_scene_async("ghost");
    for (int i = 0; i < 3; ++i) w.step(1.0f / 60);
    // A failed load is also done, so a caller has to look at failed() before relying on the new
    // scene.
    EXPECT_TRUE(missing->is_done());
    EXPECT_TRUE(missing->failed());
    EXPECT_EQ(w.scenes().active_scene_name(), "next");
    // Names never leave the scenes folder.
    EXPECT_FALSE(w.scenes().load_scene_now("../scenes/next"));
    // Joining an absolute path with std::filesystem discards the folder on the left, so absolute
    // names have to be refused as well.
    EXPECT_FALSE(w.scenes().scene_exists("/etc/passwd"));
    // The checks above are EXPECTs, which let the test continue, so the folder is removed even
    // after a failure.
    std::filesystem::remove_all(dir);
}

namespace {
// A global counter, because the test holds no pointer to the probe that the scene check creates.
int g_checked_updates = 0;
struct CheckedProbe : Behaviour {
    void update() override { ++g_checked_updates; }
};
ENGINE_COMPONENT(CheckedProbe, Behaviour, nullptr);
}  // namespace

TEST(SceneFiles, CheckingASceneLeavesNothingInTheWorld) {
    auto dir = std::filesystem::temp_directory_path() / ("candlelight-check-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "checked.json")
        << R"({"objects": [{"name": "P", "components": [{"type": "CheckedProbe"}], "children": [{"name": "C"}]}]})";
    log::set_console(false);
    WorldConfig cfg;
    cfg.assets = dir;
    World w(cfg);
    auto& keep = w.create_object("keep");
    auto& doomed = w.create_object("doomed", &keep.transform());
    // Leaves a destruction pending while the scene is checked. Clearing away the checked objects
    // must neither finish this one early nor lose it.
    w.destroy(doomed);
    auto r = w.scenes().check_scene("checked");
    EXPECT_TRUE(r.ok);
    // The destroyed object keeps its place until the end of the frame; the checked ones are gone.
    EXPECT_EQ(keep.transform().child_count(), 1);
    // The two are keep and doomed; P and its child C from the checked scene are not counted.
    EXPECT_EQ(w.objects().size(), 2u);
    // Reset after the check, so the count covers only the frames that follow. An update in them
    // would mean that a probe was left in the world.
    g_checked_updates = 0;
    for (int i = 0; i < 3; ++i) w.step(1.0f / 60);
    EXPECT_EQ(g_checked_updates, 0);
    // The pending destruction did take place in the frames above, undisturbed by the check.
    EXPECT_EQ(keep.transform().child_count(), 0);
    std::filesystem::remove_all(dir);
}
