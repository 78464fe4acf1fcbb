// Raycasts, line and sphere casts and overlaps against boxes, spheres, capsules and meshes.
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"
#include "support/world_fixture.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace engine;

namespace {

class QueryTest : public test::WorldTest {
protected:
    Object& box(const std::string& name, Vec3 pos, Vec3 size = Vec3(1.0f), int layer = 0, bool trigger = false) {
        Object& o = world->create_object(name);
        o.set_layer(layer);
        o.transform().set_position(pos);
        auto& b = o.add_component<BoxCollider>();
        b.set_size(size);
        b.set_is_trigger(trigger);
        return o;
    }
};

std::vector<std::string> names(const std::vector<Collider*>& cs) {
    std::vector<std::string> out;
    for (Collider* c : cs) out.push_back(c->object().name());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

TEST_F(QueryTest, RaycastHitsAndMissesByMaskDistanceAndTriggers) {
    box("Zone", {0, 0, 5}, Vec3(2.0f), 0, true);  // front face at z = 4
    box("Wall", {0, 0, 10}, Vec3(1.0f), 8);        // front face at z = 9.5
    box("Far", {0, 0, 20});                         // front face at z = 19.5
    const LayerMask all = LayerMask::everything();
    const LayerMask no_wall(~(1u << 8));
    struct Case {
        const char* label;
        Vec3 dir;
        float max;
        LayerMask mask;
        QueryTriggers triggers;
        const char* expect;  // nullptr: a miss
        float distance;
    } cases[] = {
        {"triggers count by default", {0, 0, 1}, mathf::infinity, all, QueryTriggers::use_global, "Zone", 4.0f},
        {"triggers ignored", {0, 0, 1}, mathf::infinity, all, QueryTriggers::ignore, "Wall", 9.5f},
        {"wall's layer masked out", {0, 0, 1}, mathf::infinity, no_wall, QueryTriggers::ignore, "Far", 19.5f},
        {"only the wall's layer", {0, 0, 1}, mathf::infinity, LayerMask::of(8), QueryTriggers::collide, "Wall", 9.5f},
        {"just long enough", {0, 0, 1}, 9.6f, all, QueryTriggers::ignore, "Wall", 9.5f},
        {"just too short", {0, 0, 1}, 9.4f, all, QueryTriggers::ignore, nullptr, 0.0f},
        {"too short for the trigger", {0, 0, 1}, 3.0f, all, QueryTriggers::collide, nullptr, 0.0f},
        {"unnormalized direction", {0, 0, 7}, 9.6f, all, QueryTriggers::ignore, "Wall", 9.5f},
        {"backwards", {0, 0, -1}, mathf::infinity, all, QueryTriggers::collide, nullptr, 0.0f},
        {"zero direction", {0, 0, 0}, mathf::infinity, all, QueryTriggers::collide, nullptr, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RaycastHit hit;
        bool got = Physics::raycast(Vec3(0.0f), c.dir, hit, c.max, c.mask, c.triggers);
        ASSERT_EQ(got, c.expect != nullptr);
        if (!got) continue;
        EXPECT_EQ(hit.name, c.expect);
        EXPECT_EQ(hit.object->name(), c.expect);
        EXPECT_EQ(hit.collider_ref.get(), hit.collider);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
}

TEST_F(QueryTest, GlobalTriggerSettingAndIgnoreRaycastLayer) {
    box("Zone", {0, 0, 5}, Vec3(2.0f), 0, true);
    box("Hidden", {0, 0, 8}, Vec3(1.0f), 2);  // "Ignore Raycast"
    box("Wall", {0, 0, 10});
    RaycastHit hit;
    Physics::set_queries_hit_triggers(false);
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_EQ(hit.name, "Wall");  // the trigger is skipped, and so is layer 2 by default
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit, mathf::infinity, LayerMask::everything()));
    EXPECT_EQ(hit.name, "Hidden");
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit, mathf::infinity, LayerMask::everything(), QueryTriggers::collide));
    EXPECT_EQ(hit.name, "Zone");
    Physics::set_queries_hit_triggers(true);
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_EQ(hit.name, "Zone");
    ASSERT_TRUE(Physics::raycast(Ray(Vec3(0.0f), {0, 0, 1}), hit, 100.0f, LayerMask::everything(), QueryTriggers::ignore));
    EXPECT_EQ(hit.name, "Hidden");
}

