// Level 3, "The escape", played from outside: the scripted run from its loading scene to the menu,
// the restore of each of its checkpoints, and ten seconds of play without an error.
#include "level_run.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "enemies/game_over.h"
#include "engine/input/input.h"
#include "engine/ui/graphic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using level_test::LevelRun;
using level_test::replay_file;

std::vector<std::string> errors_logged() {
    std::vector<std::string> out;
    for (const auto& l : engine::log::captured())
        if (l.level == engine::log::Level::error) out.push_back(l.text);
    return out;
}

class Nivel3 : public LevelRun {
protected:
    // As a player arriving from level 2 would: the consent answered, the saved game at level 3.
    void arrive(int checkpoint) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 3);
        kv().set_int("juego", checkpoint);
        kv().save();
    }
    float horizontal_gap(const std::string& marker) const {
        engine::Vec3 a = player_at(), b = get(marker).transform().position();
        return std::hypot(a.x - b.x, a.z - b.z);
    }
};

TEST_F(Nivel3, TheEscapeFromTheLoadingSceneToTheMenuAndBackToWhereTheCarStopped) {
    arrive(3);
    fresh_world();
    engine::log::clear_captured();
    const int code = play("Cargando-3", replay_file("nivel-3.replay") + "+0.5 quit\n", 400.0f);
    ASSERT_EQ(code, 0) << replay_errors();
    EXPECT_EQ(scene(), "menu");
    int interstitials = 0;
    for (const auto& l : engine::log::captured())
        if (l.text.find("ads: showing interstitial ad") != std::string::npos) ++interstitials;
    EXPECT_EQ(interstitials, 1) << "one interstitial, on the way out";
    EXPECT_EQ(kv().get_int("juego"), 6) << "the checkpoint where the car stopped";
    EXPECT_EQ(kv().get_int("escena"), 3);
    EXPECT_EQ(errors_logged(), std::vector<std::string>{});

    // A new run of the game: LOAD GAME comes back to the road south, on foot by the stopped car.
    fresh_world();
    const int again = play("menu", R"(
1.0  click-text "PLAY"
1.5  click-text "LOAD GAME"
+0.1 wait-scene Cargando-3 5
+0.1 wait-scene nivel-3 20
+1.5 quit
)", 40.0f);
    ASSERT_EQ(again, 0) << replay_errors();
    EXPECT_LT(horizontal_gap("reaparecer-6"), 0.3f);
    EXPECT_TRUE(get("auto-parado").active_self()) << "the car left where the escape ended";
    EXPECT_FALSE(get("auto").active_self());
    EXPECT_EQ(find("enemigos"), nullptr) << "nobody follows the player there";
}

// Each checkpoint of the level, loaded through its loading scene: where the player stands and what
// the story has changed by then.
TEST_F(Nivel3, EachCheckpointRestoresItsPlaceAndItsStory) {
    struct Case {
        int checkpoint;
        const char* marker;
        bool intro, power, tank, enemies;
    };
    const Case cases[] = {
        {0, "reaparecer-3", true, false, true, false},   // a level entered without a saved checkpoint
        {3, "reaparecer-3", true, false, true, false},   // from level 2
        {4, "reaparecer-4", false, true, true, false},   // the generator running, at the station's door
        {5, "reaparecer-5", false, true, false, true},   // the tank full, the bonnet open, at the car
        {6, "reaparecer-6", false, true, false, false},  // where the car stopped
        {9, "reaparecer-6", false, true, false, false},  // any later one restores the last
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("checkpoint " + std::to_string(c.checkpoint));
        arrive(c.checkpoint);
        fresh_world();
        const int code = play("Cargando-3", "+0.0 wait-scene nivel-3 20\n+1.5 quit\n", 30.0f);
        ASSERT_EQ(code, 0) << replay_errors();
        EXPECT_LT(horizontal_gap(c.marker), 0.3f);
        EXPECT_EQ(find("intro") != nullptr, c.intro);
        EXPECT_EQ(get("luces-gasolinera").active_self(), c.power);
        EXPECT_EQ(find("tanque") != nullptr, c.tank);
        engine::Object* enemigos = find("enemigos");
        EXPECT_EQ(enemigos && enemigos->active_self(), c.enemies);
        if (c.power) { EXPECT_EQ(get("puerta-frente-hoja").tag(), "Puerta") << "the station opens with the power"; }
        if (c.checkpoint == 5) { EXPECT_EQ(get("puerta-auto").tag(), "Interactuar") << "the car door is the next step"; }
        EXPECT_FALSE(get("camara").get_component<game::cam>()->cinematica) << "the camera is the player's";
    }
}

