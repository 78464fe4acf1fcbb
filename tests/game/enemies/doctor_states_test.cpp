// The Doctor's state machine: patrol with rests and the halfway stop, chase, attack and the damage
// rule, search, inspection, the holding state and the scene-event entry points.
#include "house_fixture.h"

#include "engine/physics/collider.h"

#include <set>
#include <vector>

namespace {

using engine::Vec3;
using test::HouseTest;

class DoctorStates : public HouseTest {
protected:
    // Steps until the state changes to another (at most `seconds`), a door action on the way
    // counting as part of the state it came from; the time it took.
    float until_state_changes(float seconds) {
        const std::string from = state();
        const float t0 = engine::Time::time();
        step_until([&] { return state() != from && state() != "Interactuando"; }, static_cast<int>(seconds * 60));
        return engine::Time::time() - t0;
    }
    // The Doctor in room A facing +x, the player 4 m ahead in plain view.
    void face_off() {
        put_doctor({-4.0f, 0, 1.5f}, 90);
        place({0.0f, 0, 1.5f}, 270, 2);
    }
};

TEST_F(DoctorStates, PatrolRestsAtEachWaypointAndStopsOnceHalfwayAfterARest) {
    player_away();
    // Open doors: a door action re-enters the patrol, which measures its halfway point anew.
    door("Frente")->AbrirPuerta(0, 1.0f);
    door("Interior")->AbrirPuerta(0, 1.0f);
    engine::Animator* look = doc->animTargetToLook.get();
    ASSERT_NE(look, nullptr);
    ASSERT_EQ(state(), "Patrullar");
    EXPECT_FALSE(doc->reposoRelampago);
    until_state_changes(60);
    ASSERT_EQ(state(), "Reposar") << "no halfway stop before the first rest";
    EXPECT_LE(doc->RemainingDistance(), 1.2f + 1e-3f);
    EXPECT_EQ(look->get_integer("idle"), 1);
    const engine::Object* rested_at = doc->objetivo.get();
    const float rest = until_state_changes(20);
    EXPECT_GE(rest, 9.5f - 0.02f);
    EXPECT_LE(rest, 12.5f + 0.02f);
    ASSERT_EQ(state(), "Patrullar");
    EXPECT_NE(doc->objetivo.get(), rested_at) << "another waypoint";
    EXPECT_TRUE(doc->reposoRelampago);
    EXPECT_EQ(look->get_integer("idle"), 0);

    const engine::Object* target = doc->objetivo.get();
    const float half = engine::vec::distance(doc_pos(), target->transform().position()) / 2.0f;
    until_state_changes(60);
    ASSERT_EQ(state(), "ReposarRelampago");
    EXPECT_NEAR(engine::vec::distance(doc_pos(), target->transform().position()), half, 0.1f) << "halfway";
    EXPECT_FALSE(doc->reposoRelampago);
    EXPECT_TRUE(agent->is_stopped());
    const float stop = until_state_changes(10);
    EXPECT_GE(stop, 6.0f - 0.02f);
    EXPECT_LE(stop, 7.5f + 0.02f);
    ASSERT_EQ(state(), "Patrullar");
    EXPECT_EQ(doc->objetivo.get(), target) << "on to the same waypoint";
    until_state_changes(60);
    EXPECT_EQ(state(), "Reposar") << "at most one halfway stop per rest";
    EXPECT_EQ(doc->states().running(*doc), 1);
    EXPECT_FALSE(doc->agresivo);
}

TEST_F(DoctorStates, ASeenPlayerIsChasedAndStruckWithAlternatingAttacksUntilTheCutHitIsLethal) {
    difficulty(1);
    face_off();
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 120));
    EXPECT_TRUE(doc->agresivo);
    EXPECT_EQ(doc->objetivo.get(), jugador);
    EXPECT_EQ(anim->get_integer("manos"), 2);
    EXPECT_FALSE(running("Manos"));
    ASSERT_TRUE(step_until([&] { return state() == "Atacar"; }, 60 * 10));
    EXPECT_LE(doc->player_distance(), 2.0f + 1e-3f);

    std::vector<int> pulses;
    std::vector<float> at;
    std::vector<float> hits, hit_at;
    float vida = mo->vida;
    int prev = 0;
    for (int f = 0; f < 60 * 60 && kill->fatalidades == 0; ++f) {
        step();
        const int a = anim->get_integer("attack");
        if (a != 0 && prev == 0) {
            pulses.push_back(a);
            at.push_back(engine::Time::time());
        }
        prev = a;
        if (mo->vida > vida + 1.0f) {  // a hit; between hits the player recovers half of it
            hits.push_back(mo->vida - vida);
            hit_at.push_back(engine::Time::time());
        }
        vida = mo->vida;
    }
    ASSERT_EQ(kill->fatalidades, 1) << "the cut hit hands over to the fatality";
    ASSERT_GE(pulses.size(), 5u);
    for (std::size_t k = 1; k < pulses.size(); ++k) {
        EXPECT_NE(pulses[k], pulses[k - 1]) << "the two attacks alternate";
        // A hit event holds the next attack off for 2 s (the attack's own 3 s start earlier).
        for (float h : hit_at)
            if (h < at[k]) { EXPECT_GE(at[k] - h, 2.0f - 0.02f); }
    }
    // Difficulty 1: each base hit of 10 lands as 15; the last one is cut so the total stays at 80.
    ASSERT_GE(hits.size(), 3u);
    for (std::size_t k = 0; k + 1 < hits.size(); ++k) EXPECT_NEAR(hits[k], 15.0f, 0.3f);
    EXPECT_LT(hits.back(), 15.0f - 0.5f);
    EXPECT_LE(vida, 80.0f + 1e-3f);
    EXPECT_GT(vida, 79.0f - 0.3f);
    EXPECT_EQ(doc->states().running(*doc), 0);
    EXPECT_FALSE(doc->useIkBody);
    // A second lethal hit while the fatality runs does nothing, even in a frame the player is free.
    const float at_fatality = mo->vida;
    const bool busy = ctl->haciendo;
    ctl->haciendo = false;
    anim->set_float("angulo", 0.0f);
    ASSERT_TRUE(doc->player_distance() <= 2.3f && doc->RemainingDistance() <= 2.3f) << "in reach";
    doc->PlayerDamage1(10);
    doc->PlayerDamage(10);
    ctl->haciendo = busy;
    EXPECT_EQ(kill->fatalidades, 1);
    EXPECT_FLOAT_EQ(mo->vida, at_fatality);
    // The body's look-at fades out at the lethal hit's rate: from its top of 0.259 at 0.5 a second.
    ASSERT_GT(doc->comandoIk->body_weight, 0.2f);
    run_for(0.3f);
    EXPECT_GT(doc->comandoIk->body_weight, 0.0f);
    run_for(0.3f);
    EXPECT_FLOAT_EQ(doc->comandoIk->body_weight, 0.0f);
    EXPECT_EQ(kill->fatalidades, 1);
    EXPECT_LE(mo->vida, at_fatality);
}

