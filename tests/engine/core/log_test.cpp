// What reaches the console: a player's log holds info and above unless CANDLELIGHT_LOG asks for more;
// the capture keeps every line whatever the console shows.
#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(Log, TheConsoleLeavesOutDebugLinesByDefaultAndTheCaptureKeepsThem) {
    if (std::getenv("CANDLELIGHT_LOG")) GTEST_SKIP() << "CANDLELIGHT_LOG is set for this run";
    EXPECT_EQ(engine::log::console_level(), engine::log::Level::info);
    engine::log::clear_captured();
    engine::log::set_console(true);
    testing::internal::CaptureStderr();
    engine::log::debug("a developer's line");
    engine::log::info("a player's line");
    std::string err = testing::internal::GetCapturedStderr();
    engine::log::set_console(false);
    EXPECT_EQ(err.find("a developer's line"), std::string::npos) << err;
    EXPECT_NE(err.find("a player's line"), std::string::npos) << err;
    EXPECT_TRUE(engine::log::contains("a developer's line", engine::log::Level::debug));
}

}  // namespace
