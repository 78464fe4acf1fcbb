// Hiding in the wardrobe, the Doctor dragging the player out after seeing him climb in, looking into
// an empty wardrobe, the search's choice of places with odds by difficulty, and the hidden sounds.
#include "house_fixture.h"

#include "enemies/game_over.h"
#include "engine/core/log.h"
#include "engine/physics/collider.h"
#include "items/candle.h"

namespace {

using engine::Vec3;
using test::HouseTest;

// Gives the tests short names for the wardrobe's parts. By their use below, marker 0 is where the
// player steps up, 2 where the Doctor stands for the drag-out, 3 where it looks in and 4 the
// target of an inspection; Path[0] is inside and Path[1] outside.
class Hiding : public HouseTest {
protected:
    engine::Object* exit_button() { return ropero->botExit.get(); }
    engine::Object* front() { return ropero->colider.get(); }
    game::CheckHidePlace* search() { return doc_obj->get_component<game::CheckHidePlace>(); }
    Vec3 in_front() const { return ropero->marker(0)->transform().position(); }
    // The Doctor out of the way and not patrolling.
    void doctor_away() {
        doc->states().stop_all(*doc);
        put_doctor({3.5f, 0, -6.0f}, 0);
        step();
    }
};

TEST_F(Hiding, ClimbingInHidesThePlayerUntilTheExitButton) {
    doctor_away();
    place(in_front(), 0, 10);
    engine::Object* accion = ropero->botones[3].get();
    ASSERT_TRUE(accion->active_self());
    ropero->Interactuar();
    ASSERT_TRUE(step_until([&] { return ropero->running_count("Enter") > 0; }, 60 * 5));
    // Timed from the start of Enter, which follows the walk to the wardrobe, so the length of that
    // walk does not count.
    const float t0 = engine::Time::time();
    EXPECT_FALSE(front()->active_self()) << "the front is away while climbing in";
    EXPECT_FALSE(accion->active_self());
    step();
    EXPECT_EQ(body->get_integer("accion"), 1);
    ASSERT_TRUE(step_until([&] { return ctl->escondido; }, 60 * 4));
    EXPECT_NEAR(engine::Time::time() - t0, 2.4f, 0.1f) << "hidden at the fourth step";
    // enter is true while the wardrobe is free to climb into, false once the player is hidden, and
    // true again within two frames of the exit press.
    EXPECT_FALSE(ropero->enter);
    EXPECT_TRUE(exit_button()->active_self());
    EXPECT_LT(engine::vec::horizontal_distance(pos(), ropero->Path[0]->transform().position()), 0.2f) << "inside";

    // Hidden: never seen, even with the Doctor right in front.
    put_doctor(in_front() + Vec3(0, 0, -1.0f), 0);
    // The Doctor is 1 m from the marker and faces the wardrobe, so neither distance nor direction
    // explains the answer; the hidden state does.
    EXPECT_FALSE(doc->canSeeTarget());
    doctor_away();

    run_for(1.0f);
    EXPECT_TRUE(ctl->escondido) << "until the button";
    exit_button()->get_component<game::botonRopero>()->BotonDown();
    // escondido clears within two frames of the press, before the climb out is over; the front and
    // the buttons come back at its end.
    step(2);
    EXPECT_FALSE(ctl->escondido);
    EXPECT_TRUE(ropero->enter);
    EXPECT_FALSE(exit_button()->active_self());
    ASSERT_TRUE(step_until([&] { return front()->active_self(); }, 60 * 3));
    EXPECT_TRUE(accion->active_self()) << "the buttons come back";
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_LT(engine::vec::horizontal_distance(pos(), ropero->Path[1]->transform().position()), 0.3f) << "out";
}

TEST_F(Hiding, ADoctorThatSeesThePlayerClimbInDragsHimOut) {
    difficulty(1);
    put_doctor({-3.5f, 0, 5.8f}, 0);
    place(in_front(), 0, 2);
    ASSERT_TRUE(doc->canSeeTarget());
    ropero->Interactuar();
    ASSERT_TRUE(step_until([&] { return ropero->running_count("Enter") > 0; }, 60 * 5));
    EXPECT_EQ(doc->controlRopero.get(), ropero) << "it saw him climb in";
    EXPECT_TRUE(doc->revisar);
    EXPECT_EQ(doc->posRevisar.get(), ropero->marker(4));
    // The chase carries it into the inspection trigger, which fires the drag-out; that waits
    // until the player is hidden.
    ASSERT_TRUE(step_until([&] { return running("GetOutPlayer"); }, 60 * 10));
    EXPECT_TRUE(doc->haciendo);
    EXPECT_FALSE(ctl->escondido);
    // The drag-out is already running but must hold its pose until the player is hidden; begun
    // earlier, it would pull at a player still climbing in.
    EXPECT_EQ(anim->get_integer("accion"), 0);
    ASSERT_TRUE(step_until([&] { return ctl->escondido; }, 60 * 4));
    EXPECT_FALSE(doc->arma->active_self());
    // As a trigger the capsule no longer pushes other bodies, so the Doctor can stand close to the
    // player during the drag. It is solid again at the end.
    EXPECT_TRUE(doc_obj->get_component<engine::CapsuleCollider>()->is_trigger());
    ASSERT_TRUE(step_until([&] { return anim->get_integer("accion") == 5; }, 60 * 6));
    EXPECT_EQ(body->get_integer("accion"), 13);
    // A tolerance of 1 mm, against 0.12 m for the look inside: the Doctor's pose 5 and the
    // player's 13 are played as a pair, so it must stand on the marker itself.
    EXPECT_LT(engine::vec::horizontal_distance(doc_pos(), ropero->marker(2)->transform().position()), 1e-3f);
    EXPECT_FALSE(exit_button()->active_self());
    float vida = mo->vida, jump = 0;
    ASSERT_TRUE(step_until([&] {
        // Takes the largest rise between two frames, so slow changes of vida around the hit do not
        // count: 10, 50, 49.9 gives 40, where end minus start would give 39.9.
        if (mo->vida - vida > jump) jump = mo->vida - vida;
        vida = mo->vida;
        return !doc->haciendo;
    }, 60 * 8));
    EXPECT_NEAR(jump, 40.0f, 0.2f) << "dragged out: 40";
    EXPECT_TRUE(ropero->enter);
    EXPECT_FALSE(ctl->escondido);
    EXPECT_FALSE(doc->controlRopero);
    EXPECT_FALSE(doc->posRevisar);
    EXPECT_TRUE(doc->arma->active_self());
    EXPECT_FALSE(doc_obj->get_component<engine::CapsuleCollider>()->is_trigger());
    EXPECT_EQ(anim->get_integer("accion"), 0);
    EXPECT_TRUE(chase->audioSource->is_playing()) << "the chase music with the drag-out";
    // The drag carried the player out: in front of the wardrobe, not behind its front panel.
    const float front_z = front()->transform().position().z;
    EXPECT_LT(pos().z, front_z - 0.3f) << "outside the wardrobe";
    EXPECT_TRUE(front()->active_self());
}

TEST_F(Hiding, ADragOutThatTakesTheDamageToAHundredEndsInTheGameOver) {
    difficulty(1);
    auto* dead = find("ControlMuerte")->get_component<game::ManageDead>();
    ASSERT_NE(dead, nullptr);
    put_doctor({-3.5f, 0, 5.8f}, 0);
    place(in_front(), 0, 2);
    ropero->Interactuar();
    ASSERT_TRUE(step_until([&] { return running("GetOutPlayer"); }, 60 * 15));
    ASSERT_TRUE(step_until([&] { return anim->get_integer("accion") == 5; }, 60 * 10));
    // The drag-out adds 40, so 60 + 40 reaches the lethal 100. The value is set after pose 5 has
    // begun and before the damage lands.
    mo->vida = 60.0f;
    ASSERT_TRUE(step_until([&] { return mo->vida >= 100.0f || dead->reviviendo; }, 60 * 4));
    EXPECT_TRUE(dead->reviviendo) << "the lethal drag-out hands over to the game over";
    // The routine must stop here: left running, it would go on moving bodies that the revive puts
    // elsewhere.
    EXPECT_FALSE(running("GetOutPlayer"));
    ASSERT_TRUE(step_until([&] { return dead->revividos == 1; }, 60 * 3));
    EXPECT_EQ(mo->vida, 0.0f);
    EXPECT_FALSE(mo->muerto);
    // A player revived with escondido still set would be invisible to the Doctor.
    EXPECT_FALSE(ctl->escondido);
    EXPECT_FALSE(doc->controlRopero);
    EXPECT_LT(engine::vec::horizontal_distance(pos(), find("Reaparecer0")->transform().position()), 0.05f);
}

TEST_F(Hiding, AnEmptyWardrobeTheDoctorMeansToInspectIsOpenedAndLookedInto) {
    player_away();
    doc->states().stop_all(*doc);
    put_doctor({-3.5f, 0, 5.8f}, 0);
    step();
    // Sets by hand the three fields that a successful search fills in, so the inspection does not
    // depend on a roll. Reposar then sends the Doctor to the place.
    doc->controlRopero = engine::Ref<game::hide>(ropero);
    doc->posRevisar = engine::Ref<engine::Object>(ropero->marker(4));
    doc->revisar = true;
    doc->start_routine("Reposar");
    ASSERT_TRUE(step_until([&] { return running("HecharVistazo"); }, 60 * 15));
    ASSERT_TRUE(step_until([&] { return anim->get_integer("accion") == 4; }, 60 * 6));
    EXPECT_LT(engine::vec::horizontal_distance(doc_pos(), ropero->marker(3)->transform().position()), 0.12f);
    EXPECT_TRUE(ropero->animator_for_test(2)->get_current_state_info(0).is_name("search"));
    ASSERT_TRUE(step_until([&] { return anim->get_integer("accion") == 50; }, 60 * 3));
    ASSERT_TRUE(step_until([&] { return !doc->haciendo; }, 60 * 3));
    // The next inspection is sent to this same marker, so it must end exactly at its own position
    // again.
    EXPECT_EQ(ropero->marker(4)->transform().position(), ropero->posRef);
    EXPECT_FALSE(doc->controlRopero);
    step(2);
    EXPECT_EQ(state(), "Patrullar") << "back from the inspection, it leaves at once";
}

// The wardrobe is in room B: from room A the way there goes through the closed inner door.
TEST_F(Hiding, AnInspectionBehindAClosedDoorGoesOnToThePlaceOnceTheDoorIsOpen) {
    player_away();
    doc->states().stop_all(*doc);
    put_doctor({-1.0f, 0, 2.5f}, 0);
    step();
    game::Door1* interior = door("Interior");
    // Were the door open already, the walk would not pass through Interactuando and the waits
    // below would prove nothing.
    ASSERT_FALSE(interior->openDoor);
    doc->controlRopero = engine::Ref<game::hide>(ropero);
    doc->posRevisar = engine::Ref<engine::Object>(ropero->marker(4));
    doc->revisar = true;
    doc->start_routine("Reposar");
    ASSERT_TRUE(step_until([&] { return state() == "Revisar"; }, 5));
    ASSERT_TRUE(step_until([&] { return state() == "Interactuando"; }, 60 * 15)) << "the door on the way";
    EXPECT_EQ(doc->posRevisar.get(), ropero->marker(4)) << "kept for the resume";
    ASSERT_TRUE(step_until([&] { return state() != "Interactuando"; }, 60 * 15));
    EXPECT_TRUE(interior->openDoor);
    EXPECT_EQ(state(), "Revisar") << "the inspection resumes";
    ASSERT_TRUE(step_until([&] { return running("HecharVistazo"); }, 60 * 15)) << "and it looks in";
    ASSERT_TRUE(step_until([&] { return !doc->haciendo; }, 60 * 8));
    EXPECT_FALSE(doc->posRevisar);
    EXPECT_FALSE(doc->controlRopero);
    step(2);
    EXPECT_EQ(state(), "Patrullar");
    EXPECT_FALSE(doc->posRevisar) << "cleared when the inspection ends";
}

TEST_F(Hiding, TheSearchPicksAPlaceWithOddsByDifficulty) {
    const struct {
        int dificultad;
        double odds;
    } cases[] = {{0, 0.0}, {1, 3.0 / 11.0}, {2, 3.0 / 5.0}, {5, 3.0 / 5.0}};
    for (const auto& c : cases) {
        engine::Random::seed(1234);
        int hits = 0;
        const int n = 20000;
        for (int i = 0; i < n; ++i) hits += game::CheckHidePlace::roll(c.dificultad) ? 1 : 0;
        // For odds of 3/5 about 12000 of the 20000 rolls hit, and 0.015 allows 300 either way,
        // over four standard deviations. The fixed seed makes each run give the same count.
        EXPECT_NEAR(static_cast<double>(hits) / n, c.odds, 0.015) << "difficulty " << c.dificultad;
    }
}

TEST_F(Hiding, OnlyPlacesInRangeInTheOpenAndOnTheirLayerAreCandidates) {
    player_away();
    doc->states().stop_all(*doc);
    put_doctor({-2.0f, 0, 6.0f}, 0);
    step();
    game::CheckHidePlace* s = search();
    EXPECT_TRUE(s->Buscar());
    EXPECT_EQ(s->ListaControlRopero.size(), 1u);
    // The list is emptied by hand after a find, so the size checked next comes from one call of
    // Buscar.
    s->ListaControlRopero.clear();
    {
        // Every collider of a place in the sphere adds it: two colliders, two entries.
        auto& second = ropero->object().add_component<engine::BoxCollider>();
        second.set_is_trigger(true);
        // Buscar asks the physics scene, which does not know of a collider or transform changed
        // since the last step until it is synced.
        engine::Physics::sync_transforms();
        EXPECT_TRUE(s->Buscar());
        ASSERT_EQ(s->ListaControlRopero.size(), 2u);
        EXPECT_EQ(s->ListaControlRopero[0].get(), s->ListaControlRopero[1].get());
        s->ListaControlRopero.clear();
        world->destroy(second);
        step();
    }

    engine::Object* caja = find("CajaMueble");  // layer 11, moved in between
    const Vec3 was = caja->transform().position();
    // Halfway from the Doctor to the wardrobe and 0.2 m up, so that it cuts the line between them.
    // Its old position is put back afterwards, or the later search that expects a find would be
    // blocked too.
    caja->transform().set_position(doc_pos() + (ropero->transform().position() - doc_pos()) * 0.5f + Vec3(0, 0.2f, 0));
    engine::Physics::sync_transforms();
    EXPECT_FALSE(s->Buscar());
    caja->transform().set_position(was);
    engine::Physics::sync_transforms();

    ropero->NoWay(true);
    engine::Physics::sync_transforms();
    EXPECT_FALSE(s->Buscar()) << "a place on layer 0 is invisible to the search";
    ropero->NoWay(false);
    engine::Physics::sync_transforms();
    EXPECT_TRUE(s->Buscar());
    s->ListaControlRopero.clear();

    put_doctor({3.5f, 0, -6.0f}, 0);
    engine::Physics::sync_transforms();
    EXPECT_FALSE(s->Buscar()) << "out of range";

    // A collider named as a hiding place without one: skipped, with a line for the scene check.
    engine::Object& falso = world->create_object("ropero");
    // About 1.7 m from the Doctor, while the real wardrobe is out of range, so this object is the
    // one hiding place by name within reach.
    falso.set_layer(15);
    falso.transform().set_position(doc_pos() + Vec3(1, 1, 1));
    falso.add_component<engine::BoxCollider>();
    engine::Physics::sync_transforms();
    engine::log::clear_captured();
    EXPECT_FALSE(s->Buscar());
    EXPECT_TRUE(engine::log::contains("has no hide"));
}

TEST_F(Hiding, AChoiceHoldsTheNextForASecondAndAHalfAndAFailedRollDoesNot) {
    player_away();
    doc->states().stop_all(*doc);
    put_doctor({-2.0f, 0, 6.0f}, 0);
    step();
    game::CheckHidePlace* s = search();
    difficulty(2);
    // At 3 in 5 the chance that 50 tries in a row fail is about 10 to the power -20, so the limit
    // merely keeps a broken search from looping forever.
    int tries = 0;
    while (!doc->revisar && tries++ < 50) s->ShouldSearch();  // 3 in 5 a try
    ASSERT_TRUE(doc->revisar);
    EXPECT_EQ(doc->controlRopero.get(), ropero);
    EXPECT_EQ(doc->posRevisar.get(), ropero->marker(4));
    EXPECT_NEAR(s->timeDelay, engine::Time::time() + 1.5f, 1e-3f);
    // The place is dropped by hand, since holding one stops a search by itself. No time passes
    // during the 20 tries, so the delay alone has to refuse them.
    doc->controlRopero.reset();
    doc->revisar = false;
    for (int i = 0; i < 20; ++i) s->ShouldSearch();
    EXPECT_FALSE(doc->revisar) << "no other choice within 1.5 s";
    run_for(1.6f);
    difficulty(0);
    s->ShouldSearch();
    EXPECT_FALSE(doc->revisar);
    EXPECT_FLOAT_EQ(s->timeDelay, 0.0f) << "after a failed roll the next search may choose at once";
    difficulty(2);
    tries = 0;
    while (!doc->revisar && tries++ < 50) s->ShouldSearch();
    EXPECT_TRUE(doc->revisar);
    // Nothing while it already has a place, sees the player or is still searching for him.
    const float hold = s->timeDelay;
    run_for(1.6f);
    // The 1.5 s are over, so the place it holds is what must stop the search. An unchanged
    // timeDelay shows that no roll took place: a miss would write 0 and a hit a new time.
    s->ShouldSearch();
    EXPECT_FLOAT_EQ(s->timeDelay, hold);
}

TEST_F(Hiding, TheProximitySoundSwellsOnlyForADoctorCloseInFront) {
    doc->states().stop_all(*doc);
    place({-2.0f, 0, 7.0f}, 90, 5);  // facing +x
    auto* cerca = find("Cerca")->get_component<engine::AudioSource>();
    auto* respira = find("Respiracion")->get_component<engine::AudioSource>();
    put_doctor({0.0f, 0, 7.0f}, 270);  // 2 m in front
    // The breathing follows SoundOn alone; cerca also needs the Doctor in front and within 3 m.
    // Here it is at 2 m.
    ropero->SoundOn(true);
    run_for(1.0f);
    EXPECT_GT(respira->volume(), 0.3f);
    EXPECT_GT(cerca->volume(), 0.3f);
    put_doctor({-3.5f, 0, 7.0f}, 90);  // right behind
    // At 1.5 m the Doctor is closer than the 2 m that made the sound swell, so it is the direction
    // that silences it.
    run_for(1.5f);
    EXPECT_LT(cerca->volume(), 0.05f);
    put_doctor({1.5f, 0, 7.0f}, 270);  // in front but beyond 3 m
    run_for(1.0f);
    EXPECT_LT(cerca->volume(), 0.05f);
    ropero->SoundOn(false);
    run_for(1.0f);
    EXPECT_LT(respira->volume(), 0.05f);
    // The routine has to end after its fade and not run on silently.
    EXPECT_EQ(ropero->running_count("SoundControl"), 0);
}

TEST_F(Hiding, TheWardrobeCanBeUsedAgainOnceThePlayerIsOut) {
    doctor_away();
    // Three rounds, because a flag or pose left over from one climb out shows when the next climb
    // in starts.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        place(in_front(), 0, 10);
        ropero->Interactuar();
        ASSERT_TRUE(step_until([&] { return ctl->escondido; }, 60 * 8)) << "in again";
        exit_button()->get_component<game::botonRopero>()->BotonDown();
        ASSERT_TRUE(step_until([&] { return !ctl->haciendo && front()->active_self(); }, 60 * 4)) << "out again";
        EXPECT_EQ(body->get_integer("accion"), 0) << "the leaving pose is over";
        EXPECT_TRUE(step_until([&] { return body->get_current_state_info(0).is_name("Reposo"); }, 60))
            << "the body is back at rest";
        EXPECT_FALSE(body->get_bool("forceIdle"));
    }
}