TEST_F(DoctorStates, ALethalHitEndsTheInspectionAndTheHoldingStateToo) {
    const char* states[] = {"Revisar", "Interactuando"};
    for (const char* st : states) {
        SCOPED_TRACE(st);
        const int before = kill->fatalidades;
        face_off();
        put_doctor({-0.6f, 0, 1.5f}, 90);  // in reach of the inspection's short stop
        doc->states().stop_all(*doc);
        doc->jugadorInvisible = true;  // so the inspection does not turn into a chase
        engine::Object& punto = world->create_object("Punto");
        punto.transform().set_position({3.0f, 0, 7.0f});
        doc->posRevisar = engine::Ref<engine::Object>(&punto);
        doc->controlRopero = engine::Ref<game::hide>(ropero);  // it stays until it gets there
        doc->haciendo = std::string(st) == "Interactuando";
        step();
        doc->start_routine(st, engine::Value(st == std::string("Revisar") ? 0 : 7));
        step();
        ASSERT_EQ(state(), st);
        agent->reset_path();  // standing at the player: the remaining path is nothing
        anim->set_float("angulo", 0.0f);
        mo->vida = 80.0f;
        doc->PlayerDamage1(10);
        ASSERT_EQ(kill->fatalidades, before + 1);
        step();
        EXPECT_EQ(doc->states().running(*doc), 0);
        doc->Reset(find("1"));
        doc->jugadorInvisible = false;
        ctl->Reset();
        step();
    }
}

