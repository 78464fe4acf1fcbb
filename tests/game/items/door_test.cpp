// The house door driven through the player: each first-half row from its condition, its second
// half from the scene's animation or hand-reach event, and the release.
#include "doors_fixture.h"

#include "engine/reflect/registry.h"
#include "shell/event_lists.h"

#include <functional>

namespace {

using engine::Vec3;
using game::Door1;
using test::DoorsTest;

// Drives a door as the player would and follows one action from start to release. pick_up() or the
// action key starts the first half: the door marks itself used, and the service walks the player
// to a marker and turns the camera. An animation event or hand reach then sends the second half,
// which moves the leaf, and the door's reset frees the player. Tests wait on conditions with
// step_until rather than on fixed times, and they set flags and animator directly when they need a
// door already open.
class Door : public DoorsTest {
protected:
    // The door's world centre (the leaf's middle) at floor height.
    Vec3 centre(Door1& d) { return d.object().transform().position() + Vec3(0.45f, 0.0f, 0.0f); }
    // The two flags and the animator's estado have to agree, since is_open() and the leaf's pose
    // are checked separately.
    void open_now(Door1& d) {
        d.openDoor = true;
        d.closeDoor = false;
        d.animDoor->set_integer("estado", 1);
    }
    // Steps until the door has released the player (at most `frames`).
    bool released(Door1& d, int frames = 600) {
        // All three are needed: the door no longer used, the player no longer busy and the second
        // half no longer running. The result is false when the frames run out.
        return step_until([&] { return !d.isUsed && !ctl->haciendo && !d.reproduciendoSegundaParte; }, frames);
    }
};

// One row of the first-half table: how to bring the door into the condition, where the player
// stands, and what the door must then choose.
struct RowCase {
    const char* name;
    const char* leaf;
    std::function<void(Door1&)> setup;  // door flags before the player stands anywhere
    Vec3 stand;                          // player's feet relative to the door centre
    float yaw;
    // Index into the door's pos, the place the player is walked to.
    int marker;
    // Index into angulos and tiempoPos, the camera angles and walk time. It is separate from
    // marker because they can differ: the inside rattle walks to marker 8 with entry 1.
    int entry;
    float pitch;
    const char* parameter;  // player animator parameter of the action, "" for none
    int value;
    std::function<void(Door1&)> check;  // end state
};

TEST_F(Door, EachFirstHalfRowFromItsCondition) {
    auto closed = [](Door1& d) {
        EXPECT_TRUE(d.is_closed());
        EXPECT_EQ(d.animDoor->get_integer("estado"), 0);
    };
    auto open = [](Door1& d) {
        EXPECT_TRUE(d.is_open());
        EXPECT_EQ(d.animDoor->get_integer("estado"), 1);
    };
    // Does what open_now() does, in a form the table can hold as a setup.
    auto opened = [](Door1& d) {
        d.openDoor = true;
        d.closeDoor = false;
        d.animDoor->set_integer("estado", 1);
    };
    // The callbacks look up scene objects when they run, not when the table is built. This matters
    // because each row rebuilds the room after the table exists.
    const RowCase cases[] = {
        {"key", "C", [&](Door1&) { find("Llave")->get_component<game::Eventos>()->Accion(); }, {0, 0, -1.4f}, 0,
         8, 8, 53, "PuertaEstado", 7,
         [&](Door1& d) {
             open(d);
             EXPECT_FALSE(d.isLock);
             EXPECT_FALSE(d.openKey);
         }},
        {"knock", "D", nullptr, {0, 0, -1.4f}, 0, 0, 0, 20, "tocarPuerta", 1,
         [&](Door1& d) {
             closed(d);
             EXPECT_EQ(d.cantidad2, 1);
             EXPECT_TRUE(d.knock) << "a door that only knocks keeps knocking";
             EXPECT_TRUE(find("Golpes")->active_self()) << "knockDoor fired";
             EXPECT_TRUE(find("MensajeKnock")->active_self());
         }},
        {"locked rattle outside", "C", nullptr, {0, 0, -1.4f}, 0, 1, 1, 50, "LockDoor", 2,
         [&](Door1& d) {
             closed(d);
             EXPECT_EQ(d.cantidad, 1);
             EXPECT_TRUE(find("MensajeLock")->active_self());
         }},
        {"locked rattle inside", "C", [](Door1& d) { d.DetectarLockPos(false); }, {0, 0, -1.4f}, 0, 8, 1, 50,
         "LockDoor", 3, closed},
        {"glass locked rattle", "B", [](Door1& d) { d.isLock = true; d.unlock = false; }, {0, 0, -1.4f}, 0, 1, 1, 50,
         "LockDoor", 1, closed},
        {"open outwards", "A", nullptr, {0, 0, -1.4f}, 0, 2, 2, 30, "PuertaEstado", 1, open},
        {"glass open outwards", "B", nullptr, {0, 0, -1.4f}, 0, 2, 2, 45, "", 0, open},
        {"close from outside", "A", opened, {0, 0, -1.4f}, 0, 3, 3, 40, "PuertaEstado", 2,
         [&](Door1& d) {
             closed(d);
             EXPECT_FALSE(d.accion);
             Vec3 pin = d.pos[7]->transform().position(), m3 = d.pos[3]->transform().position();
             EXPECT_NEAR(engine::vec::distance(pin, m3), 0.0f, 1e-4f) << "the pin goes back onto marker 3";
         }},
        {"close from inside", "A", opened, {0, 0, 2.6f}, 180, 5, 5, 55, "PuertaEstado", 4,
         [&](Door1& d) {
             closed(d);
             EXPECT_FALSE(d.colider[0]->is_trigger()) << "the leaf is solid again";
         }},
        {"close behind", "A", opened, {0, 0, 0.3f}, 180, 6, 6, 30, "PuertaEstado", 5, closed},
        {"open inwards", "A", nullptr, {0, 0, 1.1f}, 180, 4, 4, 50, "PuertaEstado", 3,
         [&](Door1& d) {
             open(d);
             EXPECT_FALSE(d.colider[0]->is_trigger());
         }},
    };
    for (const RowCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without it a door opened or a lock undone by one row would change the condition of the
        // next.
        SetUp();  // a fresh room per row
        Door1* d = door(c.leaf);
        ASSERT_NE(d, nullptr);
        if (c.setup) c.setup(*d);
        // Lets what the setup changed take effect before the player arrives.
        step(5);
        // stand is measured from the middle of the leaf: -1.4 with yaw 0 faces the door from
        // outside, 2.6 with yaw 180 faces it from inside.
        place(centre(*d) + c.stand, c.yaw, 15);
        pick_up(&d->object());
        EXPECT_TRUE(d->isUsed);
        EXPECT_TRUE(ctl->haciendo) << "the walk marks the player busy";
        // The walk's target, angles and time are checked straight after the pick-up, before any
        // step, so they show what the first half chose.
        EXPECT_EQ(service->pos.get(), d->pos[static_cast<std::size_t>(c.marker)].get());
        EXPECT_FLOAT_EQ(d->angulos[static_cast<std::size_t>(c.entry)].x, c.pitch);
        float marker_yaw = d->pos[static_cast<std::size_t>(c.marker)]->transform().euler_angles().y;
        EXPECT_LT(yaw_gap(d->angulos[static_cast<std::size_t>(c.entry)].y, marker_yaw), 0.01f);
        EXPECT_FLOAT_EQ(service->velocidadPos, d->tiempoPos[static_cast<std::size_t>(c.entry)]);

        // The act: the player's animator parameter once the walk is over.
        std::string p = c.parameter;
        // The sign that the walk is over differs by action. Glass opening sets no parameter, so
        // the service's own flags are used; the knock is a bool; the rest are integers compared
        // with the row's value.
        auto acted = [&] {
            if (p.empty()) return service->listo && !service->mirar;
            if (p == "tocarPuerta") return body->get_bool(p);
            return body->get_integer(p) == c.value;
        };
        ASSERT_TRUE(step_until(acted, 400));
        EXPECT_TRUE(service->listo);
        EXPECT_FALSE(service->mirar) << "the camera is released after the walk";
        EXPECT_NEAR(cm->lookY, c.pitch, 0.01f);
        EXPECT_LT(yaw_gap(cm->lookX, marker_yaw), 0.01f);
        // The parameter checks below come after the release, because the action's value must be
        // back at rest by then.
        ASSERT_TRUE(released(*d)) << "the second half ends with the door's reset";
        EXPECT_FALSE(ctl->haciendo);
        EXPECT_FALSE(joy->bloqueado);
        EXPECT_FALSE(body->get_bool("forceIdle"));
        if (!p.empty()) {
            if (p == "tocarPuerta")
                EXPECT_FALSE(body->get_bool(p));
            else
                EXPECT_EQ(body->get_integer(p), 0);
        }
        if (c.check) c.check(*d);
    }
}

TEST_F(Door, GlassOpeningTurnsTheCameraToMarker1) {
    Door1* d = door("B");
    place(centre(*d) + Vec3(0, 0, -1.4f), 0, 15);
    pick_up(&d->object());
    ASSERT_TRUE(step_until([&] { return d->reproduciendoSegundaParte; }, 400)) << "the hand reach sends the second half";
    // The walk ended at pitch 45, the value in the glass row of the table; the second half takes
    // the camera on to exactly 20.
    ASSERT_TRUE(step_until([&] { return cm->lookY == 20.0f; }, 60));
    EXPECT_LT(yaw_gap(cm->lookX, d->pos[1]->transform().euler_angles().y), 0.01f);
    EXPECT_FLOAT_EQ(cm->speedResetAngle, 0.1f);
    ASSERT_TRUE(released(*d));
    EXPECT_TRUE(d->is_open());
}

TEST_F(Door, LockedAndUnlockableDoesNothingAndFreesAtOnce) {
    Door1* d = door("C");
    d->unlock = true;  // isLock and unlock together
    place(centre(*d) + Vec3(0, 0, -1.4f), 0, 15);
    // Set beforehand so that the check below proves the call clears it, not that it was never set.
    ctl->haciendo = true;
    pick_up(&d->object());
    EXPECT_FALSE(d->isUsed);
    EXPECT_FALSE(ctl->haciendo);
    // The room is fresh, so a null target means no walk has been asked for at all.
    EXPECT_EQ(service->pos.get(), nullptr) << "no walk";
    step(30);
    EXPECT_TRUE(d->is_closed());
}

TEST_F(Door, RattleMessageAfterTheFirstThenEveryThird) {
    Door1* d = door("C");
    engine::Object* msg = d->mensajeLock.get();
    ASSERT_NE(msg, nullptr);
    place(centre(*d) + Vec3(0, 0, -1.4f), 0, 15);
    // One entry per rattle: the message comes on the first and the fourth.
    const bool shown_after[] = {true, false, false, true};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k + 1);
        // Hidden before each rattle, so finding it active means this rattle showed it.
        msg->set_active(false);
        pick_up(&d->object());
        ASSERT_TRUE(step_until([&] { return d->reproduciendoSegundaParte; }, 400));
        ASSERT_TRUE(released(*d));
        EXPECT_EQ(msg->active_self(), shown_after[k]);
    }
    EXPECT_EQ(d->cantidad, 4);
    // The message came at 1 and 4, and 7 is three past the last of them.
    EXPECT_EQ(d->cantidad1, 7);
}