TEST_F(QueryTest, EachShapeIsHitWhereItsSurfaceIs) {
    {
        Object& o = world->create_object("Sphere");
        o.transform().set_position({0, 0, 5});
        o.add_component<SphereCollider>().set_radius(0.5f);
    }
    {
        Object& o = world->create_object("CapsuleX");  // along X, 4 long: reaches x = +-2
        o.transform().set_position({0, 3, 5});
        auto& c = o.add_component<CapsuleCollider>();
        c.set_direction(CapsuleCollider::x_axis);
        c.set_height(4.0f);
    }
    {
        Object& o = world->create_object("Stretched");  // unit box, scaled 4 along X, turned to run along Z
        o.transform().set_position({0, 6, 0});
        o.transform().set_local_scale({4, 1, 1});
        o.transform().set_euler_angles({0, 90, 0});
        o.add_component<BoxCollider>();
    }
    {
        Object& o = world->create_object("Floor");
        o.transform().set_position({0, -2, 0});
        o.transform().set_local_scale({3, 1, 3});  // 30 x 30
        o.add_component<MeshCollider>().set_primitive("plane");
    }
    {
        Object& o = world->create_object("Offset");  // centre moves the box, and scales with the object
        o.transform().set_position({0, 9, 0});
        o.transform().set_local_scale(Vec3(2.0f));
        o.add_component<BoxCollider>().set_center({0, 0, 2});  // world centre z = 4, half size 1
    }
    struct Case {
        Vec3 origin, dir;
        const char* expect;
        Vec3 point, normal;
    } cases[] = {
        {{0, 0, 0}, {0, 0, 1}, "Sphere", {0, 0, 4.5f}, {0, 0, -1}},
        {{1.5f, 3, 0}, {0, 0, 1}, "CapsuleX", {1.5f, 3, 4.5f}, {0, 0, -1}},
        {{-5, 3, 5}, {1, 0, 0}, "CapsuleX", {-2, 3, 5}, {-1, 0, 0}},
        {{0, 6, -10}, {0, 0, 1}, "Stretched", {0, 6, -2}, {0, 0, -1}},
        {{-10, 6, 1.5f}, {1, 0, 0}, "Stretched", {-0.5f, 6, 1.5f}, {-1, 0, 0}},
        {{12, 10, 12}, {0, -1, 0}, "Floor", {12, -2, 12}, {0, 1, 0}},
        {{0, 9, -10}, {0, 0, 1}, "Offset", {0, 9, 3}, {0, 0, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expect);
        RaycastHit hit;
        ASSERT_TRUE(Physics::raycast(c.origin, c.dir, hit));
        EXPECT_EQ(hit.name, c.expect);
        EXPECT_NEAR(vec::distance(hit.point, c.point), 0.0f, 2e-3f);
        EXPECT_NEAR(vec::distance(hit.normal, c.normal), 0.0f, 2e-3f);
        EXPECT_NEAR(hit.distance, vec::distance(c.origin, c.point), 2e-3f);
    }
    // Past the plane's edge there is nothing.
    EXPECT_FALSE(Physics::raycast(Vec3(16, 10, 0), {0, -1, 0}));
}

TEST_F(QueryTest, RaycastAllIsSortedWithOneHitPerCollider) {
    box("C", {0, 0, 12});
    box("A", {0, 0, 3});
    box("Zone", {0, 0, 8}, Vec3(2.0f), 0, true);
    {
        Object& o = world->create_object("Hollow");  // a closed mesh: its far side must not count twice
        o.transform().set_position({0, 0, 6});
        o.add_component<MeshCollider>().set_primitive("box");
    }
    box("Aside", {5, 0, 5});
    auto hits = Physics::raycast_all(Vec3(0.0f), {0, 0, 1});
    std::vector<std::string> order;
    for (auto& h : hits) order.push_back(h.name);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Hollow", "Zone", "C"}));
    for (std::size_t i = 1; i < hits.size(); ++i) EXPECT_LT(hits[i - 1].distance, hits[i].distance);
    ASSERT_EQ(hits.size(), 4u);
    EXPECT_NEAR(hits[1].distance, 5.5f, 1e-3f);

    hits = Physics::raycast_all(Vec3(0.0f), {0, 0, 1}, 9.0f, LayerMask::everything(), QueryTriggers::ignore);
    order.clear();
    for (auto& h : hits) order.push_back(h.name);
    EXPECT_EQ(order, (std::vector<std::string>{"A", "Hollow"}));
    EXPECT_TRUE(Physics::raycast_all(Vec3(0.0f), {0, 0, -1}).empty());
}

TEST_F(QueryTest, OverlapSphereByLayer) {
    box("Default", {1, 0, 0});
    box("Eight", {0, 1, 0}, Vec3(1.0f), 8);
    box("Nine", {0, 0, 1}, Vec3(1.0f), 9);
    box("NineTrigger", {-1, 0, 0}, Vec3(1.0f), 9, true);
    box("Outside", {5, 0, 0});
    struct Case {
        const char* label;
        LayerMask mask;
        QueryTriggers triggers;
        std::vector<std::string> expect;
    } cases[] = {
        {"everything", LayerMask::everything(), QueryTriggers::use_global, {"Default", "Eight", "Nine", "NineTrigger"}},
        {"no triggers", LayerMask::everything(), QueryTriggers::ignore, {"Default", "Eight", "Nine"}},
        {"layer 9", LayerMask::of(9), QueryTriggers::collide, {"Nine", "NineTrigger"}},
        {"layers 0 and 8", LayerMask::of(0) | LayerMask::of(8), QueryTriggers::collide, {"Default", "Eight"}},
        {"an empty layer", LayerMask::of(20), QueryTriggers::collide, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(names(Physics::overlap_sphere(Vec3(0.0f), 1.0f, c.mask, c.triggers)), c.expect);
        EXPECT_EQ(Physics::check_sphere(Vec3(0.0f), 1.0f, c.mask, c.triggers), !c.expect.empty());
    }
    // Boxes at distance 1 have faces at 0.5: a sphere of 0.4 touches none of them.
    EXPECT_TRUE(Physics::overlap_sphere(Vec3(0.0f), 0.4f).empty());
    EXPECT_FALSE(Physics::check_sphere(Vec3(0.0f), 0.4f));
}

TEST_F(QueryTest, LinecastAndSphereCast) {
    box("Wall", {0, 0, 10});
    box("Start", {0, 0, 0});
    RaycastHit hit;
    EXPECT_TRUE(Physics::linecast({0, 0, 2}, {0, 0, 11}, hit));
    EXPECT_EQ(hit.name, "Wall");
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    EXPECT_FALSE(Physics::linecast({0, 0, 2}, {0, 0, 9}));

    // The sphere starts inside "Start": that is not a hit; it stops half a metre before the wall.
    ASSERT_TRUE(Physics::sphere_cast(Vec3(0.0f), 0.5f, {0, 0, 1}, hit));
    EXPECT_EQ(hit.name, "Wall");
    EXPECT_NEAR(hit.distance, 9.0f, 1e-2f);
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-2f);
    EXPECT_FALSE(Physics::sphere_cast(Vec3(0.0f), 0.5f, {0, 0, 1}, hit, 8.5f));
    // Off to the side by more than the radius it misses; by less it grazes.
    EXPECT_FALSE(Physics::sphere_cast({1.1f, 0, 2}, 0.5f, {0, 0, 1}, hit));
    EXPECT_TRUE(Physics::sphere_cast({0.9f, 0, 2}, 0.5f, {0, 0, 1}, hit));
}

TEST_F(QueryTest, SphereCastMeetsMeshFacesEdgesAndCorners) {
    Object& o = world->create_object("Tri");  // in the z = 0 plane, hit from either side
    o.add_component<MeshCollider>().set_mesh({{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}, {0, 1, 2});
    const float r = 0.5f;
    const float s2 = std::sqrt(2.0f);
    const float beside = std::sqrt(r * r - 0.2f * 0.2f);  // in-plane reach with the centre 0.2 off the plane
    struct Case {
        const char* label;
        Vec3 origin, dir;
        bool hits;
        float distance;
        Vec3 point;
    } cases[] = {
        {"face", {1, 1, -5}, {0, 0, 1}, true, 4.5f, {1, 1, 0}},
        {"back of the face", {1, 1, 5}, {0, 0, -1}, true, 4.5f, {1, 1, 0}},
        {"edge, in its plane", {2, -5, 0}, {0, 1, 0}, true, 4.5f, {2, 0, 0}},
        {"corner", {-5, -5, 0}, {1, 1, 0}, true, 5.0f * s2 - r, {0, 0, 0}},
        {"slanted edge, off the plane", {5, 5, 0.2f}, {-1, -1, 0}, true, 6.0f / s2 - beside, {2, 2, 0}},
        {"passing over", {5, 5, 1}, {-1, -1, 0}, false, 0, {}},
        {"passing beside", {-1, -5, 0}, {0, 1, 0}, false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RaycastHit hit;
        ASSERT_EQ(Physics::sphere_cast(c.origin, r, c.dir, hit), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(vec::distance(hit.point, c.point), 0.0f, 2e-3f);
        // The normal points back at the sphere's centre where it touched.
        Vec3 centre = c.origin + vec::normalized(c.dir) * hit.distance;
        EXPECT_NEAR(vec::distance(hit.normal, vec::normalized(centre - hit.point)), 0.0f, 2e-3f);
    }
}

TEST_F(QueryTest, QueriesSeeMovesAndChanges) {
    Object& o = box("Door", {0, 0, 10});
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
    // A collider never seen moving is compared at the first query of each frame (and at every
    // fixed step, or on request); once it has moved it is compared at every query.
    o.transform().set_position({0, 0, 4});
    step(1);
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 3.5f, 1e-3f);
    o.transform().set_position({0, 0, 6});  // no frame in between now
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 5.5f, 1e-3f);
    o.transform().set_position({0, 0, 4});
    o.get_component<BoxCollider>()->set_size({1, 1, 3});  // setters apply at once
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 2.5f, 1e-3f);
    Object& still = box("Still", {5, 0, 10});
    ASSERT_TRUE(Physics::raycast({5, 0, 0}, {0, 0, 1}, hit));
    still.transform().set_position({5, 0, 7});
    Physics::sync_transforms();
    ASSERT_TRUE(Physics::raycast({5, 0, 0}, {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 6.5f, 1e-3f);

    // Moved through a parent.
    Object& parent = world->create_object("Frame");
    o.transform().set_parent(&parent.transform());
    parent.transform().set_position({0, 0, 2});
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    parent.transform().set_local_scale({1, 1, 2});  // 6 deep now, centred at z = 2 + 8
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 7.0f, 1e-3f);

    o.get_component<BoxCollider>()->set_enabled(false);
    EXPECT_FALSE(Physics::raycast(Vec3(0.0f), {0, 0, 1}));
    o.get_component<BoxCollider>()->set_enabled(true);
    EXPECT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}));
    parent.set_active(false);
    EXPECT_FALSE(Physics::raycast(Vec3(0.0f), {0, 0, 1}));
    parent.set_active(true);
    o.set_layer(9);
    EXPECT_FALSE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, 100.0f, LayerMask::of(0)));
    EXPECT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, 100.0f, LayerMask::of(9)));
    world->destroy(parent);
    EXPECT_FALSE(Physics::raycast(Vec3(0.0f), {0, 0, 1}));
}

