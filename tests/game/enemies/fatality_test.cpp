// The fatalities and the revive in the house room: the stand point chosen by where the Doctor stands,
// each death's timing, and the revive at the checkpoint that gives the game back as it was.
#include "house_fixture.h"

#include "enemies/game_over.h"
#include "engine/audio/listener.h"
#include "engine/core/log.h"
#include "engine/render/environment.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/quick_time.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec3;

// Adds the game over controller and the swipe detector to the house room, with a helper that
// stages a lethal hit. Such a hit runs as a chain: a wait, a walk to a stand point, the fatality,
// then the revive.
class Fatality : public test::HouseTest {
protected:
    void SetUp() override {
        HouseTest::SetUp();
        dead = find("ControlMuerte")->get_component<game::ManageDead>();
        swipe = find("Swipe")->get_component<game::swipeControl>();
        ASSERT_TRUE(dead && swipe);
    }
    // The Doctor at `doc_at` facing +x in its attack stance, the player 1.2 m ahead of it looking
    // along `player_yaw`, and the lethal hit.
    void lethal_hit(Vec3 doc_at, float player_yaw) {
        // The Doctor's states and its Destino routine end before either body is placed, so that no
        // leftover movement carries it off the spot the case depends on.
        doc->states().stop_all(*doc);
        doc->stop_routine("Destino");
        agent->reset_path();  // as the attack leaves it: standing at the player
        put_doctor(doc_at, 90);
        // With the Doctor at x = 3.0 the player stands at x = 4.2. A yaw of 270 looks back along
        // -x at the Doctor; 90 looks away and turns the back to it.
        place(doc_at + Vec3(1.2f, 0, 0), player_yaw, 30);
        anim->set_bool("atacar", true);
        anim->set_float("angulo", 0.0f);
        // vida counts damage upwards, from 0 unhurt to 100 lethal, so at 80 the player is still
        // alive when the fatality begins.
        mo->vida = 80.0f;
        kill->Killer();  // what the Doctor's lethal hit calls
    }
    bool fatality_running() const {
        return kill->running_count("Fatality1") + kill->running_count("Fatality2") + kill->running_count("Fatality3") > 0;
    }
    float yaw() const { return jugador->transform().euler_angles().y; }
    // HUD buttons by their place in the game over's list: 0 run, 1 jump, 2 crouch, 3 action, 4 drop.
    bool hud(std::size_t k) const { return dead->botones[k]->active_self(); }
    bool candle_button() const { return dead->botonVela->active_self(); }
    static Vec3 flat(Vec3 v) { return {v.x, 0.0f, v.z}; }

    game::ManageDead* dead = nullptr;
    game::swipeControl* swipe = nullptr;
};

// One death to stage and what it must lead to; fog is the setting before the death, which the
// revive has to bring back.
struct FatalityCase {
    const char* what;
    Vec3 doctor;
    float player_yaw;
    int fatality;
    float to_check;  // seconds from the fatality's start to the game over
    bool fog;
};

