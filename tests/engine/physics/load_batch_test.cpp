// Static colliders made while a scene loads join the physics world together at the end of the load:
// the simulation must come out bit for bit as when they are added one at a time, and anything that
// asks the world in between must already see them.
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/loader.h"
#include "support/world_fixture.h"

#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// A floor of touching tiles, a few posts and a trigger; `body` is placed before or after them.
std::string scene(const std::string& body, bool body_first) {
    std::string tiles;
    for (int x = 0; x < 6; ++x)
        for (int z = 0; z < 6; ++z) {
            tiles += R"({"name": "Tile", "position": [)" + std::to_string(x) + ", 0, " + std::to_string(z) +
                     R"(], "static": true, "components": [{"type": "BoxCollider", "fields": {"size": [1, 0.2, 1]}}]},)";
        }
    tiles += R"({"name": "Post", "position": [2.5, 0.6, 3], "static": true, "components": [{"type": "CapsuleCollider", "fields": {"radius": 0.2, "height": 1}}]},)";
    tiles += R"({"name": "Zone", "position": [1.5, 0.5, 1.5], "static": true, "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 2], "is_trigger": true}}]})";
    return std::string(R"({"objects": [)") + (body_first ? body + "," + tiles : tiles + "," + body) + "]}";
}

const char* falling_box = R"({"name": "Crate", "position": [2.5, 3, 2.5], "rotation": [12, 35, 6],
    "components": [{"type": "BoxCollider", "fields": {"size": [0.6, 0.6, 0.6]}}, {"type": "Rigidbody", "fields": {"mass": 2}}]})";
// Through the trigger onto another corner of four tiles.
const char* falling_ball = R"({"name": "Ball", "position": [1.5, 2, 1.5],
    "components": [{"type": "SphereCollider", "fields": {"radius": 0.3}}, {"type": "Rigidbody", "fields": {"mass": 1}}]})";

struct Trace {
    std::vector<float> values;  // body pose each frame, then what a few rays hit
    std::vector<std::string> hits;
    Vec3 last{0.0f};
};

void record(World& w, Trace& t, int frames) {
    Rigidbody* rb = w.find_object_of_type<Rigidbody>();
    ASSERT_NE(rb, nullptr);
    for (int i = 0; i < frames; ++i) {
        w.step(1.0f / 60.0f);
        Vec3 p = rb->transform().position();
        Quat q = rb->transform().rotation();
        t.values.insert(t.values.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        for (float x : {0.5f, 2.5f, 3.0f}) {
            RaycastHit hit;
            if (Physics::raycast(Vec3(x, 5, 2.5f), Vec3(0, -1, 0), hit)) {
                t.hits.push_back(hit.name);
                t.values.push_back(hit.distance);
            } else {
                t.hits.push_back("-");
            }
        }
        t.last = p;
    }
}

Trace loaded(const std::string& json, int frames) {
    log::set_console(false);
    World w;
    Trace t;
    EXPECT_TRUE(w.scenes().load_scene_from_string("batch", json));
    record(w, t, frames);
    return t;
}

// The same objects awoken one by one outside a scene load, then the scene's physics settings.
Trace one_by_one(const std::string& json, int frames) {
    log::set_console(false);
    World w;
    Trace t;
    SceneLoader loader(w, "batch");
    EXPECT_TRUE(loader.build(Json::parse(json), w.scenes().active_scene()));
    loader.activate();
    w.system<PhysicsSystem>().scene_loaded(*w.scenes().active_scene());
    record(w, t, frames);
    return t;
}

}  // namespace

TEST(PhysicsLoadBatch, SimulationMatchesCollidersAddedOneByOne) {
    struct Case {
        const char* name;
        const char* body;
        bool body_first;
    };
    const Case cases[] = {
        {"box falling onto the tiles' seams, listed last", falling_box, false},
        {"box falling onto the tiles' seams, listed first", falling_box, true},
        {"ball falling through the trigger onto a corner", falling_ball, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string json = scene(c.body, c.body_first);
        Trace a = loaded(json, 150);
        Trace b = one_by_one(json, 150);
        ASSERT_EQ(a.values.size(), b.values.size());
        EXPECT_EQ(std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)), 0);
        EXPECT_EQ(a.hits, b.hits);
        // It ends up on the floor: the traces went through contacts, not only a free fall.
        EXPECT_GT(a.last.y, 0.2f);
        EXPECT_LT(a.last.y, 1.5f);
    }
}

// Queries, bodies and removals while the scene's colliders still wait to join the world.
TEST(PhysicsLoadBatch, WaitingCollidersAreSeenByWhatAsksDuringTheLoad) {
    log::set_console(false);
    World w;
    auto& physics = w.system<PhysicsSystem>();
    Scene& s = *w.scenes().active_scene();
    physics.scene_loading(s);
    // Placed before the collider is added: a later change would make it join the tree at once.
    auto wall = [&](const char* name, const Vec3& at, const Vec3& scale = Vec3(1.0f)) -> Object& {
        Object& o = w.create_object(name);
        o.transform().set_position(at);
        o.transform().set_local_scale(scale);
        o.add_component<BoxCollider>();
        return o;
    };
    wall("Near", Vec3(0, 0, 5));
    Object& far = wall("Far", Vec3(0, 0, 10));
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.name, "Near");
    EXPECT_FLOAT_EQ(hit.distance, 4.5f);

    // More of them after that query, one taken away again before the load ends.
    Object& gone = wall("Gone", Vec3(0, 0, 2));
    w.destroy(gone);
    EXPECT_TRUE(Physics::check_sphere(Vec3(0, 0, 9.6f), 0.2f));
    ASSERT_TRUE(Physics::raycast(Vec3(0, 0, 0), Vec3(0, 0, 1), hit));
    EXPECT_EQ(hit.name, "Near");

    // A body dropped onto waiting colliders lands on them.
    wall("Floor", Vec3(0, -2, 10), Vec3(4, 1, 4));
    Object& ball = w.create_object("Ball");
    ball.transform().set_position(Vec3(0, -1.2f, 10));
    ball.add_component<SphereCollider>().set_radius(0.25f);
    ball.add_component<Rigidbody>();
    physics.scene_loaded(s);
    for (int i = 0; i < 120; ++i) w.step(1.0f / 60.0f);
    EXPECT_NEAR(ball.transform().position().y, -1.25f, 0.05f);
    EXPECT_TRUE(far.alive());
}
