// The Doctor pulls, pushes or kicks each door open from either side, waits while the player holds
// it, gives up when it sees the player, and works a path through two doors door by door.
#include "house_fixture.h"

#include "engine/core/log.h"

#include <cmath>

namespace {

using engine::Vec3;
using test::HouseTest;

class DoctorDoors : public HouseTest {
protected:
    // The order matters: the base fixture builds the house, then the player is moved off and the
    // Doctor's routines are stopped, so it acts only when a test calls it. The last frame lets the
    // idle pose take hold.
    void SetUp() override {
        HouseTest::SetUp();
        player_away();
        doc->states().stop_all(*doc);
        still();
        step();
    }
    // Standing: no state feeds the animator here, so nothing left over from the patrol turns it.
    void still() {
        anim->set_float("Forward", 0.0f);
        anim->set_float("angulo", 0.0f);
        anim->play("idle", 0);
    }
    // The Doctor on one side of door `name`, knowing it as its next door.
    game::Door1* ready(const char* name, bool inside, bool agresivo) {
        // Puts the Doctor 1.6 from the door, on the +z side facing 180 when inside, on the -z side
        // facing 0 when outside. It stands 0.3 off the middle of the opening, so it isn't simply
        // centred on the door when the work begins.
        game::Door1* d = door(name);
        engine::Object* hinge = find((std::string("Puerta") + name).c_str());
        const Vec3 h = hinge->transform().position();
        const Vec3 centre = h + Vec3(0.45f, 0, 0);
        put_doctor(centre + Vec3(0.3f, 0, inside ? 1.6f : -1.6f), inside ? 180.0f : 0.0f);
        step();
        // Set after the frame, so these values stand whatever that frame did to them. The hinge
        // must have a child named "LadoPuerta", since the result of the search is dereferenced.
        doc->Puerta = engine::Ref<game::Door1>(d);
        doc->PuertaObj = engine::Ref<engine::Object>(&hinge->transform().find("LadoPuerta")->object());
        doc->agresivo = agresivo;
        return d;
    }
    // The difference is taken round the circle: 350 and 10 are 20 apart, not 340.
    float yaw_gap(float a, float b) const { return std::fabs(engine::mathf::delta_angle(a, b)); }
};

struct DoorCase {
    const char* door;
    bool inside;
    bool agresivo;
    int accion;     // 1 pull, 2 push, 3 kick
    int stand;      // the marker it works from
    float speed;    // the door's opening speed
};

TEST_F(DoctorDoors, EachDoorIsPulledFromInsidePushedCalmAndKickedHuntingFromOutside) {
    // Inside, the Doctor pulls whether calm or hunting; outside, its mood decides. The row
    // {"Frente", false, true, 3, 12, 1.3f} reads: outside and hunting, it kicks from marker 12 and
    // the door opens at speed 1.3.
    const DoorCase cases[] = {
        {"Frente", true, false, 1, 9, 0.9f},   {"Frente", true, true, 1, 9, 0.9f},   {"Frente", false, false, 2, 10, 0.7f},
        {"Frente", false, true, 3, 12, 1.3f},  {"Interior", true, true, 1, 9, 0.9f}, {"Interior", false, false, 2, 10, 0.7f},
        {"Interior", false, true, 3, 12, 1.3f},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.door << (c.inside ? " inside" : " outside") << (c.agresivo ? " hunting" : " calm"));
        SetUp();
        game::Door1* d = ready(c.door, c.inside, c.agresivo);
        int pulled = 0;
        // One entry is enough to count the calls to the door's own list, which is expected to run
        // once for a push and not at all for a pull or a kick.
        d->eventos.resize(1);
        d->eventos[0].add_listener([&](const engine::Value&) { ++pulled; });
        int bangs = 0, bang_frame = -1, accion_frame = -1, in_place_frame = -1;
        doc->PuertaInteractuar();
        EXPECT_TRUE(doc->haciendo);
        int f = 0;
        // Runs frame by frame, for 8 seconds at most, until the animator is given the expected
        // action, noting on the way when the Doctor is in place and when the bang comes.
        for (; f < 60 * 8 && anim->get_integer("accion") != c.accion; ++f) {
            step();
            // In place means both that the positioner has finished and that the yaw matches the
            // marker.
            if (in_place_frame < 0 && positioner->listo &&
                yaw_gap(doc_yaw(), marker(d, c.stand)->transform().euler_angles().y) < 0.1f)
                in_place_frame = f;
            // Only the first frame in state 4 is noted, so a bang that lasts several frames counts
            // once.
            if (d->animDoor->get_integer("estado") == 4 && bang_frame < 0) bang_frame = f, ++bangs;
            EXPECT_EQ(d->object().tag(), "Untagged") << "off the player's ray while worked";
            // One failure is enough; without the break it would be reported again on each frame.
            if (d->object().tag() != "Untagged") break;
        }
        accion_frame = f;
        // The loop also ends on its time limit, so the action has to be checked before the frame
        // numbers mean anything.
        ASSERT_EQ(anim->get_integer("accion"), c.accion);
        EXPECT_LT(engine::vec::horizontal_distance(doc_pos(), marker(d, c.stand)->transform().position()), 0.12f);
        EXPECT_LT(yaw_gap(doc_yaw(), marker(d, c.stand)->transform().euler_angles().y), 0.1f);
        if (c.accion == 3) {
            ASSERT_GE(in_place_frame, 0);
            EXPECT_EQ(bangs, 1);
            // Frames are turned into seconds at 60 a second: in place at 40, bang at 100 and kick
            // at 190 give 1.0 and 1.5. The tolerance of 0.05 is three frames.
            EXPECT_NEAR((bang_frame - in_place_frame) / 60.0f, 1.0f, 0.05f) << "one bang a second after it is in place";
            EXPECT_NEAR((accion_frame - bang_frame) / 60.0f, 1.5f, 0.05f) << "the kick 1.5 s after the bang";
        }
        // The clip's event opens the door; the action ends and looks up the next door.
        ASSERT_TRUE(step_until([&] { return d->openDoor; }, 60 * 3));
        EXPECT_FLOAT_EQ(d->animDoor->get_float("speed"), c.speed);
        EXPECT_EQ(pulled, c.accion == 2 ? 1 : 0) << "a push pulls the door's own list first";
        // Once the action is over the Doctor must be free to go on: no action in the animator, the
        // agent moving again and the positioner no longer turning it.
        ASSERT_TRUE(step_until([&] { return !doc->haciendo; }, 60 * 3));
        EXPECT_EQ(anim->get_integer("accion"), 0);
        EXPECT_FALSE(agent->is_stopped());
        EXPECT_FALSE(positioner->mirando);
    }
}

