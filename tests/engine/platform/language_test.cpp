/*
 * Checks how a locale name becomes one of the game's languages, and where the system's locale is
 * taken from. The first half feeds strings straight to the mapping, which needs no environment.
 * The second half sets environment variables and asks for the system language, which looks for an
 * override first, then for the first locale that names a language, and passes that through the
 * same mapping. The override and the environment belong to the process, so they are cleared before
 * and after each of those tests.
 */
#include "engine/platform/language.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace engine {
namespace {

struct LocaleCase {
    const char* locale;
    SystemLanguage expected;
};

// The language part is matched whole and without regard to case, so "EN_us" is English but "eng"
// is Other. Encoding and modifier are dropped: "de_AT.ISO-8859-15@euro" is German. For Chinese a
// script outranks the region, so "zh-Hans-HK" is simplified and "zh-Hant-CN" traditional; without
// a script, TW, HK and MO mean traditional and the rest of the cases simplified. "in" is the older
// code for Indonesian.
TEST(LanguageFromLocale, MapsEveryLanguageAndItsVariants) {
    const LocaleCase cases[] = {
        {"en", SystemLanguage::English},
        {"en_US.UTF-8", SystemLanguage::English},
        {"en-GB", SystemLanguage::English},
        {"EN_us", SystemLanguage::English},
        {"es", SystemLanguage::Spanish},
        {"es_MX", SystemLanguage::Spanish},
        {"es-419", SystemLanguage::Spanish},
        {"ru_RU.KOI8-R", SystemLanguage::Russian},
        {"pt_BR", SystemLanguage::Portuguese},
        {"pt-BR", SystemLanguage::Portuguese},
        {"pt_PT.UTF-8", SystemLanguage::Portuguese},
        {"de", SystemLanguage::German},
        {"de_DE@euro", SystemLanguage::German},
        {"de_AT.ISO-8859-15@euro", SystemLanguage::German},
        {"it_IT", SystemLanguage::Italian},
        {"fr_CA", SystemLanguage::French},
        {"fr-FR", SystemLanguage::French},
        {"zh", SystemLanguage::ChineseSimplified},
        {"zh_CN.UTF-8", SystemLanguage::ChineseSimplified},
        {"zh_SG", SystemLanguage::ChineseSimplified},
        {"zh-Hans", SystemLanguage::ChineseSimplified},
        {"zh-Hans-HK", SystemLanguage::ChineseSimplified},
        {"zh_TW", SystemLanguage::ChineseTraditional},
        {"zh_TW.Big5", SystemLanguage::ChineseTraditional},
        {"zh_HK", SystemLanguage::ChineseTraditional},
        {"zh_MO", SystemLanguage::ChineseTraditional},
        {"zh-Hant", SystemLanguage::ChineseTraditional},
        {"zh-Hant-CN", SystemLanguage::ChineseTraditional},
        {"id", SystemLanguage::Indonesian},
        {"id_ID.UTF-8", SystemLanguage::Indonesian},
        {"in", SystemLanguage::Indonesian},
        {"in_ID", SystemLanguage::Indonesian},
        {"nl", SystemLanguage::Other},
        {"nl_NL.UTF-8", SystemLanguage::Other},
        {"ja_JP", SystemLanguage::Other},
        {"eng", SystemLanguage::Other},
        {"e", SystemLanguage::Other},
        {"C", SystemLanguage::Other},
        {"C.UTF-8", SystemLanguage::Other},
        {"POSIX", SystemLanguage::Other},
        {"", SystemLanguage::Other},
        {"_BR", SystemLanguage::Other},
        {"  fr_FR  ", SystemLanguage::French},
    };
    // Compared as names, so that a failure prints the languages rather than enum numbers.
    for (const LocaleCase& c : cases)
        EXPECT_EQ(to_string(language_from_locale(c.locale)), std::string(to_string(c.expected)))
            << "locale \"" << c.locale << "\"";
}

// On Linux SDL builds its preferred-locale list from LANG then LANGUAGE (and its own
// SDL_PREFERRED_LOCALES); each test sets the environment explicitly.
class SystemLanguageTest : public ::testing::Test {
protected:
    void SetUp() override { clean(); }
    void TearDown() override { clean(); }
    // Covers each variable these tests set, so the developer's own locale cannot decide a result.
    static void clean() {
        clear_language_override();
        for (const char* v : {"SDL_PREFERRED_LOCALES", "LC_ALL", "LC_MESSAGES", "LANG", "LANGUAGE"}) unsetenv(v);
    }
};

TEST_F(SystemLanguageTest, OverrideWinsOverTheDevice) {
    setenv("LANG", "de_DE.UTF-8", 1);
    set_language_override("zh-Hant");
    EXPECT_EQ(system_language(), SystemLanguage::ChineseTraditional);
    // An empty override removes it, and the device's locale decides again.
    set_language_override("");
    EXPECT_EQ(system_language(), SystemLanguage::German);
}

// LANG comes before LANGUAGE, and LC_ALL has no say while either of them names a language: French
// is set throughout and never returned.
TEST_F(SystemLanguageTest, FirstPreferredLocaleFromSdlDecides) {
    setenv("LANG", "pt_BR.UTF-8", 1);
    setenv("LANGUAGE", "en_US", 1);
    setenv("LC_ALL", "fr_FR.UTF-8", 1);
    EXPECT_EQ(system_language(), SystemLanguage::Portuguese);
    // A language the game does not speak still decides: it is not skipped for the next.
    setenv("LANG", "nl_NL.UTF-8", 1);
    setenv("LANGUAGE", "de", 1);
    EXPECT_EQ(system_language(), SystemLanguage::Other);
    // A locale that names no language is skipped.
    setenv("LANG", "C", 1);
    // "C" names no language, so the search moves on to LANGUAGE, still "de" from above. This
    // differs from "nl", which is a language and ends the search as Other.
    EXPECT_EQ(system_language(), SystemLanguage::German);
}

// With LANGUAGE unset, the LC_ variables are used once LANG is empty. LC_ALL then wins over
// LC_MESSAGES, which is still Russian when the answer becomes Indonesian.
TEST_F(SystemLanguageTest, EnvironmentIsReadInPosixOrder) {
    setenv("LANG", "es_ES.UTF-8", 1);
    EXPECT_EQ(system_language(), SystemLanguage::Spanish);
    setenv("LC_MESSAGES", "ru_RU.UTF-8", 1);
    setenv("LANG", "", 1);
    EXPECT_EQ(system_language(), SystemLanguage::Russian);
    setenv("LC_ALL", "id_ID", 1);
    EXPECT_EQ(system_language(), SystemLanguage::Indonesian);
}

TEST_F(SystemLanguageTest, NothingSetIsOther) {
    EXPECT_EQ(system_language(), SystemLanguage::Other);
    setenv("LANG", "C.UTF-8", 1);
    EXPECT_EQ(system_language(), SystemLanguage::Other);
}

}  // namespace
}  // namespace engine
