// A trigger riding on a body keeps the answers of its box pairs while neither box has moved or
// changed. Every change to either side, down to a tenth of a millimetre, must be seen at the next
// fixed step: each step's events are checked against Bullet's own answer for the poses of then.
#include "engine/physics/box_contact.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"
#include "trigger_log.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;
using engine::physics_detail::BoxCase;
using engine::physics_detail::check_box_contacts;

namespace {

struct Rig {
    Object* car = nullptr;
    Object* sensor = nullptr;
    Object* item = nullptr;
    BoxCollider* sensor_box = nullptr;
    BoxCollider* item_box = nullptr;
};

// The box as the physics world builds it from the collider.
void describe(BoxCollider& c, Vec3& centre, Vec3& half, Quat& rot) {
    const Transform& t = c.transform();
    Vec3 s = t.lossy_scale();
    s = Vec3(std::fabs(s.x), std::fabs(s.y), std::fabs(s.z));
    Vec3 size(std::fabs(c.size().x), std::fabs(c.size().y), std::fabs(c.size().z));
    half = glm::max(size * 0.5f * s, Vec3(1e-4f));
    centre = t.transform_point(c.center());
    rot = t.rotation();
}

// What the trigger test would answer for the pair with nothing kept.
bool touching_now(BoxCollider& a, BoxCollider& b) {
    BoxCase pair;
    describe(a, pair.centre_a, pair.half_a, pair.rot_a);
    describe(b, pair.centre_b, pair.half_b, pair.rot_b);
    auto got = check_box_contacts({pair});
    return got[0].decided ? got[0].touching : got[0].bullet_touching;
}

class TriggerMemoTest : public test::WorldTest {
protected:
    // What the sensor must have heard in a step that took the pair from `was` to `now` touching.
    static std::vector<std::string> told(bool was, bool now) {
        if (now) return {was ? "Sensor:stay:Item" : "Sensor:enter:Item"};
        if (was) return {"Sensor:exit:Item"};
        return {};
    }
    // A kinematic car with a 1 m trigger box at its origin, a 30 cm box that stays where it is put,
    // and a walker elsewhere whose every move sends the trigger test round again.
    Rig build(const Vec3& item_at) {
        Rig r;
        r.car = &world->create_object("Car");
        r.car->add_component<Rigidbody>().set_is_kinematic(true);
        r.sensor = &world->create_object("Sensor", &r.car->transform());
        r.sensor_box = &r.sensor->add_component<BoxCollider>();
        r.sensor_box->set_is_trigger(true);
        r.sensor->add_component<test::TriggerLog>().log = &log;
        r.item = &world->create_object("Item");
        r.item->transform().set_position(item_at);
        r.item_box = &r.item->add_component<BoxCollider>();
        r.item_box->set_size(Vec3(0.3f));
        Object& walker = world->create_object("Walker");
        walker.transform().set_position({20, 0, 0});
        walker_ = &walker.add_component<CharacterController>();
        return r;
    }
    void fixed() {
        walker_->move({0.01f, 0, 0});
        step(1, Time::fixed_delta_time);
    }
    std::vector<std::string> log;
    CharacterController* walker_ = nullptr;
};

TEST_F(TriggerMemoTest, EveryChangeToEitherBoxIsSeenAtTheNextStep) {
    // Each change comes at step 4, after the pair has been tested (and kept) at steps 1 to 3. A
    // static box's first move gives it the broadphase bounds of a moved one, so it starts a hair
    // away from where the case wants it and is put there at step 1.
    struct Case {
        const char* name;
        Vec3 item_at;
        std::function<void(Rig&)> change;
        bool must_flip;  // the case is built to cross the boundary
    };
    const Case cases[] = {
        {"item nudged out by 0.1 mm", {0.6499f, 0, 0}, [](Rig& r) { r.item->transform().set_position({0.6501f, 0, 0}); }, true},
        {"item nudged in by 0.1 mm", {0.6501f, 0, 0}, [](Rig& r) { r.item->transform().set_position({0.6499f, 0, 0}); }, true},
        {"car nudged away by 0.2 mm", {0.6499f, 0, 0}, [](Rig& r) { r.car->transform().set_position({-0.0002f, 0, 0}); }, true},
        {"car nudged closer by 0.2 mm", {0.6501f, 0, 0}, [](Rig& r) { r.car->transform().set_position({0.0002f, 0, 0}); }, true},
        {"item scaled down", {0.6f, 0, 0}, [](Rig& r) { r.item->transform().set_local_scale(Vec3(0.1f)); }, true},
        {"item scaled up by 0.2 %", {0.6501f, 0, 0}, [](Rig& r) { r.item->transform().set_local_scale(Vec3(1.002f)); }, true},
        {"item box made smaller", {0.6f, 0, 0}, [](Rig& r) { r.item_box->set_size(Vec3(0.03f)); }, true},
        {"item box made 0.4 mm bigger", {0.6501f, 0, 0}, [](Rig& r) { r.item_box->set_size(Vec3(0.3004f)); }, true},
        {"item box moved off its centre", {0.6f, 0, 0}, [](Rig& r) { r.item_box->set_center({0.2f, 0, 0}); }, true},
        {"item box's centre moved 0.2 mm closer", {0.6501f, 0, 0}, [](Rig& r) { r.item_box->set_center({-0.0002f, 0, 0}); }, true},
        {"item turned a corner towards the trigger", {0.651f, 0, 0},
         [](Rig& r) { r.item->transform().set_rotation(glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0))); }, true},
        {"trigger box made smaller", {0.6f, 0, 0}, [](Rig& r) { r.sensor_box->set_size(Vec3(0.5f)); }, true},
        {"trigger scaled up", {0.6501f, 0, 0}, [](Rig& r) { r.sensor->transform().set_local_scale(Vec3(1.01f)); }, true},
        {"nothing changes", {0.6499f, 0, 0}, [](Rig&) {}, false},
    };
    for (const Case& c : cases) {
        world = std::make_unique<World>();
        log.clear();
        Rig r = build(c.item_at + Vec3(0, 0.001f, 0));
        bool was = false, flipped = false, tested = false;
        for (int k = 0; k < 8; ++k) {
            if (k == 1) r.item->transform().set_position(c.item_at);
            if (k == 4) c.change(r);
            fixed();
            bool now = touching_now(*r.sensor_box, *r.item_box);
            if (k >= 4 && now != was) flipped = true;
            if (k == 3) tested = now || c.item_at.x > 0.65f;  // near enough to be tested either way
            EXPECT_EQ(log, told(was, now)) << c.name << ", step " << k;
            log.clear();
            was = now;
        }
        EXPECT_TRUE(tested) << c.name;
        EXPECT_EQ(flipped, c.must_flip) << c.name;
    }
}

