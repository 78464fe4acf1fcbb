// Simulated bodies: falling to rest, frozen axes, forces, kinematic bodies, teleports.
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

class RigidbodyTest : public test::WorldTest {
protected:
    void fixed(int n = 1) { step(n, Time::fixed_delta_time); }
    Object& floor_box() {
        Object& o = world->create_object("Floor");
        o.transform().set_position({0, -0.5f, 0});
        o.add_component<BoxCollider>().set_size({40, 1, 40});
        return o;
    }
    Rigidbody& crate(Vec3 pos, float mass = 1.0f) {
        Object& o = world->create_object("Crate");
        o.transform().set_position(pos);
        o.add_component<BoxCollider>();
        auto& rb = o.add_component<Rigidbody>();
        rb.set_mass(mass);
        return rb;
    }
};

}  // namespace

TEST_F(RigidbodyTest, FallsToRestOnTheFloor) {
    floor_box();
    auto& box = crate({0, 3, 0});
    Object& ball_o = world->create_object("Ball");
    ball_o.transform().set_position({5, 2, 0});
    ball_o.add_component<SphereCollider>().set_radius(0.3f);
    auto& ball = ball_o.add_component<Rigidbody>();
    Object& plane = world->create_object("Plane");  // a mesh floor, lower, further out
    plane.transform().set_position({20, -3, 0});
    plane.add_component<MeshCollider>().set_primitive("plane");
    Object& puck_o = world->create_object("Puck");
    puck_o.transform().set_position({20, 0, 0});
    puck_o.add_component<BoxCollider>().set_size({1, 0.4f, 1});
    auto& puck = puck_o.add_component<Rigidbody>();

    fixed(20);
    EXPECT_LT(box.velocity().y, -1.0f);  // falling
    EXPECT_LT(box.transform().position().y, 3.0f);
    fixed(300);  // six seconds
    struct Case {
        Rigidbody* rb;
        float rest_y;
    } cases[] = {{&box, 0.5f}, {&ball, 0.3f}, {&puck, -3.0f + 0.2f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rb->object().name());
        Vec3 p = c.rb->transform().position();
        EXPECT_NEAR(p.y, c.rest_y, 0.02f);
        EXPECT_LT(vec::magnitude(c.rb->velocity()), 0.05f);
        EXPECT_TRUE(c.rb->is_sleeping());
    }
    EXPECT_LT(quat::angle(box.transform().rotation(), quat::identity()), 1.0f);
    // A push wakes it.
    box.add_force({0, 0, 5}, ForceMode::impulse);
    EXPECT_FALSE(box.is_sleeping());
    fixed(5);
    EXPECT_GT(box.transform().position().z, 0.1f);
}

