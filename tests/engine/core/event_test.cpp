// Scene-bound event lists and run-time multicast events.
#include "engine/event/event_list.h"
#include "engine/event/multicast.h"
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

using namespace engine;
using test::WorldTest;

namespace {

// Keeps each call as text in the order it came, so a test compares one vector with what it
// expects. `Hit` can destroy another object while a dispatch is still running.
struct Target : Behaviour {
    std::vector<std::string> calls;
    EventList on_fire;
    Ref<Object> kill_on_hit;
    void Hit() {
        calls.push_back("Hit");
        // A Ref to a destroyed object gives null, so a second `Hit` does not destroy the same
        // object again.
        if (Object* o = kill_on_hit.get()) destroy(*o);
    }
    // Multiplying by ten before the cast keeps one decimal: 0.5 becomes "Set5" and 0.3 becomes
    // "Set3", where a bare cast would make both 0.
    void Set(float v) { calls.push_back("Set" + std::to_string(static_cast<int>(v * 10))); }
    void Say(std::string s) { calls.push_back("Say:" + s); }
    void Fire() { on_fire.invoke(); }
};
ENGINE_COMPONENT(Target, Behaviour, [](auto& t) {
    t.field("on_fire", &Target::on_fire).field("kill_on_hit", &Target::kill_on_hit);
    t.method("Hit", &Target::Hit).method("Set", &Target::Set).method("Say", &Target::Say).method("Fire", &Target::Fire);
});

struct Bystander : Behaviour {};
ENGINE_COMPONENT(Bystander, Behaviour, nullptr);

}  // namespace

TEST_F(WorldTest, EventListFromSceneRunsInOrderWithArguments) {
    // Src comes first and names ids declared after it, so targets must resolve whatever their
    // place in the scene. Arguments come both bare and wrapped with their type.
    ASSERT_TRUE(load(R"({"objects": [
        {"id": "src", "name": "Src", "components": [{"type": "Target", "fields": {"on_fire": [
            {"target": "a", "method": "Say", "argument": "one"},
            {"target": "b", "method": "Hit"},
            {"target": "a", "method": "Set", "argument": 0.5},
            {"target": "a", "method": "Set", "argument": {"float": 0.3}},
            {"target": "a", "method": "Say", "argument": {"int": 4}},
            {"target": "hidden", "method": "SetActive", "argument": true}]}}]},
        {"id": "a", "name": "A", "components": [{"type": "Target"}]},
        {"id": "b", "name": "B", "components": [{"type": "Target"}]},
        {"id": "hidden", "name": "Hidden", "active": false, "components": [{"type": "Target"}]}]})"));
    auto* src = world->find("Src")->get_component<Target>();
    auto* a = world->find("A")->get_component<Target>();
    auto* b = world->find("B")->get_component<Target>();
    src->Fire();
    // The wrapped int 4 reaches `Say`, which takes a string, as "4". Each target logs only its own
    // calls, so the order is checked among a's four bindings.
    EXPECT_EQ(a->calls, (std::vector<std::string>{"Say:one", "Set5", "Set3", "Say:4"}));
    EXPECT_EQ(b->calls, (std::vector<std::string>{"Hit"}));
    // `find` passes over inactive objects, so a non-null result needs the last binding to have
    // run.
    EXPECT_NE(world->find("Hidden"), nullptr);  // SetActive(true) reached the inactive object
}

TEST_F(WorldTest, EventListSkipsDestroyedTargetsAndUsesASnapshot) {
    auto& a = world->create_object("a");
    auto& b = world->create_object("b");
    auto& ta = a.add_component<Target>();
    auto& tb = b.add_component<Target>();
    ta.kill_on_hit = Ref<Object>(&b);  // the first binding destroys the second's target
    EventList list;
    list.add_binding(Ref<Object>(&a), "Hit");
    list.add_binding(Ref<Object>(&b), "Hit");
    int listener_calls = 0;
    list.add_listener([&](const Value&) {
        ++listener_calls;
        list.add_binding(Ref<Object>(&a), "Hit");  // added mid-dispatch: next time only
    });
    list.invoke();
    EXPECT_EQ(ta.calls.size(), 1u);
    EXPECT_TRUE(tb.calls.empty());
    EXPECT_EQ(listener_calls, 1);
    list.invoke();
    // One call from the first dispatch and two from the second: the original binding and the one
    // the listener added. The listener adds another during the second dispatch, and without the
    // snapshot that one could make it four.
    EXPECT_EQ(ta.calls.size(), 3u);
}