// A thin stick whose bounds stay over the trigger's corner while it turns on the spot: the bounds
// cannot tell the pair apart, the box test must be asked again.
TEST_F(TriggerMemoTest, AStickTurningWithinTheTriggersBoundsIsSeen) {
    struct Case {
        const char* name;
        float from, to;  // its turn about z, in degrees
    };
    const Case cases[] = {{"turned off the corner", 45, -45}, {"turned onto the corner", -45, 45}};
    for (const Case& c : cases) {
        world = std::make_unique<World>();
        log.clear();
        Rig r = build({0.6f, 0.6f, 0.0f});
        r.item_box->set_size({1.2f, 0.1f, 0.1f});
        const Vec3 z(0, 0, 1);
        r.item->transform().set_rotation(glm::angleAxis(glm::radians(c.from), z));
        bool was = false, first = false, flipped = false;
        for (int k = 0; k < 8; ++k) {
            if (k == 4) r.item->transform().set_rotation(glm::angleAxis(glm::radians(c.to), z));
            fixed();
            bool now = touching_now(*r.sensor_box, *r.item_box);
            if (k == 0) first = now;
            if (k >= 4 && now != first) flipped = true;
            EXPECT_EQ(log, told(was, now)) << c.name << ", step " << k;
            log.clear();
            was = now;
        }
        EXPECT_TRUE(flipped) << c.name;
    }
}

// Two trigger boxes riding one car are told apart from their bounds when those are plainly apart,
// and by the box test otherwise: at every step of a drive that turns the car, what they report must
// be Bullet's answer for their poses of then.
TEST_F(TriggerMemoTest, TwoTriggersOnOneCarAnswerAsBulletDoes) {
    struct Case {
        const char* name;
        Vec3 at;         // the second trigger's place on the car; the first sits at its origin
        float turn;      // its own turn about the car's up, in degrees
        Vec3 size;       // its size; the first is a 1 m cube
        bool plain = true;  // plainly in or out, for the whole drive
    };
    const Case cases[] = {
        {"overlapping", {0.9f, 0, 0}, 0, Vec3(1)},
        {"faces together", {1.0f, 0, 0}, 0, Vec3(1), false},  // on the boundary: either, step by step
        {"1 mm apart", {1.001f, 0, 0}, 0, Vec3(1)},
        {"5 mm apart", {1.005f, 0.2f, 0}, 0, Vec3(1)},
        {"2 cm apart", {0, 0, 1.02f}, 0, Vec3(1)},
        {"30 cm apart", {1.3f, 0, 0.4f}, 0, Vec3(1)},
        {"turned, corner 1 cm off the face", {0.5f + 0.7071f * 0.3f + 0.01f, 0, 0}, 45, Vec3(0.3f)},
        {"turned, corner into the face", {0.5f + 0.7071f * 0.3f - 0.01f, 0, 0}, 45, Vec3(0.3f)},
        {"small, beside it", {0.53f, 0, 0}, 10, Vec3(0.04f, 0.12f, 0.04f)},
    };
    for (const Case& c : cases) {
        world = std::make_unique<World>();
        log.clear();
        Rig r = build({30, 0, 30});
        Object& second = world->create_object("Second", &r.car->transform());
        second.transform().set_local_position(c.at);
        second.transform().set_local_rotation(glm::angleAxis(glm::radians(c.turn), Vec3(0, 1, 0)));
        auto& box = second.add_component<BoxCollider>();
        box.set_size(c.size);
        box.set_is_trigger(true);
        second.add_component<test::TriggerLog>().log = &log;
        int touching_steps = 0;
        for (int k = 0; k < 24; ++k) {
            r.car->transform().set_position({0.37f * k, 0, 0.11f * k});
            r.car->transform().set_rotation(glm::angleAxis(glm::radians(7.5f * k), glm::normalize(Vec3(0.1f, 1, 0))));
            fixed();
            bool now = touching_now(*r.sensor_box, box);
            touching_steps += now;
            bool reported = std::count(log.begin(), log.end(), "Sensor:enter:Second") +
                                std::count(log.begin(), log.end(), "Sensor:stay:Second") >
                            0;
            EXPECT_EQ(reported, now) << c.name << ", step " << k;
            log.clear();
        }
        if (c.plain) {
            EXPECT_TRUE(touching_steps == 0 || touching_steps == 24) << c.name << ": " << touching_steps;
        }
    }
}

