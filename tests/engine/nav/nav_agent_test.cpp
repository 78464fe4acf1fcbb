// Navigation agents: planning in the navigation phase, steering, arrival, warps and outside moves.
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_system.h"

#include "level_geometry.h"
#include "support/world_fixture.h"

#include <functional>
#include <limits>
#include <vector>

using namespace engine;

namespace {

// Turns movement and yaw change per step into rates, so it has to equal the time that one step()
// advances.
constexpr float dt = 1.0f / 60.0f;

// Yaw is 0 facing +z and 90 facing +x, hence x before z in atan2.
float yaw_of(const Transform& t) {
    Vec3 f = t.forward();
    return std::atan2(f.x, f.z) * mathf::rad2deg;
}

class NavAgentTest : public test::WorldTest {
protected:
    // A 20 by 20 m floor with a 4 by 4 m block in its middle. A failed build is fatal here, so the
    // test body does not run without a mesh.
    void SetUp() override {
        WorldTest::SetUp();
        test::LevelGeometry g;
        g.floor(-10, -10, 10, 10).block(-2, -2, 2, 2);
        ASSERT_TRUE(g.build());
    }
    // The position is set before the component is added, so the agent finds p as its starting
    // place.
    NavMeshAgent& agent_at(Vec3 p, const char* name = "Walker") {
        Object& o = world->create_object(name);
        o.transform().set_position(p);
        return o.add_component<NavMeshAgent>();
    }
    // The block reaches 2 m from the centre. The extra 0.2 m stays below the 0.5 m the agent keeps
    // from walls, leaving slack for the mesh's rounding.
    static bool inside_block(Vec3 p) { return std::fabs(p.x) < 2.2f && std::fabs(p.z) < 2.2f; }
};

}  // namespace

