/*
 * Loads small scenes written as JSON with a checkpoint number already in the save state, and
 * checks how three restore components bring the level to that point. One replays a list of
 * records, one picks between two fixed restores, and one skips an opening ride. The number must be
 * set before the load, since much of the restore is already done when load returns. Destroyed
 * objects are looked for a frame later, and delayed effects after running the world on.
 */
#include "flow_fixture.h"

#include "player/buttons.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "shell/checkpoint_restore.h"
#include "story/tutorial.h"

#include <gtest/gtest.h>

namespace {

using flow_test::FlowTest;

class Restore : public FlowTest {
protected:
    // A registry, a player and three restore records placed at x = 10, 20, 30.
    std::string records_scene(const std::string& ids, int records) {
        std::string objects = R"({"id": "player", "components": [{"type": "GuiBotones"}]},
            {"id": "libreria", "components": [{"type": "libreria", "fields": {"jugador": "player"}}]},
            {"id": "flag"})";
        std::string control;
        for (int i = 0; i < records; ++i) {
            // Doubled braces are literal ones to fmt; {0} and {1} are filled in.
            objects += fmt::format(R"(, {{"id": "gone{0}"}}, {{"id": "shown{0}", "active": false}},
                {{"id": "at{0}", "position": [{1}, 0, 0]}})", i, 10 * (i + 1));
            if (i) control += ",";
            control += fmt::format(R"({{"objToDestroy": ["gone{0}"], "objToActive": ["shown{0}"], "pos": "at{0}",
                "Libreria": {{"id": "libreria", "component": "libreria"}}, "angulos": [{1}, 5]}})", i, 11 * (i + 1));
        }
        objects += fmt::format(R"(, {{"id": "restore", "components": [{{"type": "cargarDatos",
            "fields": {{"id": {}, "control": [{}]}}}}]}})", ids, control);
        return "{\"objects\": [" + objects + "]}";
    }
    bool gone(int i) { return find("gone" + std::to_string(i)) == nullptr; }
    float player_x() { return get("player").transform().position().x; }
};

TEST_F(Restore, RecordsAccumulateUpToTheCheckpoint) {
    struct Case {
        int checkpoint;
        int cleaned;  // records 0 .. cleaned-1 replayed
        float x;      // where the player stands
    };
    // Against ids 1, 2 and 5, checkpoint 2 matches the second and replays records 0 and 1, leaving
    // the player at 20. Checkpoint 7 is above all of them and takes the last record; 3 and 0 match
    // nothing and fall back to the first.
    for (Case c : {Case{2, 2, 20.0f}, Case{7, 3, 30.0f}, Case{5, 3, 30.0f}, Case{3, 1, 10.0f}, Case{1, 1, 10.0f},
                   Case{0, 1, 10.0f}}) {
        SCOPED_TRACE(c.checkpoint);
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::juego = c.checkpoint;
        ASSERT_TRUE(load(records_scene("[1, 2, 5]", 3)));
        // A frame has to pass before destroyed objects can no longer be found.
        step(1);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(gone(i), i < c.cleaned) << "record " << i;
            EXPECT_EQ(shown("shown" + std::to_string(i)), i < c.cleaned) << "record " << i;
        }
        EXPECT_FLOAT_EQ(player_x(), c.x);
    }
}

TEST_F(Restore, PlayerGetsTheRecordsViewAndControlsBack) {
    // The player's view: a camera below the player, held in a cinematic lock as a level opening leaves it.
    std::string scene = records_scene("[1, 2, 5]", 3);
    const std::string player = R"({"id": "player", "components": [{"type": "GuiBotones"}])";
    const std::string with_view = R"({"id": "player", "components": [{"type": "GuiBotones", "fields": {"block": true}}],
        "children": [{"id": "vista", "components": [{"type": "cam", "fields": {"bloqueado": true, "congelar": true,
            "cinematica": true, "mirar": false, "yAngle": 40, "xAngle": 90}}]}]})";
    // The replacement depends on the exact text records_scene writes for the player. If that text
    // changes, this stops the test with a clear failure before replace is given a bad position.
    ASSERT_NE(scene.find(player + "}"), std::string::npos);
    scene.replace(scene.find(player + "}"), player.size() + 1, with_view);
    game::SaveLoad::juego = 2;  // the second record: angles (22, 5)
    ASSERT_TRUE(load(scene));
    // Checked with no frame run, so the record's angles must replace 90 and 40 during the load
    // itself.
    auto& view = comp<game::cam>("vista");
    EXPECT_FLOAT_EQ(view.xAngle, 22.0f);
    EXPECT_FLOAT_EQ(view.yAngle, 5.0f);
    EXPECT_FALSE(view.bloqueado);
    EXPECT_FALSE(view.congelar);
    EXPECT_FALSE(view.cinematica);
    EXPECT_TRUE(view.mirar);
    EXPECT_FALSE(comp<game::GuiBotones>("player").block);
}

