/*
 * Master volume and pause live in two process-wide variables, so they outlast any one listener,
 * while the instances only join and leave the audio system in awake and on_destroy.
 */
#include "engine/audio/listener.h"

#include "engine/audio/audio_system.h"
#include "engine/core/mathf.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace engine {

namespace {
float g_volume = 1.0f;
bool g_pause = false;
}  // namespace

ENGINE_COMPONENT(AudioListener, Component, nullptr);

float AudioListener::volume() { return g_volume; }
void AudioListener::set_volume(float v) { g_volume = mathf::clamp01(v); }
bool AudioListener::pause() { return g_pause; }

void AudioListener::set_pause(bool on) {
    // Setting the same value again does nothing; a change is stored before the current world's
    // audio system, if there is one, is told to apply it.
    if (g_pause == on) return;
    g_pause = on;
    if (World* w = World::current())
        if (auto* sys = w->find_system<AudioSystem>()) sys->apply_listener_pause();
}

void AudioListener::reset_global_state() {
    g_volume = 1.0f;
    g_pause = false;
}

void AudioListener::awake() {
    if (auto* sys = world().find_system<AudioSystem>()) sys->add(*this);
}

void AudioListener::on_destroy() {
    if (auto* sys = world().find_system<AudioSystem>()) sys->remove(*this);
}

}  // namespace engine
