#include "engine/platform/app.h"
#include "support/run_app.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/input/replay.h"
#include "engine/platform/ads.h"
#include "engine/platform/language.h"
#include "engine/platform/system.h"
#include "engine/store/store.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace engine {
namespace {

namespace fs = std::filesystem;

class AppTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir = fs::temp_directory_path() / (std::string("candlelight_app_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = (dir / "store.sqlite3").string();
    }
    void TearDown() override {
        screenshot_hook() = nullptr;
        clear_language_override();
        set_offline(false);
        fs::remove_all(dir);
    }

    int run(std::vector<std::string> args) { return test_support::run_game(std::move(args)); }

    std::string write(const std::string& name, const std::string& text) {
        fs::path p = dir / name;
        std::ofstream(p) << text;
        return p.string();
    }

    fs::path dir;
    std::string store;
};

TEST_F(AppTest, HeadlessRunForSomeFramesExitsZeroAndSavesTheStore) {
    EXPECT_EQ(run({"--headless", "--frames", "5", "--store", store, "--seed", "7", "--lang", "es", "--touch",
                   "--offline"}),
              0);
    EXPECT_TRUE(log::contains("run ended after 5 frames, exit code 0"));
    EXPECT_TRUE(fs::exists(store));
    EXPECT_EQ(World::current(), nullptr);  // the run's world is gone
    EXPECT_EQ(system_language(), SystemLanguage::Spanish);
    EXPECT_FALSE(internet_reachable());
}

// Whatever --lang is given, the log gets a line of it, not the whole argument.
TEST_F(AppTest, ALongLanguageArgumentIsCutInTheLog) {
    const std::string huge = "pt_BR" + std::string(100000, 'x');
    EXPECT_EQ(run({"--headless", "--frames", "1", "--store", store, "--lang", huge}), 0);
    const log::Line* said = nullptr;
    for (const log::Line& l : log::captured())
        if (l.text.find("language override: pt_BRxxx") != std::string::npos) said = &l;
    ASSERT_NE(said, nullptr);
    EXPECT_LT(said->text.size(), 200u);
    EXPECT_NE(said->text.find("..."), std::string::npos);
}

// Headless, the store opens alongside the world and the start scene; what opening it logs still
// comes first, and the menu's first values are in the file by its first frame.
TEST_F(AppTest, AHeadlessStartLogsTheStoreFirstAndKeepsTheMenusFirstValues) {
    struct Case {
        const char* name;
        const char* file;  // what is at the store's path beforehand; null: nothing
        const char* store_line;
    } cases[] = {
        {"fresh", nullptr, nullptr},
        {"garbage", "this is not a database, not even close\n", "is not a usable store"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log::clear_captured();
        fs::remove(store);
        if (c.file) std::ofstream(store, std::ios::binary) << c.file;
        // Read from the file while the run is still on its first frame.
        int idioma = -1, dificultad = -1;
        screenshot_hook() = [&](const std::string&) {
            Store saved(store);
            idioma = saved.get_int("idioma", -1);
            dificultad = saved.get_int("dificultad", -1);
            return true;
        };
        ASSERT_EQ(run({"--headless", "--frames", "2", "--store", store, "--lang", "pt_BR", "--screenshot", "1:x.png"}),
                  0);
        EXPECT_EQ(idioma, 3);
        EXPECT_EQ(dificultad, 1);
        const auto& lines = log::captured();
        auto at = [&](std::string_view needle) {
            for (std::size_t i = 0; i < lines.size(); ++i)
                if (lines[i].text.find(needle) != std::string::npos) return static_cast<long>(i);
            return -1L;
        };
        long loaded = at("scene \"menu\" loaded");
        ASSERT_GE(loaded, 0);
        EXPECT_LT(loaded, at("first frame done"));
        if (c.store_line) {
            long said = at(c.store_line);
            ASSERT_GE(said, 0);
            EXPECT_LT(said, loaded);
        }
    }
}

TEST_F(AppTest, BadCommandLinesExitTwo) {
    const std::vector<std::vector<std::string>> cases = {
        {"--bogus"},
        {"--headless", "extra"},
        {"--frames"},
        {"--frames", "ten"},
        {"--frames", "-3"},
        {"--seed", "x"},
        {"--store"},
        {"--scene"},
        {"--screenshot", "12"},
        {"--screenshot", "x:out.png"},
        {"--screenshot", "3:"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back());
        auto args = c;
        args.insert(args.end(), {"--store", store});
        EXPECT_EQ(run(args), 2);
    }
}

TEST_F(AppTest, HelpExitsZero) { EXPECT_EQ(run({"--help"}), 0); }

TEST_F(AppTest, AMissingStartSceneExitsOne) {
    EXPECT_EQ(run({"--headless", "--frames", "5", "--store", store, "--scene", "nowhere"}), 1);
    EXPECT_TRUE(log::contains("no scene \"nowhere\"", log::Level::error));
}

TEST_F(AppTest, AMalformedReplayExitsTwoNamingTheLine) {
    std::string file = write("bad.replay", "# checks\n0.5 expect-scene menu\n0.6 tap 10\n");
    EXPECT_EQ(run({"--headless", "--frames", "60", "--store", store, "--replay", file}), 2);
    EXPECT_TRUE(log::contains("line 3: tap takes X Y", log::Level::error));
    EXPECT_FALSE(log::contains("run ended after"));  // no frame ran
    EXPECT_EQ(run({"--headless", "--store", store, "--replay", (dir / "missing.replay").string()}), 2);
    EXPECT_TRUE(log::contains("cannot read", log::Level::error));
}

TEST_F(AppTest, ReplayDecidesTheExitCode) {
    struct Case {
        const char* script;
        int code;
    };
    // Each run gets 10 s of frames; the check after the quit fails if the quit did not end it.
    const Case cases[] = {
        {"0.5 expect-scene menu\n1 quit\n2 expect-scene nowhere\n", 0},
        {"0.5 expect-scene nivel-1\n1 quit\n", 3},
        {"0.5 click-text \"PLAY\"\n", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string file = write("run.replay", c.script);
        EXPECT_EQ(run({"--headless", "--frames", "600", "--store", store, "--replay", file}), c.code);
    }
}

TEST_F(AppTest, ScreenshotFlagCallsTheHookAtThatFrame) {
    std::vector<std::pair<long, std::string>> shots;
    screenshot_hook() = [&](const std::string& path) {
        shots.emplace_back(World::current()->frame(), path);
        return true;
    };
    EXPECT_EQ(run({"--headless", "--frames", "5", "--store", store, "--screenshot", "3:shot.png"}), 0);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].first, 3);
    EXPECT_EQ(shots[0].second, "shot.png");

    screenshot_hook() = nullptr;
    EXPECT_EQ(run({"--headless", "--frames", "5", "--store", store, "--screenshot", "2:other.png"}), 0);
    EXPECT_TRUE(log::contains("no renderer, nothing written to other.png"));
}

TEST_F(AppTest, AScreenshotThatCannotBeWrittenFailsTheRun) {
    long at = 0;
    screenshot_hook() = [&](const std::string&) {
        at = World::current()->frame();
        return false;
    };
    EXPECT_EQ(run({"--headless", "--frames", "10", "--store", store, "--screenshot", "3:/no/such/dir/shot.png"}), 1);
    EXPECT_EQ(at, 3);
    EXPECT_TRUE(log::contains("could not write /no/such/dir/shot.png", log::Level::error));
    EXPECT_TRUE(log::contains("run ended after 3 frames, exit code 1"));
}

TEST_F(AppTest, TheAdServiceIsPumpedEveryFrame) {
    bool initialized = false;
    ad_service().initialize([&] { initialized = true; });
    ASSERT_FALSE(initialized);  // callbacks only come from pump()
    EXPECT_EQ(run({"--headless", "--frames", "2", "--store", store}), 0);
    EXPECT_TRUE(initialized);
    EXPECT_TRUE(ad_service().initialized());
}

TEST(SetTargetFrameRate, IsKept) {
    int before = target_frame_rate();
    EXPECT_EQ(before, 60);
    set_target_frame_rate(30);
    EXPECT_EQ(target_frame_rate(), 30);
    set_target_frame_rate(before);
}

// ---- the real executable -----------------------------------------------------------------

using test_support::Ran;
fs::path executable() { return test_support::game_executable(); }

// Runs the game with `args`, its output into a file; `drop_env` names variables it must not see.
Ran run_game(const fs::path& dir, std::vector<std::string> args, std::vector<std::string> drop_env = {}) {
    return test_support::run_executable(dir, std::move(args), drop_env);
}

// Starts the game with `args` in the background, its output into dir/output.txt.
pid_t start_game(const fs::path& dir, std::vector<std::string> args) {
    fs::path exe = executable();
    args.insert(args.begin(), exe.string());
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    fs::path out = dir / "output.txt";
    fs::remove(out);  // what an earlier run printed must not be read as this one's
    pid_t pid = fork();
    if (pid == 0) {
        FILE* f = std::freopen(out.c_str(), "w", stdout);
        if (f) dup2(fileno(stdout), STDERR_FILENO);
        execv(exe.c_str(), argv.data());
        _exit(127);
    }
    return pid;
}

std::string read_text(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Waits for the running game to reach `reached`; false if it did not within `seconds` or exited.
bool wait_until(pid_t pid, const std::function<bool()>& reached, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        if (reached()) return true;
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Answers the consent question (a write the menu does not save), then waits for `sig`.
void expect_signal_saves_the_consent(const fs::path& dir, const std::string& store, std::vector<std::string> mode,
                                     int sig) {
    SCOPED_TRACE(strsignal(sig));
    fs::remove(store);
    {
        std::ofstream(dir / "consent.replay") << "0.5 click-text \"ACCEPT\"\n1 screenshot " << (dir / "ready.png").string()
                                              << "\n";
    }
    mode.insert(mode.end(), {"--store", store, "--replay", (dir / "consent.replay").string()});
    fs::remove(dir / "ready.png");
    pid_t pid = start_game(dir, mode);
    ASSERT_GT(pid, 0);
    // The screenshot line comes after the answer: headless it says nothing was written, in a
    // window the picture appears.
    bool ready = wait_until(
        pid,
        [&] {
            return read_text(dir / "output.txt").find("line 2: screenshot") != std::string::npos ||
                   fs::exists(dir / "ready.png");
        },
        60.0);
    kill(pid, sig);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    const std::string out = read_text(dir / "output.txt");
    ASSERT_TRUE(ready) << out;
    ASSERT_TRUE(WIFEXITED(status)) << "ended by the signal instead of exiting: " << out;
    EXPECT_EQ(WEXITSTATUS(status), 128 + sig) << out;
    EXPECT_NE(out.find("saving and exiting"), std::string::npos) << out;
    Store saved(store);
    EXPECT_EQ(saved.get_int("concentimiento", -1), 1);
}

class ExecutableTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(fs::exists(executable())) << "build the game first: " << executable();
    }
    // The executable ends the run itself: a run that quits and one whose replay check fails both
    // leave what they wrote in the file and print their last line. `check` reads the file.
    void expect_ended_runs_saved(const std::vector<std::string>& args, const std::function<void(Store&)>& check) {
        struct Case {
            const char* script;
            int code;
        } cases[] = {{"0.5 click-text \"ACCEPT\"\n1 quit\n", 0}, {"0.5 click-text \"ACCEPT\"\n1 expect-scene nivel-9\n", 3}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.script);
            fs::remove(store);
            std::string file = write("run.replay", c.script);
            std::vector<std::string> all = {"--frames", "600", "--store", store, "--replay", file};
            all.insert(all.end(), args.begin(), args.end());
            Ran r = run_game(dir, all);
            EXPECT_EQ(r.code, c.code) << r.output;
            EXPECT_NE(r.output.find("exit code " + std::to_string(c.code)), std::string::npos) << r.output;
            Store saved(store);
            EXPECT_EQ(saved.get_int("concentimiento", -1), 1);
            check(saved);
        }
    }
};

