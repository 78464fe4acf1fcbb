// Level 3 as a newcomer plays it, with real input on the level's own scene: the generator takes the
// small can and gives its cord from wherever a player stands at it, the hint follows each of its
// steps, the cord's bar scores a tap where the mark is seen, the car's fuel cap is found from beside
// the car and not through it, the way to the generator is lit and pointed at, the intro says what a
// tap does and the HUD keeps out of it, a refusal reads over the inventory panel, the carried can
// stays clear of DROP, and every level marks where the player aims.
#include "level_run.h"

#include "ads/hints.h"
#include "engine/audio/source.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/render/camera.h"
#include "engine/render/light.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "engine/anim/animator.h"
#include "enemies/game_over.h"
#include "items/candle.h"
#include "items/fuel.h"
#include "items/generator.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/pointer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using level_test::LevelRun;

std::string describe(const engine::Rect& r) {
    return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) +
           " x " + std::to_string(int(r.height)) + ")";
}

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class Nivel3Newcomer : public LevelRun {
protected:
    // Into level 3 through its loading scene at `checkpoint`, the tutorial done, and a moment to settle.
    void enter(int checkpoint) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 3);
        kv().set_int("juego", checkpoint);
        kv().set_string("tutorial", "tutorial");
        kv().save();
        fresh_world();
        ASSERT_TRUE(open("Cargando-3"));
        ASSERT_TRUE(until([&] { return scene() == "nivel-3" && find("player"); }, 20.0f)) << replay_errors();
        tick_for(2.0f);
    }
    bool until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    // Plays replay lines in the level as it stands, calling `each` every frame, until they are done.
    void follow(const std::string& script, float seconds, const std::function<void()>& each = [] {}) {
        auto parsed = engine::parse_replay(script);
        ASSERT_TRUE(parsed.ok()) << "line " << parsed.error_line << ": " << parsed.error;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(parsed));
        for (int i = 0; i < static_cast<int>(seconds * 60.0f) && !replay.finished() && !world->quit_requested(); ++i) {
            tick();
            each();
        }
        ASSERT_TRUE(replay.finished()) << replay_errors();
        ASSERT_FALSE(world->quit_requested()) << "a step failed\n" << replay_errors();
    }
    void stand_at(engine::Vec3 p) {
        get("player").transform().set_position(p);
        tick(3);
    }
    void press_e() {
        auto& in = world->system<engine::InputSystem>();
        in.key_event("e", true);
        tick(9);
        in.key_event("e", false);
        tick();
    }
    void skip_the_intro() {
        run_for(1.0f);
        click("toque-intro");
        run_for(0.5f);
        click("boton-saltar-intro");
        run_for(3.5f);
        ASSERT_EQ(find("intro"), nullptr);
    }
    game::TakeGas& can() { return comp<game::TakeGas>("bidon"); }
    int pose() { return get("player").get_component<engine::Animator>()->get_integer("accion"); }
    // The small fuel can beside the generator, taken as a player takes it: from beside it, E.
    void take_the_small_can() {
        stand_at(get("bidon-generador").transform().position() + engine::Vec3{-0.9f, 0.0f, 0.0f});
        follow("+0 look-at bidon-generador 4\n", 10.0f);
        press_e();
        ASSERT_TRUE(until([&] { return find("bidon-generador") == nullptr && !comp<game::controlador>("player").haciendo; },
                          5.0f))
            << "the small can was never taken";
    }
    // The hint as the ? button shows it now, and where its arrow points.
    std::string hint() {
        comp<game::MisionManage>("misiones").VerPublicidad();
        tick(2);
        std::string t = text("pista-texto");
        comp<engine::Button>("pista-cerrar").on_click.invoke();
        tick();
        return t;
    }
    engine::Object* arrow() { return comp<game::pointer>("pista-flecha").target.get(); }
    // Where the arrow points now, as the player sees it: nothing while it is hidden.
    engine::Object* arrow_seen() { return shown("pista-flecha-img") ? arrow() : nullptr; }
    // The big fuel can picked up in the station, as a player walks up to it and presses E.
    void take_the_can() {
        stand_at(get("ruta-3-6").transform().position());
        follow("+0 walk-to bidon 0.8 10\n+0 look-at bidon-centro 4\n", 20.0f);
        press_e();
        ASSERT_TRUE(until([&] { return can().enMano && !comp<game::controlador>("player").haciendo; }, 10.0f))
            << "never in hand";
    }
    // Filled at the lit pump.
    void fill_the_can() {
        stand_at(get("ruta-3-9").transform().position());
        follow("+0 look-at surtidor-con-luz 4\n", 10.0f);
        press_e();
        ASSERT_TRUE(until([&] { return shown("texto-lleno"); }, 3.0f)) << "the pump said nothing";
    }
    engine::Rect rect_of(const std::string& id) { return get(id).get_component<engine::RectTransform>()->screen_rect(); }
    engine::Vec2 centre_of(const std::string& id) {
        engine::Rect r = rect_of(id);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // A button or label the player sees: shown, and not faded out by itself or by its canvas.
    bool seen(const std::string& id) {
        if (!shown(id)) return false;
        auto* g = get(id).get_component<engine::Graphic>();
        return g && g->effective_alpha() > 0.05f;
    }
};

