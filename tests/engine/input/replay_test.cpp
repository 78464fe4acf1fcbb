/*
 * Checks the replay feature in three layers: parsing script text into timed commands, loading a
 * script from disk, and playing commands into a live world frame by frame. The parser tests
 * compare command fields or error text and need no world. The playback tests hand a script to the
 * world's ReplayPlayer, step frames of 1/60 s, then read the results from Input, the log and the
 * world's exit code, where 0 is a normal end, 2 a script that did not parse and 3 a command that
 * failed. The last group adds a small first-person view to a scene, so that look and walk commands
 * can be judged by where the camera really ends up. The text locator and the screenshot hook
 * outlive a world, so the fixture clears them after each test.
 */
#include "engine/input/replay.h"
#include "engine/core/random.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

namespace engine {
namespace {

using K = ReplayCommand::Kind;

// Each form is parsed as a whole script of its own, which is why the expected source line is 1
// throughout. Fields a command does not use must keep their zero or empty defaults, so a value
// stored in the wrong field shows up here.
TEST(ReplayParse, EveryCommandForm) {
    struct Case {
        const char* line;
        K kind;
        double time;
        int id;
        Vec2 position;
        const char* text;
    };
    // Key names come back in lower case whether quoted or bare ("Left Shift" gives "left shift"),
    // while UI text keeps its case. Inside quotes a # is text and \" is a plain quote, so neither
    // ends the argument early.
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
        // ASSERT rather than EXPECT here and on the size: commands[0] is read next and does not
        // exist after a failed parse.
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
    // The kept source is what failure messages quote, so it must have lost the comment and the
    // spaces before it.
    EXPECT_EQ(s.commands[0].source, "0.5 tap 10 20");
    EXPECT_EQ(s.commands[1].line, 6);
    EXPECT_EQ(s.commands[1].kind, K::quit);
    // A script with no commands is valid, not an error.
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
        // Matching a fragment leaves the rest of the message free to change. The whole error is
        // printed when the fragment is not found.
        EXPECT_NE(s.error.find(c.why), std::string::npos) << s.error;
        EXPECT_TRUE(s.commands.empty());
    }
    // Equal times are fine.
    EXPECT_TRUE(parse_replay("1 key-down w\n1 key-up w").ok());
}

// A leading + marks a time as relative. The parser keeps the number as written and sets a flag; it
// cannot add it up, because the command before may be a wait whose length is known only during
// play.
TEST(ReplayParse, RelativeTimesHoldsAndNearChecks) {
    struct Case {
        const char* line;
        K kind;
        double time;
        bool relative;
        const char* text;
        double timeout;
        float radius;
        bool run;
    };
    // The order of the numbers matters: in "walk-to ruta-1-3 0.8 12" the 0.8 is the radius and the
    // 12 the timeout, whereas the single number of look-at is a timeout and that of expect-near a
    // radius. A timeout of 0 is accepted.
    const Case cases[] = {
        {"+0.5 key-down w", K::key_down, 0.5, true, "w", 0, 0, false},
        {"+0 quit", K::quit, 0.0, true, "", 0, 0, false},
        {"1 wait-text \"SAVED\" 2.5", K::wait_text, 1.0, false, "SAVED", 2.5, 0, false},
        {"+1 wait-text \"A # B\" 0", K::wait_text, 1.0, true, "A # B", 0, 0, false},
        {"+0 wait-scene nivel-1 10", K::wait_scene, 0.0, true, "nivel-1", 10, 0, false},
        {"2 look-at puerta-1 3", K::look_at, 2.0, false, "puerta-1", 3, 0, false},
        {"2 look-at \"Puerta Grande\" 3", K::look_at, 2.0, false, "Puerta Grande", 3, 0, false},
        {"+2 walk-to ruta-1-3 0.8 12", K::walk_to, 2.0, true, "ruta-1-3", 12, 0.8f, false},
        {"2 walk-to ruta-1-3 0.8 12 run", K::walk_to, 2.0, false, "ruta-1-3", 12, 0.8f, true},
        {"3 expect-near Cama 1.5", K::expect_near, 3.0, false, "Cama", 0, 1.5f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        ReplayScript s = parse_replay(c.line);
        ASSERT_TRUE(s.ok()) << s.error;
        ASSERT_EQ(s.commands.size(), 1u);
        const ReplayCommand& r = s.commands[0];
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_DOUBLE_EQ(r.time, c.time);
        EXPECT_EQ(r.relative, c.relative);
        EXPECT_EQ(r.text, c.text);
        EXPECT_DOUBLE_EQ(r.timeout, c.timeout);
        EXPECT_FLOAT_EQ(r.radius, c.radius);
        EXPECT_EQ(r.run, c.run);
    }
    // Relative times are not compared with absolute ones; absolute ones still with each other.
    EXPECT_TRUE(parse_replay("5 key-down w\n+1 key-up w\n5.5 quit").ok());
    // The relative line between them must not reset the check: 4 is still compared with 5, the
    // last absolute time.
    EXPECT_FALSE(parse_replay("5 key-down w\n+1 key-up w\n4 quit").ok());
}

TEST(ReplayParse, MalformedNewFormsExitWithTheirLine) {
    struct Case {
        const char* text;
        const char* why;
    };
    // Some of these differ from a valid line only by quotes: a quoted time and a quoted "run" are
    // refused, so these words must be bare, while wait-text demands its quotes. Unlike a timeout,
    // a radius must be above 0. Infinite seconds are refused too, since such a wait could never
    // time out.
    const Case cases[] = {
        {"+ quit", "bad time"},
        {"+-1 quit", "bad time"},
        {"++1 quit", "bad time"},
        {"+x quit", "bad time"},
        {"\"+1\" quit", "bad time"},
        {"1 wait-text SAVED 2", "wait-text takes \"TEXT\" SECONDS"},
        {"1 wait-text \"SAVED\"", "wait-text takes \"TEXT\" SECONDS"},
        {"1 wait-text \"SAVED\" 2 3", "wait-text takes \"TEXT\" SECONDS"},
        {"1 wait-text \"SAVED\" soon", "bad seconds \"soon\""},
        {"1 wait-scene menu", "wait-scene takes NAME SECONDS"},
        {"1 wait-scene menu -1", "bad seconds \"-1\""},
        {"1 wait-scene menu inf", "bad seconds"},
        {"1 look-at door", "look-at takes NAME SECONDS"},
        {"1 look-at \"\" 2", "look-at takes a name"},
        {"1 walk-to door 1", "walk-to takes NAME RADIUS SECONDS [run]"},
        {"1 walk-to door 1 5 run now", "walk-to takes NAME RADIUS SECONDS [run]"},
        {"1 walk-to door 0 5", "bad radius \"0\""},
        {"1 walk-to door near 5", "bad radius \"near\""},
        {"1 walk-to door 1 x", "bad seconds \"x\""},
        {"1 walk-to door 1 5 sprint", "unknown option \"sprint\""},
        {"1 walk-to door 1 5 \"run\"", "unknown option \"run\""},
        {"1 expect-near door", "expect-near takes NAME RADIUS"},
        {"1 expect-near door -2", "bad radius \"-2\""},
        {"1 seed", "seed takes N"},
        {"1 seed -3", "bad seed \"-3\""},
        {"1 seed lucky", "bad seed \"lucky\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ReplayScript s = parse_replay(std::string("0 quit\n") + c.text);
        EXPECT_FALSE(s.ok());
        EXPECT_EQ(s.error_line, 2);
        EXPECT_NE(s.error.find(c.why), std::string::npos) << s.error;
        EXPECT_TRUE(s.commands.empty());
    }
}

TEST(ReplayFile, OnlyARegularFileOfAtMostSixteenMegabytesIsRead) {
    namespace fs = std::filesystem;
    // The process id keeps test processes running at the same time out of each other's directory.
    // Ids are reused, so leftovers under the same name are removed before the directory is made.
    const fs::path dir = fs::temp_directory_path() / ("candlelight-replay-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // The stream is a temporary, so it is flushed and closed at the end of this statement and the
    // file is complete before it is loaded.
    std::ofstream(dir / "ok.replay") << "0.5 expect-scene menu\n1 quit\n";
    ASSERT_EQ(mkfifo((dir / "pipe").c_str(), 0600), 0);  // opening it would block for ever
    std::ofstream(dir / "big.replay").put('#');
    // One byte over the limit, the smallest size that must be refused.
    fs::resize_file(dir / "big.replay", max_replay_bytes + 1);  // sparse: costs no disk
    // The text after the filler, "\n1 quit\n", is 8 bytes long, so the file is exactly
    // max_replay_bytes: the largest that must still load. The filler is one long comment, which
    // leaves quit as its single command.
    std::ofstream(dir / "limit.replay") << std::string(max_replay_bytes - 8, '#') << "\n1 quit\n";
    struct Case {
        fs::path file;
        const char* why;  // empty: reads
    };
    // /dev/zero never ends and the pipe has no writer, so both must be turned away by their file
    // type before any read. The directory tests the same rule, and the missing file has its own
    // message.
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
            // The path has to be in the message, since the parser's line numbers alone would not
            // tell which file was meant.
            EXPECT_NE(s.error.find(c.file.string()), std::string::npos) << s.error;
        }
    }
    fs::remove_all(dir);
}

// Base for the playback tests. A test sets up the world and hooks, calls play(), then steps frames
// and looks at Input, the log and the exit code.
class ReplayTest : public test::WorldTest {
protected:
    // The hooks are reached through free functions and not through the world, and tests store
    // lambdas there that capture their locals by reference. Left in place, they would dangle and
    // be called by a later test.
    void TearDown() override {
        ui_text_locator() = nullptr;
        screenshot_hook() = nullptr;
        WorldTest::TearDown();
    }
    // For scripts that are meant to parse. A failed ASSERT leaves only this helper, not the
    // calling test, so the test goes on with nothing playing and reports further failures.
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
    // At scale 0.25 the scaled clock would show only 0.125 s on frame 30, so a player using it
    // would press the key far too late.
    Time::set_time_scale(0.25f);  // the script runs on unscaled time
    play("0.5 key-down w\n1.0 key-up w");
    // 29 frames are 0.483 s, just short of 0.5; the next one reaches it. A command runs on the
    // first frame whose time is not less than its own.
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
    // The player is finished on the same frame that runs its last command, here frame 60.
    EXPECT_TRUE(world->system<ReplayPlayer>().finished());
}

TEST_F(ReplayTest, InputCommandsReachTheInputSystem) {
    play("0 mouse-move 300 200\n"
         "0 mouse-down 1\n"
         "0 touch-down 2 10 10\n"
         "0.1 touch-move 2 20 15\n"
         "0.1 mouse-up 1\n"
         "0.2 touch-up 2\n");
    // The first frame runs all three commands timed 0, in script order. The touch comes last, so
    // its point and not the mouse-move's 300 200 is the final pointer position.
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
    // A lifted finger can still be read during the frame it ends in, so game code can see the
    // release.
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::ended);
}

TEST_F(ReplayTest, TapIsADownThenAnUpOnTheNextFrame) {
    play("0.05 tap 640 360");
    // Two frames are 0.033 s; 0.05 s is reached on frame 3.
    step(2);
    EXPECT_EQ(Input::touch_count(), 0);
    step();
    ASSERT_EQ(Input::touch_count(), 1);
    EXPECT_EQ(Input::get_touch(0).phase, TouchPhase::began);
    EXPECT_EQ(Input::get_touch(0).position, Vec2(640, 360));
    EXPECT_TRUE(Input::get_mouse_button_down(0));
    EXPECT_EQ(Input::mouse_position(), Vec2(640, 360));
    // The release needs a frame of its own: with down and up in the same frame, code that polls
    // the state would see no press held. The touch is listed as ended for this one frame and is
    // gone on the next.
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
    // Twelve frames: the first check at 0.1 s passes silently and lets the key at 0.2 s through.
    run_for(0.2f);
    EXPECT_FALSE(world->quit_requested());
    EXPECT_TRUE(Input::get_key("w"));
    run_for(0.1f);
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("line 3: \"0.3 expect-scene nivel-1\" failed", log::Level::error));
    EXPECT_TRUE(log::contains("\"test\"", log::Level::error));
    // Requesting a quit does not stop the test from stepping the world, so this shows that the
    // player itself drops the rest of the script.
    run_for(0.2f);
    EXPECT_FALSE(Input::get_key("e"));  // nothing runs after a failure
}

