// The look camera: limits, the scripted-target helpers, drags on the right half and the body turn.
#include "player_fixture.h"

#include "engine/store/store.h"
#include "player/euler_memo.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using engine::Vec2;
using engine::Vec3;
using test::PlayerTest;

// Maps an angle into 0 to 360, so that -45 and 315 compare equal. fmod keeps the sign of its
// argument, which is why 360 is added before the second one.
float wrap(float a) { return std::fmod(std::fmod(a, 360.0f) + 360.0f, 360.0f); }

// Mouse-driven look tests with the player settled in the open. Looking up makes yAngle negative
// and looking down makes it positive.
class Look : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open();
        place({0, 0, -10}, 0.0f, 30);
    }
    // A left-button drag from `from`, moving by `per_frame` each frame.
    void drag(Vec2 from, Vec2 per_frame, int frames) {
        // The pointer reaches the start and the button goes down on separate frames, so the jump
        // to `from` is not taken as part of the drag. The frames after the release let the view
        // settle before it is checked.
        input().mouse_move(from);
        step();
        input().mouse_button_event(0, true);
        step();
        Vec2 p = from;
        for (int i = 0; i < frames; ++i) {
            p += per_frame;
            input().mouse_move(p);
            step();
        }
        input().mouse_button_event(0, false);
        step(12);
    }
};

TEST_F(Look, GetAnglesKeepsTargetsInsideThePostureLimits) {
    struct Case {
        bool crouched;
        float in, out;
    };
    // Standing limits are -45 and 75. A target 2 degrees outside lands on the limit, while 5 or
    // more outside lands one degree within it: 77 gives 75 but 80 gives 74. Crouched targets go to
    // -15 or 83 exactly. Angles from 180 up are read as negative first, so 300 is treated as -60.
    const Case cases[] = {
        {false, -60, -44}, {false, -47, -45}, {false, 77, 75}, {false, 80, 74}, {false, 30, 30},
        {false, 350, -10}, {false, 300, -44}, {true, -60, -15}, {true, 90, 83}, {true, 300, -15}, {true, 40, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.crouched ? "crouched " : "standing ") << c.in);
        bt->crouch = c.crouched;
        // 500 is the same heading as 140, which is 120 degrees from the target of 20. The yaw is
        // rewritten by whole turns only, so the view itself does not move.
        cm->xAngle = 500.0f;
        cm->GetAngles(c.in, 20.0f);
        EXPECT_FLOAT_EQ(cm->lookY, c.out);
        EXPECT_FLOAT_EQ(cm->lookX, 20.0f);
        EXPECT_LE(std::fabs(cm->xAngle - 20.0f), 180.0f) << "the yaw turns the short way";
        EXPECT_FLOAT_EQ(wrap(cm->xAngle), wrap(500.0f));
    }
}

TEST_F(Look, DragsArePitchLimitedByPosture) {
    struct Case {
        bool crouched;
        float up, down;
    };
    for (Case c : {Case{false, -45, 75}, Case{true, -15, 83}}) {
        SCOPED_TRACE(c.crouched ? "crouched" : "standing");
        if (bt->crouch != c.crouched) {
            tap_key("c");
            step(40);
        }
        // The drags cover 360 and 480 pixels, enough to run into each limit, so the exact
        // comparison checks the clamp and not the sensitivity.
        drag({900, 200}, {0, 12}, 30);
        EXPECT_FLOAT_EQ(cm->yAngle, c.up);
        drag({900, 600}, {0, -12}, 40);
        EXPECT_FLOAT_EQ(cm->yAngle, c.down);
        Vec3 e = cm->camara->transform().euler_angles();
        EXPECT_NEAR(wrap(e.x), wrap(c.down), 0.01f);
    }
}