// Where a player stands at the generator: before its front (the side the station's back door faces),
// at both its ends, close and a step back, and behind it; measured from the machine's middle.
struct Stand {
    const char* where;
    float dx, dz;
};
const Stand at_the_generator[] = {
    {"in front", -1.2f, 0.0f},
    {"in front, a step back", -1.8f, 0.0f},
    {"in front, at a corner", -1.3f, 0.7f},
    {"at the north end", 0.0f, 1.4f},
    {"at the north end, a step back", 0.1f, 1.9f},
    {"at the south end", 0.25f, -1.4f},
    {"at the south end, a step back", 0.3f, -1.9f},
    {"behind", 1.2f, 0.0f},
};

// From each stand point, aimed at the generator: the hand shows, the small can's USE in the inventory
// pours, and afterwards the hand shows again for the cord and E grips it. Nobody is lifted onto it.
TEST_F(Nivel3Newcomer, TheGeneratorTakesTheCanAndGivesItsCordFromWhereAPlayerStands) {
    for (const Stand& s : at_the_generator) {
        SCOPED_TRACE(s.where);
        enter(3);
        skip_the_intro();
        take_the_small_can();
        auto& player = comp<game::controlador>("player");
        const engine::Vec3 centre = get("generador-modelo").transform().position();
        const float ground = get("reaparecer-3").transform().position().y;
        const engine::Vec3 stand{centre.x + s.dx, ground, centre.z + s.dz};

        stand_at(stand);
        follow("+0 look-at generador-centro 4\n", 10.0f);
        tick_for(0.6f);
        EXPECT_TRUE(player.PickUpDisponible) << "no hand for the can";
        EXPECT_TRUE(seen("boton-accion")) << "the hand button does not show";
        follow("+0.2 click-text \"INVENTORY\"\n+0.4 click-text \"FUEL CAN\"\n+0.4 click-text \"USE\"\n", 10.0f);
        float highest = player_at().y;
        EXPECT_TRUE(until([&] {
            highest = std::max(highest, player_at().y);
            return pose() == 16;
        }, 6.0f)) << "the pour never started";
        EXPECT_FALSE(shown("texto-no-bidon")) << "the can was refused";
        EXPECT_TRUE(until([&] {
            highest = std::max(highest, player_at().y);
            return !player.haciendo && !get("camara").get_component<game::cam>()->cinematica;
        }, 10.0f)) << "never let go after the pour";
        EXPECT_LT(highest, ground + 0.3f) << "lifted onto the generator";

        stand_at(stand);
        follow("+0 look-at generador-centro 4\n", 10.0f);
        tick_for(0.6f);
        EXPECT_TRUE(player.PickUpDisponible) << "no hand for the cord";
        EXPECT_TRUE(seen("boton-accion")) << "the hand button does not show for the cord";
        press_e();
        EXPECT_TRUE(until([&] { return pose() == 4; }, 6.0f)) << "E did not take the cord";
    }
}

