// nivel-2 played by its replay (replays/nivel-2.replay) from Cargando-2 to Cargando-3, headless with
// a fixed seed: the script walks, looks, taps and waits for texts as a player would; the test watches
// the beats go by.
#include "nivel2_fixture.h"

#include "enemies/doctor.h"
#include "enemies/enemigo.h"
#include "enemies/hiding.h"
#include "engine/anim/animator.h"
#include "engine/input/replay.h"
#include "items/tool_entries.h"
#include "player/pointer.h"
#include "items/tool_scenes.h"
#include "story/crash_ride.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include <cmath>
#include <string>

namespace {

using levels_test::Nivel2;

constexpr float kGround = 27.6f;  // the valley's floor

// The run has two halves: a loop that steps one frame at a time and latches what it sees into
// flags, then the checks on those flags once the replay has ended. The latching is needed because
// the run ends in Cargando-3, where nivel-2's objects can no longer be asked.
TEST_F(Nivel2, TheReplayPlaysTheLevelFromItsLoadingSceneToTheNext) {
    kv().set_int("concentimiento", 1);
    kv().set_int("escena", 2);
    kv().set_int("juego", 1);  // as level 1 leaves it: the crash plays
    game::SaveLoad::juego = 1;
    game::SaveLoad::nivel = 2;
    auto file = world->assets().parent_path() / "tests" / "game" / "levels" / "replays" / "nivel-2.replay";
    std::ifstream in(file);
    std::stringstream text;
    // The file's commands are wrapped between a first check of the loading scene and a closing
    // quit, which is what the later checks on quit_requested and exit code 0 rest on. A file that
    // cannot be read fails the stream, so the quit is not added either and those checks fail.
    text << "0.2 expect-scene Cargando-2\n" << in.rdbuf() << "+0 quit\n";
    auto script = engine::parse_replay(text.str());
    ASSERT_TRUE(script.ok()) << script.error;
    ASSERT_TRUE(open("Cargando-2"));
    auto& replay = world->system<engine::ReplayPlayer>();
    replay.play(std::move(script));

    // What the run went through, watched each frame.
    bool rode = false, woke = false, out_of_wreck = false, saved2 = false, saved3 = false, grabbed = false;
    bool hidden_while_near = false, dragged_out = false, axe = false, boards = false, horn = false, loft = false;
    bool enemigo_near = false, demon = false, crate_aside = false, boards_fell = false, horn_pressed = false;
    bool arrow_to_door = false, arrow_past_door = false;
    float hurt = 0.0f;
    // Distance on the ground plane, height left out. Where an object may be missing or hidden, the
    // callers test find or shown first.
    auto flat = [&](const std::string& a, const std::string& b) {
        engine::Vec3 p = get(a).transform().position(), q = get(b).transform().position();
        return std::hypot(p.x - q.x, p.z - q.z);
    };
    int frames = 0;
    // The cap is 72000 frames, 20 minutes at 60 a second. A run that stalls ends there with the
    // replay unfinished, which the assert after the loop reports.
    for (; frames < 60 * 1200 && !world->quit_requested() && !replay.finished(); ++frames) {
        step(1);
        if (scene() != "nivel-2" || !find("player")) continue;
        auto& ctl = comp<game::controlador>("player");
        // Position alone would not show a ride, since the back door at z 161 is below 200 too, so
        // the car must be there as well.
        if (find("auto")) rode = rode || at().z < 200.0f;  // carried down the road in the car
        if (engine::Object* w = find("player"); w && w->get_component<game::WakeUp>() && shown("boton-tiempo")) woke = true;
        // This flag and saved2 are brought up to date before the arrow flags that read them, so
        // keep the order.
        out_of_wreck = out_of_wreck || (find("choque") && shown("choque") && at().y > kGround && !ctl.haciendo &&
                                        flat("player", "choque") > 2.0f);
        // The save moves on to 3 later, so a 2 has to be caught as it passes.
        saved2 = saved2 || kv().get_int("juego") == 2;
        engine::Object* pointed = comp<game::pointer>("pista-flecha").target.get();
        const bool to_door = shown("pista-flecha-img") && pointed && pointed->scene_id() == "respawn-2";
        // On the very frame the save turns 2 the arrow already counts as past the door, so it must
        // be off by then.
        arrow_to_door = arrow_to_door || (out_of_wreck && !saved2 && to_door);
        arrow_past_door = arrow_past_door || (saved2 && to_door);
        saved3 = saved3 || kv().get_int("juego") == 3;
        if (ctl.escondido && find("doctor") && shown("doctor") && flat("doctor", "ropero") < 2.5f) hidden_while_near = true;
        if (get("player").get_component<engine::Animator>()->get_integer("accion") == 13) dragged_out = true;
        if (get("player").get_component<engine::Animator>()->get_integer("accion") == 8) grabbed = true;
        // active_self asks for the icon's own switch, so it holds even while a parent such as a
        // closed panel is inactive.
        axe = axe || (find("hacha-clavada") == nullptr && get("icono-hacha").active_self());
        boards = boards || (find("madera") && comp<game::BreakWood>("madera").Cantidad >= 2 && !shown("madera-tablas"));
        horn = horn || (find("bocina-puesta") && shown("bocina-puesta"));
        // That is a height above 30.4.
        loft = loft || at().y > kGround + 2.8f;
        enemigo_near = enemigo_near || (shown("enemigo") && flat("enemigo", "player") < 12.0f);
        demon = demon || (find("susto-demonio") && shown("susto-demonio"));
        crate_aside = crate_aside || get("caja").transform().position().x < 71.6f;
        // False for an object that is missing, inactive or without an animator. The falling boards
        // must therefore be seen in their state while still active, before the hidden boards that
        // the flag above waits for.
        const auto in_state = [&](const std::string& id, const char* state) {
            engine::Object* o = find(id);
            auto* a = o && o->active_in_hierarchy() ? o->get_component<engine::Animator>() : nullptr;
            return a && a->current_state_is(0, state);
        };
        boards_fell = boards_fell || in_state("madera-tablas", "caen");
        horn_pressed = horn_pressed || in_state("bocina-puesta", "put");
        // The peak is kept because damage heals with time, and the value at the end would hide an
        // earlier near death.
        hurt = std::max(hurt, damage());
    }
    // These are added before the assert on the replay, so that a stalled run still lists its
    // errors. The rfind from position 0 matches only texts that begin with the prefix.
    for (const auto& l : engine::log::captured()) {
        if (l.level == engine::log::Level::error && l.text.rfind("replay:", 0) == 0) ADD_FAILURE() << l.text;
        if (l.text.find("no controller") != std::string::npos) ADD_FAILURE() << "an animator without its states: " << l.text;
    }
    ASSERT_TRUE(replay.finished()) << "stopped at command " << replay.commands_run() << " of the script";
    EXPECT_TRUE(world->quit_requested());
    EXPECT_EQ(world->exit_code(), 0);
    EXPECT_EQ(scene(), "Cargando-3");
    EXPECT_EQ(kv().get_int("escena"), 3);
    EXPECT_EQ(kv().get_int("juego"), 3) << "the level ends at its checkpoint 3";
    EXPECT_TRUE(rode);
    EXPECT_TRUE(woke) << "the tap-mash button showed in the wreck";
    EXPECT_TRUE(out_of_wreck);
    EXPECT_TRUE(saved2);
    EXPECT_TRUE(arrow_to_door) << "out of the wreck, the arrow shows the back door";
    EXPECT_FALSE(arrow_past_door) << "and goes at its checkpoint";
    EXPECT_TRUE(saved3);
    EXPECT_TRUE(hidden_while_near) << "the Doctor came by the wardrobe with the player in it";
    EXPECT_FALSE(dragged_out) << "and did not find him";
    EXPECT_TRUE(grabbed);
    EXPECT_TRUE(crate_aside) << "the crate was pushed off the woodshed's door";
    EXPECT_TRUE(axe) << "the stuck axe came out into the inventory";
    EXPECT_TRUE(boards) << "the cellar's boards broke";
    EXPECT_TRUE(horn) << "the horn is on its place";
    EXPECT_TRUE(boards_fell) << "the boards' second strike sends them down";
    EXPECT_TRUE(horn_pressed) << "the horn is pressed onto its place";
    EXPECT_TRUE(loft) << "up on the barn's loft";
    EXPECT_TRUE(enemigo_near) << "past Enemigo";
    EXPECT_TRUE(demon);
    EXPECT_LT(hurt, 100.0f) << "never killed";
}

}  // namespace
