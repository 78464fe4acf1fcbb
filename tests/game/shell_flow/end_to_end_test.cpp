// The game played from outside: scripted input from the menu into the first level and back.
#include "flow_fixture.h"

#include "engine/input/replay.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using flow_test::FlowTest;

class EndToEnd : public FlowTest {
protected:
    // Plays the script in a fresh world from the menu, as a new run of the game would.
    int play(const std::string& script, float max_seconds) {
        world.reset();
        use_store(store_path);  // reopened: only what was flushed survives
        game::SaveLoad::reset_defaults();
        world = std::make_unique<engine::World>();
        auto parsed = engine::parse_replay(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_TRUE(open("menu"));
        world->system<engine::ReplayPlayer>().play(std::move(parsed));
        int frames = static_cast<int>(max_seconds * 60.0f);
        for (int i = 0; i < frames && !world->quit_requested(); ++i) step(1);
        EXPECT_TRUE(world->quit_requested()) << "the script runs to its quit";
        return world->exit_code();
    }
    void SetUp() override {
        FlowTest::SetUp();
        auto dir = std::filesystem::temp_directory_path() / ("candlelight-e2e-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        store_path = dir / "store.sqlite3";
    }
    std::filesystem::path store_path;
};

TEST_F(EndToEnd, NewGameReachesTheCheckpointAndLoadGameReturnsThere) {
    const std::string first = R"(
0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
3.0  expect-scene Cargando-1
9.0  expect-scene nivel-1
9.5  key-down w
12.5 key-up w
12.6 expect-text "SAVING..."
13.0 quit
)";
    EXPECT_EQ(play(first, 20.0f), 0);
    EXPECT_EQ(scene(), "nivel-1");

    const std::string second = R"(
1.0  click-text "PLAY"
1.5  click-text "LOAD GAME"
2.5  expect-scene Cargando-1
8.5  expect-scene nivel-1
9.0  quit
)";
    EXPECT_EQ(play(second, 15.0f), 0);
    EXPECT_EQ(kv().get_int("escena"), 1);
    EXPECT_EQ(kv().get_int("juego"), 1);
    engine::Vec3 at = get("player").transform().position();
    EXPECT_NEAR(at.x, 0.0f, 0.3f);
    EXPECT_NEAR(at.z, 6.0f, 0.3f) << "standing on the checkpoint's marker";
    EXPECT_EQ(find("checkpoint-1"), nullptr) << "the checkpoint already passed is gone";
}

// <build>/tests/<test> -> <build>/apps/candlelight/candlelight
std::filesystem::path game_executable() {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().parent_path() / "apps" / "candlelight" / "candlelight";
}

TEST_F(EndToEnd, TheGameExecutableSavesTheCheckpointReachedByScript) {
    auto exe = game_executable();
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "no game executable at " << exe;
    auto script = store_path.parent_path() / "new-game.replay";
    std::ofstream(script) << R"(0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
9.0  expect-scene nivel-1
9.5  key-down w
12.5 key-up w
12.6 expect-text "SAVING..."
13.0 quit
)";
    store.reset();
    engine::Store::set_current(nullptr);
    std::string cmd = "'" + exe.string() + "' --headless --replay '" + script.string() + "' --store '" +
                      store_path.string() + "' > '" + (store_path.parent_path() / "run.log").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see " << (store_path.parent_path() / "run.log");
    use_store(store_path);
    EXPECT_EQ(kv().get_int("escena"), 1);
    EXPECT_EQ(kv().get_int("juego"), 1);
    EXPECT_EQ(kv().get_int("concentimiento", -1), 1) << "kept by the store's save at exit";
}

TEST_F(EndToEnd, AFailedCheckEndsTheRunWithCodeThree) {
    const std::string script = R"(
0.5  click-text "ACCEPT"
1.0  expect-scene nivel-1
2.0  quit
)";
    EXPECT_EQ(play(script, 5.0f), 3);
}

}  // namespace
