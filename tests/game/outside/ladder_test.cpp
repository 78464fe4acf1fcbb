// The fixed ladder through the player: on from the foot and from the head, up with the stick, off
// at either end, the exit clip by the climb phase, and the early stops that hold nothing.
#include "items/ladder.h"
#include "outside_fixture.h"

namespace {

using engine::Vec3;

// Puts the player on a ladder about three units high and follows the ways on and off, reading the
// body's "Escalera" integer: 4 on from the foot, 5 on from the head, 6 or 7 off at the foot, 8 off
// at the head. enterDown and enterUp tell PickUp which end is meant; exitDown and exitUp, together
// with the stick, let ExitLadder begin. Some tests set these flags by hand and others through
// trigger volumes. A climb borrows gravity, the ladder's collider, the buttons and the player's
// control, and the tests check that they are handed back.
class Ladder : public test::OutsideTest {
protected:
    void SetUp() override {
        OutsideTest::SetUp();
        base = pos();
        engine::Object& o = marker("Escalera", base + Vec3(0, 0, 2.0f));
        o.transform().set_local_scale({0.6f, 3.0f, 0.1f});
        col = &o.add_component<engine::BoxCollider>();
        ladder = &o.add_component<game::UsarEscalera>();
        ladder->jugador = engine::Ref<engine::Object>(jugador);
        ladder->control = engine::Ref<game::controlador>(ctl);
        ladder->Libreria = engine::Ref<game::libreria>(lib);
        ladder->colLadder = engine::Ref<engine::Collider>(col);
        // The order matters: index 0 is the stand at the foot, 1 the place where stepping off at
        // the foot ends, and 2 the head, level with the loft.
        ladder->pos = {R(marker("Pie", base + Vec3(0, 0, 1.0f))), R(marker("Bajada", base + Vec3(0, 0, 0.8f))),
                       R(marker("Cabeza", base + Vec3(0, 3.0f, 2.6f)))};
        ladder->tiempoPos = {1.0f, 1.0f, 1.0f};
        ladder->tiempoMirar = {1.0f, 1.0f, 1.0f};
        // The foot's point lies straight above the end of CurvaSubir: (0, 3, 1.6) minus (0, 0.3,
        // 1.6) has no sideways part, so the climb direction comes out as (0, 1, 0). The head's
        // point is below, and the direction is taken from it to the player, which again points up.
        ladder->posDireccion = {R(marker("DirAbajo", base + Vec3(0, 3.0f, 1.6f))),
                                R(marker("DirArriba", base + Vec3(0, -3.0f, 1.6f)))};
        ladder->curvasDown = {R(curve("CurvaSubir", base + Vec3(0, 0, 1.0f), base + Vec3(0, 0.3f, 1.6f)))};
        ladder->curvas = {R(curve("CurvaSalir", base + Vec3(0, 2.4f, 1.6f), base + Vec3(0, 3.0f, 2.6f)))};
        // The carrier starts where CurvaSalir starts, at height 2.4 on the ladder's line.
        ladder->path = R(marker("Carro", base + Vec3(0, 2.4f, 1.6f)));
        boton = &marker("BotonAgacharse", {});
        ladder->botones = {R(*boton)};
    }
    template <class T>
    static engine::Ref<T> R(T& o) { return engine::Ref<T>(&o); }

    // From the foot, the player stands by the ladder and presses it; returns once on it.
    void on_from_foot() {
        ladder->enterDown = true;
        ladder->PickUp();
        ASSERT_TRUE(step_until([&] { return mo->inLadder; }, 600)) << "never got on";
    }