// The three cases share one world, so each round starts from what the last revive left behind, and
// counters are compared with the values read at the top of the round.
TEST_F(Fatality, EachFatalityFromItsDoctorPositionEndsInTheReviveAtTheCheckpoint) {
    const FatalityCase cases[] = {
        {"in front, path blocked by the east wall", {3.0f, 0, 3.5f}, 270, 1, 8.1f, true},
        {"in front, path clear", {-3.0f, 0, 3.5f}, 270, 2, 6.2f, false},
        {"behind", {-3.0f, 0, 3.5f}, 90, 3, 6.6f, true},
    };
    auto* vela = find("VelaInventario")->get_component<game::VelaInventarioUpdate>();
    vela->cantidad = 0;
    vela->duracion = 0.0f;
    for (const FatalityCase& c : cases) {
        SCOPED_TRACE(c.what);
        engine::RenderSettings::set_fog(c.fog);
        engine::AudioListener::set_volume(1.0f);
        const int before = kill->fatalidades;
        const int revived = dead->revividos;
        // The wait for the game over polls this flag; a true left by an earlier round would end it
        // at once and spoil the timing.
        dead->reviviendo = false;
        engine::log::clear_captured();
        lethal_hit(c.doctor, c.player_yaw);
        ASSERT_EQ(kill->fatalidades, before + 1);
        ASSERT_TRUE(step_until([&] { return fatality_running(); }, 60 * 10)) << "the walk onto the stand point ends";
        EXPECT_EQ(kill->elegida, c.fatality);
        const float started = engine::Time::time();
        // Both bodies came to rest: the death did not start on the wait's time-out.
        EXPECT_FALSE(engine::log::contains("not at rest")) << "the fatality started on its time-out";
        // On the chosen stand point, facing along it.
        engine::Object* m = kill->pos[static_cast<std::size_t>(c.fatality - 1)].get();
        EXPECT_LT(engine::vec::distance(flat(pos()), flat(m->transform().position())), 0.1f);
        // delta_angle takes the short way round: 359.98 against 0.01 degrees is a difference of
        // 0.03, where a plain subtraction would give 359.97.
        EXPECT_LE(std::fabs(engine::mathf::delta_angle(yaw(), m->transform().euler_angles().y)), 0.05f);
        EXPECT_FALSE(hud(3)) << "the HUD is hidden";
        step();
        EXPECT_EQ(anim->get_integer("fatality"), c.fatality);
        // The Doctor's fatality number 1, 2 or 3 pairs with the player's accion 10, 11 or 12; the
        // two must agree or the bodies would act out different deaths.
        EXPECT_EQ(body->get_integer("accion"), 9 + c.fatality);
        EXPECT_FALSE(engine::RenderSettings::fog());
        EXPECT_TRUE(cm->bloqueado && cm->cinematica);
        EXPECT_EQ(cm->lookDown, c.fatality == 3);
        EXPECT_EQ(cm->lookMidle, c.fatality != 3);

        bool blood = false;
        float grounded_at = -1.0f;
        ASSERT_TRUE(step_until([&] {
            blood = blood || kill->blood->active_self();
            // Keeps the first time the weight is at zero. If it never gets there, grounded_at
            // stays -1 and the fade check below fails.
            if (grounded_at < 0.0f && kill->groundIK->weight <= 0.0f) grounded_at = engine::Time::time();
            return dead->reviviendo;
        }, 60 * 10));
        EXPECT_NEAR(engine::Time::time() - started, c.to_check, 0.1f);
        EXPECT_TRUE(blood);
        // The weight falls from 0.75 at 0.7 a second: after 1 s it is 0.05, and it reaches zero at
        // 0.75 / 0.7 = 1.071 s.
        EXPECT_NEAR(grounded_at - started, 0.75f / 0.7f, 0.05f) << "the grounding weight fades in about 1.07 s";
        EXPECT_TRUE(mo->muerto) << "the fatality ends in lethal damage";
        EXPECT_LT(engine::AudioListener::volume(), 1.0f) << "the master volume fades out";

        // reviviendo turns true when the revive begins and revividos goes up when it is over, so
        // this waits for the whole of it.
        ASSERT_TRUE(step_until([&] { return dead->revividos > revived; }, 60 * 3));
        // The revive at the checkpoint.
        engine::Object* respawn = find("Reaparecer0");
        EXPECT_LT(engine::vec::distance(flat(pos()), flat(respawn->transform().position())), 0.05f);
        EXPECT_EQ(mo->vida, 0.0f);
        EXPECT_FALSE(mo->muerto);
        EXPECT_FALSE(mo->curarse) << "the heal was ended before the damage was cleared";
        EXPECT_FALSE(mo->noGravedad);
        EXPECT_EQ(body->get_integer("accion"), 0);
        EXPECT_FALSE(cm->bloqueado || cm->congelar || cm->cinematica || cm->lookMoreDown);
        EXPECT_TRUE(cm->mirar);
        EXPECT_FALSE(bt->block || bt->forceToStand);
        EXPECT_FALSE(swipe->dragging || swipe->tap) << "the swipe detector is stopped";
        EXPECT_EQ(engine::RenderSettings::fog(), c.fog) << "the fog goes back to what it was";
        EXPECT_TRUE(hud(3) && hud(0)) << "the HUD is back";
        EXPECT_FALSE(candle_button()) << "no candles, no burn time";
        EXPECT_FALSE(kill->blood->active_self()) << "the Doctor's reset hid the blood";
        // The next round's fade time is measured from this value, so a revive that left the weight
        // lower would shorten it.
        EXPECT_FLOAT_EQ(kill->groundIK->weight, 0.75f);
        EXPECT_LT(engine::vec::distance(flat(doc_pos()), flat(find("DoctorInicio0")->transform().position())),
                  1.0f) << "the checkpoint's event put the Doctor back (it may have set off since)";
        run_for(0.5f);
        // Compared exactly: a fade that ended a little under 1 would fail here.
        EXPECT_EQ(engine::AudioListener::volume(), 1.0f) << "the master volume is back exactly";
        EXPECT_EQ(mo->vida, 0.0f);
        EXPECT_EQ(dead->reinicios, 0);
        // Controls: the player walks again.
        const Vec3 at = pos();
        key("w", true);
        run_for(0.6f);
        key("w", false);
        step();
        EXPECT_GT(engine::vec::distance(at, pos()), 0.3f);
    }
    EXPECT_EQ(kill->fatalidades, 3);
    // Outside the loop the name started is a function again; inside it was the time the fatality
    // began. Over the three deaths each voice starts once.
    EXPECT_EQ(started("voice-1"), 1);
    EXPECT_EQ(started("voice-2"), 1);
}