TEST_F(ReplayTest, TextCommandsWithoutTheUiFailClearly) {
    for (const char* script : {"0 click-text \"PLAY\"", "0 expect-text \"PLAY\""}) {
        SCOPED_TRACE(script);
        // A failed run leaves its quit request and exit code in the world, so each script gets a
        // new one. The old world is destroyed before the next is built, and the captured log is
        // emptied for the same reason.
        world.reset();
        world = std::make_unique<World>();
        ui_text_locator() = nullptr;  // as in a build without the UI system
        log::clear_captured();
        play(script);
        step();
        EXPECT_EQ(world->exit_code(), 3);
        EXPECT_TRUE(world->quit_requested());
        std::string line(script);
        // Cuts the command word out from after "0 " up to the next space: for click-text that is
        // 10 characters starting at index 2.
        std::string cmd = line.substr(2, line.find(' ', 2) - 2);
        EXPECT_TRUE(log::contains(cmd + " needs the UI system", log::Level::error)) << cmd;
        EXPECT_TRUE(log::contains("line 1", log::Level::error));
    }
}

TEST_F(ReplayTest, ClickTextPressesAndReleasesAtTheLocatedText) {
    std::vector<std::string> asked;
    // Stands in for the UI: it knows one text and records each question, so the test can also
    // check when and how often the player asks.
    ui_text_locator() = [&](std::string_view text) -> std::optional<Vec2> {
        asked.emplace_back(text);
        if (text == "PLAY") return Vec2(320, 180);
        return std::nullopt;
    };
    // The mouse is parked elsewhere first, so that the later position can only come from the
    // located text.
    play("0 mouse-move 5 5\n0.1 click-text \"PLAY\"\n0.2 expect-text \"PLAY\"\n0.3 click-text \"QUIT\"");
    step();
    EXPECT_EQ(Input::mouse_position(), Vec2(5, 5));
    step(4);
    EXPECT_FALSE(Input::get_mouse_button(0));
    step();  // frame 6: 0.1 s
    EXPECT_EQ(Input::mouse_position(), Vec2(320, 180));
    EXPECT_TRUE(Input::get_mouse_button_down(0));
    // The release on the next frame happens where the press did, without asking the locator again.
    step();
    EXPECT_TRUE(Input::get_mouse_button_up(0));
    EXPECT_EQ(Input::mouse_position(), Vec2(320, 180));
    step(5);  // frame 12: 0.2 s
    EXPECT_FALSE(world->quit_requested());
    step(6);  // frame 18: 0.3 s
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("line 4", log::Level::error));
    EXPECT_TRUE(log::contains("no visible, active UI text shows \"QUIT\"", log::Level::error));
    // One question for each text command, in script order. The player asks when the command runs,
    // so text that appears later in a scene can be found.
    EXPECT_EQ(asked, (std::vector<std::string>{"PLAY", "PLAY", "QUIT"}));
}

