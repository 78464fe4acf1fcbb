#pragma once
// Whole levels played in-process from replay scripts: a headless world with the ad service pumped
// before each frame (and its covering panel, so "ADVERTISEMENT" can be waited for), a store file
// that survives between runs as the game's would, and the scripts kept under replays/.
#include "game/ads/ads_fixture.h"

#include "engine/input/replay.h"
#include "engine/platform/ad_cover.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace level_test {

// A script kept beside the tests, read when the test runs (found from the source tree's assets
// directory, which the tests are given, or from where this file was compiled).
inline std::string replay_file(const std::string& name) {
    std::filesystem::path path = std::filesystem::path(__FILE__).parent_path() / "replays" / name;
    if (!std::filesystem::exists(path))
        if (const char* assets = std::getenv("CANDLELIGHT_ASSETS"))
            path = std::filesystem::path(assets).parent_path() / "tests" / "game" / "levels" / "replays" / name;
    // Run by hand from somewhere in the build tree: the source tree is above it.
    for (auto d = std::filesystem::current_path(); !std::filesystem::exists(path) && d.has_relative_path();
         d = d.parent_path())
        if (std::filesystem::exists(d / "tests" / "game" / "levels" / "replays" / name))
            path = d / "tests" / "game" / "levels" / "replays" / name;
    std::ifstream in(path);
    EXPECT_TRUE(in) << "no replay " << path;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class LevelRun : public ads_test::AdsTest {
protected:
    void SetUp() override {
        ads_test::AdsTest::SetUp();
        // A level plays in far less real time than it would on a phone: the ads load at once.
        service->set_load_delay(0.0);
        dir = std::filesystem::temp_directory_path() /
              ("candlelight-levels-" + std::to_string(::getpid()) + "-" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        fresh_world();
    }
    void TearDown() override {
        ads_test::AdsTest::TearDown();
        std::filesystem::remove_all(dir);
    }

    // A new run of the game: the store reopened from its file, the class-wide state cleared.
    void fresh_world() {
        world.reset();
        use_store(dir / "store.sqlite3");
        game::SaveLoad::reset_defaults();
        game::ManageEvent::evento.reset();
        game::Publicidad::instacia.reset();
        world = std::make_unique<engine::World>();
        engine::AdCover::create(*world, *service);
    }

    // Plays `script` from scene `start` until it quits or `max_seconds` pass; its exit code.
    int play(const std::string& start, const std::string& script, float max_seconds) {
        EXPECT_TRUE(open(start));
        return run(script, max_seconds);
    }
    // Plays `script` in the scene as it stands.
    int run(const std::string& script, float max_seconds) {
        auto parsed = engine::parse_replay(script);
        EXPECT_TRUE(parsed.ok()) << "line " << parsed.error_line << ": " << parsed.error;
        if (!parsed.ok()) return -1;
        world->system<engine::ReplayPlayer>().play(std::move(parsed));
        const int frames = static_cast<int>(max_seconds * 60.0f);
        for (int i = 0; i < frames && !world->quit_requested(); ++i) tick();
        EXPECT_TRUE(world->quit_requested()) << "the script runs to its quit";
        return world->exit_code();
    }

    // The replay's log lines that say why a run failed.
    std::string replay_errors() const {
        std::string out;
        for (const auto& l : engine::log::captured())
            if (l.level == engine::log::Level::error) out += l.text + "\n";
        return out;
    }

    engine::Vec3 player_at() const { return get("player").transform().position(); }

    // Into `scene` as a saved game at `checkpoint` of `level` starts it (the ads' consent answered,
    // the tutorial done; `idioma` the stored language unless negative), then `settle` seconds.
    void arrive_at(const std::string& scene, int level, int checkpoint, float settle, int idioma = -1) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", level);
        kv().set_int("juego", checkpoint);
        kv().set_int("tutorial", 1);
        if (idioma >= 0) kv().set_int("idioma", idioma);
        kv().save();
        ASSERT_TRUE(open(scene));
        run_for(settle);
    }

    std::filesystem::path dir;
};

}  // namespace level_test
