// nivel-2's back-room wardrobe as a player meets it: hiding after a death by it, the Doctor at it.
#include "nivel2_fixture.h"

#include "enemies/doctor.h"
#include "enemies/fatality.h"
#include "enemies/game_over.h"
#include "enemies/hiding.h"
#include "shell/reward_hub.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using levels_test::Nivel2;

class Wardrobe : public Nivel2 {
protected:
    // From checkpoint 2 in by the back door and up to the wardrobe's doors, E pressed there.
    static constexpr const char* to_the_wardrobe = R"(
+0   walk-to ruta-2-4 0.4 10
+0   look-at ropero-frente 5
+0   key-down e
+0.1 key-up e
)";
    game::controlador& ctl() { return comp<game::controlador>("player"); }
    game::hide& place() { return comp<game::hide>("ropero"); }

    bool play(const std::string& text) {
        auto script = engine::parse_replay(text);
        if (!script.ok()) return false;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(script));
        until([&] { return replay.finished() || world->quit_requested(); }, 60.0f);
        return replay.finished() && !world->quit_requested();
    }
    // The Doctor kept where it is, out of the way, so the test's own death is the only one.
    void doctor_away() { comp<game::Doctor>("doctor").StopDoctor1(true); }

    // Dies as the Doctor's lethal hit kills, and the revive's video is watched (its reward paid):
    // back at the back door.
    void die_and_revive() {
        auto& dead = comp<game::ManageDead>("control-muerte");
        const int before = dead.revividos;
        comp<game::Kill>("doctor").Killer();
        ASSERT_GE(until([&] { return shown("anuncio-panel"); }, 5.0f), 0.0f) << "the revive is not offered";
        game::ManageEvent::raise(&game::ManageEvent::RewardWithID, dead.idReward);
        ASSERT_GE(until([&] { return dead.revividos > before; }, 20.0f), 0.0f) << "never revived";
        run_for(1.5f);
    }
};

// Whatever the player was doing at the wardrobe when they died (standing by it after getting out,
// pressing E at it, hidden in it), after the revive they can walk back, hide, and get out again.
TEST_F(Wardrobe, AfterADeathByItThePlayerHidesAndGetsOutAgain) {
    enum When { after_getting_out, climbing_in, hidden };
    for (When when : {after_getting_out, climbing_in, hidden}) {
        SCOPED_TRACE(when == after_getting_out ? "died after getting out" : when == climbing_in ? "died climbing in"
                                                                                                : "died hidden");
        world.reset();
        world = std::make_unique<engine::World>();
        ASSERT_TRUE(enter(2));
        run_for(1.0f);
        doctor_away();
        ASSERT_TRUE(play(std::string(in_by_the_back_door) + to_the_wardrobe));
        if (when == climbing_in) {
            run_for(0.3f);
        } else {
            ASSERT_GE(until([&] { return ctl().escondido; }, 10.0f), 0.0f) << "never hid the first time";
            run_for(1.0f);
            if (when == after_getting_out) {
                click("boton-salir");
                ASSERT_GE(until([&] { return !ctl().escondido && place().enter && !ctl().haciendo; }, 10.0f), 0.0f);
                run_for(1.0f);
            }
        }
        die_and_revive();
        doctor_away();
        ASSERT_TRUE(play(std::string(in_by_the_back_door) + to_the_wardrobe)) << "could not walk back in";
        EXPECT_GE(until([&] { return ctl().escondido && shown("boton-salir"); }, 10.0f), 0.0f)
            << "no wardrobe view with GET OUT after the revive";
        run_for(1.0f);
        click("boton-salir");
        EXPECT_GE(until([&] { return !ctl().escondido && !ctl().haciendo && shown("boton-accion"); }, 10.0f), 0.0f)
            << "GET OUT did not give the controls back";
        EXPECT_TRUE(walk_to("ruta-2-3", 0.5f, 6.0f)) << "cannot walk away from the wardrobe after getting out";
    }
}

}  // namespace