// The hint and its arrow go on with each step of the generator: to the generator, to pouring the
// small can once it is taken, to the cord once it is poured, to the big can once the power is on.
TEST_F(Nivel3Newcomer, TheHintFollowsEachStepOfTheGenerator) {
    enter(3);
    skip_the_intro();
    EXPECT_THAT(hint(), testing::HasSubstr("GENERATOR"));
    EXPECT_EQ(arrow(), find("generador-modelo"));

    take_the_small_can();
    const std::string pour = hint();
    EXPECT_THAT(pour, testing::HasSubstr("FUEL CAN"));
    EXPECT_THAT(pour, testing::HasSubstr("USE"));
    EXPECT_EQ(arrow(), find("GeneradorGas"));
    EXPECT_TRUE(shown("pista-flecha-img")) << "no arrow";

    stand_at(get("generador-gas-pos").transform().position());
    follow("+0 look-at generador-centro 4\n+0.2 click-text \"INVENTORY\"\n+0.4 click-text \"FUEL CAN\"\n"
           "+0.4 click-text \"USE\"\n",
           20.0f);
    auto& player = comp<game::controlador>("player");
    ASSERT_TRUE(until([&] { return pose() == 16; }, 6.0f)) << "no pour";
    ASSERT_TRUE(until([&] { return !player.haciendo; }, 10.0f));
    EXPECT_THAT(hint(), testing::HasSubstr("CORD"));
    EXPECT_EQ(arrow(), find("generador"));
    EXPECT_TRUE(shown("pista-flecha-img")) << "no arrow";

    // The cord's first game: one tap with the mark on the green wins it.
    follow("+0 look-at generador-centro 4\n", 10.0f);
    press_e();
    auto& bar = comp<game::botonGenerador>("barra-generador");
    ASSERT_TRUE(until([&] { return shown("barra-toque") && std::abs(bar.marker_x()) < 20.0f &&
                                   get("barra-marca").get_component<engine::Image>()->color.w > 0.5f; }, 10.0f))
        << "no bar";
    auto& in = world->system<engine::InputSystem>();
    in.mouse_move(engine::Vec2{640.0f, 500.0f});
    in.mouse_button_event(0, true);
    tick();
    in.mouse_button_event(0, false);
    ASSERT_TRUE(until([&] { return get("luces-gasolinera").active_self() && !player.haciendo; }, 10.0f))
        << "the generator never ran";
    EXPECT_THAT(hint(), testing::HasSubstr("BIG FUEL CAN"));
    EXPECT_EQ(arrow(), find("bidon"));
}

// Once the big can is in the hand, the hint button keeps the arrow on where the can goes next (the
// lit pump, then the car's tank) and never turns it back onto the can being carried.
TEST_F(Nivel3Newcomer, TheHintPointsPastTheCanInTheHand) {
    enter(4);
    hint();
    EXPECT_EQ(arrow(), find("bidon")) << "the can before it is taken";
    take_the_can();
    EXPECT_EQ(arrow(), find("surtidor-con-luz"));
    EXPECT_THAT(hint(), testing::HasSubstr("PUMP"));
    EXPECT_EQ(arrow(), find("surtidor-con-luz")) << "the hint turned the arrow back onto the can in the hand";
    EXPECT_TRUE(shown("pista-flecha-img"));
    fill_the_can();
    EXPECT_THAT(hint(), testing::HasSubstr("FUEL CAP"));
    EXPECT_EQ(arrow(), find("tanque"));
}

// With the big can in the hand the hand button still shows at the lit pump and at the fuel cap, and a
// tap on it (a phone's only way) fills the can.
TEST_F(Nivel3Newcomer, WithTheCanInTheHandTheHandButtonActsOnThePumpAndTheCap) {
    enter(4);
    take_the_can();
    auto& player = comp<game::controlador>("player");
    stand_at(get("ruta-3-9").transform().position());
    follow("+0 look-at surtidor-con-luz 4\n", 10.0f);
    tick_for(0.6f);
    ASSERT_TRUE(player.PickUpDisponible);
    EXPECT_TRUE(seen("boton-accion")) << "no hand at the pump with the can in the hand";
    auto& in = world->system<engine::InputSystem>();
    in.mouse_move(centre_of("boton-accion"));
    in.mouse_button_event(0, true);
    tick(6);
    in.mouse_button_event(0, false);
    EXPECT_TRUE(until([&] { return shown("texto-lleno"); }, 3.0f)) << "the hand button did not fill the can";
    tick_for(3.5f);
    stand_at(get("tanque-pos").transform().position() + engine::Vec3{0.3f, 0.0f, 0.0f});
    follow("+0 look-at tanque-tapa 3\n", 10.0f);
    tick_for(0.6f);
    ASSERT_TRUE(player.PickUpDisponible);
    EXPECT_TRUE(seen("boton-accion")) << "no hand at the fuel cap";
}

