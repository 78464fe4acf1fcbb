// The HUD on the levels themselves: the examine view laid out clear of the buttons at a desktop's and
// at phones' screen sizes, and the DROP button shown only while there is something to let go of.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "items/examine.h"
#include "items/fuel.h"
#include "player/controller.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using level_test::LevelRun;

// Everything on the HUD a player presses while walking about, and the pause button.
const char* const kButtons[] = {"boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar",
                                "boton-inventario", "boton-pista", "boton-vela", "boton-salir", "boton-pausa"};

struct Size {
    int w, h;
};
// A desktop window, and phones held sideways (the canvas keeps its width, so these are shorter).
const Size kSizes[] = {{1280, 720}, {1920, 1080}, {1600, 720}, {2400, 1080}, {2340, 1080}};

bool overlap(const engine::Rect& a, const engine::Rect& b) {
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string describe(const engine::Rect& r) {
    return "(" + std::to_string(int(r.x)) + ", " + std::to_string(int(r.y)) + ", " + std::to_string(int(r.width)) + " x " +
           std::to_string(int(r.height)) + ")";
}

class LevelHud : public LevelRun {
protected:
    // Into the level through its loading scene, at a saved checkpoint, and a moment to settle.
    void enter(int level, int checkpoint) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", level);
        kv().set_int("juego", checkpoint);
        kv().set_string("tutorial", "tutorial");  // done: it keeps the action button away while it runs
        kv().save();
        fresh_world();
        const std::string name = "nivel-" + std::to_string(level);
        ASSERT_TRUE(open("Cargando-" + std::to_string(level)));
        ASSERT_TRUE(until([&] { return scene() == name && find("player"); }, 20.0f)) << replay_errors();
        tick_for(3.0f);
    }
    // Plays `script` in the level as it stands, calling `each` every frame, until it is done.
    void follow(const std::string& script, float seconds, const std::function<void()>& each) {
        auto parsed = engine::parse_replay(script);
        ASSERT_TRUE(parsed.ok()) << "line " << parsed.error_line << ": " << parsed.error;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(parsed));
        for (int i = 0; i < static_cast<int>(seconds * 60.0f) && !replay.finished() && !world->quit_requested(); ++i) {
            tick();
            each();
        }
        ASSERT_TRUE(replay.finished()) << replay_errors();
        ASSERT_FALSE(world->quit_requested()) << "a step failed: " << world->exit_code() << "\n" << replay_errors();
    }
    // Ticks until `done` holds; false if it does not within `seconds`.
    bool until(const std::function<bool()>& done, float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 60.0f); ++i) {
            if (done()) return true;
            tick();
        }
        return done();
    }
    void screen(Size s) {
        world->system<engine::InputSystem>().set_screen_size(s.w, s.h);
        tick(2);
    }
    engine::Rect rect_of(const std::string& id) { return get(id).get_component<engine::RectTransform>()->screen_rect(); }
    engine::Vec2 centre_of(const std::string& id) {
        engine::Rect r = rect_of(id);
        return {r.x + r.width / 2, r.y + r.height / 2};
    }
    // The screen rectangle the examined object's box covers from the camera.
    engine::Rect projected(const std::string& mesh) {
        engine::Camera* c = get("camara").get_component<engine::Camera>();
        engine::Transform& t = get(mesh).transform();
        float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
        for (float sx : {-0.5f, 0.5f})
            for (float sy : {-0.5f, 0.5f}) {
                engine::Vec3 p = c->world_to_screen_point(t.transform_point({sx, sy, 0.0f}));
                x0 = std::min(x0, p.x), x1 = std::max(x1, p.x), y0 = std::min(y0, p.y), y1 = std::max(y1, p.y);
            }
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // From marker `from`, walks up to object `id`, looks at it and presses E; then waits a while on view
    // (the camera settles after the reach).
    void examine(const std::string& from, const std::string& id) {
        get("player").transform().set_position(get(from).transform().position());
        tick(2);
        follow("+0 walk-to " + id + " 0.9 5\n+0 look-at " + id + " 3\n+0.1 key-down e\n+0.1 key-up e\n", 20.0f, [] {});
        ASSERT_TRUE(until([&] { return shown("vista-examen"); }, 10.0f)) << id << " never arrived";
        tick_for(2.0f);
    }
    // The object lies in the middle of the view.
    void expect_centred(const engine::Rect& r, Size s) {
        EXPECT_NEAR(r.x + r.width / 2, s.w / 2.0f, 0.03f * s.w) << describe(r);
        EXPECT_NEAR(r.y + r.height / 2, s.h / 2.0f, 0.03f * s.h) << describe(r);
    }
    bool paused() { return comp<game::menuPausa>("menu-pausa").pausa; }
};

