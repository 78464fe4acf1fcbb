// Level 3, "The escape", played from outside: the scripted run from its loading scene to the menu,
// the restore of each of its checkpoints, and ten seconds of play without an error.
#include "level_run.h"

#include "ads/hints.h"
#include "engine/render/light.h"
#include "player/pointer.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "enemies/game_over.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/reflect/json_read.h"
#include "engine/ui/graphic.h"
#include "items/car_escape.h"
#include "items/fuel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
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
        {5, "reaparecer-5", false, true, false, true},   // the tank full, the engine checked, at the car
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

// The van's intro holds the player where it stands and says from the start how to skip it (a tap
// shows SKIP, SKIP skips); skipping it lets the player walk.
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
    EXPECT_TRUE(find("aviso-saltar-intro") && shown("aviso-saltar-intro")) << "nothing says how to skip";
    if (find("aviso-saltar-intro")) {
        EXPECT_EQ(text("aviso-saltar-intro"), "TAP THE SCREEN, THEN TAP SKIP");
    }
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

// With the power on, the hint says where the big fuel can is and its arrow points at it, and a bulb
// over its crate shows it in the dark station.
TEST_F(Nivel3, WithThePowerOnTheHintAndALightShowTheBigFuelCan) {
    arrive(4);
    fresh_world();
    ASSERT_EQ(play("Cargando-3", "+0.0 wait-scene nivel-3 20\n+1.5 quit\n", 30.0f), 0) << replay_errors();
    engine::Vec3 can = get("bidon").transform().position();
    bool lit = false;
    for (engine::Light* l : world->find_objects_of_type<engine::Light>())
        if (l->is_active_and_enabled() && l->type == engine::LightType::point && l->intensity > 0.5f &&
            engine::vec::magnitude(l->transform().position() - can) < l->range * 0.6f)
            lit = true;
    EXPECT_TRUE(lit) << "the can lies in the dark";
    comp<game::MisionManage>("misiones").VerPublicidad();
    step(2);
    EXPECT_TRUE(shown("pista-vista"));
    EXPECT_THAT(text("pista-texto"), testing::HasSubstr("THE BIG FUEL CAN IS IN THE STATION")) << "the hint says where";
    EXPECT_EQ(comp<game::pointer>("pista-flecha").target.get(), find("bidon"));
    EXPECT_TRUE(shown("pista-flecha-img")) << "the arrow shows the can";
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

// The car at the pumps: the bonnet lifts on its back edge when the swipe opens it and is shut again
// before the drive; getting in swings the driver's door out on its front hinge and shut again.
TEST_F(Nivel3, TheBonnetAndTheDriversDoorMoveOnTheirHinges) {
    // A point of a part's mesh, in the car's own frame (+x its right side, +z forward).
    auto in_car = [&](const char* part, engine::Vec3 local) {
        const engine::Vec3 w = get(part).transform().local_to_world() * glm::vec4(local, 1.0f);
        return get("auto").transform().inverse_transform_point(w);
    };
    auto bonnet_front = [&] { return in_car("auto-capo-malla", {0, 0, 1.1f}).y; };
    const engine::Vec3 door_back{0, 0.8f, -1.1f}, door_front{0, 0.8f, 0};

    // The bonnet, opened from checkpoint 4 (the tank taken as filled).
    arrive(4);
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    run_for(1.5f);
    EXPECT_LT(bonnet_front(), 0.95f) << "the bonnet lies shut";
    get("player").transform().set_position(get("capo-pos").transform().position());
    tick();
    get("capo").send_message("Interactuar");
    auto parsed = engine::parse_replay(R"(
+0.1 wait-text "SWIPE UP" 10
+0.3 mouse-move 640 200
+0.05 mouse-down 0
+0.05 mouse-move 640 300
+0.05 mouse-move 640 420
+0.05 mouse-move 640 520
+0.05 mouse-up 0
+5 quit
)");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    world->system<engine::ReplayPlayer>().play(std::move(parsed));
    float highest = 0.0f;
    for (int i = 0; i < 20 * 60 && !world->quit_requested(); ++i) {
        tick();
        highest = std::max(highest, bonnet_front());
        EXPECT_NEAR(in_car("auto-capo-malla", {0, 0, 0}).z, 0.9f, 0.02f) << "on its back edge";
    }
    ASSERT_TRUE(world->quit_requested()) << replay_errors();
    EXPECT_GT(highest, 1.5f) << "the swipe lifted its front edge";
    EXPECT_LT(bonnet_front(), 0.95f) << "shut again once the engine is seen to be fine";

    // The door, from checkpoint 5 (the car door is the next step; the bonnet stays shut).
    arrive(5);
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    run_for(1.5f);
    EXPECT_LT(bonnet_front(), 0.95f);
    ASSERT_NE(get("puerta-auto").get_component<game::DoorCar>(), nullptr);
    const engine::Vec3 shut = in_car("auto-puerta-iz", door_back);
    float outmost = shut.x, inmost = shut.x, hinge_moved = 0.0f;
    get("puerta-auto").send_message("Interactuar");
    for (int i = 0; i < 14 * 60; ++i) {
        tick();
        const engine::Vec3 back = in_car("auto-puerta-iz", door_back);
        outmost = std::min(outmost, back.x);
        inmost = std::max(inmost, back.x);
        hinge_moved = std::max(hinge_moved, glm::length(in_car("auto-puerta-iz", door_front) - engine::Vec3(-0.84f, 0.8f, 0.4f)));
    }
    EXPECT_LT(outmost, shut.x - 0.6f) << "the door's back edge swings out, away from the car";
    EXPECT_LT(inmost, shut.x + 0.05f) << "and never into the car";
    EXPECT_LT(hinge_moved, 0.02f) << "its front edge stays on the hinge";
    EXPECT_LT(glm::length(in_car("auto-puerta-iz", door_back) - shut), 0.05f) << "shut again behind the player";
}

// The big fuel can, taken up inside the station and carried out across the forecourt to the pump,
// stays on the carry point in the hand the whole way; dropped, it stays where it fell.
TEST_F(Nivel3, TheCarriedFuelCanFollowsTheHandUntilItIsDropped) {
    arrive(4);
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    run_for(1.5f);
    get("player").transform().set_position(get("ruta-3-7").transform().position());
    run_for(0.5f);
    auto& can = comp<game::TakeGas>("bidon");
    engine::Object& hand = get("bidon-mano");
    auto gap = [&] { return glm::length(get("bidon").transform().position() - hand.transform().position()); };
    // The front door opened from inside, then the can.
    auto parsed = engine::parse_replay(R"(
+0.1 look-at puerta-frente-centro 4
+0.5 key-down e
+0.15 key-up e
+4.0 walk-to ruta-3-6 0.4 10
+0.1 walk-to bidon 0.8 10
+0.3 look-at bidon-centro 4
+0.5 key-down e
+0.15 key-up e
)");
    ASSERT_TRUE(parsed.ok()) << parsed.error;
    auto& replay = world->system<engine::ReplayPlayer>();
    replay.play(std::move(parsed));
    for (int i = 0; i < 40 * 60 && !can.enMano; ++i) tick();
    ASSERT_TRUE(can.enMano) << "the can was taken up: " << replay_errors();
    run_for(1.5f);
    const engine::Vec3 taken = player_at();
    parsed = engine::parse_replay(
        "+0.1 walk-to ruta-3-7 0.4 10\n+0.1 walk-to ruta-3-8 0.5 10\n+0.1 walk-to ruta-3-9 0.3 10\n+0.5 quit\n");
    replay.play(std::move(parsed));
    float worst = 0.0f;
    for (int i = 0; i < 40 * 60 && !world->quit_requested(); ++i) {
        tick();
        worst = std::max(worst, gap());
    }
    ASSERT_TRUE(world->quit_requested()) << replay_errors();
    EXPECT_GT(std::hypot(player_at().x - taken.x, player_at().z - taken.z), 9.0f) << "carried across the forecourt";
    EXPECT_TRUE(can.enMano);
    EXPECT_LT(worst, 0.05f) << "the can keeps to the carry point in the hand";

    can.HandleDropBidon();
    run_for(2.0f);
    EXPECT_FALSE(can.enMano);
    const engine::Vec3 fell = get("bidon").transform().position();
    auto& in = world->system<engine::InputSystem>();
    in.key_event("s", true);
    run_for(1.5f);
    in.key_event("s", false);
    tick();
    EXPECT_LT(glm::length(get("bidon").transform().position() - fell), 0.05f) << "a dropped can stays where it fell";
    EXPECT_GT(gap(), 1.0f);
}

// The Doctor reads its next waypoint from the current one's name: the scene check refuses a
// waypoint that is not named by its index, and passes the level as it ships.
TEST_F(Nivel3, TheSceneCheckRefusesAWaypointNotNamedByItsIndex) {
    std::ifstream in(world->assets() / "scenes" / "nivel-3.json");
    std::stringstream text;
    text << in.rdbuf();
    const engine::Json shipped = engine::read_json(text.str());
    ASSERT_FALSE(shipped.is_discarded());
    struct Case {
        const char* name;
        bool ok;
    };
    for (Case c : {Case{"1", true}, Case{"WpDoctor1", false}, Case{"0", false}, Case{"01", false}}) {
        SCOPED_TRACE(c.name);
        engine::Json doc = shipped;
        bool renamed = false;
        std::vector<engine::Json*> stack;
        for (auto& o : doc["objects"]) stack.push_back(&o);
        while (!stack.empty()) {
            engine::Json* o = stack.back();
            stack.pop_back();
            if (o->value("id", "") == "wp-doctor-1") {
                (*o)["name"] = c.name;
                renamed = true;
            }
            if (o->contains("children"))
                for (auto& ch : (*o)["children"]) stack.push_back(&ch);
        }
        ASSERT_TRUE(renamed);
        auto check = world->scenes().check_document("nivel-3.json", doc);
        EXPECT_EQ(check.ok, c.ok);
        if (!c.ok) {
            ASSERT_EQ(check.errors.size(), 1u);
            EXPECT_NE(check.errors[0].find("wayPoint 1 is named \"" + std::string(c.name) + "\""), std::string::npos)
                << check.errors[0];
        }
    }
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