TEST_F(ExecutableTest, HeadlessSixtyFramesExitsZero) {
    Ran r = run_game(dir, {"--headless", "--frames", "60", "--store", store});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_NE(r.output.find("run ended after 60 frames"), std::string::npos) << r.output;
    EXPECT_TRUE(fs::exists(store));
}

// The headless executable ends the run itself after tearing the world down: what the run wrote,
// saved by the menu or left pending for the close, is in the file, and its last line printed.
TEST_F(ExecutableTest, AnEndedHeadlessRunHasSavedItsStoreAndPrintedItsLastLine) {
    expect_ended_runs_saved({"--headless", "--lang", "en"}, [](Store& saved) {
        EXPECT_EQ(saved.get_int("idioma", -1), 0);
        EXPECT_EQ(saved.get_int("dificultad", -1), 1);
    });
}

TEST_F(ExecutableTest, ReplayPassesOrFailsTheRun) {
    struct Case {
        const char* script;
        int code;
        const char* says;
    };
    const Case cases[] = {
        {"0.5 expect-scene menu\n1 quit\n2 expect-scene nowhere\n", 0, "line 2: quit"},
        {"0.5 expect-scene nivel-1\n1 quit\n", 3, "line 1: \"0.5 expect-scene nivel-1\" failed"},
        {"0.5 expect-scene menu\n0.4 quit\n", 2, "line 2: time goes backwards"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        std::string file = write("run.replay", c.script);
        Ran r = run_game(dir, {"--headless", "--frames", "600", "--store", store, "--replay", file});
        EXPECT_EQ(r.code, c.code) << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << r.output;
    }
}

TEST_F(ExecutableTest, HeadlessTermAndIntSaveWhatWasWrittenAndExit) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) expect_signal_saves_the_consent(dir, store, {"--headless"}, sig);
}