// The hit is counted at once, but haciendo holds the killer1 routine in its wait, so for 1.5 s no
// fatality may begin.
TEST_F(Fatality, ALethalHitOnABusyPlayerWaitsForTheActionToEnd) {
    ctl->haciendo = true;
    lethal_hit({-3.0f, 0, 3.5f}, 270);
    ASSERT_EQ(kill->fatalidades, 1);
    run_for(1.5f);
    EXPECT_FALSE(fatality_running());
    EXPECT_EQ(kill->running_count("killer1"), 1);
    ctl->haciendo = false;
    EXPECT_TRUE(step_until([&] { return fatality_running(); }, 60 * 10));
}

TEST_F(Fatality, TheCheckpointEventsMoveTheRespawnAndAnUnknownCheckpointIsLoggedAndSkipped) {
    player_away();
    // Crossing the checkpoint in room A.
    place({-2.0f, 0, 1.0f}, 0, 5);
    EXPECT_EQ(dead->id, 1);
    EXPECT_EQ(dead->pos.get(), find("Reaparecer1"));

    // A revive with a checkpoint index past the events: logged, the rest of the revive runs.
    dead->idReset(7);
    engine::log::clear_captured();
    mo->Damage2(100.0f);
    dead->Check();
    ASSERT_TRUE(step_until([&] { return dead->revividos == 1; }, 60 * 3));
    EXPECT_TRUE(engine::log::contains("no checkpoint event 7", engine::log::Level::warn));
    EXPECT_EQ(mo->vida, 0.0f);
    EXPECT_FALSE(mo->muerto);
    // The index and the respawn point are held apart: idReset(7) changed the index alone, so the
    // player still comes back at the point of the checkpoint crossed in room A.
    EXPECT_LT(engine::vec::distance(flat(pos()), flat(find("Reaparecer1")->transform().position())), 0.05f);

    // A refusal of this controller's reward after the revive began does not reload the level.
    dead->LoadScene(dead->idReward);
    run_for(2.0f);
    EXPECT_EQ(dead->reinicios, 0);
}

