#include "engine/platform/language.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <vector>

namespace engine {
namespace {

std::optional<std::string>& override_locale() {
    static std::optional<std::string> code;
    return code;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

// Splits "zh-hant-tw" or "pt_br" into subtags.
std::vector<std::string> subtags(const std::string& code) {
    std::vector<std::string> tags;
    std::string cur;
    for (char c : code) {
        if (c == '_' || c == '-') {
            tags.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    tags.push_back(cur);
    return tags;
}

SystemLanguage chinese(const std::vector<std::string>& tags) {
    // A script subtag decides; without one the region does (Taiwan, Hong Kong and Macau
    // write traditional characters, the mainland and Singapore simplified).
    for (std::size_t i = 1; i < tags.size(); ++i) {
        if (tags[i] == "hant") return SystemLanguage::ChineseTraditional;
        if (tags[i] == "hans") return SystemLanguage::ChineseSimplified;
    }
    for (std::size_t i = 1; i < tags.size(); ++i) {
        if (tags[i] == "tw" || tags[i] == "hk" || tags[i] == "mo") return SystemLanguage::ChineseTraditional;
    }
    return SystemLanguage::ChineseSimplified;
}

// Locale codes that name no language at all.
bool is_neutral(std::string_view locale) {
    std::string code = lower(trim(locale));
    code = code.substr(0, code.find_first_of(".@"));
    return code.empty() || code == "c" || code == "posix";
}

// Splits `s` at every `sep`, empty pieces included.
std::vector<std::string_view> split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    for (std::size_t at = 0;;) {
        std::size_t end = s.find(sep, at);
        parts.push_back(s.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at));
        if (end == std::string_view::npos) return parts;
        at = end + 1;
    }
}

// The user's preferred locales, most preferred first, as SDL lists them on Linux: the
// SDL_PREFERRED_LOCALES hint (comma separated) when it is set, else LANG and then LANGUAGE (colon
// separated) without their encodings and modifiers, "C" left out. Read here rather than asked of
// SDL, so that a run which only wants its language does not load the desktop libraries for it.
std::vector<std::string> preferred_locales() {
    std::vector<std::string> codes;
    if (const char* hint = std::getenv("SDL_PREFERRED_LOCALES")) {
        for (std::string_view code : split(hint, ','))
            if (!trim(code).empty()) codes.emplace_back(trim(code));
        return codes;
    }
    std::string list;
    if (const char* lang = std::getenv("LANG")) list = lang;
    if (const char* fallbacks = std::getenv("LANGUAGE")) {
        if (!list.empty()) list += ':';
        list += fallbacks;
    }
    for (std::string_view entry : split(list, ':')) {
        for (std::string_view piece : split(entry.substr(0, entry.find_first_of(".@")), ',')) {
            if (piece.empty() || piece == "C") continue;
            codes.emplace_back(piece);
        }
    }
    return codes;
}

std::optional<SystemLanguage> from_preferred_locales() {
    for (const std::string& code : preferred_locales())
        if (!is_neutral(code)) return language_from_locale(code);
    return std::nullopt;
}

std::optional<SystemLanguage> from_environment() {
    // POSIX precedence: the first of these that is set and non-empty decides.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(name);
        if (!value || !*value) continue;
        if (is_neutral(value)) return std::nullopt;
        return language_from_locale(value);
    }
    return std::nullopt;
}

}  // namespace

SystemLanguage language_from_locale(std::string_view locale) {
    std::string code = lower(trim(locale));
    // Drop the encoding ("UTF-8") and the modifier ("euro").
    code = code.substr(0, code.find_first_of(".@"));
    if (code.empty()) return SystemLanguage::Other;
    const std::vector<std::string> tags = subtags(code);
    const std::string& lang = tags.front();
    if (lang == "en") return SystemLanguage::English;
    if (lang == "es") return SystemLanguage::Spanish;
    if (lang == "ru") return SystemLanguage::Russian;
    if (lang == "pt") return SystemLanguage::Portuguese;
    if (lang == "de") return SystemLanguage::German;
    if (lang == "it") return SystemLanguage::Italian;
    if (lang == "fr") return SystemLanguage::French;
    if (lang == "zh") return chinese(tags);
    if (lang == "id" || lang == "in") return SystemLanguage::Indonesian;
    return SystemLanguage::Other;
}

SystemLanguage system_language() {
    if (const auto& code = override_locale()) return language_from_locale(*code);
    if (auto lang = from_preferred_locales()) return *lang;
    if (auto lang = from_environment()) return *lang;
    return SystemLanguage::Other;
}

void set_language_override(std::string_view locale) {
    if (trim(locale).empty()) {
        clear_language_override();
        return;
    }
    override_locale() = std::string(trim(locale));
    // A code is a few letters: whatever was passed, the log gets a line, not the whole argument.
    log::info("language override: {} ({})", utf8::shorten(*override_locale(), 64),
              to_string(language_from_locale(locale)));
}

void clear_language_override() { override_locale().reset(); }

const char* to_string(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::English: return "English";
        case SystemLanguage::Spanish: return "Spanish";
        case SystemLanguage::Russian: return "Russian";
        case SystemLanguage::Portuguese: return "Portuguese";
        case SystemLanguage::German: return "German";
        case SystemLanguage::Italian: return "Italian";
        case SystemLanguage::French: return "French";
        case SystemLanguage::ChineseSimplified: return "ChineseSimplified";
        case SystemLanguage::ChineseTraditional: return "ChineseTraditional";
        case SystemLanguage::Indonesian: return "Indonesian";
        case SystemLanguage::Other: return "Other";
    }
    return "Other";
}

}  // namespace engine
