// Colliders moved by their transforms get their broadphase bounds as Bullet's own update would
// set them, and the bounds kept for the trigger test are the shape's at the pose it has.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/placed_bounds.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"

#include <string>

using namespace engine;
using PlacedBoundsTest = test::WorldTest;

TEST_F(PlacedBoundsTest, MovedCollidersGetTheBroadphaseBoundsBulletWouldGiveThem) {
    auto& still = world->create_object("Still");
    still.add_component<BoxCollider>().set_size({1.5f, 0.25f, 3.0f});
    auto& ball = world->create_object("Ball");
    ball.add_component<SphereCollider>().set_radius(0.4f);
    auto& zone = world->create_object("Zone");
    zone.add_component<BoxCollider>().set_is_trigger(true);
    auto& car = world->create_object("Car");
    car.add_component<Rigidbody>().set_is_kinematic(true);
    car.transform().set_local_scale({1.0f, 2.0f, 0.5f});
    auto& sensor = world->create_object("Sensor", &car.transform());
    sensor.transform().set_local_position({0.3f, -0.7f, 1.1f});
    sensor.transform().set_local_rotation(quat::euler({10, 33, -5}));
    auto& sensor_box = sensor.add_component<BoxCollider>();
    sensor_box.set_is_trigger(true);
    sensor_box.set_center({0.1f, 0.0f, -0.25f});
    auto& pole = world->create_object("Pole", &car.transform());
    auto& capsule = pole.add_component<CapsuleCollider>();
    capsule.set_is_trigger(true);
    capsule.set_height(2.0f);
    // Bounds too large for a moving object: Bullet takes it out of the simulation.
    auto& huge = world->create_object("Huge", &car.transform());
    huge.add_component<BoxCollider>().set_size(Vec3(2e6f));
    huge.get_component<BoxCollider>()->set_is_trigger(true);
    auto& walker = world->create_object("Walker");
    auto& controller = walker.add_component<CharacterController>();
    step(1, Time::fixed_delta_time);

    auto& physics = world->system<PhysicsSystem>();
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        float f = 0.37f * static_cast<float>(k + 1);
        car.transform().set_position({f, -0.5f * f, 10.0f - f});
        car.transform().set_rotation(quat::euler({3.0f * f, 40.0f * f, 0.0f}));
        still.transform().set_position({-f, 1e3f + f, 1e-3f * f});
        ball.transform().set_rotation(quat::euler({0.0f, 0.0f, 17.0f * f}));
        if (k % 2 == 1) zone.transform().set_position({5.0f, f, -0.0f});
        controller.move({0.05f, 0.0f, -0.03f});
        step(1, Time::fixed_delta_time);
        auto got = physics_detail::check_placed_bounds(physics);
        ASSERT_EQ(got.size(), 7u);
        for (const auto& b : got) {
            SCOPED_TRACE(b.name);
            // Added, an object gets the shape's bounds without Bullet's contact threshold; the
            // zone has no pose of its own before its first move.
            if (b.name != "Zone" || k > 0) {
                EXPECT_TRUE(b.proxy_as_bullet);
            }
            if (b.kept) {
                EXPECT_TRUE(b.kept_as_shape);
            }
            // Everything moved or turned in this step.
            if (b.name != "Zone" || k % 2 == 1) {
                EXPECT_TRUE(b.kept);
            }
        }
    }
}