// The van's intro holds the player where it stands and says from the start that a tap skips it;
// skipping it (the tap shows SKIP) lets the player walk.
TEST_F(Nivel3, TheIntroHoldsThePlayerUntilItIsSkipped) {
    arrive(3);
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    auto& in = world->system<engine::InputSystem>();
    auto walk = [&](float seconds) {
        in.key_event("w", true);
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) tick();
        in.key_event("w", false);
        tick();
    };
    run_for(0.5f);
    EXPECT_TRUE(find("aviso-saltar-intro") && shown("aviso-saltar-intro")) << "nothing says a tap skips";
    if (find("aviso-saltar-intro")) EXPECT_EQ(text("aviso-saltar-intro"), "TAP THE SCREEN TO SKIP");
    walk(3.0f);
    EXPECT_LT(horizontal_gap("reaparecer-3"), 0.05f) << "held during the intro";
    click("toque-intro");
    run_for(0.6f);
    ASSERT_TRUE(shown("boton-saltar-intro"));
    // Faded in over the intro's black, its word must read on it.
    const engine::Color box = comp<engine::Image>("boton-saltar-intro").color;
    const engine::Color seen{box.x * box.w, box.y * box.w, box.z * box.w, 1.0f};
    EXPECT_GT(engine::contrast_ratio(comp<engine::Text>("boton-saltar-intro-texto").color, seen), 4.5f) << "SKIP on its box";
    click("boton-saltar-intro");
    run_for(3.0f);
    EXPECT_EQ(find("intro"), nullptr) << "the intro removes itself";
    walk(1.0f);
    EXPECT_GT(horizontal_gap("reaparecer-3"), 0.5f) << "walking once the intro is over";
}

// Before the power the station keeps its doors and the lit pump out of reach.
TEST_F(Nivel3, TheStationStaysShutUntilTheGeneratorRuns) {
    arrive(3);
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    run_for(0.5f);
    EXPECT_EQ(get("puerta-frente-hoja").tag(), "Untagged");
    EXPECT_EQ(get("puerta-trasera-hoja").tag(), "Untagged");
    EXPECT_EQ(get("surtidor-con-luz").tag(), "Untagged");
    EXPECT_EQ(get("tanque").tag(), "Untagged");
    EXPECT_EQ(get("capo").tag(), "Untagged");
    EXPECT_EQ(get("puerta-auto").tag(), "Untagged");
    EXPECT_EQ(get("surtidor-sin-luz").tag(), "Interactuar") << "the dead pump says why";
}

// Killed by the car with the enemies about: the revive stands the player by the car again and sends
// the Doctor back to where it came from.
TEST_F(Nivel3, ARevivalAtCheckpointFiveIsByTheCarWithTheDoctorSentBack) {
    arrive(5);
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    run_for(1.5f);
    get("player").transform().set_position(get("reaparecer-3").transform().position());
    get("doctor").transform().set_position(get("reaparecer-5").transform().position());
    comp<game::ManageDead>("control-muerte").Check();
    for (int i = 0; i < 240; ++i) tick();
    EXPECT_LT(horizontal_gap("reaparecer-5"), 0.3f);
    engine::Vec3 d = get("doctor").transform().position(), home = get("doctor-inicio").transform().position();
    EXPECT_LT(std::hypot(d.x - home.x, d.z - home.z), 3.0f) << "the Doctor walks in again from its start";
    EXPECT_GT(horizontal_gap("doctor"), 8.0f) << "not at the player's side";
}

// The end screen's EXPLORE MAP goes back into the level, where the escape ended.
TEST_F(Nivel3, ExploreMapReturnsToTheRoadWhereTheCarStopped) {
    arrive(6);
    fresh_world();
    const int code = play("fin", R"(
+0.1 wait-text "EXPLORE MAP" 5
+0.2 click-text "EXPLORE MAP"
+0.1 wait-scene Cargando-3 5
+0.1 wait-scene nivel-3 20
+1.5 quit
)", 40.0f);
    ASSERT_EQ(code, 0) << replay_errors();
    EXPECT_LT(horizontal_gap("reaparecer-6"), 0.3f);
    EXPECT_EQ(kv().get_int("juego"), 6);
}

TEST_F(Nivel3, TenSecondsOfPlayLogNoError) {
    for (int checkpoint : {3, 5}) {
        SCOPED_TRACE("checkpoint " + std::to_string(checkpoint));
        arrive(checkpoint);
        fresh_world();
        engine::log::clear_captured();
        ASSERT_TRUE(open("nivel-3"));
        for (int i = 0; i < 600; ++i) tick();
        EXPECT_EQ(errors_logged(), std::vector<std::string>{});
    }
}

}  // namespace
