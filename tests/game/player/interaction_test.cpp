// What the player can act on, the messages it sends, Reset and the placement steps.
#include "player_fixture.h"

#include "engine/render/effects.h"

namespace test_player {

// Records the interaction messages an object receives.
class Receptor : public engine::Behaviour {
public:
    // One counter for each message, so a test can tell a wrong message from a missing one and a
    // repeated one from a single one.
    int pickUp = 0, interactuar = 0, segunda = 0;
    void PickUp() { ++pickUp; }
    void Interactuar() { ++interactuar; }
    void SegundaParte() { ++segunda; }
};
ENGINE_COMPONENT(Receptor, engine::Behaviour, [](auto& t) {
    // The strings are the names the handlers are registered under, so they have to match the
    // messages the player sends.
    t.method("PickUp", &Receptor::PickUp)
        .method("Interactuar", &Receptor::Interactuar)
        .method("SegundaParte", &Receptor::SegundaParte);
});

}  // namespace test_player

namespace {

using engine::Vec3;
using test::PlayerTest;
using test_player::Receptor;

// Puts a Receptor on each of the four targets and keeps pointers to them by object name, so a test
// can place the player in front of one and read what arrived.
class Interaction : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open();
        for (const char* n : {"Puerta", "Gabinete", "Cajon", "Objeto"})
            receptores[n] = &world->find(n)->add_component<Receptor>();
        // Starts the player away from the targets, so nothing is in reach until a test asks for
        // it.
        place({0, 0, -10}, 0.0f, 10);
    }
    // Puts the eyes `d` metres in front of the face of object `name` (all face -Z at z = 10 - depth / 2).
    void facing(const char* name, float d, bool crouched) {
        // The crouch key toggles, so it is tapped only when the posture has to change. The 40
        // frames let the change finish before the player is placed.
        if (bt->crouch != crouched) {
            tap_key("c");
            step(40);
        }
        engine::Object* o = world->find(name);
        Vec3 p = o->transform().position();
        float face = p.z - o->transform().local_scale().z * 0.5f;
        // The eyes sit 0.1 m ahead of the body's origin, so for `d` = 1.0 the body stands 1.1 m
        // from the face.
        place({p.x, 0, face - d - 0.1f}, 0.0f, 10);
        // The distances in the reach table lie 0.1 m to either side of a limit, so an error of up
        // to 2 cm cannot move a case across it.
        ASSERT_NEAR(face - eye().z, d, 0.02f);
    }
    std::map<std::string, Receptor*> receptores;
};

// One placement in front of an object and the offers expected there.
struct Reach {
    const char* object;
    bool crouched;
    float distance;
    bool door, drawer, item;
};

TEST_F(Interaction, WhatIsOfferedByTagPostureAndDistance) {
    const Reach cases[] = {
        {"Puerta", false, 1.1f, true, false, false},    // a door up to 1.2 m, standing
        {"Puerta", false, 1.3f, false, false, false},
        {"Puerta", true, 1.1f, false, false, false},    // not crouched
        {"Gabinete", true, 1.1f, true, false, false},   // a cabinet door crouched
        {"Gabinete", true, 1.3f, false, false, false},
        {"Cajon", false, 1.9f, false, true, false},     // a drawer up to 2 m
        {"Cajon", false, 2.1f, false, false, false},
        {"Objeto", false, 1.4f, false, false, true},    // an item up to 1.5 m
        {"Objeto", false, 1.6f, false, false, false},
    };
    for (const Reach& c : cases) {
        SCOPED_TRACE(testing::Message() << c.object << (c.crouched ? " crouched " : " standing ") << c.distance);
        // The posture carries over from one row to the next; `facing` changes it where a row needs
        // the other one.
        facing(c.object, c.distance, c.crouched);
        EXPECT_EQ(ctl->doorDisponible, c.door);
        EXPECT_EQ(ctl->cajonDisponible, c.drawer);
        EXPECT_EQ(ctl->PickUpDisponible, c.item);
        // `interactuar` is the sum of the three offers: it must be on when one of them is and off
        // when none is.
        EXPECT_EQ(ctl->interactuar, c.door || c.drawer || c.item);
    }
}

