// What the game executable maps: SDL2 brings some forty libraries of its own (X11, wayland, the
// sound servers, dbus...), and with libepoxy and OpenAL they are most of a process start. A run
// without a window maps none of them. The dynamic loader lists every file it loads
// (LD_DEBUG=files, on stderr), those loaded later with dlopen included.
#include "support/run_app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path executable() { return test_support::game_executable(); }

struct Traced {
    int code = -1;
    std::string output;
    std::set<std::string> files;  // file names of what the loader loaded
};

Traced run_traced_output(test_support::Ran r) {
    Traced t{r.code, std::move(r.output), {}};
    std::istringstream lines(t.output);
    for (std::string line; std::getline(lines, line);) {
        std::size_t at = line.find("file=");
        if (at == std::string::npos) continue;
        std::string file = line.substr(at + 5, line.find_first_of(" \t;", at + 5) - (at + 5));
        t.files.insert(fs::path(file).filename().string());
    }
    return t;
}

Traced run_traced(const fs::path& dir, std::vector<std::string> args) {
    return run_traced_output(
        test_support::run_executable(dir, std::move(args), {"LD_DEBUG", "LD_DEBUG_OUTPUT"}, {"LD_DEBUG=files"}));
}

// The names among `files` that belong to the desktop side.
std::vector<std::string> desktop_side(const std::set<std::string>& files) {
    std::vector<std::string> found;
    for (const std::string& f : files)
        for (const char* prefix : {"libSDL2", "libepoxy", "libopenal", "libcandlelight_desktop", "libGL", "libX11"})
            if (f.rfind(prefix, 0) == 0) found.push_back(f);
    return found;
}

std::string joined(const std::vector<std::string>& v) {
    std::string s;
    for (const auto& x : v) s += x + " ";
    return s;
}

class ExecutableLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::exists(executable())) << "build the game first: " << executable();
        dir = fs::temp_directory_path() / ("candlelight_libraries_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        store = (dir / "store.sqlite3").string();
        fresh = (dir / "fresh.sqlite3").string();
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
    std::string store;
    std::string fresh;
};

TEST_F(ExecutableLibraries, RunsWithoutAWindowMapNoDesktopLibrary) {
    // A run that wants a window loads the module first thing, before it finds there is no display:
    // the trace sees what is loaded later.
    test_support::Ran windowed = test_support::run_executable(
        dir, {"--frames", "1", "--store", store}, {"LD_DEBUG", "LD_DEBUG_OUTPUT", "DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"},
        {"LD_DEBUG=files"});
    Traced first = run_traced_output(windowed);
    EXPECT_EQ(first.code, 1) << first.output;
    EXPECT_TRUE(first.files.count("libcandlelight_desktop.so")) << joined(desktop_side(first.files));
    EXPECT_TRUE(first.files.count("libSDL2-2.0.so.0")) << joined(desktop_side(first.files));

    // A fresh store has no language yet: it is read from the environment, as SDL would read it.
    const std::vector<std::vector<std::string>> runs = {
        {"--headless", "--frames", "1", "--store", fresh},
        {"--help"},
        {"--headless", "--frames", "1", "--store", store},
        {"--headless", "--frames", "30", "--store", store, "--lang", "es"},
    };
    for (const auto& args : runs) {
        SCOPED_TRACE(joined(args));
        Traced t = run_traced(dir, args);
        EXPECT_EQ(t.code, 0) << t.output;
        EXPECT_TRUE(t.files.count("libcandlelight_engine.so")) << t.output;  // the trace was read
        EXPECT_TRUE(desktop_side(t.files).empty()) << joined(desktop_side(t.files));
    }
}

}  // namespace