// The same command must arrive as a finger when the platform is a touch one, with the pointer
// button following it, so one script serves both kinds of build.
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
    // The hook is installed between the two shots. The first finds none and only logs a message,
    // without failing the run; the second reaches the hook, so a single path is recorded.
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

// A hook that returns false counts as a failed command, unlike having no hook at all.
TEST_F(ReplayTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    screenshot_hook() = [](const std::string&) { return false; };
    play("0 screenshot /no/such/dir/shot.png\n0.1 quit");
    run_for(0.2f);
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("could not write /no/such/dir/shot.png", log::Level::error));
    // The quit at 0.1 s would end the run with code 0, so it must not run after the failure and
    // hide it.
    EXPECT_FALSE(log::contains("line 2: quit"));
}

// Both commands are due on the same frame, so the player has to stop in the middle of its list and
// not just at the end of the frame.
TEST_F(ReplayTest, QuitEndsTheRunWithCodeZeroAndNothingAfterItRuns) {
    play("0.1 quit\n0.1 key-down w");
    run_for(0.1f);
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 0);
    EXPECT_FALSE(Input::get_key("w"));
}

TEST_F(ReplayTest, SeedRestartsTheRandomSequenceWhereTheScriptSaysSo) {
    // Records the first two values that follow seed 5, then moves to another seed, so a seed
    // command that did nothing could not give the same values.
    engine::Random::seed(5);
    const float first = engine::Random::value(), second = engine::Random::value();
    engine::Random::seed(99);
    play("0.1 seed 5\n0.2 quit");
    // Nine frames: past the seed at 0.1 s and before the quit at 0.2 s. The comparison relies on
    // nothing else drawing a random number in between, since one extra draw would shift the
    // sequence.
    run_for(0.15f);
    EXPECT_FLOAT_EQ(engine::Random::value(), first);
    EXPECT_FLOAT_EQ(engine::Random::value(), second);
    EXPECT_FALSE(world->quit_requested());
}

