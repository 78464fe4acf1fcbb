/*
 * Puts the process-wide engine settings and the current store into a known state around each test,
 * and gives tests short ways to read and drive the live scene. The lookups build on one another:
 * find walks the tree with find_in, get turns a miss into an exception, and comp, text, shown and
 * click rest on get. The fixture owns the store while the engine is only handed a pointer to it,
 * so a swap has to clear that pointer first.
 */
#pragma once
// A headless world with a fresh store, the class-wide save state cleared, and lookups of scene
// objects by name that also find inactive ones.
#include "engine/audio/listener.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/platform/language.h"
#include "engine/render/environment.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "shell/save_state.h"
#include "support/world_fixture.h"

#include <filesystem>
#include <memory>
#include <string>

namespace flow_test {

// Depth first, parent before children: with duplicate names the first in tree order wins.
inline engine::Object* find_in(engine::Object& o, const std::string& name) {
    if (o.scene_id() == name || o.name() == name) return &o;
    for (engine::Transform* c : o.transform().children())
        if (engine::Object* f = find_in(c->object(), name)) return f;
    return nullptr;
}

class FlowTest : public test::WorldTest {
protected:
    void SetUp() override {
        use_store(":memory:");
        game::SaveLoad::reset_defaults();
        engine::clear_language_override();
        engine::AudioListener::reset_global_state();
        engine::Random::seed(77);
        engine::Quality::set_level(3);
        engine::Render::set_target_frame_rate(60);
        test::WorldTest::SetUp();
    }
    void TearDown() override {
        // The base takes its world down while the store is still current; the store goes
        // afterwards.
        test::WorldTest::TearDown();
        engine::Store::set_current(nullptr);
        store.reset();
        engine::clear_language_override();
        engine::AudioListener::reset_global_state();
    }

    // The old store is closed before the new one opens, so reopening the same path reads what
    // really reached the file. The path ":memory:" is SQLite's name for a database without a file.
    void use_store(const std::filesystem::path& p) {
        engine::Store::set_current(nullptr);
        store.reset();
        store = std::make_unique<engine::Store>(p);
        engine::Store::set_current(store.get());
    }
    engine::Store& kv() { return *store; }

    bool open(const std::string& scene) { return world->scenes().load_scene_now(scene); }
    std::string scene() const { return world->scenes().active_scene_name(); }

    // Any object of the active scene (inactive ones too), by scene id or name.
    engine::Object* find(const std::string& name) const {
        engine::Scene* s = world->scenes().active_scene();
        if (!s) return nullptr;
        for (engine::Object* r : s->root_objects())
            if (engine::Object* f = find_in(*r, name)) return f;
        return nullptr;
    }
    // Throws on a miss, which gtest reports as a failure, so callers need no null check.
    engine::Object& get(const std::string& name) const {
        engine::Object* o = find(name);
        if (!o) throw std::runtime_error("no object " + name);
        return *o;
    }
    template <class T> T& comp(const std::string& name) const {
        T* c = get(name).get_component<T>();
        if (!c) throw std::runtime_error("no component on " + name);
        return *c;
    }
    std::string text(const std::string& name) const { return comp<engine::Text>(name).text; }
    bool shown(const std::string& name) const { return get(name).active_in_hierarchy(); }
    // Runs the handlers directly, with no pointer input, so it also works on a button that is
    // hidden.
    void click(const std::string& button) { comp<engine::Button>(button).on_click.invoke(); }

    // Steps until the active scene is `name` or `seconds` pass; the frames it took, -1 if never.
    int until_scene(const std::string& name, float seconds, float dt = 1.0f / 60.0f) {
        // Rounds to the nearest frame: 3 s at 1/60 gives 180 even if the division lands just
        // below.
        int frames = static_cast<int>(seconds / dt + 0.5f);
        for (int i = 1; i <= frames; ++i) {
            step(1, dt);
            // Checked after the step, so success is at least 1 and callers can test for a result
            // above 0.
            if (scene() == name) return i;
        }
        return -1;
    }

    std::unique_ptr<engine::Store> store;
};

}  // namespace flow_test
