#pragma once
// The language the device is set to, reduced to the languages the game can speak.
#include <string>
#include <string_view>

namespace engine {

// Brazilian and European Portuguese are both Portuguese; anything unrecognised is Other.
enum class SystemLanguage {
    English,
    Spanish,
    Russian,
    Portuguese,
    German,
    Italian,
    French,
    ChineseSimplified,
    ChineseTraditional,
    Indonesian,
    Other,
};

// Maps a locale code as SDL, POSIX or BCP 47 write it: "pt_BR", "pt-BR", "zh-Hant",
// "zh_CN.UTF-8", "de_DE@euro", "in" (the old Indonesian code). Case-insensitive.
// "C", "POSIX" and "" are Other.
SystemLanguage language_from_locale(std::string_view locale);

// The override when one is set; else the first preferred locale in the list SDL would report
// (read from the environment as SDL reads it, without loading SDL); else the first non-empty of
// LC_ALL, LC_MESSAGES, LANG; else Other.
SystemLanguage system_language();

// Forces system_language() to map `locale` (the --lang option). An empty code clears it.
void set_language_override(std::string_view locale);
void clear_language_override();

// "English", "ChineseTraditional", ... for log lines and test messages.
const char* to_string(SystemLanguage language);

}  // namespace engine