TEST_F(ReplayTest, RelativeTimesCountFromTheEndOfTheCommandBefore) {
    bool shown = false;
    ui_text_locator() = [&](std::string_view text) -> std::optional<Vec2> {
        if (shown && text == "GO") return Vec2(10, 10);
        return std::nullopt;
    };
    // The timeline: w goes down at 0.5 s and up at 0.75 s, the wait starts at 0.8 s and ends at
    // 1.0 s when the test shows GO, then e follows at 1.5 s. The q was due at 0.9 s but cannot
    // overtake e, so q and x land on that same frame.
    play("0.5 key-down w\n"
         "+0.25 key-up w\n"             // 0.75: after an instant command, from its time
         "0.8 wait-text \"GO\" 5\n"
         "+0.5 key-down e\n"            // half a second after GO showed
         "0.9 key-down q\n"             // long past when the wait ends: at once, in order
         "+0 key-down x\n");
    step(44);
    EXPECT_TRUE(Input::get_key("w"));
    step();  // frame 45: 0.75 s
    EXPECT_TRUE(Input::get_key_up("w"));
    // Frame 59 is 0.983 s, past the 0.9 s of q, so an unfinished wait is the one thing holding it
    // back.
    step(14);  // 59 frames
    EXPECT_FALSE(Input::get_key("q")) << "later commands wait for the hold";
    EXPECT_FALSE(world->system<ReplayPlayer>().finished());
    shown = true;
    step();  // frame 60, 1.0 s: the wait sees GO
    EXPECT_FALSE(Input::get_key("e"));
    // Frame 89 is 1.483 s. If the hold counted from the wait's start at 0.8 s, e would already
    // have gone down at 1.3 s.
    step(29);
    EXPECT_FALSE(Input::get_key("e"));
    step();  // frame 90: 1.5 s
    EXPECT_TRUE(Input::get_key_down("e"));
    EXPECT_TRUE(Input::get_key_down("q"));
    EXPECT_TRUE(Input::get_key_down("x"));
    EXPECT_TRUE(world->system<ReplayPlayer>().finished());
    EXPECT_FALSE(world->quit_requested());
}

TEST_F(ReplayTest, WaitTextThatNeverShowsFailsWithCodeThreeAfterItsSeconds) {
    ui_text_locator() = [](std::string_view) -> std::optional<Vec2> { return std::nullopt; };
    play("0.5 wait-text \"GO\" 0.5\n+0 key-down w");
    // The wait starts at 0.5 s and may last 0.5 s. Frame 60 falls exactly on the limit and still
    // counts as in time; frame 61 is the first that fails.
    step(60);  // 1.0 s: just in time still
    EXPECT_FALSE(world->quit_requested());
    step();
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("line 1: \"0.5 wait-text \"GO\" 0.5\" failed", log::Level::error));
    EXPECT_TRUE(log::contains("showed \"GO\" within 0.50 s", log::Level::error));
    step(10);
    EXPECT_FALSE(Input::get_key("w"));
    // Without the UI it cannot wait at all.
    world.reset();
    // With no locator set, waiting cannot help, so the command must fail on its first frame and
    // not after its 10 seconds.
    world = std::make_unique<World>();
    ui_text_locator() = nullptr;
    play("0 wait-text \"GO\" 10");
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("wait-text needs the UI system", log::Level::error));
}

TEST_F(ReplayTest, WaitSceneHoldsUntilThatSceneIsActive) {
    play("0 wait-scene test 2\n+0 key-down w\n+0 wait-scene menu 0.25\n+0 key-down e");
    // Twenty frames are 0.33 s with no scene of that name, well inside the 2 s allowed.
    step(20);
    EXPECT_FALSE(Input::get_key("w"));
    ASSERT_TRUE(load(R"({"objects": [{"id": "a", "name": "A"}]})"));  // named "test"
    step();
    EXPECT_TRUE(Input::get_key_down("w"));
    // The second wait starts on the frame the first one ends, frame 21, so its 0.25 s run to frame
    // 36 and the failure comes on frame 37. Counted from the start of the script, it would have
    // failed at once.
    run_for(0.25f);
    EXPECT_FALSE(world->quit_requested());
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("the active scene was still \"test\" after 0.25 s", log::Level::error));
    EXPECT_FALSE(Input::get_key("e"));
}

// The smallest first-person view: a drag that starts on the right half of the screen turns it
// (smoothed, times a sensitivity, as the game reads drags), w walks it forward, r runs.
class LookWalk : public Behaviour {
public:
    float sensitivity = 5.0f;
    float smoothing = 0.0f;  // share of last frame's turn kept
    float speed = 3.0f;
    // Drops the drag after it has been read: the press is still tracked, but the view does not
    // move.
    bool look_blocked = false;
    // In degrees. These are the source of the rotation: update() writes them to the transform each
    // frame, so a test that wants another view sets these and not the transform.
    float yaw = 0.0f, pitch = 0.0f;
    Vec2 turn{0.0f};
    bool dragging = false;
    // Id of the finger that turns the view, or -1 while there is none.
    int finger = -1;

