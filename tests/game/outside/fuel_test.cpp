// The fuel can through the player: picked up, carried, dropped (falling, tagged again, or retired),
// poured into the tank (only while held, the can snapped back before the tank goes), and the gas
// station's message point and door watch.
#include "engine/physics/rigidbody.h"
#include "items/fuel.h"
#include "outside_fixture.h"
#include "player/approach.h"

namespace {

using engine::Vec3;

// Steps the simulated player through picking up, carrying, dropping and pouring, and judges each
// stage by the can's tag, the body's "Gas" integer and the control flags. Fuel builds a can within
// reach, and Tank adds a tank that works on that same can and hand marker. Both picking up and
// dropping take time, so pick and drop_it run frames until the change has happened, and tests that
// look at the middle of a drop call HandleDropBidon themselves. "Gas" reads 2 with the can in hand
// and 3 while pouring.
class Fuel : public test::OutsideTest {
protected:
    template <class T>
    static engine::Ref<T> R(T& o) { return engine::Ref<T>(&o); }

    // The reach object and the can are switched off while their fields are filled in and switched
    // on last, so their components come to life with the references in place.
    void SetUp() override {
        OutsideTest::SetUp();
        engine::Object& pp = world->create_object("PosicionarPick");
        pp.set_active(false);
        auto& reach = pp.add_component<game::Posicionar>();
        reach.jugador = R(*jugador);
        reach.camara = engine::Ref<game::cam>(cm);
        reach.camSec = lib->posicionar->camSec;
        reach.joy = engine::Ref<game::myJoystick>(joy);
        pp.set_active(true);
        lib->posicionarPick = R(reach);
        lib->posicionarObjeto = R(world->create_object("PosicionarObjeto").add_component<game::PosicionarObjeto>());
        lib->jugador = R(*jugador);

        base = pos();
        // The centre sits at 0.15, half the can's 0.3 height, so its underside is level with the
        // player's feet and it has nowhere to fall at the start.
        engine::Object& can = marker("Bidon", base + Vec3(0, 0.15f, 1.2f));
        can.set_tag("Interactuar");
        can.transform().set_local_scale({0.2f, 0.3f, 0.12f});
        can.set_active(false);
        can.add_component<engine::BoxCollider>();
        can.add_component<engine::Rigidbody>();
        gas = &can.add_component<game::TakeGas>();
        gas->thisObj = R(can);
        gas->jugador = R(*jugador);
        gas->Libreria = engine::Ref<game::libreria>(lib);
        // Parented to the player, so the hand point moves with him; the position given is still a
        // world position.
        carry = &marker("PuntoMano", base + Vec3(0.25f, 0.9f, 0.3f), 0.0f, &jugador->transform());
        gas->posBidon = {R(marker("Levantar", base)), R(*carry)};
        drop = &marker("BotonSoltar", {});
        drop->set_active(false);
        gas->botonDrop = R(*drop);
        boton = &marker("BotonCorrer", {});
        gas->botones = {R(*boton)};
        gas->EjecutarUnaVez.add_listener([this](const engine::Value&) { ++primera; });
        // In this setup the can gets attached because this listener answers recogerBidon with
        // AcoplarBidon. Without it the pick-up would raise its event and leave the attaching
        // undone.
        gas->recogerBidon.add_listener([this](const engine::Value&) { gas->AcoplarBidon(); });
        can.set_active(true);
        bidon = &can;
    }

    // Waits for two things, the can in hand and the player's action over, so the caller can start
    // another action straight away. ASSERT_TRUE returns from this helper alone: after a timeout
    // the test body still runs on.
    void pick() {
        gas->Interactuar();
        ASSERT_TRUE(step_until([&] { return gas->enMano && !ctl->haciendo; }, 600)) << "never in hand";
    }
    // enMano stays true during the drop's one second, so 1.1 s is the wait after which the can
    // counts as let go.
    void drop_it() {
        gas->HandleDropBidon();
        run_for(1.1f);
    }

