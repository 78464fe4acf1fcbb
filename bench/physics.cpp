// Raycasts and capsule moves in a level of 300 boxes standing on a 5,000-triangle terrain, the
// fixed step of a car whose trigger boxes hold loose props, and of an enemy walking among zones.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/physics/physics_system.h"
#include "engine/physics/rigidbody.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

using namespace engine;

namespace {

constexpr int grid = 50;         // 50 x 50 quads, two triangles each
constexpr float extent = 100.0f;  // metres across

float terrain_height(float x, float z) { return 0.6f * std::sin(x * 0.15f) * std::cos(z * 0.11f); }

struct Level {
    std::unique_ptr<World> world;
    std::vector<Ray> rays;
    CharacterController* walker = nullptr;

    Level() {
        log::set_console(false);
        world = std::make_unique<World>();
        std::mt19937 rng(7);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);

        std::vector<Vec3> verts;
        std::vector<int> tris;
        const float cell = extent / grid;
        for (int j = 0; j <= grid; ++j)
            for (int i = 0; i <= grid; ++i) {
                float x = -extent / 2 + i * cell, z = -extent / 2 + j * cell;
                verts.push_back({x, terrain_height(x, z), z});
            }
        for (int j = 0; j < grid; ++j)
            for (int i = 0; i < grid; ++i) {
                int a = j * (grid + 1) + i, b = a + 1, c = a + grid + 1, d = c + 1;
                tris.insert(tris.end(), {a, c, d, a, d, b});
            }
        Object& ground = world->create_object("Terrain");
        ground.add_component<MeshCollider>().set_mesh(std::move(verts), std::move(tris));

        for (int k = 0; k < 300; ++k) {
            Object& o = world->create_object("Crate");
            Vec3 size(0.5f + 2.5f * u(rng), 0.5f + 3.0f * u(rng), 0.5f + 2.5f * u(rng));
            float x = (u(rng) - 0.5f) * 90.0f, z = (u(rng) - 0.5f) * 90.0f;
            o.transform().set_position({x, terrain_height(x, z) + size.y * 0.5f - 0.1f, z});
            o.transform().set_euler_angles({0, 360.0f * u(rng), 0});
            o.add_component<BoxCollider>().set_size(size);
        }

        for (int k = 0; k < 1000; ++k) {
            Vec3 from((u(rng) - 0.5f) * 90.0f, 0.5f + 2.5f * u(rng), (u(rng) - 0.5f) * 90.0f);
            float yaw = 2.0f * mathf::pi * u(rng), pitch = (u(rng) - 0.7f) * 0.8f;
            rays.emplace_back(from, Vec3(std::cos(yaw) * std::cos(pitch), std::sin(pitch), std::sin(yaw) * std::cos(pitch)));
        }

        Object& p = world->create_object("Walker");
        p.transform().set_position({0, terrain_height(0, 0) + 1.2f, 0});
        walker = &p.add_component<CharacterController>();
        world->step(1.0f / 60.0f);
    }
};

Level& level() {
    static Level l;
    return l;
}

void BM_Raycast1000(benchmark::State& state) {
    Level& l = level();
    l.world->system<PhysicsSystem>().set_auto_sync_transforms(state.range(0) != 0);
    int hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        for (const Ray& r : l.rays) hits += Physics::raycast(r, hit, 60.0f) ? 1 : 0;
        benchmark::DoNotOptimize(hits);
    }
    state.counters["per_raycast"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["hit_share"] = static_cast<double>(hits) / (1000.0 * static_cast<double>(state.iterations()));
    l.world->system<PhysicsSystem>().set_auto_sync_transforms(true);
}
BENCHMARK(BM_Raycast1000)->Arg(1)->Arg(0)->ArgName("auto_sync")->Unit(benchmark::kMicrosecond);

