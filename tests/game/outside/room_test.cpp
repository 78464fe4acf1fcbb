// The outdoor room through the player: the opening ride on a new game, the hand-over on a later
// checkpoint, the fixed ladder with the keys, the loose ladder carried to its spot and the window.
#include "engine/platform/vehicle.h"
#include "engine/store/store.h"
#include "game/player/player_fixture.h"
#include "engine/ui/controls.h"
#include "items/car.h"
#include "items/candle.h"
#include "items/car_escape.h"
#include "items/fuel.h"
#include "items/ladder.h"
#include "items/windows.h"
#include "shell/save_state.h"

namespace {

using engine::Vec3;

// Scene tests of the outdoor room. SetUp only prepares the save store; a test picks its checkpoint
// by calling load(), which also fills in jugador, ctl, mo, bt, cc, body, cm and joy for the rest
// of the test.
class Outside : public test::PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A new in-memory store for each test keeps a checkpoint or burn time saved by one test
        // out of the next. It has to be current before load() brings the scene up on it.
        store = std::make_unique<engine::Store>(":memory:");
        engine::Store::set_current(store.get());
        game::SaveLoad::reset_defaults();
    }
    void TearDown() override {
        PlayerTest::TearDown();
        game::SaveLoad::reset_defaults();
        // The global pointer is cleared while the store still exists, since the member is
        // destroyed only after TearDown, together with the fixture.
        engine::Store::set_current(nullptr);
    }
    // The room on a saved checkpoint; at 0 the player starts seated in the car.
    void load(int checkpoint) {
        // load(1) writes 1 under "juego"; load(0) writes nothing and leaves the store as SetUp
        // prepared it.
        if (checkpoint > 0) store->set_int("juego", checkpoint);
        ASSERT_TRUE(world->scenes().load_scene_now("test-outside"));
        jugador = world->find("Jugador");
        ASSERT_NE(jugador, nullptr);
        ctl = jugador->get_component<game::controlador>();
        mo = jugador->get_component<game::motor>();
        bt = jugador->get_component<game::GuiBotones>();
        cc = jugador->get_component<engine::CharacterController>();
        body = jugador->get_component<engine::Animator>();
        cm = world->find("Camara")->get_component<game::cam>();
        joy = world->find("JoystickArea")->get_component<game::myJoystick>();
        // Two frames let the loaded room run before the test reads its state.
        step(2);
    }
    // Matches on the name and on being alive, and does not ask whether the object is active, so a
    // hidden button can be found and its active_self() checked. With duplicate names the first one
    // wins; null means no match.
    engine::Object* find(const std::string& name) {
        for (auto& o : world->objects())
            if (o->alive() && o->name() == name) return o.get();
        return nullptr;
    }
    // Faces `o` from where the player stands, as a drag would.
    void look_at(engine::Object* o, int settle = 3) { look_at_point(o->transform().position(), settle); }
    // Turns the eye-to-point vector into degrees: yaw is 0 along +z and 90 along +x, and pitch is
    // negated so that looking down is positive. For d = (1, -1, 0), yaw is atan2(1, 0) = 90 and
    // pitch is -atan2(-1, 1) = 45.
    void look_at_point(Vec3 p, int settle = 3) {
        Vec3 d = p - eye();
        float yaw = std::atan2(d.x, d.z) * 57.29578f;
        float pitch = -std::atan2(d.y, std::hypot(d.x, d.z)) * 57.29578f;
        jugador->transform().set_euler_angles({0.0f, yaw, 0.0f});
        // The yaw goes to the body and to the camera, so the two agree; the pitch goes to the
        // camera alone. The settle frames let the new view take effect before the caller presses a
        // key.
        cm->xAngle = yaw;
        cm->yAngle = pitch;
        step(settle);
    }
    std::unique_ptr<engine::Store> store;
};