// The bar scores a tap exactly when the mark, as drawn, touches the green: the press is what counts
// (a tap is short but the mark runs on), on the bar or anywhere on the screen while it shows.
TEST_F(Nivel3Newcomer, TheCordsBarScoresATapWhereverTheMarkTouchesTheGreen) {
    enter(4);
    auto& bar = comp<game::botonGenerador>("barra-generador");
    auto& in = world->system<engine::InputSystem>();
    auto* mark = get("barra-marca").get_component<engine::RectTransform>();
    // Marks at the green's edges (the mark is 14 wide), inside it, outside it, and what the player saw.
    std::vector<float> xs = {-8.0f, 0.0f, 32.9f, -32.9f, 33.0f, -33.0f, 26.0f, -26.0f, 38.0f, -40.0f, 60.0f, 149.0f};
    for (float x = -50.0f; x <= 50.0f; x += 5.0f) xs.push_back(x);
    struct Where {
        const char* name;
        std::function<engine::Vec2()> at;
    };
    const Where wheres[] = {{"on the bar", [&] { return centre_of("barra-generador"); }},
                            {"up on the screen", [] { return engine::Vec2{300.0f, 620.0f}; }}};
    for (const Where& w : wheres)
        for (float x : xs) {
            SCOPED_TRACE(std::string(w.name) + ", mark at " + std::to_string(x));
            bar.acerto = bar.fallo = false;
            bar.Barra();
            tick_for(0.4f);  // faded in
            mark->anchored_position.x = x;
            const bool on_green = [&] {
                engine::Rect m = rect_of("barra-marca"), g = rect_of("barra-centro");
                return m.x < g.x + g.width && g.x < m.x + m.width;
            }();
            in.mouse_move(w.at());
            in.mouse_button_event(0, true);
            tick();
            EXPECT_TRUE(bar.acerto || bar.fallo) << "the press scored nothing";
            EXPECT_EQ(bar.acerto, on_green) << "the mark " << describe(rect_of("barra-marca")) << ", the green "
                                            << describe(rect_of("barra-centro"));
            tick(6);  // held a tenth of a second: the mark stays where it was pressed
            EXPECT_FLOAT_EQ(mark->anchored_position.x, x);
            in.mouse_button_event(0, false);
            tick();
        }
    // Gone with the bar: a tap elsewhere is the game's again.
    bar.Desaparecer();
    tick_for(0.5f);
    EXPECT_FALSE(shown("barra-toque"));
}

// With the can full, the hint, its arrow and an icon lead to the cap on the car's right flank; from
// there E pours. From behind the car the cap is out of reach: the walk onto its stand point would take
// the player through the boot and out on the roof.
TEST_F(Nivel3Newcomer, TheFuelCapIsFoundBesideTheCarAndNotThroughIt) {
    enter(4);
    take_the_can();
    fill_the_can();
    EXPECT_EQ(get("tanque").tag(), "Interactuar");
    EXPECT_TRUE(comp<engine::AudioSource>("sonido-surtidor").is_playing()) << "the can fills in silence";
    EXPECT_TRUE(shown("tanque-icono"));
    EXPECT_EQ(comp<game::pointer>("pista-flecha").target.get(), find("tanque"));
    comp<game::MisionManage>("misiones").VerPublicidad();
    tick(2);
    EXPECT_THAT(text("pista-texto"), testing::HasSubstr("FUEL CAP")) << "the hint says where the can goes";
    comp<engine::Button>("pista-cerrar").on_click.invoke();
    tick_for(3.5f);  // the message gone

    auto& player = comp<game::controlador>("player");
    const engine::Vec3 car = get("auto").transform().position();
    const float ground = car.y;
    // Behind the car: at the boot, toward the cap's side, and at the far corner.
    for (float dx : {0.0f, 0.35f, -0.4f}) {
        SCOPED_TRACE("behind the car, " + std::to_string(dx) + " m right of its middle");
        stand_at({car.x + dx, ground, car.z - 2.55f});
        follow("+0 look-at tanque-tapa 3\n", 10.0f);
        float highest = get("player").transform().position().y;
        press_e();
        for (int i = 0; i < 240; ++i) {
            tick();
            highest = std::max(highest, get("player").transform().position().y);
        }
        EXPECT_LT(highest, ground + 0.3f) << "lifted onto the car";
        EXPECT_TRUE(find("tanque")) << "poured from behind the car";
        EXPECT_FALSE(player.haciendo);
    }
    // Beside the car's right flank, looking at the cap (the can in the hand not in the way): the hand
    // shows there and a step back, and E pours.
    for (float back : {0.3f, 0.0f}) {
        stand_at(get("tanque-pos").transform().position() + engine::Vec3{back, 0.0f, 0.0f});
        follow("+0 look-at tanque-tapa 3\n", 10.0f);
        tick(2);
        EXPECT_TRUE(player.PickUpDisponible) << "no hand at the cap from " << back << " m back";
    }
    press_e();
    float highest = get("player").transform().position().y, eye = 0.0f, level_for = 0.0f;
    EXPECT_TRUE(until([&] {
        highest = std::max(highest, get("player").transform().position().y);
        eye = std::max(eye, get("camara").transform().position().y - ground);
        // Looking within 20 degrees of level, over the low roof, instead of down at the pour.
        if (player.haciendo && get("camara").transform().forward().y > -0.34f) level_for += 1.0f / 60.0f;
        return !find("tanque");
    }, 15.0f)) << "the can was never poured";
    EXPECT_LT(highest, ground + 0.3f) << "lifted while pouring";
    EXPECT_LT(eye, 2.0f);
    EXPECT_LT(level_for, 1.0f) << "the pour was watched over the car's roof";
    EXPECT_TRUE(shown("texto-tanque")) << "nothing says the tank is done";
    EXPECT_FALSE(shown("tanque-icono"));
    EXPECT_TRUE(can().enMano) << "the can stays in the hand";
}

