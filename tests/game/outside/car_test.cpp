// The car: the opening ride from checkpoint 0 to the player standing beside it with checkpoint 1
// and the walking tutorial, the hand-over at once on a later checkpoint, the autopilot's steering
// and throttle, and the guide along its nodes.
#include "engine/platform/vehicle.h"
#include "items/car.h"
#include "outside_fixture.h"
#include "story/tutorial.h"

namespace {

using engine::Vec3;

// Tests the car's parts apart from each other: DriveCar seats the player and later hands the
// controls over, selfDrive steers a vehicle toward a guide object, and DriveCube moves such a
// guide along the nodes of a path. The fixtures build their objects from markers and activate the
// tested component's object after its fields are filled in, because start-up reads them. Frames
// are then stepped, with the car or the guide often placed by hand so that one part can be tested
// without the others. Where a sequence spans seconds, the checks follow its stages in order.
class Car : public test::OutsideTest {
protected:
    template <class T>
    static engine::Ref<T> R(T& o) { return engine::Ref<T>(&o); }

    // The car ahead of the player, its seat, the carrier out and the settle point, and the
    // opening on the player, created as the level creates it (inactive, fields, then active).
    game::DriveCar& drive(int checkpoint) {
        // The checkpoint is static and outlives a test: the opening ride leaves it at 1. Setting
        // it on each call keeps the order of the tests from deciding which branch runs.
        game::SaveLoad::juego = checkpoint;
        base = pos();
        coche = &marker("Auto", base + Vec3(2.0f, 0.0f, 3.0f));
        caja = &coche->add_component<engine::BoxCollider>();
        // Off, as it is during the ride, so that finding it on at the end shows the hand-over did
        // it.
        caja->set_enabled(false);
        // A child of the car, so moving the car moves the seat, and the player held on it has to
        // follow.
        seat = &marker("Asiento", base + Vec3(2.0f, 0.6f, 3.0f), 0.0f, &coche->transform());
        engine::Object& carrier = marker("Salida", base + Vec3(1.0f, 0.6f, 3.0f));
        settle = &marker("Asentar", base + Vec3(0.5f, 0.0f, 3.0f));
        engine::Object& tut = marker("Tutorial", base);
        tuto = &tut.add_component<game::tutorial>();
        tuto->control = engine::Ref<game::controlador>(ctl);
        engine::Object& save = marker("Guardar", base);
        auto& g = save.add_component<game::guardarDatos>();
        boton = &marker("BotonConducir", base);
        boton->set_active(false);

        host = &marker("Conduccion", base);
        host->set_active(false);
        auto& d = host->add_component<game::DriveCar>();
        d.jugador = R(*jugador);
        d.Libreria = engine::Ref<game::libreria>(lib);
        d.auto_ = R(*coche);
        d.pos = R(*seat);
        d.path = {R(*coche), R(carrier), R(*settle)};
        d.guardar = R(g);
        d.Tutorial = R(*tuto);
        d.botonObj = R(*boton);
        host->set_active(true);
        step();  // the checkpoint is read at start, once everything is created
        // The component removes itself when the opening is over, and on a later checkpoint that
        // has already happened here. Use the reference during the ride alone, and ask live()
        // afterwards.
        return d;
    }
    // Looks the component up anew and gives nullptr once it has removed itself, which is how the
    // tests see that the opening is over.
    game::DriveCar* live() { return host->get_component<game::DriveCar>(); }