TEST_F(Door, RattleShakesTheLeafOnTheSideOfThePlayer) {
    Door1* d = door("C");
    place(centre(*d) + Vec3(0, 0, -1.4f), 0, 15);
    pick_up(&d->object());
    ASSERT_TRUE(step_until([&] { return d->reproduciendoSegundaParte; }, 400));
    // 2 is the shake for a player outside; it is read on the step the second half begins, before
    // the leaf is let go.
    EXPECT_EQ(d->animDoor->get_integer("estado"), 2);
    step(8);
    EXPECT_EQ(d->animDoor->get_integer("estado"), 0) << "0.1 s later the leaf is let go";
    ASSERT_TRUE(released(*d));
}

TEST_F(Door, SecondSegundaParteWhileOneRunsIsIgnored) {
    Door1* d = door("A");
    place(centre(*d) + Vec3(0, 0, -1.4f), 0, 15);
    pick_up(&d->object());
    ASSERT_TRUE(step_until([&] { return d->reproduciendoSegundaParte; }, 400));
    // Emptied so that the line found below can only come from the second send.
    engine::log::clear_captured();
    d->object().send_message("SegundaParte");
    EXPECT_TRUE(engine::log::contains("abriendo1")) << "the log line is still written";
    // The count of one is the first routine, still running. A second one alive beside it would
    // work the leaf and the release twice.
    EXPECT_EQ(d->running_count("SegundaParte1"), 1) << "the second one ended inside the call";
    ASSERT_TRUE(released(*d));
    EXPECT_TRUE(d->is_open());
}

