// Trigger enter, stay and exit, once each, at fixed steps, for every way an overlap can end.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"
#include "trigger_log.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

using test::TriggerLog;

class TriggerTest : public test::WorldTest {
protected:
    // One fixed step per frame.
    void fixed(int n = 1) { step(n, Time::fixed_delta_time); }

    Object& zone(const std::string& name = "Zone", Vec3 pos = Vec3(0.0f)) {
        Object& o = world->create_object(name);
        o.transform().set_position(pos);
        auto& b = o.add_component<BoxCollider>();
        b.set_size(Vec3(2.0f));
        b.set_is_trigger(true);
        o.add_component<TriggerLog>().log = &log;
        return o;
    }
    Object& player(Vec3 pos) {
        Object& o = world->create_object("Player");
        o.transform().set_position(pos);
        o.add_component<CharacterController>();
        o.add_component<TriggerLog>().log = &log;
        return o;
    }
    int count(const std::string& entry) const { return static_cast<int>(std::count(log.begin(), log.end(), entry)); }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        std::sort(out.begin(), out.end());
        return out;
    }

    std::vector<std::string> log;
};

}  // namespace

TEST_F(TriggerTest, ControllerWalkingThroughGetsEnterStaysAndExitOnce) {
    zone();
    Object& p = player({-5.1f, 0, 0});
    auto* cc = p.get_component<CharacterController>();
    // The capsule (radius 0.5) overlaps the 2 m box while its centre is within 1.5 of the box's.
    int entered_at = -1, exited_at = -1;
    for (int k = 1; k <= 32; ++k) {
        cc->move({0.25f, 0, 0});
        fixed();
        if (count("Zone:enter:Player") == 1 && entered_at < 0) entered_at = k;
        if (count("Zone:exit:Player") == 1 && exited_at < 0) exited_at = k;
    }
    EXPECT_EQ(entered_at, 15);  // x = -1.35
    EXPECT_EQ(exited_at, 27);   // x = 1.65
    for (const char* side : {"Zone:%s:Player", "Player:%s:Zone"}) {
        auto entry = [&](const char* kind) {
            char buf[64];
            std::snprintf(buf, sizeof buf, side, kind);
            return std::string(buf);
        };
        EXPECT_EQ(count(entry("enter")), 1);
        EXPECT_EQ(count(entry("stay")), 11);  // steps 16..26
        EXPECT_EQ(count(entry("exit")), 1);
    }
    EXPECT_EQ(log.size(), 26u);
}