// Arriving with a fresh store and no candle: the hint's arrow shows the generator, lights reach every
// step of the way round the station to it, and a spare candle waits by the road lamp.
TEST_F(Nivel3Newcomer, TheWayToTheGeneratorIsLitAndPointedAtWithoutACandle) {
    kv().set_int("concentimiento", 1);
    kv().save();
    fresh_world();
    ASSERT_TRUE(open("Cargando-3"));
    ASSERT_TRUE(until([&] { return scene() == "nivel-3" && find("player"); }, 20.0f)) << replay_errors();
    skip_the_intro();
    ASSERT_EQ(comp<game::VelaInventarioUpdate>("vela").cantidad, 0) << "arrived without a candle";
    comp<game::MisionManage>("misiones").VerPublicidad();
    tick(2);
    EXPECT_THAT(text("pista-texto"), testing::HasSubstr("GENERATOR"));
    EXPECT_EQ(comp<game::pointer>("pista-flecha").target.get(), find("generador-modelo"));
    EXPECT_TRUE(shown("pista-flecha-img")) << "no arrow";

    // The way: the start, round the station's south side, to the generator.
    std::vector<engine::Vec3> way = {get("player").transform().position(), get("ruta-3-0").transform().position(),
                                     get("ruta-3-1").transform().position(), get("ruta-3-2").transform().position(),
                                     get("generador-pos").transform().position()};
    std::vector<engine::Light*> lights;
    for (engine::Light* l : world->find_objects_of_type<engine::Light>())
        if (l->is_active_and_enabled() && l->type == engine::LightType::point && l->intensity >= 0.5f) lights.push_back(l);
    for (std::size_t k = 0; k + 1 < way.size(); ++k)
        for (float f = 0.0f; f <= 1.0f; f += 0.1f) {
            const engine::Vec3 p = way[k] + (way[k + 1] - way[k]) * f;
            const bool lit = std::any_of(lights.begin(), lights.end(), [&](engine::Light* l) {
                return engine::vec::magnitude(l->transform().position() - p) < 0.75f * l->range;
            });
            EXPECT_TRUE(lit) << "dark at (" << p.x << ", " << p.z << ")";
        }

    // The spare: picked up, it is the candle in hand.
    stand_at(get("reaparecer-3").transform().position());
    follow("+0 walk-to vela-inicio 0.9 10\n+0 look-at vela-inicio 3\n", 20.0f);
    press_e();
    EXPECT_TRUE(until([&] { return comp<game::VelaInventarioUpdate>("vela").cantidad == 1; }, 5.0f)) << "no candle";
    EXPECT_TRUE(until([&] { return shown("boton-vela"); }, 2.0f)) << "no candle button";
}

// The intro has the screen: the HUD's buttons fade out with it and come back when it is skipped.
TEST_F(Nivel3Newcomer, TheHudKeepsOutOfTheIntro) {
    kv().set_int("concentimiento", 1);
    kv().set_int("escena", 3);
    kv().set_int("juego", 3);
    kv().set_string("tutorial", "tutorial");
    kv().save();
    fresh_world();
    ASSERT_TRUE(open("nivel-3"));
    const char* const hud[] = {"boton-inventario", "boton-pista", "boton-pausa", "boton-accion", "boton-correr"};
    auto none_seen = [&] {
        for (const char* b : hud)
            if (seen(b)) return std::string(b);
        return std::string();
    };
    for (float t : {0.1f, 0.5f}) {
        run_for(t);
        EXPECT_EQ(none_seen(), "") << "seen over the intro";
    }
    EXPECT_TRUE(seen("aviso-saltar-intro"));
    click("toque-intro");
    run_for(0.6f);
    EXPECT_EQ(none_seen(), "") << "seen over SKIP";
    click("boton-saltar-intro");
    run_for(3.5f);
    ASSERT_EQ(find("intro"), nullptr);
    for (const char* b : {"boton-inventario", "boton-pista", "boton-pausa"}) EXPECT_TRUE(seen(b)) << b << " not back";
}