TEST_F(Restore, AnEmptyRecordListDoesNothing) {
    game::SaveLoad::juego = 3;
    ASSERT_TRUE(load(records_scene("[1, 2, 5]", 0)));
    EXPECT_FLOAT_EQ(player_x(), 0.0f);
    EXPECT_NE(find("flag"), nullptr);
}

TEST_F(Restore, NumbersWithoutARecordAreNeverRead) {
    // Three numbers, two records: the second record is the last one there is.
    game::SaveLoad::juego = 7;
    ASSERT_TRUE(load(records_scene("[1, 2, 5]", 2)));
    EXPECT_TRUE(gone(0));
    EXPECT_TRUE(gone(1));
    EXPECT_FLOAT_EQ(player_x(), 20.0f);
    // 7 would select the third number, but only two records exist, so the result is held at index
    // 1.
    EXPECT_EQ(comp<game::cargarDatos>("restore").record_for(7), 1);
    EXPECT_EQ(comp<game::cargarDatos>("restore").record_for(1), 0);
}

// There are two sets of objects and two event lists, so what vanished, appeared or fired shows
// which restore ran. The events hide e0 or e1, which makes a hidden object the sign of a fired
// event.
const char* kFixed = R"({"objects": [
  {"id": "player", "components": [{"type": "motor"}, {"type": "GuiBotones"}]},
  {"id": "botones", "active": false},
  {"id": "viejo"}, {"id": "nuevo", "active": false}, {"id": "viejo1"}, {"id": "nuevo1", "active": false},
  {"id": "e0", "active": true}, {"id": "e1", "active": true},
  {"id": "restore", "components": [{"type": "CargarDatos", "fields": {"jugador": "player", "boton": "botones",
    "objToDestroy": ["viejo"], "objToActive": ["nuevo"], "objToDestroy1": ["viejo1"], "objToActive1": ["nuevo1"],
    "eventos": [[{"target": "e0", "method": "SetActive", "argument": false}],
                [{"target": "e1", "method": "SetActive", "argument": false}]]}}]}
]})";

TEST_F(Restore, FixedRestoresPlaceAndHurtThePlayer) {
    struct Case {
        int checkpoint;
        float damage;
        engine::Vec3 at;
        bool viejo1_gone, nuevo_shown, nuevo1_shown, e0_fired, e1_fired;
    };
    // Checkpoint 2 clears the first set, shows nuevo and fires the second event list. Checkpoint 9
    // clears both sets, shows only nuevo1 and fires the first list.
    for (Case c : {Case{2, 30.0f, {51.048f, 27.68f, 161.368f}, false, true, false, false, true},
                   Case{9, 40.0f, {139.63f, 28.17f, 85.24f}, true, false, true, true, false}}) {
        SCOPED_TRACE(c.checkpoint);
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::juego = c.checkpoint;
        ASSERT_TRUE(load(kFixed));
        // vida is 0 on a player no restore has touched, as the test below shows, so 30 and 40 are
        // the harm done here.
        EXPECT_FLOAT_EQ(comp<game::motor>("player").vida, c.damage);
        EXPECT_EQ(get("player").transform().position(), c.at);
        step(1);
        EXPECT_EQ(find("viejo"), nullptr);
        EXPECT_EQ(find("viejo1") == nullptr, c.viejo1_gone);
        EXPECT_EQ(shown("nuevo"), c.nuevo_shown);
        EXPECT_EQ(shown("nuevo1"), c.nuevo1_shown);
        EXPECT_EQ(!shown("e0"), c.e0_fired);
        EXPECT_EQ(!shown("e1"), c.e1_fired);
        EXPECT_FALSE(shown("botones"));
        // The buttons stay hidden for about a second after the restore, then come back.
        run_for(1.05f);
        EXPECT_TRUE(shown("botones"));
    }
}

