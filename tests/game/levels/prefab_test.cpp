// The player, HUD and services every level shares, in the valley scene that stands them on their own.
#include "game/shell_flow/flow_fixture.h"

#include "ads/hints.h"
#include "enemies/doctor_doors.h"
#include "enemies/enemy_sounds.h"
#include "enemies/game_over.h"
#include "engine/audio/audio_system.h"
#include "engine/input/replay.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "shell/fades.h"
#include "shell/messages.h"
#include "shell/pause_menu.h"
#include "shell/sound_service.h"
#include "story/overlays.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Runs the shared level objects in a live world: the Prefab fixture stores the preferences, opens
// a scene, and the tests then advance frames, press HUD buttons or call a component and read back
// visibility, texts, component fields and the captured log. PrefabScenes repeats the structural
// checks for the scene names in its value list; the plain Prefab tests play the services in the
// scene named here. Preferences have to be stored before the scene opens, because the language and
// the checkpoint are expected to show from the start. The log is cleared just before opening, so
// errors raised while loading count too.
constexpr const char* kScene = "test-level";

// Matches the error level exactly, so warnings do not count. It returns the texts rather than a
// number, so that comparing with an empty vector prints the offending messages when a test fails.
std::vector<std::string> errors_logged() {
    std::vector<std::string> out;
    for (const auto& l : engine::log::captured())
        if (l.level == engine::log::Level::error) out.push_back(l.text);
    return out;
}

// Height is left out, so a player standing a little above or below a marker still counts as on it:
// (3, 10, 4) and (0, 0, 0) are 5 apart here.
float horizontal_distance(const engine::Vec3& a, const engine::Vec3& b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

class Prefab : public flow_test::FlowTest {
protected:
    // Whatever else a test wants stored, such as the language, has to be set before this call. A
    // checkpoint of 0 writes nothing, leaving "juego" as the fixture has it. The ASSERT leaves
    // this helper and not the calling test, so after a failed open the test still runs on and
    // reports further failures.
    void enter(const std::string& name = kScene, int checkpoint = 0) {
        kv().set_int("concentimiento", 1);
        if (checkpoint > 0) kv().set_int("juego", checkpoint);
        kv().save();
        engine::log::clear_captured();
        ASSERT_TRUE(open(name));
        step(2);
    }
    // A script that does not parse is reported with the parser's message and nothing is played.
    // Times without a leading + are absolute, so a caller using them must add the current unscaled
    // time.
    void play(const std::string& script) {
        auto parsed = engine::parse_replay(script);
        ASSERT_TRUE(parsed.ok()) << parsed.error;
        world->system<engine::ReplayPlayer>().play(std::move(parsed));
    }
    // Looked up again on each call, so it must come after enter, once the scene holds the object.
    game::libreria& registry() { return comp<game::libreria>("libreria"); }
};

// ---- what every scene built on the prefab has (the levels add their scenes to the list) ------------

class PrefabScenes : public Prefab, public testing::WithParamInterface<const char*> {};

// Checks the scene by name without entering it. The errors are added as separate failures, so one
// run lists them together instead of stopping at the first.
TEST_P(PrefabScenes, TheSceneCheckIsClean) {
    auto check = world->scenes().check_scene(GetParam());
    EXPECT_TRUE(check.ok);
    for (const auto& e : check.errors) ADD_FAILURE() << e;
}

// Every field of the registry leads to the object the levels' scripts expect behind it, and the
// services the levels wire to by id are there.
TEST_P(PrefabScenes, EveryServiceIsPresentAndTheRegistryHoldsIt) {
    enter(GetParam());
    game::libreria& l = registry();
    // One row pairs a registry field with the scene id its object must have. Where the id is
    // nullptr, being set is enough.
    struct Field {
        const char* name;
        const engine::Object* target;
        const char* id;  // nullptr: any object
    };
    // Brings component references down to the object that carries them, so they compare the same
    // way as the fields that hold an object directly. An unset reference gives nullptr instead of
    // being dereferenced, and the loop below reports it under the field's name.
    auto of = [](const auto& ref) -> const engine::Object* { return ref ? &ref->object() : nullptr; };
    // Several fields may lead to one object: Camara, CamaraComando and dobleVision are different
    // references that must all end at "camara". The pointers are taken once and no frame runs
    // before they are checked.
    const Field fields[] = {
        {"sonidoJugador", of(l.sonidoJugador), "sonidos"},
        {"sonidoGame", of(l.sonidoGame), "sonido-juego"},
        {"velaInventario", of(l.velaInventario), "vela"},
        {"aguaInventario", of(l.aguaInventario), "entrada-agua"},
        {"vendaInventario", of(l.vendaInventario), "entrada-venda"},
        {"posicionar", of(l.posicionar), "posicionar"},
        {"posicionarObjeto", of(l.posicionarObjeto), "posicionar-objeto"},
        {"posicionarPick", of(l.posicionarPick), "posicionar-pick"},
        {"limpiarTexto", of(l.limpiarTexto), "limpiar-texto"},
        {"Fade", of(l.Fade), "fade-nivel"},
        {"papel", of(l.papel), "papel"},
        {"botonTimeEvent", of(l.botonTimeEvent), "boton-tiempo"},
        {"jugador", l.jugador.get(), "player"},
        {"Camara", l.Camara.get(), "camara"},
        {"rainDropScreen", of(l.rainDropScreen), "lluvia"},
        {"MenuPausa", of(l.MenuPausa), "menu-pausa"},
        {"controlInventario", of(l.controlInventario), "inventario"},
        {"CamaraComando", of(l.CamaraComando), "camara"},
        {"swipe", l.swipe.get(), "swipe"},
        {"misiones", of(l.misiones), "misiones"},
        {"ControlDead", of(l.ControlDead), "control-muerte"},
        {"botonInventario", of(l.botonInventario), "boton-inventario"},
        {"PosicionarEnemigo", of(l.PosicionarEnemigo), "posicionar-enemigo"},
        {"sonidoEnemigo", of(l.sonidoEnemigo), "sonido-enemigo"},
        {"Doctor", l.Doctor.get(), nullptr},
        {"listener", of(l.listener), "oyente"},
        {"dobleVision", of(l.dobleVision), "camara"},
    };
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        // Has to be an ASSERT, as the next line reads the id through this pointer. The first unset
        // field therefore ends the test, with the trace naming it.
        ASSERT_NE(f.target, nullptr);
        if (f.id) { EXPECT_EQ(f.target->scene_id(), f.id); }
    }
    EXPECT_FALSE(l.dobleVision->enabled()) << "the double vision is off until a cinematic wants it";
    // Tests that the objects exist, not that they are visible: "panel", for one, is hidden until
    // the inventory opens. EXPECT keeps going, so several missing ids show up in one run.
    for (const char* id : {"hud", "joy-area", "boton-correr", "boton-saltar", "boton-agachar", "boton-accion",
                           "boton-soltar", "boton-inventario", "boton-vela", "panel", "boton-pista", "pista-vista",
                           "pista-flecha", "papel-consejo", "pantalla-negra", "sangre", "canvas-pausa", "boton-pausa",
                           "pausa-panel", "guardando", "punto-guardado", "revivir-aqui", "anuncio", "dialogo-video",
                           "encendedor", "parametros"})
        EXPECT_NE(find(id), nullptr) << id;
}

