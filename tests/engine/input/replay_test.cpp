#include "engine/input/replay.h"

#include "engine/input/input.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace engine {
namespace {

using K = ReplayCommand::Kind;

TEST(ReplayParse, EveryCommandForm) {
    struct Case {
        const char* line;
        K kind;
        double time;
        int id;
        Vec2 position;
        const char* text;
    };
    const Case cases[] = {
        {"0.5  tap 640 360", K::tap, 0.5, 0, {640, 360}, ""},
        {"1 touch-down 1 100 200", K::touch_down, 1.0, 1, {100, 200}, ""},
        {"1.1 touch-move 1 150.5 -2", K::touch_move, 1.1, 1, {150.5f, -2}, ""},
        {"1.2 touch-up 3", K::touch_up, 1.2, 3, {0, 0}, ""},
        {"2.0 mouse-move 640 360", K::mouse_move, 2.0, 0, {640, 360}, ""},
        {"2.0 mouse-down 0", K::mouse_down, 2.0, 0, {0, 0}, ""},
        {"2.1 mouse-up 1", K::mouse_up, 2.1, 1, {0, 0}, ""},
        {"2.5 key-down w", K::key_down, 2.5, 0, {0, 0}, "w"},
        {"2.5 key-down Left Shift", K::key_down, 2.5, 0, {0, 0}, "left shift"},
        {"2.5 key-up \"left ctrl\"", K::key_up, 2.5, 0, {0, 0}, "left ctrl"},
        {"3.5 click-text \"PLAY\"", K::click_text, 3.5, 0, {0, 0}, "PLAY"},
        {"3.5 click-text \"SAY \\\"HI\\\" # NOW\"", K::click_text, 3.5, 0, {0, 0}, "SAY \"HI\" # NOW"},
        {"4 expect-scene nivel-1", K::expect_scene, 4.0, 0, {0, 0}, "nivel-1"},
        {"4 expect-text \"SAVING...\"", K::expect_text, 4.0, 0, {0, 0}, "SAVING..."},
        {"5 screenshot out/shot.png", K::screenshot, 5.0, 0, {0, 0}, "out/shot.png"},
        {"6 quit", K::quit, 6.0, 0, {0, 0}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReplayScript s = parse_replay(c.line);
        ASSERT_TRUE(s.ok()) << s.error;
        ASSERT_EQ(s.commands.size(), 1u);
        const ReplayCommand& r = s.commands[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_DOUBLE_EQ(r.time, c.time);
        EXPECT_EQ(r.id, c.id);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.text, c.text);
        EXPECT_EQ(r.line, 1);
    }
}

TEST(ReplayParse, CommentsBlankLinesAndLineEndings) {
    ReplayScript s = parse_replay(
        "# a whole-line comment\r\n"
        "\n"
        "   \t  \n"
        "0.5 tap 10 20   # trailing comment\r\n"
        "\n"
        "1.0 quit#right after\n");
    ASSERT_TRUE(s.ok()) << s.error;
    ASSERT_EQ(s.commands.size(), 2u);
    EXPECT_EQ(s.commands[0].line, 4);
    EXPECT_EQ(s.commands[0].source, "0.5 tap 10 20");
    EXPECT_EQ(s.commands[1].line, 6);
    EXPECT_EQ(s.commands[1].kind, K::quit);
    EXPECT_TRUE(parse_replay("").ok());
}

TEST(ReplayParse, MalformedLinesNameTheirLine) {
    struct Case {
        const char* text;
        int line;
        const char* why;
    };
    const Case cases[] = {
        {"0 quit\n1 jump 3", 2, "unknown command \"jump\""},
        {"0.5 tap 1x 2", 1, "bad coordinates"},
        {"0.5 tap 10", 1, "tap takes X Y"},
        {"0.5 tap 10 20 30", 1, "tap takes X Y"},
        {"# c\n1 click-text \"PLAY", 2, "missing closing quote"},
        {"1 click-text PLAY", 1, "one quoted string"},
        {"1 click-text \"A\"B", 1, "text after a closing quote"},
        {"1 expect-scene me\"nu", 1, "stray quote"},
        {"2 key-down w\n1 key-up w", 2, "time goes backwards"},
        {"-1 quit", 1, "bad time"},
        {"soon quit", 1, "bad time"},
        {"nan quit", 1, "bad time"},
        {"1", 1, "missing command"},
        {"1 mouse-down 5", 1, "bad mouse button"},
        {"1 touch-down x 1 2", 1, "bad finger id"},
        {"1 touch-up -1", 1, "bad finger id"},
        {"1 key-down", 1, "key name"},
        {"1 expect-scene", 1, "a scene name"},
        {"1 screenshot a b", 1, "a file path"},
        {"1 quit now", 1, "no arguments"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReplayScript s = parse_replay(c.text);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error_line, c.line);
        EXPECT_NE(s.error.find(c.why), std::string::npos) << s.error;
        EXPECT_TRUE(s.commands.empty());
    }
    // Equal times are fine.
    EXPECT_TRUE(parse_replay("1 key-down w\n1 key-up w").ok());
}

TEST(ReplayFile, OnlyARegularFileOfAtMostSixteenMegabytesIsRead) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("candlelight-replay-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / "ok.replay") << "0.5 expect-scene menu\n1 quit\n";
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);  // opening it would block for ever
    std::ofstream(dir / "big.replay").put('#');
    fs::resize_file(dir / "big.replay", max_replay_bytes + 1);  // sparse: costs no disk
    std::ofstream(dir / "limit.replay") << std::string(max_replay_bytes - 8, '#') << "\n1 quit\n";
    struct Case {
        fs::path file;
        const char* why;  // empty: reads
    };
    const Case cases[] = {
        {dir / "ok.replay", ""},
        {dir / "limit.replay", ""},
        {"/dev/zero", "not a regular file"},
        {dir / "pipe", "not a regular file"},
        {dir, "not a regular file"},
        {dir / "big.replay", "larger than 16 MB"},
        {dir / "missing.replay", "cannot read"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.string());
        ReplayScript s = load_replay_file(c.file);
        if (*c.why == 0) {
            EXPECT_TRUE(s.ok()) << s.error;
            EXPECT_FALSE(s.commands.empty());
        } else {
            EXPECT_FALSE(s.ok());
            EXPECT_TRUE(s.commands.empty());
            EXPECT_NE(s.error.find(c.why), std::string::npos) << s.error;
            EXPECT_NE(s.error.find(c.file.string()), std::string::npos) << s.error;
        }
    }
    fs::remove_all(dir);
}

class ReplayTest : public test::WorldTest {
protected:
    void TearDown() override {
        ui_text_locator() = nullptr;
        screenshot_hook() = nullptr;
        WorldTest::TearDown();
    }
    void play(const char* text) {
        ReplayScript s = parse_replay(text);
        ASSERT_TRUE(s.ok()) << s.error;
        world->system<ReplayPlayer>().play(std::move(s));
    }
    InputSystem& in() { return world->system<InputSystem>(); }
};

TEST_F(ReplayTest, AMalformedScriptEndsTheRunWithCodeTwoBeforeTheFirstFrame) {
    world->system<ReplayPlayer>().play(parse_replay("0 key-down w\n\n0.2 hop"));
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 2);
    EXPECT_TRUE(log::contains("line 3", log::Level::error));
    EXPECT_TRUE(log::contains("unknown command \"hop\"", log::Level::error));
    step();
    EXPECT_FALSE(Input::get_key("w"));  // nothing of it plays
}

