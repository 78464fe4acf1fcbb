// The Doctor's grab in the test-story room: from the entry to the escape by a left swipe inside
// 1.5 s of real time at a tenth of the time scale, and to the miss with its two hits and the game
// over; the pause, the turn test and the player's own turning back afterwards.
#include "engine/audio/audio_system.h"
#include "engine/audio/source.h"
#include "engine/core/time.h"
#include "items/candle.h"
#include "engine/render/environment.h"
#include "enemies/game_over.h"
#include "player/registry.h"
#include "room_fixture.h"
#include "shell/fades.h"
#include "shell/pause_menu.h"
#include "story/grab_sequence.h"

namespace {

using story_test::StoryRoom;

class Grab : public StoryRoom {
protected:
    void SetUp() override {
        StoryRoom::SetUp();
        open_room(2);
        step();
        cm->cinematica = false;
        comp<game::fade>("fade-nivel").fadeOut();
        run_for(1.0f);
        g = &comp<game::cinematica>("zona-agarre");
    }
    void TearDown() override {
        engine::Time::set_time_scale(1.0f);
        StoryRoom::TearDown();
    }
    void walk_in() {
        jugador->transform().set_position({13.2f, 0, 2});
        engine::Physics::sync_transforms();
        step(3);
    }
    // Entry to the opening of the swipe window.
    void to_the_window() {
        walk_in();
        ASSERT_TRUE(g->ejecutandose);
        ASSERT_GE(seconds_until([&] { return g->ventana >= 0.0f; }, 12.0f), 0.0f);
    }
    // When each one-shot clip started (the last time, by the clip's name).
    float clip_at(const std::string& name) {
        float at = -1.0f;
        for (const engine::AudioRecord& r : world->system<engine::AudioSystem>().recorded())
            if (r.event == engine::AudioEvent::start && r.object == "OneAudio" && r.clip == name) at = r.time;
        return at;
    }
    // Steps until the grab itself starts; the frames it took from the moment the player stood on his
    // marker facing the Doctor.
    int frames_from_facing_to_the_grab() {
        auto& service = comp<game::PosicionarEstatico>("posicionar");
        int ready = -1, f = 0;
        for (; f < 60 * 8 && g->running_count("Cine") == 0; ++f) {
            if (ready < 0 && service.listo &&
                game::cinematica::yaw_gap(jugador->transform().euler_angles().y, 90.0f) <= game::cinematica::yaw_tolerance)
                ready = f;
            step();
        }
        return ready < 0 ? -1 : f - ready;
    }
    game::cinematica* g = nullptr;
};

TEST_F(Grab, EntryFacesTheDoctorSlowsTimeAndALeftSwipeInsideTheWindowFreesThePlayer) {
    EXPECT_FALSE(shown("doctor-agarre"));
    auto* chase = get("persecucion").get_component<engine::AudioSource>();
    walk_in();
    EXPECT_TRUE(shown("doctor-agarre"));
    EXPECT_FALSE(shown("boton-correr")) << "the controls are hidden";
    const float entered = clip_at("voice-1");
    EXPECT_GE(entered, 0.0f) << "the Doctor's clip as it is shown";
    EXPECT_TRUE(chase->is_playing()) << "the chase music with the entry";
    // Turned to face the Doctor, then seized at once: nothing was in hand.
    EXPECT_LE(frames_from_facing_to_the_grab(), 1);
    EXPECT_NEAR(clip_at("hit-1"), engine::Time::time(), 1e-4f) << "the seizure's clip";
    ASSERT_GE(seconds_until([&] { return body->get_integer("accion") == 8; }, 8.0f), 0.0f);
    EXPECT_LT(game::cinematica::yaw_gap(jugador->transform().euler_angles().y, 90.0f), 0.5f);
    EXPECT_TRUE(ctl->conRotacion);
    EXPECT_TRUE(cm->cinematica);
    EXPECT_TRUE(cm->bloqueado);
    EXPECT_EQ(animator("doctor-agarre")->get_integer("accion"), 1);
    ASSERT_GE(seconds_until([&] { return engine::Time::time_scale() < 1.0f; }, 4.0f), 0.0f);
    // The slow-down takes about a second of real time (t grows by 2.5 x the time scale a second).
    int real = 0;
    while (g->ventana < 0.0f && real < 600) {
        step();
        ++real;
    }
    EXPECT_NEAR(real / 60.0f, 1.0f, 0.15f);
    // The slow-down ends just above a tenth, never on it; the chase music's pitch follows.
    const float scale = engine::Time::time_scale();
    EXPECT_GT(scale, 0.1f);
    EXPECT_LT(scale, 0.12f);
    EXPECT_FLOAT_EQ(get("persecucion").get_component<engine::AudioSource>()->pitch, scale);
    EXPECT_TRUE(animator("swipe")->get_current_state_info(0).is_name("left"));
    step();
    EXPECT_TRUE(shown("swipe-texto")) << "the prompt shows with its state";
    // A second of real time, a tenth of that scaled: then the swipe.
    step(59);
    EXPECT_NEAR(g->ventana, 1.0f, 0.02f);
    EXPECT_GT(chase->volume(), 0.3f) << "the chase music rose toward 0.63";
    EXPECT_LE(chase->volume(), 0.63f + 1e-3f);
    const float before = engine::Time::time();
    EXPECT_LT(clip_at("whoosh-1"), 0.0f);
    swipe_left();
    EXPECT_EQ(body->get_integer("accion"), 9);
    EXPECT_GT(clip_at("whoosh-1"), before) << "the escape's clip, with the swipe";
    EXPECT_LT(clip_at("hit-2"), 0.0f) << "no miss";
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
    EXPECT_FLOAT_EQ(get("persecucion").get_component<engine::AudioSource>()->pitch, 1.0f);
    EXPECT_TRUE(engine::RenderSettings::fog()) << "no miss";
    ASSERT_GE(seconds_until([&] { return shown("marca-agarre-0"); }, 2.0f), 0.0f);
    EXPECT_FALSE(shown("swipe-texto"));
    ASSERT_GE(seconds_until([&] { return shown("marca-agarre-1"); }, 4.0f), 0.0f);
    EXPECT_TRUE(body->get_current_state_info(0).is_name("Reposo"));
    EXPECT_TRUE(gone("zona-agarre"));
    EXPECT_FALSE(ctl->conRotacion) << "the player turns by itself again";
    EXPECT_FALSE(cm->cinematica);
    EXPECT_FALSE(cm->bloqueado);
    EXPECT_TRUE(shown("boton-correr"));
    EXPECT_FALSE(ctl->haciendo);
}

TEST_F(Grab, ASwipeTheOtherWayDoesNothingAndTheMissIsTwoHitsAndTheGameOver) {
    to_the_window();
    input().mouse_move({300, 360});
    input().mouse_button_event(0, true);
    step();
    for (int k = 1; k <= 4; ++k) {
        input().mouse_move({300.0f + 120.0f * k, 360});
        step();
    }
    input().mouse_button_event(0, false);
    // The window closes 1.5 s of real time after it opened, though only 0.15 s of scaled time pass.
    const float t0 = engine::Time::time();
    int frames = 6;
    while (engine::Time::time_scale() < 1.0f && frames < 200) {
        step();
        ++frames;
    }
    EXPECT_NEAR(frames / 60.0f, 1.5f, 2.5f / 60.0f);
    EXPECT_LT(engine::Time::time() - t0, 0.2f);
    EXPECT_NE(body->get_integer("accion"), 9);
    EXPECT_NEAR(clip_at("hit-2"), engine::Time::time(), 1e-4f) << "the miss's clip";
    EXPECT_LT(clip_at("whoosh-1"), 0.0f);
    EXPECT_FALSE(engine::RenderSettings::fog()) << "the miss switches the fog off";
    auto& dead = comp<game::ManageDead>("control-muerte");
    ASSERT_GE(seconds_until([&] { return shown("sangre-agarre"); }, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(mo->vida, 60.0f);
    EXPECT_FALSE(mo->muerto);
    ASSERT_GE(seconds_until([&] { return mo->muerto; }, 0.5f), 0.0f);
    EXPECT_FALSE(dead.reviviendo);
    ASSERT_GE(seconds_until([&] { return dead.reviviendo; }, 1.0f), 0.0f) << "the game over takes over";
    EXPECT_FALSE(shown("sangre-agarre"));
    EXPECT_TRUE(g->ejecutandose) << "the volume stays armed off until Reset";
    EXPECT_TRUE(ctl->conRotacion);
    // The revive gives the player its turning back.
    mo->ResetVida();
    step(2);
    EXPECT_FALSE(ctl->conRotacion);
    g->Reset();
    EXPECT_FALSE(g->ejecutandose);
}

TEST_F(Grab, APauseHoldsTheSlowDownAndTheWindowWithoutTouchingTheTimeScale) {
    walk_in();
    ASSERT_GE(seconds_until([&] { return engine::Time::time_scale() < 0.9f; }, 8.0f), 0.0f);
    auto& pausa = comp<game::menuPausa>("menu-pausa");
    pausa.Pausar();
    ASSERT_FLOAT_EQ(engine::Time::time_scale(), 0.0f);
    step(120);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 0.0f) << "never written while paused";
    EXPECT_LT(g->ventana, 0.0f);
    pausa.Resume();
    ASSERT_GE(seconds_until([&] { return g->ventana >= 0.0f; }, 6.0f), 0.0f);
    step(30);
    const float open = g->ventana;
    pausa.Pausar();
    step(300);  // five real seconds
    EXPECT_FLOAT_EQ(g->ventana, open) << "the window stands still";
    EXPECT_TRUE(engine::RenderSettings::fog()) << "a pause is not a miss";
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 0.0f);
    pausa.Resume();
    swipe_left();
    EXPECT_EQ(body->get_integer("accion"), 9) << "the rest of the window still takes the swipe";
}

TEST_F(Grab, EntryWaitsForAFreePlayerAndATurnThatNeverComesTimesOut) {
    ctl->haciendo = true;
    walk_in();
    EXPECT_TRUE(shown("doctor-agarre")) << "shown at once";
    run_for(1.0f);
    EXPECT_TRUE(shown("boton-correr")) << "nothing more while the player is busy";
    ctl->haciendo = false;
    step(2);
    EXPECT_FALSE(shown("boton-correr"));
    // Hold the player's yaw far from the marker's: the grab goes on after the time-out.
    int frames = 0;
    while (g->running_count("Cine") == 0 && frames < 60 * 8) {
        jugador->transform().set_euler_angles({0, -90, 0});
        step();
        ++frames;
    }
    EXPECT_EQ(g->running_count("Cine"), 1);
    EXPECT_GE(frames / 60.0f, game::cinematica::yaw_timeout - 0.1f);
}

TEST_F(Grab, ALitCandleIsPutAway) {
    auto& vela = comp<game::VelaInventarioUpdate>("vela");
    ctl->manoDerechaEnUso = true;
    ctl->velaOn = true;
    vela.soplar = true;
    vela.encendido = true;
    get("icono-vela-1").set_active(true);
    int drops = 0;
    bt->dropEvent.add_listener([&](const engine::Value&) { ++drops; });
    walk_in();
    EXPECT_FALSE(vela.soplar);
    EXPECT_FALSE(vela.encendido) << "the candle button puts it away";
    EXPECT_FALSE(shown("icono-vela-1"));
    EXPECT_EQ(drops, 0) << "put away, not dropped";
    const int frames = frames_from_facing_to_the_grab();
    EXPECT_EQ(g->running_count("Cine"), 1);
    EXPECT_GE(frames, 6) << "a tenth of a second more for the hand";
}

TEST_F(Grab, AnItemInHandIsDroppedAndTheCandleLeftAlone) {
    auto& vela2 = comp<game::VelaInventarioUpdate>("vela");
    int drops2 = 0;
    bt->dropEvent.add_listener([&](const engine::Value&) { ++drops2; });
    ctl->manoDerechaEnUso = true;
    ctl->velaOn = false;
    walk_in();
    EXPECT_EQ(drops2, 1);
    EXPECT_EQ(vela2.running_count("VelaBoton"), 0);
}

TEST(GrabYaw, GapIsTheShortestWayAcrossTheSeam) {
    struct Case {
        float a, b, gap;
    };
    for (Case c : {Case{0, 0, 0}, Case{359.9f, 0.05f, 0.15f}, Case{-180, 180, 0}, Case{90, -270, 0}, Case{10, 350, 20},
                   Case{720, 0, 0}, Case{0, 180, 180}})
        EXPECT_NEAR(game::cinematica::yaw_gap(c.a, c.b), c.gap, 1e-3f) << c.a << " " << c.b;
}

}  // namespace
