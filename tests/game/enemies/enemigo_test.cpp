// Enemigo in its room north-west of the house: patrol through its door (pulled from inside, pushed
// from outside, kicked in a chase), the chase, the harmless strike, the search, and its reset.
#include "house_fixture.h"

#include "enemies/enemigo.h"
#include "engine/core/log.h"
#include "player/motor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace {

using engine::Vec3;

// Steps the house level frame by frame and checks the enemy's states, door routines and look
// weights through its own fields and the animator's parameters. SetUp quiets the Doctor, moves the
// player off, wakes the enemy by hand and waits for its first patrol. The tests then stop its
// states, place the actors, start one state and step until a condition holds or a frame limit runs
// out. Those limits count 60 frames to the second. EnemigoPaths adds helpers for the rests and the
// look target; EnemigoWake starts from the bare house, because it needs the enemy still asleep.
class EnemigoTest : public test::HouseTest {
protected:
    // The base SetUp has to come first, since the Doctor, his agent and the world used below come
    // from it. The player is moved away before the enemy wakes, so that its first state is the
    // patrol and not a chase.
    void SetUp() override {
        HouseTest::SetUp();
        // The Doctor is stilled in three parts: his states, the routine that would give him a new
        // destination, and the path his agent still holds. Leaving one out could let him walk into
        // a timed test.
        doc->states().stop_all(*doc);
        doc->stop_routine("Destino");
        agent->reset_path();
        put_doctor({3.5f, 0, 8.5f}, 0);
        player_away();
        // The search has to include inactive objects, because the enemy is still switched off at
        // this point, as the check below confirms.
        e = world->find_object_of_type<game::Enemigo>(true);
        ASSERT_NE(e, nullptr);
        engine::Object* o = &e->object();
        EXPECT_FALSE(o->active_self()) << "asleep until the player comes near";
        o->set_active(true);
        puerta = door("Enemigo");
        ASSERT_NE(puerta, nullptr);
        // 30 frames are half a second, ample for a start that is due after 0.1 s, or about 6
        // frames.
        ASSERT_TRUE(step_until([&] { return state() == "Patrullar"; }, 30)) << "it sets out 0.1 s after waking";
    }
    std::string state() const { return e->states().current(*e); }
    Vec3 pos() const { return e->transform().position(); }
    // Puts the enemy at `p` facing `yaw`, walking to waypoint `k` on patrol.
    void patrol_from(Vec3 p, float yaw, int k) {
        // The states are stopped first so that none of them overwrites the target set below. The
        // agent is warped rather than the transform moved, which keeps the two in agreement, and
        // the sync lets physics queries see the new pose before the next step.
        e->states().stop_all(*e);
        e->agente->warp(p);
        e->transform().set_euler_angles({0, yaw, 0});
        engine::Physics::sync_transforms();
        // The target and its index have to change together: the arrival and the draw of the next
        // waypoint depend on both naming the same point.
        e->objetivo = e->wayPoint[static_cast<std::size_t>(k)];
        e->indiceObjetivo = k;
        // Turns off the halfway rest, which would otherwise interrupt the walk. A test that wants
        // that rest has to set this again after calling patrol_from.
        e->reposoRelampago = false;
        step();
        e->states().go(*e, "Patrullar");
    }
    // Steps until the door is open, recording the door action the animator was given.
    int open_door(int frames) {
        // The last non-zero value is kept, since the parameter may be back at 0 by the time the
        // door opens. The values met in these tests are 1 for a pull, 2 for a push and 3 for a
        // kick. The result is 0 if no action was seen, and running out of frames is not reported,
        // so callers check openDoor themselves.
        int accion = 0;
        step_until([&] {
            if (int a = e->anim->get_integer("accion"); a != 0) accion = a;
            return puerta->openDoor;
        }, frames);
        return accion;
    }

    // Both pointers are borrowed from the world. A failed ASSERT in SetUp keeps the test body from
    // running, so the tests use them without a null check.
    game::Enemigo* e = nullptr;
    game::Door1* puerta = nullptr;
};

TEST_F(EnemigoTest, PatrolPullsItsDoorFromInside) {
    // Yaw 180 faces towards lower z. The room is on the high side of the door and waypoint 1 on
    // the low side, so the walk from z 16 has to pass through the door.
    patrol_from({-14.0f, 0, 16.0f}, 180, 1);
    ASSERT_EQ(state(), "Patrullar");
    EXPECT_FLOAT_EQ(e->agente->speed, 0.5f);
    ASSERT_TRUE(step_until([&] { return e->Puerta.get() == puerta; }, 10)) << "the scan finds the door on the path";
    const int accion = open_door(60 * 30);
    EXPECT_TRUE(puerta->openDoor);
    EXPECT_EQ(accion, 1) << "inside is the pulling side";
    ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 60 * 5));
    // The approach to a door uses a shorter stopping distance, so this shows that the walking
    // value is restored afterwards. The arrival check below allows 1.5, which is this 1.2 plus
    // some slack.
    EXPECT_FLOAT_EQ(e->agente->stopping_distance, 1.2f);
    EXPECT_EQ(e->objetivo.get(), e->wayPoint[1].get()) << "back to where it was going";
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 60));
    EXPECT_LT(engine::vec::distance(pos(), e->wayPoint[1]->transform().position()), 1.5f);
}