    Vec3 base{0.0f};
    engine::Object *coche = nullptr, *seat = nullptr, *settle = nullptr, *boton = nullptr, *host = nullptr;
    engine::BoxCollider* caja = nullptr;
    game::tutorial* tuto = nullptr;
};

TEST_F(Car, TheOpeningRideFromCheckpointZeroToTheWalkingTutorial) {
    drive(0);
    EXPECT_EQ(body->get_integer("amx"), 1) << "seated";
    EXPECT_FALSE(cc->enabled());
    Vec3 d = pos() - seat->transform().position();
    EXPECT_LT(glm::length(d), 1e-3f) << "held on the seat";
    EXPECT_EQ(jugador->transform().parent(), &coche->transform()) << "rides with the car";
    EXPECT_TRUE(bt->block);
    EXPECT_TRUE(mo->bloquear);
    EXPECT_TRUE(cm->cinematica);

    // The car drives off: the player goes with it.
    run_for(2.5f);
    EXPECT_FALSE(cm->bloqueado) << "free to look within the limits";
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 15.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 40.0f);
    const float ahead = cm->posCamara->transform().euler_angles().y;
    // The limits are angles that may have wrapped, so they are compared through delta_angle:
    // looking ahead at 10, the left limit is -10, and 350 is just as right. The two sides differ,
    // 20 one way and 25 the other.
    EXPECT_NEAR(engine::mathf::delta_angle(ahead - 20.0f, cm->limitAngleSideMin), 0.0f, 0.5f) << "20 to the left";
    EXPECT_NEAR(engine::mathf::delta_angle(ahead + 25.0f, cm->limitAngleSideMax), 0.0f, 0.5f) << "25 to the right";
    // Nothing drives in this fixture, so the car is moved by hand; one frame later the player must
    // be level with the seat again.
    coche->transform().set_position(coche->transform().position() + Vec3(0, 0, 2.0f));
    step();
    EXPECT_NEAR(pos().z, seat->transform().position().z, 1e-3f);

    // Stands in for the arrival: parking is announced by calling its handler directly, and the
    // stages of stepping out follow from there.
    live()->HandleEstacionar();
    run_for(1.6f);
    EXPECT_EQ(body->get_integer("amx"), 0) << "stepping out";
    run_for(8.0f);
    // The save comes before the controls return: forceIdle is still on at this point and goes off
    // near the end of the sequence.
    EXPECT_EQ(game::SaveLoad::juego, 1) << "checkpoint 1 saved";
    EXPECT_TRUE(body->get_bool("forceIdle"));
    run_for(1.2f);
    EXPECT_TRUE(cc->enabled());
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 45.0f) << "the walking limits back";
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 75.0f);
    EXPECT_EQ(jugador->transform().parent(), nullptr) << "off the car";
    EXPECT_TRUE(boton->active_self());
    EXPECT_FALSE(cm->cinematica);
    EXPECT_FALSE(mo->bloquear);
    EXPECT_FALSE(ctl->enTutorial) << "the walking step waits for the hand-over";
    // The last stage: the collider, the walking tutorial and the buttons come back after the
    // player has been let off the car, not together with the camera.
    run_for(1.5f);
    EXPECT_TRUE(caja->enabled()) << "the car is solid again";
    EXPECT_TRUE(ctl->enTutorial) << "the walking step started";
    EXPECT_FALSE(bt->block);
    EXPECT_FALSE(body->get_bool("forceIdle"));
    // One more frame for the component's removal to take effect.
    step();
    EXPECT_EQ(live(), nullptr) << "the opening removes itself";
}

TEST_F(Car, ALaterCheckpointHandsTheControlsOverAtOnce) {
    // Blocked by hand first, so finding these flags cleared proves that the hand-over clears them
    // and not that they were unset from the beginning.
    cm->cinematica = true;
    cm->bloqueado = true;
    bt->block = true;
    mo->block();
    drive(1);
    EXPECT_FALSE(cm->cinematica);
    EXPECT_FALSE(cm->bloqueado);
    EXPECT_FALSE(bt->block);
    EXPECT_FALSE(mo->bloquear);
    EXPECT_TRUE(cc->enabled());
    EXPECT_NE(body->get_integer("amx"), 1);
    // Gone within the single frame that drive steps, so nothing of the opening is left running.
    EXPECT_EQ(live(), nullptr);
    EXPECT_EQ(jugador->transform().parent(), nullptr) << "no ride";
}