TEST_F(TriggerTest, EveryWayAnOverlapEndsReportsOneExit) {
    struct Case {
        const char* label;
        std::function<void(Object& zone, Object& player, PhysicsSystem& physics)> end;
        std::vector<std::string> expect;  // sorted
    };
    const std::vector<std::string> both{"Player:exit:Zone", "Zone:exit:Player"};
    std::vector<Case> cases = {
        {"player deactivated", [](Object&, Object& p, PhysicsSystem&) { p.set_active(false); }, {"Zone:exit:Player"}},
        {"zone deactivated", [](Object& z, Object&, PhysicsSystem&) { z.set_active(false); }, {"Player:exit:Zone"}},
        {"player destroyed", [this](Object&, Object& p, PhysicsSystem&) { world->destroy(p); }, {"Zone:exit:Player"}},
        {"zone destroyed", [this](Object& z, Object&, PhysicsSystem&) { world->destroy(z); }, {"Player:exit:Zone"}},
        {"zone's collider destroyed", [this](Object& z, Object&, PhysicsSystem&) { world->destroy(*z.get_component<BoxCollider>()); }, both},
        {"player teleported away", [](Object&, Object& p, PhysicsSystem&) { p.transform().set_position({30, 0, 0}); }, both},
        {"zone collider disabled", [](Object& z, Object&, PhysicsSystem&) { z.get_component<BoxCollider>()->set_enabled(false); }, both},
        {"controller disabled", [](Object&, Object& p, PhysicsSystem&) { p.get_component<CharacterController>()->set_enabled(false); }, both},
        {"zone made solid", [](Object& z, Object&, PhysicsSystem&) { z.get_component<BoxCollider>()->set_is_trigger(false); }, both},
        {"player moved to an ignored layer",
         [](Object&, Object& p, PhysicsSystem& ph) {
             ph.ignore_layer_collision(0, 12);
             p.set_layer(12);
         },
         both},
        {"layers made to ignore each other", [](Object&, Object&, PhysicsSystem& ph) { ph.ignore_layer_collision(0, 0); }, both},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world.reset();
        world = std::make_unique<World>();
        log.clear();
        Object& z = zone();
        Object& p = player({0.5f, 0, 0});
        fixed(3);
        ASSERT_EQ(take(), (std::vector<std::string>{"Player:enter:Zone", "Player:stay:Zone", "Player:stay:Zone",
                                                    "Zone:enter:Player", "Zone:stay:Player", "Zone:stay:Player"}));
        c.end(z, p, world->system<PhysicsSystem>());
        step(1, 0.005f);  // the end happens between fixed steps; nothing is reported yet
        EXPECT_TRUE(log.empty());
        fixed();
        EXPECT_EQ(take(), c.expect);
        fixed(3);
        EXPECT_TRUE(log.empty());
    }
}

TEST_F(TriggerTest, ReactivationEntersAgain) {
    Object& z = zone();
    Object& p = player({0, 0, 0});
    fixed();
    take();
    p.set_active(false);
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Zone:exit:Player"}));
    p.set_active(true);
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Player:enter:Zone", "Zone:enter:Player"}));
    z.get_component<BoxCollider>()->set_is_trigger(false);
    fixed();
    take();
    z.get_component<BoxCollider>()->set_is_trigger(true);
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Player:enter:Zone", "Zone:enter:Player"}));
    // Off and on between two steps: a new presence, so it leaves and comes back.
    p.set_active(false);
    p.set_active(true);
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Player:enter:Zone", "Player:exit:Zone", "Zone:enter:Player",
                                                "Zone:exit:Player"}));
}

TEST_F(TriggerTest, NeedsABodyOrControllerOnOneSide) {
    zone("Zone", {0, 0, 0});
    {
        Object& o = world->create_object("Crate");  // static: no events
        o.add_component<BoxCollider>();
        o.add_component<TriggerLog>().log = &log;
    }
    zone("Other", {1, 0, 0});  // trigger against trigger, both static: no events
    fixed(2);
    EXPECT_TRUE(log.empty());

    // A kinematic body with a trigger sphere of its own: it meets both zones and the crate.
    Object& probe = world->create_object("Probe");
    probe.add_component<SphereCollider>().set_is_trigger(true);
    probe.add_component<Rigidbody>().set_is_kinematic(true);
    probe.add_component<TriggerLog>().log = &log;
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Crate:enter:Probe", "Other:enter:Probe", "Probe:enter:Crate",
                                                "Probe:enter:Other", "Probe:enter:Zone", "Zone:enter:Probe"}));
}

TEST_F(TriggerTest, FallingBodyPassesThroughATrigger) {
    zone("Zone", {0, 0, 0});
    Object& ball = world->create_object("Ball");
    ball.transform().set_position({0, 3, 0});
    ball.add_component<SphereCollider>().set_radius(0.25f);
    ball.add_component<Rigidbody>();
    ball.add_component<TriggerLog>().log = &log;
    run_for(2.0f);
    EXPECT_EQ(count("Zone:enter:Ball"), 1);
    EXPECT_EQ(count("Zone:exit:Ball"), 1);
    EXPECT_EQ(count("Ball:enter:Zone"), 1);
    EXPECT_GT(count("Zone:stay:Ball"), 0);
    EXPECT_LT(ball.transform().position().y, -3.0f);  // a trigger does not stop it
}

