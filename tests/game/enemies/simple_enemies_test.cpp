// The lighter enemies east of the house: Enemy patrols with rests, chases on sight, stands and turns
// to face the player once it reached him, and searches where it lost him; simpleEnemy walks to its
// target and stops its walk there.
#include "house_fixture.h"

#include "enemies/simple_enemies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace {

using engine::Vec3;

// Parks the Doctor and the player so that the two light enemies act undisturbed; each test then
// sets its own scene from there.
class SimpleEnemies : public test::HouseTest {
protected:
    void SetUp() override {
        HouseTest::SetUp();
        // The Doctor is stopped before it is moved, so that no running state or leftover path
        // walks it away from its parking spot.
        doc->states().stop_all(*doc);
        doc->stop_routine("Destino");
        agent->reset_path();
        put_doctor({3.5f, 0, 8.5f}, 0);
        player_away();
        enemy = find("Enemy")->get_component<game::Enemy>();
        walker = find("Caminante")->get_component<game::simpleEnemy>();
        ASSERT_TRUE(enemy && walker);
        // The patrol test expects "Patrullar" without a step of its own, so the first frames run
        // here.
        step(2);
    }
    // Hides HouseTest::state(), which reads the Doctor: in these tests state() is the Enemy's.
    std::string state() const { return enemy->states().current(*enemy); }
    Vec3 enemy_pos() const { return enemy->transform().position(); }
    // The enemy put at `p` facing `yaw` and chasing nothing.
    void put_enemy(Vec3 p, float yaw) {
        // Only the pose changes here. Callers stop the states before this and start "Patrullar"
        // after it, so no earlier chase carries over.
        enemy->agente->warp(p);
        enemy->transform().set_euler_angles({0, yaw, 0});
        engine::Physics::sync_transforms();
    }

    game::Enemy* enemy = nullptr;
    game::simpleEnemy* walker = nullptr;
};

TEST_F(SimpleEnemies, EnemyPatrolsToAWaypointRestsAndGoesOnToAnotherOne) {
    ASSERT_EQ(state(), "Patrullar");
    EXPECT_FLOAT_EQ(enemy->agente->speed, 0.5f);
    EXPECT_FLOAT_EQ(enemy->agente->stopping_distance, 1.2f);
    engine::Object* first = enemy->objetivo.get();
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 60));
    EXPECT_LE(enemy->agente->remaining_distance(), 1.2f + 1e-3f);
    EXPECT_EQ(enemy->animTargetLook->get_integer("idle"), 1) << "the look rig sweeps at rest";
    const float t0 = engine::Time::time();
    ASSERT_TRUE(step_until([&] { return state() != "Reposar"; }, 60 * 15));
    // The accepted rest runs from 9.55 s to 12.65 s: a wait of 9.5 to 12.5 s, 0.1 s more, and 0.05
    // s (three frames) of slack at both ends.
    EXPECT_GE(engine::Time::time() - t0, 9.5f + 0.1f - 0.05f);
    EXPECT_LE(engine::Time::time() - t0, 12.5f + 0.1f + 0.05f);
    EXPECT_EQ(state(), "Patrullar");
    EXPECT_NE(enemy->objetivo.get(), first) << "on to another waypoint";
    EXPECT_TRUE(enemy->reposoRelampago);
    EXPECT_GT(enemy->dis, 0.0f);
    EXPECT_EQ(enemy->animTargetLook->get_integer("idle"), 0);
    // Exactly one state routine is left, so the change from rest to patrol did not leave the old
    // one running beside the new.
    EXPECT_EQ(enemy->states().running(*enemy), 1);
}