TEST_F(EnemigoTest, PatrolPushesItsDoorFromOutsideAndALockedDoorIsLeftAlone) {
    patrol_from({-14.0f, 0, 7.0f}, 0, 0);
    ASSERT_TRUE(step_until([&] { return e->Puerta.get() == puerta; }, 10));
    EXPECT_EQ(open_door(60 * 30), 2) << "outside, on patrol, it pushes";
    ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 60 * 5));
    EXPECT_EQ(e->Puerta.get(), puerta) << "the scan after the push finds the open door on the new path again";
    EXPECT_EQ(e->objetivo.get(), e->wayPoint[0].get());
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 60)) << "on through the open door";
    EXPECT_LT(engine::vec::distance(pos(), e->wayPoint[0]->transform().position()), 1.5f);
}

TEST_F(EnemigoTest, ALockedDoorStartsNoDoorAction) {
    // Locked before the patrol is restarted, so that the walk towards it never meets the door
    // unlocked.
    puerta->isLock = true;
    patrol_from({-14.0f, 0, 16.0f}, 180, 1);
    bool hizo = false;
    int accion = 0;
    // Something that must not happen has to be watched for the whole 20 s, so the loop has no
    // early exit. The flag and the maximum latch even an action that lasts a single frame.
    for (int k = 0; k < 60 * 20; ++k) {
        step();
        hizo = hizo || e->haciendo;
        accion = std::max(accion, e->anim->get_integer("accion"));
    }
    EXPECT_FALSE(hizo);
    EXPECT_EQ(accion, 0);
    EXPECT_FALSE(puerta->openDoor);
}

TEST_F(EnemigoTest, AChaseKicksTheDoorAfterTwoRattlesAndKeepsItKnown) {
    // The player inside the closed room, the enemy outside chasing him: the door hides him.
    e->states().stop_all(*e);
    // Both actors are in place before the chase starts, so its first frame already works with the
    // shut door between them.
    e->agente->warp({-14.0f, 0, 8.0f});
    e->transform().set_euler_angles({0, 0, 0});
    engine::Physics::sync_transforms();
    place({-14.0f, 0, 16.0f}, 180, 2);
    e->states().go(*e, "Perseguir");
    step();
    EXPECT_FLOAT_EQ(e->agente->speed, 0.8f);
    EXPECT_FALSE(e->canSeeTarget());
    ASSERT_TRUE(step_until([&] { return e->haciendo; }, 60 * 20));
    // The clock starts when the door action begins, not when the chase does, so the walk to the
    // door does not count towards the 5 s checked below.
    const float t0 = engine::Time::time();
    int accion = 0;
    const bool kicked = step_until([&] {
        accion = e->anim->get_integer("accion");
        return accion != 0;
    }, 60 * 15);
    // The text is built only when the check fails. After the routine count, state, target and
    // animation come the labelled values: the attack flag, fatality, forced idle, running states,
    // Atacar routines and sight, then the seconds since the door action began, the yaw and the
    // position.
    ASSERT_TRUE(kicked) << e->running_count("KickDoor") << " " << state() << " " << e->objetivo->name() << " "
                        << e->anim->get_current_state_info(0).name << " at" << e->anim->get_bool("atacar") << " f" << e->anim->get_integer("fatality") << " fi" << e->anim->get_bool("forzarIdle") << " n" << e->states().running(*e) << " A" << e->running_count("Atacar") << " v" << e->canSeeTarget() << " " << engine::Time::time() - t0 << " " << e->transform().euler_angles().y << " " << pos().x << "," << pos().z;
    EXPECT_EQ(accion, 3) << "outside, in a chase, it kicks";
    EXPECT_GE(engine::Time::time() - t0, 5.0f) << "two rattles 2.5 s apart and a pause first";
    // The animation starts before the door moves: in the frame where the action becomes 3 the door
    // is still shut, and it has to open within the next 3 s.
    EXPECT_FALSE(puerta->openDoor);
    ASSERT_TRUE(step_until([&] { return puerta->openDoor; }, 60 * 3));
    ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 60 * 3));
    EXPECT_EQ(e->Puerta.get(), puerta) << "the kicked door stays known";
    EXPECT_EQ(e->objetivo.get(), jugador);
}

TEST_F(EnemigoTest, ThePlayerOpeningTheDoorDuringTheKickEndsItWithoutAnAction) {
    e->states().stop_all(*e);
    e->agente->warp({-14.0f, 0, 8.0f});
    engine::Physics::sync_transforms();
    place({-14.0f, 0, 16.0f}, 180, 2);
    e->states().go(*e, "Perseguir");
    ASSERT_TRUE(step_until([&] { return e->haciendo; }, 60 * 20));
    // A kick comes no sooner than 5 s into the door action, so after 1.5 s the door is opened well
    // before any action has been given to the animator.
    run_for(1.5f);  // rattling
    puerta->AbrirPuerta(0, 1.0f);
    ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 60));
    EXPECT_EQ(e->anim->get_integer("accion"), 0);
    EXPECT_TRUE(e->objetivo.get() == jugador || e->objetivo.get() == e->lastPositionTarget.get())
        << "back to the chase (or, the player lost, to the search)";
    // The walking distance has to come back on this early way out too, not just after a completed
    // kick.
    EXPECT_FLOAT_EQ(e->agente->stopping_distance, 1.2f);
}