    void update() override {
        const float w = static_cast<float>(Input::screen_width());
        Vec2 drag(0.0f);
        if (Input::is_touch_platform()) {
            bool seen = false;
            for (const Touch& t : Input::touches()) {
                // Only where a finger begins decides its role: one that starts on the left half is
                // never taken for looking, and one already taken may cross the middle.
                if (t.phase == TouchPhase::began && finger < 0 && t.position.x > w / 2) finger = t.finger_id;
                if (t.finger_id != finger) continue;
                seen = true;
                drag = t.delta;
                // Let go after the delta has been taken, so the movement of the last frame still
                // counts.
                if (t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled) finger = -1;
            }
            // Also covers a finger that disappears without an ended or canceled phase; otherwise
            // its id would block the next one.
            if (!seen) finger = -1;
        } else {
            // Set only on the frame of the press, from where the pointer is then, so a drag may
            // leave the right half without ending.
            if (Input::get_mouse_button_down(0)) dragging = Input::mouse_position().x > w / 2;
            if (!Input::get_mouse_button(0)) dragging = false;
            if (dragging) drag = Input::mouse_delta();
        }
        if (look_blocked) drag = Vec2(0.0f);
        // A drag of 1% of the screen width is a turn of 1, or 5 degrees at sensitivity 5. With
        // smoothing 0.8 the first frame turns 1 degree, the next 0.8, then 0.64, adding up to the
        // same 5. The view thus keeps turning after the drag stops, which a steering command has
        // to allow for.
        turn = turn * smoothing + drag / w * 100.0f * (1.0f - smoothing);
        yaw += turn.x * sensitivity;
        // Screen y grows upward and negative pitch looks up, hence the minus. The clamp keeps the
        // view from tipping over past the vertical.
        pitch = std::clamp(pitch - turn.y * sensitivity, -80.0f, 80.0f);
        transform().set_euler_angles({pitch, yaw, 0.0f});
        if (Input::get_key("w")) {
            float step = speed * (Input::get_key("r") ? 2.0f : 1.0f) * Time::delta();
            float r = yaw * 3.14159265f / 180.0f;
            // Yaw 0 walks along +z and yaw 90 along +x. Pitch plays no part, so looking up or down
            // neither changes the height nor slows the walk.
            transform().set_position(transform().position() + Vec3(std::sin(r), 0.0f, std::cos(r)) * step);
        }
    }
};

class ReplaySteerTest : public ReplayTest {
protected:
    // Also called by tests in mid-run, after they drop the world, to get a new scene with a new
    // eye and view. Settings on the view or the input system must therefore be made after it.
    void SetUp() override {
        ReplayTest::SetUp();
        ASSERT_TRUE(load(R"({"objects": [
            {"id": "eye", "name": "Eye", "tag": "MainCamera", "position": [0, 1.6, 0], "components": [{"type": "Camera"}]},
            {"id": "lamp", "name": "Lamp", "position": [5, 4, 5]},
            {"id": "door", "name": "Door", "position": [-3, 1, -4]},
            {"id": "crate-1", "name": "Crate", "position": [6, 0, -2]},
            {"id": "post", "name": "Post", "position": [-6, 0, 6]},
            {"id": "far", "name": "Far", "position": [0, 0, 200]},
            {"id": "ruta-1", "name": "Ruta1", "position": [0, 0, 5]},
            {"id": "ruta-2", "name": "Ruta2", "position": [3, 0, 9]},
            {"id": "hidden", "name": "Hidden", "active": false, "position": [0, 0, 3]}]})"));
        eye = world->find("Eye");
        ASSERT_NE(eye, nullptr);
        view = &eye->add_component<LookWalk>();
        // This frame uses up 1/60 s before a script starts, so frame counts in these tests are one
        // less than the script time suggests: 89 more steps reach 1.5 s.
        step();
        ASSERT_EQ(Camera::main(), eye->get_component<Camera>());
    }
    Vec3 at(const char* name) const { return world->find(name)->transform().position(); }
    // Degrees between the camera's forward and the direction to `p`.
    float off(const Vec3& p) const {
        Vec3 d = p - eye->transform().position();
        Vec3 f = eye->transform().forward();
        // Divided by the length of d alone, because forward has length 1. The point must not be
        // the eye's own position, where that length is 0.
        float c = (d.x * f.x + d.y * f.y + d.z * f.z) / std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        // Rounding can push the cosine just past 1 when the view is dead on target, and acos would
        // then give NaN. 57.2958 turns radians into degrees.
        return std::acos(std::clamp(c, -1.0f, 1.0f)) * 57.2958f;
    }
    // Height is left out, as it is when the player measures: the lamp at 5, 4, 5 is 7.07 m from
    // the start, not the 7.47 m of the straight line.
    float flat_distance(const Vec3& p) const {
        Vec3 e = eye->transform().position();
        return std::hypot(p.x - e.x, p.z - e.z);
    }
    // Steps until the script is done (or stopped); the frames it took.
    int run_script(int most = 1200) {
        int frames = 0;
        // The cap ends the loop if a script never finishes; the checks after it then report the
        // failure instead of the test hanging.
        while (!world->system<ReplayPlayer>().finished() && frames < most) {
            step();
            ++frames;
        }
        return frames;
    }
    // Both point into the current world and are replaced by SetUp, so they are invalid between
    // world.reset() and the next SetUp().
    Object* eye = nullptr;
    LookWalk* view = nullptr;
};

