// The character capsule: walls, sliding, steps, slopes, ceilings, layers, teleports.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "support/world_fixture.h"

#include <cmath>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr float skin = 0.08f;

class ControllerTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        box("Floor", {0, -0.5f, 0}, {60, 1, 60});
    }
    Object& box(const std::string& name, Vec3 pos, Vec3 size, int layer = 0) {
        Object& o = world->create_object(name);
        o.set_layer(layer);
        o.transform().set_position(pos);
        o.add_component<BoxCollider>().set_size(size);
        return o;
    }
    // A ramp rising along +x from x = foot, `degrees` steep, 10 m wide in z.
    void ramp(float foot, float degrees, float run = 12.0f) {
        float rise = run * std::tan(degrees * mathf::deg2rad);
        Object& o = world->create_object("Ramp");
        o.add_component<MeshCollider>().set_mesh({{foot, 0, -5}, {foot, 0, 5}, {foot + run, rise, 5}, {foot + run, rise, -5}},
                                                 {0, 1, 2, 0, 2, 3});
    }
    CharacterController& player(Vec3 feet) {
        Object& o = world->create_object("Player");
        o.transform().set_position(feet + Vec3(0, 1.0f + skin + 0.01f, 0));
        return o.add_component<CharacterController>();
    }
    static float bottom(const CharacterController& cc) { return cc.world_center().y - cc.world_height() * 0.5f; }
    // Walks `steps` moves of `each` with a steady fall, as a game would every fixed step.
    static void walk(CharacterController& cc, Vec3 each, int steps) {
        for (int i = 0; i < steps; ++i) cc.move(each + Vec3(0, -0.1f, 0));
    }
};

}  // namespace

TEST_F(ControllerTest, StandsOnTheFloorAtSkinWidth) {
    auto& cc = player({0, 0.5f, 0});
    walk(cc, Vec3(0.0f), 20);
    EXPECT_TRUE(cc.is_grounded());
    EXPECT_EQ(cc.collision_flags(), CollisionFlags::below);
    EXPECT_NEAR(bottom(cc), skin, 0.01f);
    EXPECT_EQ(cc.move(Vec3(0.0f)), CollisionFlags::none);  // no downward motion, no ground contact
    EXPECT_FALSE(cc.is_grounded());
}

TEST_F(ControllerTest, StoppedByAWall) {
    box("Wall", {3, 1, 0}, {1, 4, 10});  // face at x = 2.5
    auto& cc = player({0, 0, 0});
    CollisionFlags f = cc.move({5, -0.1f, 0});
    EXPECT_TRUE(has(f, CollisionFlags::sides));
    EXPECT_TRUE(has(f, CollisionFlags::below));
    EXPECT_NEAR(cc.world_center().x, 2.5f - 0.5f - skin, 0.01f);
    f = cc.move({1, -0.1f, 0});  // pressing on: no further
    EXPECT_TRUE(has(f, CollisionFlags::sides));
    EXPECT_NEAR(cc.world_center().x, 2.5f - 0.5f - skin, 0.01f);
}

TEST_F(ControllerTest, SlidesAlongAWallAtAnAngle) {
    box("Wall", {3, 1, 0}, {1, 4, 40});
    auto& cc = player({1.5f, 0, 0});
    Vec3 each = vec::normalized(Vec3(1, 0, 1)) * 0.1f;
    walk(cc, each, 60);
    Vec3 c = cc.world_center();
    EXPECT_NEAR(c.x, 2.5f - 0.5f - skin, 0.01f);  // not into the wall
    EXPECT_GT(c.z, 60 * each.z * 0.9f);            // along it, nearly the whole way
    EXPECT_TRUE(has(cc.collision_flags(), CollisionFlags::sides));

    // Head-on into a corner: it stops.
    box("Corner", {1, 1, 10}, {10, 4, 1});  // face at z = 9.5
    cc.transform().set_position({1.5f, 1.1f, 5});
    walk(cc, each, 80);
    c = cc.world_center();
    EXPECT_NEAR(c.x, 2.5f - 0.5f - skin, 0.01f);
    EXPECT_NEAR(c.z, 9.5f - 0.5f - skin, 0.01f);
}

