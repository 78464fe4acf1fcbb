#pragma once
// A headless world stepped with a fixed delta, and a log capture cleared per test.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

namespace test {

class WorldTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_console(false);
        engine::log::clear_captured();
        world = std::make_unique<engine::World>();
    }
    void TearDown() override {
        world.reset();
        engine::Time::set_time_scale(1.0f);
    }
    // Frames of `dt` seconds each.
    void step(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) world->step(dt);
    }
    // Steps until `seconds` of unscaled time have passed.
    void run_for(float seconds, float dt = 1.0f / 60.0f) {
        int frames = static_cast<int>(seconds / dt + 0.5f);
        step(frames, dt);
    }
    bool load(const std::string& json) { return world->scenes().load_scene_from_string("test", json); }

    // A press and release of the primary button at screen point `at`, a frame each.
    void tap_at(engine::Vec2 at) {
        auto& in = world->system<engine::InputSystem>();
        in.mouse_move(at);
        in.mouse_button_event(0, true);
        step();
        in.mouse_button_event(0, false);
        step();
    }
    // A drag of the primary button to the left over a few frames (the grab's escape).
    void swipe_left() {
        auto& in = world->system<engine::InputSystem>();
        in.mouse_move({900, 360});
        in.mouse_button_event(0, true);
        step();
        for (int k = 1; k <= 4; ++k) {
            in.mouse_move({900.0f - 120.0f * k, 360});
            step();
        }
        in.mouse_button_event(0, false);
        step();
    }

    std::unique_ptr<engine::World> world;
};

}  // namespace test
