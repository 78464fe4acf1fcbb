// The developer test components.
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::ShellTest;

namespace {

TEST_F(ShellTest, PruPushesItsTargetAndToggleesTheTimeScale) {
    auto& target = object("Target");
    auto& o = object("Pusher");
    o.transform().set_euler_angles({0, 90, 0});  // facing +X
    // The target and speed are set through the callback. At 2 m/s along the pusher's forward
    // direction, one second moves the target 2 m in x and leaves z alone.
    auto& p = add<game::pru>(o, [&](game::pru& x) {
        x.target = &target;
        x.velocidad = 2.0f;
    });
    run_for(1.0f);
    EXPECT_NEAR(target.transform().position().x, 2.0f, 0.05f);
    EXPECT_NEAR(target.transform().position().z, 0.0f, 1e-3f);

    auto& input = world->system<InputSystem>();
    input.key_event("t", true);
    // The key is held for exactly one step, so the toggle sees a single press.
    step();
    input.key_event("t", false);
    EXPECT_TRUE(p.pausa);
    EXPECT_EQ(Time::time_scale(), 0.0f);
    // The time scale is zero here, so the message can only appear if the loop keeps running while
    // the game stands still.
    step(6);
    EXPECT_TRUE(log::contains("TerminoLoop"));
    input.key_event("t", true);
    step();
    input.key_event("t", false);
    EXPECT_FALSE(p.pausa);
    EXPECT_EQ(Time::time_scale(), 1.0f);
    EXPECT_EQ(p.running_count("Pausa"), 0);
}

TEST_F(ShellTest, CallParksOnTheNavigationMesh) {
    // A 20 m floor at height 0.
    std::vector<Vec3> v{{-10, 0, -10}, {10, 0, -10}, {10, 0, 10}, {-10, 0, 10}};
    // Both triangles are wound so that their normals point up, making the floor a walkable side.
    std::vector<int> tri{0, 2, 1, 0, 3, 2};
    ASSERT_TRUE(NavMesh::build(v, tri, {}, NavMeshSettings{}));
    std::vector<Object*> targets{&object("T0"), &object("T1"), &object("T2")};
    targets[2]->transform().set_position({3, 0, 3});
    auto& o = object("Caller");
    // Starting 0.6 m above the floor makes the height check below fail unless the object is really
    // moved.
    o.transform().set_position({1, 0.6f, 1});
    auto& c = add<game::call>(o, [&](game::call& x) {
        for (Object* t : targets) x.target.emplace_back(t);
    });
    step();
    EXPECT_EQ(c.objetivo.get(), targets[2]);
    EXPECT_NEAR(o.transform().position().y, 0.0f, 0.2f) << "moved onto the mesh";
    EXPECT_TRUE(c.check);
}

}  // namespace
