// A scene unload: its static colliders leave the physics world together and its memory is freed
// off the frame, and nothing after it may tell that apart from colliders removed one at a time.
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "engine/scene/disposer.h"
#include "support/world_fixture.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

std::string tiles(const char* name, float x0, int n, const std::string& extra) {
    std::string s = R"({"settings": {"layers": {"9": "Props"}}, "objects": [)";
    for (int x = 0; x < n; ++x)
        for (int z = 0; z < n; ++z)
            s += std::string(R"({"name": ")") + name + R"(", "position": [)" + std::to_string(x0 + x) + ", 0, " +
                 std::to_string(z) +
                 R"(], "static": true, "components": [{"type": "BoxCollider", "fields": {"size": [1, 0.2, 1]}}]},)";
    return s + extra + "]}";
}

const char* ball = R"({"name": "Ball", "position": [1.5, 2, 1.5],
    "components": [{"type": "SphereCollider", "fields": {"radius": 0.3}}, {"type": "Rigidbody", "fields": {"mass": 1}}]})";
const char* crate = R"({"name": "Crate", "position": [2.5, 3, 2.5], "rotation": [12, 35, 6],
    "components": [{"type": "BoxCollider", "fields": {"size": [0.6, 0.6, 0.6]}}, {"type": "Rigidbody", "fields": {"mass": 2}}]})";
const char* marker = R"({"name": "Marker", "position": [0, 0, 0]})";

struct Case {
    const char* name;
    bool body_in_first;  // the first scene has a body of its own (pairs, a moving tree)
    bool survivor;       // a collider kept across the load
};

struct Trace {
    std::vector<float> values;
    std::vector<std::string> hits;
};

// Loads the first scene, runs it, then the second one; `one_by_one` takes the first scene's
// objects away one at a time before the second loads, each removal seen by a query at once.
Trace run(const Case& c, bool one_by_one) {
    log::set_console(false);
    World w;
    Trace t;
    EXPECT_TRUE(w.scenes().load_scene_from_string("first", tiles("Old", 0, 7, c.body_in_first ? ball : marker)));
    if (c.survivor) {
        Object& keep = w.create_object("Keeper");
        keep.transform().set_position(Vec3(4, 0.5f, 2));
        keep.add_component<BoxCollider>();
        keep.dont_destroy_on_load();
    }
    for (int i = 0; i < 30; ++i) w.step(1.0f / 60.0f);
    if (one_by_one) {
        Scene* old = w.scenes().active_scene();
        std::vector<Object*> roots;
        for (auto& o : w.objects())
            if (o->alive() && o->scene() == old && !o->survives_scene_load() && !o->transform().parent())
                roots.push_back(o.get());
        for (Object* o : roots) {
            w.destroy(*o);
            Physics::check_sphere(Vec3(100, 100, 100), 0.1f);  // the trees asked: the leaf is out now
        }
    }
    EXPECT_TRUE(w.scenes().load_scene_from_string("second", tiles("New", 1, 5, crate)));
    Rigidbody* rb = nullptr;
    for (Rigidbody* r : w.find_objects_of_type<Rigidbody>())
        if (r->object().name() == "Crate") rb = r;
    EXPECT_NE(rb, nullptr);
    if (!rb) return t;
    for (int i = 0; i < 120; ++i) {
        w.step(1.0f / 60.0f);
        Vec3 p = rb->transform().position();
        Quat q = rb->transform().rotation();
        t.values.insert(t.values.end(), {p.x, p.y, p.z, q.w, q.x, q.y, q.z});
        for (float x : {0.2f, 2.5f, 4.0f, 6.5f}) {
            for (const RaycastHit& h : Physics::raycast_all(Vec3(x, 5, 2.2f), Vec3(0, -1, 0))) {
                t.hits.push_back(h.name);
                t.values.push_back(h.distance);
            }
            t.hits.push_back("|");
        }
    }
    return t;
}

}  // namespace

TEST(SceneUnload, PhysicsAfterAnUnloadMatchesCollidersRemovedOneByOne) {
    const Case cases[] = {
        {"static tiles only", false, false},
        {"a body falling in the first scene", true, false},
        {"a collider kept across the load", false, true},
        {"both", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trace a = run(c, false);
        Trace b = run(c, true);
        ASSERT_EQ(a.values.size(), b.values.size());
        EXPECT_EQ(std::memcmp(a.values.data(), b.values.data(), a.values.size() * sizeof(float)), 0);
        EXPECT_EQ(a.hits, b.hits);
        // The old tiles are gone and the new ones hit; the kept collider is still there.
        bool old_hit = false, new_hit = false, kept_hit = false;
        for (const std::string& h : a.hits) {
            old_hit |= h == "Old";
            new_hit |= h == "New";
            kept_hit |= h == "Keeper";
        }
        EXPECT_FALSE(old_hit);
        EXPECT_TRUE(new_hit);
        EXPECT_EQ(kept_hit, c.survivor);
    }
}

TEST(SceneUnload, SettingsOfTheLoadedSceneSurviveItsDocument) {
    log::set_console(false);
    World w;
    ASSERT_TRUE(w.scenes().load_scene_from_string("first", tiles("Old", 0, 2, marker)));
    w.step(1.0f / 60.0f);
    const Json& s = w.scenes().active_scene()->settings();
    ASSERT_TRUE(s.is_object());
    EXPECT_EQ(s.dump(), R"({"layers":{"9":"Props"}})");
}

TEST(Disposer, EverythingHandedOverIsFreedByDrainOrByItsEnd) {
    std::atomic<int> ran{0};
    {
        Disposer d;
        Json doc = Json::parse(R"({"a": [1, 2, {"b": "c"}], "d": "e"})");
        d.dispose(std::move(doc));
        EXPECT_TRUE(doc.is_null());
        for (int i = 0; i < 50; ++i) d.dispose([&ran] { ++ran; });
        d.drain();
        EXPECT_EQ(ran.load(), 50);
        for (int i = 0; i < 50; ++i) d.dispose([&ran] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 100);  // the rest before the disposer went
    Disposer unused;             // never started: nothing to join
    unused.drain();
}
