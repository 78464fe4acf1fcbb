/*
 * Exercises the transform hierarchy: conversion between local and world space, reparenting and
 * child order, and the values a transform keeps between reads. The tests of kept values read a
 * value or version, make one change somewhere in the tree, then compare the result with a
 * recursive recomputation or with the expected version change. Their table rows act on the same
 * objects in sequence, so each row starts from the pose and parents the previous one left. The
 * last two tests compare matrices, points and vectors with plain glm arithmetic down to the bit,
 * which ties the engine to one order of operations.
 */
#include "support/world_fixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/quaternion.hpp>

#include <cstring>
#include <functional>
#include <limits>

using namespace engine;
using test::WorldTest;

namespace {
// Each component is compared on its own, so eps bounds the error per axis and not the distance
// between the points.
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
    // Worked through: (0, 0, 1) is scaled to (0, 0, 2), turned by the 90 degree yaw to (2, 0, 0)
    // and moved by (1, 2, 3) to (3, 2, 3).
    child.transform().set_local_position({0, 0, 1});
    expect_near(child.transform().position(), {3, 2, 3});  // one local unit forward, scaled by 2
    expect_near(child.transform().forward(), {1, 0, 0});
    // The same steps undone in reverse: subtracting the position gives (2, 0, 0), turning back
    // gives (0, 0, 2), and dividing by the scale gives (0, 0, 1).
    expect_near(parent.transform().inverse_transform_point({3, 2, 3}), {0, 0, 1});
    // Directions are turned but not scaled: the parent's scale of 2 does not lengthen the result.
    expect_near(parent.transform().transform_direction({0, 0, 1}), {1, 0, 0});
    // Reparenting keeps the world pose.
    child.transform().set_parent(nullptr);
    expect_near(child.transform().position(), {3, 2, 3});
    // The child's own scale was 1. To keep its world size without the parent it has to take over
    // the parent's 2.
    expect_near(child.transform().local_scale(), {2, 2, 2});
    // Look-at: positive pitch looks down.
    auto& eye = world->create_object("eye");
    // The eye is at the origin, so the target is one unit ahead and one down, which is a pitch of
    // 45 degrees.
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
    // A path that breaks off at an unknown name gives null, not the last transform that matched.
    EXPECT_EQ(root.transform().find("a/x"), nullptr);
    // b is a grandchild of root, so the query covers deeper descendants and not just direct
    // children.
    EXPECT_TRUE(b.transform().is_child_of(root.transform()));
    // A cycle is refused.
    root.transform().set_parent(&b.transform());
    // The refused call leaves the root as it was, without a parent.
    EXPECT_EQ(root.transform().parent(), nullptr);
    auto& c = world->create_object("c", &root.transform());
    c.transform().set_sibling_index(0);
    EXPECT_EQ(root.transform().child(0), &c.transform());
    // a was the first child; putting c at index 0 moves it up by one.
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

    // moves_leaf tells whether the row must change the leaf's pose version. It is false for writes
    // of an unchanged value and for changes outside the leaf's current chain of parents.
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
             // With no read between the two moves, nothing below has been worked out again when
             // the second one comes. The leaf must still end up with the result of the last move.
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
        // The count of writes grows in every row, including those that store the value already
        // there. The pose version is the finer signal: it stays the same for such writes.
        std::uint64_t writes = Transform::writes();
        c.act();
        EXPECT_GT(Transform::writes(), writes);
        // Tested in both directions: a missing change would leave users of the leaf with an old
        // pose, and a needless one would make them work again. Reparenting with the pose kept also
        // counts as a move, so a new version does not promise a visibly different pose.
        EXPECT_EQ(t.pose_version() != version, c.moves_leaf);
        EXPECT_EQ(t.local_to_world(), fresh_world(t));
        // The middle is compared too, so a matrix left stale between the root and the leaf is
        // noticed.
        EXPECT_EQ(a.transform().local_to_world(), fresh_world(a.transform()));
    }
}

