/*
 * Builds a fresh world for a test after putting process-wide state back to known values, so
 * nothing set by an earlier test carries over. The store is installed before the base setup and
 * removed after the base teardown, so it is present for the world's whole life. Tests then create
 * objects and in-memory clips through the helpers and judge sound by the audio system's recorded
 * events.
 */
#pragma once
// A headless world with an in-memory store installed and the class-wide game state cleared.
#include "engine/audio/audio_system.h"
#include "engine/audio/clip.h"
#include "engine/audio/listener.h"
#include "engine/core/random.h"
#include "engine/platform/language.h"
#include "engine/store/store.h"
#include "shell/reward_hub.h"
#include "shell/save_state.h"
#include "support/world_fixture.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace shell_test {

class ShellTest : public test::WorldTest {
protected:
    void SetUp() override {
        store = std::make_unique<engine::Store>(":memory:");
        engine::Store::set_current(store.get());
        game::SaveLoad::reset_defaults();
        game::ManageEvent::evento.reset();
        engine::clear_language_override();
        engine::AudioListener::reset_global_state();
        engine::Random::seed(1234);
        test::WorldTest::SetUp();
    }
    void TearDown() override {
        test::WorldTest::TearDown();
        // Detached before it is freed, so the current-store pointer does not outlive the store.
        engine::Store::set_current(nullptr);
        store.reset();
        engine::clear_language_override();
        engine::AudioListener::reset_global_state();
    }

    engine::Store& kv() { return *store; }
    engine::AudioSystem& audio() { return world->system<engine::AudioSystem>(); }
    // Records of `e` for clip `clip`.
    std::vector<engine::AudioRecord> records(engine::AudioEvent e, const std::string& clip = {}) {
        std::vector<engine::AudioRecord> out;
        // An empty clip name matches any clip.
        for (const auto& r : audio().recorded())
            if (r.event == e && (clip.empty() || r.clip == clip)) out.push_back(r);
        return out;
    }
    // A clip made in memory: `seconds` long at 8 kHz.
    static std::shared_ptr<engine::AudioClip> clip(const std::string& name, float seconds = 0.5f) {
        // The sample count is truncated: the default 0.5 s gives 4000 samples.
        std::vector<std::int16_t> pcm(static_cast<std::size_t>(8000 * seconds), 1000);
        return engine::AudioClip::from_pcm(name, 1, 8000, std::move(pcm));
    }
    engine::Object& object(const std::string& name = "Object") { return world->create_object(name); }
    // Adds T with its fields set before its awake runs.
    template <class T, class F>
    T& add(engine::Object& o, F&& configure) {
        // Inactive while T is added, so its awake waits for the restore below; an object that was
        // inactive stays so.
        bool was = o.active_self();
        o.set_active(false);
        T& c = o.add_component<T>();
        configure(c);
        o.set_active(was);
        return c;
    }

    std::unique_ptr<engine::Store> store;
};

}  // namespace shell_test