// The HUD's labels are written in the stored language (the push hint too, while it is hidden).
TEST_P(PrefabScenes, HudLabelsShowInTheStoredLanguage) {
    // Stored before the scene opens, so the labels are already in this language when they are
    // read. The value 4 selects the German words expected below.
    kv().set_int("idioma", 4);
    enter(GetParam());
    EXPECT_EQ(text("texto-cansado"), "MÜDE");
    EXPECT_EQ(text("texto-lastimado"), "VERLETZT");
    EXPECT_EQ(text("caja-aviso"), "SCHIEBEN");
    EXPECT_EQ(text("pausa-titulo-txt"), "OPTIONEN");
}

TEST_P(PrefabScenes, TenSecondsOfPlayLogNoError) {
    enter(GetParam());
    run_for(10.0f);
    // The log was cleared before the scene opened, so this covers the loading as well as the ten
    // seconds. The scene name is checked next because a level that quietly left for another scene
    // could log nothing and still pass here.
    EXPECT_EQ(errors_logged(), std::vector<std::string>{});
    EXPECT_EQ(scene(), GetParam());
}

// A scene added to the values runs through each TEST_P of PrefabScenes. GoogleTest accepts only
// letters, digits and underscores in these names, so "test-level" is turned into "test_level".
INSTANTIATE_TEST_SUITE_P(Scenes, PrefabScenes, testing::Values("test-level"), [](const auto& info) {
    std::string s = info.param;
    for (char& c : s)
        if (c == '-') c = '_';
    return s;
});

// ---- the services at work, in the valley -----------------------------------------------------------