// Only versions are read here, never a matrix, a position or a rotation: a version once read
// must change with the next move on or above it (and the count of watched moves with it), and
// only then.
TEST_F(WorldTest, PoseVersionsReadAloneFollowEveryMoveAboveThem) {
    auto& root = world->create_object("root");
    auto& middle = world->create_object("middle", &root.transform());
    auto& below = world->create_object("below", &middle.transform());
    auto& leaf = world->create_object("leaf", &below.transform());
    auto& sibling = world->create_object("sibling", &root.transform());
    auto& other = world->create_object("other");
    Transform& r = root.transform();
    Transform& m = middle.transform();
    Transform& t = leaf.transform();
    // Makes the leaf count towards Transform::watched_moves(). It is switched off again at the end
    // of the test, to match.
    t.watch(true);

    struct Case {
        const char* what;
        bool read_middle;  // the middle's version is read too (after the leaf's)
        std::function<void()> act;
        // moves_middle is compared only in rows that read the middle's version. In the first row
        // it is false although the root carries the middle along, and nothing tests it there.
        bool moves_leaf, moves_middle;
    } cases[] = {
        {"the root moves", false, [&] { r.set_local_position({1, 2, 3}); }, true, false},
        {"the root moves twice unread", false, [&] {
             // The second move comes before the leaf's version has been read again; together the
             // two must still show up as a change.
             r.set_local_position({4, 0, 0});
             r.set_local_position({5, 0, 0});
         }, true, false},
        {"the root turns, the middle read too", true, [&] { r.set_local_rotation(quat::euler({0, 30, 0})); }, true, true},
        {"the root moves again, the middle read too", true, [&] { r.set_local_position({6, 0, 0}); }, true, true},
        {"the one between moves", true, [&] { below.transform().set_local_position({0, 1, 0}); }, true, false},
        {"the leaf grows", true, [&] { t.set_local_scale(Vec3(2.0f)); }, true, false},
        {"a sibling moves", true, [&] { sibling.transform().set_local_position({9, 9, 9}); }, false, false},
        {"the root is written where it is", true, [&] { r.set_local_position(r.local_position()); }, false, false},
        {"the middle goes under another", true, [&] { m.set_parent(&other.transform(), false); }, true, true},
        {"the new parent moves", true, [&] { other.transform().set_local_position({0, -4, 0}); }, true, true},
        {"the old root moves", true, [&] { r.set_local_position({7, 7, 7}); }, false, false},
        {"the middle comes back", false, [&] { m.set_parent(&r, false); }, true, false},
        {"the root moves after", false, [&] { r.set_local_euler_angles({10, 20, 30}); }, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This read matters beyond its value: a change is promised only to a version that has been
        // read, so each row reads before it acts. The leaf comes first and the middle after it,
        // which makes the leaf's state independent of a later read higher up.
        std::uint64_t leaf_version = t.pose_version();
        // The 0 is a filler for rows that skip the middle and is not compared.
        std::uint64_t middle_version = c.read_middle ? m.pose_version() : 0;
        std::uint64_t watched = Transform::watched_moves();
        c.act();
        EXPECT_EQ(t.pose_version() != leaf_version, c.moves_leaf);
        // The leaf is the one transform watched here, so this count changes in just the rows where
        // the leaf moves. The rows ask whether it changed, not by how much.
        EXPECT_EQ(Transform::watched_moves() != watched, c.moves_leaf);
        if (c.read_middle) {
            // Moves pass downwards only: when the transform between the middle and the leaf moves,
            // the leaf's version changes and the middle's does not.
            EXPECT_EQ(m.pose_version() != middle_version, c.moves_middle);
        }
    }
    t.watch(false);
}

namespace {
// The world rotation and position worked out afresh, the way the kept ones are made.
Quat fresh_rotation(const Transform& t) {
    return t.parent() ? quat::normalize(fresh_rotation(*t.parent()) * t.local_rotation()) : t.local_rotation();
}
// Goes through the parent's transform_point instead of a matrix. That function is compared with
// glm on its own in the last test, so this is not its only check.
Vec3 fresh_position(const Transform& t) {
    return t.parent() ? t.parent()->transform_point(t.local_position()) : t.local_position();
}
}  // namespace

// Reads of only the rotation or only the position (never the matrix) leave values kept along the
// chain; every move above or on them must drop them, whichever of them was read last.
TEST_F(WorldTest, KeptWorldRotationsAndPositionsFollowEveryMoveAboveThem) {
    auto& root = world->create_object("root");
    auto& a = world->create_object("a", &root.transform());
    auto& b = world->create_object("b", &a.transform());
    auto& leaf = world->create_object("leaf", &b.transform());
    auto& other = world->create_object("other");
    a.transform().set_local_position({0, 1, 0});
    b.transform().set_local_rotation(quat::euler({10, 0, 5}));
    leaf.transform().set_local_position({0, 0, 2});
    Transform& r = root.transform();
    Transform& m = a.transform();
    Transform& t = leaf.transform();
    // The whole path from root to leaf, checked after each row. other is left out, though it is
    // the middle's parent for some of the rows.
    Transform* chain[] = {&r, &m, &b.transform(), &t};

    // Names the value read just before the change. From the second row on, the closing loop of the
    // previous row has already read every rotation and position in the chain, so this decides
    // which read came last. The row with nothing relies on those earlier reads alone.
    enum Read { leaf_rotation, leaf_position, middle_rotation, middle_position, nothing };
    struct Case {
        const char* what;
        Read before;
        std::function<void()> act;
    } cases[] = {
        {"the root moves under a kept leaf rotation", leaf_rotation, [&] { r.set_local_position({1, 2, 3}); }},
        {"the root turns under a kept leaf rotation", leaf_rotation, [&] { r.set_local_rotation(quat::euler({0, 30, 0})); }},
        {"the root turns under a kept leaf position", leaf_position, [&] { r.set_local_rotation(quat::euler({0, 50, 0})); }},
        {"the root grows under a kept leaf position", leaf_position, [&] { r.set_local_scale(Vec3(2.0f)); }},
        {"the middle moves under a kept middle position", middle_position, [&] { m.set_local_position({3, 0, 0}); }},
        {"the root turns with only the middle kept", middle_rotation, [&] { r.rotate(Vec3(1, 0, 0), 20.0f, Space::world); }},
        {"the middle turns with only the middle kept", middle_rotation, [&] { m.set_rotation(quat::euler({0, 0, 40})); }},
        {"the leaf moves itself", leaf_position, [&] { t.set_position({4, 4, 4}); }},
        {"the leaf turns itself", leaf_rotation, [&] { t.set_rotation(quat::euler({0, 90, 0})); }},
        {"the root moves twice unread", leaf_rotation, [&] {
             r.set_position({5, 0, 0});
             r.set_position({6, 0, 0});
         }},
        {"the middle goes under another", leaf_position, [&] { m.set_parent(&other.transform(), false); }},
        {"the new parent turns", leaf_rotation, [&] { other.transform().set_local_euler_angles({0, 0, 60}); }},
        {"the new parent moves", leaf_position, [&] { other.transform().set_local_position({0, -4, 0}); }},
        {"the old root moves and the leaf stays", leaf_position, [&] { r.set_local_position({7, 7, 7}); }},
        {"the middle comes back keeping its pose", leaf_rotation, [&] { m.set_parent(&r); }},
        {"the root moves after", nothing, [&] { r.set_local_euler_angles({10, 20, 30}); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The reads do two jobs: they leave the chosen value kept and show that it was right
        // before the change, so a later mismatch belongs to this row's act.
        switch (c.before) {
            case leaf_rotation: ASSERT_EQ(t.rotation(), fresh_rotation(t)); break;
            case leaf_position: ASSERT_EQ(t.position(), fresh_position(t)); break;
            case middle_rotation: ASSERT_EQ(m.rotation(), fresh_rotation(m)); break;
            case middle_position: ASSERT_EQ(m.position(), fresh_position(m)); break;
            case nothing: break;
        }
        c.act();
        // Bit for bit: replays compare what follows from these.
        for (Transform* x : chain) {
            // The rotation is read before the position at each level, from the root down, which
            // also leaves both kept for the next row.
            EXPECT_EQ(x->rotation(), fresh_rotation(*x)) << x->object().name();
            EXPECT_EQ(x->position(), fresh_position(*x)) << x->object().name();
        }
    }
}

namespace {
// The matrices as glm builds them step by step.
glm::mat4 glm_local(const Vec3& p, const Quat& q, const Vec3& s) {
    glm::mat4 m = glm::translate(glm::mat4(1.0f), p);
    m *= glm::toMat4(q);
    return glm::scale(m, s);
}
}  // namespace

// Local and world matrices carry every bit glm's translate, rotate, scale and products give:
// signed zeros, infinities, tiny and huge values, zero and negative scales.
TEST_F(WorldTest, MatricesMatchGlmBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Pose {
        Vec3 p;
        Quat q;  // set as is (normalized by the setter)
        Vec3 s;
    };
    // The awkward values are deliberate: 1e-40 and 1e-38 lie below the smallest normal float,
    // 1e-20 and 1e20 meet in one scale, and infinity multiplied by the zeros of a rotation gives
    // NaN.
    const Pose poses[] = {
        {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {{-0.0f, 0.0f, -0.0f}, {1, 0, 0, 0}, {1, 1, 1}},
        {{-0.0f, -0.0f, -0.0f}, {0, 0, 1, 0}, {-1, 1, -0.0f}},
        {{1.5f, -2.25f, 3e7f}, quat::euler({10, 20, 30}), {2, 0.5f, 3}},
        {{1e-40f, -1e-38f, 7}, quat::euler({-170, 89.9f, 45}), {1e-20f, 1e20f, -4}},
        {{inf, 0, -1}, quat::euler({0, 90, 0}), {1, 0, 1}},
        {{0.1f, 0.2f, 0.3f}, quat::euler({33.3f, -12.5f, 271}), {0, 0, 0}},
        {{-5, 6, -7}, {0.5f, -0.5f, 0.5f, -0.5f}, {-0.0f, 2, 2}},
    };
    // Compares memory, because == treats 0.0 and -0.0 as equal and a NaN as different from itself.
    // Here the first pair must fail and identical NaN bits must pass.
    auto bits_equal = [](const glm::mat4& a, const glm::mat4& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    // Each pose alone, then every pose under every other (a two-level hierarchy) and a third below.
    for (const Pose& a : poses) {
        auto& o = world->create_object("a");
        o.transform().set_local_position(a.p);
        o.transform().set_local_rotation(a.q);
        o.transform().set_local_scale(a.s);
        const Transform& t = o.transform();
        // Built from the values read back, not from the table, since the setter normalizes the
        // rotation and the stored one may differ from a.q.
        const glm::mat4 la = glm_local(t.local_position(), t.local_rotation(), t.local_scale());
        EXPECT_TRUE(bits_equal(t.local_matrix(), la));
        // Without a parent the world matrix must be the local one bit for bit; a multiplication by
        // identity could already alter the sign of a zero.
        EXPECT_TRUE(bits_equal(t.local_to_world(), la));
        for (const Pose& b : poses) {
            auto& c = world->create_object("b", &o.transform());
            c.transform().set_local_position(b.p);
            c.transform().set_local_rotation(b.q);
            c.transform().set_local_scale(b.s);
            // The third level mixes both poses, with half of a's position and b's rotation, and
            // keeps its default scale.
            auto& d = world->create_object("c", &c.transform());
            d.transform().set_local_position(a.p * 0.5f);
            d.transform().set_local_rotation(b.q);
            const Transform& u = c.transform();
            const Transform& v = d.transform();
            const glm::mat4 lb = glm_local(u.local_position(), u.local_rotation(), u.local_scale());
            const glm::mat4 lc = glm_local(v.local_position(), v.local_rotation(), v.local_scale());
            EXPECT_TRUE(bits_equal(u.local_to_world(), la * lb));
            // The brackets matter: la * (lb * lc) is the same in exact arithmetic but not in
            // floats, and the engine multiplies from the root down.
            EXPECT_TRUE(bits_equal(v.local_to_world(), (la * lb) * lc));
            world->destroy(c);
        }
        world->destroy(o);
    }
}

namespace {
// Points and vectors carried level by level with glm's own operators, the parent's step last (or,
// going back, first).
Vec3 glm_point(const Transform& t, const Vec3& p) {
    Vec3 v = t.local_rotation() * (t.local_scale() * p) + t.local_position();
    return t.parent() ? glm_point(*t.parent(), v) : v;
}
// Like the point version without the translation, so positions in the chain have no effect, while
// scale and rotation still do.
Vec3 glm_vector(const Transform& t, const Vec3& d) {
    Vec3 v = t.local_rotation() * (t.local_scale() * d);
    return t.parent() ? glm_vector(*t.parent(), v) : v;
}
Vec3 glm_inverse_point(const Transform& t, const Vec3& p) {
    // The parent's step is undone first, which brings p into the parent's space before this
    // level's position, rotation and scale are removed.
    Vec3 v = t.parent() ? glm_inverse_point(*t.parent(), p) : p;
    v = glm::inverse(t.local_rotation()) * (v - t.local_position());
    // A zero scale has no inverse, so that axis gives a factor of 0 instead of infinity. The
    // comparison is also true for -0.0, so both zeros yield a positive 0; a scale of (0, 2, 4)
    // gives the factors (0, 0.5, 0.25).
    auto safe = [](float s) { return s == 0.0f ? 0.0f : 1.0f / s; };
    return v * Vec3(safe(t.local_scale().x), safe(t.local_scale().y), safe(t.local_scale().z));
}
}  // namespace

// Points, vectors and the rotation through a chain carry every bit glm's operators give level by
// level, for the same awkward values as the matrices, in chains from one level to deeper than any
// kept on the stack.
TEST_F(WorldTest, PointsAndVectorsMatchGlmBitForBit) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Pose {
        Vec3 p;
        Quat q;
        Vec3 s;
    };
    const Pose poses[] = {
        {{0, 0, 0}, {1, 0, 0, 0}, {1, 1, 1}},
        {{-0.0f, 0.0f, -0.0f}, {0, 0, 1, 0}, {-1, 1, -0.0f}},
        {{1.5f, -2.25f, 3e7f}, quat::euler({10, 20, 30}), {2, 0.5f, 3}},
        {{1e-40f, -1e-38f, 7}, quat::euler({-170, 89.9f, 45}), {1e-20f, 1e20f, -4}},
        {{inf, 0, -1}, quat::euler({0, 90, 0}), {1, 0, 1}},
        {{0.1f, 0.2f, 0.3f}, quat::euler({33.3f, -12.5f, 271}), {0, 0, 0}},
        {{-5, 6, -7}, {0.5f, -0.5f, 0.5f, -0.5f}, {-0.0f, 2, 2}},
    };
    // The inputs bring their own extremes, so signed zeros, a value below the normal float range,
    // a huge one and an infinity meet each chain of poses.
    const Vec3 inputs[] = {{0, 0, 0}, {-0.0f, -0.0f, 0}, {1, -2, 3}, {1e-39f, 3e30f, -0.25f}, {-inf, 1, 0}};
    auto same = [](const Vec3& a, const Vec3& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int depth : {1, 2, 3, 7, 33, 40}) {
        for (std::size_t first = 0; first < std::size(poses); ++first) {
            std::vector<Object*> chain;
            Transform* parent = nullptr;
            for (int level = 0; level < depth; ++level) {
                auto& o = world->create_object("level", parent);
                // A stride of 3 through 7 poses visits them all before repeating: starting at 0
                // the order is 0, 3, 6, 2, 5, 1, 4. Chains of 7 levels or more therefore contain
                // every pose, and first decides which one is the root. Changing the number of
                // poses to a multiple of 3 would lose this.
                const Pose& pose = poses[(first + static_cast<std::size_t>(level) * 3) % std::size(poses)];
                o.transform().set_local_position(pose.p);
                o.transform().set_local_rotation(pose.q);
                o.transform().set_local_scale(pose.s);
                chain.push_back(&o);
                parent = &o.transform();
            }
            // parent has followed the newest object and now points to the deepest one. It is not
            // null, because the smallest depth is 1.
            const Transform& leaf = *parent;
            for (const Vec3& in : inputs) {
                SCOPED_TRACE(testing::Message() << "depth " << depth << " first pose " << first << " input " << in.x
                                                << "," << in.y << "," << in.z);
                EXPECT_TRUE(same(leaf.transform_point(in), glm_point(leaf, in)));
                EXPECT_TRUE(same(leaf.transform_vector(in), glm_vector(leaf, in)));
                EXPECT_TRUE(same(leaf.inverse_transform_point(in), glm_inverse_point(leaf, in)));
            }
            // Copied into variables because memcmp needs addresses; fresh_rotation normalizes at
            // each level below the root, and the engine's result must do the same to match in
            // every bit.
            const Quat r = leaf.rotation(), fresh = fresh_rotation(leaf);
            EXPECT_EQ(std::memcmp(&r, &fresh, sizeof r), 0) << "depth " << depth << " first pose " << first;
            world->destroy(*chain.front());
        }
    }
}