    Vec3 base{0.0f};
    engine::BoxCollider* col = nullptr;
    game::UsarEscalera* ladder = nullptr;
    engine::Object* boton = nullptr;
};

TEST_F(Ladder, TheEndVolumesMakeItUsableAndTellWhichEnd) {
    auto& abajo = volume<game::triggerEnterLadderDown>("PieVolumen", pos() + Vec3(0, 0.5f, 0), {1, 1, 1});
    abajo.usarEscalera = engine::Ref<game::UsarEscalera>(ladder);
    step(5);
    EXPECT_TRUE(ladder->enterDown);
    EXPECT_TRUE(ctl->escaleraDisponible);
    EXPECT_FALSE(ladder->enterUp);
    // Four units back is well outside a box of size 1, so both the end flag and the availability
    // must drop again.
    place(pos() + Vec3(0, 0, -4.0f));
    EXPECT_FALSE(ladder->enterDown);
    EXPECT_FALSE(ctl->escaleraDisponible);
}

TEST_F(Ladder, OnFromTheFootUpWithTheStickAndOffAtTheHead) {
    on_from_foot();
    EXPECT_EQ(body->get_integer("Escalera"), 4);
    EXPECT_TRUE(mo->noGravedad);
    EXPECT_TRUE(col->is_trigger()) << "the ladder is passable while in use";
    EXPECT_NEAR(mo->direccion.y, 1.0f, 1e-3f) << "the foot's direction point is straight above";
    EXPECT_FALSE(boton->active_self()) << "buttons hidden on the ladder";
    EXPECT_TRUE(cm->forceToLook);
    EXPECT_TRUE(ctl->haciendo);

    float y0 = pos().y;
    key("w", true);
    run_for(1.0f);
    EXPECT_GT(pos().y, y0 + 0.5f) << "the stick climbs";
    EXPECT_NE(ctl->ladderValue, 5.0f) << "the climb cycle turns";

    // The key is let go and a frame passes before position1 is written by hand, so the release
    // does not overwrite it. The check after the next step confirms that the value survived.
    key("w", false);
    step();
    joy->position1 = {0.0f, 1.0f};
    engine::Object& loft = marker("Altillo", base + Vec3(0, 2.9f, 3.4f));
    // Centre 2.9 and thickness 0.2 put the top at 3.0, the height of the head marker, and z from
    // 2.4 to 4.4 covers the marker at 2.6.
    loft.transform().set_local_scale({2.0f, 0.2f, 2.0f});
    loft.add_component<engine::BoxCollider>();
    // The volume is placed around the player where he is now, so the test need not climb the whole
    // ladder. With abajo false it sets exitUp.
    auto& salida = volume<game::triggerExitLadder>("SalidaArriba", pos(), {2, 2, 2});
    salida.usarEscalera = engine::Ref<game::UsarEscalera>(ladder);
    salida.abajo = false;
    step();
    EXPECT_TRUE(ladder->exitUp) << "in the head exit volume";
    EXPECT_EQ(joy->position1.y, 1.0f);
    ASSERT_TRUE(step_until([&] { return !mo->inLadder; }, 60)) << "the stick up at the head exit leaves";
    joy->position1 = {0.0f, 0.0f};
    EXPECT_EQ(body->get_integer("Escalera"), 8);
    // The look over the top: up, down onto the loft, then level, each held a while.
    const float left = engine::Time::time();
    std::vector<std::pair<float, float>> looks;  // (time, pitch)
    for (int f = 0; f < 90; ++f) {
        // Adds an entry only when the pitch changes, so a held look gives one entry with its
        // starting time. Reading before the step catches the pitch set at the moment of leaving.
        if (looks.empty() || looks.back().second != cm->lookY) looks.emplace_back(engine::Time::time() - left, cm->lookY);
        step();
    }
    std::vector<float> pitches;
    for (const auto& l : looks) pitches.push_back(l.second);
    EXPECT_EQ(pitches, (std::vector<float>{-15.0f, 70.0f, 55.0f, 20.0f}));
    // Guards the indexing: with a different number of looks the comparison above has already
    // failed, and looks[3] might not exist.
    if (looks.size() == 4) {
        EXPECT_NEAR(looks[1].first, 0.3f, 0.04f);
        EXPECT_NEAR(looks[2].first, 0.7f, 0.04f);
        EXPECT_NEAR(looks[3].first, 1.2f, 0.04f);
    }
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 900));
    EXPECT_FALSE(mo->noGravedad);
    EXPECT_FALSE(col->is_trigger()) << "solid again";
    EXPECT_TRUE(boton->active_self()) << "buttons back";
    EXPECT_NEAR(pos().y, base.y + 3.0f, 0.3f) << "stepped off onto the loft";
}

