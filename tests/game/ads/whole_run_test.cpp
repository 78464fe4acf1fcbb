// Whole runs of the game executable: the menu's consent starts the ads, the ads room pays its
// rewards, and nothing the ad service is configured with ever reaches the log.
#include "engine/core/world.h"
#include "engine/platform/settings.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// <build>/tests/<test> -> <build>/apps/candlelight/candlelight
fs::path game_executable() {
    std::error_code ec;
    auto self = fs::read_symlink("/proc/self/exe", ec);
    if (ec) return {};
    return self.parent_path().parent_path() / "apps" / "candlelight" / "candlelight";
}

fs::path assets() {
    engine::World w;
    return w.assets();
}

class WholeRun : public ::testing::Test {
protected:
    void SetUp() override {
        exe = game_executable();
        if (!fs::exists(exe)) GTEST_SKIP() << "no game executable at " << exe;
        dir = fs::temp_directory_path() / ("candlelight-ads-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        if (!dir.empty()) fs::remove_all(dir);
    }
    // Runs the game with `args` and the script; the exit code, the whole log appended to `log`.
    int run(const std::string& args, const std::string& script) {
        const fs::path replay = dir / "run.replay", out = dir / "run.log";
        std::ofstream(replay) << script;
        const std::string cmd = "'" + exe.string() + "' --headless --store '" + (dir / "store.sqlite3").string() +
                                "' --replay '" + replay.string() + "' " + args + " > '" + out.string() + "' 2>&1";
        const int status = std::system(cmd.c_str());
        std::ifstream in(out);
        std::stringstream s;
        s << in.rdbuf();
        log += s.str();
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    fs::path exe, dir;
    std::string log;
};

TEST_F(WholeRun, TheAdsArePaidAndTheServiceKeyNeverReachesTheLog) {
    // First run: the consent question answered in the menu, on into the first level.
    EXPECT_EQ(run("", R"(0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
9.0  expect-scene nivel-1
10.0 quit
)"), 0) << log;
    EXPECT_NE(log.find("ad service initialising, consent given"), std::string::npos);

    // Second run: the ads room; the hint, an item offer, the video dialog and a refused revive.
    EXPECT_EQ(run("--scene test-ads", R"(1.0  click-text "HINT AD"
1.5  click-text "WATCH VIDEO"
6.0  click-text "OK"
7.0  click-text "SHOP"
7.5  click-text "WATER"
8.0  click-text "WATCH VIDEO"
12.0 expect-text "+1 WATER"
12.5 click-text "VIDEO"
13.0 click-text "WATCH VIDEO"
17.0 click-text "X"
17.5 click-text "REVIVE"
18.0 click-text "X"
19.0 quit
)"), 0) << log;
    EXPECT_NE(log.find("reward for id 2"), std::string::npos) << "the hint";
    EXPECT_NE(log.find("reward for id 3"), std::string::npos) << "the water";
    EXPECT_NE(log.find("ManageDead: level restart"), std::string::npos) << "the refused revive";
    EXPECT_EQ(log.find("ManageDead: revive"), std::string::npos);

    // Third run, offline: the manager waits.
    EXPECT_EQ(run("--offline --frames 600", "9.0 quit\n"), 0) << log;

    const engine::AdSettings s = engine::load_ad_settings(assets());
    ASSERT_GE(s.key.size(), 20u);
    for (const std::string& secret : {s.key, s.banner_id, s.interstitial_id, s.rewarded_id}) {
        EXPECT_EQ(log.find(secret), std::string::npos) << "configured value found in the log";
        EXPECT_EQ(log.find(secret.substr(0, 12)), std::string::npos) << "part of it found in the log";
    }
}

TEST_F(WholeRun, OfflineTheManagerKeepsWaiting) {
    ASSERT_EQ(run("--frames 60", "0.5  click-text \"ACCEPT\"\n"), 0) << log;
    log.clear();
    EXPECT_EQ(run("--offline --scene test-ads", "20.0 quit\n"), 0) << log;
    EXPECT_EQ(log.find("ad service initialising"), std::string::npos) << log;
    EXPECT_EQ(log.find("ads: showing"), std::string::npos);
}

}  // namespace