// The same drag turns the view by the same angle whatever the frame rate, whether it is dragged
// slowly or flicked, and held still before the release or not.
TEST_F(Look, TheSameDragTurnsTheSameAngleAtAnyFrameRate) {
    struct Case {
        float seconds;   // how long the drag takes
        float hold;      // held still after it before the release
    };
    const float rates[] = {20.0f, 60.0f, 144.0f};
    for (Case c : {Case{0.5f, 0.2f}, Case{0.1f, 0.0f}, Case{1.0f, 0.0f}, Case{0.0f, 0.0f}, Case{0.0f, 0.3f}}) {
        float turned[3];
        for (int r = 0; r < 3; ++r) {
            const float dt = 1.0f / rates[r];
            // The yaw keeps adding up over all rates and cases, so each drag is measured from its
            // own start.
            const float before = cm->xAngle;
            input().mouse_move({900, 360});
            step(1, dt);
            input().mouse_button_event(0, true);
            step(1, dt);
            // At least one frame is used, so a duration of 0 becomes a flick in a single step. A
            // 0.5 s drag takes 10, 30 or 72 frames at the three rates, and the pointer travels 100
            // pixels in each.
            const int frames = std::max(1, static_cast<int>(std::lround(c.seconds / dt)));
            for (int i = 1; i <= frames; ++i) {
                input().mouse_move({900.0f - 100.0f * i / frames, 360.0f});
                step(1, dt);
            }
            run_for(c.hold, dt);
            input().mouse_button_event(0, false);
            // A full second after the release lets any remaining smoothing finish at all three
            // rates before the totals are compared.
            run_for(1.0f, dt);
            turned[r] = cm->xAngle - before;
        }
        SCOPED_TRACE(testing::Message() << c.seconds << " s drag");
        EXPECT_LT(turned[1], -5.0f) << "a drag to the left turns the view left";
        EXPECT_NEAR(turned[0], turned[1], std::fabs(turned[1]) * 0.05f) << "at 20 fps";
        EXPECT_NEAR(turned[2], turned[1], std::fabs(turned[1]) * 0.05f) << "at 144 fps";
    }
}

TEST_F(Look, PressesOnTheLeftHalfNeverLook) {
    // The drag runs from x = 300 to 900 and crosses the middle at 640. Where the press began
    // decides, not where the pointer is now.
    drag({300, 360}, {12, 6}, 50);  // slides onto the right half too
    EXPECT_FLOAT_EQ(cm->yAngle, 0.0f);
    EXPECT_FLOAT_EQ(cm->xAngle, 0.0f);
    drag({900, 360}, {12, 6}, 10);
    EXPECT_GT(cm->xAngle, 1.0f);
    EXPECT_LT(cm->yAngle, -1.0f);
}

TEST_F(Look, TheBodyTakesTheCameraYawOutsideCinematicMode) {
    drag({800, 360}, {15, 0}, 20);
    float yaw = cm->camara->transform().euler_angles().y;
    EXPECT_GT(cm->xAngle, 5.0f);
    EXPECT_NEAR(wrap(yaw), wrap(cm->xAngle), 0.01f);
    EXPECT_NEAR(wrap(jugador->transform().euler_angles().y), wrap(yaw), 0.01f);
}

TEST_F(Look, InCinematicModeADragTurnsTheViewButNotTheBody) {
    cm->cinematica = true;
    // The limits have to be in place before the drag: the yaw runs into 30 and stays there while
    // the body keeps its heading.
    cm->limitSide(30.0f, 30.0f);
    step();
    EXPECT_TRUE(cm->mirar) << "a yaw inside the side limits allows looking";
    float body_yaw = jugador->transform().euler_angles().y;
    drag({800, 360}, {20, 0}, 40);
    EXPECT_FLOAT_EQ(cm->xAngle, 30.0f) << "clamped to the side limit";
    EXPECT_FLOAT_EQ(cm->RotarCuerpo, 0.0f);
    EXPECT_FLOAT_EQ(jugador->transform().euler_angles().y, body_yaw);
}

// The body and the head anchor turned between frames, back and forth: each frame reads the angles
// they have then.
// The memo answers every rotation as the conversion does, bit for bit: asked again, changed back
// and forth, with a zero's sign flipped or with a NaN in it.
TEST(EulerMemo, AnswersAsTheConversionBitForBit) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const engine::Quat a = engine::quat::euler(10.0f, 20.0f, 30.0f), b = engine::quat::euler(-5.0f, 170.0f, 0.0f);
    // Repeats test a remembered answer and changes test that it is replaced. The zeros differ only
    // in sign and NaN is not equal to itself, so a memo that compared its key with == could return
    // the wrong bits or miss.
    const engine::Quat seq[] = {a, a, b, a, {0.0f, 0.0f, 1.0f, 0.0f}, {0.0f, -0.0f, 1.0f, 0.0f},
                                {0.0f, -0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f, 0.0f}, {1.0f, nan, 0.0f, 0.0f}, b, b};
    game::EulerMemo memo;
    int i = 0;
    for (const engine::Quat& q : seq) {
        SCOPED_TRACE(i++);
        const Vec3 got = memo.of(q), want = engine::quat::to_euler(q);
        // Bytes are compared because == would accept 0 for -0 and would reject two identical NaNs.
        EXPECT_EQ(std::memcmp(&got, &want, sizeof(Vec3)), 0);
    }
}