void BM_CapsuleMove1000(benchmark::State& state) {
    Level& l = level();
    CharacterController& cc = *l.walker;
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> turn(-0.3f, 0.3f);
    float yaw = 0.0f;
    int grounded = 0;
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k) {
            yaw += turn(rng);
            Vec3 p = cc.transform().position();
            if (std::fabs(p.x) > 42.0f || std::fabs(p.z) > 42.0f) yaw = std::atan2(-p.z, -p.x);  // head back in
            cc.move(Vec3(std::cos(yaw) * 0.1f, -0.2f, std::sin(yaw) * 0.1f));
            grounded += cc.is_grounded() ? 1 : 0;
        }
        benchmark::DoNotOptimize(grounded);
    }
    state.counters["per_move"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["grounded_share"] = static_cast<double>(grounded) / (1000.0 * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_CapsuleMove1000)->Unit(benchmark::kMicrosecond);

// A kinematic car with eight trigger boxes round it, two small props resting inside two of them
// (moved along with the car, not riding on it), among 300 crates, and a walker away from it all
// whose every move sends the trigger test round. Parked, only the walker moves; driving, the car
// and its props move every step.
struct CarRig {
    std::unique_ptr<World> world;
    Transform* car = nullptr;
    Transform* props[2] = {};
    Vec3 prop_offset[2] = {Vec3(-0.9f, 0.2f, 1.2f), Vec3(-1.0f, 0.25f, 0.0f)};
    CharacterController* walker = nullptr;

    // spread > 1 moves the sensors apart, with gaps between neighbours (most pairs then apart).
    explicit CarRig(float spread = 1.0f) {
        log::set_console(false);
        world = std::make_unique<World>();
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int k = 0; k < 300; ++k) {
            Object& o = world->create_object("Crate");
            float x = (u(rng) - 0.5f) * 90.0f, z = 20.0f + u(rng) * 40.0f;
            o.transform().set_position({x, 0.5f, z});
            o.add_component<BoxCollider>().set_size(Vec3(0.5f + 2.0f * u(rng)));
        }
        Object& body = world->create_object("Car");
        body.add_component<Rigidbody>().set_is_kinematic(true);
        car = &body.transform();
        const Vec3 sensors[8] = {{0, 0.5f, 2.4f},  {0, 0.5f, -2.4f}, {-1.1f, 0.5f, 1.2f}, {-1.1f, 0.5f, 0},
                                 {-1.1f, 0.5f, -1.2f}, {1.1f, 0.5f, 1.2f}, {1.1f, 0.5f, 0}, {1.1f, 0.5f, -1.2f}};
        for (const Vec3& at : sensors) {
            Object& s = world->create_object("Sensor", car);
            s.transform().set_local_position(at * Vec3(spread, 1.0f, spread));
            auto& box = s.add_component<BoxCollider>();
            box.set_size({1.0f, 1.0f, 1.2f});
            box.set_is_trigger(true);
        }
        for (int i = 0; i < 2; ++i) {
            Object& p = world->create_object("Prop");
            p.add_component<BoxCollider>().set_size({0.04f, 0.12f, 0.04f});
            props[i] = &p.transform();
            props[i]->set_position(prop_offset[i]);
        }
        Object& w = world->create_object("Walker");
        w.transform().set_position({0, 1.2f, -30.0f});
        walker = &w.add_component<CharacterController>();
        world->step(Time::fixed_delta_time);
    }
};

void car_steps(benchmark::State& state, float spread) {
    CarRig rig(spread);
    const bool driving = state.range(0) != 0;
    float x = 0.0f, walk = 0.03f;
    for (auto _ : state) {
        if (driving) {
            x += 0.05f;
            rig.car->set_position({x, 0, 0});
            for (int i = 0; i < 2; ++i) rig.props[i]->set_position(Vec3(x, 0, 0) + rig.prop_offset[i]);
        }
        if (std::fabs(rig.walker->transform().position().x) > 5.0f) walk = -walk;
        rig.walker->move({walk, -0.1f, 0});
        rig.world->step(Time::fixed_delta_time);
    }
}
void BM_FixedStepCarTriggers(benchmark::State& state) { car_steps(state, 1.0f); }
BENCHMARK(BM_FixedStepCarTriggers)->Arg(0)->Arg(1)->ArgName("driving")->Unit(benchmark::kMicrosecond);
// The sensors a few centimetres to a few decimetres apart, as on the first level's car.
void BM_FixedStepCarSpacedTriggers(benchmark::State& state) { car_steps(state, 1.1f); }
BENCHMARK(BM_FixedStepCarSpacedTriggers)->Arg(0)->Arg(1)->ArgName("driving")->Unit(benchmark::kMicrosecond);

// An enemy as the levels have it (a kinematic body with its capsule) walking to and fro through a
// house of 60 still trigger zones, rooms and doorways, some of them large enough to hold it, while
// the player stands by with eight wall sensors riding on it, or walks. Every step sends the
// trigger test round for the enemy's pairs.
struct HouseRig {
    std::unique_ptr<World> world;
    Transform* enemy = nullptr;
    CharacterController* player = nullptr;

    HouseRig() {
        log::set_console(false);
        world = std::make_unique<World>();
        Object& floor = world->create_object("Floor");
        floor.transform().set_position({0, -0.5f, 0});
        floor.add_component<BoxCollider>().set_size({80, 1, 80});
        std::mt19937 rng(5);
        std::uniform_real_distribution<float> u(0.0f, 1.0f);
        for (int k = 0; k < 60; ++k) {
            Object& z = world->create_object("Zone");
            bool room = k % 6 == 0;
            Vec3 size = room ? Vec3(8.0f + 6.0f * u(rng), 3.0f, 8.0f + 6.0f * u(rng))
                             : Vec3(0.5f + 2.0f * u(rng), 2.0f + u(rng), 0.5f + 2.0f * u(rng));
            z.transform().set_position({(u(rng) - 0.5f) * 30.0f, size.y * 0.5f, (u(rng) - 0.5f) * 30.0f});
            auto& box = z.add_component<BoxCollider>();
            box.set_size(size);
            box.set_is_trigger(true);
        }
        Object& e = world->create_object("Enemy");
        e.add_component<Rigidbody>().set_is_kinematic(true);
        auto& capsule = e.add_component<CapsuleCollider>();
        capsule.set_radius(0.3f);
        capsule.set_height(1.8f);
        capsule.set_center({0, 0.9f, 0});
        enemy = &e.transform();
        Object& p = world->create_object("Player");
        p.transform().set_position({2.0f, 1.1f, 20.0f});
        player = &p.add_component<CharacterController>();
        for (int k = 0; k < 8; ++k) {
            Object& s = world->create_object("Sensor", &p.transform());
            float a = 0.25f * mathf::pi * static_cast<float>(k);
            s.transform().set_local_position({0.6f * std::sin(a), 0, 0.6f * std::cos(a)});
            auto& box = s.add_component<BoxCollider>();
            box.set_size({0.3f, 0.5f, 0.3f});
            box.set_is_trigger(true);
        }
        world->step(Time::fixed_delta_time);
    }
};