// One continuous timeline: the checks fall at 5, 11.5, 13.5, 21.5 and 24.5 s after load(), so
// lengthening one run moves the checks that follow it.
TEST_F(Outside, TheOpeningRideParksLetsThePlayerOutAndSavesCheckpointOne) {
    load(0);
    engine::Object* car = find("Auto");
    auto* vehicle = car->get_component<engine::VehicleController>();
    EXPECT_EQ(body->get_integer("amx"), 1) << "seated";
    EXPECT_EQ(jugador->transform().parent(), &car->transform());
    EXPECT_FALSE(cc->enabled());
    float z0 = car->transform().position().z;
    run_for(5.0f);
    EXPECT_GT(car->transform().position().z, z0 + 3.0f) << "the car drives itself";
    EXPECT_LT(std::abs(pos().x - car->transform().position().x), 1.5f) << "with the player inside";
    EXPECT_FALSE(cm->bloqueado) << "looking around within the ride's limits";
    run_for(6.5f);
    // The handbrake is expected on at 11.5 s, and the speed is read two seconds later, when the
    // car has had time to come to rest.
    EXPECT_TRUE(vehicle->handbrake());
    run_for(2.0f);
    EXPECT_NEAR(vehicle->speed(), 0.0f, 1e-3f) << "parked";
    // Measured along z alone, the direction of the ride: a positive gap means the guide is ahead
    // of the car.
    float gap = find("Guia")->transform().position().z - car->transform().position().z;
    EXPECT_GT(gap, 0.0f) << "behind its guide";
    EXPECT_LT(gap, 10.0f) << "eased off within ten metres of the guide that stopped at the last node";
    EXPECT_EQ(body->get_integer("amx"), 0) << "stepping out";
    run_for(8.0f);
    // The save is checked three seconds before the release: the checkpoint must be in the store by
    // then, while the parent, the controller and the buttons are looked at afterwards.
    EXPECT_EQ(store->get_int("juego"), 1) << "checkpoint 1 saved";
    run_for(3.0f);
    EXPECT_EQ(jugador->transform().parent(), nullptr);
    EXPECT_TRUE(cc->enabled());
    EXPECT_TRUE(ctl->enTutorial) << "the walking step started";
    EXPECT_TRUE(find("BotonConducir")->active_self());
    EXPECT_EQ(jugador->get_component<game::DriveCar>(), nullptr);
    // Horizontal distance only, so the height of the car's origin does not matter. The player has
    // to stand in the ring between 1 and 3 m from it.
    Vec3 d = pos() - car->transform().position();
    EXPECT_LT(std::hypot(d.x, d.z), 3.0f) << "standing beside the car";
    EXPECT_GT(std::hypot(d.x, d.z), 1.0f) << "outside it";
}

TEST_F(Outside, OnALaterCheckpointThePlayerStartsFree) {
    load(1);
    // The opening ride ends with DriveCar gone from the player; here it must be absent two frames
    // after loading, with no ride to wait for.
    EXPECT_EQ(jugador->get_component<game::DriveCar>(), nullptr);
    EXPECT_FALSE(cm->cinematica);
    EXPECT_FALSE(bt->block);
    EXPECT_TRUE(cc->enabled());
    EXPECT_EQ(jugador->transform().parent(), nullptr);
}

TEST_F(Outside, UpTheLadderWithTheKeysAndDownAgain) {
    load(1);
    engine::Object* ladder = find("EscaleraFija");
    place({-8.0f, 0, 3.6f}, 0.0f);
    look_at(ladder);
    EXPECT_TRUE(ctl->escaleraDisponible);
    tap_key("e");
    // Two flags are followed: inLadder covers the time on the ladder, haciendo the whole scripted
    // action. The test waits for inLadder to rise and fall, then for haciendo to clear, before it
    // measures the height.
    ASSERT_TRUE(step_until([&] { return mo->inLadder; }, 600)) << "on from the foot";
    key("w", true);
    ASSERT_TRUE(step_until([&] { return !mo->inLadder; }, 900)) << "up and off at the head";
    // The key is let go before the last wait, so it no longer drives the player when the height is
    // read.
    key("w", false);
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 900));
    EXPECT_NEAR(pos().y, 2.5f, 0.2f) << "on the loft";

    // From the head: face the ladder, get on, climb down and off at the foot.
    place({-8.0f, 2.55f, 5.2f}, 180.0f);
    // Aims at a chosen point instead of the ladder's origin: from z 5.2 the player looks back
    // towards z 4.5, at a height of 3.4 above the loft he stands on.
    look_at_point({-8.0f, 3.4f, 4.5f});
    EXPECT_TRUE(ctl->escaleraDisponible);
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return mo->inLadder; }, 900)) << "on from the head";
    key("s", true);
    ASSERT_TRUE(step_until([&] { return !mo->inLadder; }, 900)) << "down and off at the foot";
    key("s", false);
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 900));
    EXPECT_LT(pos().y, 0.2f);
}

