// Frame order, creation and activation, destruction and references.
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;
using test::WorldTest;

namespace {

// Hooks are called by the engine and know nothing of the fixture, so they reach its log through
// this pointer. While it is null, lines are dropped.
std::vector<std::string>* g_trace = nullptr;
void trace(const std::string& s) {
    if (g_trace) g_trace->push_back(s);
}

// Traces every hook as "id.hook", so one flat list shows the order both within an object and
// between objects.
struct Probe : Behaviour {
    std::string id = "?";
    bool deactivate_in_awake = false;
    void awake() override {
        trace(id + ".awake");
        // Turns the object off between its `awake` and its `on_enable`, the point where the engine
        // must notice the change before going on.
        if (deactivate_in_awake) object().set_active(false);
    }
    void on_enable() override { trace(id + ".on_enable"); }
    void start() override { trace(id + ".start"); }
    void fixed_update() override { trace(id + ".fixed_update"); }
    void update() override { trace(id + ".update"); }
    void late_update() override { trace(id + ".late_update"); }
    void on_pre_render() override { trace(id + ".on_pre_render"); }
    void on_disable() override { trace(id + ".on_disable"); }
    void on_destroy() override { trace(id + ".on_destroy"); }
    void Ping() { trace(id + ".Ping"); }
    void Add(int n) { trace(id + ".Add" + std::to_string(n)); }
    // One line on each side of every suspension: the first is traced inside `start_routine`, the
    // second after the next `update`, the third once the frame has rendered.
    Routine Tick() {
        trace(id + ".routine0");
        co_await next_frame();
        trace(id + ".routine1");
        co_await end_of_frame();
        trace(id + ".routine_end");
    }
};
ENGINE_COMPONENT(Probe, Behaviour, [](auto& t) {
    t.field("id", &Probe::id).field("deactivate_in_awake", &Probe::deactivate_in_awake);
    t.method("Ping", &Probe::Ping).method("Add", &Probe::Add).routine("Tick", &Probe::Tick);
});

// Shares the method name `Ping` with Probe, so that one message can have two receivers on an
// object.
struct Other : Behaviour {
    void Ping() { trace("other.Ping"); }
};
ENGINE_COMPONENT(Other, Behaviour, [](auto& t) { t.method("Ping", &Other::Ping); });

// A behaviour whose Behaviour part is not its first base, and a plain component: the frame loop
// tells the two kinds apart once per type, and must still reach the right object every time.
struct Payload {
    virtual ~Payload() = default;
    // With its own data and virtual table Payload takes up the start of a Mixed, so the Behaviour
    // part lies at an offset. A pointer to that part must be adjusted, not reinterpreted, to reach
    // the Mixed.
    int filler[3] = {1, 2, 3};
};
struct Mixed : Payload, Behaviour {
    void start() override { trace(object().name() + ".start"); }
    void update() override { trace(object().name() + ".update"); }
};
// Has `awake` but, not being a Behaviour, no part in the frame loop.
struct Plain : Component {
    void awake() override { trace(object().name() + ".plain"); }
};

class Lifecycle : public WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        g_trace = &log;
    }
    void TearDown() override {
        // The base goes first, so that hooks run by its teardown can still trace. The pointer is
        // cleared afterwards because `log` dies with the fixture.
        WorldTest::TearDown();
        g_trace = nullptr;
    }
    // The id is set only after `add_component` returns, so hooks that run inside that call are
    // traced as "?". Tests call `take()` to drop those lines before comparing.
    Probe& probe(Object& o, const std::string& id) {
        auto& p = o.add_component<Probe>();
        p.id = id;
        return p;
    }
    // Empties the log as it returns it, so each comparison covers only what happened since the
    // last call.
    std::vector<std::string> take() {
        auto r = log;
        log.clear();
        return r;
    }
    // Shares its name with the engine's `log` namespace. `log::contains` still works inside the
    // tests, since the lookup of a name before `::` ignores variables.
    std::vector<std::string> log;
};

}  // namespace

