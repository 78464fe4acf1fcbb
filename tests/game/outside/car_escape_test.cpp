// The car near the end: the bonnet through its swipe prompt (wrong swipes re-arm it), the hose
// event by distance, the facing wait; and the escape into the seat, ending seated for good.
#include "engine/core/time.h"
#include "items/car_escape.h"
#include "outside_fixture.h"
#include "player/quick_time.h"

namespace {

using engine::Vec2;
using engine::Vec3;

// Plays two interactions with the car, built from bare markers around the fixture's player. Bonnet
// wires a swipe prompt, a stand point and counting listeners, calls Interactuar, then feeds touch
// drags and follows the body's "accion" value: 14 while the prompt waits, 0 once the bonnet is
// open. Escape wires a door, a car and a path to the seat and waits for "amx" to become 2. In
// both, the counters raised by the listeners tell which events fired, and the flags on the player
// tell what is still held.
class Bonnet : public test::OutsideTest {
protected:
    // The base set-up comes first, since the lines after it already use the world, the registry
    // and the player.
    void SetUp() override {
        OutsideTest::SetUp();
        // Puts (640, 360), where the drags begin, at the centre of the screen.
        in().set_screen_size(1280, 720);
        swipe = &world->create_object("Swipe").add_component<game::swipeControl>();
        // The bonnet is handed the registry and not the prompt itself, so the prompt and the
        // player have to be registered there.
        lib->swipe = engine::Ref<engine::Object>(&swipe->object());
        lib->jugador = engine::Ref<engine::Object>(jugador);
        engine::Object& o = marker("Capo", pos() + Vec3(0, 0.9f, 1.2f));
        h = &o.add_component<game::hood>();
        h->Libreria = engine::Ref<game::libreria>(lib);
        // Turned to 30 degrees, the yaw the player must have taken before the action starts.
        stand = &marker("FrenteCapo", pos() + Vec3(0.3f, 0, 0.4f), 30.0f);
        h->pos = engine::Ref<engine::Object>(stand);
        icon = &marker("IconoCapo", o.transform().position());
        h->icon = engine::Ref<engine::Object>(icon);
        boton = &marker("BotonSaltar", {});
        h->botones = {engine::Ref<engine::Object>(boton)};
        game::EventosParte2 e;
        e.evento.add_listener([this](const engine::Value&) { ++abierto; });
        h->eventos1 = {e};
        h->mangueraEvento.add_listener([this](const engine::Value&) { ++manguera; });
    }
    engine::InputSystem& in() { return world->system<engine::InputSystem>(); }
    // Touch down, move and up go into separate frames, so the prompt sees each phase. The offset
    // is in pixels with y growing upward: (0, 200) ends at (640, 560) and is a swipe up.
    void drag(Vec2 by) {
        in().touch_down(1, {640, 360});
        step();
        in().touch_move(1, Vec2(640, 360) + by);
        step();
        in().touch_up(1);
        step();
    }
    // Until the prompt is armed: the walk, the facing and the 3.5 s of steadying.
    void to_prompt() {
        h->Interactuar();
        // The value 14 marks the end of the walk and the facing. The 3.6 s that follow run just
        // past the 3.5 s of steadying, as a drag made sooner would meet a prompt that is not armed
        // yet.
        ASSERT_TRUE(step_until([&] { return body->get_integer("accion") == 14; }, 400));
        run_for(3.6f);
    }