TEST_F(Outside, TheLooseLadderCarriedToItsSpotThenThroughTheWindow) {
    load(1);
    engine::Object* loose = find("EscaleraSuelta");
    // The Ref turns false once the object is destroyed, which a raw pointer cannot show. The wait
    // for the set-down relies on it, and `loose` is not used after that.
    engine::Ref<engine::Object> loose_ref(loose);
    place({4.0f, 0, 6.3f}, 0.0f);
    look_at_point(loose->transform().position() + Vec3(0, 1.3f, 0));
    tap_key("e");
    // Both conditions are needed: cargando alone does not say that the lift has finished, and the
    // next press of "e" should come when the player is no longer busy.
    ASSERT_TRUE(step_until([&] { return ctl->cargando && !ctl->haciendo; }, 900)) << "carried";
    EXPECT_EQ(body->get_integer("Escalera"), 2);
    EXPECT_FALSE(find("BotonSaltar")->active_self()) << "buttons hidden while carrying";

    engine::Object* spot = find("PuntoEscalera");
    ASSERT_NE(spot, nullptr);
    EXPECT_TRUE(spot->active_self()) << "the spot is reachable once the ladder is picked up";
    place({6.0f, 0, 10.6f}, 0.0f);
    look_at(spot);
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return !loose_ref; }, 900)) << "set down: the carried ladder goes";
    // The ladder object goes first and the flags are given their own wait, so the buttons are not
    // checked before the action is over.
    ASSERT_TRUE(step_until([&] { return !ctl->cargando && !ctl->haciendo; }, 300));
    EXPECT_TRUE(find("EscaleraParada")->active_self());
    EXPECT_TRUE(find("BotonSaltar")->active_self()) << "buttons back";

    engine::Object* window = find("Ventana");
    place({8.0f, 0, 10.9f}, 0.0f);
    look_at(window);
    // The side is checked before the key is pressed: it comes from where the player stands, and
    // the climb starts from it.
    EXPECT_TRUE(window->get_component<game::climbWindow>()->outSide) << "the side volume says outside";
    tap_key("e");
    // From z 10.9 the player has to travel 1.5 m along +z to pass 12.4.
    ASSERT_TRUE(step_until([&] { return pos().z > 12.4f; }, 900)) << "through the window";
}

class OutsideSouth : public Outside {
protected:
    // Invokes the button's click handlers directly, without a touch, so the result does not depend
    // on the screen size or on where the button is drawn.
    void press(const std::string& name) {
        engine::Object* o = find(name);
        ASSERT_NE(o, nullptr) << name;
        o->get_component<engine::Button>()->on_click.invoke();
    }
    engine::InputSystem& in() { return world->system<engine::InputSystem>(); }
};

TEST_F(OutsideSouth, TheCanPickedUpDroppedAndPouredIntoTheTank) {
    load(1);
    engine::Object* can = find("Bidon");
    auto* gas = can->get_component<game::TakeGas>();
    place({-2.0f, 0, -7.6f}, 0.0f);
    look_at_point(can->transform().position() + Vec3(0, 0.25f, 0));
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return gas->enMano && !ctl->haciendo; }, 900)) << "in hand";
    EXPECT_TRUE(find("BotonBidon")->active_self());
    EXPECT_TRUE(ctl->cargandoLigero);

    press("BotonBidon");
    run_for(1.2f);
    // The drop is checked in two stages: after 1.2 s the can has left the hand and carries its tag
    // again, and a further second lets it fall to below 0.1 m.
    EXPECT_FALSE(gas->enMano);
    EXPECT_EQ(can->tag(), "Interactuar");
    run_for(1.0f);
    EXPECT_LT(can->transform().position().y, 0.1f) << "on the ground";

    place({-2.0f, 0, -7.6f}, 0.0f);
    // The aim is worked out from the can's present position, because after the drop it need not
    // lie where the room first put it.
    look_at_point(can->transform().position() + Vec3(0, 0.2f, 0));
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return gas->enMano && !ctl->haciendo; }, 900)) << "picked up again";

    engine::Ref<engine::Object> tank(find("Tanque"));
    place({-7.4f, 0, -11.9f}, 0.0f);
    look_at(tank.get());
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return body->get_integer("Gas") == 3; }, 600)) << "pouring";
    // The tank being destroyed is how the single fill shows: its Ref turns false, while the can
    // must still be in hand.
    ASSERT_TRUE(step_until([&] { return !tank; }, 900)) << "the tank is filled once";
    EXPECT_TRUE(gas->enMano) << "the can stays in hand";
    EXPECT_FALSE(ctl->haciendo);
}