TEST_F(TriggerTest, ChildColliderOfABodyTellsBothObjects) {
    zone("Zone", {0, 0, 0});
    Object& cart = world->create_object("Cart");
    cart.transform().set_position({0, 0, 10});
    cart.add_component<Rigidbody>().set_is_kinematic(true);
    cart.add_component<TriggerLog>().log = &log;
    Object& bumper = world->create_object("Bumper", &cart.transform());
    bumper.add_component<BoxCollider>();
    fixed();
    EXPECT_TRUE(log.empty());
    cart.transform().set_position({0, 0, 0});
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Cart:enter:Zone", "Zone:enter:Bumper"}));
}

// An enemy as the levels make it: a kinematic body with its capsule on its own object, standing on
// its feet, walked by script through a zone and past a sensor that rides on the player. Each hears
// it from the step its capsule reaches the box to the step it leaves, as the shapes meet.
TEST_F(TriggerTest, KinematicCapsuleBodyWalkedThroughStillAndRidingTriggers) {
    zone("Zone", {0, 0, 0});
    Object& p = player({0, 0, 6});
    Object& sensor = world->create_object("Sensor", &p.transform());
    sensor.transform().set_local_position({1.5f, 0, 0});
    auto& box = sensor.add_component<BoxCollider>();
    box.set_size(Vec3(0.4f));
    box.set_is_trigger(true);
    sensor.add_component<TriggerLog>().log = &log;
    Object& enemy = world->create_object("Enemy");
    enemy.transform().set_position({-3.0f, -0.9f, 0.0f});
    enemy.add_component<Rigidbody>().set_is_kinematic(true);
    auto& capsule = enemy.add_component<CapsuleCollider>();
    capsule.set_radius(0.3f);
    capsule.set_height(1.8f);
    capsule.set_center({0, 0.9f, 0});
    enemy.add_component<TriggerLog>().log = &log;
    fixed();
    const auto first = take();
    ASSERT_TRUE(first.empty()) << first[0];
    // Along x through the zone (half size 1, so touching within 1.3 of its centre), turned a
    // little each step, then along z into the sensor at (1.5, 0, 6).
    int entered = -1, left = -1, sensed = -1, unsensed = -1;
    for (int k = 1; k <= 60; ++k) {
        enemy.transform().set_position({-3.0f + 0.1f * k + 0.005f, -0.9f, 0.0f});
        enemy.transform().set_rotation(quat::angle_axis(7.0f * k, vec::up()));
        fixed();
        if (count("Zone:enter:Enemy") == 1 && entered < 0) entered = k;
        if (count("Zone:exit:Enemy") == 1 && left < 0) left = k;
    }
    EXPECT_EQ(entered, 17);  // x = -1.295
    EXPECT_EQ(left, 43);     // x = 1.305
    EXPECT_EQ(count("Enemy:enter:Zone"), 1);
    EXPECT_EQ(count("Zone:stay:Enemy"), left - entered - 1);
    take();
    for (int k = 1; k <= 60; ++k) {
        enemy.transform().set_position({1.5f, -0.9f, 3.0f + 0.1f * k + 0.005f});
        fixed();
        if (count("Sensor:enter:Enemy") == 1 && sensed < 0) sensed = k;
        if (count("Sensor:exit:Enemy") == 1 && unsensed < 0) unsensed = k;
    }
    // The sensor's half size is 0.2: the capsule meets it within 0.5 of (1.5, 0, 6).
    EXPECT_EQ(sensed, 25);    // z = 5.505
    EXPECT_EQ(unsensed, 35);  // z = 6.505
    EXPECT_EQ(count("Enemy:enter:Sensor"), 1);
    EXPECT_EQ(count("Zone:enter:Enemy") + count("Player:enter:Enemy"), 0);
}