// The message names cross over: doors, cabinets and drawers receive PickUp, while an item, offered
// through `PickUpDisponible`, receives Interactuar.
TEST_F(Interaction, ThePressSendsTheMessageOfItsKind) {
    struct Case {
        const char* object;
        bool crouched;
        float distance;
        bool pickUp;  // else "Interactuar"
    };
    for (Case c : {Case{"Puerta", false, 1.0f, true}, Case{"Gabinete", true, 1.0f, true}, Case{"Cajon", false, 1.5f, true},
                   Case{"Objeto", false, 1.2f, false}}) {
        SCOPED_TRACE(c.object);
        facing(c.object, c.distance, c.crouched);
        tap_key("e");
        Receptor* r = receptores[c.object];
        // Each object is used by a single case, so a count of 1 also shows that one press did not
        // send the message twice.
        EXPECT_EQ(r->pickUp, c.pickUp ? 1 : 0);
        EXPECT_EQ(r->interactuar, c.pickUp ? 0 : 1);
        // The controller remembers the object it acted on; SegundaParte is later sent to that one.
        EXPECT_EQ(ctl->objeto.get(), &r->object());
        // The press has been used up, so it cannot act again on the next frame.
        EXPECT_FALSE(bt->accion);
    }
}

TEST_F(Interaction, NothingIsActedOnWhileBusyInTheTutorialOrInCinematicMode) {
    // `raw`: also a press that did not come through the button (which offers nothing here).
    struct Case2 {
        const char* name;
        // Switches the busy state on or off. The flags live on different components, which is why
        // this is a function and not a pointer to a member.
        std::function<void(bool)> set;
        bool raw;
    };
    const Case2 cases[] = {
        {"haciendo", [&](bool on) { ctl->haciendo = on; }, true},
        {"haciendo1", [&](bool on) { ctl->haciendo1 = on; }, true},
        {"mascara", [&](bool on) { ctl->mascara = on; }, true},
        {"cargando", [&](bool on) { ctl->cargando = on; }, true},
        {"enTutorial", [&](bool on) { ctl->enTutorial = on; }, false},
        {"cinematica", [&](bool on) { cm->cinematica = on; }, true},
    };
    for (const char* target : {"Puerta", "Objeto"}) {
        facing(target, 1.0f, false);
        // Proves that the target can be acted on when the player is free, so the zero counts below
        // come from the busy flag and not from a bad position.
        ASSERT_TRUE(ctl->interactuar);
        for (const Case2& c : cases) {
            SCOPED_TRACE(testing::Message() << target << " " << c.name);
            c.set(true);
            step();
            // In cinematic mode the offer is not checked, only that a press has no effect.
            if (c.name != std::string("cinematica")) {
                EXPECT_FALSE(ctl->interactuar) << "the button is not offered";
            }
            bt->PickUp();
            step();
            if (c.raw) {
                // Sets the press flag directly, past the button's own check, so the controller has
                // to refuse it by itself.
                bt->accion = true;
                step();
            }
            // No frame runs between clearing this flag and setting the next one, so the player is
            // not free to act between two cases.
            c.set(false);
            // The counters are not reset between cases, so an action that slipped through late
            // would fail the following case too.
            EXPECT_EQ(receptores[target]->pickUp + receptores[target]->interactuar, 0);
            EXPECT_FALSE(bt->accion);
        }
    }
}

// Busy, the door is not offered and the near door ray need not be cast; ray1 still holds the far
// door ray's hit, as when free.
TEST_F(Interaction, BusyOrFreeRay1HoldsTheDoorAhead) {
    facing("Puerta", 1.0f, false);
    ASSERT_TRUE(ctl->doorDisponible);
    // The collider seen while free is the reference: each busy flag below must leave the ray on
    // this same collider at the same distance.
    engine::Collider* door = ctl->ray1.collider_ref.get();
    ASSERT_NE(door, nullptr);
    const float distance = ctl->ray1.distance;
    const std::function<void(bool)> flags[] = {
        [&](bool on) { ctl->haciendo = on; },
        [&](bool on) { ctl->haciendo1 = on; },
        [&](bool on) { ctl->mascara = on; },
        [&](bool on) { ctl->cargando = on; },
    };
    for (std::size_t i = 0; i < std::size(flags); ++i) {
        SCOPED_TRACE(i);
        flags[i](true);
        step();
        EXPECT_FALSE(ctl->doorDisponible);
        EXPECT_EQ(ctl->ray1.collider_ref.get(), door);
        EXPECT_EQ(ctl->ray1.tag, "Puerta");
        EXPECT_NEAR(ctl->ray1.distance, distance, 1e-3f);
        flags[i](false);
        step();
        // The offer returns one frame after the flag clears, which also proves a clean start for
        // the next flag.
        EXPECT_TRUE(ctl->doorDisponible);
    }
}

