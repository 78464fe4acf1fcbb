// One object holding very many components: a tree of N box colliders, side by side, with a
// renderer and a behaviour that takes its visibility. Building it and 120 frames of a camera
// turning to and from it must cost the same per collider at any N: each collider asks for the body
// it rides on, and each change of the renderer's visibility is told to the object's behaviours.
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"

#include <benchmark/benchmark.h>

#include <memory>

using namespace engine;

namespace {

struct Seen : Behaviour {
    int changes = 0;
    void on_became_visible() override { ++changes; }
    void on_became_invisible() override { ++changes; }
};

void BM_CollidersOnOneObject(benchmark::State& state) {
    log::set_console(false);
    const int n = static_cast<int>(state.range(0));
    int changes = 0;
    for (auto _ : state) {
        auto world = std::make_unique<World>();
        Object& cam = world->create_object("Main Camera");
        cam.set_tag("MainCamera");
        cam.add_component<Camera>();
        Object& tree = world->create_object("Tree");
        tree.transform().set_position(Vec3(0, 0, 10));
        tree.add_component<MeshRenderer>().mesh = Mesh::primitive("box");
        auto& seen = tree.add_component<Seen>();
        for (int i = 0; i < n; ++i) {
            auto& box = tree.add_component<BoxCollider>();
            box.set_size(Vec3(0.5f));
            box.set_center(Vec3(static_cast<float>(i % 100), static_cast<float>(i / 100 % 100), static_cast<float>(i / 10000)));
        }
        for (int f = 0; f < 120; ++f) {
            // Away and back every ten frames: the tree's behaviours are told each time.
            cam.transform().set_euler_angles(Vec3(0, (f / 10) % 2 ? 180.0f : 0.0f, 0));
            world->step(1.0f / 60.0f);
        }
        changes = seen.changes;
        world.reset();
    }
    state.counters["visibility changes"] = changes;
    state.SetItemsProcessed(state.iterations() * n);
    state.SetComplexityN(n);
}
BENCHMARK(BM_CollidersOnOneObject)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