struct HitCase {
    int dificultad;
    float base, vida;
    float lands;
    bool lethal;
};

TEST_F(DoctorStates, TheHitIsScaledByDifficultyAndCutInWholeStepsSoTheTotalStaysAtEighty) {
    const HitCase cases[] = {
        {2, 10, 60, 20, true},  {0, 10, 70, 10, false}, {0, 10, 80, 0, true}, {0, 0.5f, 79.6f, -0.5f, true},
        {1, 10, 0, 15, false},  {3, 10, 0, 10, false},  {1, 10, 70, 10, true},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "difficulty " << c.dificultad << " base " << c.base << " at " << c.vida);
        float d = game::Doctor::scaled_damage(c.base, c.dificultad);
        const bool lethal = game::Doctor::cut_damage(d, c.vida);
        EXPECT_NEAR(d, c.lands, 1e-4f);
        EXPECT_EQ(lethal, c.lethal);
    }
    // In the room: difficulty 2, damage 60, a hit in reach lands 20 and starts the fatality.
    difficulty(2);
    face_off();
    ASSERT_TRUE(step_until([&] { return state() == "Atacar"; }, 60 * 10));
    doc->states().stop_all(*doc);  // the next pulse must not land first
    anim->set_float("angulo", 0.0f);
    mo->vida = 60.0f;
    doc->PlayerDamage1(10);
    EXPECT_NEAR(mo->vida, 80.0f, 1e-4f);
    EXPECT_EQ(kill->fatalidades, 1);
}

TEST_F(DoctorStates, AHitOnABusyPlayerOrFromOutOfReachOnlyDelaysTheNextAttack) {
    difficulty(1);
    face_off();
    ASSERT_TRUE(step_until([&] { return state() == "Atacar"; }, 60 * 10));
    doc->states().stop_all(*doc);
    anim->set_float("angulo", 0.0f);
    step();
    const float vida = mo->vida;
    ctl->haciendo = true;
    doc->PlayerDamage1(10);
    EXPECT_NEAR(doc->tiempoAtaque, engine::Time::time() + 2.0f, 1e-3f);
    doc->PlayerDamage(10);
    run_for(0.5f);
    EXPECT_FLOAT_EQ(mo->vida, vida);
    ctl->haciendo = false;
    // The timed hit tests the player once, before its waits: busy later, the hit still lands.
    ASSERT_TRUE(anim->get_bool("atacar"));
    doc->PlayerDamage(10);
    EXPECT_NE(find("GeneralSound"), nullptr) << "the swing's whoosh at once";
    step();
    ctl->haciendo = true;
    run_for(0.15f);
    EXPECT_NE(find("AudioClickAtPoint"), nullptr) << "the impact 0.1 s later, in reach";
    run_for(0.35f);
    EXPECT_GT(mo->vida, vida + 10.0f);
    ctl->haciendo = false;
    run_for(3.0f);  // the player recovers half of it
    const float after = mo->vida;

    // Facing away past 1.1 rad: no damage.
    anim->set_float("angulo", 1.2f);
    doc->PlayerDamage1(10);
    step();
    EXPECT_LE(mo->vida, after);

    // No path at all reads as 0 remaining: the straight distance still keeps a far player safe.
    anim->set_float("angulo", 0.0f);
    place({2.0f, 0, 1.5f}, 270, 2);
    agent->reset_path();
    ASSERT_FLOAT_EQ(doc->RemainingDistance(), 0.0f);
    ASSERT_GT(doc->player_distance(), 2.3f);
    doc->PlayerDamage1(10);
    step();
    EXPECT_LE(mo->vida, after) << "never a strike through a wall along a short or missing path";
}