TEST_F(NavAgentTest, PathIsPendingUntilTheNextNavigationPhase) {
    NavMeshAgent& a = agent_at({-6, 0, 0});
    ASSERT_TRUE(a.is_on_navmesh());
    EXPECT_FALSE(a.has_path());
    // Infinity keeps a test such as remaining distance <= stopping distance from passing while
    // there is no path.
    EXPECT_EQ(a.remaining_distance(), std::numeric_limits<float>::infinity());

    // The call accepts the request and records the destination; the path itself appears during the
    // next step.
    ASSERT_TRUE(a.set_destination({6, 0, 0}));
    EXPECT_TRUE(a.path_pending());
    EXPECT_FALSE(a.has_path());
    EXPECT_EQ(a.remaining_distance(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(a.path_status(), NavMeshPathStatus::invalid);
    EXPECT_EQ(a.destination(), Vec3(6, 0, 0));

    step();
    EXPECT_FALSE(a.path_pending());
    EXPECT_TRUE(a.has_path());
    EXPECT_EQ(a.path_status(), NavMeshPathStatus::complete);
    // Start, at least one bend and the end: the block lies across the straight line, so two
    // corners would mean a path through it.
    ASSERT_GE(a.path_corners().size(), 3u);
    EXPECT_LT(vec::horizontal_distance(a.path_corners().front(), a.transform().position()), 1e-3f);
    EXPECT_LT(vec::horizontal_distance(a.path_corners().back(), {6, 0, 0}), 0.05f);
    // Around the block: longer than the 12 m straight line, and measured from where the agent is.
    EXPECT_GT(a.remaining_distance(), 12.0f);
    // With bends 0.5 m off the block, at x = -2.5 and 2.5 and 2.5 m to the side, the way is 4.3 +
    // 5 + 4.3 = 13.6 m.
    EXPECT_LT(a.remaining_distance(), 14.5f);

    // A new destination keeps the old path known while the new one is pending.
    ASSERT_TRUE(a.set_destination({6, 0, 6}));
    EXPECT_TRUE(a.path_pending());
    EXPECT_TRUE(a.has_path());
    // Still measured along the old path; falling back to infinity while pending would fail here.
    EXPECT_LT(a.remaining_distance(), 14.5f);
    step();
    EXPECT_FALSE(a.path_pending());
    EXPECT_LT(vec::horizontal_distance(a.path_corners().back(), {6, 0, 6}), 0.05f);
}

TEST_F(NavAgentTest, ReachesItsDestinationAndStops) {
    struct Case {
        float stopping_distance;
        bool auto_braking;
    };
    // Both stopping distances run with and without braking, since an agent that does not brake
    // must also come to rest within the same limits.
    const Case cases[] = {{0.0f, true}, {1.5f, true}, {0.0f, false}, {1.0f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "stopping distance " << c.stopping_distance << " braking " << c.auto_braking);
        NavMeshAgent& a = agent_at({-6, 0, 0.5f});
        a.stopping_distance = c.stopping_distance;
        a.auto_braking = c.auto_braking;
        const Vec3 goal(6, 0, -0.5f);
        ASSERT_TRUE(a.set_destination(goal));

        Vec3 last = a.transform().position();
        float top_speed = 0;
        bool entered_block = false;
        int frames = 0;
        // About 13.6 m at 3.5 m/s takes roughly 4 s, so 600 frames (10 s) is a generous limit that
        // still ends a stuck run.
        for (; frames < 600; ++frames) {
            step();
            Vec3 p = a.transform().position();
            // Speed is taken from the distance really covered, not from velocity(), so a jump in
            // position shows up as well.
            top_speed = std::max(top_speed, vec::horizontal_distance(p, last) / dt);
            entered_block |= inside_block(p);
            last = p;
            // Being near enough is not sufficient: an agent without braking can still be moving
            // when it comes within range, so it must also be at rest.
            if (a.remaining_distance() <= a.stopping_distance + 1e-3f && vec::magnitude(a.velocity()) < 1e-3f) break;
        }
        ASSERT_LT(frames, 600) << "never arrived";
        EXPECT_FALSE(entered_block);
        EXPECT_LE(top_speed, a.speed + 0.01f);
        // The upper limit alone would pass for an agent that crawls; this one shows it got close
        // to full speed.
        EXPECT_GT(top_speed, a.speed * 0.9f);
        EXPECT_LE(a.remaining_distance(), c.stopping_distance + 0.01f);
        EXPECT_LE(vec::horizontal_distance(a.transform().position(), goal), c.stopping_distance + 0.05f);
        EXPECT_NEAR(a.transform().position().y, 0.0f, 0.15f);
        EXPECT_LT(vec::magnitude(a.velocity()), 1e-3f);
        EXPECT_LT(vec::magnitude(a.desired_velocity()), 1e-3f);
        // The path survives arrival, so callers must judge arrival by remaining_distance and not
        // by has_path.
        EXPECT_TRUE(a.has_path());
        // And it stays put.
        Vec3 stop = a.transform().position();
        step(30);
        EXPECT_LT(vec::distance(a.transform().position(), stop), 1e-4f);
        // Removed before the next case puts another agent at the same start.
        world->destroy(a.object());
        step();
    }
}

TEST_F(NavAgentTest, AutoBrakingSlowsDownBeforeTheEnd) {
    // Two straight lanes of equal length, one on either side and clear of the block, so braking is
    // the one setting that differs.
    NavMeshAgent& braking = agent_at({-8, 0, 6});
    NavMeshAgent& coasting = agent_at({-8, 0, -6});
    coasting.auto_braking = false;
    braking.set_destination({8, 0, 6});
    coasting.set_destination({8, 0, -6});
    // With 0.4 m left, the braking agent is slowing down (3.5 m/s needs 0.77 m to stop at 8 m/s²);
    // the other one runs flat out.
    for (int i = 0; i < 600 && braking.remaining_distance() > 0.4f; ++i) step();
    // The speed from which 0.4 m is enough to stop: sqrt(2 * 8 * 0.4) = 2.53 m/s, plus 0.2 of
    // slack. The next check, at 3.15 m/s, guards against an agent that has not slowed at all.
    EXPECT_LT(vec::magnitude(braking.velocity()), std::sqrt(2 * braking.acceleration * 0.4f) + 0.2f);
    EXPECT_LT(vec::magnitude(braking.velocity()), braking.speed * 0.9f);
    // By now this agent is slightly ahead but has not arrived, so full speed is still expected.
    EXPECT_NEAR(vec::magnitude(coasting.velocity()), coasting.speed, 0.01f);
}

TEST_F(NavAgentTest, IsStoppedHaltsTheAgentAndSettingVelocityTakesEffect) {
    NavMeshAgent& a = agent_at({-6, 0, 6});
    a.set_destination({6, 0, 6});
    step(60);
    // Makes sure the agent is well under way, or the halt below would prove nothing.
    ASSERT_GT(vec::magnitude(a.velocity()), 3.0f);
    a.set_is_stopped(true);
    // The velocity is cleared along with the stop, so p can be taken at once and no leftover speed
    // may carry the agent on.
    a.set_velocity(vec::zero());
    Vec3 p = a.transform().position();
    step(30);
    EXPECT_LT(vec::distance(a.transform().position(), p), 1e-4f);
    EXPECT_LT(vec::magnitude(a.desired_velocity()), 1e-4f);
    EXPECT_TRUE(a.has_path());
    // No new destination is given: the path was kept through the stop, and the agent must go on
    // along it.
    a.set_is_stopped(false);
    step(30);
    EXPECT_GT(a.transform().position().x, p.x + 0.5f);
}

TEST_F(NavAgentTest, TurnsTowardItsMotionAtAngularSpeed) {
    NavMeshAgent& a = agent_at({-6, 0, 6});
    a.angular_speed = 120;
    a.set_destination({6, 0, 6});  // due +x: a 90° turn from facing +z
    float previous = yaw_of(a.transform());
    float max_rate = 0;
    // 60 steps are one second; a 90 degree turn at 120 degrees a second needs 0.75 s, so it is
    // finished by the end.
    for (int i = 0; i < 60; ++i) {
        step();
        float y = yaw_of(a.transform());
        // delta_angle takes the short way round, so a yaw passing from 180 to -180 does not count
        // as a full turn.
        max_rate = std::max(max_rate, std::fabs(mathf::delta_angle(previous, y)) / dt);
        previous = y;
    }
    EXPECT_LE(max_rate, 120.0f + 0.5f);
    EXPECT_NEAR(yaw_of(a.transform()), 90.0f, 1.0f);

    NavMeshAgent& b = agent_at({-6, 0, -6});
    b.update_rotation = false;
    b.set_destination({6, 0, -6});
    step(60);
    EXPECT_NEAR(yaw_of(b.transform()), 0.0f, 1e-3f);
    // Shows that the agent did travel, so the unchanged yaw above is not just that of an agent
    // standing still.
    EXPECT_GT(b.transform().position().x, -4.0f);
}

TEST_F(NavAgentTest, WarpOffTheMeshLeavesTheAgentOffIt) {
    NavMeshAgent& a = agent_at({-6, 0, 0});
    a.set_destination({6, 0, 0});
    step();
    struct Case {
        Vec3 to;
        bool on_mesh;
        Vec3 lands;
    };
    // The third point is 0.5 m from the block's z = 2 side and 1.5 m from its x = 2 side, so it
    // leaves through z and ends 0.5 m clear of it, at 2.5.
    const Case cases[] = {
        {{50, 0, 50}, false, {50, 0, 50}},
        {{6, 0.3f, 6}, true, {6, 0, 6}},       // snapped down onto the floor
        {{0.5f, 0, 1.5f}, true, {0.5f, 0, 2.5f}},  // inside the block: out by its nearest side
        {{-30, 5, 0}, false, {-30, 5, 0}},
    };
    // One agent goes through the cases in order. The first leaves it off the mesh without a path,
    // yet the second expects a path straight after the warp, before any step and with no
    // set_destination accepted in between.
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "warp to " << c.to.x << "," << c.to.y << "," << c.to.z);
        EXPECT_EQ(a.warp(c.to), c.on_mesh);
        EXPECT_EQ(a.is_on_navmesh(), c.on_mesh);
        Vec3 p = a.transform().position();
        if (c.on_mesh) {
            EXPECT_NEAR(p.x, c.lands.x, 0.3f);
            EXPECT_NEAR(p.z, c.lands.z, 0.3f);
            EXPECT_NEAR(p.y, c.lands.y, 0.15f);
            EXPECT_FALSE(inside_block(p));
            EXPECT_TRUE(a.has_path()) << "keeps its destination";
        } else {
            // Off the mesh there is nothing to snap to, so the object stands exactly where it was
            // sent.
            EXPECT_EQ(p, c.lands);
            EXPECT_FALSE(a.has_path());
            EXPECT_FALSE(a.set_destination({6, 0, 0}));
            step(5);
            EXPECT_EQ(a.transform().position(), c.lands) << "an agent off the mesh does not move";
            EXPECT_FALSE(a.is_on_navmesh());
        }
    }
}

