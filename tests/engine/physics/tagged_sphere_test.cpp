// check_sphere_tagged: whether a sphere finds a collider of a tag, answered for the few colliders of
// a mask alone; it must say what overlap_sphere() would have found, shape by shape and at the edges.
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"

#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int kLayer = 9;

class TaggedSphere : public test::WorldTest {
protected:
    Object& tagged(const std::string& name, Vec3 at, const char* tag = "Player") {
        Object& o = world->create_object(name);
        o.set_tag(tag);
        o.set_layer(kLayer);
        o.transform().set_position(at);
        return o;
    }
    // The player as the levels have it: a controller 0.72 high, 0.12 wide, on an object scaled 2.5,
    // so a capsule from y 0.3 to 1.5 around its axis, 0.3 wide.
    Object& player(Vec3 at) {
        Object& o = tagged("Player", at);
        o.transform().set_local_scale(Vec3(2.5f));
        auto& cc = o.add_component<CharacterController>();
        cc.set_height(0.72f);
        cc.set_radius(0.12f);
        cc.set_center({0, 0.36f, 0});
        return o;
    }
    // What the overlap finds: any collider of the tag.
    static bool overlap_says(Vec3 c, float r, LayerMask mask, QueryTriggers t = QueryTriggers::use_global) {
        for (Collider* col : Physics::overlap_sphere(c, r, mask, t))
            if (col->object().compare_tag("Player")) return true;
        return false;
    }
};

}  // namespace

TEST_F(TaggedSphere, ThePlayersCapsuleInAndOutOfRangeAtItsEndsAndByLayer) {
    player({0, 0, 0});
    step();
    const LayerMask mask = LayerMask::of(kLayer);
    const float r = 6.0f;
    const Vec3 top(0, 1.5f, 0), diagonal = vec::normalized(Vec3(1, 1, 0));
    struct Case {
        const char* what;
        Vec3 centre;
        LayerMask mask;
        bool seen;
    } cases[] = {
        {"in range", {0, 1, 5}, mask, true},
        {"just in range of the side", {0, 1, 6.29f}, mask, true},
        {"just out of range of the side", {0, 1, 6.31f}, mask, false},
        {"just in range above the top end", {0, 7.79f, 0}, mask, true},
        {"just out of range above the top end", {0, 7.81f, 0}, mask, false},
        {"just in range below the bottom end", {0, -5.99f, 0}, mask, true},
        {"just out of range below the bottom end", {0, -6.01f, 0}, mask, false},
        {"off the top end's rounding, in", top + diagonal * 6.29f, mask, true},
        {"off the top end's rounding, out", top + diagonal * 6.31f, mask, false},
        {"the capsule inside the sphere", {0, 1, 0}, mask, true},
        {"in range on a layer not asked for", {0, 1, 5}, LayerMask::of(kLayer + 1), false},
        {"in range among every layer", {0, 1, 5}, LayerMask::everything(), true},
    };
    auto check_all = [&](const char* setup) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << setup << ": " << c.what);
            EXPECT_EQ(Physics::check_sphere_tagged(c.centre, r, "Player", c.mask), c.seen);
            EXPECT_EQ(overlap_says(c.centre, r, c.mask), c.seen) << "what the overlap finds";
        }
    };
    check_all("the player alone");

    // Something else on the layer, inside every sphere above, carries another tag.
    Object& other = tagged("Crate", {0, 1, 0.5f}, "Untagged");
    other.add_component<BoxCollider>().set_size(Vec3(0.3f));
    step();
    EXPECT_FALSE(Physics::check_sphere_tagged({0, 1, 5}, r, "Enemy", mask));
    check_all("beside another collider");

    // More colliders on the layer than are tested one by one: the same answers through the overlap.
    for (int i = 0; i < 30; ++i) {
        Object& o = tagged("Box" + std::to_string(i), {40.0f + i * 2.0f, 0, 40}, "Untagged");
        o.add_component<BoxCollider>();
    }
    step();
    check_all("among many");

    EXPECT_FALSE(Physics::check_sphere_tagged({0, 1, 0}, 0.0f, "Player", mask)) << "no sphere";
}

