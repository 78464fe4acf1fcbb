// Which body a collider moves with as bodies come and go around it, and many bodies added and
// removed in any order.
#include "engine/core/random.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <numeric>
#include <vector>

using namespace engine;

namespace {

class BodiesTest : public test::WorldTest {};

}  // namespace

TEST_F(BodiesTest, CollidersMoveWithTheirNearestBodyAsBodiesComeAndGo) {
    Object& outer = world->create_object("Outer");
    Object& arm = world->create_object("Arm", &outer.transform());
    Object& hand = world->create_object("Hand", &arm.transform());
    arm.transform().set_local_position(Vec3(0, 0, 3));
    hand.transform().set_local_position(Vec3(0, 0, 1.5f));
    auto& outer_box = outer.add_component<BoxCollider>();
    auto& arm_box = arm.add_component<BoxCollider>();
    auto& hand_ball = hand.add_component<SphereCollider>();
    auto& outer_rb = outer.add_component<Rigidbody>();
    outer_rb.set_is_kinematic(true);
    // Elsewhere in the scene, never below either body.
    Object& other = world->create_object("Other");
    other.transform().set_position(Vec3(20, 0, 0));
    auto& other_box = other.add_component<BoxCollider>();

    struct Expect {
        const char* when;
        Rigidbody* outer_box;
        Rigidbody* arm_box;
        Rigidbody* hand_ball;
    };
    auto check = [&](const Expect& e) {
        SCOPED_TRACE(e.when);
        EXPECT_EQ(outer_box.attached_rigidbody(), e.outer_box);
        EXPECT_EQ(arm_box.attached_rigidbody(), e.arm_box);
        EXPECT_EQ(hand_ball.attached_rigidbody(), e.hand_ball);
        EXPECT_EQ(other_box.attached_rigidbody(), nullptr);
    };
    check({"one body at the top", &outer_rb, &outer_rb, &outer_rb});
    auto& arm_rb = arm.add_component<Rigidbody>();
    arm_rb.set_is_kinematic(true);
    check({"a nearer body below it", &outer_rb, &arm_rb, &arm_rb});
    arm_rb.set_enabled(false);
    check({"the nearer one disabled", &outer_rb, &outer_rb, &outer_rb});
    arm_rb.set_enabled(true);
    check({"and enabled again", &outer_rb, &arm_rb, &arm_rb});
    outer_rb.set_enabled(false);
    check({"the top one disabled", nullptr, &arm_rb, &arm_rb});
    outer_rb.set_enabled(true);
    hand_ball.set_enabled(false);
    hand_ball.set_enabled(true);
    check({"a collider registered again", &outer_rb, &arm_rb, &arm_rb});

    // The parts follow their body: the arm moved, the hand's ball with it and the outer box not.
    arm.transform().set_local_position(Vec3(0, 0, 6));
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0, 10, 6), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, &arm_box);
    ASSERT_TRUE(Physics::raycast(Vec3(0, 10, 7.5f), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, &hand_ball);
    ASSERT_TRUE(Physics::raycast(Vec3(0, 10, 0), Vec3(0, -1, 0), hit));
    EXPECT_EQ(hit.collider, &outer_box);

    world->destroy(arm_rb);
    step();
    check({"the nearer one destroyed", &outer_rb, &outer_rb, &outer_rb});
}

// Many colliders on one object with its body, colliders below it, and a second body on the same
// object: the first body in component order carries them, the second once the first is gone.
TEST_F(BodiesTest, CollidersOfAnObjectWithTwoBodiesRideTheFirst) {
    Object& tree = world->create_object("Tree");
    Object& branch = world->create_object("Branch", &tree.transform());
    std::vector<BoxCollider*> boxes;
    for (int i = 0; i < 50; ++i) boxes.push_back(&tree.add_component<BoxCollider>());
    auto& leaf = branch.add_component<SphereCollider>();
    auto& first = tree.add_component<Rigidbody>();
    for (int i = 0; i < 50; ++i) boxes.push_back(&tree.add_component<BoxCollider>());
    auto& second = tree.add_component<Rigidbody>();
    for (Rigidbody* rb : {&first, &second}) rb->set_is_kinematic(true);
    auto all_ride = [&](Rigidbody* rb) {
        int wrong = 0;
        for (BoxCollider* b : boxes) wrong += b->attached_rigidbody() != rb;
        return wrong + (leaf.attached_rigidbody() != rb);
    };
    EXPECT_EQ(all_ride(&first), 0);
    first.set_enabled(false);
    EXPECT_EQ(all_ride(&second), 0);
    first.set_enabled(true);
    EXPECT_EQ(all_ride(&first), 0) << "back to the first in component order";
    world->destroy(first);
    step();
    EXPECT_EQ(all_ride(&second), 0);
    second.set_enabled(false);
    EXPECT_EQ(all_ride(nullptr), 0);
}

