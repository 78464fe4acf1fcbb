#pragma once
// A headless world stepped with a fixed delta, and a log capture cleared per test.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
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

    std::unique_ptr<engine::World> world;
};

}  // namespace test