TEST_F(Lifecycle, SceneLoadAwakensAllBeforeAnyStartAndRunsFrameInOrder) {
    ASSERT_TRUE(load(R"({"objects": [
        {"id": "a", "name": "A", "components": [{"type": "Probe", "fields": {"id": "a"}}],
         "children": [{"name": "A1", "components": [{"type": "Probe", "fields": {"id": "a1"}}]}]},
        {"name": "B", "components": [{"type": "Probe", "fields": {"id": "b"}}]}]})"));
    // Depth first: a child follows its parent and comes before the next root. Each component gets
    // its `awake` and `on_enable` together.
    EXPECT_EQ(take(), (std::vector<std::string>{"a.awake", "a.on_enable", "a1.awake", "a1.on_enable", "b.awake",
                                                "b.on_enable"}));
    world->step(0.02f);  // one fixed step, but nothing has started yet: start precedes every other hook
    EXPECT_EQ(take(), (std::vector<std::string>{"a.start",
                                                "a1.start", "b.start", "a.update", "a1.update", "b.update",
                                                "a.late_update", "a1.late_update", "b.late_update",
                                                "a.on_pre_render", "a1.on_pre_render", "b.on_pre_render"}));
    world->step(0.02f);
    auto l = take();
    ASSERT_GE(l.size(), 4u);
    // Only the start of the frame is compared: every `fixed_update` comes before the first
    // `update`. The order of the rest was checked in the frame before.
    EXPECT_EQ(std::vector<std::string>(l.begin(), l.begin() + 4),
              (std::vector<std::string>{"a.fixed_update", "a1.fixed_update", "b.fixed_update", "a.update"}));
}

TEST_F(Lifecycle, FixedStepsFollowTheAccumulatorAtMostFiveAFrame) {
    auto& o = world->create_object("o");
    probe(o, "p");
    struct Case {
        float dt;
        int fixed;
    };
    // Accumulated: 0.01 → 0; +0.03 = 0.04 → 2; +0.25 capped at 5 (debt dropped).
    for (Case c : {Case{0.01f, 0}, Case{0.03f, 2}, Case{0.25f, 5}, Case{0.02f, 1}}) {
        take();
        // With a fixed step of 0.02, the third case owes twelve steps and runs five. Had the
        // remaining 0.15 been kept, the last case would run five again instead of one.
        world->step(c.dt);
        auto l = take();
        EXPECT_EQ(std::count(l.begin(), l.end(), "p.fixed_update"), c.fixed) << "dt " << c.dt;
    }
}

TEST_F(Lifecycle, RoutinePhasesSitBetweenUpdateAndLateUpdateAndAtEndOfFrame) {
    auto& o = world->create_object("o");
    auto& p = probe(o, "p");
    // Gets `start` out of the way, so that the frame compared below holds only recurring hooks and
    // the routine.
    step();
    take();
    p.start_routine("Tick");
    EXPECT_EQ(take(), (std::vector<std::string>{"p.routine0"}));  // first step inside the call
    world->step(0.01f);
    auto l = take();
    // Whether a fixed step falls in this frame depends on what earlier frames left in the
    // accumulator, so those lines are taken out before comparing.
    std::erase(l, "p.fixed_update");
    EXPECT_EQ(l, (std::vector<std::string>{"p.update", "p.routine1", "p.late_update", "p.on_pre_render",
                                                "p.routine_end"}));
}

TEST_F(Lifecycle, InactiveObjectComponentsAreCreatedAtFirstActivation) {
    ASSERT_TRUE(load(R"({"objects": [{"id": "x", "name": "X", "active": false,
        "components": [{"type": "Probe", "fields": {"id": "x"}}]}]})"));
    EXPECT_TRUE(take().empty());
    step();
    EXPECT_TRUE(take().empty());
    Object* x = nullptr;
    // `find` does not return inactive objects, so the list of all objects is searched instead.
    for (auto& o : world->objects())
        if (o->name() == "X") x = o.get();
    ASSERT_NE(x, nullptr);
    x->set_active(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"x.awake", "x.on_enable"}));
    step();
    auto l = take();
    ASSERT_GE(l.size(), 2u);
    // Activation ran `awake` and `on_enable` inside the call, but `start` waited for the next
    // frame.
    EXPECT_EQ(l[0], "x.start");
    x->set_active(false);
    x->set_active(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"x.on_disable", "x.on_enable"}));  // awake only once
}