// A ray that finds nothing leaves its hit as an empty one, whatever the last hit held.
TEST_F(Interaction, AMissLeavesEmptyHits) {
    auto expect_empty = [](const engine::RaycastHit& h) {
        // Comparing with a freshly made hit keeps this check right if the defaults of RaycastHit
        // change.
        const engine::RaycastHit none;
        EXPECT_EQ(h.point, none.point);
        EXPECT_EQ(h.normal, none.normal);
        EXPECT_EQ(h.distance, none.distance);
        EXPECT_EQ(h.collider, nullptr);
        EXPECT_EQ(h.object, nullptr);
        EXPECT_EQ(h.rigidbody, nullptr);
        EXPECT_EQ(h.tag, "");
        EXPECT_EQ(h.name, "");
        EXPECT_EQ(h.collider_ref.get(), nullptr);
    };
    for (const char* target : {"Cajon", "Objeto"}) {
        SCOPED_TRACE(target);
        facing(target, 1.0f, false);
        // A drawer is found by `ray1`, the ray that also finds doors, and an item by `ray`.
        const engine::RaycastHit& hit = std::string(target) == "Cajon" ? ctl->ray1 : ctl->ray;
        // The hit must be filled first; otherwise finding it empty afterwards would prove nothing.
        ASSERT_EQ(hit.name, target);
        ASSERT_NE(hit.collider_ref.get(), nullptr);
        place({0, 0, -10}, 0.0f, 10);
        // Both rays are checked after each target, so neither may keep the tag, name or collider
        // of the object just left.
        expect_empty(ctl->ray1);
        expect_empty(ctl->ray);
    }
}

TEST_F(Interaction, ForzarPickUpLetsOneItemActionThroughInCinematicMode) {
    facing("Objeto", 1.2f, false);
    cm->cinematica = true;
    ctl->haciendo = true;
    // This flag overrides both blocks set above it, cinematic mode and `haciendo`.
    ctl->forzarPickUp = true;
    step();
    EXPECT_TRUE(ctl->interactuar);
    EXPECT_TRUE(ctl->PickUpDisponible);
    bt->PickUp();
    step();
    EXPECT_EQ(receptores["Objeto"]->interactuar, 1);
    EXPECT_FALSE(ctl->forzarPickUp) << "cleared after that action";
    // The two blocks are still on and the permission is spent, so a second press must leave the
    // count at 1.
    bt->accion = true;
    step();
    EXPECT_EQ(receptores["Objeto"]->interactuar, 1);
}

TEST_F(Interaction, ADrawerIsOfferedWhileCarryingTheLadderDoorsAndItemsAreNot) {
    // Set once and left on, so all three placements below are made while carrying.
    ctl->cargando = true;
    facing("Cajon", 1.5f, false);
    EXPECT_TRUE(ctl->cajonDisponible);
    facing("Puerta", 1.0f, false);
    EXPECT_FALSE(ctl->doorDisponible);
    facing("Objeto", 1.0f, false);
    EXPECT_FALSE(ctl->PickUpDisponible);
}

TEST_F(Interaction, AStalePressIsDroppedAndNeverActsLater) {
    facing("Puerta", 1.6f, false);  // out of reach
    // A door reaches only to 1.2 m, so this press at 1.6 m finds no target and must be dropped in
    // the same frame.
    bt->accion = true;
    step();
    EXPECT_FALSE(bt->accion);
    facing("Puerta", 1.0f, false);
    // Ten frames within reach and without a new press: a press that had been kept would open the
    // door here.
    step(10);
    EXPECT_EQ(receptores["Puerta"]->pickUp, 0);
}