TEST_F(Look, EachFrameReadsTheBodyAndAnchorAnglesTheyHaveThen) {
    // Outside cinematic mode the body takes the camera's yaw, which would overwrite the angles set
    // here.
    cm->cinematica = true;
    ASSERT_TRUE(cm->posCamara);
    engine::Transform& anchor = cm->posCamara->transform();
    const float yaws[] = {10.0f, 10.0f, 40.0f, 10.0f, 40.0f, 40.0f, -25.0f, 10.0f};
    for (float yaw : yaws) {
        SCOPED_TRACE(yaw);
        jugador->transform().set_euler_angles({0.0f, yaw, 0.0f});
        step();
        const Vec3 body = jugador->transform().euler_angles(), head = anchor.euler_angles();
        EXPECT_EQ(cm->jugadorTransform.x, body.x);
        EXPECT_EQ(cm->jugadorTransform.y, body.y);
        EXPECT_EQ(cm->jugadorTransform.z, body.z);
        EXPECT_NEAR(wrap(body.y), wrap(yaw), 0.01f);
        // The axes are crossed: xAngulo2 holds the anchor's yaw, which is its y angle, and
        // yAngulo2 holds its pitch.
        EXPECT_EQ(cm->xAngulo2, head.y);
        EXPECT_EQ(cm->yAngulo2, head.x);
    }
}

TEST_F(Look, WhileBusyTheViewIgnoresInputAndTheLimitsAreFrozen) {
    ctl->haciendo = true;
    // Starting beyond the standing limit of 75 tells two things apart: ignored input leaves 80
    // alone, and so does a frozen clamp. Once looking is forced, the clamp is back and the value
    // becomes 75.
    cm->yAngle = 80.0f;  // past the limit
    drag({900, 360}, {10, 10}, 20);
    EXPECT_FLOAT_EQ(cm->yAngle, 80.0f);
    EXPECT_FLOAT_EQ(cm->xAngle, 0.0f);
    EXPECT_TRUE(cm->congelar);

    // With forceToLook it answers again, within the side limits, without turning the body.
    cm->forceToLook = true;
    cm->limitAngleSideMin = -20.0f;
    cm->limitAngleSideMax = 20.0f;
    float body_yaw = jugador->transform().euler_angles().y;
    drag({800, 360}, {20, 0}, 40);
    EXPECT_FLOAT_EQ(cm->xAngle, 20.0f);
    EXPECT_FLOAT_EQ(cm->yAngle, 75.0f) << "forceToLook lifts the freeze";
    EXPECT_FLOAT_EQ(jugador->transform().euler_angles().y, body_yaw);
}

TEST_F(Look, NewLimitsDoNotSnapAFrozenView) {
    ctl->haciendo = true;
    cm->yAngle = 70.0f;
    // The limit above the horizon is passed as a positive size. The pitch of 70 is outside the new
    // lower limit of 60 but may not move while the freeze lasts.
    cm->SendAngleLimit(15.0f, 60.0f);
    step(10);
    EXPECT_FLOAT_EQ(cm->yAngle, 70.0f);
    ctl->haciendo = false;
    step(2);
    EXPECT_FLOAT_EQ(cm->yAngle, 60.0f) << "clamped once the freeze is lifted";
}

TEST_F(Look, TimedResetsApproachTheTargetWithoutPassingIt) {
    cm->yAngle = 0.0f;
    cm->lookY = 30.0f;
    cm->timeResetAngle(2.0f);
    cm->reset3 = true;
    float last = 0.0f;
    for (int i = 0; i < 90; ++i) {
        step();
        // The pitch may only rise towards 30 and may not go past it, so an overshoot fails on the
        // frame it happens.
        EXPECT_GE(cm->yAngle, last - 1e-4f);
        EXPECT_LE(cm->yAngle, 30.0f + 1e-4f);
        last = cm->yAngle;
    }
    EXPECT_GT(cm->t, 1.0f);
    EXPECT_FLOAT_EQ(cm->yAngle, 30.0f);
    // Unlike `reset`, which is tested next, this flag is still the caller's to clear after the
    // target is reached. Left on, it would act during the second half.
    cm->reset3 = false;

    // reset ends by itself once the pitch is well inside the limits.
    cm->yAngle = 74.0f;
    cm->lookY = 10.0f;
    cm->timeResetAngle(0.5f);
    cm->reset = true;
    ASSERT_TRUE(step_until([&] { return !cm->reset; }, 120));
    EXPECT_LT(cm->yAngle, 70.0f);
    EXPECT_LT(cm->t, 1.5f);
}