    Vec3 base{0.0f};
    game::TakeGas* gas = nullptr;
    engine::Object *bidon = nullptr, *carry = nullptr, *drop = nullptr, *boton = nullptr;
    int primera = 0;
};

TEST_F(Fuel, PickedUpCarriedAndDroppedToFall) {
    pick();
    EXPECT_EQ(primera, 1);
    EXPECT_TRUE(drop->active_self()) << "the drop button while held";
    EXPECT_FALSE(boton->active_self());
    EXPECT_EQ(body->get_integer("Gas"), 2);
    EXPECT_TRUE(ctl->manoDerechaEnUso);
    EXPECT_TRUE(ctl->cargandoLigero);
    EXPECT_EQ(bidon->tag(), "Untagged");
    run_for(3.0f);
    EXPECT_LT(glm::length(bidon->transform().position() - carry->transform().position()), 0.05f) << "in the hand";

    drop_it();
    EXPECT_FALSE(gas->enMano);
    EXPECT_FALSE(drop->active_self());
    EXPECT_TRUE(boton->active_self());
    EXPECT_FALSE(ctl->manoDerechaEnUso);
    EXPECT_FALSE(ctl->cargandoLigero);
    EXPECT_EQ(bidon->tag(), "Interactuar") << "can be picked up again";
    // The hand is at 0.9 and a standing can's centre at 0.15, a fall of about 0.75. Asking for 0.3
    // leaves room for a can that is still settling or lies on its side.
    EXPECT_LT(bidon->transform().position().y, carry->transform().position().y - 0.3f) << "it fell";

    pick();
    EXPECT_EQ(primera, 1) << "the first-time event only once";
    EXPECT_EQ(gas->amount, 2);
}

TEST_F(Fuel, TheDropTipsTheViewUnlessAScriptedLookHoldsIt) {
    // Both passes use the same can, so the second also needs the first drop to have finished
    // completely. lookY starts at 3 so that a tipped view (55) and an untouched one (3) can be
    // told apart.
    for (bool held : {false, true}) {
        SCOPED_TRACE(held);
        pick();
        cm->lookY = 3.0f;
        lib->posicionar->mirar = held;
        gas->HandleDropBidon();
        EXPECT_FLOAT_EQ(cm->lookY, held ? 3.0f : 55.0f);
        EXPECT_EQ(cm->reset3, !held);
        run_for(1.1f);
        lib->posicionar->mirar = false;
        EXPECT_FALSE(cm->reset3);
        run_for(1.0f);
    }
}

// HandleObsoleto is called with the can in hand, and the effects are looked for after the drop.
// The Rigidbody has to outlive the marker so that the can can still fall; two seconds later it
// goes together with TakeGas, and the object itself stays.
TEST_F(Fuel, ARetiredCanLosesItsMarkerAtOnceAndItsPhysicsLater) {
    engine::Object& icono = marker("IconoBidon", {});
    gas->icon = R(icono);
    // The reference turns false once its object is destroyed, so it can be asked after the drop,
    // when icono itself must no longer be touched.
    engine::Ref<engine::Object> ic = R(icono);
    pick();
    gas->HandleObsoleto();
    drop_it();
    step();
    EXPECT_FALSE(ic) << "the marker goes at once";
    EXPECT_EQ(bidon->tag(), "Untagged") << "never picked up again";
    EXPECT_NE(bidon->get_component<engine::Rigidbody>(), nullptr);
    run_for(2.1f);
    EXPECT_EQ(bidon->get_component<engine::Rigidbody>(), nullptr);
    EXPECT_EQ(bidon->get_component<game::TakeGas>(), nullptr);
    EXPECT_TRUE(bidon->alive()) << "stays as scenery";
}

TEST_F(Fuel, TheDropDoesNothingWhenTheCanIsNotHeld) {
    run_for(1.0f);  // resting on the floor
    // Taken after the can has settled, so any later movement would come from the drop call and not
    // from the landing.
    Vec3 at = bidon->transform().position();
    gas->HandleDropBidon();
    run_for(1.0f);
    EXPECT_EQ(bidon->tag(), "Interactuar");
    EXPECT_FALSE(ctl->mascara);
    EXPECT_LT(glm::length(bidon->transform().position() - at), 0.05f);
}

class Tank : public Fuel {
protected:
    // Fuel::SetUp has to run first, because the tank is wired to the can and the hand marker made
    // there.
    void SetUp() override {
        Fuel::SetUp();
        engine::Object& t = marker("Tanque", base + Vec3(1.5f, 0.8f, 0.5f));
        t.set_active(false);
        tank = &t.add_component<game::Tanque>();
        tank->jugador = R(*jugador);
        tank->Libreria = engine::Ref<game::libreria>(lib);
        tank->bidon = R(*bidon);
        tank->mano = R(*carry);
        // About 0.07 from the hand marker (0.05 in x and in z), near enough to look held but far
        // enough for a 1e-3 check to tell the two apart.
        back = &marker("Vuelta", base + Vec3(0.3f, 0.9f, 0.35f), 0.0f, &jugador->transform());
        tank->pos = {R(marker("FrenteTanque", base + Vec3(1.0f, 0, 0.3f), 90.0f)),
                     R(marker("Vertedor", base + Vec3(1.4f, 0.9f, 0.5f))), R(*back)};
        tank->tiempoPos = {1.0f};
        tank->tiempoMirar = {1.0f};
        tank->fin.add_listener([this](const engine::Value&) { ++fines; });
        t.set_active(true);
        // The tank's object is gone after a pour, so tests ask host whether it still exists
        // instead of going through the raw tank pointer.
        host = R(t);
    }
    game::Tanque* tank = nullptr;
    engine::Ref<engine::Object> host;
    engine::Object* back = nullptr;
    int fines = 0;
};

TEST_F(Tank, RefusesWithoutTheCanInHand) {
    tank->Interactuar();
    step(5);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_NE(body->get_integer("Gas"), 3);
    // A full pour has removed the tank by 8.1 s (6.9 + 1.2 in the pouring test), so after 9 s one
    // started by mistake would show as a missing host.
    run_for(9.0f);
    EXPECT_TRUE(host) << "still there to fill";
}

// A can being let go of is no longer held: the drop's second is no time to pour, whether it began
// just before the tank was used or while the player walked up to it.
TEST_F(Tank, RefusesACanBeingLetGoOf) {
    struct Case {
        const char* name;
        bool drop_first;
    };
    for (Case c : {Case{"the drop, then the tank", true}, Case{"the tank, then the drop on the way", false}}) {
        SCOPED_TRACE(c.name);
        pick();
        if (c.drop_first) {
            gas->HandleDropBidon();
            step(5);
            // Shows that enMano alone cannot decide the refusal: it is still true here, and the
            // tank must nevertheless turn the player away.
            ASSERT_TRUE(gas->enMano) << "still in the hand for the drop's second";
            tank->Interactuar();
        } else {
            tank->Interactuar();
            step(2);
            ASSERT_TRUE(ctl->haciendo) << "walking up to the tank";
            gas->HandleDropBidon();
        }
        bool poured = false;
        for (int k = 0; k < 300; ++k) {
            step();
            // Looked at on every frame, so even a brief 3 counts as a pour and not just one that
            // lasts to the end.
            poured = poured || body->get_integer("Gas") == 3;
        }
        EXPECT_FALSE(poured);
        EXPECT_FALSE(gas->enMano);
        EXPECT_FALSE(ctl->haciendo) << "the player is let go";
        EXPECT_TRUE(host) << "still there to fill";
        EXPECT_EQ(fines, 0);
        // Not a check but a wait: the next pass picks up the same can, so its tag should be back
        // first.
        step_until([&] { return bidon->tag() == "Interactuar"; }, 120);
    }
    // Held again, it pours.
    pick();
    tank->Interactuar();
    EXPECT_TRUE(step_until([&] { return body->get_integer("Gas") == 3; }, 400));
}

TEST_F(Tank, PouringLeavesTheCanInHandOnItsMarker) {
    pick();
    tank->Interactuar();
    ASSERT_TRUE(step_until([&] { return body->get_integer("Gas") == 3; }, 400));
    EXPECT_TRUE(cm->cinematica);
    run_for(6.9f);
    // Times run from the first frame with "Gas" at 3. By 6.9 s the pour has reported its end and
    // the body is back to carrying, while the tank's removal and the player's release are checked
    // 1.2 s later.
    EXPECT_EQ(fines, 1);
    EXPECT_EQ(body->get_integer("Gas"), 2);
    run_for(1.2f);
    EXPECT_FALSE(host) << "filled once";
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->cinematica);
    EXPECT_LT(glm::length(bidon->transform().position() - back->transform().position()), 1e-3f)
        << "snapped onto its marker, not left mid-glide";
    EXPECT_TRUE(gas->enMano);
    drop_it();
    EXPECT_FALSE(gas->enMano) << "the drop still works after pouring";
    EXPECT_EQ(bidon->tag(), "Interactuar");
}