TEST_F(SimpleEnemies, EnemyChasesOnSightThenOnlyStandsAndTurnsToFaceThePlayer) {
    enemy->states().stop_all(*enemy);
    put_enemy({12.0f, 0, 8.0f}, 0);
    enemy->states().go(*enemy, "Patrullar");
    // Four metres ahead, well outside the 1.6 m stopping distance, so it has to chase before it
    // can reach "Atacar".
    place({12.0f, 0, 12.0f}, 180, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 60));
    EXPECT_EQ(enemy->objetivo.get(), jugador);
    EXPECT_FLOAT_EQ(enemy->agente->speed, 0.8f);
    EXPECT_FLOAT_EQ(enemy->agente->stopping_distance, 1.6f);
    ASSERT_TRUE(step_until([&] { return state() == "Atacar"; }, 60 * 10));
    const float vida = mo->vida;
    // The player steps to its side, within reach: it stays and turns to face him, with no harm.
    const Vec3 side = enemy_pos() + enemy->transform().right() * 1.1f;
    // 1.1 m is inside the 1.6 m stopping distance, so the enemy can stay put, and the player is
    // about 90 degrees to its right.
    place(side, 0, 1);
    // From rest, one frame: it stands first, so the frame's last word on "angulo" is one damped
    // step toward the player, not a step back toward 0.
    enemy->anim->set_float("angulo", 0.0f);
    step();
    float v = 0.0f;
    // The expected value repeats the damping by hand: from 0 with no velocity, 0.2 s of smoothing
    // and one 1/60 s frame, toward `anguloIdle` as it stands after the step.
    EXPECT_NEAR(enemy->anim->get_float("angulo"), engine::mathf::smooth_damp(0.0f, enemy->anguloIdle, v, 0.2f, 1.0f / 60.0f),
                1e-5f);
    const float b0 = enemy->anguloIdle;
    ASSERT_GT(b0, 1.0f) << "the player is to its right";
    float most = 0.0f;
    for (int f = 0; f < 90; ++f) {
        step();
        // The peak is kept, not the last value, because the turn fades as the enemy comes round to
        // the player.
        most = std::max(most, enemy->anim->get_float("angulo"));
        ASSERT_EQ(state(), "Atacar") << "frame " << f;
    }
    EXPECT_GT(most, 0.5f) << "it turns toward him: the stand does not undo the turn";
    EXPECT_LT(std::fabs(enemy->anguloIdle), b0 - 0.3f) << "it came round toward him";
    EXPECT_LT(enemy->anim->get_float("Forward"), 0.05f);
    EXPECT_EQ(mo->vida, vida);
}

TEST_F(SimpleEnemies, EnemyLosesThePlayerAtOnceAndSearchesWhereHeWasSeenLast) {
    enemy->states().stop_all(*enemy);
    put_enemy({12.0f, 0, 6.0f}, 0);
    enemy->states().go(*enemy, "Patrullar");
    place({12.0f, 0, 10.5f}, 180, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 60));
    place(enemy_pos() - enemy->transform().forward() * 4.0f, 0, 1);  // behind it, out of its sight
    // Read after the player has been moved: this is the spot the enemy must remember, not the one
    // where the chase began.
    const Vec3 seen = pos();
    step(1);
    EXPECT_EQ(state(), "Buscar") << "no grace time";
    EXPECT_LT(engine::vec::horizontal_distance(enemy->lastPositionTarget->transform().position(), seen), 0.05f);
    EXPECT_EQ(enemy->objetivo.get(), enemy->lastPositionTarget.get());
    EXPECT_FLOAT_EQ(enemy->agente->speed, 0.65f);
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 20));
    // The search ends near the spot, not on it: up to 1.7 m away, with 0.2 m of slack.
    EXPECT_LE(engine::vec::horizontal_distance(enemy_pos(), seen), 1.7f + 0.2f);
}

TEST_F(SimpleEnemies, AWaypointDrawNeverRepeatsThePreviousOneAndOneWaypointDoesNotHang) {
    std::set<int> seen;
    for (int k = 0; k < 200; ++k) {
        // Cycles 0, 1, 2, so each waypoint serves as the previous one at least 66 times.
        const int prev = k % 3;
        const int next = enemy->puntoActual(prev);
        EXPECT_NE(next, prev);
        seen.insert(next);
    }
    // Three distinct values: no waypoint is left out and no fourth index turns up.
    EXPECT_EQ(seen.size(), 3u);
    // With a single waypoint no different one exists, so the draw must give 0 back instead of
    // drawing again for ever.
    enemy->wayPoint.resize(1);
    EXPECT_EQ(enemy->puntoActual(0), 0);
}