TEST_F(Interaction, SegundaParteGoesOnceToTheLastObjectEvenAfterLookingAway) {
    facing("Puerta", 1.0f, false);
    tap_key("e");
    ASSERT_EQ(receptores["Puerta"]->pickUp, 1);
    // The door animation plays; its event sends the second half.
    body->set_integer("PuertaEstado", 1);
    // Turns the player away for a single frame before the animation event arrives, so the message
    // has to go to the remembered object and not to what is in view.
    place({0, 0, -10}, 0.0f, 1);
    ASSERT_TRUE(step_until([&] { return receptores["Puerta"]->segunda > 0; }, 120));
    // Delivering the message forgets the object. That is what keeps it from being sent twice, as
    // the direct call further down shows.
    EXPECT_EQ(ctl->objeto.get(), nullptr);
    run_for(2.0f);
    EXPECT_EQ(receptores["Puerta"]->segunda, 1);
    ctl->InteractuarSegundo();
    EXPECT_EQ(receptores["Puerta"]->segunda, 1);
    body->set_integer("PuertaEstado", 0);
}

TEST_F(Interaction, InteractuarPickUpWithNothingInReachIsANoOp) {
    // Empties the hit by hand and calls the action directly, past the offer that would normally
    // guard it.
    ctl->ray = {};
    ctl->InteractuarPickUp();
    EXPECT_TRUE(engine::log::contains("nothing in reach"));
    EXPECT_EQ(ctl->objeto.get(), nullptr);
    // The call must stop before it sends anything; an attempt to send without a target would show
    // up as this error.
    EXPECT_FALSE(engine::log::contains("has no receiver", engine::log::Level::error));
}

TEST_F(Interaction, ResetEndsTheScriptedActionAndLeavesTheRestToItsOwners) {
    step(5);
    // What Reset clears.
    body->set_bool("forceIdle", true);
    // Everything is set to the opposite of what Reset should leave, so a field it forgets shows up
    // in the checks below.
    ctl->CamCamina = ctl->restaurarRotacion = ctl->haciendo = ctl->haciendo1 = true;
    ctl->t = 0.7f;
    cm->reset = cm->reset1 = cm->reset2 = cm->reset3 = cm->reset4 = true;
    cm->lookX = 10.0f;
    // More than a full turn: Reset must bring 400 down to 400 - 360 = 40 and not to zero.
    cm->xAngle = 400.0f;
    ctl->pasos->forzarPasos = true;
    bt->forceToStand = true;
    joy->Lock();
    // What it leaves alone.
    ctl->mascara = ctl->cargando = ctl->cargandoLigero = ctl->manoDerechaEnUso = ctl->velaOn = true;
    ctl->escondido = ctl->forzarPickUp = ctl->enTutorial = ctl->forzarCaminar = ctl->conRotacion = true;
    bt->block = true;
    mo->bloquear = mo->noGravedad = mo->inLadder = mo->empujar = true;
    cm->bloqueado = cm->cinematica = cm->forceToLook = cm->rotarCuerpo = cm->congelar = true;
    cm->mirar = false;
    cm->limiteAnguloArriba = 20.0f;
    body->set_integer("accion", 4);

    // No frame is stepped between the call and the checks, so the results come from Reset alone
    // and not from a component's own update.
    ctl->Reset();

    EXPECT_FALSE(body->get_bool("forceIdle"));
    EXPECT_FALSE(ctl->CamCamina || ctl->restaurarRotacion || ctl->haciendo || ctl->haciendo1);
    EXPECT_EQ(ctl->t, 0.0f);
    EXPECT_FALSE(cm->reset || cm->reset1 || cm->reset2 || cm->reset3 || cm->reset4);
    EXPECT_FLOAT_EQ(cm->xAngle, 40.0f);
    EXPECT_FALSE(ctl->pasos->forzarPasos);
    EXPECT_FALSE(bt->forceToStand);
    EXPECT_FALSE(joy->bloqueado);

    // These states belong to other parts of the game, such as carrying, hiding or the ladder.
    // Clearing one here would end it behind its owner's back.
    EXPECT_TRUE(ctl->mascara && ctl->cargando && ctl->cargandoLigero && ctl->manoDerechaEnUso && ctl->velaOn);
    EXPECT_TRUE(ctl->escondido && ctl->forzarPickUp && ctl->enTutorial && ctl->forzarCaminar && ctl->conRotacion);
    EXPECT_TRUE(bt->block);
    EXPECT_TRUE(mo->bloquear && mo->noGravedad && mo->inLadder && mo->empujar);
    EXPECT_TRUE(cm->bloqueado && cm->cinematica && cm->forceToLook && cm->rotarCuerpo && cm->congelar);
    EXPECT_FALSE(cm->mirar);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 20.0f);
    EXPECT_EQ(body->get_integer("accion"), 4);
}

