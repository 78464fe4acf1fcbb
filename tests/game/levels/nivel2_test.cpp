// nivel-2 "The house": its checkpoints restored through the menu's load, a player caught by the Doctor
// (a fatality, its revive offer watched, then the revive at the back door), and the Doctor's chase logging no error.
#include "nivel2_fixture.h"

#include "enemies/doctor.h"
#include "items/door.h"
#include "enemies/fatality.h"
#include "enemies/game_over.h"
#include "items/candle.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/input/replay.h"
#include "engine/render/effects.h"
#include "items/inventory.h"
#include "items/tool_scenes.h"
#include "story/crash_ride.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using levels_test::Nivel2;

// Texts of the captured errors, in order, empty when there are none. Comparing the list to an
// empty one prints the messages when a test fails, which a count would not.
std::vector<std::string> errors_logged() {
    std::vector<std::string> out;
    for (const auto& l : engine::log::captured())
        if (l.level == engine::log::Level::error) out.push_back(l.text);
    return out;
}

// Each case builds a new world, writes the save, and lets a replay press the menu's own buttons,
// so the checkpoint travels the way a player's load takes it. Checkpoint 6 is expected at
// checkpoint 3's marker with the same damage.
TEST_F(Nivel2, LoadingACheckpointFromTheMenuStartsAtItsPlaceHurt) {
    struct Case {
        int checkpoint;
        const char* place;  // the respawn marker at the restore's built-in position
        float x, z, damage;
    };
    for (Case c : {Case{2, "respawn-2", 51.05f, 161.37f, 30.0f}, Case{3, "respawn-3", 139.63f, 85.24f, 40.0f},
                   Case{6, "respawn-3", 139.63f, 85.24f, 40.0f}}) {
        SCOPED_TRACE(c.checkpoint);
        // Cleared per case, so that the navigation mesh check further down does not read an
        // earlier case's messages.
        engine::log::clear_captured();
        // The old world goes before the new one is built. Assigning alone would construct the
        // second while the first still lives.
        world.reset();
        world = std::make_unique<engine::World>();
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 2);
        kv().set_int("juego", c.checkpoint);
        // Unlike enter(), this test writes only the saved values and leaves SaveLoad's static ones
        // to the menu's load.
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(open("menu"));
        // The marker's name completes the last command, so checkpoint 2 ends with "expect-near
        // respawn-2 0.5". A command that fails quits the world with an exit code, which the check
        // after the loop prints.
        auto script = engine::parse_replay(std::string(R"(
1.0  click-text "PLAY"
1.5  click-text "LOAD GAME"
+0   wait-scene Cargando-2 5
+0   wait-scene nivel-2 20
+2   expect-near )") + c.place + " 0.5\n");
        ASSERT_TRUE(script.ok()) << script.error;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(script));
        float at_load = -1.0f;
        // At most 2400 frames, 40 seconds.
        for (int i = 0; i < 60 * 40 && !replay.finished() && !world->quit_requested(); ++i) {
            step(1);
            // Damage heals from here on, so it is read on the first frame that has a player. The
            // -1 marks it as not read yet, and also fails the comparison when the level never
            // loads.
            if (at_load < 0.0f && scene() == "nivel-2" && find("player")) at_load = damage();
        }
        ASSERT_TRUE(replay.finished());
        EXPECT_FALSE(world->quit_requested()) << "a check failed: exit code " << world->exit_code();
        ASSERT_EQ(scene(), "nivel-2");
        EXPECT_NEAR(at().x, c.x, 0.05f);
        EXPECT_NEAR(at().z, c.z, 0.05f);
        EXPECT_FLOAT_EQ(at_load, c.damage) << "hurt from the first frame";
        EXPECT_LE(damage(), c.damage);
        // For checkpoint 2 the damage must now lie between 15 and 30, for the other two between 20
        // and 40.
        EXPECT_GE(damage(), c.damage / 2) << "it heals down to half of it, no further";
        EXPECT_EQ(get("player").get_component<game::WakeUp>(), nullptr) << "no waking up in the wreck";
        EXPECT_EQ(find("auto"), nullptr) << "no ride";
        EXPECT_TRUE(shown("choque")) << "the wreck stands by the road";
        EXPECT_FALSE(view().cinematica);
        EXPECT_FALSE(view().bloqueado);
        EXPECT_TRUE(shown("hud"));
        EXPECT_EQ(find("checkpoint-2"), nullptr) << "the back door's checkpoint is behind";
        // Both sides are booleans: at checkpoint 2 the object must still exist, at 3 and 6 it must
        // be gone.
        EXPECT_EQ(find("checkpoint-3") == nullptr, c.checkpoint >= 3);
        EXPECT_EQ(find("zona-agarre") == nullptr, c.checkpoint >= 3) << "the grab is behind from the yard on";
        EXPECT_FALSE(shown("doctor")) << "the house's Doctor stays home (at the back door, until the player is in)";
        // The revive place is 3 for checkpoint 6 as well.
        EXPECT_EQ(comp<game::ManageDead>("control-muerte").id, c.checkpoint >= 3 ? 3 : 2);
        if (c.checkpoint == 2) {
            // The restore sends the Doctor on its round as the level wakes, before the mesh is built.
            EXPECT_FALSE(engine::log::contains("not on a navigation mesh"));
            get("player").transform().set_position(get("entrada-2").transform().position() - engine::Vec3(0.0f, 1.0f, 0.0f));
            // The player was set down at the entrance marker, one unit lower, and the game needs
            // frames to notice.
            step(2);
            ASSERT_TRUE(shown("doctor")) << "a step in by the back door and the Doctor is in the house";
            // Taken only once the Doctor is active. The check compares just the two ends of the 15
            // seconds, not the path between them.
            const engine::Vec3 from = get("doctor").transform().position();
            step(60 * 15);
            EXPECT_GT(engine::vec::distance(get("doctor").transform().position(), from), 1.0f) << "the Doctor walks its round";
        }
    }
}