    game::swipeControl* swipe = nullptr;
    game::hood* h = nullptr;
    engine::Object *stand = nullptr, *icon = nullptr, *boton = nullptr;
    int abierto = 0, manguera = 0;
};

TEST_F(Bonnet, ASwipeUpAfterTwoWrongOnesOpensItAndReleasesThePlayer) {
    bt->block = true;  // the release clears the buttons' block whoever set it
    to_prompt();
    EXPECT_FALSE(icon->active_self());
    EXPECT_FALSE(boton->active_self());
    EXPECT_TRUE(ctl->haciendo);
    EXPECT_TRUE(cm->cinematica);
    float yaw = jugador->transform().euler_angles().y;
    EXPECT_LE(game::hood::yaw_gap(yaw, 30.0f), game::hood::facing) << "faces the stand point before the action";

    // A swipe down and a swipe left. The log is cleared in each round, so the second one has to
    // produce its own "fallaste", and the action must still be 14 for the next try to count.
    for (Vec2 wrong : {Vec2(0, -200), Vec2(-200, 0)}) {
        engine::log::clear_captured();
        drag(wrong);
        step(2);
        EXPECT_TRUE(engine::log::contains("fallaste"));
        EXPECT_EQ(abierto, 0);
        EXPECT_FALSE(swipe->any_direction()) << "re-armed";
        EXPECT_EQ(body->get_integer("accion"), 14);
    }
    drag(Vec2(0, 200));
    step(3);
    EXPECT_EQ(abierto, 1);
    EXPECT_EQ(body->get_integer("accion"), 0);
    EXPECT_EQ(manguera, 0) << "no hose in the scene";
    // Opening the bonnet does not free the player at once: the release comes during the 2.5 s run
    // next.
    EXPECT_TRUE(ctl->haciendo);
    run_for(2.5f);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->cinematica);
    EXPECT_FALSE(bt->block);
    EXPECT_TRUE(boton->active_self());
}

TEST_F(Bonnet, TheHoseEventOnlyWithinTwoMetres) {
    // One distance on either side of the 2 m limit. The hose is moved along x alone from the
    // bonnet, so d is the exact distance between them.
    for (float d : {1.9f, 2.1f}) {
        SCOPED_TRACE(d);
        engine::Object& hose = marker("Manguera", h->object().transform().position() + Vec3(d, 0, 0));
        h->Manguera = engine::Ref<engine::Object>(&hose);
        // The same bonnet is used for both distances, so the count starts again from zero.
        manguera = 0;
        to_prompt();
        drag(Vec2(0, 200));
        step(3);
        EXPECT_EQ(manguera, d < 2.0f ? 1 : 0);
        // Lets the release finish before the next round calls Interactuar again; the hose is then
        // removed so that the next round has just its own.
        run_for(2.6f);
        world->destroy(hose);
        step();
    }
}

TEST_F(Bonnet, TheYawTestWrapsAround) {
    // The plain difference is 359.95, and the short way round is 360 - 359.95 = 0.05. Likewise 10
    // and 350 are 20 apart, not 340.
    EXPECT_NEAR(game::hood::yaw_gap(359.97f, 0.02f), 0.05f, 1e-3f);
    EXPECT_NEAR(game::hood::yaw_gap(-180.0f, 180.0f), 0.0f, 1e-3f);
    EXPECT_NEAR(game::hood::yaw_gap(10.0f, 350.0f), 20.0f, 1e-3f);
    // In the room: on the stand point, facing 0.05 degree off it across north.
    stand->transform().set_euler_angles({0, 0.02f, 0});
    place(stand->transform().position(), -0.03f);
    // Makes sure the yaw really reads as about 359.97 and not -0.03. Otherwise the comparison with
    // 0.02 would not cross north and the test would prove nothing.
    ASSERT_GT(jugador->transform().euler_angles().y, 359.0f);
    h->Interactuar();
    int frames = 0;
    // Counted by hand because the number of frames is the result: a gap taken as 359.95 would hold
    // the player until the time-out instead of starting within three frames.
    while (body->get_integer("accion") != 14 && frames < 400) {
        step();
        ++frames;
    }
    EXPECT_LE(frames, 3) << "already facing it: the action starts with the walk's end";
}

