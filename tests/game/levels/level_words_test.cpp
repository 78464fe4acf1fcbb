// Words on screen are in the player's language: every label with letters in the shipped scenes is
// written by a Textos entry in all nine languages, or set by the game at run time; and a few of
// them, in a loaded level, read in the stored language.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/ui/graphic.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::json;
using level_test::LevelRun;

// The keys under which a Textos entry holds its words; the scene test asks each entry for all
// nine. The positions of Ing, Esp and Chino agree with the stored idioma values used further down
// (0, 1 and 7).
const char* const kLanguages[] = {"Ing", "Esp", "Rus", "Por", "Ale", "Ita", "Fra", "Chino", "Ind"};

// Labels with letters that no Textos writes, and why that is right.
bool allowed(const std::string& id, std::string& why) {
    // The size test comes first because "usar-" alone has 5 characters, so size() - 6 would wrap
    // round and compare would throw. An id such as "usar-x-texto" passes; "usar-x" does not.
    if (id.rfind("usar-", 0) == 0 && id.size() > 6 && id.compare(id.size() - 6, 6, "-texto") == 0) {
        why = "the inventory entry writes USE from its own label table";
        return true;
    }
    // These are matched by whole id, so a renamed label drops out of the list and the scene test
    // fails until its new id is added here.
    static const std::map<std::string, std::string> kept = {
        {"anuncio-cerrar-txt", "a close mark, not a word"},
        {"video-cerrar-txt", "a close mark, not a word"},
        {"titulo", "the game's name on the menu"},
        {"marca-txt", "the game's name on the loading screen"},
    };
    // When the id is not found, why is left as the caller passed it.
    auto it = kept.find(id);
    if (it == kept.end()) return false;
    why = it->second;
    return true;
}

Json read_scene(const std::string& name) {
    const char* assets = std::getenv("CANDLELIGHT_ASSETS");
    // Run by hand, without the tests' environment: the source tree's assets.
    std::filesystem::path root =
        assets ? std::filesystem::path(assets) : std::filesystem::path(__FILE__).parent_path() / "../../../assets";
    std::ifstream in(root / "scenes" / (name + ".json"));
    EXPECT_TRUE(in) << "no scene " << name;
    // With exceptions off, text that is not JSON, including the empty text of a file that did not
    // open, comes back as a discarded value. The caller must check is_discarded() before using it.
    return Json::parse(in, nullptr, false);
}

// A reference to an object is either its id as a plain string or an object with a string "id"; any
// other shape gives an empty string.
std::string ref_id(const Json& r) {
    if (r.is_string()) return r.get<std::string>();
    if (r.is_object() && r.contains("id") && r["id"].is_string()) return r["id"].get<std::string>();
    return {};
}

// Bytes from 0x80 up belong to multi-byte UTF-8 characters and count as letters, so "引擎" is kept
// while "12:30" is passed over. The unsigned char matters: isalpha is undefined for negative
// values.
bool has_letters(const std::string& s) {
    for (unsigned char c : s)
        if (std::isalpha(c) || c >= 0x80) return true;
    return false;
}

// The id is that of the object carrying the Text component, which is what Textos entries refer to.
struct Label {
    std::string id, text;
};

// Labels and entries are gathered separately because an entry may sit anywhere in the tree, before
// or after the label it writes; they are matched only once the whole scene has been walked.
struct SceneWords {
    std::vector<Label> labels;             // every Text with letters
    std::map<std::string, Json> entries;   // label id -> a Textos entry writing it
};

// Walks the object tree depth first, adding to out; it takes either an array of objects or a
// single one.
void collect(const Json& o, SceneWords& out) {
    if (o.is_array()) {
        for (const Json& e : o) collect(e, out);
        return;
    }
    if (!o.is_object()) return;
    if (o.contains("components") && o.contains("id")) {
        for (const Json& c : o["components"]) {
            const Json fields = c.value("fields", Json::object());
            const std::string type = c.value("type", "");
            if (type == "Text") {
                const std::string t = fields.value("text", "");
                if (has_letters(t)) out.labels.push_back({o["id"].get<std::string>(), t});
            } else if (type == "Textos" && fields.contains("textos")) {
                for (const Json& e : fields["textos"]) {
                    // emplace keeps the first entry found for a label, so a later one naming the
                    // same label is not checked.
                    if (e.contains("papel")) out.entries.emplace(ref_id(e["papel"]), e);
                    // Secondary labels are written from the same entry, so each is filed under its
                    // own id with a copy of it.
                    if (e.contains("papelSecundario"))
                        for (const Json& r : e["papelSecundario"]) out.entries.emplace(ref_id(r), e);
                }
            }
        }
    }
    // Outside the component check, so children are reached even under an object without components
    // or an id.
    if (o.contains("children")) collect(o["children"], out);
}