// The hint button tells the mission of where the story stands: the boards to break once back at the
// house, the barn once they are broken, the far gate from the barn yard on; a loaded checkpoint
// starts on its own (at the back door, outside: in by it first).
TEST_F(Nivel2, TheHintFollowsTheMissionsAsTheStoryMovesOn) {
    // An empty beat means the load alone must give the hint. The texts are compared whole, line
    // breaks included, so a change in wrapping fails here too.
    struct Case {
        int checkpoint;
        const char* beat;  // what happens after the load
        const char* hint;
    };
    for (Case c : {Case{2, "", "GO IN BY THIS BACK DOOR.\nIF THE DOCTOR COMES, HIDE IN\nTHE WARDROBE OF THE ROOM BEHIND IT"},
                   Case{2, "in", "WHEN THE DOCTOR COMES, HIDE\nIN THIS ROOM'S WARDROBE.\nTHEN FIND SOMETHING TO BREAK THE BOARDS"}, Case{2, "boards", "GET TO THE BARN"},
                   Case{2, "yard", "LEAVE BY THE BARN'S FAR GATE"}, Case{3, "", "LEAVE BY THE BARN'S FAR GATE"}}) {
        SCOPED_TRACE(std::to_string(c.checkpoint) + " " + c.beat);
        // A beat changes the story's state, so no case may start from the world of the one before.
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(enter(c.checkpoint));
        run_for(2.0f);
        const std::string beat = c.beat;
        if (beat == "in") {  // a step in through the back door
            get("player").transform().set_position(get("entrada-2").transform().position() - engine::Vec3(0.0f, 1.0f, 0.0f));
            run_for(1.0f);
        }
        // Index 1 is the second event of the boards. Invoking it directly moves the story on
        // without an axe or a swing, so this case tests the hint and not the breaking.
        if (beat == "boards") comp<game::BreakWood>("madera").eventos[1].invoke();
        if (beat == "yard") {
            get("player").transform().set_position(get("respawn-3").transform().position());
            // The marker's place is enough to set off the save, given time to run. The save is
            // checked first, so that a wrong hint is not blamed on a checkpoint that was never
            // reached.
            run_for(1.0f);
            EXPECT_EQ(kv().get_int("juego"), 3) << "checkpoint 3 saved";
        }
        // The hint is asked through its button here, so the button's link to the mission is tested
        // along with the text.
        click("boton-pista");
        step(2);
        EXPECT_TRUE(shown("pista-vista"));
        EXPECT_EQ(text("pista-texto"), c.hint);
    }
}

