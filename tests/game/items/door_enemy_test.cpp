// What enemies do with a door: pull or push it open, kick it, keep it off the player's ray while
// they work it, and wait while the player uses it. A small enemy of the test drives them.
#include "doors_fixture.h"

#include "engine/physics/collider.h"
#include "engine/physics/rigidbody.h"
#include "engine/reflect/registry.h"

namespace {

using engine::Vec3;
using game::Door1;
using test::DoorsTest;

// Walks nowhere: stands at the door's wait point while the player uses it, else opens it once,
// keeping the door untagged each frame while it works it.
class EnemigoDePrueba : public engine::Behaviour {
public:
    // Resolved anew each frame; while it is null, update() does nothing.
    engine::Ref<Door1> puerta;
    bool esperando = false;
    bool abrio = false;
    // Handed to AbrirPuerta unchanged. In the tests below 0 starts the leaf at once and 2 fires
    // eventos[0] and delays it.
    int amount = 0;
    float speed = 1.0f;

    void update() override {
        Door1* d = puerta.get();
        if (!d || abrio) return;
        // Tested before openDoor, because a door the player is closing has openDoor already false
        // and would otherwise look free to open.
        if (d->isUsed) {
            esperando = true;
            // pos[11] is the wait point; the position is set again each frame for as long as the
            // player has the door.
            transform().set_position(d->pos[11]->transform().position());
            return;
        }
        esperando = false;
        // abrio stays false here, so the enemy asks again next frame and can still open the door
        // once these flags change.
        if (d->openDoor || d->isLock) return;
        d->InteractuarOff();
        d->AbrirPuerta(amount, speed);
        abrio = true;
    }
};
ENGINE_COMPONENT(EnemigoDePrueba, engine::Behaviour, nullptr);

// Runs the enemy against the doors room. Helpers work on d, which is door A unless a test points
// it elsewhere.
class DoorEnemy : public DoorsTest {
protected:
    Door1* d = nullptr;
    // Also called by hand inside a test to get a fresh room; d is looked up again because the old
    // door went with the old room.
    void SetUp() override {
        DoorsTest::SetUp();
        d = door("A");
        ASSERT_NE(d, nullptr);
    }
    // The reference is taken from d at the time of the call, so a test that wants another door
    // must change d first.
    EnemigoDePrueba& enemy(int amount, float speed) {
        engine::Object& o = world->create_object("Enemigo");
        auto& e = o.add_component<EnemigoDePrueba>();
        e.puerta = engine::Ref<Door1>(d);
        e.amount = amount;
        e.speed = speed;
        return e;
    }
    float speed() const { return d->animDoor->get_float("speed"); }
};

struct OpenCase {
    int amount;
    float speed;
    float first_wait;  // before the leaf moves
};

// For amount 0 the speed is read 0.75 s after the call and the tag 1.30 s after it. For amount 2
// the checks on either side of the 0.6 s wait add 0.65 s, so they fall at 1.40 s and 1.95 s.
TEST_F(DoorEnemy, AbrirPuertaOpensAtTheGivenSpeedAndGivesTheDoorBack) {
    const OpenCase cases[] = {{0, 0.9f, 0.0f}, {0, 1.0f, 0.0f}, {0, 1.3f, 0.0f}, {2, 0.7f, 0.6f}};
    for (const OpenCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "amount " << c.amount << " speed " << c.speed);
        SetUp();
        bool pulled = false;
        // Makes sure slot 0 exists before the listener is added to it.
        d->eventos.resize(1);
        d->eventos[0].add_listener([&](const engine::Value&) { pulled = true; });
        d->knock = true;
        d->AbrirPuerta(c.amount, c.speed);
        EXPECT_EQ(d->object().tag(), "Untagged") << "off the player's ray at once";
        EXPECT_EQ(pulled, c.amount == 2);
        if (c.first_wait > 0) {
            EXPECT_FALSE(d->openDoor);
            // The wait is bracketed: at 0.55 s the leaf must still be at rest, at 0.65 s it must
            // be moving.
            run_for(c.first_wait - 0.05f);
            EXPECT_EQ(d->animDoor->get_integer("estado"), 0);
            run_for(0.1f);
        }
        EXPECT_EQ(d->animDoor->get_integer("estado"), 1);
        EXPECT_FLOAT_EQ(speed(), c.speed);
        EXPECT_TRUE(d->is_open());
        EXPECT_FALSE(d->knock);
        run_for(0.75f);
        // The given speed lasts only for the opening; whatever it was, 0.7 or 1.3, the animator
        // ends at 1.1.
        EXPECT_FLOAT_EQ(speed(), 1.1f);
        EXPECT_EQ(d->object().tag(), "Untagged");
        run_for(0.55f);
        EXPECT_EQ(d->object().tag(), "Puerta");
    }
}

// The kick is a pulse on the animator: estado goes to 4 and is back at 0 within a quarter of a
// second, while the door counts as closed throughout.
TEST_F(DoorEnemy, AKickMovesTheLeafButNotTheFlags) {
    d->PatearPuerta();
    EXPECT_EQ(d->animDoor->get_integer("estado"), 4);
    step();
    EXPECT_TRUE(d->animDoor->get_current_state_info(0).is_name("pateada"));
    run_for(0.25f);
    EXPECT_EQ(d->animDoor->get_integer("estado"), 0);
    EXPECT_TRUE(d->is_closed());
}