TEST_F(EnemigoTest, ItsDoorAlignmentTurnsTheShortWayRoundNorthAndGivesUpAfterAWhile) {
    e->states().stop_all(*e);
    engine::Object* hinge = find("PuertaEnemigo");
    ASSERT_NE(hinge, nullptr);
    engine::Object* m10 = marker(puerta, 10);
    // Starts the push directly, without the scan and the walk that normally lead to it. The door
    // and its moving side therefore have to be filled in by hand, and the animator is put in idle
    // so that both runs begin alike.
    auto push = [&] {
        e->Puerta = engine::Ref<game::Door1>(puerta);
        e->PuertaObj = engine::Ref<engine::Object>(&hinge->transform().find("LadoPuerta")->object());
        e->anim->play("idle", 0);
        e->start_routine(e->PushDoor(), "PushDoor");
    };
    // Standing on the stand point, 0.1 degree off it across north (359.95 against 0.05): aligned.
    m10->transform().set_euler_angles({0, 0.05f, 0});
    e->agente->warp(m10->transform().position());
    step();
    // The angle -0.05 reads back as 359.95. A plain subtraction from 0.05 would give 359.9 degrees
    // to turn, while the short way round is 0.1; the assertion makes sure the case really
    // straddles north.
    e->transform().set_euler_angles({0, -0.05f, 0});
    ASSERT_GT(e->transform().euler_angles().y, 359.0f);
    // There is no step before the check: a started routine runs at once up to its first wait, so
    // an aligned push has already set the action when this returns.
    push();
    EXPECT_EQ(e->anim->get_integer("accion"), 2) << "aligned at once, with no turn to wait for";
    // Ends the first push and returns the enemy to a plain state, so that the second run starts
    // with no action set.
    e->Reset(find("0"));
    step(3);

    // A stand point it cannot reach in time: the action goes on after the time-out.
    engine::log::clear_captured();
    m10->transform().set_position(m10->transform().position() + Vec3(0, 0, -12.0f));
    push();
    // Checked half a second before the time-out, when the action must still be 0. The 60 frames
    // that follow reach half a second past it, so the action has to come close to the limit
    // itself.
    run_for(game::Enemigo::turn_timeout - 0.5f);
    EXPECT_EQ(e->anim->get_integer("accion"), 0) << "still on its way";
    ASSERT_TRUE(step_until([&] { return e->anim->get_integer("accion") == 2; }, 60));
    EXPECT_TRUE(engine::log::contains("not reached in time"));
}

TEST_F(EnemigoTest, ChaseStrikesWithOnlyTheHurtFeedbackThenSearchesAndRestsWhereItEnded) {
    patrol_from({-14.0f, 0, 5.0f}, 180, 1);
    place({-14.0f, 0, 1.5f}, 0, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 60));
    EXPECT_EQ(e->objetivo.get(), jugador);
    ASSERT_TRUE(step_until([&] { return state() == "Atacar"; }, 60 * 10));
    EXPECT_TRUE(e->anim->get_bool("atacar"));
    // The first strike's delay depends on this angle at arrival. The 3 s measured below hold for
    // an enemy that arrives facing the player, so the test stops here if it did not.
    ASSERT_LT(std::fabs(e->anim->get_float("angulo")), 1.99f) << "it arrives facing him";
    const float llego = engine::Time::time();
    // The strikes alternate 1, 2, 1 ...; the first waits 3 s, as it arrived facing him; none while
    // the player is busy.
    std::vector<int> golpes;
    std::vector<float> cuando;
    int previo = 0;
    bool ocupado_golpe = false;
    for (int k = 0; k < 60 * 16 && golpes.size() < 3; ++k) {
        // The flag is set before the step so that the same frame sees it. Testing the size first
        // also protects cuando[0], which does not exist until a strike has landed. If the first
        // strike comes at 10.0 s, the player is busy until 14.5 s and the second is expected from
        // about 14.48 to 14.6 s.
        ctl->haciendo = golpes.size() == 1 && engine::Time::time() < cuando[0] + 4.5f;  // busy after the first
        step();
        const int a = e->anim->get_integer("attack");
        // A strike counts in the frame where the number changes to a new non-zero value, so one
        // that stays set for many frames is recorded once.
        if (a != 0 && a != previo) {
            golpes.push_back(a);
            cuando.push_back(engine::Time::time());
            ocupado_golpe = ocupado_golpe || ctl->haciendo;
        }
        previo = a;
    }
    ctl->haciendo = false;
    // Fatal, because cuando[1] is read below.
    ASSERT_GE(golpes.size(), 2u);
    for (std::size_t k = 1; k < golpes.size(); ++k) EXPECT_NE(golpes[k], golpes[k - 1]);
    // The slack of 0.02 s is a little more than one frame of 1/60 s.
    EXPECT_GE(cuando[0] - llego, 3.0f - 0.02f) << "the first strike 3 s after it arrived facing him";
    EXPECT_FALSE(ocupado_golpe) << "no strike while the player is busy";
    EXPECT_GE(cuando[1] - cuando[0], 4.5f - 0.02f) << "held while he was busy, then at once";
    EXPECT_LE(cuando[1] - cuando[0], 4.5f + 0.1f);
    // A strike in reach and facing: the flinch, but no damage and the recovery untouched.
    mo->vida = 20.0f;
    mo->valorVida = 20.0f;
    mo->recuperarse = false;
    mo->recivedDamage = 5.0f;
    e->anim->set_float("angulo", 0.0f);
    e->PlayerDamage(10.0f);
    step();
    EXPECT_TRUE(ctl->animadorCam->get_bool("lastimado"));
    EXPECT_FLOAT_EQ(mo->vida, 20.0f);
    EXPECT_FLOAT_EQ(mo->valorVida, 20.0f);
    EXPECT_FALSE(mo->recuperarse);
    EXPECT_FLOAT_EQ(mo->recivedDamage, 5.0f);
    run_for(0.3f);
    EXPECT_FALSE(ctl->animadorCam->get_bool("lastimado"));
    // Turned too far away: nothing.
    e->anim->set_float("angulo", 1.2f);
    e->PlayerDamage(10.0f);
    step();
    EXPECT_FALSE(ctl->animadorCam->get_bool("lastimado"));
    // The player slips behind it: 2 s unseen, then the search of where he is then; he leaves.
    place({pos().x, 0, pos().z - 12.5f}, 0, 2);  // beyond the sight sphere whichever way it faces
    const Vec3 ultima = jugador->transform().position();
    const float perdido = engine::Time::time();
    ASSERT_TRUE(step_until([&] { return state() == "Buscar"; }, 60 * 4))
        << state() << " " << pos().x << "," << pos().z << " yaw " << e->transform().euler_angles().y << " player " << jugador->transform().position().x << "," << jugador->transform().position().z << " sees "
        << e->canSeeTarget();
    EXPECT_NEAR(engine::Time::time() - perdido, 2.0f, 0.1f) << "the chase goes on 2 s without sight";
    // He is moved only after the search has begun. The target must still lie at the old spot,
    // which shows that it holds a remembered position and does not follow him.
    place({-19.0f, 0, -19.0f}, 0, 2);
    EXPECT_EQ(e->objetivo.get(), e->lastPositionTarget.get());
    EXPECT_LT(engine::vec::distance(e->lastPositionTarget->transform().position(), ultima), 0.05f);
    EXPECT_FLOAT_EQ(e->agente->speed, 0.73f);
    EXPECT_FLOAT_EQ(e->agente->stopping_distance, 1.7f);
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 40));
    EXPECT_LT(engine::vec::distance(pos(), ultima), 1.7f + 0.3f) << "the search ends at where he was";
    const Vec3 aqui = pos();
    // The full rest timed in the EnemigoPaths tests lasts at least 9.5 s, so after 5 s the enemy
    // must still be resting.
    run_for(5.0f);
    EXPECT_EQ(state(), "Reposar");
    EXPECT_LT(engine::vec::distance(pos(), aqui), 0.2f) << "it rests where the search ended";
    EXPECT_GE(e->indiceObjetivo, 0);
}