TEST_F(ReplaySteerTest, LookAtTurnsTheViewByDragsWhateverTheSmoothingAndSensitivity) {
    struct Case {
        float sensitivity, smoothing;
        bool touch;
    };
    // Sensitivity differs by a factor of ten and smoothing goes up to 0.9, where a drag takes many
    // frames to work out. A fixed number of pixels per degree could not pass them all.
    const Case cases[] = {{5, 0, false}, {1, 0, false}, {10, 0, false}, {5, 0.8f, false},
                          {10, 0.9f, false}, {1, 0.9f, true}, {5, 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity << ", smoothing " << c.smoothing
                                        << (c.touch ? ", touch" : ", mouse"));
        world.reset();
        SetUp();
        in().set_touch_platform(c.touch);
        view->sensitivity = c.sensitivity;
        view->smoothing = c.smoothing;
        // Up and to the right, then behind on the left by its name, then down at the crate.
        play("+0 look-at lamp 4\n+0 key-down x\n+0 look-at Door 4\n+0 key-up x\n+0 look-at crate-1 4\n+0 key-down y");
        bool lamp_done = false, door_done = false;
        int frames = 0;
        while (!world->system<ReplayPlayer>().finished() && frames++ < 1200) {
            step();
            // The keys between the look-ats mark the frame on which each one ends. The angle is
            // checked on that very frame, because the next look-at then starts turning the view
            // away.
            if (!lamp_done && Input::get_key_down("x")) {
                lamp_done = true;
                EXPECT_LT(off(at("Lamp")), 3.5f);
                // The lamp is 2.4 m above the eye at a flat distance of 7.07 m, which is 18.7
                // degrees up, so a pitch near -18.7 is expected.
                EXPECT_NEAR(view->pitch, -std::atan2(4.0f - 1.6f, std::hypot(5.0f, 5.0f)) * 57.2958f, 3.5f);
            }
            if (!door_done && Input::get_key_up("x")) {
                door_done = true;
                EXPECT_LT(off(at("Door")), 3.5f);
            }
        }
        EXPECT_TRUE(lamp_done && door_done);
        EXPECT_FALSE(world->quit_requested()) << "no look-at timed out";
        EXPECT_TRUE(Input::get_key_down("y"));
        EXPECT_LT(off(at("Crate")), 3.5f);
        // At smoothing 0.9 about 4% of the last turn remains after 30 frames. The limit is a
        // little wider than before because that remainder may carry the view past the crate.
        step(30);  // what the smoothing still turns after the release
        EXPECT_LT(off(at("Crate")), 4.0f);
        EXPECT_FALSE(Input::get_mouse_button(0)) << "the drag ended";
        EXPECT_EQ(Input::touch_count(), 0);
        // Six seconds for three turns, half of the 12 s their timeouts allow together, so turning
        // that barely makes it fails too.
        EXPECT_LT(frames, 6 * 60);
    }
}

TEST_F(ReplaySteerTest, LookAtTimesOutWhileTheLookIsBlocked) {
    view->look_blocked = true;
    play("0.5 look-at lamp 1\n+0 key-down x");
    int dragging = 0;
    for (int i = 0; i < 89; ++i) {  // to 1.5 s
        step();
        dragging += Input::get_mouse_button(0) ? 1 : 0;
    }
    EXPECT_FALSE(world->quit_requested());
    // The look-at starts at 0.5 s, which leaves about 60 frames for dragging. Some are lost to
    // lifting and pressing again, hence a lower bound instead of an exact number.
    EXPECT_GT(dragging, 45) << "it drags all the while (starting again when the pointer nears the edge)";
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("the view did not turn toward \"lamp\" within 1.00 s", log::Level::error));
    // The check for the released button comes one frame after the failure, so the failed command
    // still gets to clean up what it held.
    step();
    EXPECT_FALSE(Input::get_mouse_button(0)) << "and lets go on failing";
    EXPECT_FALSE(Input::get_key("x"));
}

TEST_F(ReplaySteerTest, UnknownOrInactiveObjectsFailWithCodeThree) {
    // The three commands share one lookup rule. Hidden is 3 m away, well within the radius of 100,
    // and is still refused because it is inactive. The single step below shows that a missing
    // object fails at once, without using up the 5 seconds.
    for (const char* script : {"0 look-at nobody 5", "0 walk-to Hidden 1 5", "0 expect-near hidden 100"}) {
        SCOPED_TRACE(script);
        log::clear_captured();
        play(script);
        step();
        EXPECT_EQ(world->exit_code(), 3);
        std::string line(script);
        // Takes the word after the command: in "0 look-at nobody 5" the search from index 2 finds
        // the space before nobody, and the next line cuts at the space after it.
        std::string name = line.substr(line.find(' ', 2) + 1);
        name = name.substr(0, name.find(' '));
        EXPECT_TRUE(log::contains("no active object has the id or name \"" + name + "\"", log::Level::error));
        world.reset();
        world = std::make_unique<World>();
        SetUp();
    }
}