TEST_F(Lifecycle, ComponentMayDeactivateItsOwnObjectInAwake) {
    ASSERT_TRUE(load(R"({"objects": [{"id": "x", "name": "X",
        "components": [{"type": "Probe", "fields": {"id": "x", "deactivate_in_awake": true}}]}]})"));
    // Neither `on_enable` nor `on_disable`: the object went inactive before the component was ever
    // enabled, so there was nothing to undo.
    EXPECT_EQ(take(), (std::vector<std::string>{"x.awake"}));
    step(3);
    EXPECT_TRUE(take().empty());
    // The argument `true` makes the search include inactive objects, which x now is.
    world->find_object_of_type<Probe>(true)->object().set_active(true);
    step();
    auto l = take();
    // The first line is `on_enable`, not `awake`: activating the object later does not repeat what
    // already ran.
    EXPECT_EQ(l.front(), "x.on_enable");
    EXPECT_NE(std::find(l.begin(), l.end(), "x.start"), l.end());
}

TEST_F(Lifecycle, DisabledComponentStartsWhenEnabled) {
    auto& o = world->create_object("o");
    auto& p = probe(o, "p");
    p.set_enabled(false);
    take();
    step(2);
    auto l = take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "p.start"), 0);
    // `start` was held back for as long as the component was disabled. It runs in the first frame
    // after this, and once.
    p.set_enabled(true);
    step();
    l = take();
    EXPECT_EQ(l.front(), "p.on_enable");
    EXPECT_EQ(std::count(l.begin(), l.end(), "p.start"), 1);
}

TEST_F(Lifecycle, ParentDeactivationReachesChildren) {
    auto& parent = world->create_object("parent");
    auto& child = world->create_object("child", &parent.transform());
    probe(child, "c");
    take();
    parent.set_active(false);
    EXPECT_FALSE(child.active_in_hierarchy());
    // The child's own flag is untouched by its parent; only the combined state changes.
    EXPECT_TRUE(child.active_self());
    EXPECT_EQ(take(), (std::vector<std::string>{"c.on_disable"}));
    // No hook follows from this, because the child is already inactive through its parent. It only
    // decides what happens when the parent returns.
    child.set_active(false);
    parent.set_active(true);
    EXPECT_TRUE(take().empty());  // child still off by itself
    child.set_active(true);
    EXPECT_EQ(take(), (std::vector<std::string>{"c.on_enable"}));
}

TEST_F(Lifecycle, DestroyEmptiesRefsAtOnceAndFreesAtEndOfFrame) {
    auto& parent = world->create_object("parent");
    auto& a = world->create_object("a", &parent.transform());
    auto& b = world->create_object("b", &parent.transform());
    auto& pa = probe(a, "a");
    Ref<Object> ra(&a);
    Ref<Probe> rpa(&pa);
    Ref<Transform> rt(&a.transform());
    step();
    take();
    // References empty and the closing hooks run inside this call, while the memory and the place
    // in the hierarchy last until the frame ends. That is why `a` can still be counted below.
    destroy(a);
    EXPECT_TRUE(ra.empty());
    EXPECT_TRUE(rpa.empty());
    EXPECT_TRUE(rt.empty());
    EXPECT_EQ(take(), (std::vector<std::string>{"a.on_disable", "a.on_destroy"}));
    // Keeps its place among the siblings until the end of the frame.
    EXPECT_EQ(parent.transform().child_count(), 2);
    EXPECT_EQ(parent.transform().child(1), &b.transform());
    step();
    EXPECT_EQ(parent.transform().child_count(), 1);
    EXPECT_EQ(parent.transform().child(0), &b.transform());
    auto l = take();
    EXPECT_EQ(std::count(l.begin(), l.end(), "a.update"), 0);
    // Calls through an empty Ref are a logged no-op.
    bool called = false;
    // The function is not run at all, so it never receives a reference to something destroyed.
    rpa.call([&](Probe&) { called = true; });
    EXPECT_FALSE(called);
    EXPECT_TRUE(log::contains("empty reference"));
}

TEST_F(Lifecycle, DestroyWithDelayUsesScaledTime) {
    auto& o = world->create_object("o");
    Ref<Object> r(&o);
    destroy(o, 0.5f);
    run_for(0.4f);
    EXPECT_FALSE(r.empty());
    // At scale 0 the two seconds add nothing to the 0.4 already counted. The last 0.2 brings the
    // total to 0.6, past the delay of 0.5; by real time the object would have gone during the
    // pause.
    Time::set_time_scale(0.0f);
    run_for(2.0f);
    EXPECT_FALSE(r.empty());
    Time::set_time_scale(1.0f);
    run_for(0.2f);
    EXPECT_TRUE(r.empty());
}