// A collider that moves every frame takes a new scale from anywhere in its chain, written
// alongside a move or alone, at once or a frame later, and keeps its shape when a scale is written
// back to what it was.
TEST_F(QueryTest, AMovingColliderSeesEveryScaleInItsChain) {
    struct Step {
        std::function<void(Transform& root, Transform& mid, Transform& o, Transform& other)> change;
        float distance;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    auto at = [](float z) { return Vec3(0, 0, z); };
    auto deep = [](float z) { return Vec3(1, 1, z); };
    const std::vector<Case> cases = {
        {"a scale above, with a move below",
         {{[&](Transform&, Transform& m, Transform& o, Transform&) {
               o.set_local_position(at(2));
               m.set_local_scale(deep(2));
           },
           13.0f}}},
        {"a scale and a move on one link",
         {{[&](Transform&, Transform& m, Transform&, Transform&) {
               m.set_local_position(at(1));
               m.set_local_scale(deep(4));
           },
           13.0f}}},
        {"the root scaled alone", {{[&](Transform& r, Transform&, Transform&, Transform&) { r.set_local_scale(deep(2)); }, 11.0f}}},
        {"moved under a scaled frame as deep",
         {{[&](Transform&, Transform&, Transform& o, Transform& other) { o.set_parent(&other, false); }, 11.5f}}},
        {"scaled and back in one frame",
         {{[&](Transform&, Transform& m, Transform&, Transform&) {
               m.set_local_scale(deep(2));
               m.set_local_scale(deep(1));
           },
           10.5f}}},
        {"scaled, then moved, then scaled back with a move",
         {{[&](Transform&, Transform& m, Transform&, Transform&) { m.set_local_scale(deep(2)); }, 11.0f},
          {[&](Transform&, Transform&, Transform& o, Transform&) { o.set_local_position(at(2)); }, 13.0f},
          {[&](Transform&, Transform& m, Transform& o, Transform&) {
               o.set_local_position(at(3));
               m.set_local_scale(deep(1));
           },
           12.5f}}},
    };
    for (const Case& c : cases) {
        for (bool next_frame : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (next_frame ? ", a frame later" : ", in the frame"));
            Object& root = world->create_object("Root");
            root.transform().set_position(at(10));
            Object& mid = world->create_object("Mid", &root.transform());
            Object& o = world->create_object("Box", &mid.transform());
            o.add_component<BoxCollider>();
            Object& frame = world->create_object("Frame");  // as deep as Mid, three times as deep a box
            frame.transform().set_position(at(10));
            frame.transform().set_local_scale(deep(3));
            Object& inner = world->create_object("Inner", &frame.transform());
            RaycastHit hit;
            ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
            EXPECT_NEAR(hit.distance, 9.5f, 1e-3f);
            step(1);
            o.transform().set_local_position(at(1));  // now looked at as a mover
            ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
            EXPECT_NEAR(hit.distance, 10.5f, 1e-3f);
            for (const Step& s : c.steps) {
                if (next_frame) step(1);
                s.change(root.transform(), mid.transform(), o.transform(), inner.transform());
                ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
                EXPECT_NEAR(hit.distance, s.distance, 1e-3f);
                step(1);
                ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
                EXPECT_NEAR(hit.distance, s.distance, 1e-3f);
            }
            world->destroy(root);
            world->destroy(frame);
            step(1);
            EXPECT_FALSE(Physics::raycast(Vec3(0.0f), {0, 0, 1}));
        }
    }
}

