// Navigation: building a level's mesh, path queries, agents walking.
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_system.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace engine;

namespace {

// Times mesh building, path queries and walking agents on one generated level. The geometry is
// made once, on first use, and every benchmark hands the same arrays to NavMesh::build, so their
// figures describe the same place. The build is given no world, yet the polygon count is read back
// from the local world's NavSystem, so the World is created first. Start and end points are then
// sampled from the built mesh, which fixes the order: world, build, pairs, agents, timed loop.
struct Level {
    std::vector<Vec3> vertices;
    std::vector<int> indices;
    std::vector<int> areas;
    std::vector<NavSolid> solids;

    void box(Vec3 lo, Vec3 hi, int area = 0) {
        // Recorded before the indices grow, so the first number is this box's first triangle and
        // 12 is how many it has. The platform follows 195 boxes and starts at 2340; the ramp's two
        // loose triangles then move the last strip's start from 2352 to 2354.
        solids.push_back({static_cast<int>(indices.size() / 3), 12});
        const int b = static_cast<int>(vertices.size());
        // The bits of i pick the corner: bit 0 for x, bit 1 for y, bit 2 for z. Corner 5 is (hi.x,
        // lo.y, hi.z). The face table below relies on this numbering.
        for (int i = 0; i < 8; ++i) vertices.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        // Each face is wound so that the cross product of its edges points out of the box; for the
        // top face 2, 6, 7, 3 that is +y. The ramp in level() is wound to face up in the same way.
        const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const auto& f : faces) {
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(b + k);
            // One area per triangle, two per face, which keeps areas exactly a third as long as
            // indices.
            areas.insert(areas.end(), 2, area);
        }
    }
};

// 100 m x 100 m: a floor, outer walls, rows of partition walls with doorways, scattered crates and
// pillars, a raised platform with a ramp, and a strip of a costlier area.
const Level& level() {
    static Level l = [] {
        Level g;
        g.box({-50, -0.5f, -50}, {50, 0, 50});
        g.box({-50, 0, -50}, {50, 3, -49.6f});
        g.box({-50, 0, 49.6f}, {50, 3, 50});
        g.box({-50, 0, -50}, {-49.6f, 3, 50});
        g.box({49.6f, 0, -50}, {50, 3, 50});
        // Four rows, at z = -30, -10, 10 and 30. Each wall piece is 8 m long and starts 2 m into
        // its 10 m slot, and that gap is the doorway.
        for (int row = -30; row <= 30; row += 20)
            for (int x = -50; x < 50; x += 10) g.box({x + 2.0f, 0, row - 0.2f}, {x + 10.0f, 3, row + 0.2f});
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> pos(-46, 46), size(0.5f, 3.0f);
        for (int i = 0; i < 150; ++i) {
            // sx also sets the height, from 1.25 m to 2.5 m. All crates draw from one generator,
            // so an added or reordered draw changes every crate after it.
            float x = pos(rng), z = pos(rng), sx = size(rng), sz = size(rng);
            g.box({x, 0, z}, {x + sx, 1.0f + sx * 0.5f, z + sz});
        }
        g.box({20, 0, 20}, {30, 1.0f, 30});  // platform
        // The base index is taken before the ramp's corners are appended. The ramp climbs 1 m over
        // 4 m and meets the platform's edge at x = 20; being an open sheet rather than a closed
        // box, it gets no entry in solids.
        const int b = static_cast<int>(g.vertices.size());
        g.vertices.insert(g.vertices.end(), {{16, 0, 22}, {16, 0, 26}, {20, 1.0f, 26}, {20, 1.0f, 22}});
        g.indices.insert(g.indices.end(), {b, b + 1, b + 2, b, b + 2, b + 3});
        g.areas.insert(g.areas.end(), 2, 0);
        g.box({-40, 0, -10}, {40, 0.02f, -8}, 2);
        return g;
    }();
    return l;
}

std::vector<std::pair<Vec3, Vec3>> query_pairs(int n) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-48, 48);
    std::vector<std::pair<Vec3, Vec3>> out;
    auto sample = [&] {
        NavMeshHit hit;
        // Random points are retried until one lies within reach of the mesh. The loop ends on a
        // hit alone, so a mesh must have been built before this is called.
        while (!NavMesh::sample_position({pos(rng), 0, pos(rng)}, hit, 1.0f, NavMesh::all_areas)) {}
        return hit.position;
    };
    while (static_cast<int>(out.size()) < n) out.emplace_back(sample(), sample());
    return out;
}