// The intro tells, in the player's language, what a tap there does: it shows SKIP, the button named in
// the line, and SKIP skips. Tapped with the mouse, as a tap comes in.
TEST_F(Nivel3Newcomer, TheIntroSaysWhatATapDoes) {
    // Each language opens a fresh world: the input is looked up at each tap, not kept from the first.
    auto tap = [&](engine::Vec2 at) {
        auto& in = world->system<engine::InputSystem>();
        in.mouse_move(at);
        in.mouse_button_event(0, true);
        tick(6);
        in.mouse_button_event(0, false);
        tick();
    };
    for (int idioma = 0; idioma < 9; ++idioma) {
        SCOPED_TRACE("language " + std::to_string(idioma));
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 3);
        kv().set_int("juego", 3);
        kv().set_string("tutorial", "tutorial");
        kv().set_int("idioma", idioma);
        kv().save();
        fresh_world();
        ASSERT_TRUE(open("nivel-3"));
        run_for(0.5f);
        const std::string says = text("aviso-saltar-intro"), button = text("boton-saltar-intro-texto");
        EXPECT_THAT(says, testing::HasSubstr(button)) << "the line does not name the button a tap shows";
        if (idioma == 0) EXPECT_EQ(says, "TAP THE SCREEN, THEN TAP SKIP");
        tap({640.0f, 360.0f});
        run_for(0.5f);
        EXPECT_NE(find("intro"), nullptr) << "the first tap skipped";
        ASSERT_TRUE(seen("boton-saltar-intro")) << "the tap showed no SKIP";
        tap(centre_of("boton-saltar-intro"));
        run_for(3.5f);
        EXPECT_EQ(find("intro"), nullptr) << "SKIP did not skip";
    }
}

// While the player plays, each level shows a small mark at the screen's centre, where the action's
// ray goes.
TEST_F(Nivel3Newcomer, EveryLevelMarksWhereThePlayerAims) {
    struct Case {
        const char* scene;
        int level, checkpoint;
    };
    for (const Case& c : {Case{"nivel-1", 1, 1}, Case{"nivel-2", 2, 3}, Case{"nivel-3", 3, 4}}) {
        SCOPED_TRACE(c.scene);
        fresh_world();
        world->system<engine::InputSystem>().set_screen_size(1280, 720);
        arrive_at(c.scene, c.level, c.checkpoint, 2.0f);
        const engine::Vec2 middle{640.0f, 360.0f};
        std::string marks;
        for (engine::Graphic* g : world->find_objects_of_type<engine::Graphic>()) {
            auto* r = g->get_component<engine::RectTransform>();
            if (!r || !g->is_active_and_enabled() || g->effective_alpha() < 0.2f) continue;
            const engine::Rect a = r->screen_rect();
            if (a.width <= 40.0f && a.height <= 40.0f && a.x <= middle.x && middle.x <= a.x + a.width &&
                a.y <= middle.y && middle.y <= a.y + a.height)
                marks += g->object().scene_id() + " ";
        }
        EXPECT_NE(marks, "") << "nothing marks the screen's centre";
    }
}

// A refusal comes from a USE in the inventory panel, so it must read over the panel, on every level.
TEST_F(Nivel3Newcomer, ARefusalIsDrawnOverTheInventoryPanel) {
    for (const char* level : {"nivel-1", "nivel-2", "nivel-3"}) {
        SCOPED_TRACE(level);
        fresh_world();
        ASSERT_TRUE(open(level));
        tick();
        const int panel = get("panel").transform().sibling_index();
        for (const char* m : {"texto-no-bidon", "texto-no-hacha", "texto-no-cuchillo", "mensaje-lleno"}) {
            ASSERT_EQ(get(m).transform().parent(), get("panel").transform().parent()) << m;
            EXPECT_GT(get(m).transform().sibling_index(), panel) << m << " under the panel";
        }
    }
    // And in play: the panel open, the small can's USE where it is no use.
    enter(3);
    skip_the_intro();
    stand_at(get("bidon-generador").transform().position() + engine::Vec3{-0.9f, 0.0f, 0.0f});
    follow("+0 look-at bidon-generador 4\n+0.3 key-down e\n+0.15 key-up e\n+3.0 look-at surtidor-sin-luz 3\n"
           "+0.3 click-text \"INVENTORY\"\n+0.4 click-text \"FUEL CAN\"\n+0.4 click-text \"USE\"\n",
           30.0f);
    ASSERT_TRUE(until([&] { return shown("texto-no-bidon"); }, 2.0f)) << "no refusal";
    EXPECT_TRUE(shown("panel"));
    EXPECT_GT(get("texto-no-bidon").transform().sibling_index(), get("panel").transform().sibling_index());
}