// A turn that cannot settle ends with the walk's own time-out instead of holding for ever.
TEST_F(Bonnet, TheFacingWaitEndsWithTheWalksTimeOut) {
    h->Interactuar();
    step(5);
    // Taken five frames after the walk began, about 0.08 s at 60 frames a second, which the 0.2 s
    // margin below absorbs.
    float start = engine::Time::time();
    bool started = false;
    for (int i = 0; i < 400 && !started; ++i) {
        // Set again before each frame, 90 degrees off the stand point's 30, so the facing cannot
        // settle and the time-out is what ends the wait.
        jugador->transform().set_euler_angles({0, 120.0f, 0});  // something keeps turning the player away
        step();
        started = body->get_integer("accion") == 14;
    }
    EXPECT_TRUE(started);
    EXPECT_NEAR(engine::Time::time() - start, game::PosicionarEstatico::plain_timeout, 0.2f);
}

class Escape : public test::OutsideTest {
protected:
    void SetUp() override {
        OutsideTest::SetUp();
        coche = &marker("AutoFinal", pos() + Vec3(2.0f, 0, 2.0f));
        engine::Object& o = marker("PuertaAuto", pos() + Vec3(1.0f, 0.8f, 2.0f));
        o.set_tag("Interactuar");
        // Kept inactive until the fields are filled in, so the door does not start with empty
        // references.
        o.set_active(false);
        door = &o.add_component<game::DoorCar>();
        door->jugador = engine::Ref<engine::Object>(jugador);
        door->auto_ = engine::Ref<engine::Object>(coche);
        door->Libreria = engine::Ref<game::libreria>(lib);
        door->pos = {engine::Ref<engine::Object>(&marker("JuntoPuerta", pos() + Vec3(1.0f, 0, 1.2f), 90.0f))};
        door->tiempoPos = {1.0f};
        door->tiempoMirar = {1.0f};
        door->camino = engine::Ref<engine::Object>(&marker("CaminoAsiento", pos() + Vec3(1.0f, 0.5f, 1.2f)));
        boton = &marker("BotonCorrer", {});
        // The second entry is left empty on purpose, to show that hiding the buttons passes over
        // it.
        door->botones = {engine::Ref<engine::Object>(boton), {}};
        door->ikFinal.add_listener([this](const engine::Value&) { ++finales; });
        o.set_active(true);
    }
    engine::Object *coche = nullptr, *boton = nullptr;
    game::DoorCar* door = nullptr;
    int finales = 0;
};

TEST_F(Escape, IntoTheSeatAndSeatedForGood) {
    door->Interactuar();
    // No frame has run since the call, so the checks up to the wait hold from the moment of the
    // interaction.
    EXPECT_EQ(door->object().tag(), "Untagged") << "used once";
    EXPECT_TRUE(body->get_bool("forceIdle"));
    EXPECT_TRUE(mo->bloquear);
    EXPECT_TRUE(bt->block);
    EXPECT_FALSE(boton->active_self()) << "the empty entry is skipped";
    EXPECT_FALSE(cc->enabled());
    ASSERT_TRUE(step_until([&] { return body->get_integer("amx") == 2; }, 400));
    EXPECT_EQ(jugador->transform().parent(), &coche->transform());
    run_for(8.5f);
    // Exactly one: the closing event must not be raised again during the rest of the sequence.
    EXPECT_EQ(finales, 1);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->bloqueado);
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 15.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 40.0f);
    // Seated for good: the pose, the blocks and the gravity-free ride stay.
    EXPECT_TRUE(body->get_bool("forceIdle"));
    EXPECT_TRUE(mo->bloquear);
    EXPECT_TRUE(bt->block);
    EXPECT_TRUE(mo->noGravedad);
    // A second with no input. With the ride's gravity-free state lost, the player would sink by
    // far more than the 5 cm allowed.
    Vec3 p = pos();
    run_for(1.0f);
    EXPECT_LT(glm::length(pos() - p), 0.05f) << "the player does not fall out of the seat";
}

}  // namespace