TEST_F(Ladder, TheClimbWaitsForTheBodyAtRestThenStartsAtOnce) {
    body->set_integer("accion", 1);  // the body in another action's pose
    ladder->enterDown = true;
    ladder->PickUp();
    run_for(2.0f);
    // With the approach finished, the body's pose is what still holds the climb back, so the zero
    // below can be put down to it.
    ASSERT_TRUE(lib->posicionar->listo) << "the approach is over";
    EXPECT_FALSE(body->get_current_state_info(0).is_name("Reposo"));
    EXPECT_EQ(body->get_integer("Escalera"), 0) << "no climb before the body is at rest";
    EXPECT_FALSE(mo->noGravedad);
    body->set_integer("accion", 0);
    ASSERT_TRUE(step_until([&] { return body->get_current_state_info(0).is_name("Reposo"); }, 120));
    int frames = 0;
    while (body->get_integer("Escalera") != 4 && frames < 30) {
        step();
        ++frames;
    }
    // Counted from the first frame in Reposo; a further 0.1 s wait would take several frames and
    // fail here.
    EXPECT_LE(frames, 1) << "the hand was free: no tenth of a second more";
}

TEST_F(Ladder, OnFromTheHeadRidingTheCarrierFacingDown) {
    ladder->enterUp = true;
    ladder->PickUp();
    // "Escalera" turns 5 when the ride begins and inLadder follows later, so the two are awaited
    // separately and in this order.
    ASSERT_TRUE(step_until([&] { return body->get_integer("Escalera") == 5; }, 600));
    EXPECT_FALSE(mo->inLadder) << "on the carrier for 2.7 s first";
    ASSERT_TRUE(step_until([&] { return mo->inLadder; }, 200));
    EXPECT_NEAR(ctl->ladderValue, 0.0f, 1e-3f);
    EXPECT_GT(mo->direccion.y, 0.9f) << "from the point below the head to the player: up the ladder";
}

TEST_F(Ladder, BothEndsSetTakesTheFoot) {
    // on_from_foot adds enterDown, so both ends are set when PickUp runs; 4 and not 5 shows that
    // the foot wins.
    ladder->enterUp = true;
    on_from_foot();
    EXPECT_EQ(body->get_integer("Escalera"), 4);
}

TEST_F(Ladder, TheFootExitPicksItsClipFromTheClimbPhase) {
    struct Case {
        float value;
        int clip;  // 0: waits
    };
    // Between 2.5 and 7.5 the clip is 6, as for 4; below or above that range it is 7, as for 1 and
    // 9. The two limits belong to neither side, so the exit waits for the phase to move on.
    const Case cases[] = {{4.0f, 6}, {1.0f, 7}, {9.0f, 7}, {2.5f, 0}, {7.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        mo->inLadder = true;
        ladder->exitDown = true;
        ctl->ladderValue = c.value;
        joy->position1 = {0.0f, -1.0f};
        body->set_integer("Escalera", 0);
        // The results are read without a step in between: the routine runs up to its first wait
        // inside this call.
        ladder->start_routine(ladder->ExitLadder(), "ExitLadder");
        if (c.clip == 0) {
            EXPECT_TRUE(mo->inLadder) << "exactly on 2.5 or 7.5 it tries again next frame";
            EXPECT_EQ(body->get_integer("Escalera"), 0);
            // Cleared before the next frame, so the waiting routine finds no exit to take and
            // cannot act on the next case's phase.
            ladder->exitDown = false;
            step();
            continue;
        }
        EXPECT_FALSE(mo->inLadder);
        EXPECT_EQ(body->get_integer("Escalera"), c.clip);
        // The step-off would go on moving the player over the following frames and disturb the
        // next case, so it is cut short once the clip is known.
        ladder->stop_routine("ExitDown");
        ladder->exitDown = false;
        joy->position1 = {0.0f, 0.0f};
        step();
    }
}

TEST_F(Ladder, OffAtTheFootEndsOnTheStepOffMarker) {
    on_from_foot();
    ladder->exitDown = true;
    ctl->ladderValue = 4.0f;
    joy->position1 = {0.0f, -1.0f};
    ladder->start_routine(ladder->ExitLadder(), "ExitLadder");
    // The exit has been decided inside start_routine, so the stick can be centred without calling
    // it off.
    joy->position1 = {0.0f, 0.0f};
    EXPECT_EQ(body->get_integer("Escalera"), 6);
    // Stepping off: the stick stays free and the footsteps play off the ground.
    step(5);
    EXPECT_FALSE(joy->bloqueado);
    EXPECT_TRUE(ctl->pasos->forzarPasos);
    EXPECT_TRUE(cm->rotarCuerpo);
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 600));
    EXPECT_FALSE(ctl->pasos->forzarPasos);
    EXPECT_FALSE(cm->rotarCuerpo);
    Vec3 d = pos() - ladder->pos[1]->transform().position();
    // Height is left out: what matters is that the player ends over the marker on the ground
    // plane.
    EXPECT_LT(std::hypot(d.x, d.z), 0.1f);
    EXPECT_FALSE(mo->noGravedad);
    EXPECT_FALSE(col->is_trigger());
}

