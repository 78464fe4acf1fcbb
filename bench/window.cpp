// Frames of the game's scenes drawn at 1280x720 through the OpenGL backend, with no frame pacing:
// what the software renderer (llvmpipe under Xvfb) manages. Needs a display: run as
// `xvfb-run -a build/default/bench/bench_window`. Argument: the quality level.
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/environment.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "shell/save_state.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>
#include <valgrind/callgrind.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

constexpr int W = 1280, H = 720;

// The benchmark's window, or the benchmark skipped with the reason when there is no display.
auto window_or_skip(benchmark::State& state) {
    std::string why;
    auto ctx = OffscreenContext::create(W, H, &why);
    if (!ctx) state.SkipWithError(("no display, skipped (run under xvfb-run -a): " + why).c_str());
    return ctx;
}

// Under `valgrind --tool=callgrind --instr-atstart=no --collect-atstart=no` only the timed frames
// are counted (and the rest runs at valgrind's plain speed): with LP_NUM_THREADS=0 the software
// renderer draws on this thread, and the count per frame does not move with the machine's load
// as the clock does. No-ops outside valgrind.
struct Counted {
    explicit Counted(benchmark::State& state) : state_(state) {
        CALLGRIND_START_INSTRUMENTATION;
        CALLGRIND_TOGGLE_COLLECT;
    }
    // Each run of the benchmark (it runs again with more frames) is dumped on its own, named by
    // its frame count: the count per frame is the last dump's total over its frames.
    ~Counted() {
        CALLGRIND_TOGGLE_COLLECT;
        CALLGRIND_DUMP_STATS_AT(("frames=" + std::to_string(state_.iterations())).c_str());
        CALLGRIND_STOP_INSTRUMENTATION;
    }
    Counted(const Counted&) = delete;
    Counted& operator=(const Counted&) = delete;

private:
    benchmark::State& state_;
};