// The big can in the hand is in plain view, and DROP is not over it, on a desktop and on phones.
TEST_F(Nivel3Newcomer, TheCarriedCanIsClearOfTheDropButton) {
    enter(4);
    take_the_can();
    tick_for(1.5f);  // closed on the hand
    ASSERT_TRUE(shown("boton-soltar"));
    const engine::Transform& t = get("bidon").transform();
    const auto* box = get("bidon").get_component<engine::BoxCollider>();
    ASSERT_NE(box, nullptr);
    for (engine::Vec2 size : {engine::Vec2{1280, 720}, engine::Vec2{1600, 720}, engine::Vec2{2400, 1080},
                              engine::Vec2{1024, 768}}) {
        SCOPED_TRACE(std::to_string(int(size.x)) + "x" + std::to_string(int(size.y)));
        world->system<engine::InputSystem>().set_screen_size(int(size.x), int(size.y));
        tick(2);
        engine::Camera* c = get("camara").get_component<engine::Camera>();
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f})
                for (float sz : {-0.5f, 0.5f}) {
                    engine::Vec3 local = box->center() + engine::Vec3{sx * box->size().x, sy * box->size().y, sz * box->size().z};
                    engine::Vec3 p = c->world_to_screen_point(t.transform_point(local));
                    x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
                }
        const engine::Rect can_on_screen{x0, y0, x1 - x0, y1 - y0}, drop = rect_of("boton-soltar");
        EXPECT_GT(y1, 0.0f) << "the can is out of sight " << describe(can_on_screen);
        EXPECT_FALSE(x0 < size.x / 2 && size.x / 2 < x1 && y0 < size.y / 2 && size.y / 2 < y1)
            << "the can " << describe(can_on_screen) << " is where the player aims";
        EXPECT_FALSE(overlap(can_on_screen, drop)) << "DROP " << describe(drop) << " over the can " << describe(can_on_screen);
    }
}