TEST_F(Fatality, ASecondReviveRequestWhileOneRunsIsIgnored) {
    player_away();
    mo->Damage2(100.0f);
    int fired = 0;
    dead->eventos[0].add_listener([&](const engine::Value&) { ++fired; });
    const float t0 = engine::Time::time();
    dead->Check();
    run_for(0.6f);  // the checkpoint is restored, the picture still black
    ASSERT_EQ(fired, 1);
    dead->CatchReward(dead->idReward);  // a paid revive arriving late, say
    ASSERT_TRUE(step_until([&] { return dead->revividos > 0; }, 60 * 4));
    // A revive lasts 0.4 + 0.7 = 1.1 s. Had the request at 0.6 s started it over, the end would
    // have come at about 1.7 s.
    EXPECT_NEAR(engine::Time::time() - t0, 0.4f + 0.7f, 0.05f) << "the first revive ran on undisturbed";
    run_for(1.5f);
    EXPECT_EQ(dead->revividos, 1);
    EXPECT_EQ(fired, 1) << "the checkpoint was restored once";
    EXPECT_FALSE(mo->muerto);
}

TEST_F(Fatality, TheCandleButtonComesBackOnlyWithCandlesOrBurnTime) {
    auto* vela = find("VelaInventario")->get_component<game::VelaInventarioUpdate>();
    ASSERT_NE(vela, nullptr);
    // Candles or burn time is enough by itself, and the time has a threshold: 0.1 s shows the
    // button, 0.05 s does not.
    struct { int cantidad; float duracion; bool shown; } cases[] = {{0, 0.0f, false}, {2, 0.0f, true}, {0, 0.1f, true}, {0, 0.05f, false}};
    for (const auto& c : cases) {
        vela->cantidad = c.cantidad;
        vela->duracion = c.duracion;
        // Hidden first, so that a button left showing by the row before cannot pass for one shown
        // by this call.
        dead->botonVela->set_active(false);
        dead->MostrarBotones();
        EXPECT_EQ(candle_button(), c.shown) << c.cantidad << " candles, " << c.duracion << " s";
    }
}

TEST_F(Fatality, WithNoRespawnPointTheLevelRestartsAfterTheFade) {
    // Without a respawn point Check takes the restart path and raises reinicios before it returns.
    dead->pos.reset();
    dead->escena = "";  // nothing to load in the test: the count and the wait are what matter
    dead->Check();
    EXPECT_EQ(dead->reinicios, 1);
    run_for(2.0f);
    EXPECT_EQ(dead->revividos, 0);
    EXPECT_TRUE(dead->reviviendo);
}

TEST_F(Fatality, AGroundingWeightAlreadyAtZeroStaysAtZero) {
    kill->groundIK->weight = 0.0f;
    kill->start_routine("GroundIK");
    // At 0.7 a second three frames would take the weight from 0 to -0.035; the routine has to
    // notice the zero and end instead.
    step(3);
    EXPECT_EQ(kill->groundIK->weight, 0.0f);
    EXPECT_EQ(kill->running_count("GroundIK"), 0);
}

TEST_F(Fatality, TheCaptureWalksThePlayerUpAndPlaysItsLookDownSequence) {
    auto* captura = find("Captura")->get_component<game::Catch>();
    ASSERT_NE(captura, nullptr);
    place({-12.0f, 0, -9.8f}, 180, 10);
    captura->Interactuar();
    EXPECT_FALSE(hud(3)) << "the HUD is hidden";
    ASSERT_TRUE(step_until([&] { return captura->running_count("Accion") > 0; }, 60 * 6));
    EXPECT_LT(engine::vec::horizontal_distance(pos(), find("PieCaptura")->transform().position()), 0.1f);
    step();
    EXPECT_EQ(body->get_integer("accion"), 17);
    EXPECT_TRUE(cm->bloqueado && cm->cinematica && cm->lookDown);
    // The camera goes from lookDown to lookMoreDown in about the first second and is back within
    // the next two, with the flags swapping rather than overlapping.
    run_for(1.05f);
    EXPECT_FALSE(cm->lookDown);
    EXPECT_TRUE(cm->lookMoreDown);
    run_for(2.0f);
    EXPECT_TRUE(cm->lookDown);
    EXPECT_FALSE(cm->lookMoreDown);
    EXPECT_FALSE(hud(3)) << "only its scene events give the HUD back";
    captura->MostrarBotones();
    EXPECT_TRUE(hud(3));
}

}  // namespace