// Loaded hurt at a checkpoint, the screen bleeds as the damage does; the bandage heals both.
TEST_F(Nivel2, TheScreenBloodShowsTheHurtAndTheBandageHealsIt) {
    // The strength is static and outlives a world. Zeroed first, what is read after the load must
    // come from this load.
    engine::ScreenBlood::set_strength(0.0f);
    ASSERT_TRUE(enter(2));
    run_for(0.5f);
    auto& blood = comp<engine::ScreenBlood>("camara");
    EXPECT_TRUE(blood.enabled()) << "the screen blood is on from the load";
    EXPECT_GT(engine::ScreenBlood::strength(), 0.15f);
    // The damage and the blood both fade over these seconds, but neither may reach zero without
    // the bandage.
    run_for(5.0f);
    EXPECT_GT(engine::ScreenBlood::strength(), 0.05f) << "half of a hit stays, as half of its damage does";
    EXPECT_GT(damage(), 0.0f);
    // The stock is filled directly, so the test does not depend on a bandage having been found.
    comp<game::VendaInventario>("entrada-venda").RecargarVendas();
    click("boton-inventario");
    // The panel needs frames to open before its icon can be clicked, and the same goes for the
    // button after the icon.
    step(2);
    click("icono-venda");
    step(2);
    click("usar-venda-boton");
    // Healing takes time, so both values are read after a wait and against a small margin instead
    // of exact zero.
    run_for(4.0f);
    EXPECT_LT(damage(), 0.01f) << "bandaged";
    EXPECT_LT(engine::ScreenBlood::strength(), 0.01f);
    EXPECT_FALSE(blood.enabled()) << "healed, the screen blood is off";
}

// The demon figure at the edge of the woods shows itself to the player coming down the track past
// it, and goes once they are past.
TEST_F(Nivel2, TheDemonFigureShowsOnTheWayToTheBarn) {
    // Only the stretch between two route markers is walked. The player is placed on the first and
    // goes to the second.
    ASSERT_TRUE(enter(2));
    run_for(1.0f);
    get("player").transform().set_position(get("ruta-2-22").transform().position());
    run_for(0.5f);
    bool seen = false;
    input().key_event("w", true);
    // This is walk_to written out, because the figure has to be looked for on each frame of the
    // walk and may be gone again by its end. Turning toward the marker every frame corrects any
    // drift.
    float t = until([&] {
        face("ruta-2-23");
        seen = seen || shown("figura-malla");
        return flat_distance("ruta-2-23") < 2.0f;
    }, 40.0f);
    // Released before the checks, so the player stands still whether or not the marker was
    // reached.
    input().key_event("w", false);
    EXPECT_GE(t, 0.0f) << "walked the track";
    EXPECT_TRUE(seen) << "the figure showed on the way";
    EXPECT_FALSE(shown("figura-malla")) << "and went once the player was past";
}

