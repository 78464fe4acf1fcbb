// The reward-event hub: one kept instance; listeners of the current scene hear its events.
#include "engine/core/log.h"
#include "engine/scene/scene_manager.h"
#include "probes.h"
#include "shell_fixture.h"

using namespace engine;
using game::ManageEvent;
using shell_test::RewardProbe;
using shell_test::ShellTest;

namespace {

const char* hub_scene = R"({"objects": [{"id": "hub", "name": "Hub", "components": [{"type": "ManageEvent"}]}]})";

class HubTest : public ShellTest {
protected:
    // The base set-up has to come first, since load works on what it prepares. A failed load or a
    // missing hub stops the test here, before a test body can use a null hub.
    void SetUp() override {
        ShellTest::SetUp();
        ASSERT_TRUE(load(hub_scene));
        hub = ManageEvent::evento.get();
        ASSERT_NE(hub, nullptr);
    }
    RewardProbe& listener(int id, const std::string& name = "Panel") {
        auto& o = object(name);
        return add<RewardProbe>(o, [&](RewardProbe& p) { p.id = id; });
    }
    ManageEvent* hub = nullptr;
};

TEST_F(HubTest, ListenersHearOnlyWhileEnabledAndActOnTheirOwnId) {
    auto& a = listener(3, "A");
    auto& b = listener(5, "B");
    ManageEvent::raise(&ManageEvent::RewardWithID, 3);
    EXPECT_EQ(a.paid, std::vector<int>{3});
    EXPECT_TRUE(b.paid.empty());
    ManageEvent::raise(&ManageEvent::RewardWithID, 99);
    EXPECT_EQ(a.paid.size(), 1u) << "an id nobody owns changes nothing";
    EXPECT_TRUE(b.paid.empty());

    // b is off for the first recompensar and on for the second, so it counts one of the two.
    b.set_enabled(false);
    ManageEvent::raise(&ManageEvent::recompensar);
    EXPECT_EQ(a.rewards, 1);
    EXPECT_EQ(b.rewards, 0) << "a disabled panel does not hear the reward";
    b.set_enabled(true);
    ManageEvent::raise(&ManageEvent::recompensar);
    EXPECT_EQ(b.rewards, 1);
    world->destroy(a.object());
    ManageEvent::raise(&ManageEvent::recompensar);
    // The one subscription left is b's. A disable that did not release would have left b in the
    // list twice after it was enabled again.
    EXPECT_EQ(hub->recompensar.size(), 1u) << "destroyed listeners unsubscribed";
}

TEST_F(HubTest, ASecondHubInALaterSceneLeavesTheFirstAndItsListenersAlone) {
    EXPECT_TRUE(hub->object().survives_scene_load());
    // A listener that survives too, as the ad manager's side would.
    auto& keeper = object("Keeper");
    keeper.dont_destroy_on_load();
    auto& probe = add<RewardProbe>(keeper, [](RewardProbe& p) { p.id = 1; });
    // This scene holds a ManageEvent of its own, so a second hub comes up while the first is still
    // alive.
    ASSERT_TRUE(world->scenes().load_scene_from_string("level", hub_scene));
    EXPECT_EQ(ManageEvent::evento.get(), hub);
    step();
    EXPECT_EQ(world->find_objects_of_type<ManageEvent>(true).size(), 1u) << "the newcomer removed itself at once";
    ManageEvent::raise(&ManageEvent::RewardWithID, 1);
    // The probe subscribed before the second load, so hearing this raise shows that its
    // subscription still leads to the hub in use.
    EXPECT_EQ(probe.paid, std::vector<int>{1});
}

TEST_F(HubTest, DispatchRunsOverASnapshot) {
    auto& a = listener(2, "A");
    auto& b = listener(2, "B");
    RewardProbe* late = nullptr;
    // A's handler disables B and enables a new listener mid-dispatch.
    a.on_reward_with_id = [&](int) {
        b.set_enabled(false);
        // A's handler runs again on the second raise, and the null check keeps it from adding
        // another listener.
        if (!late) late = &listener(2, "Late");
    };
    // The expectations need A to be called before B. In the other order B would be paid before A
    // could disable it.
    ManageEvent::raise(&ManageEvent::RewardWithID, 2);
    EXPECT_EQ(a.paid.size(), 1u);
    EXPECT_TRUE(b.paid.empty()) << "removed during the dispatch: skipped";
    ASSERT_NE(late, nullptr);
    EXPECT_TRUE(late->paid.empty()) << "added during the dispatch: heard from the next one";
    ManageEvent::raise(&ManageEvent::RewardWithID, 2);
    EXPECT_EQ(late->paid.size(), 1u);
}

TEST_F(HubTest, DispatchIsReentrant) {
    auto& panel = listener(4, "Panel");
    auto& revive = listener(4, "Revive");
    std::vector<std::string> order;
    // The panel passes the reward on with its id from inside the reward's dispatch.
    panel.on_recompensar = [&] {
        order.push_back("panel reward");
        // The nested raise runs to its end before the next line, so "revive paid" lands between
        // the panel's two entries, and the outer dispatch reaches revive only after that.
        ManageEvent::raise(&ManageEvent::RewardWithID, 4);
        order.push_back("panel done");
    };
    revive.on_recompensar = [&] { order.push_back("revive reward"); };
    revive.on_reward_with_id = [&](int) { order.push_back("revive paid"); };
    ManageEvent::raise(&ManageEvent::recompensar);
    EXPECT_EQ(order, (std::vector<std::string>{"panel reward", "revive paid", "panel done", "revive reward"}));
    // Both listeners have id 4, so the nested raise pays the panel too, while its own recompensar
    // handler is still running.
    EXPECT_EQ(panel.paid.size(), 1u);
    EXPECT_EQ(revive.paid.size(), 1u);
}

// Runs on ShellTest and not HubTest, so hub_scene is not loaded and the probe finds no hub when it
// is enabled.
TEST_F(ShellTest, AListenerWithoutAHubLogsAndSkips) {
    ASSERT_FALSE(ManageEvent::evento);
    auto& o = object("Orphan");
    auto& p = add<RewardProbe>(o, [](RewardProbe& r) { r.id = 1; });
    EXPECT_FALSE(p.by_id.active());
    EXPECT_TRUE(log::contains("no reward-event hub"));
    ManageEvent::raise(&ManageEvent::RewardWithID, 1);
    EXPECT_TRUE(log::contains("no hub to raise"));
    p.set_enabled(false);  // releasing nothing is fine
    EXPECT_TRUE(p.paid.empty());
}

}  // namespace