TEST_F(Look, RestaurarAnguloTurnsTheShortWay) {
    struct Case {
        float x, look, out;
    };
    // Whole turns are added or removed until the yaw is within half a turn of the target. 10 with
    // a target of 400 becomes 370, so the result can lie outside 0 to 360; 90 with a target of 0
    // is already close enough.
    for (Case c : {Case{400, 10, 40}, Case{-350, 10, 10}, Case{10, 400, 370}, Case{90, 0, 90}}) {
        cm->xAngle = c.x;
        cm->lookX = c.look;
        cm->RestaurarAngulo();
        EXPECT_FLOAT_EQ(cm->xAngle, c.out);
    }
    cm->yAngle = 400.0f;
    cm->RestaurarAnguloY();
    EXPECT_FLOAT_EQ(cm->yAngle, 40.0f);
}

TEST_F(Look, TheCameraIsPlacedAtTheHeadAnchorBeforeRendering) {
    key("w", true);
    step(40);
    Vec3 anchor = cm->posCamara->transform().position();
    // The player is walking, so the anchor moves each frame. A camera placed before that movement
    // would trail behind it.
    EXPECT_NEAR(engine::vec::distance(eye(), anchor), 0.0f, 1e-4f);
}

TEST_F(Look, LockedTheCameraHangsFreeOrFollowsAnAnchor) {
    cm->bloqueado = true;
    step();
    EXPECT_EQ(cm->camara->transform().parent(), nullptr);
    EXPECT_FLOAT_EQ(cm->smoothX, 0.0f);
    // With stabilising on, the camera takes its parent from one anchor and its rotation from
    // another: it hangs on posCamara while turning towards posCamara1.
    cm->estabilizar = true;
    cm->lookMidle = true;
    cm->speedEstabilizar = 3.0f;
    step(120);
    EXPECT_EQ(cm->camara->transform().parent(), &cm->posCamara->transform());
    EXPECT_LT(engine::quat::angle(cm->camara->transform().rotation(), cm->posCamara1->transform().rotation()), 1.0f);
}

TEST_F(Look, MoverCamaraCarriesTheHeadAnchorToItsTargetAndStopsThere) {
    engine::Object* back = cm->posBack.get();
    // The target is stored up front so that later checks compare against a fixed point.
    Vec3 target = back->transform().position();
    float gap = engine::vec::distance(cm->posCamara->transform().position(), target);
    cm->start_routine(cm->MoverCamara(back, 0.5f));
    float d0 = cm->distancia;
    EXPECT_NEAR(d0, gap - 0.5f * dt, 1e-5f) << "the first move happens in the call that starts it";
    EXPECT_GT(d0, 0.3f);
    step(10);
    EXPECT_NEAR(d0 - cm->distancia, 0.5f * 10 * dt, 1e-3f);
    // At 0.5 m/s a frame covers about 0.0083 m, so the 71 moves so far can cover about 0.59 m. The
    // last one is cut short at the target, which is why the distance is exactly 0.
    step(60);
    EXPECT_FLOAT_EQ(cm->distancia, 0.0f);
    EXPECT_NEAR(engine::vec::distance(cm->posCamara->transform().position(), target), 0.0f, 1e-4f);
    step(10);
    EXPECT_NEAR(engine::vec::distance(eye(), target), 0.0f, 1e-4f) << "the view follows the anchor and stays";
}