TEST_F(ControllerTest, ClimbsStepsUpToTheStepOffset) {
    struct Case {
        float height;
        bool climbs;
    } cases[] = {{0.1f, true}, {0.2f, true}, {0.28f, true}, {0.35f, false}, {0.6f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        world.reset();
        world = std::make_unique<World>();
        box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        box("Step", {5, c.height * 0.5f, 0}, {6, c.height, 10});  // riser at x = 2
        auto& cc = player({0, 0, 0});
        walk(cc, Vec3(0.0f), 5);
        walk(cc, {0.05f, 0, 0}, 120);
        if (c.climbs) {
            EXPECT_GT(cc.world_center().x, 4.0f);
            EXPECT_NEAR(bottom(cc), c.height + skin, 0.01f);
            EXPECT_TRUE(cc.is_grounded());
        } else {
            EXPECT_LT(cc.world_center().x, 2.0f - 0.3f);
            EXPECT_NEAR(bottom(cc), skin, 0.01f);
            EXPECT_TRUE(has(cc.collision_flags(), CollisionFlags::sides));
        }
    }
}

TEST_F(ControllerTest, WalksUpSlopesUnderTheLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    } cases[] = {{15, true}, {30, true}, {40, true}, {50, false}, {60, false}, {75, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        world.reset();
        world = std::make_unique<World>();
        box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        ramp(2.0f, c.degrees);
        auto& cc = player({0, 0, 0});
        walk(cc, Vec3(0.0f), 5);
        float highest = 0.0f;
        for (int i = 0; i < 150; ++i) {
            cc.move({0.05f, -0.1f, 0});
            highest = std::max(highest, bottom(cc));
        }
        if (c.climbs) {
            // 7.5 m walked: well up the ramp, standing on it.
            EXPECT_GT(bottom(cc), 1.0f);
            EXPECT_TRUE(cc.is_grounded());
        } else {
            EXPECT_LT(highest, 0.35f);  // the rounded bottom rides up the foot a little, no more
            EXPECT_LT(cc.world_center().x, 2.6f);
        }
    }
}

TEST_F(ControllerTest, RestsOnGentleSlopesAndSlidesOffSteepOnes) {
    struct Case {
        float degrees;
        bool slides;
    } cases[] = {{25, false}, {40, false}, {55, true}, {65, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.degrees);
        world.reset();
        world = std::make_unique<World>();
        box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        ramp(2.0f, c.degrees);
        float surface = 4.0f * std::tan(c.degrees * mathf::deg2rad);  // under x = 6
        auto& cc = player({6, surface + 1.5f, 0});
        // Fall onto it.
        int landed = -1;
        for (int i = 0; i < 60 && landed < 0; ++i)
            if (has(cc.move({0, -0.1f, 0}), CollisionFlags::below)) landed = i;
        ASSERT_GE(landed, 0);
        Vec3 on = cc.world_center();
        float previous = on.y;
        bool rose = false;
        for (int i = 0; i < 200; ++i) {
            CollisionFlags f = cc.move({0, -0.1f, 0});
            if (cc.world_center().y > previous + 1e-3f) rose = true;
            previous = cc.world_center().y;
            if (!c.slides) {
                EXPECT_TRUE(has(f, CollisionFlags::below));
            }
        }
        EXPECT_FALSE(rose);
        if (c.slides) {
            EXPECT_LT(cc.world_center().x, 2.5f);  // down at the foot
            EXPECT_NEAR(bottom(cc), skin, 0.02f);
        } else {
            EXPECT_NEAR(cc.world_center().x, on.x, 0.01f);
            EXPECT_NEAR(cc.world_center().y, on.y, 0.01f);
            EXPECT_TRUE(cc.is_grounded());
        }
    }
}

TEST_F(ControllerTest, TallerCapsuleHitsALowCeiling) {
    box("Ceiling", {0, 3.5f, 0}, {10, 1, 10});  // underside at y = 3
    auto& cc = player({0, 0, 0});
    walk(cc, Vec3(0.0f), 5);
    float y0 = cc.world_center().y;
    CollisionFlags f = cc.move({0, 0.5f, 0});
    EXPECT_FALSE(has(f, CollisionFlags::above));
    EXPECT_NEAR(cc.world_center().y - y0, 0.5f, 1e-3f);
    walk(cc, Vec3(0.0f), 10);

    // Grown upwards from the feet: 2.7 tall leaves room for only about 0.14 more.
    cc.set_height(2.7f);
    cc.set_center({0, 0.35f, 0});
    y0 = cc.world_center().y;
    f = cc.move({0, 0.5f, 0});
    EXPECT_TRUE(has(f, CollisionFlags::above));
    float rose = cc.world_center().y - y0;
    EXPECT_GT(rose, 0.05f);
    EXPECT_LT(rose, 0.2f);
    EXPECT_NEAR(cc.world_center().y + cc.world_height() * 0.5f, 3.0f - skin, 0.01f);

    // A wider capsule meets a wall sooner.
    walk(cc, Vec3(0.0f), 10);
    box("Wall", {4, 1, 0}, {1, 4, 10});  // face at 3.5
    cc.set_radius(1.0f);
    cc.move({5, -0.1f, 0});
    EXPECT_NEAR(cc.world_center().x, 3.5f - 1.0f - skin, 0.01f);
}

TEST_F(ControllerTest, LayerMatrixTriggersAndDisabledControllers) {
    step(1);  // a frame's delta for velocity()
    box("Glass", {3, 1, 0}, {1, 4, 10}, 9);
    Object& zone = box("Zone", {-3, 1, 0}, {1, 4, 10});
    zone.get_component<BoxCollider>()->set_is_trigger(true);
    auto& cc = player({0, 0, 0});
    cc.object().set_layer(8);
    cc.move({5, -0.1f, 0});
    EXPECT_NEAR(cc.world_center().x, 2.5f - 0.5f - skin, 0.01f);
    world->system<PhysicsSystem>().ignore_layer_collision(8, 9);
    cc.move({2, -0.1f, 0});
    EXPECT_NEAR(cc.world_center().x, 3.92f, 0.01f);  // through the glass
    cc.move({-10, -0.1f, 0});
    EXPECT_NEAR(cc.world_center().x, -6.08f, 0.01f);  // and through the trigger
    EXPECT_NEAR(cc.velocity().x, -10.0f / Time::delta(), 1e-2f);

    // Disabled: it neither moves nor blocks.
    cc.set_enabled(false);
    EXPECT_EQ(cc.move({5, 0, 0}), CollisionFlags::none);
    EXPECT_NEAR(cc.world_center().x, -6.08f, 0.01f);
    EXPECT_EQ(cc.velocity(), Vec3(0.0f));
    EXPECT_FALSE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 5.0f));
    cc.set_enabled(true);
    EXPECT_TRUE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 5.0f));
}

