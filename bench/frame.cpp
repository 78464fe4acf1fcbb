// Headless frames of the game's own scenes and of engine loads: the logic a frame costs without
// drawing, a canvas that does not change, static boxes, and loading and unloading scenes of boxes.
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/render/environment.h"
#include "engine/render/render_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "shell/save_state.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using namespace engine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

// A fresh in-memory store and the class-wide save state cleared, as a new run of the game has.
struct GameRun {
    GameRun() {
        log::set_console(false);
        store = std::make_unique<Store>(":memory:");
        Store::set_current(store.get());
        game::SaveLoad::reset_defaults();
        Random::seed(77);
        world = std::make_unique<World>();
    }
    ~GameRun() {
        world.reset();
        Store::set_current(nullptr);
    }
    std::unique_ptr<Store> store;
    std::unique_ptr<World> world;
};

void scene_frames(benchmark::State& state, const char* scene, int checkpoint = 0, bool gather = true) {
    GameRun run;
    run.store->set_int("juego", checkpoint);
    run.world->system<RenderSystem>().skip_frame_data(!gather);
    if (!run.world->scenes().load_scene_now(scene)) {
        state.SkipWithError("the scene does not load");
        return;
    }
    // Past the start-up of the scene: fades, first routines, the player settling.
    for (int i = 0; i < 120; ++i) run.world->step(kStep);
    for (auto _ : state) run.world->step(kStep);
}

// Loading a level as the game does (the file read and parsed, the objects built, the navigation mesh
// made) and its first frame; the unload between loads is not timed.
void scene_load(benchmark::State& state, const char* scene) {
    GameRun run;
    for (auto _ : state) {
        if (!run.world->scenes().load_scene_now(scene)) {
            state.SkipWithError("the scene does not load");
            return;
        }
        run.world->step(kStep);
        state.PauseTiming();
        run.world->scenes().load_scene_from_string("empty", R"({"objects": []})");
        run.world->step(kStep);
        state.ResumeTiming();
    }
}

void BM_FrameMenu(benchmark::State& state) { scene_frames(state, "menu"); }
BENCHMARK(BM_FrameMenu)->Unit(benchmark::kMicrosecond);

void BM_FrameNivel1(benchmark::State& state) { scene_frames(state, "nivel-1"); }
BENCHMARK(BM_FrameNivel1)->Unit(benchmark::kMicrosecond);

// Level 1 at checkpoint 1: on foot beside the parked car, the tutorial's walking step.
void BM_FrameNivel1Parked(benchmark::State& state) { scene_frames(state, "nivel-1", 1); }
BENCHMARK(BM_FrameNivel1Parked)->Unit(benchmark::kMicrosecond);

// As the headless game runs them: no frame gathered for a backend that draws nothing.
void BM_FrameMenuHeadlessApp(benchmark::State& state) { scene_frames(state, "menu", 0, false); }
BENCHMARK(BM_FrameMenuHeadlessApp)->Unit(benchmark::kMicrosecond);
void BM_FrameNivel1HeadlessApp(benchmark::State& state) { scene_frames(state, "nivel-1", 0, false); }
BENCHMARK(BM_FrameNivel1HeadlessApp)->Unit(benchmark::kMicrosecond);
void BM_FrameNivel1ParkedHeadlessApp(benchmark::State& state) { scene_frames(state, "nivel-1", 1, false); }
BENCHMARK(BM_FrameNivel1ParkedHeadlessApp)->Unit(benchmark::kMicrosecond);
// The same frames a fixed number of times (the ride's first ten seconds, or ten on foot), for
// instruction counts that compare run to run under callgrind.
BENCHMARK(BM_FrameNivel1HeadlessApp)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_FrameNivel1ParkedHeadlessApp)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_LoadNivel1(benchmark::State& state) { scene_load(state, "nivel-1"); }
BENCHMARK(BM_LoadNivel1)->Unit(benchmark::kMillisecond);

