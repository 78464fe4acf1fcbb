// What the player carries goes on with the story: written with each checkpoint and at a level's end,
// in the same store as the checkpoint, and back in the inventory when the game is loaded again or
// the next level opens.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "items/pick.h"
#include "items/tool_entries.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using level_test::LevelRun;

class CarriedItems : public LevelRun {
protected:
    // As level 1 leaves the store: a candle in slot 0, a bottle of water in slot 1; the game saved at
    // level 2's back door.
    void after_level_one() {
        kv().delete_all();
        kv().set_int("concentimiento", 1);
        kv().set_int("tutorial", 1);
        kv().set_int("escena", 2);
        kv().set_int("juego", 2);
        kv().set_int("casillaVela", 0);
        kv().set_int("cantidadVela", 1);
        kv().set_float("duracionVela", 40.0f);
        kv().set_int("casillaAgua", 1);
        kv().set_int("cantidadAgua", 1);
        kv().save();
    }
    int candles() { return comp<game::VelaInventarioUpdate>("vela").cantidad; }
    bool horn() { return comp<game::BocinaInventario>("entrada-bocina").held(); }
};

TEST_F(CarriedItems, ACandleAndAToolTakenInLevelTwoComeBackWithTheNextLoad) {
    struct Case {
        const char* how;
        const char* volume;      // walked into in level 2 after the take
        const char* then;        // the script of the next run of the game, or "" to go on
        const char* next_scene;
    };
    const std::string load = R"(
1.0  click-text "PLAY"
1.5  click-text "LOAD GAME"
+0   wait-scene Cargando-2 5
+0   wait-scene nivel-2 20
+3   quit
)";
    for (Case c : {Case{"checkpoint 3, then LOAD GAME", "respawn-3", "load", "nivel-2"},
                   Case{"the far gate into level 3", "fin-nivel", "", "nivel-3"}}) {
        SCOPED_TRACE(c.how);
        after_level_one();
        fresh_world();
        ASSERT_TRUE(open("Cargando-2"));
        ASSERT_GE(tick_until([&] { return scene() == "nivel-2"; }, 20.0f), 0.0);
        tick_for(2.0f);
        ASSERT_EQ(candles(), 1) << "level 1's candle";
        ASSERT_FALSE(horn());
        // A spare candle and the loose horn, taken as their pick-ups give them.
        comp<game::VelaInventarioUpdate>("vela").RecargarVela();
        comp<game::pick>("bocina-suelta").PickUp();
        tick();
        ASSERT_EQ(candles(), 2);
        ASSERT_TRUE(horn());
        get("player").transform().set_position(get(c.volume).transform().position());
        if (std::string(c.then) == "load") {
            run_for(1.0f);
            ASSERT_EQ(kv().get_int("juego"), 3);
            fresh_world();  // a new run of the game: only what reached the store's file counts
            ASSERT_EQ(play("menu", load, 40.0f), 0) << replay_errors();
        } else {
            ASSERT_GE(tick_until([&] { return scene() == c.next_scene; }, 30.0f), 0.0) << "through the level's end";
            tick_for(3.0f);
        }
        ASSERT_EQ(scene(), c.next_scene);
        EXPECT_EQ(candles(), 2) << "both candles";
        EXPECT_TRUE(horn()) << "the horn";
        EXPECT_TRUE(get("icono-agua").active_self()) << "and level 1's water";
        auto& inv = comp<game::ControlInventario>("inventario");
        EXPECT_EQ(inv.CantidadCasillas, 3) << "three kinds in three slots";
        EXPECT_NE(comp<game::BocinaInventario>("entrada-bocina").casilla, comp<game::VelaInventarioUpdate>("vela").casilla);
    }
}

}  // namespace