TEST_F(ControllerTest, WritingThePositionTeleportsThroughWalls) {
    box("Wall", {3, 1, 0}, {1, 4, 10});
    auto& cc = player({0, 0, 0});
    walk(cc, Vec3(0.0f), 3);
    cc.transform().set_position({6, 1.1f, 0});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast({10, 1, 0}, {-1, 0, 0}, hit));  // queries see it there at once
    EXPECT_EQ(hit.name, "Player");
    EXPECT_NEAR(hit.point.x, 6.5f, 1e-3f);
    walk(cc, {-0.5f, 0, 0}, 10);  // and it walks back only to the wall's far side
    EXPECT_NEAR(cc.world_center().x, 3.5f + 0.5f + skin, 0.01f);

    // Teleported into the wall, the next move pushes it out.
    cc.transform().set_position({3.3f, 1.1f, 0});
    cc.move({0, -0.1f, 0});
    EXPECT_GT(cc.world_center().x, 3.5f + 0.5f);
}

TEST_F(ControllerTest, CapsuleSideStopsAtMeshEdgesAndCorners) {
    struct Case {
        const char* label;
        std::vector<Vec3> vertices;
    } cases[] = {
        {"a shelf's edge at chest height", {{2, 1.2f, -5}, {2, 1.2f, 5}, {6, 1.2f, 5}, {6, 1.2f, -5}}},
        {"a corner pointing at it", {{2, 1.2f, 0}, {6, 1.2f, 2}, {6, 1.2f, -2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        world.reset();
        world = std::make_unique<World>();
        box("Floor", {0, -0.5f, 0}, {60, 1, 60});
        Object& o = world->create_object("Shelf");
        std::vector<int> tris{0, 1, 2};
        if (c.vertices.size() == 4) tris.insert(tris.end(), {0, 2, 3});
        o.add_component<MeshCollider>().set_mesh(c.vertices, tris);
        auto& cc = player({0, 0, 0});
        walk(cc, Vec3(0.0f), 3);
        CollisionFlags f = cc.move({4, -0.1f, 0});
        EXPECT_TRUE(has(f, CollisionFlags::sides));
        EXPECT_NEAR(cc.world_center().x, 2.0f - 0.5f - skin, 0.01f);
    }
}

TEST_F(ControllerTest, CollidesWithOtherControllers) {
    auto& a = player({0, 0, 0});
    Object& other = world->create_object("Other");
    other.transform().set_position({3, 1.1f, 0});
    other.add_component<CharacterController>();
    a.move({5, -0.1f, 0});
    EXPECT_NEAR(a.world_center().x, 3.0f - 1.0f - skin, 0.01f);
}

namespace {

// The physics skips its look at every collider while no transform was written; a static collider
// moved after such quiet frames must still be found where it went.
TEST_F(ControllerTest, AStaticColliderMovedAfterQuietFramesIsFoundWhereItWent) {
    auto& wall = box("Wall", {3, 1, 0}, {1, 4, 10});
    step(3);
    ASSERT_TRUE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 20.0f));
    step(3);
    wall.transform().set_position({30, 1, 0});
    step();
    EXPECT_FALSE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 20.0f));
    EXPECT_TRUE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 50.0f));
    step(3);
    wall.set_layer(9);  // and with no transform written, a layer change alone
    step();
    EXPECT_FALSE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 50.0f, LayerMask::of(0)));
    EXPECT_TRUE(Physics::raycast({-10, 1, 0}, {1, 0, 0}, 50.0f, LayerMask::of(9)));
}