TEST_F(DoctorStates, APlayerOutOfSightIsSearchedForThenTheDoctorRests) {
    difficulty(0);  // no hiding place is ever chosen
    put_doctor({-4.0f, 0, 1.5f}, 90);
    place({-2.0f, 0, 1.5f}, 270, 2);
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 120));
    doc->jugadorInvisible = true;  // out of sight, not hidden
    const float t0 = engine::Time::time();
    ASSERT_TRUE(step_until([&] { return state() == "Buscar"; }, 60 * 5));
    EXPECT_NEAR(engine::Time::time() - t0, 2.0f, 0.1f) << "2 s without sight";
    EXPECT_TRUE(doc->buscandoAlJugador);
    EXPECT_FALSE(doc->agresivo);
    engine::Object* last = doc->lastPositionTarget.get();
    EXPECT_NEAR(last->transform().position().y, pos().y + 2.0f, 0.3f) << "raised 2 m";
    EXPECT_LT(engine::vec::horizontal_distance(last->transform().position(), pos()), 0.5f) << "where the player is";
    doc->jugadorInvisible = false;
    player_away();
    EXPECT_FLOAT_EQ(agent->stopping_distance, 1.7f);
    EXPECT_FLOAT_EQ(agent->speed, 0.73f);
    EXPECT_FLOAT_EQ(chase->velocidad, 0.4f);
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 40));
    EXPECT_FALSE(doc->buscandoAlJugador);
    EXPECT_FALSE(doc->revisar);
    EXPECT_FALSE(doc->controlRopero);
}

TEST_F(DoctorStates, AnInspectionWithoutAPointOrAPlaceEndsAtOnceAndPutsItsMarkerBack) {
    player_away();
    // A request without a point is dropped: patrol to a random waypoint, no second request.
    doc->revisar = true;
    step_until([&] { return state() != "Patrullar" || !doc->revisar; }, 5);
    EXPECT_FALSE(doc->revisar);
    EXPECT_EQ(state(), "Patrullar");

    // A point without a hiding place: raised while walking there, back where it stood after.
    engine::Object& punto = world->create_object("Punto");
    punto.transform().set_position({3.0f, 0, 7.0f});
    doc->posRevisar = engine::Ref<engine::Object>(&punto);
    doc->revisar = true;
    ASSERT_TRUE(step_until([&] { return state() == "Revisar"; }, 5));
    EXPECT_FALSE(doc->revisar) << "the request is taken";
    EXPECT_EQ(doc->posRevisar.get(), &punto) << "the point is kept while the inspection runs";
    ASSERT_TRUE(step_until([&] { return state() != "Revisar"; }, 5));
    EXPECT_EQ(state(), "Patrullar");
    EXPECT_FALSE(doc->posRevisar) << "and let go when it ends";
    EXPECT_EQ(punto.transform().position(), Vec3(3.0f, 0, 7.0f)) << "put back when the inspection ends";

    // Held up by an action, the point waits for the resume; a reset in the meantime ends it there.
    doc->controlRopero = engine::Ref<game::hide>(ropero);  // so the inspection stays on its way
    doc->posRevisar = engine::Ref<engine::Object>(&punto);
    doc->revisar = true;
    ASSERT_TRUE(step_until([&] { return state() == "Revisar"; }, 5));
    doc->haciendo = true;
    ASSERT_TRUE(step_until([&] { return state() == "Interactuando"; }, 5));
    EXPECT_EQ(doc->posRevisar.get(), &punto);
    doc->Reset(find("1"));
    step();
    EXPECT_FALSE(doc->posRevisar);
    EXPECT_EQ(state(), "Patrullar");
}

