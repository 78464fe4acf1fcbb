/*
 * Drives the player through a test room with keys, mouse drags or stick values written by hand,
 * then checks position, animator parameters and state flags. The Locomotion fixture opens the room
 * and can hold a deflection for a number of frames, and Vault builds on it with a run-up to an
 * obstacle. Input reaches the button and stick state first, then the movement in `mo`, while `ctl`
 * runs the longer actions. Two flags on `ctl` mark those actions: `haciendo` for the full ones
 * such as a vault or hard landing, `haciendo1` for short ones such as a soft landing or slide.
 * Tests that loop over cases have to let the player settle and release keys between them, because
 * posture and busy flags carry over.
 */
#include "engine/audio/audio_system.h"
// Walking, running, crouching, jumping, vaulting and landing in the test room.
#include "player_fixture.h"

#include <cmath>

namespace {

using engine::Vec2;
using engine::Vec3;
using test::PlayerTest;

class Locomotion : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open();
    }
    // Holds the stick at `s` (as a drag would leave it) for `frames`.
    void stick(Vec2 s, int frames) {
        // Both outputs are written before every step, so each frame starts from the same
        // deflection whatever the stick's own update left in the frame before.
        for (int i = 0; i < frames; ++i) {
            joy->position = joy->position1 = s;
            step();
        }
    }
    // Metres per second over one second of holding the stick, after it has settled.
    Vec3 velocity_with(Vec2 s) {
        // The first second is thrown away: movement starts only after the walk blend has built up,
        // and measuring from rest would give too low a speed.
        stick(s, 60);
        Vec3 a = pos();
        stick(s, 60);
        return pos() - a;
    }
};

struct WalkCase {
    const char* name;
    Vec2 stick;
    bool crouched;
    Vec3 expected;  // m/s, world (the player faces +Z)
};

// The larger stick axis sets the speed and the stick's direction sets the heading. Forward, back
// and sideways each have their own top speed, and crouching lowers all three.
TEST_F(Locomotion, WalkSpeedFollowsTheDominantAxisOfTheStick) {
    // The larger axis is 0.9, so the speed is 0.9 * 2.1 = 1.89 m/s. Spread along the normalized
    // stick that gives about 0.92 sideways and 1.65 forward.
    const Vec3 diag = engine::vec::normalized(Vec3(0.5f, 0.0f, 0.9f)) * (0.9f * 2.1f);
    const WalkCase cases[] = {
        {"forward", {0, 1}, false, {0, 0, 2.1f}},
        {"back", {0, -1}, false, {0, 0, -2.0f}},
        {"right", {1, 0}, false, {1.7f, 0, 0}},
        {"left", {-1, 0}, false, {-1.7f, 0, 0}},
        {"diagonal", {0.5f, 0.9f}, false, diag},
        {"crouched forward", {0, 1}, true, {0, 0, 1.0f}},
        {"crouched back", {0, -1}, true, {0, 0, -0.85f}},
        {"crouched side", {1, 0}, true, {1.2f, 0, 0}},
    };
    for (const WalkCase& c : cases) {
        SCOPED_TRACE(c.name);
        place({0, 0, -10});
        // The key toggles the posture, which persists from case to case, so it is pressed only
        // when the current posture is the wrong one.
        if (bt->crouch != c.crouched) {
            tap_key("c");
            step(30);
        }
        ASSERT_EQ(bt->crouch, c.crouched);
        Vec3 v = velocity_with(c.stick);
        EXPECT_NEAR(v.x, c.expected.x, 0.03f);
        EXPECT_NEAR(v.y, 0.0f, 0.01f);
        EXPECT_NEAR(v.z, c.expected.z, 0.03f);
        // The stick is centred for half a second so that the next case does not inherit speed or
        // blend from this one.
        stick({0, 0}, 30);
    }
}

TEST_F(Locomotion, WalkingStartsOnlyOnceTheBlendPassesHalf) {
    place({0, 0, -10});
    float z0 = pos().z;
    key("w", true);
    step(4);
    EXPECT_LT(body->get_float("RotarCaminarCorrer"), 0.5f);
    EXPECT_FLOAT_EQ(pos().z, z0);
    step(30);
    EXPECT_GT(body->get_float("RotarCaminarCorrer"), 0.9f);
    EXPECT_GT(pos().z, z0 + 0.3f);
    EXPECT_TRUE(ctl->caminar);
}