void BM_FixedStepEnemyAmongZones(benchmark::State& state) {
    HouseRig rig;
    const bool walking = state.range(0) != 0;
    float t = 0.0f;
    for (auto _ : state) {
        t += Time::fixed_delta_time;
        rig.enemy->set_position({14.0f * std::sin(0.2f * t), 0.0f, 14.0f * std::sin(0.13f * t)});
        rig.player->move({walking ? 0.03f * std::cos(0.5f * t) : 0.0f, -0.1f, 0.0f});
        rig.world->step(Time::fixed_delta_time);
    }
}
BENCHMARK(BM_FixedStepEnemyAmongZones)->Arg(0)->Arg(1)->ArgName("player_walking")->Unit(benchmark::kMicrosecond);

// The player standing in a corridor with its eight sensors pressed against the two walls and the
// floor, while the enemy walks by: every step sends the trigger test round, and the sensors' box
// pairs are the same step after step.
struct StayCounter : Behaviour {
    int stays = 0;
    void on_trigger_stay(Collider&) override { ++stays; }
};

void BM_FixedStepSensorsAgainstWalls(benchmark::State& state) {
    HouseRig rig;
    World& w = *rig.world;
    std::vector<StayCounter*> counters;
    for (int i = 0; i < rig.player->transform().child_count(); ++i)
        counters.push_back(&rig.player->transform().child(i)->object().add_component<StayCounter>());
    for (float side : {-0.75f, 0.75f}) {
        Object& wall = w.create_object("Wall");
        wall.transform().set_position(rig.player->transform().position() + Vec3(side, 0, 0));
        wall.transform().set_euler_angles({0, 3.0f, 0});
        wall.add_component<BoxCollider>().set_size({0.3f, 3.0f, 6.0f});
    }
    w.step(Time::fixed_delta_time);
    float t = 0.0f;
    for (auto _ : state) {
        t += Time::fixed_delta_time;
        rig.enemy->set_position({14.0f * std::sin(0.2f * t), 0.0f, 14.0f * std::sin(0.13f * t)});
        w.step(Time::fixed_delta_time);
    }
    int stays = 0;
    for (const StayCounter* c : counters) stays += c->stays;
    state.counters["stays_per_step"] = benchmark::Counter(stays, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FixedStepSensorsAgainstWalls)->Unit(benchmark::kMicrosecond);

// The capsule standing still, pressed down every move, while a box walks about elsewhere: its casts
// are the same move after move.
void BM_CapsuleStandingStill1000(benchmark::State& state) {
    Level& l = level();
    CharacterController& cc = *l.walker;
    Object& other = l.world->create_object("Mover");
    other.add_component<BoxCollider>().set_size(Vec3(1.0f));
    Rigidbody& rb = other.add_component<Rigidbody>();
    rb.set_is_kinematic(true);
    for (int k = 0; k < 10; ++k) cc.move(Vec3(0.0f, -0.2f, 0.0f));
    float x = 0.0f;
    for (auto _ : state) {
        for (int k = 0; k < 1000; ++k) {
            x += 0.01f;
            other.transform().set_position({30.0f + std::sin(x), 2.0f, 30.0f});
            l.world->step(Time::fixed_delta_time);
            cc.move(Vec3(0.0f, -0.2f, 0.0f));
        }
        benchmark::DoNotOptimize(cc.is_grounded());
    }
    l.world->destroy(other);
    l.world->step(Time::fixed_delta_time);
    state.counters["per_move"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_CapsuleStandingStill1000)->Unit(benchmark::kMicrosecond);

}  // namespace

// Rays in short runs of one layer mask each, as behaviours cast them, over masks that hold no
// collider: what is left is the query's own upkeep, the lookup of the mask's colliders first.
void BM_RaycastLayerRuns1000(benchmark::State& state) {
    Level& l = level();
    int hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        for (std::size_t k = 0; k < l.rays.size(); ++k) {
            LayerMask mask(1u << (8 + (k / 4) % 6));
            hits += Physics::raycast(l.rays[k], hit, 60.0f, mask) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["per_raycast"] =
        benchmark::Counter(1000, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_RaycastLayerRuns1000)->Unit(benchmark::kMicrosecond);
