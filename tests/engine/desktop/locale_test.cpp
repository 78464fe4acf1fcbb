// The game reads the preferred locales from the environment itself so that asking for a language
// does not load SDL and the libraries it brings; the answer must stay the one SDL's own list gives.
#include "engine/platform/language.h"

#include <SDL2/SDL_locale.h>
#include <SDL2/SDL_stdinc.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace engine {
namespace {

// The fixture saves, unsets and restores exactly these names. They cover what the cases set and
// what posix_order() reads, so a variable used by a new case must be added here or it leaks into
// later ones.
const char* const kVariables[] = {"SDL_PREFERRED_LOCALES", "LANG", "LANGUAGE", "LC_ALL", "LC_MESSAGES"};

// What the game chose before reading the list itself: the first locale SDL lists that names a
// language, mapped; none, and the POSIX variables decide.
std::optional<SystemLanguage> first_from_sdl() {
    // SDL hands over one allocated array, ended by an entry whose language is null.
    SDL_Locale* locales = SDL_GetPreferredLocales();
    if (!locales) return std::nullopt;
    std::optional<SystemLanguage> found;
    // The first usable entry ends the search even if its language maps to Other: once "xx_YY" is
    // taken, the "es" after it is not looked at.
    for (SDL_Locale* l = locales; l->language && !found; ++l) {
        std::string code = l->language;
        // SDL splits language and country, and country may be null; joined again they give the
        // "zh_TW" form that the mapping takes.
        if (l->country && *l->country) code += std::string("_") + l->country;
        // The bare form serves only the test for "C" and "POSIX", so "C.UTF-8" is skipped too; the
        // mapping still gets the whole code.
        std::string bare = code.substr(0, code.find_first_of(".@"));
        if (!bare.empty() && bare != "C" && bare != "POSIX") found = language_from_locale(code);
    }
    SDL_free(locales);
    return found;
}

// A variable that is set but empty counts as unset. With LANG "de_DE" and LC_ALL "ru_RU" the
// answer comes from "ru_RU". LANGUAGE has no say here.
SystemLanguage posix_order() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        return language_from_locale(value);
    }
    return SystemLanguage::Other;
}

class PreferredLocales : public ::testing::Test {
protected:
    // Values are saved before clear(), which would otherwise lose them.
    void SetUp() override {
        for (const char* v : kVariables)
            if (const char* value = std::getenv(v)) saved.emplace_back(v, value);
        clear();
        clear_language_override();
    }
    void TearDown() override {
        clear();
        // Variables that were unset at the start were not saved, so they stay unset.
        for (const auto& [name, value] : saved) setenv(name.c_str(), value.c_str(), 1);
    }
    static void clear() {
        for (const char* v : kVariables) unsetenv(v);
    }
    std::vector<std::pair<std::string, std::string>> saved;
};

TEST_F(PreferredLocales, TheGameChoosesAsSdlsListWould) {
    struct Case {
        std::vector<std::pair<const char*, const char*>> env;
    };
    const Case cases[] = {
        {{{"LANG", "pt_BR.UTF-8"}}},
        {{{"LANG", "C"}, {"LANGUAGE", "de:fr"}}},
        {{{"LANG", "C.UTF-8"}, {"LANGUAGE", "it"}}},
        {{{"LANG", "POSIX"}, {"LANGUAGE", "ru_RU"}}},
        {{{"LANG", "C.UTF-8"}, {"LC_ALL", "es_ES.UTF-8"}}},
        {{{"LC_ALL", "es_ES.UTF-8"}, {"LANG", "en_US.UTF-8"}}},
        {{{"LANG", ""}, {"LANGUAGE", "zh_TW:en"}}},
        {{{"LANGUAGE", "zh_CN:en"}}},
        {{{"LANGUAGE", "fr::de"}}},
        {{{"LANG", ":de"}}},
        {{{"LANG", "de_DE.UTF-8"}, {"LANGUAGE", ""}}},
        {{{"LANG", "en_US@euro"}}},
        {{{"LANG", "sr_RS@latin.UTF-8"}, {"LANGUAGE", "id"}}},
        {{{"LANG", "zh_CN,en"}}},
        {{{"LANG", "nl_NL.UTF-8"}, {"LANGUAGE", "de"}}},
        {{{"LC_MESSAGES", "it_IT"}}},
        {{{"LANG", "zh-Hant-TW"}}},
        {{{"SDL_PREFERRED_LOCALES", "fr_FR"}, {"LANG", "de_DE.UTF-8"}}},
        {{{"SDL_PREFERRED_LOCALES", "xx_YY,es"}, {"LANG", "de"}}},
        {{{"SDL_PREFERRED_LOCALES", "C,it"}}},
        {{{"SDL_PREFERRED_LOCALES", "pt-BR.UTF-8,ru"}}},
        {{{"SDL_PREFERRED_LOCALES", ""}, {"LANG", "de_DE"}, {"LC_ALL", "ru_RU"}}},
        {{{"SDL_PREFERRED_LOCALES", "zh_TW"}}},
        {{}},
    };
    for (const Case& c : cases) {
        clear();
        std::string shown;
        for (const auto& [name, value] : c.env) {
            setenv(name, value, 1);
            shown += std::string(name) + "=\"" + value + "\" ";
        }
        SCOPED_TRACE(shown);
        // The table holds no answers: the expectation is worked out from the same environment that
        // system_language() then reads.
        SystemLanguage expected = first_from_sdl().value_or(posix_order());
        EXPECT_STREQ(to_string(system_language()), to_string(expected));
    }
}

}  // namespace
}  // namespace engine