TEST_F(Locomotion, RunGoesStraightAheadFromWalkSpeedToTopSpeed) {
    // Starting this far back leaves room for the whole run: at most 272 frames at 5.5 m/s is about
    // 25 m, which ends before z = 7.
    place({0, 0, -18});
    key("r", true);
    key("d", true);  // the stick does not steer a run
    step(2);
    ASSERT_TRUE(bt->run);
    // Speed is sampled on the first frame it becomes positive, because it climbs from there and a
    // later sample would not show where the run began.
    EXPECT_TRUE(step_until([&] { return mo->velocidadRun > 0.0f; }, 60));
    EXPECT_NEAR(mo->velocidadRun, 2.1f, 0.2f) << "a run starts at the standing forward speed";
    step(150);
    EXPECT_FLOAT_EQ(mo->velocidadRun, 5.5f);
    Vec3 a = pos();
    step(60);
    Vec3 v = pos() - a;
    EXPECT_NEAR(v.z, 5.5f, 0.1f);
    EXPECT_NEAR(v.x, 0.0f, 0.01f);
    EXPECT_NEAR(body->get_float("correrTrotar"), 1.2f, 0.01f);
    key("r", false);
    step(2);
    EXPECT_FALSE(bt->run);
    // The run speed drops to exactly zero on release, so the next run has to build up again from
    // walking speed.
    EXPECT_EQ(mo->velocidadRun, 0.0f);
}

TEST_F(Locomotion, CrouchedPlayerPassesUnderTheBeamAStandingOneDoesNot) {
    for (bool crouched : {true, false}) {
        SCOPED_TRACE(crouched ? "crouched" : "standing");
        place({-6, 0, 0.5});
        if (bt->crouch != crouched) {
            tap_key("c");
            step(30);
        }
        // The collider height is checked before walking, as it is what decides whether the player
        // fits under the beam.
        EXPECT_FLOAT_EQ(cc->height(), crouched ? 0.3f : 0.72f);
        key("w", true);
        step(240);
        key("w", false);
        step(10);
        if (crouched) {
            EXPECT_GT(pos().z, 3.6f);
        } else {
            EXPECT_LT(pos().z, 3.0f - 0.2f - 0.3f);
        }
    }
}

TEST_F(Locomotion, StepIsWalkedUp) {
    place({6, 0, 0});
    float ground = pos().y;
    key("w", true);
    // The player must both get past the step and end 0.2 m higher, so neither being stopped by it
    // nor passing through it would satisfy the test.
    step(120);
    key("w", false);
    step(10);
    EXPECT_GT(pos().z, 2.0f);
    EXPECT_NEAR(pos().y, ground + 0.2f, 0.01f);
}

TEST_F(Locomotion, JumpRisesAndEndsInTheSoftLanding) {
    place({0, 0, -10});
    float ground = pos().y;
    tap_key("space");
    float peak = ground;
    // Leaving the ground is latched, since the player may already be grounded again when the loop
    // ends.
    bool left = false;
    for (int i = 0; i < 30; ++i) {
        step();
        peak = std::max(peak, pos().y);
        left = left || !cc->is_grounded();
    }
    EXPECT_TRUE(left);
    EXPECT_GT(peak - ground, 0.4f);
    ASSERT_TRUE(step_until([&] { return ctl->haciendo1; }, 60));
    EXPECT_TRUE(body->get_bool("aterrizarDespacio"));
    EXPECT_FALSE(ctl->haciendo) << "a soft landing is only the short busy pulse";
    int frames = 0;
    // The frame cap keeps a busy flag that never clears from hanging the test; the duration check
    // below then fails instead.
    while (ctl->haciendo1 && frames < 120) {
        step();
        ++frames;
    }
    // 0.3 s is 18 frames at 60 per second. The tolerance of 2.5 frames covers the frame on which
    // the pulse is first noticed and the one on which it ends.
    EXPECT_NEAR(frames * dt, 0.3f, 2.5f * dt);
    EXPECT_NEAR(pos().y, ground, 0.01f);
}

