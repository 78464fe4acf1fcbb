/*
 * Checks that ad settings are read from a JSON file in a given directory, and that whatever cannot
 * be used is replaced by a placeholder with a warning. Each fixture test writes its own
 * settings.json into a private directory, loads it, and then examines both the returned values and
 * the captured log. The log matters as much as the values, because the key must not appear in it
 * even when the file is broken around the key. The last test loads the real assets file instead.
 */
#include "engine/platform/settings.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Contains a plain marker word, so that a message quoting just part of the key can be noticed too.
const std::string kKey = "qW3r-Ty_uI9oP-SECRET-aS4dF";

class AdSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        dir = fs::temp_directory_path() /
              ("candlelight-settings-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // loader opens the file. Opening it also empties the file, so repeated calls leave nothing of
    // the previous text.
    void write(const std::string& text) { std::ofstream(dir / "settings.json") << text; }

    // Looks for the whole key and for the marker inside it, since a parser message may quote a
    // fragment around the error.
    bool key_logged() const {
        for (const log::Line& line : log::captured())
            if (line.text.find(kKey) != std::string::npos || line.text.find("SECRET") != std::string::npos)
                return true;
        return false;
    }

    fs::path dir;
};

TEST_F(AdSettingsTest, ReadsTheAdsObject) {
    write(R"({"other": 1, "ads": {"key": ")" + kKey +
          R"(", "banner": "0123456789abcdef", "interstitial": "fedcba9876543210", "rewarded": "00ff00ff00ff00ff"}})");
    const AdSettings s = load_ad_settings(dir);
    EXPECT_EQ(s.key, kKey);
    EXPECT_EQ(s.banner_id, "0123456789abcdef");
    EXPECT_EQ(s.interstitial_id, "fedcba9876543210");
    EXPECT_EQ(s.rewarded_id, "00ff00ff00ff00ff");
    EXPECT_FALSE(log::contains("settings", log::Level::warn));
    EXPECT_FALSE(key_logged());
}

TEST_F(AdSettingsTest, MissingFileGivesPlaceholders) {
    // The directory itself does not exist. The result must equal a default-constructed AdSettings,
    // which is where the placeholders come from.
    const AdSettings s = load_ad_settings(dir / "nowhere");
    const AdSettings defaults;
    EXPECT_EQ(s.key, defaults.key);
    EXPECT_EQ(s.banner_id, defaults.banner_id);
    EXPECT_EQ(s.interstitial_id, defaults.interstitial_id);
    EXPECT_EQ(s.rewarded_id, defaults.rewarded_id);
    EXPECT_EQ(defaults.key, "placeholder-key");
    EXPECT_TRUE(log::contains("cannot read", log::Level::warn));
}

// One unusable file discards everything: in the first and third cases the key stands complete
// before the error, yet the placeholder is returned. A wrong shape, such as an array at the top or
// a string for "ads", counts as malformed as well.
TEST_F(AdSettingsTest, MalformedFilesGivePlaceholdersWithoutLeakingTheKey) {
    const std::string bad[] = {
        R"({"ads": {"key": ")" + kKey + R"(", "banner": })",  // syntax error right after the key
        R"({"ads": {"key": )" + kKey + "}}",                 // the key unquoted
        R"({"ads": {"key": ")" + kKey + R"(", "banner": 1e309}})",  // a number beyond a double
        R"(["ads"])",
        R"({"ads": "none"})",
        "",
    };
    for (const std::string& text : bad) {
        // Cleared for each case, so the warning found below was caused by this text and not by the
        // one before.
        log::clear_captured();
        write(text);
        const AdSettings s = load_ad_settings(dir);
        EXPECT_EQ(s.key, "placeholder-key") << text;
        EXPECT_EQ(s.rewarded_id, "rewarded-unit") << text;
        EXPECT_TRUE(log::contains("placeholders", log::Level::warn)) << text;
        EXPECT_FALSE(key_logged()) << text;
    }
}

// In a well-formed file each entry is judged alone. A number, an empty string and an absent entry
// each keep their own placeholder and are named in a warning, while the valid key beside them is
// used.
TEST_F(AdSettingsTest, BadEntryKeepsItsPlaceholderOnly) {
    write(R"({"ads": {"key": ")" + kKey + R"(", "banner": 42, "interstitial": ""}})");
    const AdSettings s = load_ad_settings(dir);
    EXPECT_EQ(s.key, kKey);
    EXPECT_EQ(s.banner_id, "banner-unit");
    EXPECT_EQ(s.interstitial_id, "interstitial-unit");
    EXPECT_EQ(s.rewarded_id, "rewarded-unit");
    EXPECT_TRUE(log::contains("\"ads.banner\"", log::Level::warn));
    EXPECT_TRUE(log::contains("\"ads.interstitial\"", log::Level::warn));
    EXPECT_TRUE(log::contains("\"ads.rewarded\"", log::Level::warn));
    EXPECT_FALSE(key_logged());
}

TEST(ShippedSettings, AssetsFileIsComplete) {
    log::set_console(false);
    log::clear_captured();
    const char* assets = std::getenv("CANDLELIGHT_ASSETS");
    // The environment variable takes precedence, and the path compiled into the test is used when
    // it is unset.
    const fs::path dir = assets ? fs::path(assets) : fs::path(CANDLELIGHT_SOURCE_ASSETS);
    ASSERT_TRUE(fs::exists(dir / "settings.json"));
    const AdSettings s = load_ad_settings(dir);
    // A missing or unusable entry would be replaced by a non-empty placeholder, so the checks
    // below could not notice it; the absence of a warning is what shows the file is complete.
    EXPECT_FALSE(log::contains("settings", log::Level::warn));
    EXPECT_FALSE(s.key.empty());
    EXPECT_FALSE(s.banner_id.empty());
    EXPECT_FALSE(s.interstitial_id.empty());
    EXPECT_FALSE(s.rewarded_id.empty());
}

}  // namespace
}  // namespace engine
