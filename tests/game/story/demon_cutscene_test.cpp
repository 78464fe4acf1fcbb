// The demon cutscene in the test-story room, from the first sight of its view objects to control
// back: the alignment, the scene's signal, the timeline of its ten events, the ambient light, the
// candle, double vision, the fade, the move and the slow camera.
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "items/candle.h"
#include "player/footsteps.h"
#include "room_fixture.h"
#include "shell/fades.h"
#include "shell/pause_menu.h"
#include "story/demon_cutscene.h"

namespace {

using story_test::StoryRoom;

// Each timed wait resumes in the first frame past its end, so a chain of them drifts by up to a
// frame per step.
constexpr float kDrift = 0.12f;

class Demon : public StoryRoom {
protected:
    void SetUp() override {
        StoryRoom::SetUp();
        open_room(2);
        step();
        cm->cinematica = false;
        comp<game::fade>("fade-nivel").fadeOut();  // the picture back, as the checkpoint restore does
        run_for(1.0f);
        get("cinematica").set_active(true);
        cine = &comp<game::Cinematica>("cinematica");
        vela = &comp<game::VelaInventarioUpdate>("vela");
        dv = get("camara").get_component<engine::DoubleVision>();
    }
    // The player in the west, looking at the demon's view objects (or away).
    void look(float yaw) {
        jugador->transform().set_position({-8, 0, -4});
        jugador->transform().set_euler_angles({0, yaw, 0});
        cm->xAngle = yaw;
        cm->yAngle = 0.0f;
        engine::Physics::sync_transforms();
        step(2);  // the camera turns with the body at the end of the first
    }
    // Seconds from `t0` until `name` is shown.
    float at(const std::string& name, float t0, float within = 20.0f) {
        if (seconds_until([&] { return shown(name); }, within) < 0.0f) return -1.0f;
        return engine::Time::time() - t0;
    }