// Code that looks at openDoor or closeDoor alone during a close gets a false answer from either;
// isUsed is what tells that the door is busy.
TEST_F(Door, DuringACloseTheDoorReadsNeitherOpenNorClosed) {
    Door1* d = door("A");
    open_now(*d);
    place(centre(*d) + Vec3(0, 0, 2.6f), 180, 15);
    pick_up(&d->object());
    EXPECT_FALSE(d->openDoor) << "cleared right after the walk starts";
    EXPECT_FALSE(d->closeDoor);
    ASSERT_TRUE(released(*d));
    EXPECT_TRUE(d->is_closed());
}

TEST_F(Door, CloseBehindStopsTheWalkAtAWall) {
    Door1* d = door("A");
    open_now(*d);
    place(centre(*d) + Vec3(0, 0, 0.3f), 180, 15);
    // The precondition for this row: from this close to the leaf, on the inside, the door offers
    // closing behind the back.
    ASSERT_TRUE(d->closeInBackDoor);
    mo->atras = true;  // the back sensor touches a wall
    Vec3 before = pos();
    pick_up(&d->object());
    EXPECT_TRUE(service->forzar) << "the walk is forced to end where the player is";
    step();
    // Five centimetres allow for settling, yet a real walk to the marker would exceed them.
    EXPECT_LT(engine::vec::distance(pos(), before), 0.05f);
    // The action still starts; only the walk is cut short.
    EXPECT_EQ(body->get_integer("PuertaEstado"), 5);
    mo->atras = false;
    ASSERT_TRUE(released(*d));
    EXPECT_TRUE(d->is_closed());
}