TEST_F(EnemigoTest, ResetEndsADoorActionAndPatrolsFromThePointAFrameLater) {
    patrol_from({-14.0f, 0, 16.0f}, 180, 1);
    ASSERT_TRUE(step_until([&] { return e->haciendo; }, 60 * 30));
    // Waits for the moment its positioner is turning it. The component may not exist yet, hence
    // the null check, and a pull that is already over ends the wait early; the assertion on the
    // running counts below then tells the two apart.
    ASSERT_TRUE(step_until([&] {
        auto* own = e->object().get_component<game::PosicionarRotar>();
        return e->running_count("PullDoor") == 0 || (own && own->mirando);
    }, 60 * 5));
    engine::Object& p = world->create_object("Inicio");
    p.transform().set_position({-12.0f, 0, 6.0f});
    auto* own = e->object().get_component<game::PosicionarRotar>();
    ASSERT_NE(own, nullptr);
    ASSERT_GT(own->running_count("Posicionar") + own->running_count("Mirar"), 0) << "caught aligning";
    // The door action and the states must be gone as soon as the call returns, before any step.
    // The positioner lets go within the next frame and the patrol starts within three more, so the
    // order of these checks matters.
    e->Reset(&p);
    EXPECT_FALSE(e->haciendo);
    EXPECT_EQ(e->running_count("PullDoor"), 0);
    EXPECT_EQ(e->states().running(*e), 0);
    step();
    EXPECT_EQ(own->running_count("Posicionar") + own->running_count("Mirar"), 0) << "its positioner lets go";
    EXPECT_LT(engine::vec::distance(pos(), p.transform().position()), 0.05f);
    ASSERT_TRUE(step_until([&] { return state() == "Patrullar"; }, 3));
    EXPECT_EQ(e->states().running(*e), 1);
    EXPECT_GE(e->indiceObjetivo, 0);
    EXPECT_EQ(e->refObjetivo.get(), e->wayPoint[static_cast<std::size_t>(e->indiceObjetivo)].get());
}

TEST_F(EnemigoTest, WaypointDrawNeverRepeatsAndWalkingTurnPulsesFollowTheTable) {
    // Repeated because the next waypoint is drawn at random. With waypoints 0 and 1, a draw that
    // never repeats leaves one possible answer, so any other value in 50 rounds is an error.
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(e->puntoActual(0), 1);
        EXPECT_EQ(e->puntoActual(1), 0);
    }
    e->states().stop_all(*e);
    // The states are stopped so that none of them changes the animation, and the assertion
    // confirms the walking animation whose turn table is read below.
    e->anim->play("locomotion", 0);
    step();
    ASSERT_TRUE(e->anim->get_current_state_info(0).is_name("locomotion"));
    // The same second value gives different pulses by row: 1.3 gives 0 in the 0.8 row and 2 in the
    // 0.5 row. In the slow row 2.35 gives 4 but -2.35 gives -2, so the left side cannot be found
    // by negating the right.
    EXPECT_EQ(e->turn_pulse(0.8f, 1.6f), 2);
    EXPECT_EQ(e->turn_pulse(0.8f, 1.3f), 0);
    EXPECT_EQ(e->turn_pulse(0.5f, 1.3f), 2);
    EXPECT_EQ(e->turn_pulse(0.5f, 2.35f), 4);
    EXPECT_EQ(e->turn_pulse(0.5f, -2.35f), -2) << "the slow row is asymmetric";
}