TEST_F(DoctorDoors, WhileThePlayerHoldsTheDoorPullingSlidesToTheWaitPointKickingWalksOnceAndPushingStands) {
    const struct {
        bool inside, agresivo;
        int wait_marker;  // -1: stands still
    } cases[] = {{true, false, 11}, {false, true, 13}, {false, false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wait_marker);
        SetUp();
        game::Door1* d = ready("Interior", c.inside, c.agresivo);
        // Stands for the player's hold on the door; it is set before the call, so the Doctor finds
        // the door taken from the start.
        d->isUsed = true;
        const Vec3 start = doc_pos();
        doc->PuertaInteractuar();
        run_for(3.0f);
        EXPECT_TRUE(doc->haciendo);
        // The action is worked out as in the table of the test above: 1 from inside, 3 hunting
        // from outside, 2 calm from outside. None of them may begin while the door is held.
        EXPECT_NE(anim->get_integer("accion"), c.inside ? 1 : (c.agresivo ? 3 : 2)) << "it waits";
        if (c.wait_marker < 0)
            EXPECT_LT(engine::vec::distance(doc_pos(), start), 1e-3f);
        else
            EXPECT_LT(engine::vec::horizontal_distance(doc_pos(), marker(d, c.wait_marker)->transform().position()), 0.15f);
        // PuertaInteractuar isn't called again: the action already waiting must carry on by itself
        // once the door is free.
        d->isUsed = false;
        ASSERT_TRUE(step_until([&] { return d->openDoor; }, 60 * 8));
        ASSERT_TRUE(step_until([&] { return !doc->haciendo; }, 60 * 3));
    }
}

TEST_F(DoctorDoors, APullingOrKickingDoctorThatSeesThePlayerOnceTheDoorIsFreeGivesItUp) {
    // The Doctor is hunting in both rounds, so the side alone chooses between pull and kick.
    for (bool inside : {true, false}) {
        SCOPED_TRACE(inside ? "pull" : "kick");
        SetUp();
        game::Door1* d = ready("Frente", inside, true);
        d->isUsed = true;
        doc->PuertaInteractuar();
        run_for(1.0f);
        // The player comes into view on the Doctor's side.
        Vec3 ahead = doc_pos() + doc_obj->transform().right() * 1.5f;
        place(Vec3(ahead.x, 0, ahead.z), 0, 2);
        // Sight is confirmed while the door is still held. Otherwise a Doctor that simply didn't
        // see the player would look like one that failed to give up.
        ASSERT_TRUE(doc->canSeeTarget());
        d->isUsed = false;
        step(2);
        EXPECT_FALSE(doc->haciendo);
        EXPECT_FALSE(d->openDoor);
        EXPECT_EQ(anim->get_integer("accion"), 0);
    }
}

TEST_F(DoctorDoors, OpenLockedOrBusyDoorsAreLeftAlone) {
    game::Door1* d = ready("Frente", false, false);
    // Each obstacle is tried alone and undone before the next: locked, already open, no door
    // known, and last the Doctor busy.
    d->isLock = true;
    doc->PuertaInteractuar();
    EXPECT_FALSE(doc->haciendo);
    d->isLock = false;
    d->openDoor = true;
    doc->PuertaInteractuar();
    EXPECT_FALSE(doc->haciendo);
    d->openDoor = false;
    doc->Puerta.reset();
    doc->PuertaInteractuar();
    EXPECT_FALSE(doc->haciendo);
    doc->Puerta = engine::Ref<game::Door1>(d);
    // Set by hand, so `haciendo` can't tell here whether the call was refused. The door's tag
    // does: a door being worked is "Untagged", and this one must keep "Puerta".
    doc->haciendo = true;
    doc->PuertaInteractuar();
    run_for(0.5f);
    EXPECT_EQ(d->object().tag(), "Puerta") << "busy with another action: this door is not worked";
    EXPECT_EQ(positioner->running_count("Mirar"), 0);
    EXPECT_FALSE(doc->Puerta->openDoor);
    // A second half of an unknown amount does nothing (still busy, so the door's trigger starts
    // nothing either).
    doc->SegundaParteDoor(7);
    run_for(1.5f);
    EXPECT_FALSE(d->openDoor);
}

