// Physics components and settings from scene files; collider geometry for navigation.
#include "engine/core/layers.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"

#include <string>
#include <vector>

using namespace engine;

namespace {

// Loads scenes from JSON text and checks that collider, rigidbody and controller fields, layer
// names and physics settings reach the live components and the physics system. One test loads a
// full scene, queries it with rays, steps it until a ball lands, then loads an empty scene over it
// to see the settings fall back to defaults. Another feeds in bad data and looks for the offending
// name in the captured log. The last builds its objects in code and checks the triangles that
// colliders append in world space. Layer names outlive a world, so the fixture clears them after
// the base class has torn down.
class PhysicsSceneTest : public test::WorldTest {
protected:
    void TearDown() override {
        WorldTest::TearDown();
        Layers::reset();
    }
};

// Layers are given both ways on purpose: "Enemy" by name on the box and 8 by number on the player,
// and likewise in the two "ignore" pairs. The tests below depend on these numbers, so moving or
// resizing an object here shifts the expected ray hits and rest heights.
const char* scene_json = R"({
  "settings": {
    "layers": {"8": "Player", "9": "Enemy"},
    "physics": {"gravity": [0, -5, 0], "ignore": [["Player", "Enemy"], [10, 11]], "queries_hit_triggers": false}
  },
  "objects": [
    {"id": "floor", "name": "Floor", "position": [0, -1, 0], "scale": [4, 1, 4],
     "components": [{"type": "MeshCollider", "fields": {"primitive": "plane", "navigation_static": true, "navigation_area": 3}}]},
    {"id": "box", "name": "Box", "position": [0, 2, 0], "layer": "Enemy",
     "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 3], "center": [0, 0.5, 0], "is_trigger": true}}]},
    {"id": "ball", "name": "Ball", "position": [5, 3, 0],
     "components": [{"type": "SphereCollider", "fields": {"radius": 0.25}},
                    {"type": "Rigidbody", "fields": {"mass": 3, "drag": 0.5, "angular_drag": 0.1, "use_gravity": true,
                                                      "constraints": 112}}]},
    {"id": "pole", "name": "Pole", "position": [-5, 0, 0],
     "components": [{"type": "CapsuleCollider", "enabled": false, "fields": {"radius": 0.2, "height": 3, "direction": 2}}]},
    {"id": "ramp", "name": "Ramp", "position": [0, 0, 10],
     "components": [{"type": "MeshCollider", "fields": {"vertices": [[0, 0, 0], [0, 0, 1], [1, 1, 1]], "triangles": [0, 1, 2]}}]},
    {"id": "player", "name": "Player", "layer": 8, "position": [10, 1, 0],
     "components": [{"type": "CharacterController", "fields": {"height": 1.8, "radius": 0.4, "center": [0, 0.1, 0],
                                                                "step_offset": 0.25, "slope_limit": 40, "skin_width": 0.05}},
                    {"type": "Rigidbody", "fields": {"is_kinematic": true}}]}
  ]
})";

}  // namespace