TEST_F(EnemigoTest, ADoorOpenedWhileItWalksToTheStandPointSendsItBackOnItsWay) {
    patrol_from({-14.0f, 0, 7.0f}, 0, 0);
    // During the approach the stand point takes the waypoint's place in objetivo, and the door
    // action has not begun. Opening the door in this gap has to bring the waypoint back, since no
    // routine is running that would restore it.
    ASSERT_TRUE(step_until([&] { return e->objetivo.get() == marker(puerta, 10); }, 30)) << "to the push stand point";
    EXPECT_FLOAT_EQ(e->agente->stopping_distance, 0.4f);
    EXPECT_FALSE(e->haciendo);
    puerta->AbrirPuerta(0, 1.0f);
    ASSERT_TRUE(step_until([&] { return puerta->openDoor; }, 60));
    step(2);
    EXPECT_EQ(e->objetivo.get(), e->wayPoint[0].get());
    EXPECT_EQ(e->refObjetivo.get(), e->wayPoint[0].get());
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 60)) << "through the open door without an action";
    EXPECT_EQ(e->anim->get_integer("accion"), 0);
}

// The rest and its halfway rest, the hand gestures, the look-at switch and the wait on the pull side.
class EnemigoPaths : public EnemigoTest {
protected:
    // A failed ASSERT leaves only this helper, not the test that called it.
    void open_the_door() {
        puerta->AbrirPuerta(0, 1.0f);
        ASSERT_TRUE(step_until([&] { return puerta->openDoor; }, 60));
        step(60);  // the door's own routine is over
    }
    // From standing at `p`, the rest at waypoint `k`.
    void rest_at(Vec3 p, int k) {
        // Works like patrol_from, but keeps the facing and leaves reposoRelampago as it was. Here
        // `k` is the waypoint it rests at; the rest itself picks the next one.
        e->states().stop_all(*e);
        e->agente->warp(p);
        engine::Physics::sync_transforms();
        e->objetivo = e->wayPoint[static_cast<std::size_t>(k)];
        e->indiceObjetivo = k;
        step();
        e->states().go(*e, "Reposar");
    }
    int rig_idle() const { return e->animTargetToLook->get_integer("idle"); }
    engine::Transform* look_target() const { return e->comandoIk->target.get(); }
    engine::Transform* look_child() const { return e->targetToLook->transform().child(0); }
    float dist_to(int k) const { return engine::vec::distance(pos(), e->wayPoint[static_cast<std::size_t>(k)]->transform().position()); }
    // Steps while `keep` holds (at most `frames`), noting when each look-around pulse ("Turn") starts.
    std::vector<float> look_arounds(const std::function<bool()>& keep, int frames) {
        // Starting from the current value means that a pulse already on at the call is not
        // counted. Each time is taken after the step that raised the pulse.
        std::vector<float> at;
        int prev = e->anim->get_integer("Turn");
        for (int k = 0; k < frames && keep(); ++k) {
            step();
            const int t = e->anim->get_integer("Turn");
            if (t != 0 && prev == 0) at.push_back(engine::Time::time());
            prev = t;
        }
        return at;
    }
};

TEST_F(EnemigoPaths, AfterARestTheNextLegStopsOnceHalfwayThenGoesOnToItsWaypoint) {
    open_the_door();
    rest_at({-14.0f, 0, 6.5f}, 1);
    ASSERT_EQ(state(), "Reposar");
    EXPECT_EQ(rig_idle(), 1);
    EXPECT_TRUE(e->agente->is_stopped());
    const float t0 = engine::Time::time();
    // The limit of 14 s lies above the longest rest allowed below, about 12.65 s, so running out
    // of frames means the rest was too long.
    std::vector<float> turns = look_arounds([&] { return state() == "Reposar"; }, 60 * 14);
    ASSERT_EQ(state(), "Patrullar");
    const float rest = engine::Time::time() - t0;
    EXPECT_GE(rest, 9.5f + 0.1f - 0.02f);
    EXPECT_LE(rest, 12.5f + 0.1f + 0.05f);
    ASSERT_FALSE(turns.empty()) << "it looks around while resting";
    EXPECT_GE(turns.front() - t0, 3.5f - 0.02f);
    EXPECT_LE(turns.front() - t0, 4.5f + 0.05f);
    for (std::size_t k = 1; k < turns.size(); ++k) EXPECT_GE(turns[k] - turns[k - 1], 4.0f - 0.02f);
    // The rest chose the next waypoint and measured the leg to it.
    EXPECT_EQ(e->objetivo.get(), e->wayPoint[0].get());
    // A finished rest arms the halfway rest, and the halfway rest clears the flag when it starts.
    // That is what limits it to one for each leg.
    EXPECT_TRUE(e->reposoRelampago);
    EXPECT_NEAR(e->distancia, 10.5f, 0.3f);
    EXPECT_EQ(rig_idle(), 0);
    // About 10.5, so the halfway rest is due with 5.25 left to walk and must have begun before
    // less than 5.05 is left.
    const float leg = e->distancia;

    ASSERT_TRUE(step_until([&] { return state() == "ReposarRelampago"; }, 60 * 30)) << "halfway";
    EXPECT_LT(dist_to(0), leg / 2.0f);
    EXPECT_GT(dist_to(0), leg / 2.0f - 0.2f) << "as soon as it is past half of the leg";
    EXPECT_FALSE(e->reposoRelampago) << "once a leg";
    EXPECT_TRUE(e->agente->is_stopped());
    EXPECT_EQ(rig_idle(), 1);
    const Vec3 here = pos();
    const float t1 = engine::Time::time();
    turns = look_arounds([&] { return state() == "ReposarRelampago"; }, 60 * 9);
    ASSERT_EQ(state(), "Patrullar");
    const float half = engine::Time::time() - t1;
    EXPECT_GE(half, 6.0f + 0.1f - 0.02f);
    EXPECT_LE(half, 7.5f + 0.1f + 0.05f);
    EXPECT_LE(turns.size(), 1u) << "the next look-around would come 10 s later, after the rest";
    if (!turns.empty()) {
        EXPECT_GE(turns.front() - t1, 1.0f - 0.02f);
        EXPECT_LE(turns.front() - t1, 1.5f + 0.05f);
    }
    EXPECT_LT(engine::vec::horizontal_distance(pos(), here), 0.3f) << "it rests where it stopped";
    EXPECT_EQ(rig_idle(), 0);
    EXPECT_FALSE(e->agente->is_stopped());
    EXPECT_EQ(e->objetivo.get(), e->wayPoint[0].get()) << "on to the same waypoint";

    // Latched inside the condition, so that even a short second halfway rest on the way to the
    // waypoint is noticed.
    bool second = false;
    ASSERT_TRUE(step_until([&] {
        second = second || state() == "ReposarRelampago";
        return state() == "Reposar";
    }, 60 * 30)) << "arrived";
    EXPECT_FALSE(second) << "no second halfway rest on the same leg";
    EXPECT_LT(dist_to(0), 1.5f);
}

