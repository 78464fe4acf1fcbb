// A windowed start builds the world and loads the start scene on a thread while the window opens;
// what it logs must still read as a start on one thread: the window, the world, the renderer,
// then the scene.
#include "engine/core/log.h"
#include "engine/input/replay.h"
#include "engine/platform/app.h"
#include "engine/platform/desktop.h"
#include "support/run_app.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace engine {
namespace {

namespace fs = std::filesystem;

TEST(LogHold, AThreadsHeldLinesWaitForTheirTurn) {
    log::set_console(false);
    log::clear_captured();
    std::vector<log::Line> held;
    std::thread t([&] {
        log::hold_lines(&held);
        log::info("from the thread {}", 1);
        log::warn("from the thread {}", 2);
        log::hold_lines(nullptr);
        log::info("from the thread, unheld");
    });
    t.join();
    log::info("from the main thread");
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].text, "from the thread 1");
    EXPECT_EQ(held[1].level, log::Level::warn);
    ASSERT_EQ(log::captured().size(), 2u);
    EXPECT_EQ(log::captured()[0].text, "from the thread, unheld");
    EXPECT_EQ(log::captured()[1].text, "from the main thread");
}

class WindowedStart : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) {
            if (std::getenv("CANDLELIGHT_REQUIRE_GL")) FAIL() << "no display";
            GTEST_SKIP() << "no display; run under xvfb-run";
        }
        log::set_console(false);
        log::clear_captured();
        dir = fs::temp_directory_path() / ("candlelight_start_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        screenshot_hook() = nullptr;
        fs::remove_all(dir);
    }

    int run(std::vector<std::string> args) { return test_support::run_game(std::move(args)); }

    // Index of the first captured line at or after `from` containing `needle`, else -1.
    static int find(const std::string& needle, int from = 0) {
        const auto& lines = log::captured();
        for (int i = from; i < static_cast<int>(lines.size()); ++i)
            if (lines[i].text.find(needle) != std::string::npos) return i;
        return -1;
    }

    fs::path dir;
};

TEST_F(WindowedStart, LogsInTheOrderOfAStartOnOneThread) {
    struct Case {
        const char* scene;
        bool store_is_a_directory;  // the store says so before the window opens
        int code;
        std::vector<std::string> in_order;  // after the lines before it
        const char* never;
    };
    const Case cases[] = {
        {"menu",
         false,
         0,
         {"window: ", "audio: ", "render: OpenGL backend", "scene \"menu\" loaded", "first frame presented",
          "run ended after 1 frames, exit code 0"},
         "no scene"},
        {"nowhere",
         false,
         1,
         {"window: ", "audio: ", "render: OpenGL backend", "scene: no scene \"nowhere\""},
         "run ended"},
        {"menu",
         true,
         0,
         {"is not a regular file", "window: ", "audio: ", "render: OpenGL backend", "scene \"menu\" loaded",
          "run ended after 1 frames, exit code 0"},
         "no scene"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + (c.store_is_a_directory ? ", the store a directory" : ""));
        log::clear_captured();
        fs::path store = dir / "s.sqlite3";
        if (c.store_is_a_directory) store = dir;
        EXPECT_EQ(run({"--frames", "1", "--store", store.string(), "--scene", c.scene}), c.code);
        std::string all;
        for (const auto& l : log::captured()) all += l.text + "\n";
        int at = 0;
        for (const std::string& line : c.in_order) {
            int found = find(line, at);
            ASSERT_GE(found, 0) << "\"" << line << "\" missing or out of order in:\n" << all;
            at = found + 1;
        }
        EXPECT_LT(find(c.never), 0) << all;
        // Each once: nothing built twice, nothing held back written twice.
        for (const std::string& line : c.in_order) EXPECT_LT(find(line, find(line) + 1), 0) << line << "\n" << all;
    }
}

// What the caller asks for once the display is reached runs while the window is being made; the
// window still speaks after it, and what it throws comes out of the opening.
TEST_F(WindowedStart, TheCallersWorkIsDoneBeforeTheWindowSpeaks) {
    const DesktopApi* d = desktop();
    ASSERT_NE(d, nullptr) << desktop_error();
    struct Case {
        const char* name;
        bool throws;
    };
    for (const Case& c : {Case{"logs a line", false}, Case{"throws", true}}) {
        SCOPED_TRACE(c.name);
        log::clear_captured();
        bool ran = false;
        std::function<void()> up = [&] {
            ran = true;
            log::info("the caller's work");
            if (c.throws) throw std::runtime_error("the caller failed");
        };
        std::string why;
        Window* w = nullptr;
        bool threw = false;
        // An X server that resets when its last client leaves refuses the next one for a moment:
        // tried again while the display is not reached.
        for (int attempt = 0; attempt < 20 && !ran; ++attempt) {
            if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(100));
            try {
                w = d->open_window(320, 240, "test", &why, up);
            } catch (const std::runtime_error&) {
                threw = true;
            }
        }
        ASSERT_TRUE(ran) << why;
        EXPECT_EQ(threw, c.throws);
        if (!c.throws) {
            EXPECT_NE(w, nullptr) << why;
        }
        int work = find("the caller's work"), window = find("window: ");
        EXPECT_GE(work, 0);
        if (c.throws) {
            EXPECT_LT(window, 0);
        } else {
            EXPECT_GT(window, work);
        }
        if (w) d->close_window(w);
    }
}

// While the window opens, a thread warms the GL driver up through EGL; where there is no EGL
// driver to be had it stands aside, and the run shows the same first frame. Each run is a process
// of its own: the GL libraries find their drivers once a process.
TEST_F(WindowedStart, WithOrWithoutAnEglDriverTheSameFirstFrame) {
    ASSERT_TRUE(fs::exists(test_support::game_executable())) << "build the game first";
    struct Case {
        const char* name;
        std::vector<std::string> env;
    };
    const Case cases[] = {
        {"as the process finds it", {}},
        {"no EGL driver to be had", {"__EGL_VENDOR_LIBRARY_FILENAMES=" + (dir / "none.json").string()}},
    };
    std::string first_shot;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::path store = dir / "s.sqlite3", shot = dir / "first.png";
        fs::remove(store);
        fs::remove(shot);
        auto r = test_support::run_executable(
            dir, {"--frames", "1", "--store", store.string(), "--screenshot", "1:" + shot.string()},
            {"__EGL_VENDOR_LIBRARY_FILENAMES"}, c.env);
        EXPECT_EQ(r.code, 0) << r.output;
        EXPECT_NE(r.output.find("window: 1280x720, OpenGL"), std::string::npos) << r.output;
        EXPECT_NE(r.output.find("first frame presented"), std::string::npos) << r.output;
        std::ifstream in(shot, std::ios::binary);
        std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(png.empty()) << r.output;
        if (first_shot.empty())
            first_shot = png;
        else
            EXPECT_TRUE(png == first_shot) << "the first frame differs from the first case's";
    }
}

}  // namespace
}  // namespace engine