// The note shows its text on the card, clear of every button, and CLOSE is CLOSE at every size; the
// photograph is large; a tap on CLOSE closes the view instead of pausing.
TEST_F(LevelHud, TheExamineViewIsClearOfTheHudAtDesktopAndPhoneSizes) {
    enter(1, 1);
    examine("cajon-arriba-m0", "nota");
    ASSERT_TRUE(shown("vista-texto"));
    EXPECT_FALSE(text("vista-texto").empty());
    auto& ui = world->system<engine::UISystem>();
    for (Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        screen(s);
        const engine::Rect words = rect_of("vista-texto"), card = projected("nota-malla"), close = rect_of("vista-cerrar");
        EXPECT_TRUE(words.x >= card.x && words.y >= card.y && words.x + words.width <= card.x + card.width &&
                    words.y + words.height <= card.y + card.height)
            << "the text " << describe(words) << " runs off the card " << describe(card);
        EXPECT_GT(card.height, 0.5f * static_cast<float>(s.h)) << "the note reads large";
        expect_centred(card, s);
        EXPECT_FALSE(overlap(close, card)) << "CLOSE " << describe(close) << " over the card " << describe(card);
        EXPECT_GE(close.y, 0.0f);
        for (const char* b : kButtons) {
            const engine::Rect r = rect_of(b);
            EXPECT_FALSE(overlap(words, r)) << "the text " << describe(words) << " under " << b << " " << describe(r);
            EXPECT_FALSE(overlap(close, r)) << "CLOSE " << describe(close) << " under " << b << " " << describe(r);
        }
        engine::Object* hit = ui.raycast(centre_of("vista-cerrar"));
        EXPECT_EQ(hit ? hit->scene_id() : "nothing", "vista-cerrar");
    }
    tap_at(centre_of("vista-cerrar"));
    EXPECT_FALSE(paused()) << "the tap paused the game";
    EXPECT_TRUE(until([&] { return !shown("vista-examen"); }, 1.0f)) << "the tap did not close the view";
    EXPECT_TRUE(until([&] { return get("nota").layer() != game::LookObject::view_layer; }, 10.0f)) << "flown back";

    examine("ruta-foto", "foto");
    EXPECT_FALSE(shown("vista-texto")) << "nothing to read on a photograph";
    for (Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        screen(s);
        const engine::Rect photo = projected("foto-malla"), close = rect_of("vista-cerrar");
        EXPECT_GT(photo.height, 0.45f * static_cast<float>(s.h)) << "the photograph " << describe(photo);
        expect_centred(photo, s);
        EXPECT_FALSE(overlap(close, photo)) << "CLOSE " << describe(close) << " over the photograph " << describe(photo);
    }
}

// The magnifier mark is the one dot on the screen, so players aim with it: it must sit where the
// look ray that picks things up meets the screen, at every size.
TEST_F(LevelHud, TheMagnifierMarkSitsWhereTheLookRayPoints) {
    enter(1, 1);
    ASSERT_TRUE(shown("lupa"));
    engine::Camera* c = get("camara").get_component<engine::Camera>();
    for (Size s : kSizes) {
        SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
        screen(s);
        const engine::Transform& t = get("camara").transform();
        const engine::Vec3 aim = c->world_to_screen_point(t.position() + t.forward() * 1.5f);
        const engine::Vec2 mark = centre_of("lupa");
        EXPECT_NEAR(mark.x, aim.x, 2.0f);
        EXPECT_NEAR(mark.y, aim.y, 2.0f);
    }
}

// Level 1's ladder: DROP shows only once the carried ladder's spot is in reach, and a press sets it down.
TEST_F(LevelHud, DropShowsWithTheLadderAtItsSpotAndSetsItDown) {
    enter(1, 1);
    EXPECT_FALSE(shown("boton-soltar")) << "nothing to drop at the start";
    get("player").transform().set_position(get("ruta-esquina").transform().position());
    tick(2);
    auto& ctl = comp<game::controlador>("player");
    bool carried = false, shown_away = false, shown_at_spot = false;
    follow(R"(
+0 walk-to ruta-escalera 0.6 20
+0 look-at mira-escalera 3
+0.1 key-down e
+0.1 key-up e
+6 walk-to ruta-esquina 0.8 20
+0 walk-to punto-escalera-pos 0.5 20
+0 look-at punto-escalera 3
+0.3 look-at punto-escalera 3
)",
           60.0f, [&] {
               carried = carried || ctl.cargando;
               const bool at_spot = ctl.cargando && ctl.cajonDisponible;
               if (shown("boton-soltar")) (at_spot ? shown_at_spot : shown_away) = true;
           });
    ASSERT_TRUE(carried) << "the ladder was never picked up";
    EXPECT_FALSE(shown_away) << "DROP showed with nothing to set down here";
    ASSERT_TRUE(shown_at_spot && shown("boton-soltar")) << "DROP is how a touch player sets the ladder down here";
    tap_at(centre_of("boton-soltar"));
    EXPECT_FALSE(shown("boton-soltar")) << "gone as the ladder is set down";
    EXPECT_TRUE(until([&] { return shown("escalera-parada") && !ctl.cargando; }, 10.0f)) << "the ladder stands by the window";
    tick(30);
    EXPECT_FALSE(shown("boton-soltar"));
}

// Level 3's fuel can: DROP shows while it is in the hand, and lets go of it.
TEST_F(LevelHud, DropShowsWhileTheFuelCanIsHeldAndLetsGoOfIt) {
    enter(3, 4);
    EXPECT_FALSE(shown("boton-soltar"));
    auto& gas = comp<game::TakeGas>("bidon");
    bool early = false;
    follow(R"(
+0.1 walk-to puerta-frente-centro 1.0 10
+0.3 look-at puerta-frente-centro 4
+0.5 key-down e
+0.15 key-up e
+4.0 walk-to ruta-3-7 0.4 10
+0.1 walk-to ruta-3-6 0.4 10
+0.1 walk-to bidon 0.8 10
+0.3 look-at bidon-centro 4
+0.5 key-down e
+0.15 key-up e
)",
           60.0f, [&] { early = early || (shown("boton-soltar") && !gas.enMano); });
    ASSERT_TRUE(until([&] { return gas.enMano && !comp<game::controlador>("player").haciendo; }, 10.0f)) << "never in hand";
    tick(2);
    EXPECT_FALSE(early) << "DROP showed before the can was in the hand";
    ASSERT_TRUE(shown("boton-soltar"));
    tap_at(centre_of("boton-soltar"));
    EXPECT_TRUE(until([&] { return !gas.enMano; }, 3.0f)) << "let go of";
    EXPECT_FALSE(shown("boton-soltar"));
    tick(60);
    EXPECT_FALSE(shown("boton-soltar")) << "nothing in the hand";
}

}  // namespace