TEST_F(ReplaySteerTest, WalkToTurnsWalksAndStopsWithinTheRadius) {
    struct Case {
        float sensitivity, smoothing, radius;
    };
    // From smooth with a wide radius to very sluggish or very slow turning with a narrow one,
    // where overshooting the target is easiest.
    for (const Case& c : {Case{5, 0.5f, 1.0f}, Case{10, 0.9f, 0.3f}, Case{1, 0, 0.3f}}) {
        SCOPED_TRACE(testing::Message() << "sensitivity " << c.sensitivity << ", smoothing " << c.smoothing
                                        << ", radius " << c.radius);
        world.reset();
        SetUp();
        view->pitch = 30.0f;  // looking down: the walk levels it
        view->sensitivity = c.sensitivity;
        view->smoothing = c.smoothing;
        // The post is behind on the left: it turns before it walks away from it.
        const float start = flat_distance(at("Post"));
        // For radius 1 this gives "walk-to post 1.000000 10" and then an expect-near of 1.100000.
        // The key press between them marks the frame of arrival.
        std::string script = "0.1 walk-to post " + std::to_string(c.radius) + " 10\n+0 key-down x\n+0 expect-near Post " +
                             std::to_string(c.radius + 0.1f);
        play(script.c_str());
        float farthest = 0.0f;
        int frames = 0;
        while (!world->system<ReplayPlayer>().finished() && frames++ < 900) {
            step();
            // The greatest distance on any frame, not just the last: walking off before the turn
            // is complete would raise it even if the walk later came back.
            farthest = std::max(farthest, flat_distance(at("Post")));
        }
        EXPECT_FALSE(world->quit_requested());
        EXPECT_TRUE(Input::get_key_down("x"));
        EXPECT_LE(flat_distance(at("Post")), c.radius);
        // At 3 m/s a frame covers 0.05 m, so 0.2 m allows four frames of walking past the edge of
        // the radius.
        EXPECT_GT(flat_distance(at("Post")), c.radius - 0.2f) << "stopped at the radius";
        EXPECT_LT(farthest, start + 0.2f) << "turned before walking";
        // The post is 8.49 m away, which takes about 2.7 s to walk to a radius of 0.3. Six seconds
        // leaves room for turning but not for circling around the target.
        EXPECT_LT(frames, 6 * 60) << "went straight there";
        EXPECT_NEAR(view->pitch, 0.0f, 3.0f);
        EXPECT_NEAR(eye->transform().position().y, 1.6f, 1e-4f);
        // Keys are let go on the frame after arrival, so that a walk-to that follows at once can
        // keep them held.
        step();
        EXPECT_FALSE(Input::get_key("w"));
        EXPECT_FALSE(Input::get_mouse_button(0));
        Vec3 stood = eye->transform().position();
        // Twenty frames with w still held would move the eye a full metre.
        step(20);
        EXPECT_LT(glm::length(eye->transform().position() - stood), 1e-4f) << "w is let go";
    }
}

TEST_F(ReplaySteerTest, ExpectNearAfterAWalkOrALookMeasuresToItsOwnObject) {
    struct Case {
        const char* script;
        int exit_code;
    };
    // Each check follows another steering command in the same script, so a target or distance
    // carried over from that command would give the wrong result. The eye itself is at distance 0
    // and needs no walk.
    const Case cases[] = {
        {"0.1 walk-to post 1 10\n+0 expect-near Post 1.1", 0},
        {"0.1 walk-to post 1 10\n+0 expect-near door 1.1", 3},  // the door is 4 m and more away
        {"0.1 look-at lamp 4\n+0 expect-near lamp 1", 3},       // looking is not going there
        {"0.1 look-at lamp 4\n+0 expect-near Eye 0.1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        world.reset();
        world = std::make_unique<World>();
        SetUp();
        log::clear_captured();
        play(c.script);
        run_script();
        EXPECT_EQ(world->exit_code(), c.exit_code);
        if (c.exit_code == 3) {
            // Skips the 12 characters of "expect-near " to reach the object's name, then drops the
            // radius after the space. The message must name the object of the failed check and not
            // that of the walk or look before it.
            const std::string name = std::string(c.script).substr(std::string(c.script).rfind("expect-near ") + 12);
            EXPECT_TRUE(log::contains("m from \"" + name.substr(0, name.find(' ')) + "\"", log::Level::error));
        }
    }
}

TEST_F(ReplaySteerTest, APathOfWalkTosIsWalkedWithoutLettingGo) {
    view->smoothing = 0.5f;
    // Two walks in a row, then a turn on the spot, a half-second pause and a last walk: the cases
    // in which keys and drag should be kept or let go.
    play("0.1 walk-to ruta-1 1 10\n+0 walk-to ruta-2 1 10\n+0 look-at door 5\n+0.5 walk-to post 1 10");
    int w_ups = 0, drag_ups = 0, frames = 0;
    bool first = false, second = false;
    while (!world->system<ReplayPlayer>().finished() && frames++ < 1200) {
        step();
        w_ups += Input::get_key_up("w") ? 1 : 0;
        drag_ups += Input::get_mouse_button_up(0) ? 1 : 0;
        // These stay true once set, because the eye walks on and is outside the radius again by
        // the end.
        first = first || flat_distance(at("Ruta1")) <= 1.0f;
        second = second || flat_distance(at("Ruta2")) <= 1.0f;
        // Until the second point is reached, w must not have come up once; lifting it between the
        // two walks would make the movement stutter.
        if (!second) { EXPECT_EQ(w_ups, 0) << "frame " << frames; }
    }
    EXPECT_FALSE(world->quit_requested());
    EXPECT_TRUE(first && second);
    EXPECT_LE(flat_distance(at("Post")), 1.0f);
    // The last release of w falls on this frame, after the loop has stopped counting, so it is
    // added by hand below.
    step();
    // w lifts before the look-at and at the end; the drag at least for the half second's pause.
    EXPECT_EQ(w_ups + (Input::get_key_up("w") ? 1 : 0), 2);
    EXPECT_FALSE(Input::get_key("w"));
    EXPECT_FALSE(Input::get_mouse_button(0));
    EXPECT_GE(drag_ups, 1);
}

TEST_F(ReplaySteerTest, WalkToRunHoldsTheRunKeyAndArrivesSooner) {
    auto walk = [&](const char* script) {
        // Both runs have to start from the same place and view to be comparable. The angles go
        // into the view, since its update would overwrite a rotation set on the transform.
        eye->transform().set_position({0, 1.6f, 0});
        view->yaw = view->pitch = 0.0f;
        play(script);
        int frames = 0;
        bool ran = false;
        while (!world->system<ReplayPlayer>().finished() && frames++ < 900) {
            step();
            ran = ran || Input::get_key("r");
        }
        EXPECT_FALSE(world->quit_requested());
        EXPECT_LE(flat_distance(at("Crate")), 0.5f);
        step();
        EXPECT_FALSE(Input::get_key("r"));
        return std::make_pair(frames, ran);
    };
    auto [walked, ran_walking] = walk("0 walk-to crate-1 0.5 10");
    // Plays in the same world, whose clock is by now well past 0, so it starts with a relative
    // time.
    auto [ran, ran_running] = walk("+0 walk-to crate-1 0.5 10 run");
    EXPECT_FALSE(ran_walking);
    EXPECT_TRUE(ran_running);
    // Running doubles the speed, cutting the 5.82 m from about 117 frames to 59, but it does not
    // halve the turn toward the crate. Asking for a quarter fewer frames leaves room for that.
    EXPECT_LT(ran, walked * 3 / 4);
}

TEST_F(ReplaySteerTest, OutOfReachTimesOutAndExpectNearFails) {
    // The object is 200 m away and 2 s of walking cover 6 m, so this can only time out.
    play("0.5 walk-to far 1 2\n+0 key-down x");
    step(149);  // 2.5 s
    EXPECT_FALSE(world->quit_requested());
    // On the last allowed frame it is still walking; the failure comes on the next one.
    EXPECT_TRUE(Input::get_key("w"));
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("the main camera is still", log::Level::error));
    EXPECT_TRUE(log::contains("from \"far\" after 2.00 s", log::Level::error));
    step();
    EXPECT_FALSE(Input::get_key("w"));
    EXPECT_FALSE(Input::get_key("x"));

    world.reset();
    world = std::make_unique<World>();
    SetUp();
    log::clear_captured();
    // The lamp is 7.07 m away on the ground, so 7.1 passes and 7 fails. All four commands are due
    // on one frame: x goes down between the checks and y must not after the second.
    play("0 expect-near Lamp 7.1\n+0 key-down x\n+0 expect-near Lamp 7\n+0 key-down y");
    step();
    EXPECT_TRUE(Input::get_key("x"));  // 7.07 m away, horizontally
    EXPECT_FALSE(Input::get_key("y"));
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("the main camera is 7.07 m from \"Lamp\"", log::Level::error));
}