TEST_F(QueryTest, PartsOfABodyReportTheirOwnColliderAndLayer) {
    Object& body = world->create_object("Crate");
    body.transform().set_position({0, 0, 10});
    body.add_component<BoxCollider>();
    auto& rb = body.add_component<Rigidbody>();
    rb.set_is_kinematic(true);
    Object& lid = world->create_object("Lid", &body.transform());
    lid.set_layer(9);
    lid.transform().set_local_position({0, 0, -2});
    lid.add_component<SphereCollider>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_EQ(hit.name, "Lid");
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_NEAR(hit.distance, 7.5f, 1e-3f);
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit, mathf::infinity, LayerMask::of(0)));
    EXPECT_EQ(hit.name, "Crate");
    EXPECT_EQ(hit.collider, body.get_component<Collider>());
    EXPECT_EQ(hit.collider->attached_rigidbody(), &rb);
    // The body moved with its transform: both parts follow.
    body.transform().set_position({0, 0, 20});
    ASSERT_TRUE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit));
    EXPECT_NEAR(hit.distance, 17.5f, 1e-3f);
    EXPECT_EQ(Physics::raycast_all(Vec3(0.0f), {0, 0, 1}).size(), 2u);
}

// Later queries of a frame pass over the hot colliders and bodies only when something was written
// since the last pass: each write between queries, after a run of queries with none, must show.
TEST_F(QueryTest, LaterQueriesOfAFrameSeeEveryWriteBetweenThem) {
    Object& door = box("Door", {0, 0, 10});
    door.transform().set_position({0, 0, 9});  // seen moving: hot from now on
    Object& lift = box("Lift", {5, 0, 10});
    lift.add_component<Rigidbody>().set_is_kinematic(true);
    step(1);
    auto door_at = [] {
        RaycastHit hit;
        return Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit) ? hit.distance : -1.0f;
    };
    auto lift_at = [] {
        RaycastHit hit;
        return Physics::raycast({5, 0, 0}, {0, 0, 1}, hit) ? hit.distance : -1.0f;
    };
    struct Case {
        const char* label;
        Object* moved;
        Vec3 to;
        float door, lift;
    } cases[] = {
        {"hot collider", &door, {0, 0, 7}, 6.5f, 9.5f},
        {"hot collider again", &door, {0, 0, 8}, 7.5f, 9.5f},
        {"written as it was", &door, {0, 0, 8}, 7.5f, 9.5f},
        {"body", &lift, {5, 0, 6}, 7.5f, 5.5f},
        {"body again", &lift, {5, 0, 12}, 7.5f, 11.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int i = 0; i < 3; ++i) {  // queries with nothing written between them
            door_at();
            lift_at();
        }
        c.moved->transform().set_position(c.to);
        EXPECT_NEAR(door_at(), c.door, 1e-3f);
        EXPECT_NEAR(lift_at(), c.lift, 1e-3f);
    }
    // A relayer with nothing written counts too.
    door_at();
    door_at();
    door.set_layer(9);
    RaycastHit hit;
    EXPECT_FALSE(Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit, 9.0f, LayerMask::of(0)));
}