TEST_F(Lifecycle, DestroyingAParentDestroysChildrenAndStopsTheirRoutines) {
    auto& parent = world->create_object("parent");
    auto& child = world->create_object("child", &parent.transform());
    auto& p = probe(child, "c");
    Ref<Object> rc(&child);
    // Leaves the routine suspended at `next_frame`. Were it to survive its owner, "c.routine1"
    // would appear in the frames stepped below.
    p.start_routine("Tick");
    destroy(parent);
    EXPECT_TRUE(rc.empty());
    take();
    step(3);
    EXPECT_TRUE(take().empty());
    // Both objects are gone from the world, though only the parent was named in `destroy`.
    EXPECT_EQ(world->objects().size(), 0u);
}

TEST_F(Lifecycle, Messages) {
    auto& o = world->create_object("o");
    probe(o, "p");
    o.add_component<Other>();
    take();
    struct Case {
        const char* method;
        Value arg;
        bool found;
        std::vector<std::string> calls;
    };
    // A message goes to every component with the method, in the order they were added, and counts
    // as found if there is one. A float given to an int parameter is truncated, so 2.7 arrives as
    // 2.
    std::vector<Case> cases = {
        {"Ping", {}, true, {"p.Ping", "other.Ping"}},
        {"Add", Value(3), true, {"p.Add3"}},
        {"Add", Value(2.7f), true, {"p.Add2"}},  // numbers convert
        {"Nope", {}, false, {}},
    };
    for (auto& c : cases) {
        log::clear_captured();
        EXPECT_EQ(o.send_message(c.method, c.arg), c.found) << c.method;
        EXPECT_EQ(take(), c.calls) << c.method;
        EXPECT_EQ(log::contains("no receiver", log::Level::error), !c.found) << c.method;
    }
    o.set_active(false);
    take();
    // An inactive object receives nothing, even though its components have the method.
    EXPECT_FALSE(o.send_message("Ping"));
    EXPECT_TRUE(take().empty());
    o.set_active(true);
    take();
    Ref<Object> r(&o);
    destroy(o);
    take();
    log::clear_captured();
    // `o` can still be used here because no frame has ended since `destroy`, so its memory has not
    // been freed.
    EXPECT_FALSE(o.send_message("Ping"));
    EXPECT_TRUE(take().empty());
    EXPECT_TRUE(log::contains("destroyed"));
}

TEST_F(Lifecycle, FindByNameTagAndType) {
    auto& a = world->create_object("Alpha");
    a.set_tag("Player");
    auto& b = world->create_object("Beta");
    b.set_tag("Player");
    probe(b, "b");
    auto& hidden = world->create_object("Hidden");
    hidden.set_active(false);
    EXPECT_EQ(world->find("Alpha"), &a);
    EXPECT_EQ(world->find("Hidden"), nullptr);
    // Two objects carry the tag, and the single lookup gives the one created first.
    EXPECT_EQ(world->find_with_tag("Player"), &a);
    EXPECT_EQ(world->find_all_with_tag("Player").size(), 2u);
    EXPECT_EQ(world->find_object_of_type<Probe>(), b.get_component<Probe>());
    EXPECT_EQ(world->find_object_of_type<Other>(), nullptr);
}

TEST_F(Lifecycle, ComponentsRunInCreationOrderAfterSceneOnes) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "S", "components": [{"type": "Probe", "fields": {"id": "s"}}]}]})"));
    auto& late = world->create_object("late");
    probe(late, "late");
    // Uses up the frame in which both probes start, so the one compared is an ordinary frame.
    step();
    take();
    step();
    auto l = take();
    auto s = std::find(l.begin(), l.end(), "s.update");
    auto r = std::find(l.begin(), l.end(), "late.update");
    ASSERT_NE(s, l.end());
    ASSERT_NE(r, l.end());
    EXPECT_LT(s, r);
}

