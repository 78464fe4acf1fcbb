// The inventory as the levels wire it: every entry shows its own picture, the descriptions, the
// refusals and the HUD's words are in the stored language, and the level's own words (the barrel's
// refusals, the way out of a wardrobe, the examine view's close) too.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using level_test::LevelRun;

struct Place {
    const char* scene;
    int level, checkpoint;
};

// What the inventory holds in these tests: the water, the candles, the axe and the key.
void store_some_items(engine::Store& kv) {
    kv.set_int("casillaAgua", 0);
    kv.set_int("cantidadAgua", 2);
    kv.set_int("casillaVela", 1);
    kv.set_int("cantidadVela", 3);
    kv.set_float("duracionVela", 30.0f);
    kv.set_int("casillaHacha", 2);
    kv.set_float("posHachaX", 55.0f);
    kv.set_float("posHachaY", 110.0f);
    kv.set_int("casillaLlaveGaso", 3);
    kv.set_float("posLlaveGasoX", 165.0f);
    kv.set_float("posLlaveGasoY", 110.0f);
}

class InventoryInLevels : public LevelRun, public testing::WithParamInterface<Place> {
protected:
    void arrive(int idioma) {
        store_some_items(kv());
        arrive_at(GetParam().scene, GetParam().level, GetParam().checkpoint, 3.0f, idioma);
    }
    std::string sprite(const std::string& id) const { return comp<engine::Image>(id).sprite; }
};

// Tapping an icon puts the item's own picture in the big view and its description in the stored
// language; every icon on the panel is its item's picture.
TEST_P(InventoryInLevels, EachIconShowsItsPictureAndItsDescriptionInTheStoredLanguage) {
    arrive(4);  // German
    EXPECT_EQ(sprite("vista"), "hud/inventory") << "nothing chosen yet";
    click("boton-inventario");
    step(2);
    ASSERT_TRUE(shown("panel"));
    struct Pick {
        const char* icon;
        const char* picture;
        const char* german;
    };
    for (Pick p : {Pick{"icono-hacha", "icons/axe", "Eine Axt. Damit zerschlägt man Bretter."},
                   Pick{"icono-agua", "icons/water", "Eine Flasche Wasser. Trink sie, wenn du müde bist."},
                   Pick{"icono-vela", "icons/candle", "Eine Ersatzkerze. Sie brennt eine Weile."},
                   Pick{"icono-llave", "icons/key", "Ein Schlüssel. Er öffnet eine Tür."}}) {
        SCOPED_TRACE(p.icon);
        ASSERT_TRUE(shown(p.icon)) << "restored from the store";
        EXPECT_EQ(sprite(p.icon), p.picture);
        click(p.icon);
        step(1);
        EXPECT_EQ(sprite("vista"), p.picture);
        EXPECT_EQ(text("descripcion"), p.german);
    }
    for (const char* icon : {"icono-venda", "icono-martillo", "icono-cuchillo", "icono-manguera", "icono-bocina",
                             "icono-bidon"})
        EXPECT_EQ(sprite(icon).rfind("icons/", 0), 0u) << icon << " has a picture, not a plain square";
    EXPECT_EQ(sprite("boton-inventario-icono"), "hud/inventory");
    EXPECT_EQ(sprite("boton-pista"), "hud/hint");
    EXPECT_EQ(text("icono-hacha-texto"), "AXT");
    EXPECT_EQ(text("boton-inventario-texto"), "INVENTAR");
}

// A key used where no door is in reach says so in the stored language; so do the other refusals.
TEST_P(InventoryInLevels, TheRefusalsAreInTheStoredLanguage) {
    arrive(6);  // French
    click("boton-inventario");
    step(2);
    click("icono-llave");
    step(1);
    get("player").transform().set_position({0.0f, -200.0f, 0.0f});  // nothing within reach below the valley
    step(2);
    click("usar-llave-boton");
    step(1);
    EXPECT_TRUE(shown("texto-no-llave"));
    EXPECT_EQ(text("texto-no-llave"), "La clé ne rentre pas ici");
    EXPECT_TRUE(shown("icono-llave")) << "a refused key stays";
    struct Word {
        const char* id;
        const char* french;
    };
    for (Word w : {Word{"mensaje-objeto", "Tu ne peux pas en porter plus"}, Word{"mensaje-lleno", "L'inventaire est plein"},
                   Word{"texto-no-agua", "Tu n'es pas fatigué"}, Word{"texto-no-venda", "Tu n'es pas blessé"},
                   Word{"texto-no-hacha", "La hache ne sert à rien ici"},
                   Word{"texto-no-bidon", "Le bidon ne sert à rien ici"}, Word{"titulo", "TES OBJETS"},
                   Word{"boton-salir-texto", "SORTIR"}})
        EXPECT_EQ(text(w.id), w.french) << w.id;
}

INSTANTIATE_TEST_SUITE_P(Levels, InventoryInLevels,
                         testing::Values(Place{"nivel-1", 1, 1}, Place{"nivel-2", 2, 3}, Place{"nivel-3", 3, 4}),
                         [](const auto& info) { return std::string(info.param.scene).substr(6); });

// The words each level adds to the HUD: the barrel's three refusals and the way out of a wardrobe in
// level 2, the examine view's close in level 1; English stays as the replays read it.
TEST_F(LevelRun, EachLevelsOwnWordsAreInTheStoredLanguage) {
    struct Case {
        const char* scene;
        int level, checkpoint, idioma;
        std::vector<std::pair<const char*, const char*>> words;
    };
    const std::vector<Case> cases = {
        {"nivel-2", 2, 3, 1, {{"texto-barril-0", "Necesita combustible y algo con qué verterlo"},
                              {"texto-barril-1", "La manguera sola no sirve: no hay combustible"},
                              {"texto-barril-2", "Hay combustible, pero nada con qué verterlo"},
                              {"boton-salir-texto", "SALIR"}}},
        {"nivel-2", 2, 3, 0, {{"texto-barril-0", "It needs fuel and something to pour it with"},
                              {"boton-salir-texto", "GET OUT"}}},
        {"nivel-1", 1, 1, 2, {{"vista-cerrar-texto", "ЗАКРЫТЬ"}}},
        {"nivel-1", 1, 1, 0, {{"vista-cerrar-texto", "CLOSE"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " in language " + std::to_string(c.idioma));
        fresh_world();
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", c.level);
        kv().set_int("juego", c.checkpoint);
        kv().set_int("tutorial", 1);
        kv().set_int("idioma", c.idioma);
        kv().save();
        ASSERT_TRUE(open(c.scene));
        run_for(1.0f);
        for (const auto& [id, word] : c.words) EXPECT_EQ(text(id), word) << id;
    }
}

}  // namespace
