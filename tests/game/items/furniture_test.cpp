// The cabinet, the drawers, the fridge and the lamp switch in the doors room.
#include "doors_fixture.h"

#include "engine/render/environment.h"
#include "engine/render/renderer.h"

#include <cmath>

namespace {

using engine::Vec3;
using test::DoorsTest;

// Runs the cabinet, drawers, fridge and lamp switch in the loaded doors room and checks what they
// leave behind in the player, the camera and their own animators. Some tests aim the view and let
// the controller's ray decide what is offered; the others call pick_up, which skips the ray and
// starts the action at once. An action spans many frames, so its stages are caught by polling the
// body's animator integers with step_until, and free_again then waits for ctl->haciendo to clear.
// State that belongs to the middle of an action has to be read before that wait, because integers
// such as CajonEstado are back at 0 afterwards.
class Furniture : public DoorsTest {
protected:
    // Turns the camera so its ray goes through `target`, then lets the controller cast it.
    void aim(Vec3 target) {
        // The direction is worked out again from the current eye() in each round, so if turning
        // the view shifts the eye, the next round corrects for it.
        for (int k = 0; k < 3; ++k) {
            Vec3 d = target - eye();
            // Yaw is measured from +z towards +x: a target straight along +z gives 0, one along +x
            // gives 90.
            float yaw = std::atan2(d.x, d.z) * engine::mathf::rad2deg;
            // Positive pitch looks down, hence the minus: a target 1 m ahead and 1 m below the eye
            // gives 45.
            float pitch = -std::atan2(d.y, std::sqrt(d.x * d.x + d.z * d.z)) * engine::mathf::rad2deg;
            cm->xAngle = cm->lookX = yaw;
            cm->yAngle = cm->lookY = pitch;
            step(2);
        }
    }
    // The key toggles, so it is tapped only when the state differs. The ASSERT leaves just this
    // helper when it fails; the calling test carries on.
    void crouch(bool on) {
        if (bt->crouch != on) tap_key("c");
        step(30);
        ASSERT_EQ(bt->crouch, on);
    }
    game::DoorDrawer* cabinet() { return find("Tapa")->get_component<game::DoorDrawer>(); }
    // The component may sit on a child of the named object, so tests hand pick_up the component's
    // own object() and not the result of find.
    game::Drawers* drawer(const char* name) { return find(name)->get_component_in_children<game::Drawers>(); }
    game::heladeraDoor* fridge() { return find("Heladera")->get_component_in_children<game::heladeraDoor>(); }
    // A cleared haciendo looks the same before an action as after it, so this is meaningful only
    // once pick_up has started one. It gives false when the frames run out.
    bool free_again(int frames = 600) { return step_until([&] { return !ctl->haciendo; }, frames); }
};

// ---- what the rays offer

TEST_F(Furniture, TheCabinetIsOfferedOnlyToACrouchedPlayer) {
    place({7.0f, 0.0f, -3.45f}, 0, 15);
    const Vec3 door_top{7.0f, 0.8f, -3.02f};
    aim(door_top);
    // The tag is checked first so that the missing offer on the next line cannot be put down to a
    // ray that missed.
    EXPECT_EQ(ctl->ray1.tag, "PuertaGabinete") << "the ray reaches it standing";
    EXPECT_FALSE(ctl->doorDisponible);
    crouch(true);
    aim({7.0f, 0.45f, -3.02f});
    EXPECT_TRUE(ctl->doorDisponible);
    EXPECT_TRUE(ctl->interactuar);
}

TEST_F(Furniture, ADrawerIsOfferedUpTo2MetresAndWhileCarrying) {
    const Vec3 front{8.5f, 1.1f, -3.25f};
    struct Case {
        float distance;
        bool carrying;
        bool offered;
    } cases[] = {{1.9f, false, true}, {2.1f, false, false}, {1.5f, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.distance << " m, carrying " << c.carrying);
        // Set before the player is placed, so the frames that settle the player and cast the ray
        // already see it.
        ctl->cargando = c.carrying;
        // Eye to front at the given distance along the view.
        place({8.5f, 0.0f, -4.5f}, 0, 10);
        // The first placement only serves to measure the eye's height and how far it sits ahead of
        // the feet; the second uses both.
        float dy = eye().y - front.y;
        // The wanted distance is the slanted line from eye to front, so the level part comes from
        // Pythagoras: with 1.9 m and a height difference of 0.5 m it is about 1.83 m. A distance
        // shorter than the height difference would give no number.
        float dz = std::sqrt(c.distance * c.distance - dy * dy);
        float eye_ahead = eye().z - pos().z;
        place({8.5f, 0.0f, front.z - dz - eye_ahead}, 0, 10);
        aim(front);
        // The 0.05 m tolerance is half the 0.1 m that separates 1.9 and 2.1 from the limit, so a
        // case that passes here is on its intended side of 2 m.
        EXPECT_NEAR(engine::vec::distance(eye(), front), c.distance, 0.05f);
        EXPECT_EQ(ctl->cajonDisponible, c.offered);
    }
    // While carrying, a door in reach is not offered.
    ctl->cargando = true;
    place({-6.0f, 0.0f, -0.9f}, 0, 15);
    EXPECT_EQ(ctl->ray1.tag, "Puerta");
    EXPECT_FALSE(ctl->doorDisponible);
    ctl->cargando = false;
    // Position and view stay as they were, so the offer that appears after these frames is due to
    // the cleared flag alone.
    step(2);
    EXPECT_TRUE(ctl->doorDisponible);
}

// ---- cabinet

TEST_F(Furniture, CabinetOpensOnceThroughThePlayersAnimation) {
    game::DoorDrawer* c = cabinet();
    int started = 0;
    c->comienzo.add_listener([&](const engine::Value&) { ++started; });
    place({7.0f, 0.0f, -4.2f}, 0, 15);
    pick_up(&c->object());
    EXPECT_EQ(started, 1);
    // No frame has been stepped yet: the pick_up call itself has already given the service its
    // marker and filled in the pitch.
    EXPECT_EQ(service->pos.get(), c->pos[0].get());
    EXPECT_FLOAT_EQ(c->angulos[0].x, 50.0f);
    // This value is up only while the animation is being asked for and is 0 again at the end, so
    // it has to be caught on the way.
    ASSERT_TRUE(step_until([&] { return body->get_integer("CajonEstado") == 1; }, 400));
    ASSERT_TRUE(free_again());
    EXPECT_FALSE(c->closeDrawer);
    EXPECT_FALSE(c->objeto->enabled()) << "the opened door no longer blocks";
    EXPECT_EQ(c->animDrawer->get_integer("estado"), 1);
    EXPECT_TRUE(find("Premio") != nullptr) << "openDrawer fired";
    EXPECT_EQ(body->get_integer("CajonEstado"), 0);

    // Once open, a second use only walks there and releases, with no animation.
    pick_up(&c->object());
    EXPECT_EQ(started, 2);
    bool animated = false;
    // The predicate gathers the value at each evaluation, since a brief animation would be lost by
    // looking only at the end, where 0 is expected either way.
    ASSERT_TRUE(step_until([&] {
        animated = animated || body->get_integer("CajonEstado") != 0;
        return !ctl->haciendo;
    }, 400));
    EXPECT_FALSE(animated);
    EXPECT_FALSE(c->closeDrawer);
}

TEST_F(Furniture, CabinetPutsALitCandleAwayAndWaitsForTheHand) {
    game::DoorDrawer* c = cabinet();
    ctl->manoDerechaEnUso = true;
    ctl->velaOn = true;
    place({7.0f, 0.0f, -3.8f}, 0, 15);
    pick_up(&c->object());
    // The hand is still busy when the walk ends; the opening waits for it.
    bool opened_with_hand = false;
    // The flag can be set only in the evaluation that ends the wait, so it records the hand's
    // state when the opening value is first seen.
    ASSERT_TRUE(step_until([&] {
        if (body->get_integer("CajonEstado") == 1 && ctl->manoDerechaEnUso) opened_with_hand = true;
        return body->get_integer("CajonEstado") == 1;
    }, 400));
    EXPECT_FALSE(opened_with_hand);
    EXPECT_FALSE(ctl->velaOn) << "the candle went out";
    EXPECT_FALSE(ctl->manoDerechaEnUso);
    ASSERT_TRUE(free_again());
    EXPECT_FALSE(c->closeDrawer);
}

TEST_F(Furniture, CabinetDropsWhatElseTheHandHolds) {
    game::DoorDrawer* c = cabinet();
    ctl->manoDerechaEnUso = true;  // the fuel can, say: dropping it frees the hand
    bool dropped = false;
    // The listener frees the hand as part of the drop; the opening waits for a free hand, so the
    // walk alone would not be enough to reach CajonEstado 1.
    bt->dropEvent.add_listener([&](const engine::Value&) {
        dropped = true;
        ctl->manoDerechaEnUso = false;
    });
    place({7.0f, 0.0f, -3.8f}, 0, 15);
    pick_up(&c->object());
    EXPECT_TRUE(dropped) << "dropped before the walk marks the player busy";
    ASSERT_TRUE(step_until([&] { return body->get_integer("CajonEstado") == 1; }, 400));
    ASSERT_TRUE(free_again());
}

// ---- drawers

struct PresetCase {
    const char* name;
    bool arriba, medio, abajo;
    // In field order, AngX then AngX1 to AngX4; t below follows tiempo to tiempo3 in the same way.
    float ang[5];
    float t[4];
    // Values for the body's CajonEstado, opening first and closing second: a top drawer plays 2
    // and then 3.
    int anim[2];
};

TEST_F(Furniture, HeightPresetsSetPitchesWaitsAndAnimations) {
    const PresetCase cases[] = {
        {"top", true, false, false, {40, 70, 76, 45, 45}, {0.3f, 0.37f, 0.4f, 0.5f}, {2, 3}},
        {"middle", false, true, false, {50, 70, 76, 55, 55}, {0.2f, 0.5f, 0.2f, 0.5f}, {4, 5}},
        {"bottom", false, false, true, {50, 70, 76, 55, 55}, {0.3f, 0.33f, 0.3f, 0.5f}, {6, 7}},
        {"top wins", true, true, true, {40, 70, 76, 45, 45}, {0.3f, 0.37f, 0.4f, 0.5f}, {2, 3}},
        {"none keeps the scene's", false, false, false, {1, 2, 3, 4, 5}, {6, 7, 8, 9}, {10, 11}},
    };
    for (const PresetCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine::Object& o = world->create_object("Cajon");
        // The object stays inactive while the component is added and filled in, because the preset
        // is applied on activation and has to find the height flags already set.
        o.set_active(false);
        auto& d = o.add_component<game::Drawers>();
        d.cajonArriba = c.arriba, d.cajonMedio = c.medio, d.cajonAbajo = c.abajo;
        // Each field starts with a different number from 1 to 11, so a field the preset leaves
        // alone, or two that get swapped, shows up. With no height flag these same numbers must
        // survive.
        d.AngX = 1, d.AngX1 = 2, d.AngX2 = 3, d.AngX3 = 4, d.AngX4 = 5;
        d.tiempo = 6, d.tiempo1 = 7, d.tiempo2 = 8, d.tiempo3 = 9;
        d.animNumero = 10, d.animNumero1 = 11;
        o.set_active(true);  // created now
        const float got_ang[] = {d.AngX, d.AngX1, d.AngX2, d.AngX3, d.AngX4};
        const float got_t[] = {d.tiempo, d.tiempo1, d.tiempo2, d.tiempo3};
        for (int k = 0; k < 5; ++k) EXPECT_FLOAT_EQ(got_ang[k], c.ang[k]) << k;
        for (int k = 0; k < 4; ++k) EXPECT_FLOAT_EQ(got_t[k], c.t[k]) << k;
        EXPECT_EQ(d.animNumero, c.anim[0]);
        EXPECT_EQ(d.animNumero1, c.anim[1]);
    }
}

TEST_F(Furniture, TopDrawerOpensThenClosesAndMakesTheCrouchedPlayerStand) {
    game::Drawers* d = drawer("CajonArriba");
    int started = 0;
    d->comienzo.add_listener([&](const engine::Value&) { ++started; });
    place({8.5f, 0.0f, -4.3f}, 0, 15);
    crouch(true);
    pick_up(&d->object());
    EXPECT_EQ(started, 1);
    EXPECT_TRUE(bt->forceToStand) << "a top drawer stands the player up";
    EXPECT_FALSE(d->mesh[0]->enabled()) << "off during the first half";
    EXPECT_FLOAT_EQ(d->angulos[0].x, 40.0f);
    // 2 and 3 are the opening and closing values of the top preset, and 70 below is that preset's
    // AngX1.
    ASSERT_TRUE(step_until([&] { return body->get_integer("CajonEstado") == 2; }, 400));
    EXPECT_TRUE(service->mirar) << "the drawer holds the camera at its opening pitch";
    EXPECT_NEAR(cm->lookY, 70.0f, 2.0f);
    EXPECT_FLOAT_EQ(cm->speedResetAngle, 0.15f);
    ASSERT_TRUE(step_until([&] { return d->mesh[0]->enabled(); }, 200)) << "on again in the second half";
    ASSERT_TRUE(free_again());
    EXPECT_FALSE(d->cajonCerrado);
    EXPECT_EQ(d->animCajon->get_integer("estado"), 1);
    EXPECT_FALSE(bt->forceToStand);

    pick_up(&d->object());
    ASSERT_TRUE(step_until([&] { return body->get_integer("CajonEstado") == 3; }, 400));
    // Closing looks down at 76 (kept 2 degrees inside the standing limit of 75) at 0.15.
    EXPECT_TRUE(service->mirar);
    EXPECT_FLOAT_EQ(cm->lookY, 74.0f);
    EXPECT_FLOAT_EQ(cm->speedResetAngle, 0.15f);
    // Once the drawer moves, the view comes up to 45 at the same speed.
    ASSERT_TRUE(step_until([&] { return d->animCajon->get_integer("estado") == 0; }, 400));
    // Exact equality is intended: the wait ends only if the view lands on 45 itself, the preset's
    // last pitch, and not merely near it.
    ASSERT_TRUE(step_until([&] { return cm->lookY == 45.0f; }, 120));
    EXPECT_FLOAT_EQ(cm->speedResetAngle, 0.15f);
    ASSERT_TRUE(free_again());
    EXPECT_TRUE(d->cajonCerrado);
    EXPECT_EQ(d->animCajon->get_integer("estado"), 0);
    EXPECT_EQ(started, 2);
}

TEST_F(Furniture, LowerDrawerLeavesACrouchedPlayerCrouched) {
    game::Drawers* d = drawer("CajonAbajo");
    place({9.5f, 0.0f, -4.3f}, 0, 15);
    crouch(true);
    pick_up(&d->object());
    EXPECT_FALSE(bt->forceToStand);
    ASSERT_TRUE(free_again());
    EXPECT_TRUE(bt->crouch);
    EXPECT_FALSE(d->cajonCerrado);
}

TEST_F(Furniture, ObjToLookHoldsTheAimUntilTheReleaseThenTheCameraIsFree) {
    game::Drawers* d = drawer("CajonAbajo");
    ASSERT_TRUE(d->ObjToLook);
    place({9.5f, 0.0f, -4.3f}, 0, 15);
    pick_up(&d->object());
    ASSERT_TRUE(step_until([&] { return service->mirar1; }, 400)) << "aims at the object after the drawer moves";
    EXPECT_FALSE(service->mirar);
    ASSERT_TRUE(free_again());
    EXPECT_FALSE(service->mirar1) << "the aim ends with the action";
    step();
    float yaw = cm->lookX, pitch = cm->lookY;
    // Moved both sideways and up, so an aim that was still held would have to change the yaw as
    // well as the pitch.
    d->ObjToLook->transform().set_position(d->ObjToLook->transform().position() + Vec3(3.0f, 2.0f, 0.0f));
    step(10);
    EXPECT_FLOAT_EQ(cm->lookX, yaw) << "nothing turns the camera toward it any more";
    EXPECT_FLOAT_EQ(cm->lookY, pitch);
    EXPECT_FALSE(cm->reset4);
}

TEST_F(Furniture, ForzarCerrarClosesAnOpenDrawerWithoutThePlayer) {
    game::Drawers* d = drawer("CajonArriba");
    // The flag and the animator describe the same state and are set together, giving an open
    // drawer without playing the opening. ForzarCerrar must then put both back within the call, as
    // no frame is stepped before the checks.
    d->cajonCerrado = false;
    d->animCajon->set_integer("estado", 1);
    d->ForzarCerrar();
    EXPECT_TRUE(d->cajonCerrado);
    EXPECT_EQ(d->animCajon->get_integer("estado"), 0);
    EXPECT_FALSE(ctl->haciendo);
}

// ---- fridge

struct FridgeCase {
    const char* name;
    bool open;
    bool behind;
    // Index into both pos and angulos: 0 to open, 1 to close from the front, 2 to close from
    // behind.
    int marker;
    float pitch;
    // PuertaEstado while the action plays: 6 opens, 4 closes from the front, 5 closes from behind.
    int value;
    bool open_after;
};

TEST_F(Furniture, FridgeOpensFromTheFrontAndClosesFromEitherSide) {
    const FridgeCase cases[] = {
        {"open", false, false, 0, 50, 6, true},
        {"open with the player behind", false, true, 0, 50, 6, true},
        {"close from the front", true, false, 1, 50, 4, false},
        {"close from behind", true, true, 2, 30, 5, false},
    };
    for (const FridgeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Loads the room afresh for each row so no door state carries over; the fridge must
        // therefore be looked up after this call.
        SetUp();
        game::heladeraDoor* f = fridge();
        ASSERT_NE(f, nullptr);
        if (c.open) {
            f->openDoor = true;
            f->closeDoor = false;
            f->animDoor->set_integer("estado", 1);
        }
        // The side is set by hand, while the player is placed at the same spot in each row. It
        // matters only for an open door: a closed one uses marker 0 with either value.
        f->closeBack = c.behind;
        int started = 0, scared = 0;
        f->comienzo.add_listener([&](const engine::Value&) { ++started; });
        f->jumpScare.add_listener([&](const engine::Value&) { ++scared; });
        place({11.4f, 0.0f, -4.3f}, 0, 15);
        pick_up(&f->object());
        EXPECT_EQ(started, 1);
        EXPECT_EQ(service->pos.get(), f->pos[static_cast<std::size_t>(c.marker)].get());
        EXPECT_FLOAT_EQ(f->angulos[static_cast<std::size_t>(c.marker)].x, c.pitch);
        ASSERT_TRUE(step_until([&] { return body->get_integer("PuertaEstado") == c.value; }, 400));
        // The collider is a trigger for 6 and 4 and stays solid for 5; after the action it is
        // solid again in each row.
        EXPECT_EQ(f->puerta->is_trigger(), c.value != 5) << "passable while it swings at the player";
        ASSERT_TRUE(free_again());
        EXPECT_EQ(f->openDoor, c.open_after);
        EXPECT_EQ(f->closeDoor, !c.open_after);
        EXPECT_EQ(f->animDoor->get_integer("estado"), c.open_after ? 1 : 0);
        EXPECT_FALSE(f->puerta->is_trigger());
        EXPECT_EQ(scared, c.open_after ? 1 : 0);
        // The closeback checked here is a different member from the closeBack set above; the names
        // differ only in one capital.
        EXPECT_FALSE(f->openfront || f->closefront || f->closeback);
        EXPECT_EQ(body->get_integer("PuertaEstado"), 0);
    }
}

TEST_F(Furniture, FridgeScareFiresATenthOfASecondIntoTheOpening) {
    game::heladeraDoor* f = fridge();
    int scared = 0;
    f->jumpScare.add_listener([&](const engine::Value&) { ++scared; });
    place({11.4f, 0.0f, -4.3f}, 0, 15);
    pick_up(&f->object());
    ASSERT_TRUE(step_until([&] { return body->get_integer("PuertaEstado") == 6; }, 400));
    ASSERT_TRUE(step_until([&] { return f->animDoor->get_integer("estado") == 1; }, 200));
    EXPECT_EQ(scared, 0);
    // Time counts from the frame where the door's estado turned 1. At about 0.05 s nothing has
    // fired, at about 0.13 s it has, which brackets the 0.1 s delay.
    run_for(0.05f);
    EXPECT_EQ(scared, 0);
    run_for(0.08f);
    EXPECT_EQ(scared, 1);
}

// ---- lamp switch

TEST_F(Furniture, LightSwitchSwapsLampsLightmapsAndMaterial) {
    auto* ls = find("Interruptor")->get_component<game::lightSwitch>();
    engine::Object* lit = ls->luz[0].get();
    engine::Object* unlit = ls->luz[1].get();
    auto* shade = ls->luz[2]->get_component<engine::Renderer>();
    // Off comes before on, so the checks after LightOn see a real change whatever state the room
    // was loaded in.
    ls->LightOff();
    EXPECT_FALSE(lit->active_self());
    EXPECT_TRUE(unlit->active_self());
    EXPECT_EQ(engine::LightmapSettings::active_name(), "night");
    EXPECT_EQ(shade->shared_material(), ls->matChange[1]);
    ls->LightOn();
    EXPECT_TRUE(lit->active_self());
    EXPECT_FALSE(unlit->active_self());
    EXPECT_EQ(engine::LightmapSettings::active_name(), "day");
    EXPECT_EQ(shade->shared_material(), ls->matChange[0]);
}

TEST_F(Furniture, ApagarLuzFlickersFiveTimesEndingUnlitAndRestarts) {
    auto* ls = find("Interruptor")->get_component<game::lightSwitch>();
    engine::Object* lit = ls->luz[0].get();
    ls->ApagarLuz();
    // Taken with no frame in between: the first switch, to unlit, happens inside the call.
    std::vector<bool> seen{lit->active_self()};
    // Switches come at 0, 0.2, 0.4, 0.6 and 0.8 s. This offset puts the later samples at 0.3, 0.5,
    // 0.7 and 0.9 s, half way between them, so a frame of drift does not matter.
    run_for(0.1f);  // sample between the switches
    for (int k = 0; k < 4; ++k) {
        run_for(0.2f);
        seen.push_back(lit->active_self());
    }
    EXPECT_EQ(seen, (std::vector<bool>{false, true, false, true, false}));
    run_for(0.5f);
    EXPECT_FALSE(lit->active_self());
    EXPECT_EQ(engine::LightmapSettings::active_name(), "night");

    // A call during a flicker starts over from the first switch.
    ls->LightOn();
    ls->ApagarLuz();
    run_for(0.3f);
    EXPECT_TRUE(lit->active_self()) << "second switch";
    ls->ApagarLuz();
    EXPECT_FALSE(lit->active_self()) << "first switch again";
    EXPECT_EQ(ls->running_count("Apagar"), 1);
    // The restart came 0.3 s into the old flicker, so this is 0.25 s in the new one and 0.55 s in
    // the old. Only the new one is lit then; at the next check, 0.65 s against 0.95 s, the same
    // holds.
    run_for(0.25f);
    EXPECT_TRUE(lit->active_self()) << "the new second switch; the old sequence had it off here";
    run_for(0.4f);
    EXPECT_TRUE(lit->active_self()) << "the new fourth switch; the old sequence had ended unlit";
    run_for(0.2f);
    EXPECT_FALSE(lit->active_self());
}

// Drawers take the hand as it is: with the big fuel can carried, its pose gives way to the drawer's.
TEST_F(Furniture, ADrawerOpensWhileTheFuelCanIsCarried) {
    game::Drawers* d = drawer("CajonArriba");
    ctl->manoDerechaEnUso = true;
    ctl->cargandoLigero = true;
    body->set_integer("Gas", 2);
    place({8.5f, 0.0f, -4.3f}, 0, 15);
    pick_up(&d->object());
    ASSERT_TRUE(free_again()) << "the drawer's second half never came";
    EXPECT_FALSE(d->cajonCerrado);
    // Unlike the cabinet, a drawer does not wait for the right hand or empty it, so the can is
    // still held at the end.
    EXPECT_TRUE(ctl->manoDerechaEnUso);
}

}  // namespace
