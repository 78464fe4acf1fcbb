// Navigation mesh: build from triangles, paths, partial paths, sampling, area costs and masks.
#include "engine/nav/nav_mesh.h"

#include "level_geometry.h"
#include "support/world_fixture.h"

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Checks the navigation mesh through small levels of floors, blocks and boxes whose paths and
// nearest points can be worked out by hand. A test fills a level geometry, builds the mesh from
// it, then queries it through the static NavMesh functions, so a build has to succeed before the
// queries after it mean anything. Results are compared with tolerances, because the mesh is only
// as exact as its cells. The last test needs no mesh and reads settings from JSON. The expected
// positions rest on this radius, which has to equal the default agent radius of the settings.
constexpr float radius = 0.5f;

// Sums the legs between neighbouring corners in 3D. An empty path or a single corner gives 0, as
// the loop starts at the second corner.
float path_length(const std::vector<Vec3>& c) {
    float d = 0;
    for (std::size_t i = 1; i < c.size(); ++i) d += vec::distance(c[i - 1], c[i]);
    return d;
}


// Does the segment a-b pass through the open square [lo, hi] (x and z)?
bool crosses_square(Vec3 a, Vec3 b, Vec2 lo, Vec2 hi) {
    // Samples 101 evenly spaced points, both ends included, so a 12 m leg is looked at every 0.12
    // m. The y of lo and hi holds a z value, and a point exactly on the border counts as outside.
    for (int i = 0; i <= 100; ++i) {
        Vec3 p = vec::lerp(a, b, i / 100.0f);
        if (p.x > lo.x && p.x < hi.x && p.z > lo.y && p.z < hi.y) return true;
    }
    return false;
}

class NavMeshTest : public test::WorldTest {
protected:
    bool build(const test::LevelGeometry& g, NavMeshSettings s = {}) { return g.build(s); }
};

}  // namespace