TEST_F(DoctorStates, AHiddenPlayerEndsTheChaseInAnInspectionThatFindsNothingToInspect) {
    face_off();
    ASSERT_TRUE(step_until([&] { return state() == "Perseguir"; }, 120));
    ctl->escondido = true;
    ASSERT_TRUE(step_until([&] { return state() != "Perseguir"; }, 5));
    EXPECT_EQ(state(), "Patrullar") << "no point to inspect: it patrols on";
    EXPECT_FALSE(doc->agresivo);
    ctl->escondido = false;
}

TEST_F(DoctorStates, RestingTheDoctorTurnsItsHeadByMinusFourToThree) {
    player_away();
    std::set<int> turns;
    int pulses = 0;
    // Long frames: a head turn every 4 to 5 s of rest is a pulse every 16 to 20 frames.
    for (int f = 0; f < 3000; ++f) {
        if (state() != "Reposar") {
            doc->states().stop_all(*doc);
            step();
            doc->start_routine("Reposar");
        }
        step(1, 0.25f);
        const int t = anim->get_integer("Turn");
        if (t == 0) continue;
        ++pulses;
        turns.insert(t);
        step(1, 0.25f);  // the pulse is over
    }
    ASSERT_GE(pulses, 100);
    EXPECT_EQ(*turns.begin(), -4);
    EXPECT_EQ(*turns.rbegin(), 3) << "the upper bound of the draw is left out";
}

TEST_F(DoctorStates, TheRestAndTheHalfwayStopAreNotAggressive) {
    player_away();
    for (const char* st : {"Reposar", "ReposarRelampago"}) {
        SCOPED_TRACE(st);
        doc->states().stop_all(*doc);
        step();
        doc->agresivo = true;  // as a chase leaves it
        doc->start_routine(st);
        step();
        ASSERT_EQ(state(), st);
        EXPECT_FALSE(doc->agresivo);
    }
}

TEST_F(DoctorStates, TheHoldingStateResumesTheStateOfItsReturnCode) {
    player_away();
    const struct {
        int code;
        const char* resumes;
    } cases[] = {{1, "Patrullar"}, {2, "Reposar"}, {3, "ReposarRelampago"}, {4, "Perseguir"},
                 {5, "Perseguir"},  // the attack, which gives way at once with nobody in reach
                 {6, "Buscar"},
                 {7, "Patrullar"}};  // the inspection with 1, which leaves at once

    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        doc->states().stop_all(*doc);
        step();
        doc->haciendo = true;
        doc->start_routine("Interactuando", engine::Value(c.code));
        run_for(0.3f);
        EXPECT_TRUE(anim->get_bool("forzarIdle"));
        EXPECT_FALSE(doc->useIkBody);
        EXPECT_TRUE(agent->is_stopped());
        doc->haciendo = false;
        step();
        EXPECT_FALSE(anim->get_bool("forzarIdle"));
        EXPECT_TRUE(doc->useIkHead);
        EXPECT_FLOAT_EQ(doc->velocidadIk, 0.2f);
        EXPECT_EQ(doc->states().current(*doc), c.resumes);
    }
    // A state that finds the Doctor busy hands over with its own code.
    doc->states().stop_all(*doc);
    step();
    doc->start_routine("Reposar");
    doc->haciendo = true;
    step();
    EXPECT_EQ(state(), "Interactuando");
    doc->haciendo = false;
    step();
    EXPECT_EQ(state(), "Reposar");
}