TEST_F(Fuel, TheStationMessageUntagsItsPointWhileShown) {
    engine::Object& punto = marker("Gasolinera", base);
    punto.set_tag("Interactuar");
    engine::Object& texto = marker("TextoGasolinera", {});
    texto.set_active(false);
    punto.set_active(false);
    auto& g = punto.add_component<game::gasolinera>();
    g.thisObj = R(punto);
    g.texto = R(texto);
    int finales = 0;
    g.final.add_listener([&](const engine::Value&) { ++finales; });
    punto.set_active(true);
    g.Interactuar();
    EXPECT_TRUE(texto.active_self());
    EXPECT_EQ(punto.tag(), "Untagged");
    step(10);
    EXPECT_EQ(finales, 0);
    // Hiding the text is what ends the message. The ten frames before it show that time alone does
    // not raise the final event.
    texto.set_active(false);
    step(2);
    EXPECT_EQ(punto.tag(), "Interactuar");
    EXPECT_EQ(finales, 1);
}

TEST_F(Fuel, TheStationDoorsStayUntaggedUntilTheEvent) {
    engine::Object& a = marker("PuertaA", {});
    engine::Object& b = marker("PuertaB", {});
    a.set_tag("Puerta");
    b.set_tag("Puerta");
    engine::Object& w = marker("Revisar", {});
    auto& r = w.add_component<game::RevisarGasolinera>();
    r.puertas = {R(a), R(b)};
    // Taken before CambiarTagAndDestroy, which also removes the object that r lives on; r must not
    // be used after that call.
    engine::Ref<engine::Object> watch = R(w);
    step();
    EXPECT_EQ(a.tag(), "Puerta") << "0.1 s later";
    run_for(0.15f);
    EXPECT_EQ(a.tag(), "Untagged");
    EXPECT_EQ(b.tag(), "Untagged");
    r.CambiarTagAndDestroy("Puerta");
    step();
    EXPECT_EQ(a.tag(), "Puerta");
    EXPECT_EQ(b.tag(), "Puerta");
    EXPECT_FALSE(watch) << "the watch removes its own object";
}

}  // namespace