// The restore places the player beside the parked car and hands the camera and controls back; the
// level fade clears and the rain comes onto the screen.
TEST_F(Prefab, TheLevelOpensBesideTheCarWithTheViewFree) {
    enter();
    run_for(2.0f);
    const engine::Vec3 at = get("player").transform().position();
    // The height is left to the next check, which has a wider margin, so the 0 given for y here
    // plays no part.
    EXPECT_LT(horizontal_distance(at, {-16.49f, 0.0f, 370.70f}), 0.3f);
    EXPECT_NEAR(at.y, 27.6f, 0.6f) << "standing on the valley floor";
    EXPECT_FALSE(comp<game::cam>("camara").cinematica);
    EXPECT_LT(comp<engine::Image>("fade-nivel").color.w, 0.05f) << "the level fade has cleared";
    EXPECT_GT(comp<engine::Image>("lluvia").color.w, 0.0f) << "rain on the screen";
}

TEST_F(Prefab, TheInventoryButtonOpensAndClosesThePanel) {
    enter();
    run_for(1.0f);
    // An ASSERT, since clicking a hidden button would make the later failures say nothing about
    // the panel.
    ASSERT_TRUE(shown("boton-inventario"));
    EXPECT_FALSE(shown("panel"));
    click("boton-inventario");
    step(2);
    EXPECT_TRUE(shown("panel"));
    EXPECT_FALSE(shown("boton-saltar")) << "the panel hides the buttons it covers";
    click("boton-inventario");
    step(2);
    EXPECT_FALSE(shown("panel"));
    EXPECT_TRUE(shown("boton-saltar"));
    EXPECT_FALSE(shown("boton-vela")) << "no candle held: closing leaves the candle button hidden";
}

// A candle taken (as its pick-up does it) goes into the first slot; the candle button lights it in the
// hand and the burn indicator shows; the panel's USE is the candle's.
TEST_F(Prefab, ACandleTakenLightsFromTheCandleButton) {
    enter();
    run_for(1.0f);
    EXPECT_FALSE(shown("boton-vela")) << "no candle yet";
    // Calls what the pick-up calls, so the test needs no walk to a candle.
    comp<game::VelaInventarioUpdate>("vela").RecargarVela();
    step(1);
    EXPECT_TRUE(shown("boton-vela"));
    // Reads the icon's own flag, because shown would be false for it while the panel around it is
    // closed.
    EXPECT_TRUE(get("icono-vela").active_self()) << "in its slot (the panel is closed)";
    EXPECT_EQ(text("icono-vela-cantidad"), "1");
    click("boton-vela");
    // The candle is taken into the hand over some time, so seconds are run here where the other
    // clicks need a frame or two.
    run_for(1.5f);
    EXPECT_TRUE(comp<game::controlador>("player").velaOn);
    EXPECT_TRUE(shown("llama")) << "the flame in the hand";
    EXPECT_TRUE(shown("vela-indicador")) << "the burn indicator";
    // The slot can be pressed once the panel is open. Selecting it must bring up the candle's USE
    // and not the water's, which shows that the button follows the chosen item.
    click("boton-inventario");
    step(1);
    click("icono-vela");
    step(1);
    EXPECT_TRUE(shown("usar-vela"));
    EXPECT_FALSE(shown("usar-agua"));
}

TEST_F(Prefab, PauseAndResumeFromTheHud) {
    enter();
    run_for(1.0f);
    click("boton-pausa");
    // Pausing brings the time scale to 0, so the test counts frames here instead of waiting for
    // game time to pass.
    step(2);
    EXPECT_TRUE(comp<game::menuPausa>("menu-pausa").pausa);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 0.0f);
    EXPECT_TRUE(shown("pausa-panel"));
    EXPECT_FALSE(shown("hud"));
    click("pausa-reanudar");
    step(2);
    EXPECT_FALSE(comp<game::menuPausa>("menu-pausa").pausa);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
    EXPECT_TRUE(shown("hud"));
    EXPECT_FALSE(shown("pausa-panel"));
}

TEST_F(Prefab, TheHintButtonShowsTheMissionsHintAndOkClosesIt) {
    enter();
    run_for(1.0f);
    EXPECT_FALSE(shown("pista-vista"));
    click("boton-pista");
    step(1);
    ASSERT_TRUE(shown("pista-vista"));
    EXPECT_EQ(text("pista-texto"), "FIND A WAY INTO THE HOUSE");
    click("pista-cerrar");
    step(1);
    EXPECT_FALSE(shown("pista-vista"));
}