TEST_F(DoctorStates, ResetDuringADoorActionGivesEverythingBackAndPatrols) {
    player_away();
    game::Door1* d = door("Interior");
    engine::Object* hinge = find("PuertaInterior");
    put_doctor(hinge->transform().position() + Vec3(0.75f, 0, 1.6f), 180);
    doc->Puerta = engine::Ref<game::Door1>(d);
    doc->PuertaObj = engine::Ref<engine::Object>(&hinge->transform().find("LadoPuerta")->object());
    doc->PuertaInteractuar();
    run_for(0.5f);
    ASSERT_TRUE(doc->haciendo);
    ASSERT_EQ(d->object().tag(), "Untagged");
    doc->velocidadTransicionMove = 0.08f;  // left by a chase's ramp
    doc->velocidadTurn = 0.07f;            // left by an attack
    doc->agresivo = true;
    doc->useIkBody = false;
    doc->velocidadIk = 0.5f;
    doc->arma->set_active(false);
    doc_obj->get_component<engine::CapsuleCollider>()->set_is_trigger(true);
    kill->blood->set_active(true);
    kill->groundIK->weight = 0.1f;
    int fired = 0;
    doc->eventos[0].add_listener([&](const engine::Value&) { ++fired; });

    engine::Object* wp = find("1");
    doc->Reset(wp);
    EXPECT_FALSE(doc->haciendo);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(doc->states().running(*doc), 1);
    EXPECT_EQ(state(), "Patrullar");
    EXPECT_LT(engine::vec::horizontal_distance(doc_pos(), wp->transform().position()), 0.3f);
    EXPECT_FLOAT_EQ(doc->velocidadTransicionMove, 0.25f) << "the configured damping comes back";
    EXPECT_FLOAT_EQ(doc->refVelocidadTransicionMove, 0.25f) << "never the reverse";
    EXPECT_FLOAT_EQ(doc->velocidadTurn, 0.2f);
    EXPECT_FLOAT_EQ(doc->refVelocidadTurn, 0.2f);
    EXPECT_FALSE(doc->agresivo);
    EXPECT_TRUE(doc->useIkBody);
    EXPECT_FLOAT_EQ(doc->velocidadIk, 0.1f);
    EXPECT_TRUE(doc->arma->active_self());
    EXPECT_FALSE(doc_obj->get_component<engine::CapsuleCollider>()->is_trigger());
    EXPECT_EQ(d->object().tag(), "Puerta") << "the door takes the player's ray back";
    EXPECT_FALSE(kill->blood->active_self());
    EXPECT_FLOAT_EQ(kill->groundIK->weight, 0.75f);
    EXPECT_TRUE(positioner->detener);
    EXPECT_TRUE(anim->get_current_state_info(0).is_name("idle") || anim->get_current_state_info(0).is_name("locomotion"));
    run_for(0.5f);
    EXPECT_EQ(doc->running_count("Manos"), 1);
    EXPECT_EQ(d->object().tag(), "Puerta") << "the door action did not go on";
    EXPECT_EQ(positioner->running_count("Mirar"), 0);
    EXPECT_FALSE(doc->haciendo);
}

TEST_F(DoctorStates, StopDoctor1FreezesThenLetsTheDoctorRest) {
    player_away();
    run_for(1.0f);
    doc->StopDoctor1(true);
    EXPECT_TRUE(anim->get_bool("forzarIdle"));
    EXPECT_FLOAT_EQ(anim->get_float("Forward"), 0.0f);
    EXPECT_TRUE(agent->is_stopped());
    EXPECT_EQ(state(), "Patrullar") << "the running state is left running";
    doc->StopDoctor1(false);
    EXPECT_FALSE(anim->get_bool("forzarIdle")) << "the freeze is undone";
    EXPECT_EQ(doc->states().running(*doc), 1);
    EXPECT_EQ(state(), "Reposar");
    step();
    EXPECT_EQ(doc->states().running(*doc), 1);
    EXPECT_EQ(doc->running_count("Reposar"), 1);
}

}  // namespace