// Where the player ends up at the car, on its own feet on the forecourt: after the can is poured into
// the tank, at checkpoint 5 as loaded, and revived there. The feet are where they are on open ground,
// the player stands clear of the car's body and the view faces the car from the player's own height.
TEST_F(Nivel3Newcomer, ThePlayerStandsOnTheGroundBesideTheCar) {
    auto feet = [&] { return player_at().y; };
    auto clear_of_car = [&] {
        const engine::Vec3 p = get("auto").transform().inverse_transform_point(player_at());
        const float radius = get("player").get_component<engine::CharacterController>()->world_radius();
        return std::max(std::abs(p.x) - 0.85f, std::abs(p.z) - 2.15f) > radius;
    };
    struct Case {
        const char* when;
        std::function<void()> get_there;
    };
    float ground = 0.0f;
    auto settle_on_open_ground = [&] {
        // The same spot on the forecourt, well away from anything: how high the feet are on the ground.
        const engine::Vec3 car = get("auto").transform().position();
        stand_at({car.x - 5.0f, car.y + 0.5f, car.z});
        tick_for(1.0f);
        ground = feet();
    };
    const Case cases[] = {
        {"after the pour", [&] {
             enter(4);
             settle_on_open_ground();
             take_the_can();
             fill_the_can();
             tick_for(3.5f);
             stand_at(get("tanque-pos").transform().position() + engine::Vec3{0.3f, 0.0f, 0.0f});
             follow("+0 look-at tanque-tapa 3\n", 10.0f);
             press_e();
             ASSERT_TRUE(until([&] { return !find("tanque"); }, 15.0f)) << "never poured";
         }},
        {"at checkpoint 5", [&] {
             enter(5);
             const engine::Vec3 at = player_at();
             settle_on_open_ground();
             stand_at(at);
         }},
        {"revived at checkpoint 5", [&] {
             enter(5);
             settle_on_open_ground();
             comp<game::ManageDead>("control-muerte").Check();
             ASSERT_TRUE(until([&] { return comp<game::ManageDead>("control-muerte").revividos == 1; }, 5.0f));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        c.get_there();
        if (HasFatalFailure()) return;
        float highest = feet();
        for (int i = 0; i < 120; ++i) {
            tick();
            highest = std::max(highest, feet());
        }
        EXPECT_NEAR(highest, ground, 0.05f) << "the feet are not on the ground";
        EXPECT_TRUE(get("player").get_component<engine::CharacterController>()->is_grounded());
        EXPECT_TRUE(clear_of_car()) << "inside the car's body";
        EXPECT_LT(get("camara").transform().position().y - ground, 1.9f) << "the eye is above a standing player's";
    }
}

// The generator's pour watches what it pours into: from the moment the view has steadied until the
// player is let go, the camera looks down at the machine, and it lets go still looking at it.
TEST_F(Nivel3Newcomer, TheGeneratorsPourLooksDownAtTheGenerator) {
    enter(3);
    skip_the_intro();
    take_the_small_can();
    stand_at(get("generador-gas-pos").transform().position() + engine::Vec3{-0.4f, 0.0f, 0.0f});
    follow("+0 look-at generador-centro 4\n+0 look-at generador-centro 4\n", 10.0f);
    // Looking straight at it beforehand, then level: the pour must bring the view down by itself.
    auto& look = comp<game::cam>("camara");
    follow("+0.2 click-text \"INVENTORY\"\n+0.4 click-text \"FUEL CAN\"\n+0.4 click-text \"USE\"\n", 10.0f);
    auto& player = comp<game::controlador>("player");
    ASSERT_TRUE(until([&] { return pose() == 16; }, 6.0f)) << "the pour never started";
    // How far the view's centre is from the machine, in degrees.
    auto off_machine = [&] {
        const engine::Transform& eye = get("camara").transform();
        const engine::Vec3 to = glm::normalize(get("generador-centro").transform().position() - eye.position());
        return glm::degrees(std::acos(std::clamp(glm::dot(eye.forward(), to), -1.0f, 1.0f)));
    };
    tick_for(1.5f);  // steadied
    float worst = 0.0f;
    while (player.haciendo && look.cinematica) {
        worst = std::max(worst, off_machine());
        tick();
    }
    EXPECT_LT(worst, 20.0f) << "the pour looked away from the generator";
    ASSERT_TRUE(until([&] { return !player.haciendo && !look.cinematica; }, 3.0f)) << "never let go";
    tick_for(0.5f);
    EXPECT_LT(off_machine(), 20.0f) << "let go looking away from it";
    EXPECT_GT(get("camara").transform().forward().y, -0.9f) << "let go looking at the feet";
}

// Each checkpoint, loaded and revived at, comes back with its own hint and the arrow on what it
// names: the generator on arriving, the big can with the power on, the car door once the car is
// ready, and no arrow where the car stopped on the road south.
TEST_F(Nivel3Newcomer, EachCheckpointComesBackWithItsHintAndArrow) {
    struct Case {
        int checkpoint;
        const char* hint;
        const char* arrow;   // nullptr: no arrow
    };
    const Case cases[] = {
        {3, "GENERATOR", "generador-modelo"},
        {4, "BIG FUEL CAN", "bidon"},
        {5, "GET IN THE CAR", "puerta-auto"},
        {6, "YOU GOT AWAY", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("checkpoint " + std::to_string(c.checkpoint));
        enter(c.checkpoint);
        if (c.checkpoint == 3) skip_the_intro();
        engine::Object* expected = c.arrow ? find(c.arrow) : nullptr;
        if (c.arrow) ASSERT_NE(expected, nullptr);
        EXPECT_EQ(arrow_seen(), expected) << "loaded";
        auto& dead = comp<game::ManageDead>("control-muerte");
        EXPECT_EQ(dead.id, c.checkpoint) << "a revive would not come back here";
        dead.Check();
        ASSERT_TRUE(until([&] { return dead.revividos == 1; }, 5.0f)) << "no revive";
        tick_for(0.5f);
        EXPECT_EQ(arrow_seen(), expected) << "revived";
        EXPECT_THAT(hint(), testing::HasSubstr(c.hint));
        EXPECT_EQ(arrow_seen(), expected) << "after the hint";
    }
}

// Getting into the car ends the arrow's job: it does not stay on the door from inside.
TEST_F(Nivel3Newcomer, TheArrowGoesOnceThePlayerGetsIntoTheCar) {
    enter(5);
    ASSERT_EQ(arrow_seen(), find("puerta-auto"));
    get("puerta-auto").send_message("Interactuar");
    tick_for(4.0f);
    EXPECT_EQ(arrow_seen(), nullptr) << "the arrow points at the door from the driver's seat";
}

}  // namespace