TEST_F(OutsideSouth, TheBonnetOpensWithASwipeUp) {
    load(1);
    // Fixes the screen so that the drags, which start at 640, 360, begin at its centre.
    in().set_screen_size(1280, 720);
    engine::Object* capo = find("capo");
    place({-3.1f, 0, -10.0f}, -90.0f);
    look_at(capo);
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return body->get_integer("accion") == 14; }, 600));
    run_for(3.7f);
    // Down, move and up each get a frame of their own, so the input is seen as a swipe and not as
    // one collapsed event. Screen y grows upwards: {0, 200} ends at 640, 560 and is the swipe up.
    auto drag = [&](engine::Vec2 by) {
        in().touch_down(1, {640, 360});
        step();
        in().touch_move(1, engine::Vec2(640, 360) + by);
        step();
        in().touch_up(1);
        step();
    };
    // The wrong direction comes first: accion has to stay at 14 after it, and the same prompt must
    // still accept the upward swipe that brings accion to 0.
    drag({200, 0});
    step(3);
    EXPECT_EQ(body->get_integer("accion"), 14) << "a swipe to the side re-arms the prompt";
    drag({0, 200});
    step(3);
    EXPECT_EQ(body->get_integer("accion"), 0);
    run_for(2.5f);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->cinematica);
}

TEST_F(OutsideSouth, IntoTheParkedCarThroughItsDoor) {
    load(1);
    engine::Object* door = find("PuertaAuto");
    place({-5.6f, 0, -8.3f}, 180.0f);
    look_at(door);
    tap_key("e");
    ASSERT_TRUE(step_until([&] { return body->get_integer("amx") == 2; }, 600)) << "getting in";
    EXPECT_EQ(jugador->transform().parent(), &find("AutoParado")->transform());
    run_for(9.0f);
    // Here haciendo clears although bloquear stays on and the player remains in the car, unlike
    // the opening ride, which ends with him standing free.
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_TRUE(mo->bloquear) << "seated for good";
    EXPECT_EQ(door->tag(), "Untagged");
}

// The ladder and the car door taken with the candle lit in hand: the candle is put away as the
// action begins, the action goes through, and the hand is free afterwards with nothing stuck.
class OutsideCandle : public Outside {
protected:
    // Looked up afresh on each call, so no pointer is kept across the second load() of the ladder
    // test.
    game::VelaInventarioUpdate* candle() { return find("VelaInventario")->get_component<game::VelaInventarioUpdate>(); }
    // The room's candle starts with a long burn time of its own; `spares` go to the stack first.
    void light(int spares = 0) {
        for (int k = 0; k < spares; ++k) candle()->RecargarVela();
        candle()->handleVelaBoton();
        // Lighting takes several frames. Waiting for mascara to clear as well means a test starts
        // with the candle fully up and the right hand marked as in use.
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
        ASSERT_TRUE(ctl->manoDerechaEnUso);
    }
    // The candle button, twice: taken up and lit, then put away again.
    void candle_button_still_works() {
        candle()->handleVelaBoton();
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300)) << "the candle lights again";
        candle()->handleVelaBoton();
        // A hand flag or a mascara left set by the earlier action would keep this condition false
        // until the 300 frames run out, which fails the test.
        ASSERT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->manoDerechaEnUso && !ctl->mascara; }, 300));
    }
};