// nivel-2 from its checkpoint 2, at the back door: the Doctor patrols the house, Enemigo the barn,
// Enemy and the walker their yard, all at once.
void BM_FrameNivel2(benchmark::State& state) {
    GameRun run;
    run.store->set_int("escena", 2);
    run.store->set_int("juego", 2);
    if (!run.world->scenes().load_scene_now("nivel-2")) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 120; ++i) run.world->step(kStep);
    for (auto _ : state) run.world->step(kStep);
}
BENCHMARK(BM_FrameNivel2)->Unit(benchmark::kMicrosecond);
// Ten seconds of it, for instruction counts under callgrind.
BENCHMARK(BM_FrameNivel2)->Unit(benchmark::kMicrosecond)->Iterations(600);

// Loading nivel-2 (the file read and parsed, its objects built, its navigation mesh baked) and its
// first frame.
void BM_LoadNivel2(benchmark::State& state) { scene_load(state, "nivel-2"); }
BENCHMARK(BM_LoadNivel2)->Unit(benchmark::kMillisecond);

// Level 3 at a checkpoint: 3 is its arrival (the intro playing), 5 the forecourt with its four
// enemies walking in on the navigation mesh.
void BM_FrameNivel3(benchmark::State& state) {
    GameRun run;
    run.store->set_int("juego", static_cast<int>(state.range(0)));
    game::SaveLoad::reset_defaults();
    if (!run.world->scenes().load_scene_now("nivel-3")) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 120; ++i) run.world->step(kStep);
    for (auto _ : state) run.world->step(kStep);
}
BENCHMARK(BM_FrameNivel3)->Arg(3)->Arg(5)->Unit(benchmark::kMicrosecond);

// Loading level 3 (the shared valley, the station, its navigation mesh) and its first frame.
void BM_LoadNivel3(benchmark::State& state) { scene_load(state, "nivel-3"); }
BENCHMARK(BM_LoadNivel3)->Unit(benchmark::kMillisecond);

void BM_FrameTestDoors(benchmark::State& state) { scene_frames(state, "test-doors"); }
BENCHMARK(BM_FrameTestDoors)->Unit(benchmark::kMicrosecond);

// The valley with the player, HUD and services every level shares and nothing else: what a level
// costs before its own story.
void BM_FrameTestLevel(benchmark::State& state) { scene_frames(state, "test-level"); }
BENCHMARK(BM_FrameTestLevel)->Unit(benchmark::kMicrosecond);

void BM_LoadTestLevel(benchmark::State& state) { scene_load(state, "test-level"); }
BENCHMARK(BM_LoadTestLevel)->Unit(benchmark::kMillisecond);

// What an empty world costs a frame, to take from the figures below.
void BM_FrameEmptyWorld(benchmark::State& state) {
    log::set_console(false);
    World w;
    w.step(kStep);
    for (auto _ : state) w.step(kStep);
}
BENCHMARK(BM_FrameEmptyWorld)->Unit(benchmark::kMicrosecond);

// Making and freeing a headless world with its systems, as every run and every scene test does.
void BM_NewWorld(benchmark::State& state) {
    log::set_console(false);
    for (auto _ : state) {
        World w;
        benchmark::DoNotOptimize(&w);
    }
}
BENCHMARK(BM_NewWorld)->Unit(benchmark::kMicrosecond);

// 200 buttons in rows under a new canvas; each with a label too (an object of its own) or only the image.
void add_buttons(World& w, bool labels) {
    auto& canvas = w.create_object("Canvas");
    canvas.add_component<Canvas>();
    for (int i = 0; i < 200; ++i) {
        auto& b = w.create_object("Button" + std::to_string(i), &canvas.transform());
        auto& rt = b.add_component<RectTransform>();
        rt.anchor_min = rt.anchor_max = Vec2(0.0f, 1.0f);
        rt.anchored_position = Vec2(70.0f + (i % 10) * 120.0f, -20.0f - (i / 10) * 34.0f);
        rt.size_delta = Vec2(110, 30);
        b.add_component<Image>().color = Color(0.1f, 0.1f, 0.1f, 0.7f);
        b.add_component<Button>();
        if (!labels) continue;
        auto& l = w.create_object("Label", &b.transform());
        auto& lrt = l.add_component<RectTransform>();
        lrt.anchor_min = Vec2(0.0f);
        lrt.anchor_max = Vec2(1.0f);
        lrt.size_delta = Vec2(0.0f);
        auto& t = l.add_component<Text>();
        t.text = "OPTION " + std::to_string(i);
        t.font_size = 18;
        t.alignment = TextAnchor::middle_center;
    }
}