TEST_F(Locomotion, NothingMovesWhileBlockedNotEvenGravity) {
    place({0, 0, -10});
    mo->block();
    // The player is put in the air with the forward key held, so gravity and walking would both
    // show up if blocking let either through.
    jugador->transform().set_position({0, 3, -10});
    key("w", true);
    step(60);
    EXPECT_FLOAT_EQ(pos().y, 3.0f);
    EXPECT_FLOAT_EQ(pos().z, -10.0f);
    mo->unblock();
    // The same fall must happen once unblocked, which proves that the height was held by the block
    // and not by the room.
    step(90);
    EXPECT_LT(pos().y, 0.2f);
}

TEST_F(Locomotion, WithoutGravityTheJumpButtonDoesNothing) {
    place({0, 0, -10});
    mo->noGravedad = true;
    float y = pos().y;
    tap_key("space");
    step(30);
    EXPECT_NEAR(pos().y, y, 1e-3f);
    // The second half lifts the player off the floor, because standing on it would hide any
    // gravity still being applied.
    jugador->transform().set_position({0, 2, -10});
    step(30);
    EXPECT_NEAR(pos().y, 2.0f, 1e-3f) << "no gravity is added";
}

// ---- vaults

class Vault : public Locomotion {
protected:
    // The distance from the leg marker to the obstacle's near face (z = -6.2) along +Z.
    float to_face() const { return -6.2f - ctl->posPierna->position().z; }
    // Walks (or runs) at the obstacle, presses jump once it is offered; returns the gap when the vault fired.
    float approach(bool running, float x) {
        // Both starts lie outside the range in which the vault is offered: 5.8 m from the face for
        // a run offered within 4.35 m, and 2.3 m for a walk offered within 1.45 m. The first offer
        // can therefore be seen happening.
        place({x, 0, running ? -12.0f : -8.5f});
        key(running ? "r" : "w", true);
        bool pressed = false;
        for (int i = 0; i < 400; ++i) {
            step();
            // Jump is tapped once, on the first frame of the offer. The movement key stays down,
            // also after this function returns, so the player keeps pressing forward during the
            // vault.
            if (ctl->obstaculo && !pressed) {
                offered_at = to_face();
                tap_key("space");
                pressed = true;
            }
            if (ctl->haciendo) return to_face();
        }
        // A real gap is not negative, so -1 tells the caller that no vault fired in 400 frames.
        return -1.0f;
    }
    float offered_at = -1.0f;
};

TEST_F(Vault, WalkingVaultIsOfferedWithin145AndFiresWithin04) {
    float gap = approach(false, 6.0f);
    // A walking player moves about 0.035 m per frame, so an offer made on time falls just under
    // 1.45. The lower bound catches one that comes late.
    EXPECT_GT(offered_at, 1.2f);
    EXPECT_LE(offered_at, 1.45f);
    ASSERT_GE(gap, 0.0f) << "the vault fired";
    EXPECT_LE(gap, 0.4f);
    EXPECT_TRUE(body->get_bool("saltarObstaculo"));
    auto* ob = world->find("Obstaculo")->get_component<game::Obstaculo>();
    // The obstacle's collider has to become a trigger early in the vault, or the player would be
    // stopped by it halfway.
    ASSERT_TRUE(step_until([&] { return ob->centro->is_trigger(); }, 5)) << "the obstacle lets the player through";
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 120));
    EXPECT_GT(pos().z - 0.38f, -5.8f) << "the capsule is past the obstacle's far face";
    EXPECT_TRUE(ob->centro->is_trigger());
    run_for(1.2f);
    EXPECT_FALSE(ob->centro->is_trigger()) << "solid again after 1.2 s";
}

TEST_F(Vault, RunningVaultIsOfferedFartherAndFiresWithin06) {
    float gap = approach(true, 6.0f);
    EXPECT_GT(offered_at, 1.45f);
    EXPECT_LE(offered_at, 4.35f);
    ASSERT_GE(gap, 0.0f);
    EXPECT_LE(gap, 0.6f);
    EXPECT_NEAR(ctl->avanzar, 5.0f / 3.0f, 1e-5f) << "a running vault pushes a third farther";
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo; }, 120));
    EXPECT_GT(pos().z - 0.38f, -5.8f);
}