TEST_F(Lifecycle, SurvivingObjectsOutliveASceneLoad) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Keep"}, {"name": "Drop"}]})"));
    Object* keep = world->find("Keep");
    // Held by Ref because the object is about to be freed and only a Ref can tell. The survivor
    // can be compared by plain address, since it must remain the same object.
    Ref<Object> drop(world->find("Drop"));
    keep->dont_destroy_on_load();
    ASSERT_TRUE(world->scenes().load_scene_from_string("next", R"({"objects": [{"name": "New"}]})"));
    step();
    EXPECT_TRUE(drop.empty());
    EXPECT_EQ(world->find("Keep"), keep);
    EXPECT_NE(world->find("New"), nullptr);
    EXPECT_EQ(world->scenes().active_scene_name(), "next");
}

TEST_F(Lifecycle, EachInstanceOfABehaviourTypeRunsWhateverCameFirst) {
    // Unregistered types, so the loop knows only their C++ types; each is seen more than once.
    for (const char* name : {"p", "q", "r"}) {
        Object& o = world->create_object(name);
        o.add_component<Plain>();
        o.add_component<Mixed>();
        o.add_component<Plain>();
    }
    step();
    // The Plain components on either side of each Mixed appear only through `awake`. Every Mixed
    // traces its own object's name, which fails if the loop reaches the wrong address for any of
    // them.
    EXPECT_EQ(take(), (std::vector<std::string>{"p.plain", "p.plain", "q.plain", "q.plain", "r.plain", "r.plain",
                                                "p.start", "q.start", "r.start", "p.update", "q.update",
                                                "r.update"}));
}

namespace {
// A probe that says when its memory is given back.
struct Freed : Probe {
    // `id` is still readable here, because members of the base are destroyed only after this body
    // has run.
    ~Freed() override { trace(id + ".freed"); }
};
ENGINE_COMPONENT(Freed, Probe, nullptr);

// What a world keeping its memory leaves behind stays reachable from here, not leaked: the list is
// never destroyed, so the leak checker still finds it at exit.
std::vector<Object*>& kept_objects() {
    static auto* kept = new std::vector<Object*>;
    return *kept;
}
SceneManager* g_kept_scenes = nullptr;  // so are its scenes

// Works on its own copy, so the caller's trace keeps its ".freed" lines.
std::vector<std::string> without_frees(std::vector<std::string> t) {
    std::erase_if(t, [](const std::string& s) { return s.ends_with(".freed"); });
    return t;
}
}  // namespace

// The executable's last world leaves its objects' memory to the process's end: its teardown still
// runs every hook, in the same order as an ordinary one, only the destructors do not run.
TEST_F(Lifecycle, ATeardownKeepingMemoryRunsTheSameHooksAndFreesNothing) {
    // Indexed by `keep`: 0 holds the ordinary teardown, 1 the one that keeps its memory.
    std::vector<std::string> traces[2];
    for (bool keep : {false, true}) {
        world = std::make_unique<World>();
        auto& a = world->create_object("a");
        auto& b = world->create_object("b", &a.transform());
        auto& c = world->create_object("c");
        auto& d = world->create_object("d");
        for (auto [o, id] : {std::pair{&a, "a"}, {&b, "b"}, {&c, "c"}, {&d, "d"}}) o->add_component<Freed>().id = id;
        b.get_component<Freed>()->start_routine("Tick");
        step();
        // Runs d's `on_disable` now, before `take()`, so that the teardown owes it only
        // `on_destroy`.
        d.set_active(false);
        take();
        if (keep) {
            world->keep_memory_at_teardown();
            // The addresses must be gathered before the reset, while the world can still list its
            // objects.
            for (auto& o : world->objects()) kept_objects().push_back(o.get());
            g_kept_scenes = &world->scenes();
        }
        world.reset();
        traces[keep] = take();
    }
    auto frees = [](const std::vector<std::string>& t) {
        return std::count_if(t.begin(), t.end(), [](const std::string& s) { return s.ends_with(".freed"); });
    };
    EXPECT_EQ(frees(traces[0]), 4);
    EXPECT_EQ(frees(traces[1]), 0);
    // Child b goes before its parent a, then the other roots follow in creation order. d has no
    // `on_disable`, having been switched off earlier.
    EXPECT_EQ(without_frees(traces[0]),
              (std::vector<std::string>{"b.on_disable", "b.on_destroy", "a.on_disable", "a.on_destroy",
                                        "c.on_disable", "c.on_destroy", "d.on_destroy"}));
    EXPECT_EQ(without_frees(traces[1]), without_frees(traces[0]));
}
