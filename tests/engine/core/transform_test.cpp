#include "support/world_fixture.h"

#include <functional>

using namespace engine;
using test::WorldTest;

namespace {
void expect_near(const Vec3& a, const Vec3& b, float eps = 1e-4f) {
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}
}  // namespace

TEST_F(WorldTest, TransformWorldAndLocal) {
    auto& parent = world->create_object("p");
    parent.transform().set_position({1, 2, 3});
    parent.transform().set_euler_angles({0, 90, 0});  // facing +X
    parent.transform().set_local_scale(Vec3(2.0f));
    auto& child = world->create_object("c", &parent.transform());
    child.transform().set_local_position({0, 0, 1});
    expect_near(child.transform().position(), {3, 2, 3});  // one local unit forward, scaled by 2
    expect_near(child.transform().forward(), {1, 0, 0});
    expect_near(parent.transform().inverse_transform_point({3, 2, 3}), {0, 0, 1});
    expect_near(parent.transform().transform_direction({0, 0, 1}), {1, 0, 0});
    // Reparenting keeps the world pose.
    child.transform().set_parent(nullptr);
    expect_near(child.transform().position(), {3, 2, 3});
    expect_near(child.transform().local_scale(), {2, 2, 2});
    // Look-at: positive pitch looks down.
    auto& eye = world->create_object("eye");
    eye.transform().look_at(Vec3(0, -1, 1));
    Vec3 e = eye.transform().euler_angles();
    EXPECT_NEAR(e.x, 45.0f, 1e-3f);
    EXPECT_NEAR(e.y, 0.0f, 1e-3f);
}

TEST_F(WorldTest, TransformHierarchyQueries) {
    auto& root = world->create_object("root");
    auto& a = world->create_object("a", &root.transform());
    auto& b = world->create_object("b", &a.transform());
    EXPECT_EQ(root.transform().find("a/b"), &b.transform());
    EXPECT_EQ(root.transform().find("a/x"), nullptr);
    EXPECT_TRUE(b.transform().is_child_of(root.transform()));
    // A cycle is refused.
    root.transform().set_parent(&b.transform());
    EXPECT_EQ(root.transform().parent(), nullptr);
    auto& c = world->create_object("c", &root.transform());
    c.transform().set_sibling_index(0);
    EXPECT_EQ(root.transform().child(0), &c.transform());
    EXPECT_EQ(a.transform().sibling_index(), 1);
}

namespace {
// The world matrix worked out afresh, the way the kept one is made.
glm::mat4 fresh_world(const Transform& t) {
    return t.parent() ? fresh_world(*t.parent()) * t.local_matrix() : t.local_matrix();
}
}  // namespace

TEST_F(WorldTest, KeptWorldMatricesFollowEveryMoveAboveThem) {
    auto& root = world->create_object("root");
    auto& a = world->create_object("a", &root.transform());
    auto& leaf = world->create_object("leaf", &a.transform());
    auto& sibling = world->create_object("sibling", &root.transform());
    auto& other = world->create_object("other");
    a.transform().set_local_position({0, 1, 0});
    leaf.transform().set_local_position({0, 0, 2});
    Transform& r = root.transform();
    Transform& t = leaf.transform();

    struct Case {
        const char* what;
        std::function<void()> act;
        bool moves_leaf;
    } cases[] = {
        {"the root moves", [&] { r.set_local_position({1, 2, 3}); }, true},
        {"the middle turns", [&] { a.transform().set_local_rotation(quat::euler({0, 45, 0})); }, true},
        {"the leaf grows", [&] { t.set_local_scale(Vec3(2.0f)); }, true},
        {"the root turns in world space", [&] { r.rotate(Vec3(0, 1, 0), 30.0f, Space::world); }, true},
        {"the root moves twice unread", [&] {
             r.set_position({5, 0, 0});
             r.set_position({6, 0, 0});
         }, true},
        {"the root is written where it is", [&] { r.set_position(r.position()); }, false},
        {"the middle is written its own rotation", [&] { a.transform().set_local_rotation(a.transform().local_rotation()); }, false},
        {"a sibling moves", [&] { sibling.transform().set_local_position({9, 9, 9}); }, false},
        {"the middle goes under another", [&] { a.transform().set_parent(&other.transform(), false); }, true},
        {"the new parent moves", [&] { other.transform().set_local_position({0, -4, 0}); }, true},
        {"the old root moves", [&] { r.set_local_position({7, 7, 7}); }, false},
        {"the middle comes back keeping its pose", [&] { a.transform().set_parent(&r); }, true},
        {"the root moves after", [&] { r.set_local_euler_angles({10, 20, 30}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(t.local_to_world(), fresh_world(t));  // read before: the matrices are kept
        std::uint64_t version = t.pose_version();
        std::uint64_t writes = Transform::writes();
        c.act();
        EXPECT_GT(Transform::writes(), writes);
        EXPECT_EQ(t.pose_version() != version, c.moves_leaf);
        EXPECT_EQ(t.local_to_world(), fresh_world(t));
        EXPECT_EQ(a.transform().local_to_world(), fresh_world(a.transform()));
    }
}