TEST_F(Car, TheEngineSoundsTestEachEntry) {
    auto& d = drive(0);
    engine::Object& uno = marker("Motor0", base);
    uno.set_active(false);
    // Shorter than the routine's number of steps, so the second step has no entry to switch on and
    // must neither fail nor touch the first.
    d.engineSound = {R(uno)};  // only the first entry
    // Started by hand once the list is filled in. The first entry comes on within 1.6 s, and the
    // 8.1 s after that reach the second step.
    d.start_routine(d.MotorSonido(), "MotorSonido");
    run_for(1.6f);
    EXPECT_TRUE(uno.active_self());
    run_for(8.1f);  // the second step finds no entry and does nothing
    EXPECT_TRUE(uno.active_self());
}

class Autopilot : public test::OutsideTest {
protected:
    void SetUp() override {
        OutsideTest::SetUp();
        car = &marker("Coche", {0, 0, 0});
        vehicle = &car->add_component<engine::VehicleController>();
        guide = &marker("Guia", {0, 0, 20});
        // Inactive until a test activates it, so the autopilot starts with its fields set. The two
        // speed bounds given below are the ones DriveCar has to bring back later.
        car->set_active(false);
        sd = &car->add_component<game::selfDrive>();
        sd->target = engine::Ref<engine::VehicleController>(vehicle);
        sd->car = engine::Ref<engine::Object>(car);
        sd->cubeToFollow = engine::Ref<engine::Object>(guide);
        sd->minVelocidad = 0.2f;
        sd->maxVelocidad = 1.0f;
        sd->velocidad = 0.5f;
    }
    engine::Object *car = nullptr, *guide = nullptr;
    engine::VehicleController* vehicle = nullptr;
    game::selfDrive* sd = nullptr;
};

TEST_F(Autopilot, SteersTowardTheGuideOnEitherSide) {
    car->set_active(true);
    for (float x : {5.0f, -5.0f}) {
        SCOPED_TRACE(x);
        guide->transform().set_position({x, 0, 20});
        run_for(0.05f);
        // A positive product means that the steering has the same sign as the guide's side, for
        // the left as for the right.
        EXPECT_GT(sd->finalDirection * x, 0.0f);
        Vec3 rel = sd->relativeDirection;
        // The sideways share of the distance times 5: for a guide at (5, 0, 20) that is 5 / 20.62
        // * 5, about 1.21, which the vehicle receives clamped to 1.
        EXPECT_NEAR(sd->finalDirection, rel.x / glm::length(rel) * 5.0f, 1e-4f);
        // Computed from the starting places, while the car has already moved a little, hence the
        // wider margin than in the line above.
        EXPECT_NEAR(sd->finalDirection, x / std::hypot(x, 20.0f) * 5.0f, 0.05f);
        EXPECT_NEAR(vehicle->steer(), std::clamp(sd->finalDirection, -1.0f, 1.0f), 1e-4f);
    }
    EXPECT_EQ(game::selfDrive::steer_toward(Vec3(0.0f), 5.0f), 0.0f) << "a guide on the car's origin: no division by zero";
}

TEST_F(Autopilot, EasesOffNearTheGuideAndSpeedsUpFromTenMetres) {
    car->set_active(true);
    // Five metres is inside the ten at which the car begins to speed up, so the speed must fall
    // from 0.5 but stay at or above the bound of 0.2.
    guide->transform().set_position({0, 0, 5});
    run_for(0.5f);
    float near_v = sd->velocidad;
    EXPECT_LT(near_v, 0.5f);
    EXPECT_GE(near_v, sd->minVelocidad);
    run_for(3.0f);
    EXPECT_NEAR(sd->velocidad, sd->minVelocidad, 1e-4f) << "down to the lower bound";
    // Placed from where the car is now, since it has been rolling for 3.5 s.
    guide->transform().set_position(car->transform().position() + Vec3(0, 0, 10.0f));
    // The distance is set as well and the update called directly, so that no frame moves the car
    // in between and the boundary of exactly 10 m is what gets tested.
    sd->distancia = 10.0f;
    float before = sd->velocidad;
    sd->fixed_update();
    EXPECT_GT(sd->velocidad, before) << "at exactly 10 m it accelerates";
}