TEST_F(PhysicsSceneTest, LoadsCollidersBodiesAndSettings) {
    // An assertion rather than an expectation, because the lines below dereference objects and
    // components that exist only after a successful load.
    ASSERT_TRUE(load(scene_json)) << log::contains("scene");
    auto& physics = world->system<PhysicsSystem>();
    EXPECT_EQ(physics.gravity(), Vec3(0, -5, 0));
    EXPECT_EQ(Physics::gravity(), Vec3(0, -5, 0));
    EXPECT_TRUE(physics.get_ignore_layer_collision(8, 9));
    // The pair was written as Player, Enemy (8, 9); asking in the reverse order must give the same
    // answer.
    EXPECT_TRUE(Physics::get_ignore_layer_collision(9, 8));
    EXPECT_TRUE(physics.get_ignore_layer_collision(10, 11));
    // Layers 8 and 10 each appear in a pair, but not in the same one, so they still collide.
    EXPECT_FALSE(physics.get_ignore_layer_collision(8, 10));
    EXPECT_FALSE(physics.get_ignore_layer_collision(8, 8));
    EXPECT_FALSE(Physics::queries_hit_triggers());

    auto* floor = world->find("Floor")->get_component<MeshCollider>();
    ASSERT_NE(floor, nullptr);
    EXPECT_EQ(floor->primitive(), "plane");
    EXPECT_TRUE(floor->navigation_static());
    EXPECT_EQ(floor->navigation_area(), 3);
    auto* box = world->find("Box")->get_component<BoxCollider>();
    EXPECT_EQ(box->size(), Vec3(2, 1, 3));
    EXPECT_EQ(box->center(), Vec3(0, 0.5f, 0));
    EXPECT_TRUE(box->is_trigger());
    // The scene says nothing about navigation for the box, so these are the defaults.
    EXPECT_FALSE(box->navigation_static());
    EXPECT_EQ(box->navigation_area(), 0);
    auto* ball = world->find("Ball")->get_component<Rigidbody>();
    EXPECT_EQ(ball->mass(), 3.0f);
    EXPECT_EQ(ball->drag(), 0.5f);
    EXPECT_EQ(ball->angular_drag(), 0.1f);
    // The scene's 112 must equal the freeze_rotation mask, which ties the number stored in scene
    // files to the enum.
    EXPECT_EQ(ball->constraints(), freeze_rotation);
    EXPECT_EQ(world->find("Ball")->get_component<SphereCollider>()->radius(), 0.25f);
    auto* pole = world->find("Pole")->get_component<CapsuleCollider>();
    EXPECT_EQ(pole->radius(), 0.2f);
    EXPECT_EQ(pole->height(), 3.0f);
    EXPECT_EQ(pole->direction(), CapsuleCollider::z_axis);
    EXPECT_FALSE(pole->enabled());
    // A disabled collider stays off the system's list. That leaves floor, box, ball, ramp and the
    // player's controller, the five counted below.
    EXPECT_FALSE(pole->registered());
    auto* ramp = world->find("Ramp")->get_component<MeshCollider>();
    EXPECT_EQ(ramp->vertices().size(), 3u);
    EXPECT_EQ(ramp->triangles(), (std::vector<int>{0, 1, 2}));
    auto* cc = world->find("Player")->get_component<CharacterController>();
    EXPECT_EQ(cc->height(), 1.8f);
    EXPECT_EQ(cc->radius(), 0.4f);
    EXPECT_EQ(cc->center(), Vec3(0, 0.1f, 0));
    EXPECT_EQ(cc->step_offset(), 0.25f);
    EXPECT_EQ(cc->slope_limit(), 40.0f);
    EXPECT_EQ(cc->skin_width(), 0.05f);
    // A controller is not a body's part even with a body on its object.
    EXPECT_EQ(cc->attached_rigidbody(), nullptr);

    // What is registered is what queries see: the trigger is skipped by the scene's setting.
    EXPECT_EQ(physics.colliders().size(), 5u);
    RaycastHit hit;
    // The ray passes through the box, a trigger, and goes on to the floor at y -1.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit));
    EXPECT_EQ(hit.name, "Floor");
    // An explicit trigger mode on the query overrides the scene's setting, so the same ray now
    // stops at the box.
    ASSERT_TRUE(Physics::raycast({0, 10, 0}, {0, -1, 0}, hit, mathf::infinity, LayerMask::everything(), QueryTriggers::collide));
    EXPECT_EQ(hit.name, "Box");
    // Top of the box: position 2, plus centre 0.5, plus half of its height 1.
    EXPECT_NEAR(hit.point.y, 3.0f, 1e-3f);
    EXPECT_TRUE(Physics::raycast({18, 10, 18}, {0, -1, 0}));   // the 40 x 40 floor
    EXPECT_FALSE(Physics::raycast({22, 10, 0}, {0, -1, 0}));

    // Gravity of the scene drives the ball (3 kg, drag 0.5) until it lands on the floor.
    step(30, Time::fixed_delta_time);
    // Without drag the speed would be 5 * 0.6 = 3; drag 0.5 brings it to about 2.6. The ball
    // starts 3.75 above its resting height and is still in the air here.
    EXPECT_LT(ball->velocity().y, -2.0f);
    EXPECT_GT(ball->velocity().y, -3.0f);  // 0.6 s at 5 m/s^2, less the drag
    step(200, Time::fixed_delta_time);
    // The floor's y of -1 plus the ball's radius 0.25.
    EXPECT_NEAR(ball->transform().position().y, -0.75f, 0.02f);

    // A scene without a "physics" block goes back to the defaults.
    ASSERT_TRUE(load(R"({"objects": []})"));
    // The reference taken before the second load is still used: loading resets the settings of the
    // same system.
    EXPECT_EQ(physics.gravity(), Vec3(0, -9.81f, 0));
    EXPECT_FALSE(physics.get_ignore_layer_collision(8, 9));
    EXPECT_TRUE(physics.queries_hit_triggers());
    EXPECT_TRUE(physics.colliders().empty());
}