TEST_F(Door, CloseOutHoldsThePlayerOnThePin) {
    Door1* d = door("A");
    open_now(*d);
    place(centre(*d) + Vec3(0, 0, -1.4f), 0, 15);
    pick_up(&d->object());
    // accion is raised once the second half holds the player; the row for this action checks that
    // it is lowered at the end.
    ASSERT_TRUE(step_until([&] { return d->accion; }, 400));
    Vec3 pin = d->pos[7]->transform().position();
    // Pushes the player off the pin by 0.3 and 0.2; a single step must bring both x and z back.
    jugador->transform().set_position(pin + Vec3(0.3f, 0.0f, -0.2f));
    step();
    EXPECT_NEAR(pos().x, pin.x, 1e-4f);
    EXPECT_NEAR(pos().z, pin.z, 1e-4f);
    // The camera is held along with the body, at pitch 40 and the yaw of marker 3.
    EXPECT_FLOAT_EQ(cm->lookY, 40.0f);
    EXPECT_LT(yaw_gap(cm->lookX, d->pos[3]->transform().euler_angles().y), 0.01f);
    EXPECT_FLOAT_EQ(cm->speedResetAngle, 7.0f);
    ASSERT_TRUE(released(*d));
}

// Every flag is raised by hand and no action is run, so whatever changes afterwards is the work of
// the one Reset call.
TEST_F(Door, ResetLeavesTheShortPulseFootstepsAndOtherCameraFlags) {
    Door1* d = door("A");
    ctl->haciendo = true;
    ctl->haciendo1 = true;
    ctl->restaurarRotacion = true;
    ctl->t = 0.7f;
    bt->forceToStand = true;
    cm->reset = cm->reset1 = cm->reset2 = cm->reset3 = cm->reset4 = true;
    ctl->pasos->forzarPasos = true;
    joy->Lock();
    body->set_bool("forceIdle", true);
    d->isUsed = true;
    d->Reset();
    EXPECT_FALSE(d->isUsed);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(ctl->restaurarRotacion);
    EXPECT_FLOAT_EQ(ctl->t, 0.0f);
    EXPECT_FALSE(bt->forceToStand);
    EXPECT_FALSE(cm->reset4);
    EXPECT_FALSE(joy->bloqueado);
    EXPECT_FALSE(body->get_bool("forceIdle"));
    // Unlike Reset of the controller:
    EXPECT_TRUE(ctl->haciendo1);
    EXPECT_TRUE(cm->reset && cm->reset1 && cm->reset2 && cm->reset3);
    EXPECT_TRUE(ctl->pasos->forzarPasos);
    // The controller's own reset clears them all.
    ctl->Reset();
    EXPECT_FALSE(ctl->haciendo1 || cm->reset || cm->reset1 || cm->reset2 || cm->reset3 || ctl->pasos->forzarPasos);
}