// These need a display; ctest runs them under xvfb-run, which sets CANDLELIGHT_REQUIRE_GL.
class WindowedExecutableTest : public ExecutableTest {
protected:
    void SetUp() override {
        ExecutableTest::SetUp();
        if (!std::getenv("DISPLAY")) {
            if (std::getenv("CANDLELIGHT_REQUIRE_GL")) FAIL() << "no display";
            GTEST_SKIP() << "no display; run under xvfb-run";
        }
    }
};

TEST_F(WindowedExecutableTest, HangUpAndTermSaveWhatWasWrittenAndExit) {
    for (int sig : {SIGHUP, SIGTERM}) expect_signal_saves_the_consent(dir, store, {}, sig);
}

TEST_F(WindowedExecutableTest, AScreenshotThatCannotBeWrittenExitsNonZero) {
    Ran r = run_game(dir, {"--frames", "5", "--store", store, "--screenshot", "2:/no/such/dir/shot.png"});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("could not write /no/such/dir/shot.png"), std::string::npos) << r.output;
    r = run_game(dir, {"--frames", "5", "--store", store, "--screenshot", "2:" + (dir / "shot.png").string()});
    EXPECT_EQ(r.code, 0) << r.output;
    EXPECT_GT(fs::file_size(dir / "shot.png"), 0u);
}