// A convex cast asked again bit for bit is answered from the last ones while nothing changed:
// every change to what it meets must still show in the very next cast.
TEST_F(QueryTest, RepeatedSphereCastsSeeEveryChangeOfWhatTheyMeet) {
    Object* o = &box("Crate", {0, 0, 10});
    auto cast = [](float radius) {
        RaycastHit hit;
        return Physics::sphere_cast(Vec3(0.0f), radius, {0, 0, 1}, hit, 50.0f) ? hit.distance : -1.0f;
    };
    struct Case {
        const char* label;
        std::function<void()> change;
        float radius, distance;
    } cases[] = {
        {"as it was", [] {}, 0.5f, 9.0f},
        {"moved", [&] {
             o->transform().set_position({0, 0, 8});
             step(1);  // seen at the next frame's first query
         }, 0.5f, 7.0f},
        {"moved again, now watched at every query", [&] { o->transform().set_position({0, 0, 9}); }, 0.5f, 8.0f},
        {"resized", [&] { o->get_component<BoxCollider>()->set_size({1, 1, 3}); }, 0.5f, 7.0f},
        {"another radius", [] {}, 0.25f, 7.25f},
        {"replaced by another", [&] {
             world->destroy(*o);
             o = &box("Other", {0, 0, 12});
         }, 0.25f, 11.25f},
        {"disabled", [&] { o->get_component<BoxCollider>()->set_enabled(false); }, 0.25f, -1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        c.change();
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(cast(c.radius), c.distance, 2e-3f);
    }
}

// A ray of a mask and the trigger switch is first checked against the bounds of the few colliders
// that filter takes, listed once until what takes part, a trigger flag or a layer changes: each
// of those changes, made between rays of the same filter, must show in the next one.
TEST_F(QueryTest, RaysOfOneFilterSeeEveryChangeOfWhatItTakes) {
    const LayerMask doors = LayerMask::of(9);
    auto cast = [&](const Vec3& from) {
        RaycastHit hit;
        return Physics::raycast(from, {0, 0, 1}, hit, 50.0f, doors, QueryTriggers::ignore) ? hit.name : std::string();
    };
    Object& door = box("Door", {0, 0, 10}, Vec3(1.0f), 9);
    box("Wall", {3, 0, 10});  // another layer
    EXPECT_EQ(cast({0, 0, 0}), "Door");
    EXPECT_EQ(cast({3, 0, 0}), "");
    door.transform().set_position({3, 0, 12});  // poses are read at each ray
    step(1);
    EXPECT_EQ(cast({3, 0, 0}), "Door");
    EXPECT_EQ(cast({0, 0, 0}), "");
    door.set_layer(0);
    EXPECT_EQ(cast({3, 0, 0}), "");
    door.set_layer(9);
    EXPECT_EQ(cast({3, 0, 0}), "Door");
    door.get_component<BoxCollider>()->set_is_trigger(true);
    EXPECT_EQ(cast({3, 0, 0}), "");
    door.get_component<BoxCollider>()->set_is_trigger(false);
    EXPECT_EQ(cast({3, 0, 0}), "Door");
    door.get_component<BoxCollider>()->set_enabled(false);
    EXPECT_EQ(cast({3, 0, 0}), "");
    door.get_component<BoxCollider>()->set_enabled(true);
    EXPECT_EQ(cast({3, 0, 0}), "Door");
    Object& wall = *world->find("Wall");
    door.transform().set_position({-6, 0, 10});
    step(1);
    EXPECT_EQ(cast({3, 0, 0}), "");
    wall.set_layer(9);
    EXPECT_EQ(cast({3, 0, 0}), "Wall");
    wall.get_component<BoxCollider>()->set_is_trigger(true);
    EXPECT_EQ(cast({3, 0, 0}), "");
    EXPECT_TRUE(Physics::raycast({3, 0, 0}, {0, 0, 1}, 50.0f, doors, QueryTriggers::collide));  // its own list
    wall.get_component<BoxCollider>()->set_is_trigger(false);
    EXPECT_EQ(cast({3, 0, 0}), "Wall");
    box("Late", {-3, 0, 10}, Vec3(1.0f), 9);
    EXPECT_EQ(cast({-3, 0, 0}), "Late");
    // A part of a body is found through the body's own object.
    auto& rb = door.add_component<Rigidbody>();
    rb.set_is_kinematic(true);
    door.transform().set_position({6, 0, 10});
    step(1);
    EXPECT_EQ(cast({6, 0, 0}), "Door");
    world->destroy(door);
    EXPECT_EQ(cast({6, 0, 0}), "");
    // More colliders than are listed: the walk alone decides, and still finds the last one.
    for (int i = 0; i < 40; ++i) box("Crate" + std::to_string(i), {20.0f + 2.0f * float(i), 0, 10}, Vec3(1.0f), 9);
    EXPECT_EQ(cast({98, 0, 0}), "Crate39");
    EXPECT_EQ(cast({99.5f, 0, 0}), "");
    step(1);
    EXPECT_EQ(cast({-3, 0, 0}), "Late");
}

// A collider below a parent follows every change to one component of a position, rotation or
// scale in its chain (a rotation's w alone included), and stays put for a write that reads the
// same (a zero's sign).
TEST_F(QueryTest, ACollidersChainIsWatchedComponentByComponent) {
    Object& parent = world->create_object("Parent");
    Object& child = box("Child", {2, 0, 1}, Vec3(0.5f));
    child.transform().set_parent(&parent.transform(), false);
    Transform& p = parent.transform();
    Transform& c = child.transform();
    struct Case {
        const char* label;
        std::function<void()> act;
        bool moves;
    } cases[] = {
        {"parent position x", [&] { p.set_local_position({3, 0, 0}); }, true},
        {"parent position z", [&] { p.set_local_position({3, 0, -4}); }, true},
        {"a zero's sign", [&] { p.set_local_position({3, -0.0f, -4}); }, false},
        {"parent rotation", [&] { p.set_local_rotation(quat::euler({0, 90, 0})); }, true},
        {"parent rotation's w alone", [&] {
             const Quat q = p.local_rotation();
             p.set_local_rotation(Quat(-q.w, q.x, q.y, q.z));
         }, true},
        {"parent scale x", [&] { p.set_local_scale({1, 1, 3}); }, true},
        {"parent scale z", [&] { p.set_local_scale({3, 1, 3}); }, true},
        {"child position y", [&] { c.set_local_position({2, 1.5f, 1}); }, true},
        {"child position z", [&] { c.set_local_position({2, 1.5f, -1}); }, true},
    };
    auto found_at = [](const Vec3& at) { return names(Physics::overlap_sphere(at, 0.05f)) == std::vector<std::string>{"Child"}; };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        const Vec3 before = c.position();
        ASSERT_TRUE(found_at(before));
        k.act();
        const Vec3 after = c.position();
        EXPECT_EQ(vec::distance(before, after) > 1.0f, k.moves);
        EXPECT_TRUE(found_at(after));
        if (k.moves) {
            EXPECT_FALSE(found_at(before));
        }
    }
}