TEST_F(Vault, AWallCloseBehindTheObstacleForbidsTheVault) {
    // At x = 14 a wall stands behind the obstacle. Jump is still tapped if the offer appears, so
    // this also covers a press made before the offer is withdrawn.
    float gap = approach(false, 14.0f);
    EXPECT_LT(gap, 0.0f) << "no vault";
    EXPECT_FALSE(ctl->obstaculo) << "the wall 2.5 m ahead takes the offer back";
    EXPECT_LT(pos().z, -6.2f) << "the player stays in front of the obstacle";
}

// Without the camera's rays (which reuse `ray` for items), `ray` shows what the vault rays left
// each frame: the obstacle while it is offered, an empty hit when nothing is or a wall close behind
// takes the offer back.
TEST_F(Vault, RayHoldsTheObstacleExactlyWhileItIsOffered) {
    ctl->camaraObj = {};
    struct Case {
        float x;
        bool wall;
    };
    for (Case c : {Case{6.0f, false}, Case{14.0f, true}}) {
        SCOPED_TRACE(c.x);
        place({c.x, 0, -8.5f});
        key("w", true);
        int offered = 0, withheld = 0;
        // The loop ends half a metre before the face, which keeps every sample in the approach,
        // where the offer alone decides what `ray` holds.
        for (int i = 0; i < 400 && to_face() > 0.5f; ++i) {
            step();
            const engine::RaycastHit& r = ctl->ray;
            engine::Collider* hit = r.collider_ref.get();
            // The offer flag and the hit must agree on every frame. A stale collider left in `ray`
            // after the offer ends would fail here.
            ASSERT_EQ(ctl->obstaculo, hit != nullptr) << "at " << to_face();
            if (hit) {
                // The search goes up through the parents because the collider that was hit may sit
                // on a child of the obstacle.
                EXPECT_NE(hit->object().get_component_in_parent<game::Obstaculo>(), nullptr);
                EXPECT_GT(r.distance, 0.0f);
                ++offered;
            } else {
                EXPECT_TRUE(r.tag.empty() && r.name.empty());
                EXPECT_EQ(r.distance, 0.0f);
                // Inside 1.4 m a walking player would normally have the offer, as it begins at
                // 1.45. Frames without it count as withheld, and only the case with the wall may
                // have any.
                if (to_face() < 1.4f) ++withheld;
            }
        }
        key("w", false);
        if (!c.wall) {
            EXPECT_GT(offered, 0);
        }
        EXPECT_EQ(withheld > 0, c.wall) << "the wall takes the offer back close to the obstacle";
    }
}

// ---- landings

TEST_F(Locomotion, LandingFromAFallOfEightMetresOrMoreIsHard) {
    struct Case {
        float fall;
        bool hard;
    };
    for (Case c : {Case{7.99f, false}, Case{8.0f, true}, Case{12.0f, true}, Case{0.5f, false}}) {
        SCOPED_TRACE(c.fall);
        // 120 frames outlast a hard landing from the previous case, which takes 1.6 s or 96
        // frames. Without that wait the busy flags would still be set.
        place({0, 0, -10}, 0.0f, 120);
        ASSERT_TRUE(cc->is_grounded());
        ASSERT_FALSE(ctl->haciendo || ctl->haciendo1);
        // The latch as a fall from fallStart leaves it.
        ctl->cayendo = false;
        // The drop is the difference between fallStart and the height on landing. The player is
        // already grounded, so the next step reads this as a fall that has just ended.
        ctl->fallStart = pos().y + c.fall;
        step();
        EXPECT_TRUE(ctl->cayendo);
        EXPECT_EQ(ctl->haciendo, c.hard);
        EXPECT_EQ(ctl->haciendo1, !c.hard);
        EXPECT_EQ(body->get_bool("aterrizarFuerte"), c.hard);
    }
}