// From the barn yard on the house's Doctor rests: a revive there, whether the yard was reached in
// play or loaded, leaves it hidden as the checkpoint's restore does.
TEST_F(Nivel2, ARevivalInTheBarnYardLeavesTheHousesDoctorResting) {
    // The two ways in differ in the Doctor's state: after the load it has not been woken in this
    // world, while in play it is first brought out in the house and then has to be put to rest.
    for (bool loaded : {true, false}) {
        SCOPED_TRACE(loaded ? "loaded at checkpoint 3" : "checkpoint 3 reached in play");
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(enter(loaded ? 3 : 2));
        run_for(2.0f);
        if (!loaded) {
            get("player").transform().set_position(get("entrada-2").transform().position() - engine::Vec3(0.0f, 1.0f, 0.0f));
            run_for(1.0f);
            // Without this the last check would prove nothing, as a Doctor that never appeared is
            // hidden too.
            EXPECT_TRUE(shown("doctor"));
            get("player").transform().set_position(get("respawn-3").transform().position());
            run_for(1.0f);
        }
        auto& dead = comp<game::ManageDead>("control-muerte");
        // An assert, because with another id the revive would be at another place and the checks
        // below would mean nothing.
        ASSERT_EQ(dead.id, 3);
        // Starts the game over directly, with no enemy needed to kill the player. The world is
        // new, so a count of revives above zero can only come from this one.
        dead.Check();
        float revived = until([&] { return dead.revividos > 0; }, 10.0f);
        ASSERT_GE(revived, 0.0f);
        run_for(2.0f);
        EXPECT_FALSE(shown("doctor"));
        EXPECT_LT(std::hypot(at().x - get("respawn-3").transform().position().x,
                             at().z - get("respawn-3").transform().position().z), 0.5f);
    }
}

// The barn lies at x above 119 and the yard beyond its side door below 117. The two units between
// count as neither, so an Enemigo standing in the doorway does not pass for one that has left.
TEST_F(Nivel2, EnemigoWalksTheBarnAndOpensItsSideDoor) {
    ASSERT_TRUE(enter(3));
    auto& door = comp<game::Door1>("hoja-granero");
    EXPECT_FALSE(door.is_open());
    bool inside = false, outside_after = false, opened = false;
    float t = until([&] {
        float x = get("enemigo").transform().position().x;
        // Being outside counts only after having been inside, so a start in the yard cannot end
        // the wait at once.
        inside = inside || x > 119.0f;
        if (inside && x < 117.0f) outside_after = true;
        // Latched, since the door may be shut again by the time the walk is over.
        opened = opened || door.is_open();
        return outside_after;
    }, 240.0f);
    EXPECT_GE(t, 0.0f) << "Enemigo never left the barn by its side door";
    EXPECT_TRUE(opened);
    EXPECT_TRUE(shown("enemy")) << "Enemy keeps the yard's east side";
    engine::Vec3 w = get("caminante").transform().position();
    EXPECT_GT(w.x, 120.0f) << "the walker crosses the yard toward its goal";
}

// One enemy positioner serves both: Enemigo working the barn's door must not carry the Doctor there.
TEST_F(Nivel2, TheDoctorKeepsToTheHouseWhileEnemigoWorksItsDoor) {
    // The player is left at the back door and nothing moves them. What is watched is Enemigo's own
    // round and the Doctor's position.
    ASSERT_TRUE(enter(2));
    auto& door = comp<game::Door1>("hoja-granero");
    int openings = 0;
    bool was_open = false;
    // The wait is turned round: the condition is the failure, the Doctor outside the box x 50 to
    // 68, z 158 to 174. Running the full 300 seconds without it gives -1, which is the pass.
    float left = until([&] {
        bool open_now = door.is_open();
        // Adds one only on the frame the door goes from closed to open. Closed, open, open,
        // closed, open counts 2.
        openings += open_now && !was_open;
        was_open = open_now;
        engine::Vec3 d = get("doctor").transform().position();
        return d.x < 50.0f || d.x > 68.0f || d.z < 158.0f || d.z > 174.0f;
    }, 300.0f);
    EXPECT_LT(left, 0.0f) << "the Doctor left the house, at " << get("doctor").transform().position().x << " "
                          << get("doctor").transform().position().z;
    // Keeps the test from passing on a round in which the door was never worked.
    EXPECT_GE(openings, 1) << "Enemigo opened its door on its round";
}