TEST_F(BodiesTest, ManyBodiesRemovedInAnyOrderLeaveTheRestFalling) {
    constexpr int n = 300;
    std::vector<Object*> balls;
    for (int i = 0; i < n; ++i) {
        Object& o = world->create_object("Ball");
        o.transform().set_position(Vec3(static_cast<float>(i % 20) * 3, 10, static_cast<float>(i / 20) * 3));
        o.add_component<SphereCollider>().set_radius(0.5f);
        o.add_component<Rigidbody>();
        balls.push_back(&o);
    }
    step();
    // All but every tenth, in a shuffled order (enough for the list to be closed up on the way).
    std::vector<int> order(n);
    std::iota(order.begin(), order.end(), 0);
    Random::seed(5);
    for (int i = n - 1; i > 0; --i) std::swap(order[i], order[Random::range(0, i + 1)]);
    std::vector<Object*> kept;
    for (int i : order) {
        if (i % 10 == 0) kept.push_back(balls[i]);
        else world->destroy(*balls[i]);
    }
    std::vector<float> before;
    for (Object* o : kept) before.push_back(o->transform().position().y);
    step(10);
    ASSERT_EQ(kept.size(), static_cast<std::size_t>(n / 10));
    for (std::size_t i = 0; i < kept.size(); ++i) {
        EXPECT_LT(kept[i]->transform().position().y, before[i] - 0.1f);
        EXPECT_EQ(kept[i]->get_component<SphereCollider>()->attached_rigidbody(), kept[i]->get_component<Rigidbody>());
    }
    EXPECT_EQ(world->system<PhysicsSystem>().colliders().size(), kept.size());
    for (Object* o : kept) world->destroy(*o);
    step(2);
    EXPECT_TRUE(world->system<PhysicsSystem>().colliders().empty());
}

// More bodies at rest on the floor than the contact pools hold: the ones past the pools get their
// contacts from the heap and rest as the others do, and keep resting as the others go.
TEST_F(BodiesTest, BodiesPastTheContactPoolsRestOnTheFloor) {
    Object& floor = world->create_object("Floor");
    floor.add_component<BoxCollider>().set_size(Vec3(200, 1, 200));
    floor.transform().set_position(Vec3(0, -0.5f, 0));
    constexpr int n = 150;
    std::vector<Object*> balls;
    for (int i = 0; i < n; ++i) {
        Object& o = world->create_object("Ball");
        o.transform().set_position(Vec3(static_cast<float>(i % 15) * 3 - 20, 1, static_cast<float>(i / 15) * 3 - 15));
        o.add_component<SphereCollider>().set_radius(0.5f);
        o.add_component<Rigidbody>();
        balls.push_back(&o);
    }
    auto all_rest = [&](const char* when) {
        for (Object* o : balls) {
            EXPECT_NEAR(o->transform().position().y, 0.5f, 0.05f) << when;
            EXPECT_LT(o->get_component<Rigidbody>()->velocity().y, 0.05f) << when;
        }
    };
    run_for(2.0f);
    all_rest("all on the floor");
    std::vector<Object*> kept;
    for (int i = 0; i < n; ++i) {
        if (i % 2) kept.push_back(balls[i]);
        else world->destroy(*balls[i]);
    }
    balls = kept;
    run_for(1.0f);
    ASSERT_EQ(balls.size(), static_cast<std::size_t>(n / 2));
    all_rest("half of them gone");
}