TEST_F(Interaction, PlacementStepsCloseAGrowingFractionOfTheGap) {
    engine::Object& marker = world->create_object("Marca");
    marker.transform().set_position({2, 1, -6});
    place({0, 0, -10}, 0.0f, 5);
    mo->bloquear = true;  // the script owns the position
    // The marker stands at height 1, so a step that also copied the height would show.
    float y = pos().y;
    ctl->t = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // The step is called once per frame and `t` grows with it; 200 frames at speed 1 bring `t`
        // past 1, where the whole remaining gap is closed.
        ctl->OnPos(&marker, 1.0f);
        step();
    }
    EXPECT_GT(ctl->t, 1.0f);
    EXPECT_NEAR(pos().x, 2.0f, 1e-5f) << "t past 1 lands on the marker, not beyond";
    EXPECT_NEAR(pos().z, -6.0f, 1e-5f);
    EXPECT_FLOAT_EQ(pos().y, y) << "OnPos keeps the height";

    marker.transform().set_position({3, 2, -5});
    // `t` ended above 1 in the run before. Without this line the first call would jump straight to
    // the marker.
    ctl->t = 0.0f;
    for (int i = 0; i < 200; ++i) {
        // Unlike OnPos this one takes the height as well, so the player must end at y = 2.
        ctl->OnPosComplete(&marker, 1.0f);
        step();
    }
    EXPECT_NEAR(engine::vec::distance(pos(), Vec3(3, 2, -5)), 0.0f, 1e-4f);

    // Starts tilted on all three axes, to show that OnGround takes out pitch and roll.
    jugador->transform().set_euler_angles({20, 30, 10});
    marker.transform().set_position({9, 0.5f, -2});
    ctl->t = 0.0f;
    for (int i = 0; i < 200; ++i) {
        ctl->OnGround(&marker, 1.0f, 123.0f);
        step();
    }
    // The marker is at x = 9 and the player stays at 3: only height and depth are followed.
    EXPECT_FLOAT_EQ(pos().x, 3.0f) << "OnGround keeps x";
    EXPECT_NEAR(pos().y, 0.5f, 1e-4f);
    EXPECT_NEAR(pos().z, -2.0f, 1e-4f);
    engine::Quat q = jugador->transform().rotation();
    // With x and z of the quaternion at zero only a turn about the vertical axis is left, so the
    // player stands upright.
    EXPECT_NEAR(q.x, 0.0f, 1e-4f);
    EXPECT_NEAR(q.z, 0.0f, 1e-4f);
    // The start of the fall moves along to the new height of 0.5 and does not stay at the 2 the
    // player came from.
    EXPECT_FLOAT_EQ(ctl->fallStart, pos().y);
}

TEST_F(Interaction, TheRegistrySwitchesTheDoubleVisionOffAtStart) {
    auto* lib = world->find("Libreria")->get_component<game::libreria>();
    ASSERT_TRUE(lib->dobleVision);
    // The registry must point to the very component on the camera; the effect is switched off but
    // the reference stays, so it can be switched on later.
    EXPECT_EQ(lib->dobleVision.get(), world->find("Camara")->get_component<engine::DoubleVision>());
    EXPECT_FALSE(lib->dobleVision->enabled());
    EXPECT_EQ(lib->jugador.get(), jugador);
    EXPECT_EQ(lib->CamaraComando.get(), cm);
}

}  // namespace