TEST_F(ReplayTest, AKeyLandsOnTheFrameWhoseUnscaledTimeReachesIt) {
    Time::set_time_scale(0.25f);  // the script runs on unscaled time
    play("0.5 key-down w\n1.0 key-up w");
    step(29);
    EXPECT_LT(Time::unscaled_time(), 0.5f);
    EXPECT_FALSE(Input::get_key("w"));
    step();
    EXPECT_NEAR(Time::unscaled_time(), 0.5f, 1e-4f);
    EXPECT_TRUE(Input::get_key_down("w"));
    step(29);
    EXPECT_TRUE(Input::get_key("w"));
    step();
    EXPECT_TRUE(Input::get_key_up("w"));
    EXPECT_TRUE(world->system<ReplayPlayer>().finished());
}

TEST_F(ReplayTest, InputCommandsReachTheInputSystem) {
    play("0 mouse-move 300 200\n"
         "0 mouse-down 1\n"
         "0 touch-down 2 10 10\n"
         "0.1 touch-move 2 20 15\n"
         "0.1 mouse-up 1\n"
         "0.2 touch-up 2\n");
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(10, 10));  // the finger drives the pointer
    EXPECT_TRUE(Input::get_mouse_button_down(1));
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).finger_id, 2);
    step(5);  // frame 6: 0.1 s
    EXPECT_TRUE(Input::get_mouse_button_up(1));
    EXPECT_EQ(Input::get_touch(0).position, Vec2(20, 15));
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::moved);
    step(6);  // frame 12: 0.2 s
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::ended);
}

TEST_F(ReplayTest, TapIsADownThenAnUpOnTheNextFrame) {
    play("0.05 tap 640 360");
    step(2);
    EXPECT_EQ(Input::touch_count(), 0);
    step();
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::began);
    EXPECT_EQ(Input::get_touch(0).position, Vec2(640, 360));
    EXPECT_TRUE(Input::get_mouse_button_down(0));
    EXPECT_EQ(Input::mouse_position(), Vec2(640, 360));
    step();
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::ended);
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    step();
    EXPECT_EQ(Input::touch_count(), 0);
}

