// The volumes around the house in the test-story room: the arrival at the viewpoint with the car
// swap, the one-shot window prompts from either side (only for a free player), and the spot behind
// the fridge door.
#include "items/furniture.h"
#include "items/windows.h"
#include "player/joystick.h"
#include "room_fixture.h"
#include "shell/fades.h"
#include "story/house_prompts.h"

namespace {

using story_test::StoryRoom;

// The tests start at checkpoint 2 with the cutscene flag down and the level fade faded out for a
// second. The ventana and joy pointers are cached once in SetUp, so they are good only while the
// objects behind them exist.
class House : public StoryRoom {
protected:
    void SetUp() override {
        StoryRoom::SetUp();
        open_room(2);
        step();
        cm->cinematica = false;
        comp<game::fade>("fade-nivel").fadeOut();
        run_for(1.0f);
        ventana = &comp<game::usaVentana>("ventana");
        joy = &comp<game::myJoystick>("joy-area");
    }
    // Teleports the player. The sync hands the new position to the physics, and the three steps
    // give the trigger volumes time to notice it before a test checks anything.
    void put(engine::Vec3 at) {
        jugador->transform().set_position(at);
        engine::Physics::sync_transforms();
        step(3);
    }
    void away() { put({0, 0, -6}); }
    void inside() { put({16.3f, 0, 9}); }
    void outside() { put({18.8f, 0, 9}); }
    game::usaVentana* ventana = nullptr;
    game::myJoystick* joy = nullptr;
};

TEST_F(House, ArrivalWalksThePlayerToTheViewpointSwapsTheCarsAndGoes) {
    put({10, 0, 7});
    EXPECT_TRUE(ctl->haciendo);
    EXPECT_TRUE(bt->forceToStand);
    EXPECT_TRUE(joy->bloqueado) << "the joystick is locked";
    EXPECT_TRUE(shown("auto-casa-nuevo"));
    EXPECT_TRUE(gone("auto-casa-viejo"));
    EXPECT_TRUE(animator("auto-casa-nuevo-anim")->get_current_state_info(0).is_name("idle"));
    auto& casa = comp<game::triggerCasa>("zona-casa");
    EXPECT_FLOAT_EQ(casa.anguloMirar.x, 3.0f);
    // seconds_until gives -1 on a timeout, so a result of at least 0 means the message came within
    // 20 s.
    ASSERT_GE(seconds_until([&] { return shown("mensaje-casa"); }, 20.0f), 0.0f);
    EXPECT_LT(engine::vec::horizontal_distance(jugador->transform().position(), get("vista-casa").transform().position()), 0.1f);
    EXPECT_FALSE(gone("zona-casa"));
    // The volume outlives the message for a moment. It must still exist when the message appears
    // and be gone 1.05 s later.
    run_for(1.05f);
    EXPECT_TRUE(gone("zona-casa"));
    EXPECT_FALSE(ctl->haciendo) << "the controller is reset";
}

TEST_F(House, ArrivalLeavesTheCarsWhenTheSwapHasHappenedAlready) {
    get("auto-casa-nuevo").set_active(true);
    put({10, 0, 7});
    EXPECT_FALSE(gone("auto-casa-viejo")) << "the new car was shown already";
}

TEST_F(House, WindowInsideFirstIsOnePromptThenTheOutsideOnlyEndsTheMission) {
    inside();
    EXPECT_TRUE(ventana->entro[0]);
    EXPECT_TRUE(ctl->haciendo);
    EXPECT_TRUE(cm->reset4) << "the view turns toward the target";
    EXPECT_TRUE(joy->bloqueado);
    EXPECT_TRUE(shown("mensaje-ventana"));
    // The view aims at the figure behind the window.
    const engine::Vec3 to = get("objetivo-ventana").transform().position() - get("mira-ventana").transform().position();
    // Heading measured from +z toward +x, hence atan2(x, z) and not the usual (y, x). An offset of
    // (1, 0, 1) gives 45 degrees.
    const float yaw = engine::mathf::rad2deg * std::atan2(to.x, to.z);
    EXPECT_NEAR(cm->lookX, yaw, 0.5f);
    // The clock starts after the three steps in put, about 0.05 s into the prompt, which the
    // tolerance has to absorb.
    const float took = seconds_until([&] { return !ctl->haciendo; }, 4.0f);
    EXPECT_NEAR(took, 2.5f, 0.05f);
    EXPECT_FALSE(cm->reset4);
    EXPECT_FALSE(joy->bloqueado);
    get("mensaje-ventana").set_active(false);
    // Again inside: nothing. Outside: only the mission's end.
    away();
    // A real second entry, since away() left the volume first. entro[0] is already set, so no
    // prompt may start.
    inside();
    EXPECT_FALSE(ctl->haciendo);
    away();
    outside();
    EXPECT_TRUE(ventana->entro[1]);
    EXPECT_FALSE(ventana->trigger[0]) << "the mission's volume removed";
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(shown("mensaje-ventana"));
    away();
    outside();
    EXPECT_FALSE(ctl->haciendo);
}

TEST_F(House, WindowOutsideFirstIsOneShorterPromptAndTheInsideNeverFires) {
    outside();
    EXPECT_TRUE(ventana->entro[0]);
    EXPECT_TRUE(ventana->entro[1]);
    EXPECT_TRUE(ctl->haciendo);
    // The prompt from outside lasts 2 s, against 2.5 s from inside.
    EXPECT_NEAR(seconds_until([&] { return !ctl->haciendo; }, 4.0f), 2.0f, 0.05f);
    get("mensaje-ventana").set_active(false);
    away();
    inside();
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(shown("mensaje-ventana"));
    EXPECT_TRUE(ventana->trigger[0]) << "the mission goes on";
}

TEST_F(House, WindowPromptsSkipABusyClimbingOrCarryingPlayer) {
    // Each pass raises exactly one blocking state and clears the other two: k = 0 busy, k = 1 on a
    // ladder, k = 2 carrying.
    for (int k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        ctl->haciendo1 = k == 0;
        mo->inLadder = k == 1;
        ctl->cargando = k == 2;
        inside();
        // A refused entry must not use up the one-shot flag, or the prompt would be lost once the
        // player is free.
        EXPECT_FALSE(ventana->entro[0]);
        EXPECT_FALSE(shown("mensaje-ventana"));
        outside();
        EXPECT_FALSE(ventana->entro[1]);
        EXPECT_FALSE(cm->reset4);
        away();
    }
    // The last pass leaves cargando set, so the flags have to be cleared before the free entry.
    ctl->haciendo1 = false;
    mo->inLadder = false;
    ctl->cargando = false;
    inside();
    EXPECT_TRUE(ventana->entro[0]) << "free again: the prompt comes";
}

TEST_F(House, FreezerSpotBehindTheOpenDoorSetsCloseBackAndClosingOrLeavingClearsIt) {
    auto& door = comp<game::heladeraDoor>("heladera-puerta");
    door.openDoor = false;
    put({15.2f, 0, 13.2f});
    EXPECT_FALSE(door.closeBack);
    // The player already stands in the spot, so the door's state has to be read while he stays
    // there and not just on entry.
    door.openDoor = true;
    step(3);
    EXPECT_TRUE(door.closeBack);
    door.openDoor = false;
    step(3);
    EXPECT_FALSE(door.closeBack);
    door.openDoor = true;
    step(3);
    ASSERT_TRUE(door.closeBack);
    // The door is left open, so leaving is the sole reason for closeBack to drop.
    away();
    EXPECT_FALSE(door.closeBack) << "leaving clears it";
}

}  // namespace

namespace {

// The prompts hold the window mission by a weak handle: once it is complete and gone, entering a
// window volume does nothing.
TEST_F(House, AWindowVolumeAfterTheMissionCompletedDoesNothing) {
    // Ends the mission directly. The cached ventana pointer must not be used after this, because
    // its object goes away within the next two steps.
    ventana->MisionCompleta();
    step(2);
    EXPECT_TRUE(gone("ventana"));
    inside();
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(shown("mensaje-ventana"));
    away();
    outside();
    EXPECT_FALSE(ctl->haciendo);
    EXPECT_FALSE(cm->reset4);
}

}  // namespace