// Into the wardrobe with the candle in hand: it is put away before climbing in, stays away while
// hidden, and the player comes out with the hand free and the candle button working.
class HidingCandle : public Hiding {
protected:
    game::VelaInventarioUpdate* candle() { return world->find("VelaInventario")->get_component<game::VelaInventarioUpdate>(); }
    // Returns once velaOn is set and mascara cleared, so the taking up is over and a test can act
    // on a candle held in the hand. A failed ASSERT in here ends this helper, not the calling
    // test.
    void light() {
        candle()->RecargarVela();
        candle()->handleVelaBoton();
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
        ASSERT_TRUE(ctl->manoDerechaEnUso);
    }
};

TEST_F(HidingCandle, TheCandleIsPutAwayBeforeClimbingInAndTheHandIsFreeAfterwards) {
    const struct {
        const char* name;
        bool blown;  // blown out for a moment when the action comes
    } cases[] = {{"lit", false}, {"blown out", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        doctor_away();
        place(in_front(), 0, 10);
        light();
        game::VelaInventarioUpdate* v = candle();
        if (c.blown) {
            v->handleSoplarVela(3.0f);
            step(5);
            // soplar is set while velaOn stays true: the flame is out but the candle is still in
            // the hand, so it has to be put away as well.
            ASSERT_TRUE(v->soplar && ctl->velaOn);
        }
        ropero->Interactuar();
        int free_at = -1, enter_at = -1, frame = 0;
        ASSERT_TRUE(step_until([&] {
            ++frame;
            if (free_at < 0 && !ctl->manoDerechaEnUso) free_at = frame;
            if (enter_at < 0 && ropero->running_count("Enter") > 0) enter_at = frame;
            return ctl->escondido;
        }, 60 * 8)) << "hidden: the put-away does not hold the climb up";
        EXPECT_FALSE(ctl->velaOn);
        EXPECT_FALSE(v->encendido);
        EXPECT_FALSE(v->soplar);
        // Checked before the difference: with free_at still -1, the next line would accept a climb
        // from frame 5 on.
        ASSERT_GE(free_at, 0);
        // Six frames are 0.1 s at 60 a second: a hand free at frame 40 allows Enter from frame 46.
        EXPECT_GE(enter_at, free_at + 6) << "the climb waits for the free hand, then 0.1 s more";
        EXPECT_FALSE(ropero->usabaMano);

        // While hidden the candle neither burns nor comes back; the blow's end changes nothing.
        float left = v->duracion;
        run_for(4.0f);
        EXPECT_FLOAT_EQ(v->duracion, left);
        EXPECT_FALSE(ctl->velaOn);
        EXPECT_FALSE(ctl->manoDerechaEnUso);
        // Either routine still alive could bring the candle back later, so both must have ended.
        EXPECT_EQ(v->running_count("VelaBoton") + v->running_count("SoplarVela"), 0);

        exit_button()->get_component<game::botonRopero>()->BotonDown();
        ASSERT_TRUE(step_until([&] { return !ctl->haciendo && front()->active_self(); }, 60 * 4)) << "out";
        step(30);
        EXPECT_FALSE(ctl->escondido);
        EXPECT_FALSE(ctl->manoDerechaEnUso) << "the hand comes out free";
        EXPECT_FALSE(ctl->velaOn) << "the candle stays away until asked for";
        EXPECT_FALSE(ctl->mascara);
        EXPECT_FALSE(body->get_bool("forceIdle"));

        // Nothing is left stuck: the candle button takes it up and lights it again.
        v->handleVelaBoton();
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300)) << "the candle lights again";
        // The second press puts the candle away, which leaves the hand free for the next case.
        v->handleVelaBoton();
        ASSERT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->manoDerechaEnUso && !ctl->mascara; }, 300));
    }
}

}  // namespace