TEST_F(DoorEnemy, InteractuarOffHidesTheDoorFromThePlayersRay) {
    place(d->object().transform().position() + Vec3(0.45f, 0, -0.9f), 0, 20);
    ASSERT_TRUE(ctl->doorDisponible);
    d->InteractuarOff();
    // The controller refreshes doorDisponible as the world steps, so a changed tag shows only
    // after a step.
    step();
    EXPECT_FALSE(ctl->doorDisponible);
    d->InteractuarOn();
    step();
    EXPECT_TRUE(ctl->doorDisponible);
}

TEST_F(DoorEnemy, TheEnemyWaitsWhileThePlayerUsesTheDoorAndOpensItAfter) {
    // The flags and the animator are set together, so the door is open without having run its
    // opening action.
    d->openDoor = true;
    d->closeDoor = false;
    d->animDoor->set_integer("estado", 1);
    place(d->object().transform().position() + Vec3(0.45f, 0, 2.6f), 180, 15);
    pick_up(&d->object());  // the player closes it from the inside
    // Created after the pick-up, so its very first update already finds the door in use.
    EnemigoDePrueba& e = enemy(0, 1.0f);
    step();
    EXPECT_TRUE(e.esperando);
    EXPECT_FALSE(e.abrio) << "an open door being closed reads not open, yet the enemy waits";
    EXPECT_NEAR(engine::vec::distance(e.transform().position(), d->pos[11]->transform().position()), 0.0f, 1e-4f);
    ASSERT_TRUE(step_until([&] { return !d->isUsed; }, 600));
    EXPECT_TRUE(d->is_closed());
    // One more step gives the enemy an update in which the door is free; until then the door must
    // still be closed.
    step();
    EXPECT_FALSE(e.esperando);
    EXPECT_TRUE(e.abrio);
    EXPECT_TRUE(d->is_open());
    EXPECT_EQ(d->object().tag(), "Untagged");
}

TEST_F(DoorEnemy, ALockedDoorIsNotOpenedByTheEnemy) {
    Door1* c = door("C");
    // enemy() reads d, so it has to name the locked door before the call.
    d = c;
    EnemigoDePrueba& e = enemy(0, 1.0f);
    step(30);
    EXPECT_FALSE(e.abrio);
    EXPECT_TRUE(c->is_closed());
}

TEST_F(DoorEnemy, DoorObstacleKeepsAnOpenDoorUntaggedUntilCalledOff) {
    d->DoorObstacle(true);
    step();
    EXPECT_EQ(d->object().tag(), "Puerta") << "a closed door keeps its tag";
    d->openDoor = true;
    // The watch started earlier is still running and reacts when the door opens; it need not be
    // started again.
    step(2);
    EXPECT_EQ(d->object().tag(), "Untagged");
    d->DoorObstacle(false);
    // No step comes between the call and this check: the tag is given back inside the call itself.
    EXPECT_EQ(d->object().tag(), "Puerta");
    step(3);
    EXPECT_EQ(d->object().tag(), "Puerta") << "the earlier watch was stopped";
}

TEST_F(DoorEnemy, DoorInteractFiresWhileTheDoctorWorksThatDoor) {
    engine::Object* trigger = find("DoorInteract");  // door A's watch is the first in the scene
    ASSERT_NE(trigger, nullptr);
    auto* watch = trigger->get_component<game::DoorInteract>();
    ASSERT_EQ(watch->puertaRef.get(), &d->object());
    int fired = 0;
    watch->evento.add_listener([&](const engine::Value&) { ++fired; });

    engine::Object& doc = world->create_object("Doctor");
    doc.set_tag("Doctor");
    auto& body = doc.add_component<engine::Rigidbody>();
    // Kinematic, as the test moves the Doctor by setting its transform.
    body.set_is_kinematic(true);
    doc.add_component<engine::SphereCollider>();
    auto& doctor = doc.add_component<game::Doctor>();
    // Starts well away from the trigger, so the later move is an entry into it.
    doc.transform().set_position(Vec3(-20, 1, -15));
    step(3);
    doc.transform().set_position(trigger->transform().position());
    engine::Physics::sync_transforms();
    step(3);
    EXPECT_TRUE(watch->ejectuando);
    EXPECT_EQ(fired, 0) << "the Doctor crosses no door yet";
    doctor.PuertaObj = engine::Ref<engine::Object>(&d->object());
    step(5);
    // Five steps must fire at least four times: the event repeats while the Doctor is at the door,
    // with one step of slack.
    EXPECT_GE(fired, 4);
    int so_far = fired;
    // Still inside the trigger, so only the change of door can stop the event.
    doctor.PuertaObj = engine::Ref<engine::Object>(&door("B")->object());
    step(3);
    EXPECT_EQ(fired, so_far) << "another door";
    doc.transform().set_position(Vec3(-20, 1, -15));
    engine::Physics::sync_transforms();
    step(3);
    EXPECT_FALSE(watch->ejectuando);
    // Leaving must end the routine, not merely keep it from firing.
    EXPECT_EQ(watch->running_count("Evento"), 0);
}

}  // namespace