// Shared start for the tests that need the Doctor hunting the player. It brings the player in by a
// replay and returns as soon as a chase or an attack is running, so the tests take over in the
// middle of the hunt.
class CaughtByTheDoctor : public Nivel2 {
protected:
    // From checkpoint 2, a replay: in by the back door and on toward the Doctor until it chases.
    void into_the_house() {
        ASSERT_TRUE(enter(2));
        // The wait below can end with commands of this script still to run, and those go on in the
        // frames the calling test steps.
        auto script = engine::parse_replay(std::string(in_by_the_back_door) + "+0   walk-to doctor 2.0 120\n");
        ASSERT_TRUE(script.ok()) << script.error;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(script));
        auto& doc = comp<game::Doctor>("doctor");
        // A quit also ends the wait, so a replay that failed is reported as that and not as a
        // Doctor that never came.
        float seen = until([&] {
            return doc.running_count("Perseguir") + doc.running_count("Atacar") > 0 || world->quit_requested();
        }, 240.0f);
        ASSERT_FALSE(world->quit_requested()) << "the replay failed: exit code " << world->exit_code();
        ASSERT_GE(seen, 0.0f) << "the Doctor never came for the player";
    }
};

// The order is chase, first hit, fatality, offer, video, revive. The poses and the buttons are
// sampled on each frame of the two long waits, because what they must show or not show lasts only
// a moment.
TEST_F(CaughtByTheDoctor, AFatalityOffersTheReviveAndAWatchedVideoRevivesAtTheBackDoor) {
    into_the_house();
    auto& kill = comp<game::Kill>("doctor");
    auto& dead = comp<game::ManageDead>("control-muerte");
    auto* body_anim = get("player").get_component<engine::Animator>();
    std::set<int> poses;
    // Everything a player could press, the pause button too, is gone while the death plays.
    const char* const hud[] = {"boton-inventario", "boton-pista", "boton-vela", "boton-pausa", "boton-correr",
                               "boton-saltar", "boton-agachar", "boton-accion", "boton-soltar"};
    std::set<std::string> shown_in_fatality;
    // Poses 10 to 12 are 9 plus the chosen fatality, 1 to 3. Buttons seen in other poses are not
    // gathered, so the ordinary play before the hit does not count.
    auto watch_hud = [&] {
        const int pose = body_anim->get_integer("accion");
        if (pose >= 10 && pose <= 12)
            for (const char* b : hud)
                if (shown(b)) shown_in_fatality.insert(b);
    };
    // The buttons must be on screen beforehand, or their absence in the fatality would say
    // nothing.
    ASSERT_TRUE(shown("boton-inventario") && shown("boton-pista") && shown("boton-pausa"));
    float hit = -1.0f;
    float killed = until([&] {
        // Only the first damage above zero is kept. Later hits and the healing would blur the size
        // of a single blow, which is checked below to be at most 80.
        if (hit < 0.0f && damage() > 0.0f) hit = damage();
        poses.insert(body_anim->get_integer("accion"));
        watch_hud();
        return kill.fatalidades > 0;
    }, 240.0f);
    ASSERT_GE(killed, 0.0f) << "the Doctor's hits never led to a fatality";
    step(2);
    EXPECT_GT(engine::ScreenBlood::strength(), 0.5f) << "the lethal hit bloods the screen";
    // The game over offers the revive for a video and waits; the player watches it.
    service->set_show_duration(0.1);
    // The result is not used, since the assert that follows tells whether the panel came.
    until([&] { return shown("anuncio-panel"); }, 2.0f);
    ASSERT_TRUE(shown("anuncio-panel")) << "the revive is offered";
    click("anuncio-ver");
    EXPECT_GT(hit, 0.0f) << "hit before the end";
    EXPECT_LE(hit, 80.0f);
    EXPECT_GE(kill.elegida, 1);
    EXPECT_LE(kill.elegida, 3);
    // Sampling goes on until the revive, so a fatality pose played after the video would still be
    // caught.
    float revived = until([&] {
        poses.insert(body_anim->get_integer("accion"));
        watch_hud();
        return dead.revividos > 0;
    }, 60.0f);
    // Prints the state only for a failed revive, and before the assert, which leaves the test.
    if (revived < 0.0f) {
        std::printf("reviviendo=%d revividos=%d reinicios=%d vida=%.0f muerto=%d fatalidades=%d scene=%s\n", dead.reviviendo, dead.revividos,
                    dead.reinicios, damage(), body().muerto, kill.fatalidades, scene().c_str());
        for (const auto& l : engine::log::captured()) if (l.level >= engine::log::Level::info) std::printf("log: %s\n", l.text.c_str());
    }
    ASSERT_GE(revived, 0.0f) << "never revived";
    // The video was watched while the fatality waited on the answer: the revive came before its pose.
    EXPECT_FALSE(poses.count(9 + kill.elegida)) << "the fatality stopped for the offer";
    run_for(2.0f);
    EXPECT_EQ(dead.id, 2);
    // The same place as the checkpoint 2 load at the top, with a wider margin.
    EXPECT_NEAR(at().x, 51.05f, 0.4f) << "back at the back door";
    EXPECT_NEAR(at().z, 161.37f, 0.4f);
    EXPECT_LT(damage(), 1.0f) << "damage cleared";
    EXPECT_FALSE(body().muerto);
    EXPECT_TRUE(shown("boton-accion")) << "the controls back";
    std::string leaked;
    // Joined into one string, so a failure names all the buttons at once. The set holds each name
    // once, however many frames it was seen.
    for (const std::string& b : shown_in_fatality) leaked += b + " ";
    EXPECT_EQ(leaked, "") << "on screen during the fatality";
    for (const char* b : {"boton-inventario", "boton-pista", "boton-pausa", "boton-correr", "boton-saltar", "boton-agachar"})
        EXPECT_TRUE(shown(b)) << b << " back after the revive";
    auto& vela = comp<game::VelaInventarioUpdate>("vela");
    // The candle's button is left out of the list above because it depends on the stock: it shows
    // with a candle in hand or at least 0.1 of burn time left, and must be hidden otherwise.
    EXPECT_EQ(shown("boton-vela"), vela.cantidad > 0 || vela.duracion >= 0.1f);
    EXPECT_FALSE(shown("boton-soltar")) << "nothing in the hand to drop";
    engine::Vec3 d = get("doctor").transform().position();
    EXPECT_GT(std::hypot(d.x - at().x, d.z - at().z), 6.0f) << "the Doctor went back to its room";
    EXPECT_EQ(kv().get_int("juego"), 2);
    // The blood fades over several frames, so it is polled for up to 8 seconds instead of read
    // once.
    EXPECT_GE(until([] { return engine::ScreenBlood::strength() < 0.01f; }, 8.0f), 0.0f)
        << "the revive heals the screen blood too";
}

TEST_F(CaughtByTheDoctor, TenSecondsOfTheChaseLogNoError) {
    into_the_house();
    // Cleared only now, so that errors from the load or the walk in are not charged to the chase.
    engine::log::clear_captured();
    auto& doc = comp<game::Doctor>("doctor");
    int chasing = 0;
    // 600 steps are 10 seconds at 60 frames a second.
    for (int i = 0; i < 600; ++i) {
        step(1);
        // The comparison is worked out before the addition, so a frame adds 1 at most, even with
        // both routines running.
        chasing += doc.running_count("Perseguir") + doc.running_count("Atacar") > 0;
    }
    // More than half of the 600 frames. Without it a Doctor that gave up at once would pass the
    // check for errors.
    EXPECT_GT(chasing, 300) << "the Doctor chased for most of it";
    EXPECT_EQ(errors_logged(), std::vector<std::string>{});
}

}  // namespace
