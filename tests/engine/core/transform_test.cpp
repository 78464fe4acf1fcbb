#include "support/world_fixture.h"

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