TEST_F(Look, PutIntoLimitWaitsForForceToLookThenBringsThePitchInside) {
    cm->yAngle = 70.0f;
    step(2);
    // The routine moves through three stages: it waits for forceToLook, then sets the limits to 10
    // up and 40 down with reset4 on, and finally clears reset4 once the pitch of 70 has been
    // brought inside. Clamping at once would make the view snap.
    cm->start_routine(cm->PutIntoLimit({10, 40}, {30, 30}));
    EXPECT_FALSE(cm->dentroDeLimites);
    step(10);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 75.0f) << "waits for forceToLook";
    EXPECT_FLOAT_EQ(cm->yAngle, 70.0f) << "no clamping meanwhile";
    cm->forceToLook = true;
    step();
    EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 10.0f);
    EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 40.0f);
    EXPECT_TRUE(cm->reset4);
    ASSERT_TRUE(step_until([&] { return cm->dentroDeLimites; }, 300));
    EXPECT_FALSE(cm->reset4);
    EXPECT_LT(cm->yAngle, 40.0f);
    EXPECT_GT(cm->yAngle, -10.0f);
}

TEST_F(Look, WalkingBobsTheHeadStandingStillDoesNot) {
    engine::Transform* bob = cm->posCamara->transform().parent();
    ASSERT_NE(bob, nullptr);
    key("w", true);
    step(30);
    EXPECT_TRUE(ctl->animadorCam->get_bool("caminar"));
    // The bounds start the wrong way round, so the first sample replaces both.
    float lo = 1.0f, hi = -1.0f;
    for (int i = 0; i < 60; ++i) {
        step();
        lo = std::min(lo, bob->local_position().y);
        hi = std::max(hi, bob->local_position().y);
    }
    EXPECT_GT(hi - lo, 0.004f);
    key("w", false);
    step(60);
    EXPECT_FALSE(ctl->animadorCam->get_bool("caminar"));
    EXPECT_FLOAT_EQ(bob->local_position().y, 0.0f);
}

TEST_F(Look, TheSensitivitySliderStoresItsValue) {
    auto& barra = world->create_object("Barra").add_component<game::barraCamara>();
    // The value goes to the component and to the store, so it can be read without the slider.
    barra.Sensibilidad(7.5f);
    EXPECT_FLOAT_EQ(barra.sensibilidad, 7.5f);
    EXPECT_FLOAT_EQ(engine::Store::current().get_float("sensibilidad"), 7.5f);
}

// ---- touch

class TouchLook : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open(true);
        place({0, 0, -10}, 0.0f, 30);
    }
    // Touch counterpart of the mouse drag: one finger goes down, moves every frame and lifts,
    // followed by 12 frames for the view to settle.
    void swipe(Vec2 from, Vec2 per_frame, int frames) {
        input().touch_down(3, from);
        step();
        Vec2 p = from;
        for (int i = 0; i < frames; ++i) {
            p += per_frame;
            input().touch_move(3, p);
            step();
        }
        input().touch_up(3);
        step(12);
    }
};

TEST_F(TouchLook, OnlyTouchesThatBeginOnTheRightHalfAndLeaveTheDeadZoneLook) {
    struct Case {
        const char* name;
        Vec2 from, per_frame;
        int frames;
        bool looks;
    };
    // The first three cases each break one condition: where the touch begins, how far it goes (5
    // pixels in all), and what lies under it. The last one travels 160 pixels on free ground and
    // must turn the view.
    const Case cases[] = {
        {"left half sliding right", {300, 360}, {15, 0}, 50, false},
        {"inside the dead zone", {900, 360}, {1, 0}, 5, false},
        {"on a panel that blocks the look", {1170, 270}, {-8, 0}, 20, false},
        {"right half", {900, 360}, {8, 0}, 20, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cm->xAngle = 0.0f;
        step();
        swipe(c.from, c.per_frame, c.frames);
        if (c.looks) {
            EXPECT_GT(cm->xAngle, 2.0f);
        } else {
            EXPECT_FLOAT_EQ(cm->xAngle, 0.0f);
        }
        // The flag is static and outlives the touch. If the panel case left it set, the next swipe
        // would be refused as well.
        EXPECT_FALSE(game::MouseInputUIBlocker::BlockedByUI);
    }
}

TEST_F(TouchLook, UpAndDownDragsPitchWithinTheLimits) {
    // The finger travels 500 pixels up and then 600 down, more than enough to reach both standing
    // limits, so the results are exact.
    swipe({900, 100}, {0, 10}, 50);
    EXPECT_FLOAT_EQ(cm->yAngle, -45.0f);
    swipe({900, 650}, {0, -10}, 60);
    EXPECT_FLOAT_EQ(cm->yAngle, 75.0f);
}

}  // namespace