TEST_F(Autopilot, StopThenDriveBringsBackTheBoundsOfCreation) {
    car->set_active(true);
    // Bounds changed on the way must not outlast the stop: after DriveCar they have to read 0.2
    // and 1.0 again, not 0.7 and 3.0.
    sd->MinVel(0.7f);
    sd->MaxVel(3.0f);
    sd->StopCar();
    EXPECT_TRUE(vehicle->handbrake());
    EXPECT_EQ(vehicle->steer(), 0.0f);
    step(5);
    // Zero although the lower bound was raised to 0.7, so the stop overrides the bound that
    // normally keeps the car moving.
    EXPECT_EQ(sd->velocidad, 0.0f);
    sd->DriveCar();
    EXPECT_FALSE(vehicle->handbrake());
    EXPECT_EQ(sd->minVelocidad, 0.2f);
    EXPECT_EQ(sd->maxVelocidad, 1.0f);
}

TEST_F(Autopilot, BrakesToAStopBehindAStoppedGuide) {
    car->set_active(true);
    // With the fixture's lower bound of 0.2 the car would keep creeping forward; at 0 it can come
    // to rest.
    sd->minVelocidad = 0.0f;
    guide->transform().set_position({0, 0, 6});
    run_for(1.0f);
    sd->StopCar();
    run_for(4.0f);
    EXPECT_NEAR(vehicle->speed(), 0.0f, 1e-3f);
    // The place is compared a second later as well, so a car that reports no speed but still
    // slides would fail.
    float z = car->transform().position().z;
    run_for(1.0f);
    EXPECT_NEAR(car->transform().position().z, z, 1e-3f);
}

TEST_F(Autopilot, HeldInPlaceFromTheMomentItIsAsked) {
    car->set_active(true);
    // Drives for a second first, so being held where it stood can be told apart from being put
    // back at the start.
    run_for(1.0f);
    Vec3 moved = car->transform().position();
    sd->SetEstatico(true);
    run_for(1.0f);
    EXPECT_LT(glm::length(car->transform().position() - moved), 1e-4f) << "held where it stood when asked";
}

class Guide : public test::OutsideTest {
protected:
    // Lays the nodes 4 m apart along z as children of the path object, so three of them stand at
    // 4, 8 and 12. The guide starts at the path's origin with its car 1 m behind. Each call
    // replaces g and c, which then point to the newest pair.
    game::DriveCube& cube(int nodes) {
        engine::Object& camino = marker("Camino", {0, 0, 0});
        engine::Transform* parent = &camino.transform();
        for (int i = 1; i <= nodes; ++i) marker("Nudo" + std::to_string(i), {0, 0, 4.0f * i}, 0.0f, parent);
        g = &marker("Guia", {0, 0, 0});
        c = &marker("CocheGuia", {0, 0, -1});
        engine::Object& host = marker("Cubo", {});
        host.set_active(false);
        auto& d = host.add_component<game::DriveCube>();
        d.camino = engine::Ref<engine::Object>(&camino);
        d.obj = engine::Ref<engine::Object>(g);
        d.car = engine::Ref<engine::Object>(c);
        d.velocidad = 4.0f;
        host.set_active(true);
        return d;
    }
    engine::Object *g = nullptr, *c = nullptr;
};