TEST_F(Ladder, PushingUpAtTheFootExitDoesNothing) {
    on_from_foot();
    ladder->exitDown = true;
    joy->position1 = {0.0f, 1.0f};
    // Started by hand at the foot exit with the stick up, which is the way to climb: the routine
    // must leave both inLadder and the clip as they were.
    ladder->start_routine(ladder->ExitLadder(), "ExitLadder");
    step(10);
    EXPECT_TRUE(mo->inLadder);
    EXPECT_EQ(body->get_integer("Escalera"), 4);
}

TEST_F(Ladder, AnExitReachedFromTheFloorWaitsUntilThePlayerIsOnTheLadder) {
    auto& salida = volume<game::triggerExitLadder>("SalidaAbajo", pos() + Vec3(0, 0.5f, 0), {2, 2, 2});
    salida.usarEscalera = engine::Ref<game::UsarEscalera>(ladder);
    salida.abajo = true;
    joy->position1 = {0.0f, -1.0f};
    step(10);
    EXPECT_TRUE(ladder->exitDown);
    EXPECT_FALSE(ctl->haciendo) << "nothing starts off the ladder";
    // The phase is set before inLadder, because the exit may begin on the next frame and picks its
    // clip from it: 4 gives clip 6. The player has not moved in or out of the volume since, so the
    // start cannot depend on a fresh entry.
    ctl->ladderValue = 4.0f;
    mo->inLadder = true;
    step(3);
    EXPECT_FALSE(mo->inLadder) << "on the ladder inside the volume, the exit starts";
    EXPECT_EQ(body->get_integer("Escalera"), 6);
}

// An attempt that cannot go on must not leave the player frozen or the ladder passable.
TEST_F(Ladder, TheEarlyStopsUndoThePreparation) {
    for (bool on_ladder : {true, false}) {
        SCOPED_TRACE(on_ladder ? "already on a ladder" : "neither end");
        ladder->enEscalera = on_ladder;
        ladder->enterDown = on_ladder;
        // Crouching gives PickUp a reason to force the player to stand, so the forceToStand check
        // has something to undo. No frame runs before the checks: the undoing must happen within
        // the call itself.
        bt->crouch = true;
        ladder->PickUp();
        EXPECT_FALSE(body->get_bool("forceIdle"));
        EXPECT_FALSE(bt->forceToStand);
        EXPECT_FALSE(col->is_trigger());
        EXPECT_FALSE(ladder->usabaMano);
        EXPECT_FALSE(ctl->haciendo);
        bt->crouch = false;
        step(5);
    }
}

TEST_F(Ladder, ASecondPartForwardsThePress) {
    auto& parte = marker("Peldanos", base).add_component<game::ConectToUsarEscalera>();
    parte.usarEscalera = engine::Ref<game::UsarEscalera>(ladder);
    ladder->enterDown = true;
    parte.object().send_message("PickUp");
    // These two are part of the preparation that an early stop takes back, so finding them set
    // shows the press arrived and was accepted.
    EXPECT_TRUE(body->get_bool("forceIdle"));
    EXPECT_TRUE(col->is_trigger());
}

}  // namespace