TEST_F(Locomotion, RealFallsLandSoftOrHardByHeight) {
    struct Case {
        float height;
        bool hard;
    };
    for (Case c : {Case{2.0f, false}, Case{10.0f, true}}) {
        SCOPED_TRACE(c.height);
        place({0, 0, -10}, 0.0f, 120);
        jugador->transform().set_position({0, c.height, -10});
        // The position was written straight to the transform, so physics is brought up to date
        // before the first step uses it.
        engine::Physics::sync_transforms();
        ASSERT_TRUE(step_until([&] { return ctl->haciendo || ctl->haciendo1; }, 300));
        EXPECT_EQ(ctl->haciendo, c.hard);
        float busy = 0.0f;
        // Either flag counts as busy, and the 3-second limit stops the loop if neither clears.
        // Expected times are 1.6 s for a hard landing and 0.3 s for a soft one.
        while ((ctl->haciendo || ctl->haciendo1) && busy < 3.0f) {
            step();
            busy += dt;
        }
        EXPECT_NEAR(busy, c.hard ? 1.6f : 0.3f, 3.0f * dt);
        EXPECT_EQ(mo->vida, 0.0f) << "landings deal no damage";
    }
}

// Each landing and the slide turns the view from where it is: whatever interpolation an earlier turn
// left behind, the view eases (no frame turns it by more than a few degrees) and a second hard landing
// ends looking ahead again like the first.
TEST_F(Locomotion, LandingsAndTheSlideEaseTheViewEvenAfterAnEarlierTurn) {
    struct Case {
        const char* name;
        // A factory rather than a routine, because each round needs a fresh one to start.
        std::function<engine::Routine()> make;
        float pitch;  // where the view starts
    };
    const Case cases[] = {
        {"hard landing", [&] { return ctl->AterrizarFuerte(); }, 0.0f},
        {"soft landing looking down", [&] { return ctl->AterrizarDespacio(); }, 70.0f},
        {"soft landing looking up", [&] { return ctl->AterrizarDespacio(); }, -20.0f},
        {"slide", [&] { return ctl->Deslizarse(); }, 0.0f},
    };
    for (const Case& c : cases)
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(std::string(c.name) + (round ? ", second" : ", first"));
            place({0, 0, -10}, 0.0f, 30);
            cm->reset = cm->reset1 = cm->reset2 = cm->reset3 = false;
            cm->yAngle = c.pitch;
            // An interpolation value past 1 means "arrived". An action that did not restart it
            // would jump to its target in one frame, and the largest step measured below would
            // show it.
            cm->t = 3.0f;  // what a finished turn leaves
            ctl->start_routine(c.make());
            float last = cm->yAngle, biggest = 0.0f;
            // Two seconds cover the longest action here, the 1.6 s hard landing, so the busy flags
            // must be clear by the end.
            for (int i = 0; i < 120; ++i) {
                step();
                biggest = std::max(biggest, std::abs(cm->yAngle - last));
                last = cm->yAngle;
            }
            EXPECT_LT(biggest, 10.0f) << "no snap";
            EXPECT_FALSE(ctl->haciendo || ctl->haciendo1);
            if (std::string(c.name) == "hard landing") { EXPECT_LT(cm->yAngle, 60.0f) << "the view came back up"; }
        }
}

TEST_F(Locomotion, NoLandingInCinematicMode) {
    place({0, 0, -10}, 0.0f, 60);
    cm->cinematica = true;
    // A drop from 10 m would be a hard landing outside cinematic mode, so a missing check could
    // not go unnoticed. The grounded check at the end confirms that the fall really finished.
    jugador->transform().set_position({0, 10, -10});
    engine::Physics::sync_transforms();
    for (int i = 0; i < 180; ++i) {
        step();
        ASSERT_FALSE(ctl->haciendo || ctl->haciendo1) << "frame " << i;
    }
    EXPECT_TRUE(cc->is_grounded());
}

// ---- turning, sliding, ladders, pushing, root motion

TEST_F(Locomotion, LookingAsideWhileStandingStepTurnsInPlace) {
    place({0, 0, -10}, 0.0f, 60);
    input().mouse_move({900, 360});
    step();
    input().mouse_button_event(0, true);
    step();
    bool turned = false;
    for (int i = 0; i < 60 && !turned; ++i) {
        // At 6 pixels a frame the drag ends at x = 1260 at the latest, still on the 1280-pixel
        // screen, and it stops as soon as a turn begins.
        input().mouse_move({900.0f + 6.0f * (i + 1), 360});
        step();
        turned = ctl->estaRotando;
    }
    ASSERT_TRUE(turned);
    EXPECT_TRUE(body->get_bool("derecha"));
    EXPECT_GT(ctl->valorRotacion, 8.0f);
    input().mouse_button_event(0, false);
    run_for(0.5f);
    EXPECT_FALSE(ctl->estaRotando);
    EXPECT_FALSE(body->get_bool("derecha"));
    // After the turn the reference angle is set again from the animator's value, so the next turn
    // is measured from the new stance and does not start at once.
    EXPECT_FLOAT_EQ(ctl->valorRotacion, body->get_float("rotar"));
}

