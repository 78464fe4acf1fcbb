/*
 * Turns the stored language index into visible text. The index sits in the store under "idioma"
 * and is read again each time a label is written, so labels already on screen keep their old
 * language until Escribir runs again, for instance through UpdateLanguaje. The label tables, the
 * flags and text_for all share one index order, 0 to 8, and must be changed together. On a first
 * start the index comes from the device language, either through choose_first_language or through
 * the two-language Introduccion.
 */
#include "shell/languages.h"

#include "engine/core/log.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"

namespace game {

const std::array<std::vector<std::string>, language_count> difficulty_labels = {{
    {"EASY", "NORMAL", "HARD"},
    {"FÁCIL", "NORMAL", "DIFÍCIL"},
    {"ЛЕГКИЙ", "СРЕДНЯЯ", "ЖЕСТКИЙ"},
    {"FÁCIL", "NORMAL", "DURO"},
    {"EINFACH", "NORMAL", "SCHWER"},
    {"FACILE", "NORMALE", "DIFFICILE"},
    {"FACILE", "ORDINAIRE", "DIFFICILE"},
    {"简单的", "普通的", "难的"},
    {"MUDAH", "NORMAL", "KERAS"},
}};

const std::array<std::vector<std::string>, language_count> quality_labels = {{
    {"LOW", "MEDIUM", "HIGH"},
    {"BAJA", "MEDIA", "ALTA"},
    {"НИЗКИЙ", "СРЕДНЯЯ", "ВЫСОКАЯ"},
    {"BAIXO", "MÉDIO", "ALTO"},
    {"NIEDRIG", "MITTEL", "HÖHE"},
    {"BASSO", "MEDIO", "ALTA"},
    {"FAIBLE", "MOYEN", "HAUT"},
    {"低的", "中等的", "高的"},
    {"PENDEK", "SETENGAH", "TINGGI"},
}};

// Copies each row into the caller's field and returns pointers to those fields, not to the table.
// The fields must therefore outlive the lookup, and a later change to a field shows through it.
std::array<const std::vector<std::string>*, language_count> fill_labels(
    const std::array<std::vector<std::string>*, language_count>& fields,
    const std::array<std::vector<std::string>, language_count>& table) {
    std::array<const std::vector<std::string>*, language_count> lookup{};
    for (std::size_t k = 0; k < fields.size(); ++k) {
        *fields[k] = table[k];
        lookup[k] = fields[k];
    }
    return lookup;
}

using engine::Store;
using engine::SystemLanguage;

int language_index() {
    int i = Store::current().get_int("idioma", 0);
    return (i >= 0 && i < language_count) ? i : 0;
}

// Both Chinese scripts share index 7. A language without a case of its own leaves the switch and
// gets 0.
int language_for(SystemLanguage language) {
    switch (language) {
        case SystemLanguage::English: return 0;
        case SystemLanguage::Spanish: return 1;
        case SystemLanguage::Russian: return 2;
        case SystemLanguage::Portuguese: return 3;
        case SystemLanguage::German: return 4;
        case SystemLanguage::Italian: return 5;
        case SystemLanguage::French: return 6;
        case SystemLanguage::ChineseSimplified:
        case SystemLanguage::ChineseTraditional: return 7;
        case SystemLanguage::Indonesian: return 8;
        case SystemLanguage::Other: break;
    }
    return 0;
}

// Tests for the key and not for its value, because a stored 0 is a real choice of English. A
// stored value outside the range also counts as present: 12 is returned as 0 and left in the
// store.
int choose_first_language(bool& stored) {
    Store& store = Store::current();
    stored = false;
    if (store.has_key("idioma")) return language_index();
    int i = language_for(engine::system_language());
    store.set_int("idioma", i);
    stored = true;
    return i;
}

int choose_first_language() {
    bool stored = false;
    int i = choose_first_language(stored);
    if (stored) Store::current().save();
    return i;
}

int first_language(const LanguageFlags& flags) {
    for (int i = 0; i < language_count; ++i)
        if (flags[i]) return i;
    return 0;
}

// The lowest set flag wins, not the newest. With flag 1 already set and 4 stored, flag 4 is set
// too but 1 is returned.
int apply_language_flag(LanguageFlags& flags) {
    flags[language_index()] = true;
    return first_language(flags);
}

// ---- labels ---------------------------------------------------------------------------------

const std::string& Texts::text_for(int language) const {
    // Index 0 has no case of its own; it falls to the default with anything else outside 1 to 8.
    switch (language) {
        case 1: return Esp;
        case 2: return Rus;
        case 3: return Por;
        case 4: return Ale;
        case 5: return Ita;
        case 6: return Fra;
        case 7: return Chino;
        case 8: return Ind;
        default: return Ing;
    }
}

// Without a main label nothing is written, not even the secondary ones.
void Texts::Escribir() {
    engine::Text* label = papel.get();
    if (!label) return;
    label->text.clear();
    // Flags left from an earlier call would win over a higher new index, so they are cleared
    // before the stored one is set.
    idioma.fill(false);
    const std::string& s = text_for(apply_language_flag(idioma));
    label->text = s;
    for (auto& extra : papelSecundario)
        if (engine::Text* t = extra.get()) {
            t->text.clear();
            t->text = s;
        }
}

void Textos::start() { UpdateLanguaje(); }

void Textos::UpdateLanguaje() {
    for (auto& t : textos) t.Escribir();
}

// An id outside the list is logged and changes nothing.
void Textos::Ejecutar(int id) {
    if (id < 0 || id >= static_cast<int>(textos.size())) {
        engine::log::warn("Textos on \"{}\": no entry {}", name(), id);
        return;
    }
    textos[id].Escribir();
}

// Writes only when the key is absent, so an earlier choice is kept. Spanish stores 1 and every
// other device language stores 0.
void Introduccion::start() {
    Store& store = Store::current();
    if (store.has_key(dato)) return;
    switch (engine::system_language()) {
        case SystemLanguage::English:
            store.set_int(dato, 0);
            engine::log::debug("ingles");
            break;
        case SystemLanguage::Spanish:
            store.set_int(dato, 1);
            engine::log::debug("español");
            break;
        default:
            store.set_int(dato, 0);
            engine::log::debug("Por defecto ingles");
            break;
    }
    store.save();
}

ENGINE_RECORD(Texts, [](auto& t) {
    t.field("Ing", &Texts::Ing)
        .field("Esp", &Texts::Esp)
        .field("Rus", &Texts::Rus)
        .field("Por", &Texts::Por)
        .field("Ale", &Texts::Ale)
        .field("Ita", &Texts::Ita)
        .field("Fra", &Texts::Fra)
        .field("Chino", &Texts::Chino)
        .field("Ind", &Texts::Ind)
        .field("papel", &Texts::papel)
        .field("papelSecundario", &Texts::papelSecundario)
        .field("idioma", &Texts::idioma);
});

ENGINE_COMPONENT(Textos, engine::Behaviour, [](auto& t) {
    t.field("textos", &Textos::textos)
        .method("UpdateLanguaje", &Textos::UpdateLanguaje)
        .method("Ejecutar", &Textos::Ejecutar);
});

ENGINE_COMPONENT(Introduccion, engine::Behaviour, [](auto& t) { t.field("dato", &Introduccion::dato); });

}  // namespace game
