// The shared steps of acting on an object, and the side triggers that tell a door where the
// player stands.
#include "doors_fixture.h"
#include "items/candle.h"

namespace {

using engine::Vec3;
using game::InteractionFrame;
using test::DoorsTest;

// Calls the steps of InteractionFrame one at a time, without a whole furniture action around them,
// and then checks the flags that door A takes from the player's position. The steps share the
// controller, camera and joystick state, so a test sets the fields a step reads and checks both
// what it changed and what it must leave alone. Many checks follow the call with no frame in
// between, which makes acting at once part of what is tested.
class Frame : public DoorsTest {};

TEST_F(Frame, HiddenButtonsComeBackOnlyIfTheyWereShown) {
    engine::Object& a = world->create_object("BotonA");
    engine::Object& b = world->create_object("BotonB");
    b.set_active(false);
    InteractionFrame f;
    // The empty third reference stands for an unassigned button, which must be skipped without
    // harm. The frame remembers which buttons were active at this moment, and show_buttons goes by
    // that.
    f.hide_buttons({engine::Ref<engine::Object>(&a), engine::Ref<engine::Object>(&b), {}});
    EXPECT_FALSE(a.active_self());
    EXPECT_FALSE(b.active_self());
    f.show_buttons();
    EXPECT_TRUE(a.active_self());
    EXPECT_FALSE(b.active_self()) << "it was hidden before";
}

TEST_F(Frame, FreeingTheHandPutsACandleAwayAndDropsAnythingElse) {
    InteractionFrame f;
    EXPECT_FALSE(f.free_right_hand(*ctl, nullptr)) << "nothing in hand";

    bool dropped = false;
    bt->dropEvent.add_listener([&](const engine::Value&) { dropped = true; });
    ctl->manoDerechaEnUso = true;
    // The result tells the caller that the hand was occupied, and hand_was_in_use still gives that
    // answer after the call.
    EXPECT_TRUE(f.free_right_hand(*ctl, nullptr));
    EXPECT_TRUE(dropped);
    EXPECT_TRUE(f.hand_was_in_use());

    dropped = false;
    ctl->velaOn = true;
    auto* vela = find("VelaInventario")->get_component<game::VelaInventarioUpdate>();
    EXPECT_TRUE(f.free_right_hand(*ctl, vela));
    EXPECT_FALSE(dropped) << "a lit candle is not dropped";
    // Putting the candle away may take frames, so a caller has to wait for the hand instead of
    // counting on it being free when the call returns.
    EXPECT_TRUE(step_until([&] { return !ctl->manoDerechaEnUso; }, 120));
    EXPECT_FALSE(ctl->velaOn);
}

TEST_F(Frame, OnlyACrouchedPlayerIsMadeToStand) {
    InteractionFrame::make_stand(*ctl);
    EXPECT_FALSE(bt->forceToStand);
    bt->crouch = true;
    InteractionFrame::make_stand(*ctl);
    EXPECT_TRUE(bt->forceToStand);
}

TEST_F(Frame, AnglesAreThePitchAndTheMarkersWorldYaw) {
    engine::Object& parent = world->create_object("Padre");
    parent.transform().set_euler_angles({0, 300, 0});
    engine::Object& m = world->create_object("Marcador");
    m.transform().set_parent(&parent.transform());
    m.transform().set_local_euler_angles({0, 80, 0});
    std::vector<Vec3> angulos(1);
    // Index 3 lies outside the one-element vector, so the call has to grow it to four before
    // writing.
    Vec3 a = InteractionFrame::fill_angles(angulos, 3, m, 42.0f);
    EXPECT_EQ(angulos.size(), 4u);
    EXPECT_FLOAT_EQ(a.x, 42.0f);
    // Compared around the circle, so 20 and 380 count as the same yaw. Using the marker's local 80
    // by mistake would be 60 off.
    EXPECT_LT(yaw_gap(a.y, 20.0f), 0.01f) << "300 + 80 is 20 around the circle";
    EXPECT_FLOAT_EQ(a.z, 0.0f);
}

TEST_F(Frame, ApproachGoesOnAtOnceWhenThePlayerIsAlreadyThere) {
    engine::Object& m = world->create_object("Marcador");
    m.transform().set_position(pos());
    bool started = false;
    auto r = InteractionFrame::approach(engine::Ref<game::PosicionarEstatico>(service), engine::Ref<engine::Object>(&m),
                                        1.0f, Vec3(30, 0, 0), 2.0f, InteractionFrame::Walk::plain, {},
                                        [&] { started = true; });
    game::Door1& host = *door("A");  // any behaviour can run it
    // With no distance to walk, the routine runs to its end inside this call: the callback has
    // fired and the handle is no longer running before any frame is stepped.
    engine::RoutineHandle h = host.start_routine(std::move(r));
    EXPECT_TRUE(started);
    EXPECT_TRUE(service->listo);
    EXPECT_FALSE(service->mirar) << "released inside the call";
    EXPECT_FALSE(host.is_running(h));
    // The approach leaves the player busy even when it is over; releasing them is a separate step.
    EXPECT_TRUE(ctl->haciendo);
}

TEST_F(Frame, OwnResetClearsTheBusyStateOnly) {
    // Both fields of each pair are raised so the checks can tell them apart: haciendo and reset4
    // must fall, haciendo1 and reset2 must stay.
    ctl->haciendo = ctl->haciendo1 = true;
    cm->reset4 = cm->reset2 = true;
    joy->Lock();
    InteractionFrame::own_reset(*ctl);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->reset4);
    EXPECT_FALSE(joy->bloqueado);
    EXPECT_TRUE(ctl->haciendo1);
    EXPECT_TRUE(cm->reset2);
}

// ---- side triggers

struct SideCase {
    const char* name;
    float z;           // player's feet, relative to the door
    bool door_open;
    // The flags expected on the door, where out stands for Out and closeInBack for
    // closeInBackDoor. No row expects more than one, and a closed door raises only openIn.
    bool openIn, out, closeOut, closeInBack;
};

TEST_F(Frame, SideTriggersSetTheirFlagFromWhereThePlayerStandsAndTheDoor) {
    const SideCase cases[] = {
        {"inside, closed", 1.1f, false, true, false, false, false},
        {"inside, open", 1.1f, true, false, false, false, false},
        {"outside far, open", -1.4f, true, false, true, false, false},
        {"outside far, closed", -1.4f, false, false, false, false, false},
        {"outside near, open", -0.5f, true, false, false, true, false},
        {"doorway, open", 0.3f, true, false, false, false, true},
        {"nowhere, open", -3.0f, true, false, false, false, false},
    };
    for (const SideCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        game::Door1* d = door("A");
        d->openDoor = c.door_open;
        d->closeDoor = !c.door_open;
        d->animDoor->set_integer("estado", c.door_open ? 1 : 0);
        // The door's state is set before the player arrives, and these frames give the leaf time
        // to follow estado, so the triggers are entered with the door already as the row
        // describes.
        step(40);
        place(d->object().transform().position() + Vec3(0.45f, 0, c.z), 0, 10);
        EXPECT_EQ(d->openIn, c.openIn);
        EXPECT_EQ(d->Out, c.out);
        EXPECT_EQ(d->closeOut, c.closeOut);
        EXPECT_EQ(d->closeInBackDoor, c.closeInBack);
        // Leaving clears it.
        place({-6.0f, 0, -4.0f}, 0, 10);
        EXPECT_FALSE(d->openIn || d->Out || d->closeOut || d->closeInBackDoor);
    }
}

}  // namespace
