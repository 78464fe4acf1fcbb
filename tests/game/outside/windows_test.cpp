// The loose ladder carried to its spot and stood up there, the window climbed through from
// either side, and the window mission's count.
#include "items/windows.h"
#include "outside_fixture.h"
#include "player/approach.h"

namespace {

using engine::Vec3;

// Builds a Ref from a reference, with T deduced as the exact type. A field that holds a base type,
// such as colider, therefore needs its Ref written out in full.
template <class T>
engine::Ref<T> R(T& o) { return engine::Ref<T>(&o); }

// Builds the two halves of the ladder errand in code, the pick-up on the lying ladder and the drop
// at its spot, and wires them together: drop reaches the carried ladder through its PickEscalera
// field.
class CarriedLadder : public test::OutsideTest {
protected:
    void SetUp() override {
        OutsideTest::SetUp();
        lib->posicionarObjeto = R(world->create_object("PosicionarObjeto").add_component<game::PosicionarObjeto>());
        // The pieces of the errand are placed relative to where the player starts, so the
        // distances between them hold wherever that is.
        base = pos();
        engine::Object& suelta = marker("EscaleraSuelta", base + Vec3(0, 0.05f, 1.2f));
        suelta.transform().set_local_scale({0.5f, 0.1f, 2.0f});
        col = &suelta.add_component<engine::BoxCollider>();
        // Inactive while the component is added and its fields are filled, then switched on, so
        // that it does not go to work half wired. The spot below is handled the same way.
        suelta.set_active(false);
        pick = &suelta.add_component<game::pickEscalera>();
        pick->jugador = R(*jugador);
        pick->Libreria = engine::Ref<game::libreria>(lib);
        pick->escalera = R(suelta);
        pick->colider = engine::Ref<engine::Collider>(col);
        // A child of the player, so it moves with him; the carried ladder is later measured
        // against this point.
        anchor = &marker("AnclaEscalera", base + Vec3(0.2f, 0.8f, 0.4f), 0.0f, &jugador->transform());
        pick->jugadorEscalera = R(*anchor);
        pick->pos = R(marker("JuntoEscalera", base + Vec3(0, 0, 0.4f)));
        correr = &marker("BotonCorrer", {});
        oculto = &marker("BotonOculto", {});
        oculto->set_active(false);
        // One button is showing and one is already hidden, which lets the test tell "back as they
        // were" from "all switched on".
        pick->botones = {R(*correr), R(*oculto)};
        suelta.set_active(true);
        ladder = R(suelta);

        engine::Object& spot = marker("PuntoVentana", base + Vec3(2.0f, 0.5f, 2.0f));
        spot.set_tag("Cajon");
        // No line here hides the standing ladder, so its being hidden at the start of the test has
        // to come from the drop component.
        standing = &marker("EscaleraParada", base + Vec3(2.0f, 1.5f, 2.6f));
        spot.set_active(false);
        drop = &spot.add_component<game::dropEscalera>();
        drop->jugador = R(*jugador);
        drop->Libreria = engine::Ref<game::libreria>(lib);
        drop->PickEscalera = engine::Ref<game::pickEscalera>(pick);
        drop->escalera = R(*standing);
        drop->pos = R(marker("BajoVentana", base + Vec3(2.0f, 0, 1.5f), 0.0f));
        spot.set_active(true);
        dropSpot = R(spot);
    }
    // The lift's animation event sends the second half.
    void carry() {
        ladder->send_message("PickUp");
        ASSERT_TRUE(step_until([&] { return body->get_integer("Escalera") == 1; }, 400));
        run_for(1.2f);
        // Sent by the test itself, 1.2 s after Escalera turns 1. The carry counts as complete when
        // haciendo clears, within a second of it.
        ladder->send_message("SegundaParte");
        ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 60));
    }

    Vec3 base{0.0f};
    engine::BoxCollider* col = nullptr;
    game::pickEscalera* pick = nullptr;
    game::dropEscalera* drop = nullptr;
    engine::Ref<engine::Object> ladder, dropSpot;
    engine::Object *anchor = nullptr, *standing = nullptr, *correr = nullptr, *oculto = nullptr;
};