TEST_F(EnemigoPaths, ThePlayerSeenDuringTheHalfwayRestEndsItInAChase) {
    open_the_door();
    patrol_from({-14.0f, 0, 16.0f}, 180, 1);
    // Set after patrol_from, which clears the flag. These two values stand for a rest that
    // measured a leg of 10, so the enemy stops once it is less than 5 from waypoint 1.
    e->distancia = 10.0f;
    e->reposoRelampago = true;
    ASSERT_TRUE(step_until([&] { return state() == "ReposarRelampago"; }, 60 * 30));
    run_for(1.0f);
    place({pos().x, 0, pos().z - 3.5f}, 0, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 30));
    EXPECT_FALSE(e->agente->is_stopped());
    EXPECT_EQ(e->objetivo.get(), jugador);
}

TEST_F(EnemigoPaths, HandGesturesComeEverySixToElevenWholeSecondsAndStopForTheChase) {
    // The gestures already run since SetUp. The routine and its flag are cleared together so that
    // the rest starts a new copy, whose first wait is then measured from here.
    e->states().stop_all(*e);
    e->stop_routine("Manos");
    e->corutianaManos = false;
    rest_at({-14.0f, 0, 16.5f}, 0);
    const float dt = 1.0f / 60.0f;
    EXPECT_TRUE(e->corutianaManos);
    EXPECT_EQ(e->anim->get_integer("manos"), 0);
    // Rest, then patrol (which does not start a second copy), for 25 s.
    std::vector<float> up, down;
    int prev = 0;
    float t0 = engine::Time::time();
    // 25 s are enough for two pulses even with the longest waits: 11 + 0.2 + 11 = 22.2 s.
    for (int k = 0; k < 60 * 25; ++k) {
        step();
        const int m = e->anim->get_integer("manos");
        if (m == 1 && prev == 0) up.push_back(engine::Time::time());
        if (m == 0 && prev == 1) down.push_back(engine::Time::time());
        prev = m;
        ASSERT_EQ(e->running_count("Manos"), 1);
        ASSERT_NE(m, 2);
    }
    ASSERT_GE(up.size(), 2u);
    // The loop may end in the middle of a pulse, so there can be one fall fewer than there are
    // rises.
    ASSERT_GE(down.size(), up.size() - 1);
    // Allows 2.5 frames, about 0.042 s, either side of a whole second: 7.03 passes and 7.05 does
    // not.
    auto whole = [&](float s) { return std::fabs(s - std::round(s)) <= 2.5f * dt; };
    const float first = up[0] - t0;
    EXPECT_GE(first, 6.0f - dt);
    EXPECT_LE(first, 11.0f + 2 * dt);
    EXPECT_TRUE(whole(first)) << first;
    for (std::size_t k = 0; k < down.size(); ++k) {
        EXPECT_NEAR(down[k] - up[k], 0.2f, 2 * dt) << "a pulse of 0.2 s";
        if (k + 1 < up.size()) {
            const float gap = up[k + 1] - down[k];
            EXPECT_GE(gap, 6.0f - dt);
            EXPECT_LE(gap, 11.0f + 3 * dt);
            EXPECT_TRUE(whole(gap)) << gap;
        }
    }

    // The chase ends them and holds the hands at 2. (A reset first: the patrol may be at its door.)
    engine::Object& inicio = world->create_object("Inicio");
    inicio.transform().set_position({-14.0f, 0, 5.0f});
    e->Reset(&inicio);
    ASSERT_TRUE(step_until([&] { return state() == "Patrullar"; }, 5));
    EXPECT_EQ(e->running_count("Manos"), 1) << "a reset leaves the gestures running";
    patrol_from({-14.0f, 0, 5.0f}, 180, 1);
    place({-14.0f, 0, 1.5f}, 0, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 60));
    EXPECT_FALSE(e->corutianaManos);
    EXPECT_EQ(e->running_count("Manos"), 0);
    for (int k = 0; k < 60 * 3; ++k) {
        step();
        ASSERT_EQ(e->anim->get_integer("manos"), 2);
    }
    // Lost, searched for, and at rest again: the gestures come back.
    place({pos().x, 0, pos().z - 12.5f}, 0, 2);  // beyond the sight sphere whichever way it faces
    ASSERT_TRUE(step_until([&] { return state() == "Buscar"; }, 60 * 4));
    EXPECT_EQ(e->anim->get_integer("manos"), 2);
    place({-19.0f, 0, -19.0f}, 0, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 40)) << state();
    EXPECT_TRUE(e->corutianaManos);
    EXPECT_EQ(e->running_count("Manos"), 1);
    EXPECT_EQ(e->anim->get_integer("manos"), 0);
}

