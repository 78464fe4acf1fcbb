// The mesh built at scene load from static colliders, with the scene's navigation settings.
#include "engine/core/log.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_system.h"
#include "engine/reflect/registry.h"

#include "support/world_fixture.h"

using namespace engine;

namespace {

// A 20 x 20 floor; a static block at the centre; a block that is not navigation-static and a
// static trigger, both of which the mesh ignores; a Jump strip; an agent.
const char* level = R"({
  "settings": {"navigation": {"agent_radius": 0.3, "agent_height": 1.8, "cell_size": 0.1,
      "areas": [{"name": "Walkable", "cost": 1}, {"name": "Not Walkable"}, {"name": "Jump", "cost": 2}]}},
  "objects": [
    {"id": "floor", "name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20], "navigation_static": true}}]},
    {"id": "block", "name": "Block", "position": [0, 1, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 4], "navigation_static": true}}]},
    {"id": "crate", "name": "Crate", "position": [0, 1, 6],
     "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2]}}]},
    {"id": "zone", "name": "Zone", "position": [0, 1, -6],
     "components": [{"type": "BoxCollider", "fields": {"size": [2, 2, 2], "is_trigger": true, "navigation_static": true}}]},
    {"id": "strip", "name": "Strip", "position": [8, 0.01, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [1, 0.02, 20], "navigation_static": true, "navigation_area": 2}}]},
    {"id": "doctor", "name": "Doctor", "position": [-6, 0, 0],
     "components": [{"type": "NavMeshAgent", "fields": {"speed": 0.9, "angular_speed": 200, "acceleration": 4,
        "stopping_distance": 1.2, "auto_braking": false, "radius": 0.3, "height": 1.8, "base_offset": 0.05,
        "update_position": true, "update_rotation": false, "area_mask": 5}}]}
  ]})";

class NavSceneTest : public test::WorldTest {};

// Sends its object's agent on its way as the scene wakes, as a level's restore does with its enemy.
class WalkOnWake : public Behaviour {
public:
    bool accepted = false;
    void awake() override {
        if (auto* a = get_component<NavMeshAgent>()) accepted = a->set_destination({-6, 0, -8});
    }
};
ENGINE_COMPONENT(WalkOnWake, Behaviour, [](auto&) {});

}  // namespace

TEST_F(NavSceneTest, SceneLoadBuildsTheMeshFromStaticColliders) {
    ASSERT_TRUE(load(level));
    ASSERT_TRUE(NavMesh::has_mesh());
    EXPECT_FLOAT_EQ(world->system<NavSystem>().settings().agent_radius, 0.3f);

    NavMeshHit hit;
    // The block is cut out of the floor, 0.3 m around it (its top is a mesh island of its own);
    // the crate and the trigger are walked over.
    EXPECT_FALSE(NavMesh::sample_position({0, 0, 0}, hit, 0.5f, NavMesh::all_areas)) << hit.position.x << "," << hit.position.y << "," << hit.position.z;
    EXPECT_TRUE(NavMesh::sample_position({0, 2, 0}, hit, 0.1f, NavMesh::all_areas));
    EXPECT_TRUE(NavMesh::sample_position({2.5f, 0, 0}, hit, 0.05f, NavMesh::all_areas));
    EXPECT_FALSE(NavMesh::sample_position({2.15f, 0, 0}, hit, 0.05f, NavMesh::all_areas));
    for (Vec3 p : {Vec3(0, 0, 6), Vec3(0, 0, -6)}) {
        ASSERT_TRUE(NavMesh::sample_position(p, hit, 0.2f, NavMesh::all_areas)) << p.z;
        EXPECT_NEAR(hit.position.y, 0.0f, 0.1f);
    }
    // The strip carries its collider's area.
    ASSERT_TRUE(NavMesh::sample_position({8, 0, 3}, hit, 0.2f, NavMesh::all_areas));
    EXPECT_EQ(hit.mask, 1 << 2);
    EXPECT_EQ(NavMesh::area_from_name("Jump"), 2);

    NavMeshPath path;
    ASSERT_TRUE(NavMesh::calculate_path({-6, 0, 6}, {6, 0, 6}, NavMesh::all_areas, path));
    EXPECT_EQ(path.corners.size(), 2u) << "straight through the crate, which is not navigation-static";
    ASSERT_TRUE(NavMesh::calculate_path({-6, 0, 0}, {6, 0, 0}, NavMesh::all_areas, path));
    EXPECT_GE(path.corners.size(), 3u) << "around the block";

    // A scene without static colliders leaves no mesh behind.
    ASSERT_TRUE(load(R"({"objects": [{"id": "a", "name": "A"}]})"));
    EXPECT_FALSE(NavMesh::has_mesh());
}

