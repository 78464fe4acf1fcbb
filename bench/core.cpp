// Frame loop, messages and scene loading.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/json_read.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"

#include <benchmark/benchmark.h>

using namespace engine;

namespace {

// Carries the three kinds of work timed below: update for the frame loop, Loop for routines and
// Hit for messages. Its one registered field gives scene loading something to fill in.
struct Spinner : Behaviour {
    float angle = 0;
    int hits = 0;
    void update() override { angle += Time::delta() * 10.0f; }
    void Hit() { ++hits; }
    // Does not finish by itself: each resume adds 1 and suspends until the next frame. Without the
    // co_await the loop would never give control back.
    Routine Loop() {
        for (;;) {
            angle += 1.0f;
            co_await next_frame();
        }
    }
};
// The scene texts below refer to Spinner and angle by these strings, and send_message finds Hit by
// its own, so a rename has to be made in both places.
ENGINE_COMPONENT(Spinner, Behaviour, [](auto& t) { t.field("angle", &Spinner::angle).method("Hit", &Spinner::Hit); });

// A component that is no behaviour, as most of a real scene's are (colliders, renderers...).
struct Marker : Component {
    int kind = 0;
};
ENGINE_COMPONENT(Marker, Component, [](auto& t) { t.field("kind", &Marker::kind); });

void BM_Frame2000Behaviours500Routines(benchmark::State& state) {
    log::set_console(false);
    World w;
    std::vector<Spinner*> s;
    for (int i = 0; i < 2000; ++i) s.push_back(&w.create_object("o" + std::to_string(i)).add_component<Spinner>());
    // The first 500 spinners run a routine as well as their update; the other 1500 only update.
    for (int i = 0; i < 500; ++i) s[static_cast<std::size_t>(i)]->start_routine(s[static_cast<std::size_t>(i)]->Loop());
    // One untimed step takes the first-frame work out of the measurement.
    w.step(1.0f / 60);
    for (auto _ : state) w.step(1.0f / 60);
}
BENCHMARK(BM_Frame2000Behaviours500Routines)->Unit(benchmark::kMicrosecond);

void BM_SendMessage(benchmark::State& state) {
    log::set_console(false);
    World w;
    auto& o = w.create_object("o");
    o.add_component<Spinner>();
    for (auto _ : state) benchmark::DoNotOptimize(o.send_message("Hit"));
}
BENCHMARK(BM_SendMessage);

// Builds a scene of n objects with distinct ids, o0, o1 and so on, each with one Spinner. With n =
// 0 the result is still valid JSON, an empty list.
std::string scene_json(int n) {
    std::string s = R"({"objects": [)";
    for (int i = 0; i < n; ++i) {
        if (i) s += ",";
        s += R"({"id": "o)" + std::to_string(i) + R"(", "name": "Object", "position": [1, 2, 3], "rotation": [0, 90, 0],)"
             R"( "components": [{"type": "Spinner", "fields": {"angle": 1.5}}]})";
    }
    return s + "]}";
}

void BM_LoadScene2000Objects(benchmark::State& state) {
    log::set_console(false);
    World w;
    // Built once outside the loop, so making the text is not timed, while parsing it is.
    std::string json = scene_json(2000);
    for (auto _ : state) {
        // From the second iteration on, each load replaces the scene of the one before, so the
        // figure includes clearing away its 2000 objects.
        w.scenes().load_scene_from_string("bench", json);
        w.step(1.0f / 60);
    }
}
BENCHMARK(BM_LoadScene2000Objects)->Unit(benchmark::kMillisecond);

// Three plain components to each behaviour, the mix of a level.
void BM_LoadScene2000ObjectsMixed(benchmark::State& state) {
    log::set_console(false);
    World w;
    std::string s = R"({"objects": [)";
    for (int i = 0; i < 2000; ++i) {
        if (i) s += ",";
        // Four components per object make 8000 in all, of which 2000 are behaviours.
        s += R"({"name": "Object", "components": [{"type": "Marker"}, {"type": "Marker"}, {"type": "Marker"},)"
             R"( {"type": "Spinner"}]})";
    }
    s += "]}";
    for (auto _ : state) {
        w.scenes().load_scene_from_string("bench", s);
        w.step(1.0f / 60);
    }
}
BENCHMARK(BM_LoadScene2000ObjectsMixed)->Unit(benchmark::kMillisecond);

// The biggest scene file read into a document (parsed and built; freeing it is not timed).
void BM_ReadJsonNivel1(benchmark::State& state) {
    std::string text;
    if (!read_text_file(std::filesystem::path(CANDLELIGHT_SOURCE_ASSETS) / "scenes" / "nivel-1.json", text)) {
        state.SkipWithError("no nivel-1.json");
        return;
    }
    for (auto _ : state) {
        Json doc = read_json(text);
        benchmark::DoNotOptimize(doc.size());
        state.PauseTiming();  // a load frees it on a thread of its own
        // Emptied while the clock is stopped; otherwise the destructor at the end of the loop body
        // would free the document after timing resumes.
        doc = Json();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ReadJsonNivel1)->Unit(benchmark::kMillisecond);

// The same document built from the parsed text on 1-4 threads, the asking one lending a hand.
void BM_BuildJsonNivel1Split(benchmark::State& state) {
    std::string text;
    if (!read_text_file(std::filesystem::path(CANDLELIGHT_SOURCE_ASSETS) / "scenes" / "nivel-1.json", text)) {
        state.SkipWithError("no nivel-1.json");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        JsonReading reading;
        // Parsing comes first and untimed, since start_build works from the parsed text; only the
        // build and the take that collects the document are measured.
        reading.parse(text);
        state.ResumeTiming();
        reading.start_build(static_cast<unsigned>(state.range(0)));
        Json doc = reading.take();
        benchmark::DoNotOptimize(doc.size());
        state.PauseTiming();
        doc = Json();
        state.ResumeTiming();
    }
}
// Wall-clock time is needed because the default CPU time covers the benchmark's own thread and
// would miss work done on the helpers.
BENCHMARK(BM_BuildJsonNivel1Split)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