TEST_F(NavMeshTest, PathGoesAroundAnObstacle) {
    test::LevelGeometry g;
    g.floor(-10, -10, 10, 10).block(-2, -2, 2, 2);
    ASSERT_TRUE(build(g));

    struct Case {
        Vec3 from, to;
    };
    // The straight line of each case runs through the block, so a detour is required. The skewed
    // third one, for example, passes x = 0 at z = 0.25.
    const Case cases[] = {
        {{-6, 0, 0}, {6, 0, 0}},
        {{0, 0, -6}, {0, 0, 6}},
        {{-6, 0, -1}, {6, 0, 1.5f}},
        {{5, 0, 5}, {-5, 0, -5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "from " << c.from.x << "," << c.from.z << " to " << c.to.x << "," << c.to.z);
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::calculate_path(c.from, c.to, NavMesh::all_areas, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::complete);
        ASSERT_GE(path.corners.size(), 3u) << "a straight line would cross the block";
        EXPECT_LT(vec::horizontal_distance(path.corners.front(), c.from), 0.05f);
        EXPECT_LT(vec::horizontal_distance(path.corners.back(), c.to), 0.05f);
        EXPECT_NEAR(path.corners.front().y, 0.0f, 0.15f);
        // Corners keep clear of the block by about the agent radius, and no leg cuts through it.
        const Vec2 lo(-2 - radius + 0.1f), hi(2 + radius - 0.1f);
        for (std::size_t i = 0; i < path.corners.size(); ++i) {
            const Vec3& p = path.corners[i];
            EXPECT_FALSE(p.x > lo.x && p.x < hi.x && p.z > lo.y && p.z < hi.y) << "corner " << i << " inside the block";
            if (i > 0) {
                EXPECT_FALSE(crosses_square(path.corners[i - 1], p, lo, hi)) << "leg " << i << " through the block";
            }
        }
        EXPECT_GT(path_length(path.corners), vec::horizontal_distance(c.from, c.to));
    }
}

TEST_F(NavMeshTest, UnreachablePointGivesPartialPathToNearestReachablePoint) {
    struct Case {
        const char* name;
        test::LevelGeometry level;
        Vec3 target;
        Vec3 nearest;  // nearest reachable point to the target
    };
    test::LevelGeometry island;
    island.floor(-10, -5, 0, 5).floor(4, -2, 8, 2);  // a platform across a 4 m gap
    test::LevelGeometry walled;
    walled.floor(-10, -10, 10, 10)
        .block(3.6f, -2.4f, 8.4f, -2.0f, 3)  // a closed ring of walls around [4, 8] x [-2, 2]
        .block(3.6f, 2.0f, 8.4f, 2.4f, 3)
        .block(3.6f, -2.0f, 4.0f, 2.0f, 3)
        .block(8.0f, -2.0f, 8.4f, 2.0f, 3);
    // The agent radius moves the reachable edge away from the gap or wall: the floor ends at x =
    // 0, so the mesh ends at -0.5, and the wall's outer face at 3.6 gives 3.1. For the walled room
    // that side is nearest, 1.9 m from the target, against 2.4 m to the point beyond the wall at z
    // = 2.4.
    const Case cases[] = {
        {"island", island, {6, 0, 0}, {-radius, 0, 0}},
        {"walled room", walled, {5, 0, 0.5f}, {3.6f - radius, 0, 0.5f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(build(c.level));
        // The target itself is on the mesh: only the way there is missing.
        NavMeshHit hit;
        ASSERT_TRUE(NavMesh::sample_position(c.target, hit, 0.3f, NavMesh::all_areas));

        Vec3 from(-6, 0, 0);
        NavMeshPath path;
        // A partial path still returns true, so callers have to read the status to learn that the
        // target was not reached.
        ASSERT_TRUE(NavMesh::calculate_path(from, c.target, NavMesh::all_areas, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::partial);
        ASSERT_GE(path.corners.size(), 2u);
        EXPECT_LT(vec::horizontal_distance(path.corners.front(), from), 0.05f);
        EXPECT_LT(vec::horizontal_distance(path.corners.back(), c.nearest), 0.4f)
            << "ends at " << path.corners.back().x << "," << path.corners.back().z;
    }
}

TEST_F(NavMeshTest, PathFromOffTheMeshIsInvalid) {
    test::LevelGeometry g;
    g.floor(-5, -5, 5, 5);
    ASSERT_TRUE(build(g));
    NavMeshPath path;
    // A stale corner is put in first, so the check below shows that a failed call empties the path
    // instead of leaving old corners in it.
    path.corners.push_back({1, 2, 3});
    EXPECT_FALSE(NavMesh::calculate_path({40, 0, 40}, {0, 0, 0}, NavMesh::all_areas, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::invalid);
    EXPECT_TRUE(path.corners.empty());

    // Without a mesh both queries fail, even with a 10 m search radius around a point that was on
    // the floor.
    NavMesh::clear();
    EXPECT_FALSE(NavMesh::has_mesh());
    EXPECT_FALSE(NavMesh::calculate_path({0, 0, 0}, {1, 0, 1}, NavMesh::all_areas, path));
    NavMeshHit hit;
    EXPECT_FALSE(NavMesh::sample_position({0, 0, 0}, hit, 10, NavMesh::all_areas));
}

TEST_F(NavMeshTest, SamplePositionWithinAndBeyondTheRadius) {
    test::LevelGeometry g;
    g.floor(-5, -5, 5, 5).floor(10, -5, 14, 5, 0, 2);  // a Jump platform apart from the floor
    ASSERT_TRUE(build(g));
    const float edge = 5 - radius;  // the mesh keeps the agent radius from the floor's edge
    struct Case {
        Vec3 point;
        float max_distance;
        int mask;
        bool found;
        Vec3 position;
        float distance;
        int hit_mask;
    };
    // Distances are measured in 3D. In the last case the point is 7.5 m along x and 1 m up from
    // the floor's edge, about 7.57 m in all, which fits the 8 m limit and the tolerance around
    // 7.5. The hit mask has one bit set, that of the area found: 1 for area 0, 4 for area 2.
    const Case cases[] = {
        {{1, 0.5f, 2}, 1.0f, -1, true, {1, 0, 2}, 0.5f, 1},
        {{1, 0.5f, 2}, 0.3f, -1, false, {}, 0, 0},
        {{edge + 3, 0, 0}, 2.0f, -1, false, {}, 0, 0},
        {{edge + 3, 0, 0}, 4.0f, -1, true, {edge, 0, 0}, 3.0f, 1},
        {{edge + 3, 0, 3}, 4.0f, -1, true, {edge, 0, 3}, 3.0f, 1},
        {{12, 1, 0}, 2.0f, -1, true, {12, 0, 0}, 1.0f, 1 << 2},
        // Only Walkable: the Jump platform under the point does not count.
        {{12, 1, 0}, 2.0f, 1, false, {}, 0, 0},
        {{12, 1, 0}, 8.0f, 1, true, {edge, 0, 0}, 7.5f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "point " << c.point.x << "," << c.point.y << "," << c.point.z << " within "
                                        << c.max_distance << " mask " << c.mask);
        NavMeshHit hit;
        bool found = NavMesh::sample_position(c.point, hit, c.max_distance, c.mask);
        ASSERT_EQ(found, c.found);
        EXPECT_EQ(hit.hit, c.found);
        // A miss reports an infinite distance. The position, distance and hit mask columns of such
        // cases are placeholders and are not compared.
        if (!c.found) {
            EXPECT_EQ(hit.distance, mathf::infinity);
            continue;
        }
        // Within about a voxel of the exact figure.
        EXPECT_NEAR(hit.position.x, c.position.x, 0.3f);
        EXPECT_NEAR(hit.position.y, c.position.y, 0.15f);
        EXPECT_NEAR(hit.position.z, c.position.z, 0.3f);
        EXPECT_NEAR(hit.distance, c.distance, 0.3f);
        // The position may be off by a cell or so, but the distance must belong to the position
        // actually returned, hence the much tighter tolerance.
        EXPECT_NEAR(hit.distance, vec::distance(hit.position, c.point), 1e-4f);
        EXPECT_LE(hit.distance, c.max_distance);
        EXPECT_EQ(hit.mask, c.hit_mask);
    }
}

TEST_F(NavMeshTest, AreaCostsAndMasksSteerThePath) {
    // A strip of area 3 lies across the way from (-5, 0) to (5, 0), except for a gap at z > 6.
    auto make = [] {
        test::LevelGeometry g;
        // The slab is only 2 cm high, so it can be walked over and changes the area without
        // becoming an obstacle.
        g.floor(-10, -10, 10, 10).box({-1, 0, -10}, {1, 0.02f, 6}, 3);
        return g;
    };
    struct Case {
        const char* name;
        float cost;
        int mask;
        bool detour;
    };
    // Straight across is 10 m. Rounding the strip's end at z = 6 takes at least 7.2 + 2 + 7.2,
    // about 16.4 m, so the limits of 10.5 and 14 below tell the two routes apart.
    const Case cases[] = {
        {"cheap strip is crossed", 1.0f, -1, false},
        {"costly strip is avoided", 10.0f, -1, true},
        {"strip left out of the mask", 1.0f, ~(1 << 3), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NavMeshSettings s;
        // The default settings already hold three areas, so the added one gets index 3, the number
        // given to the strip. The settings are made afresh for each case to keep that index.
        s.areas.push_back({"Mud", c.cost});
        test::LevelGeometry g = make();
        ASSERT_TRUE(build(g, s));
        EXPECT_EQ(NavMesh::area_from_name("Mud"), 3);
        EXPECT_FLOAT_EQ(NavMesh::area_cost(3), c.cost);

        NavMeshPath path;
        ASSERT_TRUE(NavMesh::calculate_path({-5, 0, 0}, {5, 0, 0}, c.mask, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::complete);
        // Where the path crosses x = 0.
        float crossing_z = -100;
        for (std::size_t i = 1; i < path.corners.size(); ++i) {
            Vec3 a = path.corners[i - 1], b = path.corners[i];
            // The ends lie on different sides of x = 0, so b.x - a.x cannot be zero. A leg from
            // (-1, 6.2) to (1, 6.6) in x and z gives 6.2 + 0.4 * 1 / 2 = 6.4.
            if ((a.x <= 0) != (b.x <= 0)) crossing_z = a.z + (b.z - a.z) * (0 - a.x) / (b.x - a.x);
        }
        if (c.detour) {
            EXPECT_GT(crossing_z, 6.0f) << "crosses at z " << crossing_z;
            EXPECT_GT(path_length(path.corners), 14.0f);
        } else {
            EXPECT_NEAR(crossing_z, 0.0f, 0.5f);
            EXPECT_LT(path_length(path.corners), 10.5f);
        }
    }
}

TEST_F(NavMeshTest, SetAreaCostChangesLaterPaths) {
    test::LevelGeometry g;
    g.floor(-10, -10, 10, 10).box({-1, 0, -10}, {1, 0.02f, 6}, 2);  // the Jump area, cost 2 by default
    ASSERT_TRUE(build(g));
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::calculate_path({-5, 0, 0}, {5, 0, 0}, NavMesh::all_areas, path));
    EXPECT_LT(path_length(path.corners), 10.5f);
    // The mesh is not built again: the new cost has to act on the existing one at the next path
    // query.
    NavMesh::set_area_cost(2, 20.0f);
    EXPECT_FLOAT_EQ(NavMesh::area_cost(2), 20.0f);
    ASSERT_TRUE(NavMesh::calculate_path({-5, 0, 0}, {5, 0, 0}, NavMesh::all_areas, path));
    EXPECT_GT(path_length(path.corners), 14.0f);
}

TEST_F(NavMeshTest, NotWalkableTrianglesBlockAndSteepOnesAreSkipped) {
    // A band too high to climb across the floor; its top is on the mesh unless it is Not Walkable.
    for (int area : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "band area " << area);
        test::LevelGeometry g;
        // The band spans the full depth of the floor, leaving no way round, so the path is partial
        // for both areas. Only the sample on its top differs.
        g.floor(-10, -10, 10, 10).box({-2, 0, -10}, {2, 0.6f, 10}, area);
        ASSERT_TRUE(build(g));
        NavMeshHit hit;
        EXPECT_EQ(NavMesh::sample_position({0, 0.6f, 0}, hit, 0.3f, NavMesh::all_areas), area == 0);
        NavMeshPath path;
        ASSERT_TRUE(NavMesh::calculate_path({-6, 0, 0}, {6, 0, 0}, NavMesh::all_areas, path));
        EXPECT_EQ(path.status, NavMeshPathStatus::partial);
    }

    // A lone 50° ramp: too steep at a 45° limit, fine at 55°.
    test::LevelGeometry ramp;
    // The ramp climbs about 4.77 m over a 4 m run.
    const float rise = 4 * std::tan(50 * mathf::deg2rad);
    ramp.vertices = {{0, 0, 0}, {0, 0, 4}, {4, rise, 4}, {4, rise, 0}};
    ramp.indices = {0, 1, 2, 0, 2, 3};
    NavMeshSettings s;
    // The only surface is too steep, so nothing is left to build from: the build returns false and
    // logs the reason.
    EXPECT_FALSE(NavMesh::build(ramp.vertices, ramp.indices, {}, s));
    EXPECT_TRUE(log::contains("no walkable surface"));
    s.max_slope = 55;
    ASSERT_TRUE(NavMesh::build(ramp.vertices, ramp.indices, {}, s));
    NavMeshHit hit;
    EXPECT_TRUE(NavMesh::sample_position({2, rise / 2, 2}, hit, 0.3f, NavMesh::all_areas));
}

TEST_F(NavMeshTest, NothingInsideASolidIsFloor) {
    // A 3 m tall hollow shell would leave a 3 m high room inside it, floored by the level.
    for (bool solid : {true, false}) {
        SCOPED_TRACE(solid ? "solid" : "shell only");
        test::LevelGeometry g;
        g.floor(-10, -10, 10, 10).block(-3, -3, 3, 3, 3.0f);
        // Drops the block's solid entry but keeps its triangles, and must come before the build.
        // The 3 m room then has headroom for the default 2 m agent and counts as floor.
        if (!solid) g.solids.pop_back();
        ASSERT_TRUE(build(g));
        NavMeshHit hit;
        // The 0.5 m search cannot reach the block's top, 3 m up, or the floor outside, at least 3
        // m away, so a hit can only come from inside.
        EXPECT_EQ(NavMesh::sample_position({0, 0, 0}, hit, 0.5f, NavMesh::all_areas), !solid);
        EXPECT_TRUE(NavMesh::sample_position({0, 3, 0}, hit, 0.1f, NavMesh::all_areas)) << "its top is floor";
        EXPECT_TRUE(NavMesh::sample_position({-6, 0, 0}, hit, 0.1f, NavMesh::all_areas));
    }
}

TEST(NavMeshSettingsTest, ReadsTheSceneBlock) {
    auto s = NavMeshSettings::from_json(nlohmann::json::parse(R"({
        "agent_radius": 0.3, "agent_height": 1.8, "max_climb": 0.25, "max_slope": 30, "cell_size": 0.1,
        "areas": [{"name": "Walkable", "cost": 1}, {"name": "Not Walkable"}, {"name": "Jump", "cost": 2.5}]})"));
    EXPECT_FLOAT_EQ(s.agent_radius, 0.3f);
    EXPECT_FLOAT_EQ(s.agent_height, 1.8f);
    EXPECT_FLOAT_EQ(s.max_climb, 0.25f);
    EXPECT_FLOAT_EQ(s.max_slope, 30.0f);
    EXPECT_FLOAT_EQ(s.cell_size, 0.1f);
    ASSERT_EQ(s.areas.size(), 3u);
    EXPECT_EQ(s.areas[2].name, "Jump");
    EXPECT_FLOAT_EQ(s.areas[2].cost, 2.5f);
    // The second area gives no cost in the JSON, so it falls back to 1.
    EXPECT_FLOAT_EQ(s.areas[1].cost, 1.0f);

    // An empty object yields the defaults, including the three built-in areas and the 0.5 radius
    // the mesh tests count on.
    auto d = NavMeshSettings::from_json(nlohmann::json::object());
    EXPECT_FLOAT_EQ(d.agent_radius, 0.5f);
    EXPECT_FLOAT_EQ(d.agent_height, 2.0f);
    ASSERT_EQ(d.areas.size(), 3u);
    EXPECT_EQ(d.areas[0].name, "Walkable");
}