TEST_F(NavAgentTest, AnOutsideMoveOfTheObjectMovesTheAgent) {
    NavMeshAgent& a = agent_at({-6, 0, 6});
    a.set_destination({6, 0, 6});
    step(30);
    // The agent must be moving already, so that the teleport competes with a path under way.
    ASSERT_GT(a.transform().position().x, -5.5f);

    // A teleport by script: the agent continues from there, never back from where it was.
    a.transform().set_position({4, 0, -6});
    step();
    Vec3 p = a.transform().position();
    // One step allows at most 3.5 / 60 = 0.058 m of travel from the new place.
    EXPECT_LT(vec::horizontal_distance(p, {4, 0, -6}), a.speed * dt + 1e-3f);
    EXPECT_LT(vec::horizontal_distance(a.path_corners().front(), p), 1e-3f);
    EXPECT_LT(vec::horizontal_distance(a.path_corners().back(), {6, 0, 6}), 0.05f);
    // From (4, -6) to (6, 6) is 12.2 m in a straight line that misses the block; a path still
    // starting at the old place would fail the corner check above.
    EXPECT_LT(a.remaining_distance(), 13.0f);

    // Root motion while stopped: every frame the object is pushed on; the agent follows.
    a.set_is_stopped(true);
    a.set_velocity(vec::zero());
    // With no path and no speed left, any movement below comes from the pushes alone.
    a.reset_path();
    step();
    Vec3 start = a.transform().position();
    for (int i = 0; i < 20; ++i) {
        a.transform().set_position(a.transform().position() + Vec3(0.05f, 0, 0));
        step();
    }
    // 20 pushes of 0.05 m make 1 m. Losing or doubling a push would show in the object's position
    // or in the agent's own.
    EXPECT_NEAR(a.transform().position().x, start.x + 1.0f, 1e-3f);
    EXPECT_NEAR(a.next_position().x, start.x + 1.0f, 1e-3f);

    // With update_position off the agent does not write the object, yet still follows its moves.
    a.update_position = false;
    a.transform().set_position({-6, 0, -6});
    step();
    // Compared exactly, because even a small correction written by the agent would break the rule.
    EXPECT_EQ(a.transform().position(), Vec3(-6, 0, -6));
    EXPECT_LT(vec::horizontal_distance(a.next_position(), {-6, 0, -6}), 1e-3f);
    a.set_is_stopped(false);
    a.set_destination({-6, 0, 6});
    step(30);
    EXPECT_EQ(a.transform().position(), Vec3(-6, 0, -6));
    // The agent walks on by itself: next_position advances while the object stays behind.
    EXPECT_GT(a.next_position().z, -5.0f);
}