TEST_F(WorldTest, EventListDynamicArgumentGoesToBindingsWithoutTheirOwn) {
    auto& a = world->create_object("a");
    auto& t = a.add_component<Target>();
    EventList list;
    list.add_binding(Ref<Object>(&a), "Set");
    list.add_binding(Ref<Object>(&a), "Set", Value(0.2f));
    // The value given to `invoke` fills only the binding that has none: 0.7 gives "Set7", while
    // the second keeps its own 0.2 and gives "Set2".
    list.invoke(Value(0.7f));
    EXPECT_EQ(t.calls, (std::vector<std::string>{"Set7", "Set2"}));
}

TEST_F(WorldTest, ABindingNamingAComponentCallsThatComponentOnly) {
    auto& a = world->create_object("a");
    a.add_component<Bystander>();
    auto& t = a.add_component<Target>();
    EventList list;
    list.add_binding(Ref<Object>(&a), "Hit", Value(), "Target");
    list.add_binding(Ref<Object>(&a), "Hit", Value(), "Bystander");  // has no Hit
    list.add_binding(Ref<Object>(&a), "Hit", Value(), "NoSuchType");
    list.invoke();
    // One "Hit" only: the binding that names Bystander does not fall back to the Target on the
    // same object. Both failing bindings end as logged errors.
    EXPECT_EQ(t.calls, (std::vector<std::string>{"Hit"}));
    EXPECT_TRUE(log::contains("\"a\" has no method \"Hit\"", log::Level::error));
    EXPECT_TRUE(log::contains("no component type \"NoSuchType\"", log::Level::error));
}

TEST(MulticastEvent, SnapshotReentrancyAndRemoval) {
    OnlyInt ev;
    std::vector<std::string> calls;
    // Declared ahead of the first listener, which captures it by reference; the real id is filled
    // in once the second subscription returns, before any dispatch.
    std::uint64_t second = 0;
    int depth = 0;
    ev.subscribe([&](int v) {
        calls.push_back("first" + std::to_string(v));
        // True only for the first call ever. Without this guard the nested `invoke` would
        // subscribe and dispatch again without end.
        if (depth++ == 0) {
            ev.unsubscribe(second);                                        // removed mid-dispatch: skipped now
            ev.subscribe([&](int w) { calls.push_back("late" + std::to_string(w)); });  // next dispatch only
            ev.invoke(v + 1);                                              // re-entrant
        }
    });
    second = ev.subscribe([&](int v) { calls.push_back("second" + std::to_string(v)); });
    ev.invoke(1);
    // The nested dispatch takes a new snapshot, so it sees "late" with 2. The outer one goes on
    // with its old snapshot, where "second" is now skipped and "late" is absent.
    EXPECT_EQ(calls, (std::vector<std::string>{"first1", "first2", "late2"}));
    calls.clear();
    ev.invoke(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"first5", "late5"}));
}

TEST_F(WorldTest, MulticastListenerWhoseOwnerIsDestroyedMidDispatchIsSkipped) {
    OnlyEvent ev;
    auto& a = world->create_object("a");
    auto& b = world->create_object("b");
    int b_calls = 0;
    // The anchor ties a subscription to its owner's life. This listener runs first and destroys b
    // before the turn of b's own listener comes.
    ev.subscribe([&] { destroy(b); }, a.anchor());
    ev.subscribe([&] { ++b_calls; }, b.anchor());
    ev.invoke();
    EXPECT_EQ(b_calls, 0);
}