TEST_F(DoctorDoors, APatrolThroughBothDoorsWorksThemDoorByDoor) {
    put_doctor({3.5f, 0, 8.0f}, 180);
    step();
    // The goal is set before the routine starts, so the patrol heads there from its first frame.
    doc->objetivo = engine::Ref<engine::Object>(find("2"));  // outside, through both doors
    doc->start_routine("Patrullar");
    game::Door1* interior = door("Interior");
    game::Door1* frente = door("Frente");
    ASSERT_TRUE(step_until([&] { return interior->openDoor; }, 60 * 30));
    // The doors must be opened one after the other: when the inner one opens, the front one is
    // still shut.
    EXPECT_FALSE(frente->openDoor);
    ASSERT_TRUE(step_until([&] { return !doc->haciendo; }, 60 * 5));
    // The Doctor takes up the front door only after the first action has ended.
    ASSERT_TRUE(step_until([&] { return doc->Puerta.get() == frente; }, 60 * 30)) << "the next door along the path";
    ASSERT_TRUE(step_until([&] { return frente->openDoor; }, 60 * 40));
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 40));
    EXPECT_LT(doc_pos().z, -2.0f) << "out of the house";
    EXPECT_EQ(anim->get_integer("accion"), 0);
}

TEST_F(DoctorDoors, AStandPointThatIsNeverReachedIsGivenUpAfterATimeOut) {
    game::Door1* d = ready("Interior", false, false);
    engine::Object& otro = world->create_object("OtroEnemigo");  // the positioner moves someone else
    // With another object as its target the positioner never turns the Doctor, which stays at yaw
    // 90, a quarter turn from where `ready` left it, so only the time limit can end the wait.
    positioner->target = engine::Ref<engine::Object>(&otro);
    doc_obj->transform().set_euler_angles({0, 90, 0});
    // Old messages are dropped, so the one looked for below must come from this attempt.
    engine::log::clear_captured();
    doc->PuertaInteractuar();
    // Half a second before the limit nothing may have begun. After it the push goes ahead from
    // where the Doctor stands, and the door still opens.
    run_for(game::Doctor::turn_timeout - 0.5f);
    EXPECT_EQ(anim->get_integer("accion"), 0) << "still waiting for the turn";
    ASSERT_TRUE(step_until([&] { return anim->get_integer("accion") == 2; }, 60 * 2));
    EXPECT_TRUE(engine::log::contains("not reached in time"));
    ASSERT_TRUE(step_until([&] { return d->openDoor; }, 60 * 3));
}

TEST_F(DoctorDoors, TheEnemyPositionerTurnsTheShortWayAndEndsItsMoveOnRequest) {
    engine::Object& m = world->create_object("Marca");
    put_doctor({-2.5f, 0, 3.0f}, 350);
    m.transform().set_position(doc_pos() + Vec3(0.5f, 0, 0));
    // The goal is yaw 10 from a start at 350: 20 degrees through 0, or 340 the long way round.
    positioner->Parametros(&m, 2.0f, 10.0f, 2.0f);
    positioner->AjustarPosicion();
    EXPECT_TRUE(agent->is_stopped());
    EXPECT_TRUE(positioner->mirando);
    step(15);  // a quarter turn's share: from 350 through 0, never back through 180
    const float y = doc_yaw();
    // Both bounds are strict: the turn must have left 350 and not yet have reached 10. A turn the
    // wrong way would give a value below 350 and above 10.
    EXPECT_TRUE(y > 350.0f || y < 10.0f) << y;
    ASSERT_TRUE(step_until([&] { return positioner->listo && yaw_gap(doc_yaw(), 10.0f) < 0.1f; }, 120));
    EXPECT_LT(engine::vec::distance(doc_pos(), m.transform().position()), 0.1f);
    EXPECT_LT(yaw_gap(doc_yaw(), 10.0f), 0.1f);
    positioner->mirando = false;
    // A new move cut short by `detener`.
    m.transform().set_position(doc_pos() + Vec3(0, 0, 3.0f));
    positioner->AjustarPosicion();
    step(5);
    // The marker is 3 away and only five frames have passed. The move must report itself finished
    // within two more, yet leave the Doctor over 1 short of the marker, which shows that it was
    // cut off and didn't jump to its end.
    positioner->detener = true;
    step(2);
    EXPECT_TRUE(positioner->listo);
    EXPECT_GT(engine::vec::distance(doc_pos(), m.transform().position()), 1.0f);
}

}  // namespace