// 200 buttons under one canvas, in rows; nothing moves. Argument 1: each has a label too (an
// object of its own), 0: only the image.
void BM_FrameCanvas200StaticWidgets(benchmark::State& state) {
    log::set_console(false);
    World w;
    add_buttons(w, state.range(0) != 0);
    for (int i = 0; i < 3; ++i) w.step(kStep);
    for (auto _ : state) w.step(kStep);
}
BENCHMARK(BM_FrameCanvas200StaticWidgets)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The 200 labelled buttons, still, and a second canvas in front whose one bar moves every frame
// (a HUD over a menu): only the second canvas should be laid out again.
void BM_FrameCanvas200AndAMovingBar(benchmark::State& state) {
    log::set_console(false);
    World w;
    add_buttons(w, true);
    auto& hud = w.create_object("Hud");
    hud.add_component<Canvas>().sort_order = 1;
    auto& bar = w.create_object("Bar", &hud.transform());
    auto& bar_rect = bar.add_component<RectTransform>();
    bar_rect.size_delta = Vec2(300, 12);
    bar.add_component<Image>();
    for (int i = 0; i < 3; ++i) w.step(kStep);
    int frame = 0;
    for (auto _ : state) {
        bar_rect.anchored_position.x = static_cast<float>(frame++ % 100);
        w.step(kStep);
    }
}
BENCHMARK(BM_FrameCanvas200AndAMovingBar)->Unit(benchmark::kMicrosecond);

std::string boxes_json(int n) {
    std::string s = R"({"objects": [)";
    s.reserve(static_cast<std::size_t>(n) * 200);
    for (int i = 0; i < n; ++i) {
        if (i) s += ",";
        s += R"({"id": "b)" + std::to_string(i) + R"(", "name": "Box", "position": [)" + std::to_string((i % 100) * 2) +
             ", 0.5, " + std::to_string((i / 100) * 2) +
             R"(], "static": true, "components": [{"type": "BoxCollider"}, {"type": "MeshRenderer", "fields": {"mesh": "box"}}]})";
    }
    return s + "]}";
}

// A frame of n static boxes (each a mesh renderer and a box collider), seen by no camera.
void BM_FrameStaticBoxes(benchmark::State& state) {
    log::set_console(false);
    World w;
    w.scenes().load_scene_from_string("boxes", boxes_json(static_cast<int>(state.range(0))));
    for (int i = 0; i < 3; ++i) w.step(kStep);
    for (auto _ : state) w.step(kStep);
}
BENCHMARK(BM_FrameStaticBoxes)->Arg(2000)->Unit(benchmark::kMicrosecond);

// Loading a scene (the JSON text parsed, the objects built and awoken, and the first frame that
// starts them) with the unload between loads untimed, or unloading it (loading an empty scene and
// the frame that frees the objects) with the loads untimed.
void load_unload(benchmark::State& state, const char* name, const std::string& json, bool time_load) {
    log::set_console(false);
    World w;
    auto load = [&] {
        w.scenes().load_scene_from_string(name, json);
        w.step(kStep);
    };
    // Out of line, so that a profiler can single out the unload.
    auto unload = [&]() __attribute__((noinline)) {
        w.scenes().load_scene_from_string("empty", R"({"objects": []})");
        w.step(kStep);
    };
    for (auto _ : state) {
        if (!time_load) state.PauseTiming();
        load();
        if (time_load)
            state.PauseTiming();
        else
            state.ResumeTiming();
        unload();
        if (time_load) state.ResumeTiming();
    }
}