TEST_F(Door, ThePlayerOpensTheDoorWithTheActionKey) {
    Door1* d = door("A");
    engine::log::clear_captured();
    // Nearer than in the other tests, which start the action directly: here the door ray has to
    // reach the leaf before the key can do anything.
    place(centre(*d) + Vec3(0, 0, -0.9f), 0, 20);
    ASSERT_TRUE(ctl->doorDisponible) << "the door ray sees the leaf";
    tap_key("e");
    EXPECT_TRUE(d->isUsed);
    ASSERT_TRUE(released(*d));
    EXPECT_TRUE(d->is_open());
    EXPECT_FALSE(ctl->haciendo);
    // Covers the whole opening, since the log was emptied before the player was placed: no line
    // may reach warning level.
    for (const engine::log::Line& l : engine::log::captured())
        EXPECT_LT(l.level, engine::log::Level::warn) << l.text;
}

TEST_F(Door, StartClosesLockedKnockingAndShutDoors) {
    // closeDoor is set at start from the lock state.
    for (const char* leaf : {"A", "B", "C", "D"}) {
        SCOPED_TRACE(leaf);
        // Holds for the locked C and the knocking D as well as for the two that simply open.
        EXPECT_TRUE(door(leaf)->closeDoor);
        EXPECT_FALSE(door(leaf)->openDoor);
    }
    EXPECT_EQ(door("A")->capa, "Puerta");
    EXPECT_TRUE(door("A")->OutLock);
}

// A pose the body holds through other actions (carrying the big fuel can) gives way to the door's
// own animation, whose event brings the second half, and comes back after it.
TEST_F(Door, TheCarriedCansPoseGivesWayToTheDoorAndReturns) {
    Door1* d = door("A");
    // As the held can leaves the player: the hand taken, a light load, the pose.
    ctl->manoDerechaEnUso = true;
    ctl->cargandoLigero = true;
    body->set_integer("Gas", 2);
    step(20);
    // Confirms the pose was really taken up, otherwise finding it at the end would not show a
    // return.
    ASSERT_EQ(body->get_current_state_info(0).name, "Gas");
    place(centre(*d) + Vec3(0, 0, -0.9f), 0, 20);
    ASSERT_TRUE(ctl->doorDisponible);
    tap_key("e");
    ASSERT_TRUE(released(*d)) << "the door's second half never came";
    EXPECT_TRUE(d->is_open());
    // Gives the animator time to blend back from the door's animation.
    step(30);
    EXPECT_EQ(body->get_current_state_info(0).name, "Gas") << "still carrying";
    EXPECT_TRUE(ctl->manoDerechaEnUso) << "the door leaves the hand as it is";
}

}  // namespace