TEST_F(PhysicsSceneTest, BadDataIsRejectedWithItsPlace) {
    // A misspelt field name fails the whole load, and the log names it; so does a value of the
    // wrong type in the next case.
    EXPECT_FALSE(load(R"({"objects": [{"name": "B", "components": [{"type": "BoxCollider", "fields": {"sise": [1, 1, 1]}}]}]})"));
    EXPECT_TRUE(log::contains("sise"));
    EXPECT_FALSE(load(R"({"objects": [{"name": "B", "components": [{"type": "SphereCollider", "fields": {"radius": "big"}}]}]})"));
    EXPECT_TRUE(log::contains("radius"));
    // Drops the messages of the two failed loads, so the checks below see just what this load
    // logs.
    log::clear_captured();
    // Faults in the settings are softer than faults in a component: the load succeeds, the bad
    // entries are logged, and gravity with two numbers instead of three leaves the default in
    // place.
    ASSERT_TRUE(load(R"({"settings": {"physics": {"ignore": [["Nowhere", 3]], "gravity": [1, 2]}}, "objects": []})"));
    EXPECT_TRUE(log::contains("Nowhere"));
    EXPECT_TRUE(log::contains("gravity"));
    EXPECT_EQ(Physics::gravity(), Vec3(0, -9.81f, 0));
}