TEST_F(ReplayTest, ExpectScenePassesOnTheActiveSceneAndFailsWithCodeThree) {
    ASSERT_TRUE(load(R"({"objects": [{"id": "a", "name": "A"}]})"));  // named "test"
    play("0.1 expect-scene test\n0.2 key-down w\n0.3 expect-scene nivel-1\n0.4 key-down e");
    run_for(0.2f);
    EXPECT_FALSE(world->quit_requested());
    EXPECT_TRUE(Input::get_key("w"));
    run_for(0.1f);
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("line 3: \"0.3 expect-scene nivel-1\" failed", log::Level::error));
    EXPECT_TRUE(log::contains("\"test\"", log::Level::error));
    run_for(0.2f);
    EXPECT_FALSE(Input::get_key("e"));  // nothing runs after a failure
}

TEST_F(ReplayTest, TextCommandsWithoutTheUiFailClearly) {
    for (const char* script : {"0 click-text \"PLAY\"", "0 expect-text \"PLAY\""}) {
        SCOPED_TRACE(script);
        world.reset();
        world = std::make_unique<World>();
        ui_text_locator() = nullptr;  // as in a build without the UI system
        log::clear_captured();
        play(script);
        step();
        EXPECT_EQ(world->exit_code(), 3);
        EXPECT_TRUE(world->quit_requested());
        std::string line(script);
        std::string cmd = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_TRUE(log::contains(cmd + " needs the UI system", log::Level::error)) << cmd;
        EXPECT_TRUE(log::contains("line 1", log::Level::error));
    }
}

TEST_F(ReplayTest, ClickTextPressesAndReleasesAtTheLocatedText) {
    std::vector<std::string> asked;
    ui_text_locator() = [&](std::string_view text) -> std::optional<Vec2> {
        asked.emplace_back(text);
        if (text == "PLAY") return Vec2(320, 180);
        return std::nullopt;
    };
    play("0 mouse-move 5 5\n0.1 click-text \"PLAY\"\n0.2 expect-text \"PLAY\"\n0.3 click-text \"QUIT\"");
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(5, 5));
    step(4);
    EXPECT_FALSE(Input::get_mouse_button(0));
    step();  // frame 6: 0.1 s
    EXPECT_EQ(Input::mouse_position(), Vec2(320, 180));
    EXPECT_TRUE(Input::get_mouse_button_down(0));
    step();
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    EXPECT_EQ(Input::mouse_position(), Vec2(320, 180));
    step(5);  // frame 12: 0.2 s
    EXPECT_FALSE(world->quit_requested());
    step(6);  // frame 18: 0.3 s
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("line 4", log::Level::error));
    EXPECT_TRUE(log::contains("no visible, active UI text shows \"QUIT\"", log::Level::error));
    EXPECT_EQ(asked, (std::vector<std::string>{"PLAY", "PLAY", "QUIT"}));
}

TEST_F(ReplayTest, ClickTextOnATouchPlatformTaps) {
    in().set_touch_platform(true);
    ui_text_locator() = [](std::string_view) -> std::optional<Vec2> { return Vec2(100, 50); };
    play("0 click-text \"OK\"");
    step();
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).position, Vec2(100, 50));
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::began);
    EXPECT_TRUE(Input::get_mouse_button_down(0));
    step();
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::ended);
}

TEST_F(ReplayTest, ScreenshotUsesTheHookOrLogsThatNothingIsWritten) {
    play("0 screenshot first.png\n0.1 screenshot second.png");
    step();
    EXPECT_TRUE(log::contains("first.png: no renderer, nothing written"));
    std::vector<std::string> shots;
    screenshot_hook() = [&](const std::string& path) {
        shots.push_back(path);
        return true;
    };
    run_for(0.1f);
    EXPECT_EQ(shots, std::vector<std::string>{"second.png"});
    EXPECT_FALSE(world->quit_requested());
}

TEST_F(ReplayTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    screenshot_hook() = [](const std::string&) { return false; };
    play("0 screenshot /no/such/dir/shot.png\n0.1 quit");
    run_for(0.2f);
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("could not write /no/such/dir/shot.png", log::Level::error));
    EXPECT_FALSE(log::contains("line 2: quit"));
}

TEST_F(ReplayTest, QuitEndsTheRunWithCodeZeroAndNothingAfterItRuns) {
    play("0.1 quit\n0.1 key-down w");
    run_for(0.1f);
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 0);
    EXPECT_FALSE(Input::get_key("w"));
}

}  // namespace
}  // namespace engine