TEST_F(EnemigoPaths, TheLookMovesToAnotherTargetOnlyOnceTheOldLookHasFadedOut) {
    patrol_from({-14.0f, 0, 5.0f}, 180, 1);
    // Both weights are put at their ceilings, so the length of the fade can be worked out: the
    // head falls at twice 0.6 a second, and 0.949 / 1.2 is about 0.79 s.
    e->comandoIk->body_weight = 0.259f;
    e->comandoIk->head_weight = 0.949f;
    ASSERT_EQ(look_target(), look_child()) << "at rest on the rig's own look point";
    place({-14.0f, 0, -0.5f}, 0, 1);  // seen, but far from reach
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 60));
    engine::Transform* camara = &ctl->camaraObj->transform();
    EXPECT_FLOAT_EQ(e->velocidadIk, 0.6f);
    EXPECT_FALSE(e->useIkHead);
    EXPECT_FALSE(e->useIkBody);
    const float t0 = engine::Time::time();
    float head = e->comandoIk->head_weight;
    ASSERT_TRUE(step_until([&] {
        // Returns before the checks, because once the target has changed they no longer apply: the
        // weights may rise again from then on.
        if (look_target() == camara) return true;
        EXPECT_EQ(look_target(), look_child()) << "the old target holds while the look fades";
        EXPECT_LE(e->comandoIk->head_weight, head);
        EXPECT_GE(e->comandoIk->body_weight, 0.0f);
        head = e->comandoIk->head_weight;
        return false;
    }, 60 * 3)) << "the look moves to the player's camera";
    EXPECT_NEAR(engine::Time::time() - t0, 0.949f / (2 * 0.6f), 0.05f) << "once the head weight has fallen to 0";
    EXPECT_FLOAT_EQ(e->comandoIk->head_weight, 0.0f);
    EXPECT_FLOAT_EQ(e->velocidadIk, 0.8f);
    EXPECT_TRUE(e->useIkHead && e->useIkBody);
    run_for(0.25f);
    // After 0.25 s at 0.8 the head stands near 0.4 and the body near 0.2. The head needs about
    // 0.59 s in all to reach 0.949, so the further second below shows that it stops there.
    EXPECT_NEAR(e->comandoIk->head_weight, 2 * 0.8f * 0.25f, 0.03f) << "and fades in again at 0.8";
    EXPECT_NEAR(e->comandoIk->body_weight, 0.8f * 0.25f, 0.02f);
    run_for(1.0f);
    EXPECT_FLOAT_EQ(e->comandoIk->head_weight, 0.949f) << "held at its ceiling";
    EXPECT_FLOAT_EQ(e->comandoIk->body_weight, 0.259f);

    // Lost: the search looks where he was last seen.
    place({pos().x, 0, pos().z - 12.5f}, 0, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Buscar"; }, 60 * 4));
    ASSERT_TRUE(step_until([&] { return look_target() == &e->lastPositionTarget->transform(); }, 60 * 2));
}

