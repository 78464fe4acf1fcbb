// The crash opening in the test-story room: the seated ride, the brake and crash events, waking up in
// the wreck, the tap-mash meter breaking the windscreen, the exit tap, the climb out and the hand-back;
// and the opening's removal from checkpoint 2 on.
#include "room_fixture.h"
#include "items/candle.h"
#include "shell/fades.h"
#include "shell/save_state.h"
#include "shell/volume_fades.h"
#include "story/crash_ride.h"

namespace {

using story_test::StoryRoom;

class CrashRide : public StoryRoom {
protected:
    game::BotonTimeEvents& meter() { return comp<game::BotonTimeEvents>("boton-tiempo"); }
    engine::Animator* glass() { return animator("vidrio-anim"); }

    // Runs the ride until waking up has reached the tap-mash phase.
    void ride_to_the_meter() {
        ASSERT_GE(seconds_until([&] { return shown("boton-tiempo"); }, 40.0f), 0.0f);
    }
    // Taps the meter every few frames until the glass is detached.
    void mash() {
        for (int i = 0; i < 600 && get("vidrio").transform().parent(); ++i) {
            if (i % 4 == 0) meter().click();
            step();
        }
        ASSERT_EQ(get("vidrio").transform().parent(), nullptr);
    }
};

TEST_F(CrashRide, TheRideSeatsThePlayerFollowsTheCarAndRunsItsEvents) {
    open_room(0);
    step();
    EXPECT_FALSE(cc->enabled());
    EXPECT_EQ(body->get_integer("amx"), 1);
    EXPECT_TRUE(cm->cinematica);
    EXPECT_TRUE(cm->bloqueado);
    EXPECT_TRUE(bt->block);
    EXPECT_TRUE(mo->bloquear);
    step();
    EXPECT_TRUE(shown("marca-viaje")) << "eventos[0] a frame after the start";
    EXPECT_GT(alpha("fade-nivel"), 0.99f) << "black until the picture fades in";
    run_for(2.1f);
    EXPECT_LT(alpha("fade-nivel"), 0.99f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 15.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 40.0f);
    EXPECT_FALSE(cm->bloqueado) << "free look within the limits during the ride";
    const engine::Vec3 seat = get("asiento").transform().position();
    EXPECT_NEAR(engine::vec::distance(jugador->transform().position(), seat), 0.0f, 1e-3f) << "rides along";
    EXPECT_GT(seat.z, -14.0f + 7.0f);

    // The brake (3.85 s), the braking pose (0.5 s after the brake-car event), the crash (5.95 s).
    ASSERT_GE(seconds_until([&] { return cm->bloqueado; }, 3.0f), 0.0f);
    EXPECT_TRUE(cm->lookMidle);
    EXPECT_FLOAT_EQ(cm->speedEstabilizar, 1.5f);
    ASSERT_GE(seconds_until([&] { return body->get_integer("amx") == 3; }, 2.0f), 0.0f);
    ASSERT_GE(seconds_until([&] { return body->get_integer("amx") == 4; }, 2.0f), 0.0f);
    const float crash = engine::Time::time();
    ASSERT_GE(seconds_until([&] { return shown("marca-choque"); }, 1.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - crash, 0.52f, 0.04f);
    ASSERT_GE(seconds_until([&] { return shown("marca-fin-viaje"); }, 2.0f), 0.0f);
    const float end = engine::Time::time();
    EXPECT_TRUE(shown("cosas-viaje"));
    ASSERT_GE(seconds_until([&] { return !find("cosas-viaje"); }, 4.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - end, 3.0f, 0.04f);
    EXPECT_TRUE(shown("choque")) << "the wreck with its windscreen";
    ASSERT_GE(seconds_until([&] { return !find("auto"); }, 6.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - end, 8.0f, 0.04f);
    // Waking up.
    EXPECT_TRUE(body->get_current_state_info(0).is_name("wakeUp"));
    EXPECT_TRUE(shown("marca-despertar"));
    EXPECT_NEAR(engine::vec::distance(jugador->transform().position(), get("camino").transform().position()), 0.0f, 0.01f);
}

TEST_F(CrashRide, WakingUpTheMeterBreaksTheWindscreenAndTheExitTapLeadsOut) {
    open_room(1);
    // The candle saved before the crash: no spares, 17 s of burn time left.
    game::SaveLoad::vela = 0;
    game::SaveLoad::duracion = 17.0f;
    auto& vela = comp<game::VelaInventarioUpdate>("vela");
    ASSERT_GE(seconds_until([&] { return shown("marca-despertar"); }, 20.0f), 0.0f);
    const float woke = engine::Time::time();
    ride_to_the_meter();
    EXPECT_NEAR(engine::Time::time() - woke, 9.0f, 0.05f);
    EXPECT_EQ(meter().running_count("Ejecutar"), 1) << "the scene starts the tap-mash button";
    auto& moan = comp<game::fadeSonidoUpdate>("quejido");
    auto* moan_source = get("quejido").get_component<engine::AudioSource>();
    // No taps yet: the meter stays low and the player stays in the wreck.
    run_for(1.0f);
    EXPECT_LT(meter().value, 0.1f);
    EXPECT_NE(get("vidrio").transform().parent(), nullptr);
    // Tapping: the moan rises and the crack follows the meter.
    for (int i = 0; i < 30; ++i) {
        if (i % 4 == 0) meter().click();
        step();
    }
    EXPECT_GT(meter().value, 0.5f);
    EXPECT_NEAR(glass()->get_float("vidrio"), meter().value, 0.1f);
    EXPECT_GT(moan_source->volume(), 0.0f);
    EXPECT_TRUE(moan.ejecutandoSubir || moan_source->volume() > 0.3f);
    const engine::Vec3 glass_at = get("vidrio").transform().position();
    mash();
    EXPECT_FLOAT_EQ(glass()->get_float("vidrio"), 5.1f);
    EXPECT_NEAR(engine::vec::distance(get("vidrio").transform().position(), glass_at), 0.0f, 1e-3f)
        << "detached where it was";
    step();
    EXPECT_FLOAT_EQ(meter().value, 0.0f);
    EXPECT_EQ(body->get_integer("vidrio"), 1);
    run_for(0.32f);
    EXPECT_TRUE(glass()->get_bool("sacar"));
    EXPECT_FALSE(shown("boton-tiempo")) << "eventos[3]";
    ASSERT_GE(seconds_until([&] { return !find("vidrio"); }, 1.0f), 0.0f);  // eventos[1] -> HandleSalirDelAuto
    // The prompt two seconds and two frames later, with the climbing-out look limits.
    ASSERT_GE(seconds_until([&] { return shown("aviso-salir"); }, 3.0f), 0.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, -35.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 70.0f);
    run_for(1.0f);
    EXPECT_EQ(body->get_integer("vidrio"), 1) << "waits for the exit tap";
    tap_on("arbol");
    EXPECT_FALSE(comp<game::WakeUp>("player").salir) << "not on the layers the tap looks for";
    // The exit itself, untagged for a moment: on the right layer, but only the tag "PickUp" counts.
    get("salida").set_tag("Untagged");
    tap_on("salida");
    EXPECT_FALSE(comp<game::WakeUp>("player").salir) << "only a collider tagged PickUp counts";
    get("salida").set_tag("PickUp");
    tap_on("salida");
    EXPECT_TRUE(comp<game::WakeUp>("player").salir);
    step();
    EXPECT_TRUE(animator("aviso-salir-texto")->get_bool("end"));
    EXPECT_EQ(body->get_integer("vidrio"), 2);
    EXPECT_TRUE(shown("marca-trepar"));
    EXPECT_TRUE(cm->lookDown);
    const engine::Vec3 from = jugador->transform().position();
    run_for(3.0f);
    EXPECT_GT(jugador->transform().position().z, from.z + 1.0f) << "led along the way out";
    EXPECT_FALSE(cc->enabled());
    run_for(2.9f);
    // Leaning, and with the controller's progress where an earlier scripted move left it: the
    // hand-back eases him onto the ground from that progress, so he stands upright at once.
    jugador->transform().set_euler_angles({12.0f, jugador->transform().euler_angles().y, 0.0f});
    ctl->t = 1.0f;
    run_for(0.2f);
    EXPECT_NEAR(engine::mathf::delta_angle(jugador->transform().euler_angles().x, 0.0f), 0.0f, 0.1f) << "upright";
    // Six seconds after the tap (and two frames): the controls come back in steps.
    EXPECT_TRUE(cc->enabled());
    EXPECT_FALSE(mo->bloquear);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 45.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 75.0f);
    EXPECT_FALSE(cm->cinematica);
    EXPECT_TRUE(cm->mirar);
    EXPECT_TRUE(shown("boton-vela"));
    EXPECT_TRUE(bt->block) << "the buttons come back half a second later";
    EXPECT_NE(vela.duracion, 17.0f);
    run_for(0.45f);
    EXPECT_FALSE(bt->block);
    EXPECT_FLOAT_EQ(vela.duracion, 17.0f) << "the saved candle is loaded at the hand-back";
    EXPECT_FALSE(body->get_bool("forceIdle"));
    EXPECT_EQ(jugador->get_component<game::WakeUp>(), nullptr);
    EXPECT_TRUE(shown("panel-tutorial-1")) << "eventos[5] starts the tutorial's walk";
}

TEST_F(CrashRide, AnExitTapBeforeThePromptStartsTheClimbInTheFrameThePromptShows) {
    open_room(0);
    ride_to_the_meter();
    mash();
    tap_on("salida");  // pre-armed during the glass sequence
    EXPECT_TRUE(comp<game::WakeUp>("player").salir);
    ASSERT_GE(seconds_until([&] { return !find("vidrio"); }, 2.0f), 0.0f);
    // The prompt shows 2 s and two frames after the glass goes; the climb starts in that frame (the
    // room's climb event hides the prompt again at once).
    const float climb = seconds_until([&] { return body->get_integer("vidrio") == 2; }, 4.0f);
    EXPECT_NEAR(climb, 2.0f + 2 * dt, 1.5f * dt);
    EXPECT_TRUE(animator("aviso-salir-texto")->get_bool("end"));
}

TEST_F(CrashRide, AMeterThatStopsShortKeepsThePlayerInTheWreckWhileTheMoanFades) {
    open_room(0);
    ride_to_the_meter();
    for (int i = 0; i < 40; ++i) {
        if (i % 4 == 0) meter().click();
        step();
    }
    const float peak = get("quejido").get_component<engine::AudioSource>()->volume();
    ASSERT_GT(peak, 0.0f);
    run_for(1.0f);
    EXPECT_LT(get("quejido").get_component<engine::AudioSource>()->volume(), peak);
    run_for(10.0f);
    EXPECT_LT(meter().value, 0.1f);
    EXPECT_NE(get("vidrio").transform().parent(), nullptr);
    EXPECT_FALSE(shown("aviso-salir"));
}

TEST_F(CrashRide, PauseHoldsTheRide) {
    open_room(0);
    run_for(3.0f);
    engine::Time::set_time_scale(0.0f);
    run_for(10.0f);
    EXPECT_EQ(body->get_integer("amx"), 1);
    EXPECT_FALSE(shown("marca-choque"));
    engine::Time::set_time_scale(1.0f);
    ASSERT_GE(seconds_until([&] { return shown("marca-choque"); }, 5.0f), 0.0f);
}

TEST_F(CrashRide, TheOpeningRunsOnlyAtCheckpointZeroOrOne) {
    for (int juego : {0, 1, 2, 5}) {
        SCOPED_TRACE(juego);
        world = std::make_unique<engine::World>();
        open_room(juego);
        step();
        const bool rides = juego <= 1;
        EXPECT_EQ(get("auto").get_component<game::Inicio>() != nullptr, rides);
        EXPECT_EQ(jugador->get_component<game::WakeUp>() != nullptr, rides);
        EXPECT_EQ(cc->enabled(), !rides);
        run_for(2.0f);
        EXPECT_EQ(shown("marca-viaje"), rides);
    }
}

}  // namespace
