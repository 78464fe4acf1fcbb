// The audio system's cost per frame: the voices of a level (music, ambience and engines played flat,
// a few sources placed in the world) heard by a listener that walks and turns every frame.
#include "engine/audio/audio_system.h"
#include "engine/audio/clip.h"
#include "engine/audio/listener.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using engine::AudioSource;
using engine::Vec3;

constexpr float dt = 1.0f / 60.0f;

void BM_AudioEndFrame(benchmark::State& state) {
    engine::log::set_console(false);
    auto world = std::make_unique<engine::World>();
    auto& audio = world->system<engine::AudioSystem>();
    // Ten seconds of silence at 8 kHz, looping: every voice plays through the run.
    auto clip = engine::AudioClip::from_pcm("loop", 1, 8000, std::vector<std::int16_t>(80000, 0));
    engine::Object& head = world->create_object("Ears");
    head.add_component<engine::AudioListener>();
    const int flat = static_cast<int>(state.range(0)), placed = static_cast<int>(state.range(1));
    for (int i = 0; i < flat + placed; ++i) {
        engine::Object& o = world->create_object("Source" + std::to_string(i));
        o.transform().set_position(Vec3(static_cast<float>(i), 0, 4));
        AudioSource& s = o.add_component<AudioSource>();
        s.play_on_awake = false;
        s.loop = true;
        s.spatial_blend = i < flat ? 0.0f : 1.0f;
        s.set_clip(clip);
        s.play();
    }
    float t = 0;
    for (auto _ : state) {
        t += dt;
        head.transform().set_position(Vec3(t, 0, 0));
        head.transform().set_euler_angles(Vec3(0, t * 10, 0));
        audio.end_frame();
    }
    benchmark::DoNotOptimize(audio.recorded().size());
    state.SetItemsProcessed(state.iterations() * (flat + placed));
}
BENCHMARK(BM_AudioEndFrame)->Args({6, 0})->Args({6, 2})->Args({0, 8});

}  // namespace