TEST_F(EnemigoPaths, OnThePullSideItWaitsWhileThePlayerUsesTheDoor) {
    const struct {
        const char* name;
        bool opened_meanwhile;  // the player's use opens the door
    } cases[] = {{"the door stays shut", false}, {"the player opens it", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The first case ends with the door pulled open, so the second has to shut it again. Both
        // flags and the animator are set together to keep the door's state consistent.
        if (puerta->openDoor) {
            puerta->openDoor = false;
            puerta->closeDoor = true;
            puerta->animDoor->set_integer("estado", 0);
        }
        e->anim->set_integer("accion", 0);
        patrol_from({-14.0f, 0, 16.0f}, 180, 1);
        engine::Object* m9 = marker(puerta, 9);
        engine::Object* m11 = marker(puerta, 11);
        ASSERT_TRUE(step_until([&] { return e->objetivo.get() == m9; }, 60 * 10)) << "to the pull stand point";
        // Set during the approach, before the pull starts, so that the routine finds the door in
        // use from its first frame.
        puerta->isUsed = true;  // the player is at the door
        const Vec3 wait_point = m11->transform().position();
        // Raised by 0.6 so that putting the point back on the mesh makes a visible difference: its
        // height must return to within 0.1 while its horizontal place stays the same.
        m11->transform().set_position(wait_point + Vec3(0, 0.6f, 0));
        ASSERT_TRUE(step_until([&] { return e->running_count("PullDoor") > 0; }, 60 * 20));
        ASSERT_TRUE(e->haciendo);
        const Vec3 stopped = pos();
        // It has to wait short of the stand point; otherwise the move onto it, checked after the
        // wait, would prove nothing.
        EXPECT_GT(engine::vec::horizontal_distance(stopped, m9->transform().position()), 0.05f);
        run_for(2.0f);
        EXPECT_EQ(e->anim->get_integer("accion"), 0) << "nothing while the player uses it";
        EXPECT_TRUE(e->agente->is_stopped());
        EXPECT_LT(engine::vec::horizontal_distance(pos(), stopped), 0.05f) << "it waits where it stood";
        EXPECT_LT(std::fabs(m11->transform().position().y - wait_point.y), 0.1f) << "the wait point is put on the mesh";
        EXPECT_LT(engine::vec::horizontal_distance(m11->transform().position(), wait_point), 0.1f);
        EXPECT_EQ(puerta->object().tag(), "Puerta") << "the door is not taken from the player";

        if (c.opened_meanwhile) {
            puerta->AbrirPuerta(0, 1.0f);
            ASSERT_TRUE(step_until([&] { return puerta->openDoor; }, 60));
            puerta->isUsed = false;
            ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 30)) << "0.1 s, then released";
            EXPECT_EQ(e->anim->get_integer("accion"), 0) << "no pull";
            EXPECT_EQ(e->objetivo.get(), e->wayPoint[1].get());
            EXPECT_FLOAT_EQ(e->agente->stopping_distance, 1.2f);
            EXPECT_FALSE(e->agente->is_stopped());
        } else {
            puerta->isUsed = false;
            // A single step, so it is moved onto the point and not walked there. The yaw is
            // compared with delta_angle, which takes 359.9 and 0.1 as 0.2 apart.
            step();
            EXPECT_LT(engine::vec::horizontal_distance(pos(), m9->transform().position()), 0.05f)
                << "straight onto the stand point after the wait";
            EXPECT_LT(std::fabs(engine::mathf::delta_angle(e->transform().euler_angles().y,
                                                           m9->transform().euler_angles().y)), 0.5f);
            EXPECT_EQ(open_door(60 * 10), 1) << "then it pulls";
            ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 60 * 5));
        }
    }
}

TEST_F(EnemigoTest, ItAlignsAtItsDoorWithoutTakingTheDoctorsPositioner) {
    engine::Object* doctor = positioner->target.get();
    ASSERT_EQ(doctor, doc_obj) << "the level's enemy positioner moves the Doctor";
    patrol_from({-14.0f, 0, 16.0f}, 180, 1);
    ASSERT_TRUE(step_until([&] { return e->running_count("PullDoor") > 0; }, 60 * 30));
    step(3);  // aligning at its pull stand point
    auto* own = e->object().get_component<game::PosicionarRotar>();
    EXPECT_NE(own, nullptr) << "a positioner of its own";
    if (own) {
        EXPECT_EQ(own->target.get(), &e->object());
        EXPECT_TRUE(own->mirando);
    }

    // Meanwhile the Doctor, calm outside the inner door, pushes it: each is moved onto its own point.
    game::Door1* d = door("Interior");
    engine::Object* hinge = find("PuertaInterior");
    put_doctor(hinge->transform().position() + Vec3(0.75f, 0, -1.6f), 0.0f);
    step();
    doc->Puerta = engine::Ref<game::Door1>(d);
    doc->PuertaObj = engine::Ref<engine::Object>(&hinge->transform().find("LadoPuerta")->object());
    doc->agresivo = false;
    doc->PuertaInteractuar();
    engine::Object* m9 = marker(puerta, 9);
    engine::Object* m10 = marker(d, 10);
    // The -1 means not measured yet. The Doctor's distance is taken once, in the first frame of
    // his push, and the later check for at least 0 fails if that push never came.
    float enemigo_off = 0.0f, doctor_at_push = -1.0f;
    bool lent = false;
    ASSERT_TRUE(step_until([&] {
        lent = lent || positioner->target.get() != doc_obj;
        // Once its door is open the enemy walks on, and that distance would spoil the maximum.
        if (!puerta->openDoor)  // it stands at its door until the pull has opened it
            enemigo_off = std::max(enemigo_off, engine::vec::horizontal_distance(pos(), m9->transform().position()));
        if (doctor_at_push < 0.0f && anim->get_integer("accion") == 2)
            doctor_at_push = engine::vec::horizontal_distance(doc_pos(), m10->transform().position());
        return puerta->openDoor && d->openDoor;
    }, 60 * 12)) << "both doors open";
    EXPECT_LT(enemigo_off, 0.7f) << "the Doctor's push does not drag the other enemy away";
    ASSERT_GE(doctor_at_push, 0.0f);
    EXPECT_LT(doctor_at_push, 0.15f) << "the Doctor pushes from its own stand point";
    EXPECT_FALSE(lent) << "the level's positioner stays the Doctor's, so the wardrobe finds the Doctor through it";
}

using EnemigoWake = test::HouseTest;

// Uses the house without EnemigoTest's SetUp, which would wake the enemy by hand. Half a second
// with the player far off shows that it stays asleep; moving him to z 4, outside its door, must
// have switched it on by the time place returns.
TEST_F(EnemigoWake, ItWakesWhenThePlayerNearsItsRoomAndSetsOutOnPatrol) {
    auto* en = world->find_object_of_type<game::Enemigo>(true);
    ASSERT_NE(en, nullptr);
    step(30);
    EXPECT_FALSE(en->object().active_self()) << "the player starts in the house, away from it";
    place({-14.0f, 0, 4.0f}, 0, 5);
    EXPECT_TRUE(en->object().active_self());
    ASSERT_TRUE(step_until([&] { return en->states().current(*en) == "Patrullar"; }, 30));
    EXPECT_GE(en->indiceObjetivo, 0);
}

}  // namespace