void BM_NavMeshBuild100m(benchmark::State& state) {
    log::set_console(false);
    World world;
    const Level& l = level();
    for (auto _ : state) {
        bool ok = NavMesh::build(l.vertices, l.indices, l.areas, {}, l.solids);
        if (!ok) state.SkipWithError("build failed");
    }
    state.counters["triangles"] = static_cast<double>(l.indices.size() / 3);
    state.counters["polygons"] = world.system<NavSystem>().mesh() ? world.system<NavSystem>().mesh()->polygon_count() : 0;
}
BENCHMARK(BM_NavMeshBuild100m)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_PathQueries1000(benchmark::State& state) {
    log::set_console(false);
    World world;
    const Level& l = level();
    NavMesh::build(l.vertices, l.indices, l.areas, {}, l.solids);
    auto pairs = query_pairs(1000);
    NavMeshPath path;
    std::size_t corners = 0, complete = 0;
    for (auto _ : state) {
        // Reset for each pass, so the counters below describe one pass of 1000 queries however
        // many iterations run.
        corners = complete = 0;
        for (auto& [a, b] : pairs) {
            NavMesh::calculate_path(a, b, NavMesh::all_areas, path);
            corners += path.corners.size();
            complete += path.status == NavMeshPathStatus::complete;
        }
        benchmark::DoNotOptimize(corners);
    }
    // Inverting the rate of 1000 per iteration gives the time of one query: a 50 ms pass reports
    // 50 microseconds.
    state.counters["per_query"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.counters["corners_avg"] = static_cast<double>(corners) / 1000.0;
    state.counters["complete"] = static_cast<double>(complete);
}
BENCHMARK(BM_PathQueries1000)->Unit(benchmark::kMillisecond);

void BM_Agents20For1000Frames(benchmark::State& state) {
    log::set_console(false);
    World world;
    const Level& l = level();
    NavMesh::build(l.vertices, l.indices, l.areas, {}, l.solids);
    auto pairs = query_pairs(400);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        Object& o = world.create_object("Agent");
        o.transform().set_position(pairs[static_cast<std::size_t>(i)].first);
        agents.push_back(&o.add_component<NavMeshAgent>());
    }
    // The first 20 pairs gave the starting places, so destinations begin at pair 20 and wrap after
    // 400. Both counters and the agents' positions carry over from one iteration to the next.
    std::size_t next = 20, arrivals = 0;
    for (auto _ : state) {
        for (int f = 0; f < 1000; ++f) {
            for (NavMeshAgent* a : agents)
                if (!a->path_pending() && (!a->has_path() || a->remaining_distance() < 0.5f)) {
                    a->set_destination(pairs[next++ % pairs.size()].second);
                    ++arrivals;
                }
            world.step(1.0f / 60.0f);
        }
    }
    state.counters["per_frame"] = benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate |
                                                               benchmark::Counter::kInvert);
    state.counters["destinations"] = static_cast<double>(arrivals);
}
BENCHMARK(BM_Agents20For1000Frames)->Unit(benchmark::kMillisecond);

// Chasers that stand (stopped, as while they wait or strike) and are given their target's place
// every frame, as the Doctor's chase does; with argument 1 the targets move a little each frame,
// so every ask is a new search.
void BM_StandingChasers20AskedEveryFrame(benchmark::State& state) {
    const bool moving = state.range(0) == 1;
    log::set_console(false);
    World world;
    const Level& l = level();
    NavMesh::build(l.vertices, l.indices, l.areas, {}, l.solids);
    auto pairs = query_pairs(20);
    std::vector<NavMeshAgent*> agents;
    for (int i = 0; i < 20; ++i) {
        Object& o = world.create_object("Chaser");
        o.transform().set_position(pairs[static_cast<std::size_t>(i)].first);
        NavMeshAgent& a = o.add_component<NavMeshAgent>();
        a.set_is_stopped(true);
        agents.push_back(&a);
    }
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        for (std::size_t i = 0; i < agents.size(); ++i) {
            Vec3 target = pairs[i].second;
            // The target creeps from 0 to 0.49 m along x and jumps back every 50 frames, so it
            // changes each frame without drifting away from the sampled point.
            if (moving) target.x += static_cast<float>(frame % 50) * 0.01f;
            agents[i]->set_destination(target);
        }
        world.step(1.0f / 60.0f);
    }
}
BENCHMARK(BM_StandingChasers20AskedEveryFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