void BM_LoadBoxes(benchmark::State& state) {
    load_unload(state, "boxes", boxes_json(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_LoadBoxes)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
// A fixed number of times, for counts under callgrind.
BENCHMARK(BM_LoadBoxes)->Arg(2000)->Arg(8000)->Iterations(4)->Unit(benchmark::kMillisecond);

void BM_UnloadBoxes(benchmark::State& state) {
    load_unload(state, "boxes", boxes_json(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_UnloadBoxes)->Arg(500)->Arg(2000)->Arg(8000)->Unit(benchmark::kMillisecond);
// The same a fixed number of times, for counts under callgrind (the unload is its own function).
BENCHMARK(BM_UnloadBoxes)->Arg(2000)->Arg(8000)->Iterations(4)->Unit(benchmark::kMillisecond);

// Loading n crates, each a box collider on a kinematic rigidbody, and the first frame.
std::string crates_json(int n) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < n; ++i) {
        if (i) s += ",";
        s += R"({"name": "Crate", "position": [)" + std::to_string((i % 100) * 2) + ", 0.5, " +
             std::to_string((i / 100) * 2) +
             R"(], "components": [{"type": "BoxCollider"}, {"type": "Rigidbody", "fields": {"is_kinematic": true}}]})";
    }
    return s + "]}";
}

void BM_LoadBodies(benchmark::State& state) {
    load_unload(state, "crates", crates_json(static_cast<int>(state.range(0))), true);
}
BENCHMARK(BM_LoadBodies)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_UnloadBodies(benchmark::State& state) {
    load_unload(state, "crates", crates_json(static_cast<int>(state.range(0))), false);
}
BENCHMARK(BM_UnloadBodies)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);


// A still room of 400 static boxes and 80 trigger zones, a controller standing among them and a
// kinematic body beside it carrying 8 trigger sensors that touch a box and each other: a frame in
// which nothing moves, physics stepped and every overlap still reported as a stay.
std::string still_triggers_json() {
    std::string s = R"({"objects": [)";
    auto at = [](float x, float y, float z) { return std::to_string(x) + ", " + std::to_string(y) + ", " + std::to_string(z); };
    for (int i = 0; i < 400; ++i)
        s += R"({"name": "Box", "position": [)" + at(float(i % 20) * 2.0f, -0.5f, float(i / 20) * 2.0f) +
             R"(], "static": true, "components": [{"type": "BoxCollider", "fields": {"size": [2, 1, 2]}}]},)";
    for (int i = 0; i < 80; ++i)
        s += R"({"name": "Zone", "position": [)" + at(float(i % 10) * 4.0f, 1.0f, float(i / 10) * 5.0f) +
             R"(], "components": [{"type": "BoxCollider", "fields": {"size": [3, 2, 3], "is_trigger": true}}]},)";
    s += R"({"name": "Player", "position": [1, 0.1, 1], "components": [{"type": "CharacterController"}]},)";
    s += R"({"name": "Sensors", "position": [6, 0.5, 6], "components": [{"type": "Rigidbody", "fields": {"is_kinematic": true, "use_gravity": false}}], "children": [)";
    for (int i = 0; i < 8; ++i) {
        float a = float(i) * 0.785398f;
        s += std::string(i ? "," : "") + R"({"name": "Sensor", "position": [)" + at(0.4f * std::cos(a), 0.0f, 0.4f * std::sin(a)) +
             R"(], "components": [{"type": "BoxCollider", "fields": {"size": [0.3, 1.2, 0.3], "is_trigger": true}}]})";
    }
    return s + "]}]}";
}

void BM_FrameStillTriggers(benchmark::State& state) {
    log::set_console(false);
    World w;
    if (!w.scenes().load_scene_from_string("still", still_triggers_json())) {
        state.SkipWithError("the scene does not load");
        return;
    }
    for (int i = 0; i < 10; ++i) w.step(kStep);
    for (auto _ : state) w.step(kStep);
}
BENCHMARK(BM_FrameStillTriggers)->Unit(benchmark::kMicrosecond);

}  // namespace