// Rays taking a few layer masks in turn, each asked again and again: whatever joins, leaves or
// changes layer or trigger flag between two rays of the same mask shows in the very next one,
// a miss turned into a hit above all (the mask's colliders, once listed, rule out the misses).
TEST_F(QueryTest, RaysOfTheSameMaskSeeEachChangeOfItsColliders) {
    auto name = [](int layer) {
        RaycastHit hit;
        return Physics::raycast(Vec3(0.0f), {0, 0, 1}, hit, 50.0f, LayerMask::of(layer), QueryTriggers::ignore)
                   ? hit.name
                   : std::string();
    };
    EXPECT_EQ(name(8), "");
    Object& far = box("Far", {0, 0, 10}, Vec3(1.0f), 8);
    EXPECT_EQ(name(8), "Far");
    EXPECT_EQ(name(9), "");
    Object& near = box("Near", {0, 0, 5}, Vec3(1.0f), 8);
    EXPECT_EQ(name(8), "Near");
    EXPECT_EQ(name(9), "");
    near.set_layer(9);
    EXPECT_EQ(name(9), "Near");
    EXPECT_EQ(name(8), "Far");
    near.get_component<BoxCollider>()->set_is_trigger(true);
    EXPECT_EQ(name(9), "");
    near.get_component<BoxCollider>()->set_is_trigger(false);
    EXPECT_EQ(name(9), "Near");
    far.set_active(false);
    EXPECT_EQ(name(8), "");
    far.set_active(true);
    EXPECT_EQ(name(8), "Far");
    world->destroy(far);
    step(1);
    EXPECT_EQ(name(8), "");
    Object& again = box("Again", {0, 0, 7}, Vec3(1.0f), 8);
    EXPECT_EQ(name(8), "Again");
    EXPECT_EQ(name(10), "");
    again.set_layer(10);
    EXPECT_EQ(name(10), "Again");
    EXPECT_EQ(name(8), "");
}
