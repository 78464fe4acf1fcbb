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

// Gives each test a store file on disk, so that several runs of the game in one test share saved
// data. The process id in the directory name keeps test processes that run side by side apart.
class EndToEnd : public FlowTest {
protected:
    // Plays the script in a fresh world from the menu, as a new run of the game would.
    int play(const std::string& script, float max_seconds) {
        // The old world goes before its store, so nothing in it can outlive the store it uses.
        world.reset();
        use_store(store_path);  // reopened: only what was flushed survives
        // SaveLoad's state is class-wide and survives the world. Without this reset a second run
        // could pass on values left in memory instead of those read back from the file.
        game::SaveLoad::reset_defaults();
        world = std::make_unique<engine::World>();
        auto parsed = engine::parse_replay(script);
        // The function returns a value, so gtest's fatal ASSERT macros cannot be used here; a
        // failed parse or open is recorded and the run goes on.
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_TRUE(open("menu"));
        world->system<engine::ReplayPlayer>().play(std::move(parsed));
        // A cap in frames, not a duration: 70 s allows 4200 frames, and the loop stops early once
        // the script quits.
        int frames = static_cast<int>(max_seconds * 60.0f);
        for (int i = 0; i < frames && !world->quit_requested(); ++i) step(1);
        EXPECT_TRUE(world->quit_requested()) << "the script runs to its quit";
        return world->exit_code();
    }
    void SetUp() override {
        FlowTest::SetUp();
        auto dir = std::filesystem::temp_directory_path() / ("candlelight-e2e-" + std::to_string(::getpid()));
        // Nothing deletes the directory after a test, and process ids are reused, so an earlier
        // run's store could still lie here.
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
+0   wait-scene nivel-1 10
+0   wait-text "SAVING..." 45
+0.5 quit
)";
    EXPECT_EQ(play(first, 70.0f), 0);
    EXPECT_EQ(scene(), "nivel-1");

    const std::string second = R"(
1.0  click-text "PLAY"
1.5  click-text "LOAD GAME"
2.5  expect-scene Cargando-1
8.5  expect-scene nivel-1
9.0  quit
)";
    EXPECT_EQ(play(second, 15.0f), 0);
    // kv() is now the store that the second play() reopened from the file.
    EXPECT_EQ(kv().get_int("escena"), 1);
    EXPECT_EQ(kv().get_int("juego"), 1);
    engine::Vec3 at = get("player").transform().position();
    EXPECT_NEAR(at.x, -16.485f, 0.3f);
    EXPECT_NEAR(at.z, 370.70f, 0.3f) << "beside the parked car";
    EXPECT_EQ(find("auto"), nullptr) << "the ride is over: its car is gone";
    EXPECT_TRUE(shown("auto-final"));
}

// <build>/tests/<test> -> <build>/apps/candlelight/candlelight
std::filesystem::path game_executable() {
    std::error_code ec;
    // Linux's link to the running binary. If it can't be read, the empty path makes the caller's
    // exists() check fail, and the test is skipped.
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().parent_path() / "apps" / "candlelight" / "candlelight";
}

TEST_F(EndToEnd, TheGameExecutableSavesTheCheckpointReachedByScript) {
    auto exe = game_executable();
    if (!std::filesystem::exists(exe)) GTEST_SKIP() << "no game executable at " << exe;
    auto script = store_path.parent_path() / "new-game.replay";
    // The stream is a temporary, closed at the end of this statement, so the whole script is on
    // disk before the child starts.
    std::ofstream(script) << R"(0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
+0   wait-scene nivel-1 10
+0   wait-text "SAVING..." 45
+0.5 quit
)";
    // The child opens the store file itself; this process opens it only after the child has
    // exited.
    store.reset();
    engine::Store::set_current(nullptr);
    std::string cmd = "'" + exe.string() + "' --headless --replay '" + script.string() + "' --store '" +
                      store_path.string() + "' > '" + (store_path.parent_path() / "run.log").string() + "' 2>&1";
    int status = std::system(cmd.c_str());
    // std::system returns a wait status, not an exit code: WEXITSTATUS has a meaning only once
    // WIFEXITED holds.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "see " << (store_path.parent_path() / "run.log");
    use_store(store_path);
    EXPECT_EQ(kv().get_int("escena"), 1);
    EXPECT_EQ(kv().get_int("juego"), 1);
    // The fallback of -1 tells a missing key from a stored 0, which is what a refusal writes.
    EXPECT_EQ(kv().get_int("concentimiento", -1), 1) << "kept by the store's save at exit";
}

// Nothing clicks through to a level, so the scene check at 1.0 s fails. The run must still end by
// a quit request, as play() checks that too.
TEST_F(EndToEnd, AFailedCheckEndsTheRunWithCodeThree) {
    const std::string script = R"(
0.5  click-text "ACCEPT"
1.0  expect-scene nivel-1
2.0  quit
)";
    EXPECT_EQ(play(script, 5.0f), 3);
}

// Every language is chosen from the settings page's list with clicks, as a player would: the list
// fits the screen, so the last three are within reach too, and each choice relabels the page.
TEST_F(EndToEnd, AllNineLanguagesAreChosenThroughTheList) {
    const char* names[] = {"ENGLISH", "ESPAÑOL", "РУССКИЙ", "PORTUGUÊS", "DEUTSCH", "ITALIANO", "FRANÇAIS", "中文",
                           "BAHASA INDONESIA"};
    // Parallel to names; the position in both is the language's stored index.
    const char* label[] = {"LANGUAGE", "IDIOMA", "ЯЗЫК", "IDIOMA", "SPRACHE", "LINGUA", "LANGUE", "语言", "BAHASA"};
    std::string script = "0.5 click-text \"ACCEPT\"\n2.5 click-text \"SETTINGS\"\n3.0 expect-text \"LANGUAGE\"\n";
    float t = 3.2f;
    int prev = 0;
    // Starts at 1 and ends at 0, so each pick differs from the language shown, and the last one
    // leads back to English.
    for (int i : {1, 2, 3, 4, 5, 6, 7, 8, 0}) {
        // The closed list shows the current language, so clicking that name opens it. The first
        // round clicks ENGLISH at 3.2 s and ESPAÑOL at 3.6 s, then looks for IDIOMA at 4.0 s.
        script += fmt::format("{:.1f} click-text \"{}\"\n", t, names[prev]);
        script += fmt::format("{:.1f} click-text \"{}\"\n", t + 0.4f, names[i]);
        script += fmt::format("{:.1f} expect-text \"{}\"\n", t + 0.8f, label[i]);
        t += 1.0f;
        prev = i;
    }
    script += fmt::format("{:.1f} quit\n", t);
    // With an empty store the menu takes its language from the system; the override makes the
    // script's first English texts hold on any machine.
    engine::set_language_override("en");
    EXPECT_EQ(play(script, t + 2.0f), 0) << "every click found its text and every label showed";
    EXPECT_EQ(kv().get_int("idioma", -1), 0) << "back to English at the end";
}

}  // namespace