TEST_F(NavAgentTest, MoveSlidesAlongTheMesh) {
    NavMeshAgent& a = agent_at({-6, 0, 0});
    // move takes effect at once, without a step.
    a.move({1, 0, 0});
    EXPECT_NEAR(a.transform().position().x, -5, 1e-3f);
    // Small steps into the block: held at its edge (the agent radius away), sliding sideways.
    for (int i = 0; i < 10; ++i) a.move({0.5f, 0, 0.1f});
    Vec3 p = a.transform().position();
    EXPECT_FALSE(inside_block(p));
    // The ten moves ask for 5 m in x, which from -5 would end at 0, inside the block. x is held
    // near -2.5 while the ten sideways parts of 0.1 add up to 1 m in z.
    EXPECT_NEAR(p.x, -2 - 0.5f, 0.2f);
    EXPECT_NEAR(p.z, 1.0f, 0.1f);
    EXPECT_NEAR(p.y, 0.0f, 0.15f);
    EXPECT_EQ(a.next_position(), p);
}

TEST_F(NavAgentTest, AgentsFindTheMeshBuiltAfterThemAndBaseOffsetRaisesTheObject) {
    // Drops the mesh made in SetUp, so the agent is created while there is none.
    NavMesh::clear();
    NavMeshAgent& a = agent_at({-6, 0, 0});
    a.base_offset = 1.0f;
    EXPECT_FALSE(a.is_on_navmesh());
    EXPECT_FALSE(a.set_destination({6, 0, 0}));

    test::LevelGeometry g;
    g.floor(-10, -10, 10, 10);
    ASSERT_TRUE(g.build());
    // No step has run since the build; the agent must know of the new mesh straight away.
    EXPECT_TRUE(a.is_on_navmesh());
    ASSERT_TRUE(a.set_destination({6, 0, 0}));
    step(10);
    EXPECT_NEAR(a.transform().position().y, 1.0f, 0.15f);
    // next_position includes the base offset, so it matches the raised object and not the floor.
    EXPECT_NEAR(a.next_position().y, a.transform().position().y, 1e-4f);
    EXPECT_EQ(a.path_corners().size(), 2u) << "a straight way on the open floor";

    // A path to an unreachable point.
    NavMeshPath path;
    // The same path object is used twice: the failed call must leave it invalid, and the later
    // success must replace that status.
    EXPECT_FALSE(a.calculate_path({40, 0, 0}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::invalid);
    EXPECT_TRUE(a.calculate_path({-9, 0, 9}, path));
    EXPECT_EQ(path.status, NavMeshPathStatus::complete);
}

TEST_F(NavAgentTest, DisablingDropsThePath) {
    NavMeshAgent& a = agent_at({-6, 0, 0});
    a.set_destination({6, 0, 6});
    step();
    ASSERT_TRUE(a.has_path());
    a.object().set_active(false);
    // The path goes as soon as the object is inactive, without waiting for a step.
    EXPECT_FALSE(a.has_path());
    EXPECT_EQ(a.remaining_distance(), std::numeric_limits<float>::infinity());
    EXPECT_FALSE(a.set_destination({6, 0, 6}));
    a.object().set_active(true);
    EXPECT_TRUE(a.is_on_navmesh());
    EXPECT_TRUE(a.set_destination({6, 0, 6}));
}

// A chaser standing still, asked the same destination every frame, keeps the same path; a cost
// changed or the mesh built again gives it the path of the mesh as it is now.
TEST_F(NavAgentTest, TheSameDestinationAskedAgainFromTheSamePlaceFollowsTheMeshAsItIsNow) {
    struct Case {
        const char* what;
        std::function<bool()> change;
    } cases[] = {
        {"the strip's cost raised",
         [] {
             NavMesh::set_area_cost(2, 20.0f);
             return true;
         }},
        {"the mesh built again with a block in the way",
         [] {
             test::LevelGeometry g;
             g.floor(-10, -10, 10, 10).box({-1, 0, -10}, {1, 0.02f, 6}, 2).block(-2, -2, 2, 2);
             return g.build();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LevelGeometry g;
        // Straight across costs about 8 + 2 * 2 = 12, against about 16.4 m round the strip's end
        // at z = 6, so the path starts out straight. At cost 20 the crossing rises to 48 and the
        // detour wins.
        g.floor(-10, -10, 10, 10).box({-1, 0, -10}, {1, 0.02f, 6}, 2);  // the Jump area, cost 2
        // The second case relies on this build to bring the strip's cost back down after the first
        // one raised it to 20.
        ASSERT_TRUE(g.build());
        NavMeshAgent& a = agent_at({-5, 0, 0}, c.what);
        // Stopped, so that every frame asks from the same place and the corners can be compared
        // exactly.
        a.set_is_stopped(true);
        std::vector<Vec3> first;
        for (int frame = 0; frame < 5; ++frame) {
            ASSERT_TRUE(a.set_destination({5, 0, 0}));
            step();
            ASSERT_TRUE(a.has_path());
            if (frame == 0) first = a.path_corners();
            EXPECT_EQ(a.path_corners(), first) << "frame " << frame;
        }
        EXPECT_LT(a.remaining_distance(), 10.5f) << "straight over the strip";
        ASSERT_TRUE(c.change());
        ASSERT_TRUE(a.set_destination({5, 0, 0}));
        step();
        ASSERT_TRUE(a.has_path());
        EXPECT_GT(a.remaining_distance(), 10.8f) << "round what is in the way now";
        // A longer path could still be an outdated one, so the corners are also matched against a
        // path asked straight from the current mesh.
        NavMeshPath fresh;
        ASSERT_TRUE(NavMesh::calculate_path(a.transform().position(), {5, 0, 0}, NavMesh::all_areas, fresh));
        ASSERT_EQ(a.path_corners().size(), fresh.corners.size());
        for (std::size_t i = 0; i < fresh.corners.size(); ++i)
            EXPECT_LT(vec::distance(a.path_corners()[i], fresh.corners[i]), 0.05f) << "corner " << i;
        world->destroy(a.object());
        step();
    }
}