TEST_F(Prefab, WalkingIntoTheCheckpointSavesItAndMovesTheRevive) {
    enter();
    const engine::Vec3 from = get("player").transform().position();
    // Replay times are on the unscaled clock, which runs on across the tests of this process.
    const float now = engine::Time::unscaled_time();
    // With the clock at 12.0, W goes down at 12.2 and comes up at 17.0.
    play(std::to_string(now + 0.2f) + " key-down w\n" + std::to_string(now + 5.0f) + " key-up w\n");
    bool saving = false;
    int frames = 0;
    // Ends on the frame the checkpoint is stored, or after 360 frames. At 60 frames a second that
    // is six seconds, one more than the key's release, so a walk that misses the volume fails
    // below instead of looping on. A key not yet stored reads as 0.
    for (; frames < 6 * 60 && kv().get_int("juego", 0) != 1; ++frames) {
        step(1);
        // Remembers a message that was up on an earlier frame of the walk. The extra step after
        // the loop allows for one that appears a frame after the save.
        saving = saving || shown("guardando");
    }
    EXPECT_EQ(kv().get_int("juego", 0), 1);
    EXPECT_GT(horizontal_distance(get("player").transform().position(), from), 3.0f) << "walked there";
    // Rejects a volume that already touches the player where the level opens: that would save
    // within the first second.
    EXPECT_GT(frames, 60) << "a few steps ahead, not where the level opens";
    int steps = 0;
    // Footsteps are recognised by the start of the clip's name, so different grass and concrete
    // clips count alike.
    for (const auto& r : world->system<engine::AudioSystem>().recorded())
        if (r.clip.starts_with("grass-") || r.clip.starts_with("concrete-")) ++steps;
    EXPECT_GE(steps, 2) << "footsteps on the valley's ground";
    step(1);
    EXPECT_TRUE(saving || shown("guardando")) << "the saving message shows";
    EXPECT_EQ(text("guardando"), "SAVING...");
    auto& dead = comp<game::ManageDead>("control-muerte");
    EXPECT_EQ(dead.id, 1);
    // Guards the dereference on the next line: without a revive point set, the test stops here.
    ASSERT_TRUE(dead.pos);
    EXPECT_EQ(dead.pos->scene_id(), "respawn-1");
}

TEST_F(Prefab, AtCheckpointOneTheLevelOpensOnItsRespawnWithoutTheVolume) {
    // Stores checkpoint 1 before opening, so the level starts from the restore instead of from the
    // car.
    enter(kScene, 1);
    run_for(1.0f);
    // The volume of a checkpoint already reached is gone from the scene, so standing on its
    // respawn point cannot save it again.
    EXPECT_EQ(find("checkpoint-1"), nullptr);
    const engine::Vec3 at = get("player").transform().position();
    // Measured against the scene's own marker and not fixed numbers, so the marker can be moved
    // without touching this test.
    EXPECT_LT(horizontal_distance(at, get("respawn-1").transform().position()), 0.3f);
}

// A game over revives the player at the respawn point with the damage cleared and the controls back.
TEST_F(Prefab, TheRevivePlacesThePlayerAtTheRespawnPoint) {
    enter();
    run_for(1.0f);
    // The same reference is used after the revive, so the test relies on the player being moved
    // back and not created anew.
    engine::Object& player = get("player");
    // Away from the respawn point first; otherwise a revive that moves nobody could pass.
    player.transform().set_position({-20.0f, 28.0f, 365.0f});
    comp<game::motor>("player").Damage2(101.0f);
    comp<game::ManageDead>("control-muerte").Check();
    run_for(4.0f);
    EXPECT_LT(horizontal_distance(player.transform().position(), get("revivir-aqui").transform().position()), 0.3f);
    // vida counts damage taken, so 0 is unhurt.
    EXPECT_FLOAT_EQ(comp<game::motor>("player").vida, 0.0f);
    for (const char* b : {"boton-correr", "boton-saltar", "boton-agachar", "boton-accion", "boton-inventario",
                          "boton-pista", "boton-pausa"})
        EXPECT_TRUE(shown(b)) << b;
    EXPECT_FALSE(shown("boton-soltar")) << "DROP only with something to drop";
    EXPECT_EQ(errors_logged(), std::vector<std::string>{});
}

}  // namespace

// A replay (or a finger) pressing the button's word presses the button.
TEST_F(Prefab, ClickingTheCandleLabelTakesTheCandleUp) {
    enter();
    run_for(1.0f);
    // The label belongs to a button that stays hidden without a candle, so one has to be held
    // before the click.
    comp<game::VelaInventarioUpdate>("vela").RecargarVela();
    step(1);
    // The leading + makes the time relative, so unlike the walking script this one needs no clock
    // reading.
    play("+0.1 click-text \"CANDLE\"\n");
    run_for(1.5f);
    EXPECT_TRUE(comp<game::VelaInventarioUpdate>("vela").encendido);
    EXPECT_TRUE(comp<game::controlador>("player").velaOn);
    // GoogleTest evaluates the streamed message when the check fails, so front is not called on an
    // empty list.
    EXPECT_TRUE(errors_logged().empty()) << errors_logged().front();
}