    game::Cinematica* cine = nullptr;
    game::VelaInventarioUpdate* vela = nullptr;
    engine::DoubleVision* dv = nullptr;
};

TEST_F(Demon, FromTheFirstSightToControlBack) {
    cine->Ready();
    EXPECT_FALSE(cine->continuar) << "Ready before the first sight is ignored";
    look(90);  // away
    run_for(0.5f);
    EXPECT_FALSE(cine->ejecutar);
    get("boton-soltar").set_active(false);  // hidden before: stays hidden after
    look(-90);
    ASSERT_TRUE(cine->ejecutar);
    EXPECT_TRUE(cine->listo);
    EXPECT_TRUE(shown("marca-demonio-1"));
    EXPECT_TRUE(shown("bloqueo"));
    EXPECT_TRUE(vela->stopDuracion) << "the candle's burning pauses";
    EXPECT_TRUE(vela->forzarUso);
    EXPECT_TRUE(bt->block);
    EXPECT_TRUE(mo->bloquear);
    EXPECT_FALSE(cc->enabled());
    EXPECT_TRUE(body->get_bool("forceIdle"));
    EXPECT_TRUE(ctl->pasos->forzarPasos);
    // Aligned at the marker, then the scene's signal (1 s after the first sight).
    ASSERT_GE(seconds_until([&] { return !shown("bloqueo"); }, 4.0f), 0.0f);
    EXPECT_LT(engine::vec::horizontal_distance(jugador->transform().position(), get("marca-demonio").transform().position()), 0.05f);
    ASSERT_GE(seconds_until([&] { return shown("marca-demonio-2"); }, 3.0f), 0.0f);
    const float t0 = engine::Time::time();
    EXPECT_FALSE(shown("boton-correr")) << "the controls are hidden";
    EXPECT_FALSE(vela->forzarUso);
    EXPECT_NEAR(at("marca-demonio-3", t0), 0.8f, kDrift);
    EXPECT_NEAR(at("marca-demonio-4", t0), 1.7f, kDrift);
    ASSERT_GE(seconds_until([&] { return animator("demonio")->get_bool("walk"); }, 1.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - t0, 1.9f, kDrift);
    EXPECT_NEAR(at("marca-demonio-5", t0), 2.3f, kDrift);
    EXPECT_TRUE(cm->cinematica);
    EXPECT_TRUE(cm->bloqueado);
    ASSERT_GE(seconds_until([&] { return body->get_integer("Cinematica") == 1; }, 1.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - t0, 3.0f, kDrift);
    EXPECT_TRUE(animator("camino-demonio")->get_current_state_info(0).is_name("path"));
    // The ambient light turns to the pause menu's reference colour in half a second.
    const engine::Color ref = comp<game::menuPausa>("menu-pausa").refColor;
    EXPECT_NEAR(at("marca-demonio-0", t0), 3.5f, kDrift);
    run_for(0.6f);
    EXPECT_NEAR(engine::RenderSettings::ambient_light().x, ref.x, 0.02f);
    EXPECT_NEAR(engine::RenderSettings::ambient_light().y, ref.y, 0.02f);
    for (const engine::Color& c : comp<game::menuPausa>("menu-pausa").colorAmbiente) EXPECT_EQ(c, ref);
    // The candle goes out at 4.5 s: its burning resumes.
    vela->encendido = true;
    get("icono-vela-1").set_active(true);
    ASSERT_GE(seconds_until([&] { return !vela->stopDuracion; }, 1.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - t0, 4.5f, kDrift);
    EXPECT_FALSE(vela->encendido);
    EXPECT_FALSE(shown("icono-vela-1")) << "the burn indicator is hidden";
    // Double vision up from 5.5 s, the fade to black from 6.2 s.
    EXPECT_FALSE(dv->enabled());
    ASSERT_GE(seconds_until([&] { return dv->enabled(); }, 1.5f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - t0, 5.5f, kDrift);
    run_for(0.6f);
    EXPECT_FLOAT_EQ(dv->amount, 1.0f);
    EXPECT_FLOAT_EQ(comp<game::fade>("fade-nivel").velocidad, 1.0f);
    const float before = alpha("fade-nivel");
    run_for(0.8f);
    EXPECT_GT(alpha("fade-nivel"), before);
    // In the black: the demon goes and the player is moved on.
    EXPECT_NEAR(at("marca-demonio-7", t0), 7.2f, kDrift);
    EXPECT_EQ(find("demonio"), nullptr);
    EXPECT_LT(engine::vec::distance(jugador->transform().position(), get("final-demonio").transform().position()), 0.01f);
    EXPECT_NEAR(at("marca-demonio-8", t0), 11.2f, kDrift);
    ASSERT_GE(seconds_until([&] { return body->get_integer("Cinematica") == 2; }, 4.0f), 0.0f);
    const float T = engine::Time::time() - t0;
    EXPECT_NEAR(T, 14.2f, kDrift);
    EXPECT_TRUE(cc->enabled());
    EXPECT_FALSE(mo->bloquear);
    EXPECT_TRUE(cm->lookDown);
    // The picture and single vision come back slowly.
    run_for(0.9f);
    EXPECT_FLOAT_EQ(comp<game::fade>("fade-nivel").velocidad, 0.2f);
    EXPECT_NEAR(at("marca-demonio-6", t0), T + 1.5f, kDrift);
    EXPECT_LT(dv->amount, 1.0f);
    EXPECT_TRUE(dv->enabled());
    EXPECT_TRUE(bt->block);
    ASSERT_GE(seconds_until([&] { return body->get_integer("Cinematica") == 0; }, 12.0f), 0.0f);
    EXPECT_NEAR(engine::Time::time() - t0, T + 12.0f, kDrift);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 45.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 75.0f);
    EXPECT_FALSE(cm->cinematica);
    EXPECT_FALSE(cm->bloqueado);
    EXPECT_TRUE(cm->mirar);
    EXPECT_FALSE(ctl->pasos->forzarPasos);
    EXPECT_NEAR(at("marca-demonio-9", t0), T + 12.5f, kDrift);
    EXPECT_FALSE(bt->block);
    EXPECT_FALSE(body->get_bool("forceIdle"));
    EXPECT_TRUE(shown("boton-correr"));
    EXPECT_TRUE(shown("boton-accion"));
    EXPECT_FALSE(shown("boton-soltar"));
    EXPECT_EQ(find("vista-demonio"), nullptr) << "objDestroy";
    EXPECT_FALSE(ctl->haciendo) << "Reset of the controller";
    run_for(20.0f);
    EXPECT_FALSE(dv->enabled()) << "single vision back, the effect off";
    EXPECT_FLOAT_EQ(dv->amount, 0.0f);
    // Done for good: both marks stay set, the timeline is over, and a late Ready starts nothing.
    EXPECT_TRUE(cine->ejecutar);
    EXPECT_TRUE(cine->listo);
    EXPECT_EQ(cine->running_count("Accion"), 0);
    cine->Ready();
    step(2);
    EXPECT_EQ(cine->running_count("Accion"), 0);
}

TEST_F(Demon, AReadyDuringTheAlignmentIsKeptAndTheCutsceneNeverRunsTwice) {
    look(-90);
    ASSERT_TRUE(cine->ejecutar);
    cine->Ready();
    EXPECT_TRUE(cine->continuar);
    ASSERT_GE(seconds_until([&] { return !shown("bloqueo"); }, 4.0f), 0.0f);
    step(2);
    EXPECT_TRUE(shown("marca-demonio-2")) << "goes on as soon as the player is aligned";
    EXPECT_EQ(cine->running_count("Accion"), 1);
    run_for(30.0f);
    get("marca-demonio-1").set_active(false);
    look(-90);
    run_for(1.0f);
    EXPECT_FALSE(shown("marca-demonio-1"));
    EXPECT_EQ(cine->running_count("Accion"), 0);
}

TEST_F(Demon, ALitCandleIsBlownOutAndANearlySpentOneWithoutSparesGetsFiveSeconds) {
    // Lit in the hand at the first sight: blown out, put away half a second later.
    ctl->velaOn = true;
    vela->duracion = 0.3f;
    vela->cantidad = 0;
    get("boton-vela").set_active(false);
    look(-90);
    ASSERT_TRUE(cine->ejecutar);
    EXPECT_TRUE(vela->soplar);
    EXPECT_EQ(vela->running_count("SoplarVela"), 1);
    EXPECT_FLOAT_EQ(vela->duracion, 5.0f);
    EXPECT_TRUE(shown("boton-vela"));
    EXPECT_TRUE(vela->stopDuracion);
    run_for(0.6f);
    EXPECT_FALSE(vela->soplar) << "the blow has run its half second";
}

struct TopUp {
    float duracion;
    int cantidad;
};
class DemonNoTopUp : public Demon, public testing::WithParamInterface<TopUp> {};

TEST_P(DemonNoTopUp, ACandleWithSparesOrBurnTimeLeftIsLeftAsItIs) {
    ctl->velaOn = false;
    vela->duracion = GetParam().duracion;
    vela->cantidad = GetParam().cantidad;
    look(-90);
    ASSERT_TRUE(cine->ejecutar);
    EXPECT_FLOAT_EQ(vela->duracion, GetParam().duracion);
    EXPECT_FALSE(vela->soplar) << "an unlit candle is not blown";
}
INSTANTIATE_TEST_SUITE_P(Cases, DemonNoTopUp, testing::Values(TopUp{0.3f, 2}, TopUp{0.5f, 0}, TopUp{20.0f, 0}));

TEST_F(Demon, PauseHoldsTheTimeline) {
    look(-90);
    ASSERT_GE(seconds_until([&] { return shown("marca-demonio-2"); }, 6.0f), 0.0f);
    engine::Time::set_time_scale(0.0f);
    run_for(5.0f);
    EXPECT_FALSE(shown("marca-demonio-3"));
    engine::Time::set_time_scale(1.0f);
    EXPECT_GE(seconds_until([&] { return shown("marca-demonio-3"); }, 1.0f), 0.0f);
}

}  // namespace