TEST_F(TaggedSphere, EveryShapeAnswersAsTheOverlapDoesNearItsSurface) {
    // Each shape alone, 100 m from the next: a sphere around one finds no other.
    std::vector<Object*> shapes;
    {
        Object& o = tagged("Box", {0, 0, 0});
        o.transform().set_local_scale({2, 0.5f, 1});
        o.transform().set_euler_angles({20, 35, 10});
        o.add_component<BoxCollider>().set_center({0, 0.2f, 0});
        shapes.push_back(&o);
    }
    {
        Object& o = tagged("Sphere", {100, 0, 0});
        o.transform().set_local_scale(Vec3(1.5f));
        o.add_component<SphereCollider>().set_radius(0.4f);
        shapes.push_back(&o);
    }
    for (int axis : {CapsuleCollider::x_axis, CapsuleCollider::y_axis, CapsuleCollider::z_axis}) {
        Object& o = tagged("Capsule" + std::to_string(axis), {200.0f + 100.0f * axis, 0, 0});
        o.transform().set_euler_angles({15, 60, 0});
        auto& c = o.add_component<CapsuleCollider>();
        c.set_direction(axis);
        c.set_height(2.5f);
        c.set_radius(0.3f);
        shapes.push_back(&o);
    }
    shapes.push_back(&player({500, 0, 0}));
    {
        // A part of a body: a child shape of its compound.
        Object& body = world->create_object("Body");
        body.transform().set_position({600, 0, 0});
        body.transform().set_euler_angles({0, 30, 0});
        body.add_component<Rigidbody>().set_is_kinematic(true);
        Object& part = tagged("Part", {0, 0, 0});
        part.transform().set_parent(&body.transform(), false);
        part.transform().set_local_position({0.5f, 0, 0});
        part.add_component<BoxCollider>().set_size({1, 0.4f, 0.6f});
        shapes.push_back(&part);
    }
    {
        Object& o = tagged("Mesh", {700, 0, 0});
        o.transform().set_euler_angles({0, 45, 0});
        o.add_component<MeshCollider>().set_primitive("box");
        shapes.push_back(&o);
    }
    {
        Object& o = tagged("Zone", {800, 0, 0});
        auto& b = o.add_component<BoxCollider>();
        b.set_size({2, 2, 2});
        b.set_is_trigger(true);
        shapes.push_back(&o);
    }
    step();

    std::mt19937 rng(2024);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const LayerMask mask = LayerMask::of(kLayer);
    int seen = 0, missed = 0;
    for (Object* s : shapes) {
        const Vec3 at = s->transform().position();
        for (int n = 0; n < 400; ++n) {
            const float r = 0.05f + 3.0f * std::fabs(u(rng));
            const Vec3 dir = vec::normalized(Vec3(u(rng), u(rng), u(rng)));
            // Around the distance at which a sphere of r along dir first touches, some very near it.
            float lo = 0.0f, hi = r + 4.0f;
            for (int it = 0; it < 30; ++it) {
                const float mid = 0.5f * (lo + hi);
                (overlap_says(at + dir * mid, r, mask) ? lo : hi) = mid;
            }
            const float off = n % 3 == 0 ? u(rng) * 1e-3f : u(rng) * 0.5f;
            const Vec3 c = at + dir * std::max(0.0f, lo + off);
            for (QueryTriggers t : {QueryTriggers::use_global, QueryTriggers::ignore}) {
                const bool expect = overlap_says(c, r, mask, t);
                ASSERT_EQ(Physics::check_sphere_tagged(c, r, "Player", mask, t), expect)
                    << s->name() << " r " << r << " at " << c.x << "," << c.y << "," << c.z;
                (expect ? seen : missed) += 1;
            }
        }
    }
    // Both answers came up often.
    EXPECT_GT(seen, 1000);
    EXPECT_GT(missed, 1000);
}
