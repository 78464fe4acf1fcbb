// Trigger pairs nobody acts on are not tested: a sensor on the player's own rig against the
// player's capsule. What a listener can act on still arrives, from either side.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"
#include "trigger_log.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kWall = 12, kPlayer = 16;

// Logs every call it gets, whatever its layers say: a call for a layer it does not act on shows
// that the pair was tested.
struct LayerLog : test::TriggerLog {
    LayerMask layers;
    LayerMask trigger_layers() const override { return layers; }
};
// Registered, so the world knows what it overrides (an unknown type may take anything).
struct OnlyUpdates : Behaviour {
    void update() override {}
};
ENGINE_COMPONENT(OnlyUpdates, engine::Behaviour, [](auto&) {});
struct OnlyExits : Behaviour {
    void on_trigger_exit(Collider&) override {}
};
struct OnlyStays : OnlyUpdates {
    void on_trigger_stay(Collider&) override {}
};

class TriggerListenerTest : public test::WorldTest {
protected:
    void fixed(int n = 1) { step(n, Time::fixed_delta_time); }

    // A capsule on the player layer with a kinematic rig carrying one thin sensor box that reaches
    // into the capsule and, ahead, into a wall. The player's object takes no trigger callback.
    void build(bool player_listens) {
        player = &world->create_object("Player");
        player->set_layer(kPlayer);
        player->add_component<CharacterController>();
        player->add_component<OnlyUpdates>();
        if (player_listens) player->add_component<test::TriggerLog>().log = &log;
        Object& rig = world->create_object("Rig", &player->transform());
        rig.set_layer(kPlayer);
        rig.add_component<Rigidbody>().set_is_kinematic(true);
        Object& sensor = world->create_object("Sensor", &rig.transform());
        sensor.set_layer(kPlayer);
        sensor.transform().set_local_position({0, 0, 0.6f});
        auto& box = sensor.add_component<BoxCollider>();
        box.set_size({0.1f, 1.0f, 0.8f});  // z 0.2..1.0: into the capsule (radius 0.5) and the wall
        box.set_is_trigger(true);
        auto& l = sensor.add_component<LayerLog>();
        l.log = &log;
        l.layers = LayerMask::of(kWall);
        Object& wall = world->create_object("Wall");
        wall.set_layer(kWall);
        wall.transform().set_position({0, 0, 1.45f});
        wall.add_component<BoxCollider>().set_size({2, 2, 1});  // z 0.95..1.95
    }
    std::vector<std::string> take() {
        std::vector<std::string> out;
        out.swap(log);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
        return out;
    }

    Object* player = nullptr;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(TriggerListenerTest, ASensorHearsItsWallsButIsNotTestedAgainstItsOwnCapsule) {
    build(false);
    fixed(3);
    EXPECT_EQ(take(), (std::vector<std::string>{"Sensor:enter:Wall", "Sensor:stay:Wall"}));
    // Walking keeps the rig's pairs as they were.
    player->get_component<CharacterController>()->move({0.0f, 0.0f, -0.3f});
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Sensor:exit:Wall"}));
}

TEST_F(TriggerListenerTest, APairIsTestedWhenEitherSideActsOnTheOther) {
    build(true);
    fixed(2);
    // The player's listener takes every layer: the sensor and its capsule meet, and both hear it.
    EXPECT_EQ(take(), (std::vector<std::string>{"Player:enter:Sensor", "Player:stay:Sensor", "Sensor:enter:Player",
                                                "Sensor:enter:Wall", "Sensor:stay:Player", "Sensor:stay:Wall"}));
}

TEST_F(TriggerListenerTest, AListenerAddedLaterIsToldOfWhatItStandsInAtTheNextStep) {
    build(false);
    fixed(3);
    take();
    // Nothing moves: the pair left out is tested again because of the new listener alone.
    player->add_component<test::TriggerLog>().log = &log;
    fixed();
    EXPECT_EQ(take(), (std::vector<std::string>{"Player:enter:Sensor", "Sensor:enter:Player", "Sensor:stay:Wall"}));
}

TEST_F(TriggerListenerTest, OnlyTypesWithATriggerCallbackCountAsListeners) {
    EXPECT_FALSE(Behaviour::overridden_hooks<OnlyUpdates>() & Behaviour::hook_trigger);
    EXPECT_TRUE(Behaviour::overridden_hooks<OnlyExits>() & Behaviour::hook_trigger);
    EXPECT_TRUE(Behaviour::overridden_hooks<OnlyStays>() & Behaviour::hook_trigger);  // through a base
    EXPECT_TRUE(Behaviour::overridden_hooks<LayerLog>() & Behaviour::hook_trigger);
}