TEST_F(Restore, FixedRestoreBelowTwoRemovesItself) {
    game::SaveLoad::juego = 1;
    ASSERT_TRUE(load(kFixed));
    step(1);
    // Only the component goes; its object stays in the scene, and get() still finds it.
    EXPECT_EQ(get("restore").get_component<game::CargarDatos>(), nullptr);
    EXPECT_NE(find("viejo"), nullptr);
    EXPECT_FLOAT_EQ(comp<game::motor>("player").vida, 0.0f);
}

// Starts as the ride would: the player and its camera are off, the car and the opening camera on.
// The player object itself carries the buttons component, and controlador's boton points back to
// it.
const char* kRide = R"({"objects": [
  {"id": "player", "active": false, "components": [{"type": "controlador", "fields": {"boton": "player"}},
    {"type": "GuiBotones"}]},
  {"id": "camjugador", "active": false}, {"id": "camapertura"}, {"id": "auto"}, {"id": "autodef"}, {"id": "cosas"},
  {"id": "autofinal", "active": false}, {"id": "botones", "active": false}, {"id": "texto", "active": false},
  {"id": "inv", "active": false}, {"id": "clue", "active": false},
  {"id": "tuto", "components": [{"type": "tutorial"}]},
  {"id": "restore", "components": [{"type": "controlCargar", "fields": {"jugador": "player", "texto": "texto",
    "auto": "auto", "AutoDefinitivo": "autodef", "AutoFinal": "autofinal", "camaraJugador": "camjugador",
    "camara": "camapertura", "cosas": "cosas", "boton": "botones", "botonInventario": "inv", "botonClue": "clue",
    "Tutorial": {"id": "tuto", "component": "tutorial"}}}]}
]})";

TEST_F(Restore, RideSkipKeepsTheButtonsBlockedUntilTheWalkingStep) {
    game::SaveLoad::juego = 1;
    game::SaveLoad::tutorial = false;
    ASSERT_TRUE(load(kRide));
    step(1);
    EXPECT_TRUE(shown("player"));
    EXPECT_TRUE(shown("camjugador"));
    EXPECT_EQ(find("camapertura"), nullptr);
    EXPECT_EQ(find("auto"), nullptr);
    EXPECT_EQ(find("cosas"), nullptr);
    EXPECT_TRUE(shown("autofinal"));
    EXPECT_NEAR(get("player").transform().position().x, -16.48538f, 1e-3f);
    EXPECT_NEAR(get("player").transform().euler_angles().y, 47.199f, 1e-2f);
    EXPECT_FALSE(shown("inv"));
    auto& b = comp<game::GuiBotones>("player");
    auto& t = comp<game::tutorial>("tuto");
    // Stops just short of the 2 s delay. The buttons are visible by now but still blocked, and the
    // next 0.2 s crosses the limit that unblocks them and starts the walking step.
    run_for(1.9f);
    EXPECT_TRUE(b.block);
    EXPECT_TRUE(shown("botones"));
    EXPECT_TRUE(b.forceToStand);
    EXPECT_EQ(t.running_count("TutorialCaminar"), 0);
    run_for(0.2f);
    EXPECT_FALSE(b.block);
    EXPECT_EQ(t.running_count("TutorialCaminar"), 1);
    EXPECT_FALSE(shown("texto"));
}

TEST_F(Restore, RideSkipWithTheTutorialDoneShowsItsButtonsAndText) {
    game::SaveLoad::juego = 4;
    game::SaveLoad::tutorial = true;
    ASSERT_TRUE(load(kRide));
    step(1);
    EXPECT_TRUE(shown("inv"));
    EXPECT_TRUE(shown("clue"));
    EXPECT_FALSE(comp<game::GuiBotones>("player").block);
    // With the tutorial done, the buttons are usable at once; only the text and the release from
    // forced standing wait for the same 2 s.
    run_for(2.1f);
    EXPECT_TRUE(shown("texto"));
    EXPECT_FALSE(comp<game::GuiBotones>("player").forceToStand);
    EXPECT_EQ(find("tuto"), nullptr) << "a done tutorial removes itself at creation";
}

TEST_F(Restore, AFreshGameLeavesTheRideAlone) {
    game::SaveLoad::juego = 0;
    ASSERT_TRUE(load(kRide));
    // Runs past the 2 s delay used by the skip, so a late change would be seen as well.
    run_for(3.0f);
    EXPECT_NE(find("auto"), nullptr);
    EXPECT_FALSE(shown("player"));
    EXPECT_FALSE(shown("botones"));
}

}  // namespace