TEST_F(SimpleEnemies, TheWalkerWalksToItsTargetAndItsWalkStopsOnArrival) {
    float most = 0.0f;
    ASSERT_TRUE(step_until([&] {
        // Sampled inside the condition, which is checked as the walk goes on: "Forward" is back at
        // 0 on arrival, so a later reading would miss the walk.
        most = std::max(most, walker->anim->get_float("Forward"));
        return walker->running_count("Patrullar") == 0;
    }, 60 * 30));
    EXPECT_GT(most, 0.5f) << "the walk was fed from the agent";
    EXPECT_GT(engine::Time::time(), 5.0f) << "it walked the 9 m there";
    EXPECT_LT(engine::vec::horizontal_distance(walker->transform().position(), walker->target->transform().position()), 0.5f);
    EXPECT_EQ(walker->anim->get_float("Forward"), 0.0f) << "the walk stops on arrival";
    // The agent still follows the target; the walk is no longer fed.
    walker->target->transform().set_position({12.0f, 0, 16.0f});
    // The target is now at x = 12, so an x below 15.5 shows the agent following it while "Forward"
    // stays at 0.
    run_for(2.0f);
    EXPECT_LT(walker->transform().position().x, 15.5f);
    EXPECT_EQ(walker->anim->get_float("Forward"), 0.0f);
}

TEST_F(SimpleEnemies, EnemysLookFallsGraduallyBeforeItTurnsToANewTargetAndRisesAgain) {
    engine::LookAtIK* ik = enemy->lookIk.get();
    ASSERT_NE(ik, nullptr);
    run_for(6.0f);  // the patrol look has risen
    ASSERT_GT(ik->head_weight, 0.5f);
    engine::Object* nuevo = find("UltimaPosicionEnemy");
    // Any earlier run is stopped first, so that two routines do not drive the same weights.
    enemy->stop_routine("ChangeTargetIk");
    enemy->start_routine("ChangeTargetIk", engine::Value(engine::Ref<engine::Object>(nuevo)));
    // Recorded first and checked afterwards, because the switch frame that divides falling from
    // rising is known only at the end.
    std::vector<float> head, body;
    bool switched = false;
    int switched_at = -1;
    for (int f = 0; f < 240; ++f) {
        step();
        head.push_back(ik->head_weight);
        body.push_back(ik->body_weight);
        if (!switched && ik->target.get() == &nuevo->transform()) {
            switched = true;
            switched_at = f;
        }
    }
    ASSERT_TRUE(switched);
    EXPECT_GT(switched_at, 20) << "the old look fades out first";
    for (int f = 1; f < static_cast<int>(head.size()); ++f) {
        const float d = head[static_cast<std::size_t>(f)] - head[static_cast<std::size_t>(f - 1)];
        // The cap is 2 * 0.8 / 60, about 0.027 a frame, so a full fade between 1 and 0 takes at
        // least 38 frames.
        EXPECT_LE(std::fabs(d), 2.0f * 0.8f / 60.0f + 1e-4f) << "gradually, frame " << f;
        if (f < switched_at) { EXPECT_LE(d, 1e-6f) << "falling, frame " << f; }
        // The switch frame and the one after it are held to neither direction, since the weight
        // turns from falling to rising there.
        if (f > switched_at + 1) { EXPECT_GE(d, -1e-6f) << "rising, frame " << f; }
        EXPECT_LE(body[static_cast<std::size_t>(f)], 0.259f + 1e-4f);
    }
    // At the switch the head weight is at most one frame's change above 0, so the head does not
    // snap to the new target.
    EXPECT_LE(head[static_cast<std::size_t>(switched_at)], 2.0f * 0.8f / 60.0f + 1e-4f) << "faded out before the switch";
    EXPECT_NEAR(head.back(), 1.0f, 1e-3f);
    EXPECT_FLOAT_EQ(enemy->velocidadIk, 0.8f);
}

}  // namespace