TEST_F(PhysicsSceneTest, WorldTrianglesFollowTheTransform) {
    Object& o = world->create_object("Thing");
    o.transform().set_position({10, 0, 0});
    o.transform().set_euler_angles({0, 90, 0});
    o.transform().set_local_scale({2, 1, 1});
    auto& box = o.add_component<BoxCollider>();
    // The turn is about y and the y scale is 1, so this offset stays (0, 1, 0) in the world and
    // the box's centre lands at (10, 1, 0).
    box.set_center({0, 1, 0});
    auto& sphere = o.add_component<SphereCollider>();
    auto& capsule = o.add_component<CapsuleCollider>();
    auto& mesh = o.add_component<MeshCollider>();
    mesh.set_mesh({{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {7, 7, 7}}, {0, 2, 1, 0, 1, 9});  // the second has a bad index
    Object& p = world->create_object("Pawn");
    p.transform().set_position({0, 1, 0});
    auto& cc = p.add_component<CharacterController>();

    struct Case {
        const char* label;
        Collider* c;
        // Exact count expected, or 0 for a rounded shape, where the test asks for at least 40
        // instead of fixing how finely it is divided.
        std::size_t triangles;
        Vec3 centre;
        float reach;  // farthest vertex from the centre
    } cases[] = {
        {"box", &box, 12, {10, 1, 0}, std::sqrt(1.0f + 0.25f + 0.25f)},
        {"sphere", &sphere, 0, {10, 0, 0}, 1.0f},      // radius 0.5 times the largest scale
        {"capsule", &capsule, 0, {10, 0, 0}, 1.0f},    // radius 1, and 2 tall at scale 1 in y: a sphere
        {"controller", &cc, 0, {0, 1, 0}, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<Vec3> v{{99, 99, 99}};  // what was there stays, and indices account for it
        std::vector<int> idx{0, 0, 0};
        c.c->world_triangles(v, idx);
        ASSERT_EQ(idx.size() % 3, 0u);
        // Less one for the triangle put in beforehand.
        std::size_t n = idx.size() / 3 - 1;
        if (c.triangles) { EXPECT_EQ(n, c.triangles); }
        else EXPECT_GE(n, 40u);
        EXPECT_EQ(v[0], Vec3(99, 99, 99));
        float reach = 0.0f;
        // Starts at 1 to skip the vertex put in beforehand, whose distance would swamp the result.
        for (std::size_t i = 1; i < v.size(); ++i) reach = std::max(reach, vec::distance(v[i], c.centre));
        EXPECT_NEAR(reach, c.reach, 1e-3f);
        for (std::size_t i = 3; i < idx.size(); i += 3) {
            // Index 0 is the earlier vertex; finding it here would mean the new indices were not
            // shifted past what the list already held.
            ASSERT_GE(idx[i], 1);
            ASSERT_LT(static_cast<std::size_t>(idx[i + 2]), v.size());
            const Vec3& a = v[static_cast<std::size_t>(idx[i])];
            const Vec3& b = v[static_cast<std::size_t>(idx[i + 1])];
            const Vec3& d = v[static_cast<std::size_t>(idx[i + 2])];
            Vec3 n_out = glm::cross(b - a, d - a);
            // A triangle with next to no area has no usable normal, so its facing cannot be
            // judged.
            if (vec::magnitude(n_out) < 1e-6f) continue;
            // These shapes are convex, so an outward normal agrees with the direction from the
            // centre to the triangle's middle. Reversed winding turns the product negative.
            EXPECT_GT(glm::dot(n_out, (a + b + d) / 3.0f - c.centre), 0.0f) << "triangle " << i / 3 << " faces in";
        }
    }
    // The mesh: its good triangle, moved, turned and scaled; the bad one is dropped.
    std::vector<Vec3> v;
    std::vector<int> idx;
    mesh.world_triangles(v, idx);
    // Of the six indices given, the second three include 9, beyond the four vertices, so that
    // triangle goes and three indices remain.
    ASSERT_EQ(idx.size(), 3u);
    // The triangle was given as 0, 2, 1, so its third corner is local vertex 1. Scaling makes it
    // (2, 0, 0), the turn takes +x to -z, giving (0, 0, -2), and the position adds 10 in x.
    EXPECT_NEAR(vec::distance(v[static_cast<std::size_t>(idx[2])], Vec3(10, 0, -2)), 0.0f, 1e-4f);  // local (1,0,0)
    EXPECT_NEAR(vec::distance(v[static_cast<std::size_t>(idx[1])], Vec3(11, 0, 0)), 0.0f, 1e-4f);   // local (0,0,1)
    const Vec3& a = v[static_cast<std::size_t>(idx[0])];
    // With the corners above this is (1, 0, 0) x (0, 0, -2) = (0, 2, 0), so the transform has kept
    // the winding.
    Vec3 face = glm::cross(v[static_cast<std::size_t>(idx[1])] - a, v[static_cast<std::size_t>(idx[2])] - a);
    EXPECT_GT(face.y, 0.0f);  // (0,0,0), (0,0,1), (1,0,0) faces up
    EXPECT_TRUE(log::contains("bad indices"));
}