// The executable ends a windowed run itself once the store is closed: what the run wrote and
// what it printed last are all there.
TEST_F(WindowedExecutableTest, AnEndedRunHasSavedItsStoreAndPrintedItsLastLine) {
    expect_ended_runs_saved({}, [](Store&) {});
}

// Afterwards the environment is as it was, for programs the game starts (the browser).
TEST_F(WindowedExecutableTest, TheWindowLeavesTheEnvironmentAsItWas) {
    const char* compose = std::getenv("XCOMPOSEFILE");
    std::string compose_before = compose ? compose : "";
    ::unsetenv("XCOMPOSEFILE");
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    EXPECT_EQ(run({"--frames", "2", "--store", store}), 0);
    EXPECT_TRUE(log::contains("run ended after 2 frames"));
    EXPECT_EQ(std::getenv("XCOMPOSEFILE"), nullptr);
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    EXPECT_STREQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), "unix:path=/nonexistent/bus");
    // With no bus the run marks it absent for its own start, and takes the mark away again.
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    EXPECT_EQ(run({"--frames", "2", "--store", store}), 0);
    EXPECT_EQ(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr);
    if (compose) ::setenv("XCOMPOSEFILE", compose_before.c_str(), 1);
}

// Damaged font files, as a system font and as a font a scene names: the window opens, the text is
// drawn with the next font or not at all, and the run ends by itself with a line that says which
// file was refused and why.
TEST_F(WindowedExecutableTest, DamagedFontsEndTheRunCleanlyWithAMessage) {
    const fs::path latin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    std::string font = read_text(latin);
    ASSERT_GT(font.size(), 100000u);
    auto be16 = [&](std::size_t at) { return static_cast<unsigned>(static_cast<unsigned char>(font[at]) << 8 | static_cast<unsigned char>(font[at + 1])); };
    std::string offsets = font;
    for (unsigned i = 0, n = be16(4); i < n; ++i) offsets.replace(12 + 16 * i + 8, 4, std::string("\xFF\xFF\xFF\x00", 4));
    struct Damage {
        const char* name;
        std::string bytes;
        const char* says;
    };
    const Damage damages[] = {{"cut to 1 KB", font.substr(0, 1024), "lies outside the 1024-byte file"},
                              {"every table offset 0xFFFFFF00", offsets, "offset 0xFFFFFF00"}};
    // A scene with a text in a font of its own, in assets of its own beside the shipped ones.
    const fs::path assets = dir / "assets";
    fs::create_directories(assets / "scenes");
    fs::create_directories(assets / "fonts");
    const fs::path shipped = fs::path(CANDLELIGHT_SOURCE_ASSETS);
    for (const auto& e : fs::directory_iterator(shipped))
        if (e.path().filename() != "scenes") fs::create_symlink(e.path(), assets / e.path().filename());
    std::ofstream(assets / "scenes" / "font-test.json") << R"({"objects": [
        {"name": "Main Camera", "tag": "MainCamera", "components": [{"type": "Camera"}]},
        {"name": "Canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
            {"name": "Label", "components": [{"type": "RectTransform", "fields": {"size_delta": [600, 100]}},
                {"type": "Text", "fields": {"text": "SAVING... СВЕЧА 保存", "font": "Broken", "font_size": 40}}]}]}]})";
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        const std::string bad = write("Broken.ttf", d.bytes);
        fs::copy_file(bad, assets / "fonts" / "Broken.ttf", fs::copy_options::overwrite_existing);
        struct Run {
            const char* name;
            std::vector<std::string> args;
            std::string fonts;
            std::vector<const char*> says;
        };
        const Run runs[] = {
            {"a damaged system font, then a good one", {}, bad + ":" + latin.string(), {"it is not used", "text is drawn with"}},
            {"the only system font damaged", {}, bad, {"it is not used", "the game runs without text"}},
            {"a damaged font a scene names", {"--assets", assets.string(), "--scene", "font-test"}, latin.string(),
             {"(the font \"Broken\")", "the default fonts draw its text"}},
        };
        for (const Run& r : runs) {
            SCOPED_TRACE(r.name);
            std::vector<std::string> args = {"--frames", "30", "--store", store, "--screenshot",
                                             "20:" + (dir / "shot.png").string()};
            args.insert(args.end(), r.args.begin(), r.args.end());
            fs::remove(dir / "shot.png");
            Ran ran = test_support::run_executable(dir, args, {}, {"CANDLELIGHT_FONTS=" + r.fonts});
            EXPECT_EQ(ran.code, 0) << ran.output;
            EXPECT_NE(ran.output.find("run ended after 30 frames, exit code 0"), std::string::npos) << ran.output;
            EXPECT_NE(ran.output.find(d.says), std::string::npos) << ran.output;
            for (const char* s : r.says) EXPECT_NE(ran.output.find(s), std::string::npos) << s << "\n" << ran.output;
            EXPECT_TRUE(fs::exists(dir / "shot.png")) << "drawn frames";
        }
    }
}

TEST_F(ExecutableTest, WithoutADisplayItSuggestsHeadless) {
    Ran r = run_game(dir, {"--frames", "5", "--store", store}, {"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    EXPECT_EQ(r.code, 1) << r.output;
    EXPECT_NE(r.output.find("--headless"), std::string::npos) << r.output;
}

TEST_F(ExecutableTest, UnknownFlagPrintsUsageAndExitsTwo) {
    Ran r = run_game(dir, {"--fly"});
    EXPECT_EQ(r.code, 2);
    EXPECT_NE(r.output.find("unknown option --fly"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("usage: candlelight"), std::string::npos) << r.output;
}

}  // namespace
}  // namespace engine