class SceneWordsTest : public testing::TestWithParam<const char*> {};

TEST_P(SceneWordsTest, EveryLabelWithLettersIsWrittenInNineLanguages) {
    const Json scene = read_scene(GetParam());
    ASSERT_FALSE(scene.is_discarded());
    ASSERT_TRUE(scene.contains("objects"));
    SceneWords words;
    collect(scene["objects"], words);
    for (const Label& l : words.labels) {
        std::string why;
        auto e = words.entries.find(l.id);
        // A label without an entry passes only if it is on the allowed list; the languages are
        // then not looked at.
        if (e == words.entries.end()) {
            EXPECT_TRUE(allowed(l.id, why)) << l.id << " \"" << l.text << "\" is shown in one language";
            continue;
        }
        // A missing key and an empty string both read as empty here, so either one fails.
        for (const char* lang : kLanguages)
            EXPECT_FALSE(e->second.value(lang, std::string()).empty()) << l.id << " has no " << lang;
    }
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneWordsTest,
                         testing::Values("nivel-1", "nivel-2", "nivel-3", "menu", "fin", "Cargando-1", "Cargando-2",
                                         "Cargando-3", "Cargando-menu"),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "nivel-1" becomes "nivel_1".
                             std::string n = info.param;
                             for (char& c : n)
                                 if (c == '-') c = '_';
                             return n;
                         });

// In a loaded level the prompts and messages read in the stored language, English as the replays
// wait for it.
TEST_F(LevelRun, PromptsAndMessagesAreInTheStoredLanguage) {
    // Each pair in words is a label's object id and the exact text expected on it.
    struct Case {
        const char* scene;
        int level, checkpoint, idioma;
        std::vector<std::pair<const char*, const char*>> words;
    };
    const std::vector<Case> cases = {
        {"nivel-3", 3, 4, 1, {{"texto-sin-luz", "LA BOMBA NO FUNCIONA. NO HAY CORRIENTE"},
                              {"texto-barra", "TOCA CUANDO LA MARCA ESTÉ EN EL CENTRO"},
                              {"swipe-texto", "DESLIZA HACIA ARRIBA"},
                              {"boton-tiempo-texto", "¡TOCA!"},
                              {"pausa-fps-txt", "FPS"}}},
        {"nivel-3", 3, 4, 7, {{"texto-motor", "引擎没问题。上车！"}, {"swipe-texto", "向上滑动"}}},
        {"nivel-3", 3, 4, 0, {{"texto-motor", "THE ENGINE IS FINE. GET IN THE CAR!"}, {"swipe-texto", "SWIPE UP"}}},
        {"nivel-2", 2, 3, 7, {{"aviso-salir-texto", "点击引擎盖爬出去"}, {"swipe-texto", "<<  向左滑动"},
                              {"pausa-fps-txt", "帧率"}}},
        {"nivel-2", 2, 3, 1, {{"swipe-texto", "<<  DESLIZA A LA IZQUIERDA"}}},
        {"nivel-1", 1, 1, 1, {{"boton-tiempo-texto", "¡TOCA!"}, {"swipe-texto", "<<  DESLIZA A LA IZQUIERDA"}}},
        {"nivel-1", 1, 1, 0, {{"swipe-texto", "<<  SWIPE LEFT"}, {"boton-tiempo-texto", "TAP!"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " in language " + std::to_string(c.idioma));
        // The store file outlives the world and carries over from the previous case, so every key
        // is written again below, after the store is reopened and before the scene opens.
        fresh_world();
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", c.level);
        kv().set_int("juego", c.checkpoint);
        kv().set_int("tutorial", 1);
        kv().set_int("idioma", c.idioma);
        kv().save();
        // A scene that fails to open ends the whole test, not just this case.
        ASSERT_TRUE(open(c.scene));
        run_for(1.0f);
        for (const auto& [id, word] : c.words) EXPECT_EQ(text(id), word) << id;
    }
}

// The intro's SKIP, at the start of level 3 before its checkpoints.
TEST_F(LevelRun, TheIntrosSkipIsInTheStoredLanguage) {
    for (auto [idioma, word] : {std::pair{7, "跳过"}, std::pair{1, "SALTAR"}, std::pair{0, "SKIP"}}) {
        SCOPED_TRACE(idioma);
        fresh_world();
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 3);
        // Checkpoint 0 starts the level from its intro, where the skip button is.
        kv().set_int("juego", 0);
        kv().set_int("idioma", idioma);
        kv().save();
        ASSERT_TRUE(open("nivel-3"));
        run_for(0.5f);
        EXPECT_EQ(text("boton-saltar-intro-texto"), word);
    }
}

}  // namespace