TEST_F(NavSceneTest, AgentFromSceneDataWalks) {
    ASSERT_TRUE(load(level));
    Object* o = world->find("Doctor");
    ASSERT_NE(o, nullptr);
    auto* a = o->get_component<NavMeshAgent>();
    ASSERT_NE(a, nullptr);
    EXPECT_FLOAT_EQ(a->speed, 0.9f);
    EXPECT_FLOAT_EQ(a->angular_speed, 200.0f);
    EXPECT_FLOAT_EQ(a->acceleration, 4.0f);
    EXPECT_FLOAT_EQ(a->stopping_distance, 1.2f);
    EXPECT_FALSE(a->auto_braking);
    EXPECT_FLOAT_EQ(a->radius, 0.3f);
    EXPECT_FLOAT_EQ(a->height, 1.8f);
    EXPECT_FLOAT_EQ(a->base_offset, 0.05f);
    EXPECT_TRUE(a->update_position);
    EXPECT_FALSE(a->update_rotation);
    EXPECT_EQ(a->area_mask, 5);

    // Placed on the mesh built after it was enabled; by name, as an event binding would call it.
    ASSERT_TRUE(a->is_on_navmesh());
    ASSERT_TRUE(a->invoke("set_destination", Value(Vec3(-6, 0, -8))));
    EXPECT_TRUE(a->path_pending());
    run_for(15.0f);
    EXPECT_LE(a->remaining_distance(), 1.2f + 0.01f);
    EXPECT_LT(vec::distance(o->transform().position(), Vec3(-6, 0.05f, -8)), 1.3f);
    EXPECT_NEAR(o->transform().position().y, 0.05f, 0.1f);
    EXPECT_EQ(vec::magnitude(a->velocity()), 0.0f);
}

// The scene's mesh is built once its objects are awake; a destination asked for while they wake is
// kept and walked as soon as the mesh is there, without a warning.
TEST_F(NavSceneTest, ADestinationSetAsTheSceneWakesIsWalkedOnceTheMeshIsBuilt) {
    std::string scene = level;
    const std::string agent = R"("update_position": true, "update_rotation": false, "area_mask": 5}})";
    ASSERT_NE(scene.find(agent), std::string::npos);
    scene.replace(scene.find(agent), agent.size(), agent + R"(, {"type": "WalkOnWake"})");
    log::clear_captured();
    ASSERT_TRUE(load(scene));
    Object* o = world->find("Doctor");
    auto* walker = o->get_component<WalkOnWake>();
    ASSERT_NE(walker, nullptr);
    EXPECT_TRUE(walker->accepted);
    EXPECT_FALSE(log::contains("not on a navigation mesh"));
    run_for(15.0f);
    EXPECT_LT(vec::distance(o->transform().position(), Vec3(-6, 0.05f, -8)), 1.3f) << "it set off";

    // Once the scene is loaded, an agent off the mesh is refused as before.
    o->transform().set_position({40, 0, 40});
    EXPECT_FALSE(o->get_component<NavMeshAgent>()->set_destination({6, 0, 6}));
    EXPECT_TRUE(log::contains("not on a navigation mesh"));
}
