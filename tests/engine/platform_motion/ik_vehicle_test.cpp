// Hand reach timelines, look-at weights and the car model.
#include "engine/platform/ik.h"
#include "engine/platform/vehicle.h"
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

using namespace engine;
using test::WorldTest;

namespace {
struct Item : Behaviour {
    std::vector<std::string> calls;
    void PickUp() { calls.push_back("PickUp@" + std::to_string(Time::time())); }
    void AfterPick() { calls.push_back("AfterPick"); }
};
ENGINE_COMPONENT(Item, Behaviour, [](auto& t) { t.method("PickUp", &Item::PickUp).method("AfterPick", &Item::AfterPick); });
}  // namespace

TEST_F(WorldTest, InteractionTimelineFiresEventsAndHoldsAtAPause) {
    ASSERT_TRUE(load(R"({"objects": [
      {"id": "player", "name": "Player", "components": [{"type": "InteractionSystem", "fields": {"bones": [null, "hand"]}}],
       "children": [{"id": "hand", "name": "Hand", "position": [0.3, 1, 0]}]},
      {"id": "item", "name": "Candle", "position": [0, 1, 1],
       "components": [{"type": "Item"}, {"type": "InteractionObject", "fields": {"duration": 1.0, "events": [
          {"time": 0.5, "pause": true, "event": [{"target": "item", "method": "PickUp"}]},
          {"time": 0.8, "event": [{"target": "item", "method": "AfterPick"}]}]}}]}]})"));
    auto* sys = world->find("Player")->get_component<InteractionSystem>();
    auto* obj = world->find("Candle")->get_component<InteractionObject>();
    auto* item = world->find("Candle")->get_component<Item>();
    Transform* hand = world->find("Player")->transform().find("Hand");
    step();
    ASSERT_TRUE(sys->start_interaction(Effector::right_hand, obj));
    EXPECT_TRUE(sys->in_interaction(Effector::right_hand));
    EXPECT_FALSE(sys->start_interaction(Effector::right_hand, obj, false));  // busy, no interrupt
    run_for(0.45f, 0.05f);
    EXPECT_TRUE(item->calls.empty());
    run_for(0.1f, 0.05f);
    ASSERT_EQ(item->calls.size(), 1u);
    EXPECT_TRUE(sys->is_paused(Effector::right_hand));
    EXPECT_NEAR(vec::distance(hand->position(), Vec3(0, 1, 1)), 0.0f, 1e-3f);  // hand on the item while held
    run_for(2.0f, 0.05f);
    EXPECT_EQ(item->calls.size(), 1u);  // paused: nothing more
    sys->resume_all();
    run_for(0.35f, 0.05f);
    EXPECT_EQ(item->calls.back(), "AfterPick");
    run_for(0.3f, 0.05f);
    EXPECT_FALSE(sys->in_interaction(Effector::right_hand));
    EXPECT_NEAR(vec::distance(hand->position(), Vec3(0.3f, 1, 0)), 0.0f, 1e-3f);  // back at rest
}

TEST_F(WorldTest, LookAtTurnsTheHeadByItsWeight) {
    auto& body = world->create_object("body");
    auto& head = world->create_object("head", &body.transform());
    auto& target = world->create_object("target");
    target.transform().set_position({10, 0, 0});
    auto& look = body.add_component<LookAtIK>();
    look.target = Ref<Transform>(&target.transform());
    look.head = Ref<Transform>(&head.transform());
    struct Case {
        float weight;
        float yaw;
    };
    for (Case c : {Case{0.0f, 0.0f}, Case{1.0f, 90.0f}, Case{0.5f, 45.0f}}) {
        head.transform().set_local_rotation(quat::identity());
        look.head_weight = c.weight;
        step();
        EXPECT_NEAR(head.transform().euler_angles().y, c.yaw, 0.5f) << c.weight;
    }
}

TEST_F(WorldTest, VehicleReachesASpeedUnderThrottleAndStopsOnTheHandbrake) {
    auto& car = world->create_object("car");
    auto& v = car.add_component<VehicleController>();
    step();
    v.set_throttle(1.0f);
    run_for(2.0f, 0.02f);
    EXPECT_NEAR(v.speed(), 8.0f, 0.3f);  // 4 m/s² for 2 s
    EXPECT_GT(car.transform().position().z, 6.0f);
    EXPECT_NEAR(car.transform().position().x, 0.0f, 1e-3f);
    v.set_steer(1.0f);
    run_for(1.0f, 0.02f);
    EXPECT_GT(car.transform().position().x, 0.5f);  // positive steer turns right
    v.set_throttle(0.0f);
    v.set_handbrake(1.0f);
    run_for(2.0f, 0.02f);
    EXPECT_EQ(v.speed(), 0.0f);
}

// With rolling resistance a small throttle settles on a low cruising speed instead of accelerating
// for ever, so an autopilot can ease off by lowering it.
TEST_F(WorldTest, VehicleWithRollingResistanceCruisesAtTheThrottlesSpeed) {
    auto& car = world->create_object("car");
    auto& v = car.add_component<VehicleController>();
    v.acceleration = 3.0f;
    v.rolling_resistance = 0.6f;
    step();
    for (float throttle : {0.8f, 0.1f}) {
        v.set_throttle(throttle);
        run_for(12.0f, 0.02f);
        EXPECT_NEAR(v.speed(), std::min(throttle * 3.0f / 0.6f, v.max_speed), 0.05f) << throttle;
    }
}