// Follows Escalera through one whole errand: 1 for the lift, 2 while carrying, 3 for the set-down
// and back to 0.
TEST_F(CarriedLadder, PickedUpCarriedAndStoodUnderTheWindow) {
    EXPECT_FALSE(standing->active_self()) << "the standing ladder waits hidden";
    bt->crouch = true;
    carry();
    EXPECT_FALSE(bt->forceToStand) << "stood up for the lift, released after it";
    EXPECT_TRUE(ctl->cargando);
    EXPECT_EQ(body->get_integer("Escalera"), 2);
    EXPECT_EQ(ladder->transform().parent(), &jugador->transform()) << "carried on the player";
    EXPECT_FALSE(correr->active_self()) << "the buttons stay hidden while carrying";
    EXPECT_FALSE(cm->cinematica);
    // The ladder is given 1.5 s to reach the anchor and must then be within 5 cm of it.
    run_for(1.5f);
    EXPECT_LT(glm::length(ladder->transform().position() - anchor->transform().position()), 0.05f);

    // The drop spot answers the drawer ray while carrying.
    dropSpot->send_message("PickUp");
    ASSERT_TRUE(step_until([&] { return body->get_integer("Escalera") == 3; }, 600));
    run_for(1.0f);
    dropSpot->send_message("SegundaParte");
    // Read with no frame in between: Escalera drops to 0 in the call itself, while the removal of
    // the carried ladder is waited for.
    EXPECT_EQ(body->get_integer("Escalera"), 0);
    ASSERT_TRUE(step_until([&] { return !ladder; }, 600)) << "the carried ladder goes";
    EXPECT_TRUE(standing->active_self());
    EXPECT_TRUE(correr->active_self()) << "the buttons come back as they were";
    EXPECT_FALSE(oculto->active_self());
    // The flags are read 0.3 s after the ladder has gone, because being busy may outlast the
    // object.
    run_for(0.3f);
    EXPECT_FALSE(ctl->cargando);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(dropSpot) << "each spot works once";
}

TEST_F(CarriedLadder, WithTheHandFreeTheLiftFollowsTheApproachAtOnce) {
    ASSERT_FALSE(ctl->manoDerechaEnUso);
    ladder->send_message("PickUp");
    EXPECT_FALSE(pick->usabaMano);
    // Counting starts when the approach reports that it is done, so walking time is left out. A
    // wait of 0.1 s would show as about six frames against the one allowed; the limit of 30 ends
    // the loop if the lift never comes.
    ASSERT_TRUE(step_until([&] { return lib->posicionar->listo; }, 400));
    int frames = 0;
    while (body->get_integer("Escalera") != 1 && frames < 30) {
        step();
        ++frames;
    }
    EXPECT_LE(frames, 1) << "nothing was in hand: no tenth of a second to wait";
}

TEST_F(CarriedLadder, WithTheHandFullTheLiftWaitsForTheFreeHandAndATenth) {
    ctl->manoDerechaEnUso = true;  // something in hand that is dropped
    ladder->send_message("PickUp");
    // usabaMano records at the moment of the pick-up that the hand was full, and the extra wait
    // goes with it; in the test above it stays false.
    EXPECT_TRUE(pick->usabaMano);
    EXPECT_TRUE(ctl->cargando);
    run_for(2.0f);
    EXPECT_NE(body->get_integer("Escalera"), 1) << "not raised while the hand is full";
    ctl->manoDerechaEnUso = false;
    // Three frames are 0.05 s, still short of the tenth; the 0.15 s that follow bring the total to
    // 0.2 s, past it.
    step(3);
    EXPECT_NE(body->get_integer("Escalera"), 1) << "0.1 s more";
    run_for(0.15f);
    EXPECT_EQ(body->get_integer("Escalera"), 1);
}