TEST_F(Guide, RunsNodeToNodeAndStopsForGoodAtTheLast) {
    auto& d = cube(3);
    step();
    // Three nodes and the path object itself make four entries. The nodes proper begin at index 1,
    // which is also where the guide starts.
    EXPECT_EQ(d.nudos.size(), 4u);
    // The car keeps close behind the guide.
    auto follow = [&](float seconds) {
        // The guide waits for a car that is far off, so the car is put 1 m behind it before each
        // frame. At 60 frames a second, 1.5 s are 90 rounds.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            c->transform().set_position(g->transform().position() - Vec3(0, 0, 1.0f));
            step();
        }
    };
    // At 4 m/s the guide covers about 6 m, past the node at 4 m, so it is heading for the second
    // one or beyond. The next 3 s are more than enough for the rest of the 12 m.
    follow(1.5f);
    EXPECT_GE(d.nudoActual, 2);
    follow(3.0f);
    EXPECT_TRUE(d.stop);
    float z = g->transform().position().z;
    EXPECT_NEAR(z, 12.0f, 1.0f);
    run_for(1.0f);
    // Compared exactly: once stopped, the guide does not move at all.
    EXPECT_EQ(g->transform().position().z, z);
}

TEST_F(Guide, WaitsWhileTheCarIsFarBehind) {
    auto& d = cube(3);
    step();
    c->transform().set_position({0, 0, -20});
    Vec3 at = g->transform().position();
    run_for(1.0f);
    EXPECT_EQ(g->transform().position(), at);
    // Waiting is not the same as having finished: the run stays open for when the car catches up.
    EXPECT_FALSE(d.stop);
}

TEST_F(Guide, WithLoopItRunsThePathAgainFromTheFirstNode) {
    auto& d = cube(3);
    d.loop = true;
    step();
    std::vector<int> seen;
    float back = 0.0f;  // the farthest it came back toward the start after reaching the end
    float far = 0.0f;
    // Nine seconds at 4 m/s are up to 36 m, enough for the 12 m to the last node, the 8 m back to
    // node 1 and more.
    for (int i = 0; i < 60 * 9; ++i) {
        c->transform().set_position(g->transform().position() - Vec3(0, 0, 1.0f));
        step();
        // Notes a node only when it changes, so the list holds the order of the nodes and not one
        // entry per frame.
        if (seen.empty() || seen.back() != d.nudoActual) seen.push_back(d.nudoActual);
        far = std::max(far, g->transform().position().z);
        // The largest drop from the farthest point reached. From node 3 at 12 m back to node 1 at
        // 4 m is 8 m, and the limit of 6 leaves room for turning a little before a node.
        back = std::max(back, far - g->transform().position().z);
    }
    EXPECT_FALSE(d.stop) << "a loop never stops";
    // Guards the next line, which reads four entries from the start of the list.
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<int>(seen.begin(), seen.begin() + 4), (std::vector<int>{1, 2, 3, 1}));
    EXPECT_GT(back, 6.0f) << "from the last node back toward node 1";
}

TEST_F(Guide, WithoutTwoNodesOrAGuideItDoesNothing) {
    // Without nodes the path has no stretch to run, so the guide must stay put without being
    // marked as stopped.
    auto& d = cube(0);
    Vec3 at = g->transform().position();
    run_for(0.5f);
    EXPECT_EQ(g->transform().position(), at);
    EXPECT_FALSE(d.stop);
    // A path without its guide: nothing runs, and the run is not ended either.
    engine::log::clear_captured();
    // This call makes a second path and points g at its guide, so the object destroyed next is the
    // new one and not the guide from the first half.
    auto& sin = cube(3);
    world->destroy(*g);
    step();
    // The reference reads as empty once the guide is destroyed, and the component must cope with
    // that for the half second that follows, its node index still at 1.
    EXPECT_FALSE(sin.obj);
    run_for(0.5f);
    EXPECT_FALSE(sin.stop);
    EXPECT_EQ(sin.nudoActual, 1);
}

}  // namespace
