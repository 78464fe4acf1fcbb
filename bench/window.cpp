// Frames of the game's scenes drawn at 1280x720 through the OpenGL backend, with no frame pacing:
// what the software renderer (llvmpipe under Xvfb) manages. Needs a display: run as
// `xvfb-run -a build/default/bench/bench_window`. Argument: the quality level.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/environment.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "shell/save_state.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;

void scene_in_window(benchmark::State& state, const char* scene, int checkpoint = 0) {
    log::set_console(false);
    std::string why;
    auto ctx = OffscreenContext::create(W, H, &why);
    if (!ctx) {
        state.SkipWithError(("no display, skipped (run under xvfb-run -a): " + why).c_str());
        return;
    }
    auto store = std::make_unique<Store>(":memory:");
    Store::set_current(store.get());
    store->set_int("juego", checkpoint);
    game::SaveLoad::reset_defaults();
    if (checkpoint > 0) store->set_int("juego", checkpoint);
    Random::seed(77);
    WorldConfig cfg;
    cfg.headless = true;  // no speakers; the GL context is attached below
    cfg.screen_width = W;
    cfg.screen_height = H;
    {
        World world(cfg);
        if (!world.system<RenderSystem>().attach_gl_context(W, H, ctx->framebuffer())) {
            state.SkipWithError("the OpenGL backend could not start");
        } else if (!world.scenes().load_scene_now(scene)) {
            state.SkipWithError("the scene does not load");
        } else {
            Render::set_target_frame_rate(0);
            // Past the scene's start, then the quality asked for. BENCH_WINDOW_START=STEPS starts
            // later (level 1 stays behind its black fade for its first seconds).
            int start = 90;
            if (const char* s = std::getenv("BENCH_WINDOW_START")) start = std::max(0, std::atoi(s));
            for (int i = 0; i < start; ++i) world.step(1.0f / 60.0f);
            Quality::set_level(static_cast<int>(state.range(0)));
            for (int i = 0; i < 5; ++i) world.step(1.0f / 60.0f);
            ctx->finish();
            // BENCH_WINDOW_SHOTS=DIR keeps that frame as DIR/SCENE-CHECKPOINT-QUALITY.png: the same
            // steps every run, so two builds can be compared pixel for pixel.
            if (const char* dir = std::getenv("BENCH_WINDOW_SHOTS"))
                world.system<RenderSystem>().screenshot(std::string(dir) + "/" + scene + "-" + std::to_string(checkpoint) +
                                                        "-" + std::to_string(state.range(0)) + ".png");
            // The whole process's CPU (the software renderer's threads too) per frame: steadier
            // than the wall clock on a loaded machine.
            timespec t0{}, t1{};
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
            for (auto _ : state) {
                world.step(1.0f / 60.0f);
                ctx->finish();
            }
            clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
            double cpu = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) * 1e-6;
            state.counters["all_cpu_ms"] = cpu / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
            state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
            // What a frame draws: meshes, their triangles and UI items.
            const FrameData& f = world.system<RenderSystem>().last_frame();
            double tris = 0;
            for (const auto* list : {&f.opaque, &f.see_through})
                for (const DrawMesh& d : *list) tris += static_cast<double>(d.mesh->indices.size() / 3);
            state.counters["draws"] = static_cast<double>(f.opaque.size() + f.see_through.size());
            state.counters["tris"] = tris;
            double lights = 0;
            for (const DrawMesh& d : f.opaque) lights += d.light_count;
            state.counters["lights"] = lights;
            state.counters["ui"] = static_cast<double>(f.ui.size());
            state.SetLabel(ctx->renderer());
        }
    }
    Store::set_current(nullptr);
}

void BM_WindowNivel1(benchmark::State& state) { scene_in_window(state, "nivel-1"); }
BENCHMARK(BM_WindowNivel1)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();
// Level 1 beside the parked car (checkpoint 1): the valley, the car and the house down the track.
void BM_WindowNivel1Parked(benchmark::State& state) { scene_in_window(state, "nivel-1", 1); }
BENCHMARK(BM_WindowNivel1Parked)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowNivel3(benchmark::State& state) { scene_in_window(state, "nivel-3"); }
BENCHMARK(BM_WindowNivel3)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// From checkpoint 2, at the back door, the house before the player and both enemies about.
void BM_WindowNivel2(benchmark::State& state) { scene_in_window(state, "nivel-2", 2); }
BENCHMARK(BM_WindowNivel2)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowTestDoors(benchmark::State& state) { scene_in_window(state, "test-doors"); }
BENCHMARK(BM_WindowTestDoors)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The valley with the shared player, HUD and services, seen from beside the parked car.
void BM_WindowTestLevel(benchmark::State& state) { scene_in_window(state, "test-level"); }
BENCHMARK(BM_WindowTestLevel)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WindowMenu(benchmark::State& state) { scene_in_window(state, "menu"); }
BENCHMARK(BM_WindowMenu)->Arg(0)->Arg(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