class Window : public test::OutsideTest {
protected:
    void SetUp() override {
        OutsideTest::SetUp();
        lib->jugador = R(*jugador);
        ventana = world->find("Obstaculo");
        ASSERT_NE(ventana, nullptr);
        w = &ventana->add_component<game::climbWindow>();
        w->Libreria = engine::Ref<game::libreria>(lib);
        // Element 0 is the stand point outside, at z -7 facing +z, and element 1 the one inside,
        // at z -5 facing back. The window lies between them.
        w->pos = {R(marker("Fuera", {6, 0, -7.0f}, 0.0f)), R(marker("Dentro", {6, 0, -5.0f}, 180.0f))};
    }
    engine::Object* ventana = nullptr;
    game::climbWindow* w = nullptr;
};

TEST_F(Window, ClimbedThroughFromOutside) {
    place({5.0f, 0, -8.0f});
    // Sets the side by hand, true for outside, in place of the side volume used in the room.
    w->Detectar(true);
    bt->crouch = false;
    w->Interactuar();
    EXPECT_FALSE(bt->forceToStand) << "a standing player stays standing";
    ASSERT_TRUE(step_until([&] { return pos().z > -5.9f; }, 600)) << "over the sill";
    // The position is checked a second time once the action is over, so crossing and then being
    // put back would fail.
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 600));
    EXPECT_GT(pos().z, -5.9f);
}

TEST_F(Window, TheStandPointIsOnThePlayersSideAndACrouchedPlayerStands) {
    place({6.0f, 0, -4.0f}, 180.0f);
    w->Detectar(false);
    bt->crouch = true;
    w->Interactuar();
    EXPECT_TRUE(bt->forceToStand);
    // No frame is run: Interactuar must have chosen the stand point and asked for standing within
    // the call. With Detectar(false) the choice is the inside point, element 1.
    EXPECT_EQ(lib->posicionar->pos.get(), w->pos[1].get());
}

class WindowMission : public test::WorldTest {};

TEST_F(WindowMission, CountsToExactlyThree) {
    struct Case {
        std::vector<int> calls;
        bool fires;
    };
    // The arguments act as amounts: 1+1+1 and a single 3 arrive at three and fire, while 2+2 and
    // 1+3 go from below three to four and do not.
    const Case cases[] = {{{1, 1, 1}, true}, {{2, 2}, false}, {{3}, true}, {{1, 3}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.calls.size());
        engine::Object& t = world->create_object("Disparador");
        engine::Object& d = world->create_object("Dialogo");
        d.set_active(false);
        engine::Object& host = world->create_object("Mision");
        host.set_active(false);
        auto& m = host.add_component<game::usaVentana>();
        m.trigger = {R(t)};
        m.dialogoObservar = R(d);
        int eventos = 0;
        m.evento.add_listener([&](const engine::Value&) { ++eventos; });
        host.set_active(true);
        EXPECT_FALSE(t.active_self()) << "hidden at creation";
        for (std::size_t k = 0; k < c.calls.size(); ++k) {
            m.MisionObservar(c.calls[k]);
            // Before the last call of a case the trigger must still be hidden, so firing early is
            // caught as well.
            if (k + 1 < c.calls.size()) { EXPECT_FALSE(t.active_self()); }
        }
        EXPECT_EQ(t.active_self(), c.fires);
        EXPECT_FALSE(d.active_self()) << "the dialogue 0.2 s later";
        // Fifteen frames are 0.25 s, just past the delay of 0.2 s.
        step(15);
        EXPECT_EQ(d.active_self(), c.fires);
        EXPECT_EQ(eventos, c.fires ? 1 : 0);
        engine::Ref<engine::Object> alive = R(host);
        m.MisionCompleta();
        // Read before the next step, because `m` lives on the host and the host is gone after that
        // frame.
        EXPECT_TRUE(m.entro[2]);
        step();
        EXPECT_FALSE(alive);
    }
}

}  // namespace