// A capsule standing still asks the same casts frame after frame, while the rest of the world
// moves on: the answers it gets must follow the floor it stands on when that changes size in
// place, is taken away, or comes back, however many frames it stood.
TEST_F(ControllerTest, StandingStillSeesItsFloorChangeWhileOthersMove) {
    Object& plank = box("Plank", {0, 1.5f, 0}, {2, 1, 2});
    Object& walker = box("Walker", {10, 1, 0}, {1, 1, 1});
    auto& cc = player({0, 2.0f, 0});
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) {
            walker.transform().set_position(walker.transform().position() + Vec3(0, 0, 0.01f));
            step();
            cc.move(Vec3(0, -0.1f, 0));
        }
    };
    frames(10);
    ASSERT_TRUE(cc.is_grounded());
    EXPECT_NEAR(bottom(cc), 2.0f + skin, 0.01f);
    // Thinner, its top 5 cm lower (within the reach of the cast down): a new shape, most likely
    // where the old one was.
    plank.get_component<BoxCollider>()->set_size({2, 0.9f, 2});
    frames(3);
    EXPECT_NEAR(bottom(cc), 1.95f + skin, 0.01f);
    frames(10);
    plank.get_component<BoxCollider>()->set_enabled(false);
    frames(40);
    EXPECT_NEAR(bottom(cc), skin, 0.01f) << "down to the floor";
    cc.transform().set_position({0, 3.5f, 0});
    plank.get_component<BoxCollider>()->set_enabled(true);
    frames(30);
    EXPECT_NEAR(bottom(cc), 1.95f + skin, 0.01f) << "on the plank again";
}

}  // namespace