TEST_F(Locomotion, SlideWhileRunningPushesAheadAndEnds) {
    place({0, 0, -18});
    key("r", true);
    // The run must be under way first, because the same key crouches a player who is not running.
    step(60);
    tap_key("c");
    EXPECT_TRUE(body->get_bool("deslizarse"));
    EXPECT_TRUE(ctl->haciendo1);
    EXPECT_FLOAT_EQ(mo->avanza, 8.0f);
    EXPECT_FALSE(bt->crouch) << "the key slides instead of crouching";
    ASSERT_TRUE(step_until([&] { return !ctl->haciendo1; }, 120));
    EXPECT_FLOAT_EQ(mo->avanza, 0.0f);
    EXPECT_FALSE(body->get_bool("deslizarse"));
}

TEST_F(Locomotion, LadderCycleWrapsAndStepsTwicePerCycle) {
    place({0, 0, -10});
    mo->inLadder = true;
    ctl->ladderValue = 2.0f;
    ctl->sonidoEscalera = true;
    auto steps = [this] {
        return started("ladder-");
    };
    for (float dir : {1.0f, -1.0f}) {
        SCOPED_TRACE(dir);
        // Recorded sounds are cleared for each direction; otherwise the steps from climbing up
        // would be counted again for climbing down.
        world->system<engine::AudioSystem>().clear_recorded();
        bool wrapped = false;
        float prev = ctl->ladderValue;
        for (int i = 0; i < 400; ++i) {  // 400 / 60 * 9 = 60 units: six cycles
            joy->position1 = {0, dir};
            step();
            // A normal frame changes the value by 9 / 60 = 0.15, so a jump of more than 5 can only
            // be the wrap between the two ends of the 0 to 10 cycle.
            wrapped = wrapped || std::fabs(ctl->ladderValue - prev) > 5.0f;
            prev = ctl->ladderValue;
            EXPECT_GE(ctl->ladderValue, 0.0f);
            EXPECT_LE(ctl->ladderValue, 10.0f);
        }
        EXPECT_TRUE(wrapped);
        EXPECT_NEAR(steps(), 12, 1) << "two steps a cycle";
        // The animator gets the value from before the frame's advance, so it trails ladderValue by
        // one frame, 0.15 in the direction of the climb.
        EXPECT_FLOAT_EQ(body->get_float("climb"), prev - dir * 9.0f * dt);
    }
}

TEST_F(Locomotion, PullingTheStickBackEndsPushMode) {
    place({0, 0, -10});
    mo->empujar = true;
    joy->position1 = {0, 1};
    step(30);
    EXPECT_GT(body->get_float("push"), 1.0f);
    // A light pull of -0.2 only stops the pushing animation, while -0.4 leaves push mode. The gap
    // keeps small stick movements from letting go of the object.
    joy->position1 = {0, -0.2f};
    step(30);
    EXPECT_TRUE(mo->empujar);
    EXPECT_LT(body->get_float("push"), 0.1f);
    joy->position1 = {0, -0.4f};
    step();
    EXPECT_FALSE(mo->empujar);
}

TEST_F(Locomotion, RootMotionMovesThePlayerOnlyInStatesTaggedRoot) {
    place({0, 0, -10}, 0.0f, 60);
    Vec3 a = pos();
    step(30);
    EXPECT_FLOAT_EQ(pos().z, a.z) << "idle is not a root state";
    // The state is played directly, so any movement that follows comes from the animation and not
    // from input.
    body->play("wakeUp");
    step(60);
    EXPECT_GT(pos().z, a.z + 0.05f);
    EXPECT_NEAR(pos().x, a.x, 1e-4f);
    float yaw = jugador->transform().euler_angles().y;
    EXPECT_NEAR(std::fmod(yaw + 360.0f, 360.0f), 0.0f, 1e-3f) << "no turn without conRotacion";
}

}  // namespace