TEST_F(ReplaySteerTest, LookAtWaitsForAMainCameraWithinItsTimeExpectNearDoesNot) {
    eye->set_tag("Untagged");  // as between two scenes
    play("0.5 look-at lamp 0.5\n+0 key-down x\n+0 look-at lamp 0.25");
    // This reaches 0.68 s, so the look-at has been waiting since 0.5 s without a camera. It may
    // not fail yet, nor drag with nothing to turn.
    step(40);
    EXPECT_FALSE(world->quit_requested());
    EXPECT_FALSE(Input::get_mouse_button(0));
    // The time spent waiting is not given back: the limit is still 1.0 s, which leaves about 19
    // frames to find the lamp.
    eye->set_tag("MainCamera");
    int frames = 0;
    while (!Input::get_key("x") && frames++ < 120) step();
    EXPECT_FALSE(world->quit_requested());
    EXPECT_LT(off(at("Lamp")), 3.5f);
    // The second look-at started on the frame x went down, so its 0.25 s are counted from there.
    // Its message names the missing camera, which tells this timeout from a view that would not
    // turn.
    eye->set_tag("Untagged");
    run_for(0.25f);
    EXPECT_FALSE(world->quit_requested());
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("there was no main camera within 0.25 s", log::Level::error));

    world.reset();
    SetUp();
    eye->set_tag("Untagged");
    // A check looks once, so without a camera it fails on its first frame, whatever the radius.
    play("0 expect-near lamp 100");
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(log::contains("there is no main camera", log::Level::error));
}

TEST_F(ReplaySteerTest, OnATouchScreenWalkToAlsoPushesTheStickAndLiftsEveryFinger) {
    in().set_touch_platform(true);
    // The view here walks by w and ignores the stick, so arrival proves the keys, and the recorded
    // finger positions prove the stick for games that read that instead.
    play("0.1 walk-to crate-1 0.5 10");
    std::vector<Vec2> stick;  // where the finger on the left half was, frame by frame
    bool looked = false;
    int frames = 0;
    while (!world->system<ReplayPlayer>().finished() && frames++ < 900) {
        step();
        for (const Touch& t : Input::touches()) {
            // The two fingers are told apart by screen half alone: the left one is the stick and
            // the right one turns the view.
            if (t.position.x < Input::screen_width() / 2) {
                if (stick.empty()) { EXPECT_EQ(t.phase, TouchPhase::began); }
                stick.push_back(t.position);
            } else {
                looked = true;
            }
        }
    }
    EXPECT_FALSE(world->quit_requested());
    EXPECT_LE(flat_distance(at("Crate")), 0.5f);
    EXPECT_TRUE(looked) << "the look is a finger on the right half";
    // Guards the front() and back() calls below, which are undefined on an empty vector.
    ASSERT_GT(stick.size(), 3u);
    // Screen y grows upward, so a rise of over 100 pixels with x unchanged is a push straight
    // ahead.
    EXPECT_GT(stick.back().y - stick.front().y, 100.0f) << "pushed up";
    EXPECT_FLOAT_EQ(stick.back().x, stick.front().x);
    // Two frames: the fingers are listed as ended on the first and are gone from the list on the
    // second.
    step(2);
    EXPECT_EQ(Input::touch_count(), 0);
    EXPECT_FALSE(Input::get_key("w"));
}

}  // namespace
}  // namespace engine