TEST_F(RigidbodyTest, FrozenAxesDoNotMove) {
    struct Case {
        const char* label;
        int constraints;
        Vec3 moves;  // 1 where the position may change
    } cases[] = {
        {"free", constraints_none, {1, 1, 1}},
        {"x and z frozen", freeze_position_x | freeze_position_z, {0, 1, 0}},
        {"y frozen", freeze_position_y, {1, 0, 1}},
        {"all positions frozen", freeze_position, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world.reset();
        world = std::make_unique<World>();
        auto& rb = crate({1, 10, 2});
        rb.set_constraints(c.constraints | freeze_rotation);
        rb.set_velocity({3, 0, -3});
        rb.set_angular_velocity({2, 5, 1});
        fixed(25);
        Vec3 d = rb.transform().position() - Vec3(1, 10, 2);
        for (int k = 0; k < 3; ++k) {
            if (c.moves[k] > 0) { EXPECT_GT(std::fabs(d[k]), 0.5f) << "axis " << k; }
            else EXPECT_NEAR(d[k], 0.0f, 1e-4f) << "axis " << k;
        }
        EXPECT_LT(quat::angle(rb.transform().rotation(), quat::identity()), 0.01f);
    }
    // Freezing one rotation axis: spin about y survives, about x does not.
    world.reset();
    world = std::make_unique<World>();
    auto& rb = crate({0, 10, 0});
    rb.set_use_gravity(false);
    rb.set_constraints(freeze_rotation_x | freeze_rotation_z);
    rb.set_angular_velocity({3, 2, 3});
    fixed(10);
    Vec3 forward = rb.transform().forward();
    EXPECT_NEAR(forward.y, 0.0f, 1e-3f);  // still level
    EXPECT_GT(quat::angle(rb.transform().rotation(), quat::identity()), 10.0f);
}

TEST_F(RigidbodyTest, ForceModesChangeVelocityAsDocumented) {
    struct Case {
        ForceMode mode;
        float expect;  // speed after one fixed step for 10 units on a 2 kg body
    } cases[] = {
        {ForceMode::force, 10.0f / 2.0f * 0.02f},
        {ForceMode::acceleration, 10.0f * 0.02f},
        {ForceMode::impulse, 10.0f / 2.0f},
        {ForceMode::velocity_change, 10.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        world.reset();
        world = std::make_unique<World>();
        auto& rb = crate({0, 0, 0}, 2.0f);
        rb.set_use_gravity(false);
        rb.add_force({10, 0, 0}, c.mode);
        fixed();
        EXPECT_NEAR(rb.velocity().x, c.expect, 1e-3f);
        fixed();  // forces last one step, impulses are changes
        EXPECT_NEAR(rb.velocity().x, c.expect, 1e-3f);
    }
}

TEST_F(RigidbodyTest, DragSlowsAndGravitySettingApplies) {
    auto& slow = crate({0, 0, 0});
    slow.set_use_gravity(false);
    slow.set_drag(2.0f);
    slow.set_velocity({4, 0, 0});
    auto& fast = crate({0, 0, 5});
    fast.set_use_gravity(false);
    fast.set_velocity({4, 0, 0});
    world->system<PhysicsSystem>().set_gravity({0, -2, 0});
    auto& heavy = crate({0, 0, 10});
    fixed(50);  // one second
    EXPECT_NEAR(fast.velocity().x, 4.0f, 1e-3f);
    EXPECT_NEAR(slow.velocity().x, 4.0f * std::pow(1.0f / (1.0f + 2.0f * 0.02f), 50.0f), 0.05f);
    EXPECT_NEAR(heavy.velocity().y, -2.0f, 0.01f);
    EXPECT_EQ(slow.velocity().y, 0.0f);
}

TEST_F(RigidbodyTest, KinematicBodiesFollowTheirTransformAndCarryOthers) {
    floor_box();
    auto& lift = crate({0, 0.5f, 0});
    lift.set_is_kinematic(true);
    lift.object().get_component<BoxCollider>()->set_size({4, 1, 4});
    auto& load = crate({0, 1.5f, 0});
    fixed(10);
    EXPECT_NEAR(lift.transform().position().y, 0.5f, 1e-5f);  // gravity does not touch it
    EXPECT_NEAR(load.transform().position().y, 1.5f, 0.02f);
    for (int i = 0; i < 50; ++i) {
        lift.move_position(lift.transform().position() + Vec3(0, 0.02f, 0));
        fixed();
    }
    EXPECT_NEAR(lift.transform().position().y, 1.5f, 1e-4f);
    EXPECT_NEAR(load.transform().position().y, 2.5f, 0.05f);  // carried up
}

// While nothing in the world is dynamic, a moving kinematic body meets only what cannot pair with
// it; a crate that comes later must still find it where it went, and one turned dynamic must too.
TEST_F(RigidbodyTest, BodiesThatComeLaterMeetAKinematicBodyThatMovedAlone) {
    floor_box();
    auto& lift = crate({-6, 0.5f, 0});
    lift.set_is_kinematic(true);
    lift.object().get_component<BoxCollider>()->set_size({4, 1, 4});
    auto& sleeper = crate({6, 3.0f, 0});
    sleeper.set_is_kinematic(true);
    for (int i = 0; i < 60; ++i) {  // across the floor and up, out of its broadphase leaf many times
        lift.move_position(lift.transform().position() + Vec3(0.1f, 0.01f, 0));
        fixed();
    }
    EXPECT_NEAR(lift.transform().position().x, 0.0f, 1e-4f);
    auto& load = crate({0, 3.0f, 0});
    sleeper.transform().set_position({1, 3.0f, 0});
    sleeper.set_is_kinematic(false);
    fixed(150);
    EXPECT_NEAR(load.transform().position().y, 2.1f, 0.05f);  // on the lift, not the floor
    EXPECT_NEAR(sleeper.transform().position().y, 2.1f, 0.05f);
}

TEST_F(RigidbodyTest, WritingTheTransformTeleportsTheBody) {
    floor_box();
    auto& rb = crate({0, 5, 0});
    fixed(10);
    Vec3 v = rb.velocity();
    rb.transform().set_position({10, 8, 0});
    fixed();
    EXPECT_NEAR(rb.transform().position().x, 10.0f, 1e-3f);
    EXPECT_GT(rb.transform().position().y, 7.0f);
    EXPECT_LT(rb.velocity().y, v.y);  // keeps falling, from there
    RaycastHit hit;
    rb.transform().set_position({-10, 3, 0});
    ASSERT_TRUE(Physics::raycast({-10, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.name, "Crate");
    EXPECT_NEAR(hit.point.y, 3.5f, 1e-3f);
    // Switched off and on it keeps its place; switched to kinematic it stops.
    rb.set_enabled(false);
    fixed(5);
    EXPECT_NEAR(rb.transform().position().y, 3.0f, 1e-4f);
    rb.set_enabled(true);
    rb.set_is_kinematic(true);
    fixed(5);
    EXPECT_NEAR(rb.transform().position().y, 3.0f, 1e-4f);
    rb.set_is_kinematic(false);
    fixed(5);
    EXPECT_LT(rb.transform().position().y, 3.0f - 0.01f);
}

TEST_F(RigidbodyTest, IgnoringLayersLetsRestingAndSleepingCratesThroughTheFloor) {
    Object& floor = floor_box();
    floor.set_layer(8);
    auto& sleeper = crate({0, 0.5f, 0});
    sleeper.object().set_layer(9);
    fixed(300);
    ASSERT_TRUE(sleeper.is_sleeping());
    auto& touching = crate({5, 0.5f, 0});  // resting on the floor, still awake
    touching.object().set_layer(9);
    auto& other = crate({-5, 0.5f, 0});  // another layer keeps its floor
    other.object().set_layer(10);
    fixed(5);
    ASSERT_NEAR(touching.transform().position().y, 0.5f, 0.02f);
    ASSERT_FALSE(touching.is_sleeping());

    world->system<PhysicsSystem>().ignore_layer_collision(8, 9, true);
    EXPECT_FALSE(sleeper.is_sleeping());
    fixed(25);  // half a second
    EXPECT_LT(sleeper.transform().position().y, -0.5f);
    EXPECT_LT(touching.transform().position().y, -0.5f);
    EXPECT_NEAR(other.transform().position().y, 0.5f, 0.02f);

    // And back: a crate dropped onto the floor again lands on it.
    world->system<PhysicsSystem>().ignore_layer_collision(8, 9, false);
    sleeper.transform().set_position({0, 3, 0});
    sleeper.set_velocity({0, 0, 0});
    fixed(150);
    EXPECT_NEAR(sleeper.transform().position().y, 0.5f, 0.02f);
}

// With nothing dynamic in the world the step leaves Bullet's passes over every object out; a
// kinematic body must still report the motion Bullet's full step gives it (the full step runs
// while a dynamic crate is in the world, far off), bit for bit, and be found where it went.
TEST_F(RigidbodyTest, AKinematicBodyMovesAlikeWithOrWithoutADynamicBodyInTheWorld) {
    struct Reading {
        Vec3 velocity, angular;
        bool hit;
        Vec3 point;
    };
    auto run = [this](bool with_dynamic) {
        world.reset();
        world = std::make_unique<World>();
        floor_box();
        auto& lift = crate({-6, 0.5f, 0});
        lift.set_is_kinematic(true);
        lift.object().get_component<BoxCollider>()->set_size({2, 1, 2});
        if (with_dynamic) crate({100, 5, 100}).set_use_gravity(false);
        std::vector<Reading> out;
        for (int i = 0; i < 40; ++i) {
            lift.move_position(lift.transform().position() + Vec3(0.15f, 0.01f * float(i % 3), 0));
            lift.move_rotation(lift.transform().rotation() * quat::euler({0, 3.0f, 0}));
            fixed();
            Reading r{lift.velocity(), lift.angular_velocity(), false, Vec3(0.0f)};
            RaycastHit hit;
            Vec3 above = lift.transform().position() + Vec3(0.3f, 5, 0.2f);
            r.hit = Physics::raycast(above, {0, -1, 0}, hit) && hit.name == "Crate";
            r.point = hit.point;
            out.push_back(r);
        }
        return out;
    };
    std::vector<Reading> full = run(true), light = run(false);
    ASSERT_EQ(full.size(), light.size());
    for (std::size_t i = 0; i < full.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(std::memcmp(&full[i].velocity, &light[i].velocity, sizeof(Vec3)), 0);
        EXPECT_EQ(std::memcmp(&full[i].angular, &light[i].angular, sizeof(Vec3)), 0);
        EXPECT_TRUE(full[i].hit);
        EXPECT_EQ(full[i].hit, light[i].hit);
        EXPECT_EQ(std::memcmp(&full[i].point, &light[i].point, sizeof(Vec3)), 0);
    }
    EXPECT_GT(light.back().velocity.x, 5.0f);  // 0.15 m a step
    EXPECT_GT(std::fabs(light.back().angular.y), 1.0f);
}
