// Scene files: loading, references, validation errors, asynchronous loads.
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

#include <filesystem>
#include <fstream>

using namespace engine;
using test::WorldTest;

namespace {

struct Settings {
    float delay = 0;
    std::string label;
};
ENGINE_RECORD(Settings, [](auto& t) { t.field("delay", &Settings::delay).field("label", &Settings::label); });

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
};
ENGINE_COMPONENT(Wired, Behaviour, [](auto& t) {
    t.field("count", &Wired::count).field("speed", &Wired::speed).field("on", &Wired::on);
    t.field("label", &Wired::label).field("offset", &Wired::offset).field("turn", &Wired::turn);
    t.field("tint", &Wired::tint).field("mask", &Wired::mask).field("other", &Wired::other);
    t.field("marker", &Wired::marker).field("peer", &Wired::peer).field("list", &Wired::list);
    t.field("numbers", &Wired::numbers).field("settings", &Wired::settings).field("entries", &Wired::entries);
    t.field("curve", &Wired::curve);
});

// A class that checks its configuration at load; its subclass inherits the check.
struct Checked : Behaviour {
    int count = 0;
};
ENGINE_COMPONENT(Checked, Behaviour, [](auto& t) {
    t.field("count", &Checked::count).check([](const Checked& c) -> std::string {
        return c.count < 0 ? "count below zero" : "";
    });
});
struct CheckedChild : Checked {};
ENGINE_COMPONENT(CheckedChild, Checked, nullptr);

}  // namespace

TEST_F(WorldTest, SceneFieldsAndReferencesLoad) {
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
    ASSERT_NE(o, nullptr);
    auto* w = o->get_component<Wired>();
    EXPECT_EQ(o->tag(), "Player");
    EXPECT_EQ(o->layer(), 8);
    EXPECT_NEAR(o->transform().euler_angles().y, 90.0f, 1e-3f);
    EXPECT_EQ(w->count, 3);
    EXPECT_FLOAT_EQ(w->speed, 2.5f);
    EXPECT_TRUE(w->on);
    EXPECT_EQ(w->label, "Привет 你好");
    EXPECT_EQ(w->offset, Vec3(1, 0, -1));
    EXPECT_EQ(w->tint, Color(1, 0, 0, 1));
    EXPECT_TRUE(w->mask.contains(8));
    EXPECT_TRUE(w->mask.contains(9));
    EXPECT_FALSE(w->mask.contains(0));
    EXPECT_EQ(w->other.get(), world->find("Marker"));
    EXPECT_EQ(w->marker->position(), Vec3(5, 0, 0));
    ASSERT_TRUE(w->peer);
    EXPECT_FALSE(w->peer->enabled());
    ASSERT_EQ(w->list.size(), 3u);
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
        log::clear_captured();
        std::size_t before = world->objects().size();
        EXPECT_FALSE(world->scenes().load_scene_from_string("broken", c.json));
        for (auto& e : c.expect) EXPECT_TRUE(log::contains(e, log::Level::error)) << e;
        step();
        EXPECT_EQ(world->objects().size(), before);  // nothing left behind
        EXPECT_NE(world->scenes().active_scene_name(), "broken");
    }
}

TEST_F(WorldTest, APassingCheckLoadsTheScene) {
    EXPECT_TRUE(load(R"({"objects": [{"name": "C", "components": [{"type": "Checked", "fields": {"count": 3}}]},
        {"name": "D", "components": [{"type": "CheckedChild"}]}]})"));
}

TEST_F(WorldTest, AFailedLoadKeepsTheCurrentScene) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Stay"}]})"));
    EXPECT_FALSE(world->scenes().load_scene_from_string("bad", R"({"objects": [{"name": "X", "layer": "Nope"}]})"));
    step();
    EXPECT_NE(world->find("Stay"), nullptr);
    EXPECT_EQ(world->scenes().active_scene_name(), "test");
}

TEST(SceneFiles, AsyncLoadHoldsAtNinetyPercentUntilAllowed) {
    auto dir = std::filesystem::temp_directory_path() / ("candlelight-scenes-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    std::ofstream(dir / "scenes" / "next.json") << R"({"objects": [{"name": "Arrived"}]})";
    log::set_console(false);
    WorldConfig cfg;
    cfg.assets = dir;
    World w(cfg);
    auto op = w.scenes().load_scene_async("next");
    op->allow_scene_activation = false;
    float last = 0;
    for (int i = 0; i < 10; ++i) {
        w.step(1.0f / 60);
        EXPECT_GE(op->progress(), last);
        last = op->progress();
    }
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->is_done());
    EXPECT_EQ(w.find("Arrived"), nullptr);
    op->allow_scene_activation = true;
    w.step(1.0f / 60);
    EXPECT_TRUE(op->is_done());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_NE(w.find("Arrived"), nullptr);
    EXPECT_EQ(w.scenes().active_scene_name(), "next");
    // Names never leave the scenes folder.
    EXPECT_FALSE(w.scenes().load_scene_now("../scenes/next"));
    EXPECT_FALSE(w.scenes().scene_exists("/etc/passwd"));
    std::filesystem::remove_all(dir);
}

namespace {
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
    w.destroy(doomed);
    auto r = w.scenes().check_scene("checked");
    EXPECT_TRUE(r.ok);
    // The destroyed object keeps its place until the end of the frame; the checked ones are gone.
    EXPECT_EQ(keep.transform().child_count(), 1);
    EXPECT_EQ(w.objects().size(), 2u);
    g_checked_updates = 0;
    for (int i = 0; i < 3; ++i) w.step(1.0f / 60);
    EXPECT_EQ(g_checked_updates, 0);
    EXPECT_EQ(keep.transform().child_count(), 0);
    std::filesystem::remove_all(dir);
}