void scene_in_window(benchmark::State& state, const char* scene, int checkpoint = 0) {
    log::set_console(false);
    auto ctx = window_or_skip(state);
    if (!ctx) return;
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
            // BENCH_WINDOW_HIDE=ID,ID... switches those scene objects off: what a frame costs without them.
            if (const char* hide = std::getenv("BENCH_WINDOW_HIDE"))
                for (std::string list = hide; !list.empty();) {
                    std::size_t comma = list.find(',');
                    std::string id = list.substr(0, comma);
                    list = comma == std::string::npos ? std::string() : list.substr(comma + 1);
                    for (const auto& o : world.objects())
                        if (o->alive() && o->scene_id() == id) o->set_active(false);
                }
            // BENCH_WINDOW_WHOLE=1 draws every mesh whole, with all its lights: the frame as it
            // costs without cutting draws by their lights' reach.
            if (const char* whole = std::getenv("BENCH_WINDOW_WHOLE"); whole && std::atoi(whole) != 0)
                world.system<RenderSystem>().backend().set_light_regions(false);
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
            {
                Counted counted(state);
                for (auto _ : state) {
                    world.step(1.0f / 60.0f);
                    ctx->finish();
                }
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

// The ceilings of this machine at the same size, in the same kind of context: a frame cleared and
// nothing drawn, and one textured quad over all of it (a picture of 1024 x 1024 with its mipmaps,
// as the levels' are), nothing of the engine in either.
GLuint quad_program() {
    const char* vs = "#version 330 core\nout vec2 uv;\nvoid main() {\n"
                     "  vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0);\n"
                     "  uv = (p + 1.0) * 0.5;\n  gl_Position = vec4(p, 0.0, 1.0);\n}\n";
    const char* fs = "#version 330 core\nin vec2 uv;\nuniform sampler2D tex;\nout vec4 color;\n"
                     "void main() { color = texture(tex, uv * 3.0); }\n";
    GLuint p = glCreateProgram();
    for (auto [kind, src] : {std::pair{GL_VERTEX_SHADER, vs}, std::pair{GL_FRAGMENT_SHADER, fs}}) {
        GLuint sh = glCreateShader(kind);
        glShaderSource(sh, 1, &src, nullptr);
        glCompileShader(sh);
        glAttachShader(p, sh);
        glDeleteShader(sh);
    }
    glLinkProgram(p);
    return p;
}

void ceiling(benchmark::State& state, bool quad) {
    auto ctx = window_or_skip(state);
    if (!ctx) return;
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->framebuffer());
    glViewport(0, 0, W, H);
    GLuint program = 0, tex = 0, vao = 0;
    if (quad) {
        program = quad_program();
        constexpr int N = 1024;
        std::vector<std::uint8_t> px(static_cast<std::size_t>(N) * N * 4);
        for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 24);
        glGenTextures(1, &tex);
        glBindTexture(GL_TEXTURE_2D, tex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, N, N, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glGenVertexArrays(1, &vao);
    }
    auto frame = [&] {
        glClearColor(0.1f, 0.1f, 0.12f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (quad) {
            glUseProgram(program);
            glBindVertexArray(vao);
            glDrawArrays(GL_TRIANGLES, 0, 3);
        }
        ctx->finish();
    };
    for (int i = 0; i < 5; ++i) frame();
    timespec t0{}, t1{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t0);
    {
        Counted counted(state);
        for (auto _ : state) frame();
    }
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t1);
    double cpu = (t1.tv_sec - t0.tv_sec) * 1e3 + (t1.tv_nsec - t0.tv_nsec) * 1e-6;
    state.counters["all_cpu_ms"] = cpu / static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    if (quad) {
        glDeleteVertexArrays(1, &vao);
        glDeleteTextures(1, &tex);
        glDeleteProgram(program);
    }
    state.SetLabel(ctx->renderer());
}

void BM_WindowCeilingClear(benchmark::State& state) { ceiling(state, false); }
BENCHMARK(BM_WindowCeilingClear)->Unit(benchmark::kMillisecond)->UseRealTime();
void BM_WindowCeilingTexturedQuad(benchmark::State& state) { ceiling(state, true); }
BENCHMARK(BM_WindowCeilingTexturedQuad)->Unit(benchmark::kMillisecond)->UseRealTime();

// A level as a new world loads it at the stored quality setting ("calidad" 0, 1 or 2: levels 0, 3
// and 5), then its first frames: the load (ms, the shader variants readied with it), the first
// frame, the second and the median of the twenty after (ms, each to its end on the GPU).
void first_frames(benchmark::State& state, const char* scene, int checkpoint) {
    log::set_console(false);
    auto ctx = window_or_skip(state);
    if (!ctx) return;
    using clock = std::chrono::steady_clock;
    auto ms = [](clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    double load = 0, first = 0, second = 0, steady = 0;
    for (auto _ : state) {
        auto store = std::make_unique<Store>(":memory:");
        Store::set_current(store.get());
        game::SaveLoad::reset_defaults();
        store->set_int("juego", checkpoint);
        store->set_int("calidad", static_cast<int>(state.range(0)));
        Random::seed(77);
        WorldConfig cfg;
        cfg.headless = true;
        cfg.screen_width = W;
        cfg.screen_height = H;
        {
            World world(cfg);
            if (!world.system<RenderSystem>().attach_gl_context(W, H, ctx->framebuffer())) {
                state.SkipWithError("the OpenGL backend could not start");
                break;
            }
            Render::set_target_frame_rate(0);
            auto t = clock::now();
            if (!world.scenes().load_scene_now(scene)) {
                state.SkipWithError("the scene does not load");
                break;
            }
            ctx->finish();
            load += ms(clock::now() - t);
            std::vector<double> frames;
            for (int i = 0; i < 22; ++i) {
                t = clock::now();
                world.step(1.0f / 60.0f);
                ctx->finish();
                frames.push_back(ms(clock::now() - t));
            }
            first += frames[0];
            second += frames[1];
            std::sort(frames.begin() + 2, frames.end());
            steady += frames[12];
        }
        Store::set_current(nullptr);
    }
    double n = static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    state.counters["load_ms"] = load / n;
    state.counters["first_ms"] = first / n;
    state.counters["second_ms"] = second / n;
    state.counters["steady_ms"] = steady / n;
}

void BM_WindowFirstFramesNivel1(benchmark::State& state) { first_frames(state, "nivel-1", 0); }
BENCHMARK(BM_WindowFirstFramesNivel1)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_WindowFirstFramesNivel2(benchmark::State& state) { first_frames(state, "nivel-2", 2); }
BENCHMARK(BM_WindowFirstFramesNivel2)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);
void BM_WindowFirstFramesNivel3(benchmark::State& state) { first_frames(state, "nivel-3", 3); }
BENCHMARK(BM_WindowFirstFramesNivel3)->Arg(0)->Arg(1)->Arg(2)->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