TEST_F(TriggerMemoTest, TakingPartAndLeavingAreSeen) {
    struct Case {
        const char* name;
        std::function<void(World&, Rig&, int)> change;  // before step k
        std::vector<std::vector<std::string>> want;     // the trigger's log at each step
    };
    const std::vector<std::string> none, enter{"Sensor:enter:Item"}, stay{"Sensor:stay:Item"},
        exit{"Sensor:exit:Item"};
    const Case cases[] = {
        {"item collider disabled and enabled again",
         [](World&, Rig& r, int k) {
             if (k == 2) r.item_box->set_enabled(false);
             if (k == 4) r.item_box->set_enabled(true);
         },
         {enter, stay, exit, none, enter, stay}},
        {"trigger disabled and enabled again",
         [](World&, Rig& r, int k) {
             if (k == 2) r.sensor_box->set_enabled(false);
             if (k == 4) r.sensor_box->set_enabled(true);
         },
         {enter, stay, exit, none, enter, stay}},
        {"item deactivated and activated again",
         [](World&, Rig& r, int k) {
             if (k == 2) r.item->set_active(false);
             if (k == 4) r.item->set_active(true);
         },
         {enter, stay, exit, none, enter, stay}},
        {"item destroyed",
         [](World& w, Rig& r, int k) {
             if (k == 2) w.destroy(*r.item);
         },
         {enter, stay, exit, none, none, none}},
        {"item's collider replaced by one too small to reach",
         [](World& w, Rig& r, int k) {
             if (k == 2) w.destroy(*r.item_box);
             if (k == 3) r.item->add_component<BoxCollider>().set_size(Vec3(0.01f));
         },
         {enter, stay, exit, none, none, none}},
        {"trigger stops being one and starts again",
         [](World&, Rig& r, int k) {
             if (k == 2) r.sensor_box->set_is_trigger(false);
             if (k == 4) r.sensor_box->set_is_trigger(true);
         },
         {enter, stay, exit, none, enter, stay}},
        {"a second trigger joins the car",
         [](World& w, Rig& r, int k) {
             if (k != 2) return;
             Object& more = w.create_object("Sensor", &r.car->transform());
             more.transform().set_local_position({1.2f, 0, 0});  // clear of the first, over the item's far side
             auto& box = more.add_component<BoxCollider>();
             box.set_is_trigger(true);
             more.add_component<test::TriggerLog>().log = r.sensor->get_component<test::TriggerLog>()->log;
         },
         {enter, stay, {"Sensor:enter:Item", "Sensor:stay:Item"}, {"Sensor:stay:Item", "Sensor:stay:Item"}, {"Sensor:stay:Item", "Sensor:stay:Item"}, {"Sensor:stay:Item", "Sensor:stay:Item"}}},
        {"the car's body goes, the trigger stays",
         [](World& w, Rig& r, int k) {
             if (k == 2) w.destroy(*r.car->get_component<Rigidbody>());
         },
         {enter, stay, exit, none, none, none}},
    };
    for (const Case& c : cases) {
        world = std::make_unique<World>();
        log.clear();
        Rig r = build({0.6f, 0, 0});
        for (int k = 0; k < 6; ++k) {
            c.change(*world, r, k);
            fixed();
            std::vector<std::string> got;
            got.swap(log);
            std::sort(got.begin(), got.end());
            EXPECT_EQ(got, c.want[static_cast<std::size_t>(k)]) << c.name << ", step " << k;
        }
    }
}

}  // namespace
