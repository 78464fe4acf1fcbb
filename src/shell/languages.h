#pragma once
// The language index stored as "idioma", the per-language flag rule, and scene-configured labels.
#include "engine/core/component.h"
#include "engine/platform/language.h"
#include "engine/ui/graphic.h"

#include <array>
#include <string>
#include <vector>

namespace game {

// 0 English, 1 Spanish, 2 Russian, 3 Portuguese, 4 German, 5 Italian, 6 French, 7 Chinese,
// 8 Indonesian.
inline constexpr int language_count = 9;

// The difficulty and quality choices both menus show, per language in index order.
extern const std::array<std::vector<std::string>, language_count> difficulty_labels;
extern const std::array<std::vector<std::string>, language_count> quality_labels;
using LanguageFlags = std::array<bool, language_count>;

// Gives a menu's per-language label fields (index order) their rows of `table`; returns them as the
// menu's lookup by language.
std::array<const std::vector<std::string>*, language_count> fill_labels(
    const std::array<std::vector<std::string>*, language_count>& fields,
    const std::array<std::vector<std::string>, language_count>& table);

// The stored index. Absent, or a value outside 0..8 (the store can be edited outside the game),
// reads as 0, English.
int language_index();
// The index the game picks for a device language on first start.
int language_for(engine::SystemLanguage language);
// First start of the main menu: keeps a stored index, else writes the device's and flushes.
int choose_first_language();
// The same without the flush: `stored` tells whether it wrote one, for the caller to save.
int choose_first_language(bool& stored);
// The flag rule: sets the flag of the stored index (never clears others) and returns the index of
// the first flag set, English when none is.
int apply_language_flag(LanguageFlags& flags);
int first_language(const LanguageFlags& flags);

// One label in nine languages.
struct Texts {
    std::string Ing, Esp, Rus, Por, Ale, Ita, Fra, Chino, Ind;
    engine::Ref<engine::Text> papel;
    std::vector<engine::Ref<engine::Text>> papelSecundario;
    LanguageFlags idioma{};

    void Escribir();
    const std::string& text_for(int language) const;
};

class Textos : public engine::Behaviour {
public:
    std::vector<Texts> textos;

    void start() override;
    void UpdateLanguaje();
    void Ejecutar(int id);
};

// The two-language first-start choice.
class Introduccion : public engine::Behaviour {
public:
    std::string dato = "idioma";

    void start() override;
};

}  // namespace game