TEST_F(OutsideCandle, UpTheLadderWithTheCandleLitItIsPutAwayFirst) {
    const struct {
        const char* name;
        bool blown;  // blown out for a moment when the action comes
    } cases[] = {{"lit", false}, {"blown out", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case loads the room again, so the second one does not inherit the first one's place
        // on the loft or its candle.
        load(1);
        light();
        if (c.blown) {
            candle()->handleSoplarVela(3.0f);
            step(5);
            // Blown out is not put away: soplar and velaOn are both set here, and the ladder has
            // to cope with that mixture too.
            ASSERT_TRUE(candle()->soplar && ctl->velaOn);
        }
        auto* ladder = find("EscaleraFija")->get_component<game::UsarEscalera>();
        place({-8.0f, 0, 3.6f}, 0.0f);
        look_at(find("EscaleraFija"));
        ASSERT_TRUE(ctl->escaleraDisponible);
        tap_key("e");
        // Frame numbers of the first time the hand is seen free and the climb routine is seen
        // running; -1 means not yet. The predicate doubles as a probe, since it is called as the
        // frames go by.
        int free_at = -1, on_at = -1, frame = 0;
        ASSERT_TRUE(step_until([&] {
            ++frame;
            if (free_at < 0 && !ctl->manoDerechaEnUso) free_at = frame;
            if (on_at < 0 && ladder->running_count("EnterLadderDown") > 0) on_at = frame;
            return mo->inLadder;
        }, 900)) << "on the ladder: the put-away does not hold it up";
        EXPECT_FALSE(ctl->velaOn);
        EXPECT_FALSE(candle()->encendido);
        EXPECT_FALSE(candle()->soplar);
        // Guards the comparison below: with free_at still at -1, any on_at from 5 upwards would
        // pass without the hand ever having been freed.
        ASSERT_GE(free_at, 0);
        // Six frames make up the 0.1 s at 60 frames a second. With the hand free at frame 20, a
        // climb routine first seen at 26 passes and one at 25 fails.
        EXPECT_GE(on_at, free_at + 6) << "it waits for the free hand, then 0.1 s more";
        EXPECT_FALSE(ladder->usabaMano);
        key("w", true);
        ASSERT_TRUE(step_until([&] { return !mo->inLadder; }, 900)) << "up and off at the head";
        key("w", false);
        ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 900));
        EXPECT_NEAR(pos().y, 2.5f, 0.2f) << "on the loft";
        // Half a second more, so that a routine finishing late and taking the candle up again
        // would show in the checks below.
        step(30);
        EXPECT_FALSE(ctl->manoDerechaEnUso) << "off the ladder with the hand free";
        EXPECT_FALSE(ctl->velaOn) << "the candle stays away until asked for";
        EXPECT_FALSE(body->get_bool("forceIdle"));
        EXPECT_EQ(candle()->running_count("VelaBoton") + candle()->running_count("SoplarVela"), 0);
        candle_button_still_works();
    }
}

TEST_F(OutsideCandle, IntoTheCarWithTheCandleLitItsStateIsSavedThenItIsPutAway) {
    load(1);
    light();
    ASSERT_GT(candle()->duracion, 1.5f);
    // With no key beforehand, the value read after the key press must have been written by this
    // action.
    ASSERT_FALSE(store->has_key("duracionVela"));
    engine::Object* door = find("PuertaAuto");
    place({-5.6f, 0, -8.3f}, 180.0f);
    look_at(door);
    // Read just before the press and compared one frame after it; the 0.05 tolerance leaves room
    // for what burns in between.
    const float left = candle()->duracion;
    tap_key("e");
    step();
    EXPECT_NEAR(store->get_float("duracionVela"), left, 0.05f) << "the burn time is saved as the action begins";
    EXPECT_TRUE(ctl->velaOn) << "still in hand when it is saved";
    auto* service = find("Libreria")->get_component<game::libreria>()->posicionar.get();
    // The put-away gets its own, shorter wait of 120 frames before the seating is waited for,
    // which pins the order: saved, put away, then into the car.
    ASSERT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->manoDerechaEnUso; }, 120)) << "put away";
    EXPECT_FALSE(candle()->encendido);
    ASSERT_TRUE(step_until([&] { return body->get_integer("amx") == 2; }, 600)) << "getting in";
    EXPECT_TRUE(service->listo);
    run_for(9.0f);
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_TRUE(mo->bloquear) << "seated for good";
    EXPECT_FALSE(ctl->manoDerechaEnUso) << "seated with the hand free";
    EXPECT_FALSE(ctl->velaOn);
    EXPECT_EQ(candle()->running_count("VelaBoton") + candle()->running_count("Encendido"), 0) << "nothing waits on it";
}

}  // namespace
