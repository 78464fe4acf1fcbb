/*
 * Drives the player through hits, healing and sprinting frame by frame and checks the numbers kept
 * on `mo`. `vida` counts damage, so 0 is unhurt and a plain Damage stops at 100. Damage and
 * Damage2 raise it, ResetVida clears it at once, and stepping the world brings it down, at the
 * recovery rate or at the faster bandage rate. The stamina tests reuse that setup and also count
 * the tired and rested events, whose order against the `cansado` flag matters.
 */
#include "engine/audio/audio_system.h"
// Damage, its recovery, healing and stamina.
#include "player_fixture.h"

namespace {

using test::PlayerTest;

class Health : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open();
        place({0, 0, -18}, 0.0f, 10);
        blood = mo->blood.get();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can dereference
        // `blood` without checking it.
        ASSERT_NE(blood, nullptr);
    }
    engine::Image* blood = nullptr;
};

TEST_F(Health, AHitOfThirtyHealsBackHalfOfItself) {
    mo->Damage(30.0f);
    EXPECT_FLOAT_EQ(mo->vida, 30.0f);
    // The hit itself sets the alpha to half the hit, 15 / 100. From the next frame on it follows
    // `vida` instead, so it rises to about 0.299 after one step.
    EXPECT_FLOAT_EQ(blood->alpha(), 0.15f);
    EXPECT_TRUE(mo->recuperarse);
    EXPECT_TRUE(ctl->animadorCam->get_bool("lastimado")) << "the hurt shake";
    EXPECT_TRUE((started("hurt-") > 0));
    step();
    EXPECT_NEAR(mo->vida, 30.0f - 8.0f * dt, 1e-4f);
    EXPECT_NEAR(blood->alpha(), mo->vida / 100.0f, 1e-5f);
    float lowest = mo->vida;
    while (mo->recuperarse) {
        lowest = std::min(lowest, mo->vida);
        step();
    }
    // The slow part covers the hit divided by 3.5: 30 - 8.57 = 21.43, at 8 a second. The loop
    // records the last value before the jump to 15, so it may be off by one frame of recovery.
    EXPECT_NEAR(lowest, 30.0f - 30.0f / 3.5f, 8.0f * dt) << "recovers gradually to about 21.43";
    EXPECT_GT(lowest, 21.43f - 8.0f * dt);
    EXPECT_FLOAT_EQ(mo->vida, 15.0f) << "then in one step to half the hit";
    EXPECT_FLOAT_EQ(blood->alpha(), 0.15f);
    run_for(1.0f);
    EXPECT_FLOAT_EQ(mo->vida, 15.0f);
    EXPECT_FALSE(ctl->animadorCam->get_bool("lastimado"));
}

TEST_F(Health, DamageStopsAtOneHundredAndNeverKills) {
    mo->Damage(70.0f);
    mo->Damage(70.0f);
    EXPECT_FLOAT_EQ(mo->vida, 100.0f);
    EXPECT_FALSE(mo->muerto);
    // `vida` is cut to 100 while `valorVida` keeps 70 + 70.
    EXPECT_FLOAT_EQ(mo->valorVida, 140.0f) << "the uncut total is what recovery aims from";
    step(60);
    EXPECT_FLOAT_EQ(mo->vida, 100.0f) << "no recovery from 100";
}

// Recovery takes back half of the newest hit, not half of the total: whatever was left of the
// first hit when the second landed stays.
TEST_F(Health, TheSecondHitReplacesTheFirstAsTheRecoveryTarget) {
    mo->Damage(30.0f);
    step(30);
    float before = mo->vida;
    mo->Damage(20.0f);
    EXPECT_FLOAT_EQ(mo->valorVida, before + 20.0f);
    EXPECT_FLOAT_EQ(mo->recivedDamage, 20.0f);
    ASSERT_TRUE(step_until([&] { return !mo->recuperarse; }, 600));
    EXPECT_FLOAT_EQ(mo->vida, before + 20.0f - 10.0f);
}

// Damage2 marks death once the sum reaches 100: 40 + 60 gives exactly 100 and is dead, 30 + 60
// gives 90 and is not. A sum above 100 is stored as 101, so 50 + 60 does not read 110.
TEST_F(Health, Damage2MarksDeathFromOneHundredAndStopsAt101) {
    struct Case {
        float start, hit, vida;
        bool dead;
    };
    for (Case c : {Case{50, 60, 101, true}, Case{40, 60, 100, true}, Case{30, 60, 90, false}, Case{0, 40, 40, false}}) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.hit);
        // Clears the death flag and the recovery left by the previous case before `vida` is set by
        // hand.
        mo->ResetVida();
        mo->vida = c.start;
        mo->Damage2(c.hit);
        EXPECT_FLOAT_EQ(mo->vida, c.vida);
        EXPECT_EQ(mo->muerto, c.dead);
        EXPECT_TRUE(mo->recuperarse);
        EXPECT_FALSE((started("hurt-") > 0)) << "no hurt feedback";
    }
    mo->ResetVida();
    EXPECT_FALSE(mo->muerto);
    EXPECT_FLOAT_EQ(mo->vida, 0.0f);
    EXPECT_FLOAT_EQ(blood->alpha(), 0.0f);
}

TEST_F(Health, ABandageHealsAtFortyPerSecondAndHitsMeanwhileChangeNothing) {
    mo->AplicarBotiquin(40.0f);
    EXPECT_FALSE(mo->curarse) << "nothing to heal at 0";
    mo->Damage2(30.0f);
    mo->AplicarBotiquin(40.0f);
    EXPECT_TRUE(mo->curarse);
    // The bandage offers 40 against 30 of damage, and the target is 0 rather than a negative
    // value.
    EXPECT_FLOAT_EQ(mo->recuperarVida, 0.0f);
    EXPECT_FLOAT_EQ(mo->recoverSpeed, 40.0f);
    engine::log::clear_captured();
    mo->Damage(25.0f);
    EXPECT_FLOAT_EQ(mo->vida, 30.0f) << "a hit during a heal is ignored";
    EXPECT_FALSE((started("hurt-") > 0));
    step();
    EXPECT_FALSE(ctl->animadorCam->get_bool("lastimado"));
    int frames = 0;
    // The frame limit turns a heal that never ends into a failed check instead of a hang.
    while (mo->curarse && frames < 200) {
        step();
        ++frames;
    }
    // 30 points at 40 a second take 0.75 s. One frame has already run before the count starts,
    // hence the tolerance of two frames.
    EXPECT_NEAR(frames * dt, 30.0f / 40.0f, 2.0f * dt);
    EXPECT_FLOAT_EQ(mo->vida, 0.0f);
    EXPECT_FLOAT_EQ(mo->recoverSpeed, 8.0f);
    EXPECT_FALSE(mo->recuperarse);
}

TEST_F(Health, TheInjuredTextShowsOncePerInjury) {
    auto* text = mo->textoLastimado.get();
    ASSERT_FALSE(text->active_self());
    // The text needs a frame spent at 0 damage to be armed; after showing once it is not shown
    // again while the injury lasts.
    step();
    EXPECT_TRUE(mo->showTexto) << "armed at 0";
    mo->Damage2(80.0f);
    step();
    EXPECT_TRUE(text->active_self());
    // With 60 frames to the second this ends near 2.5 s, and the 45 frames below pass the 3 s
    // mark.
    step(150);
    EXPECT_TRUE(text->active_self()) << "readable for a while";
    step(45);
    EXPECT_FALSE(text->active_self()) << "the label hides itself after 3 s";
    step(5);
    EXPECT_FALSE(text->active_self()) << "not again for the same injury";
}

// ---- stamina

class Stamina : public Health {
protected:
    void SetUp() override {
        Health::SetUp();
        // Event 0 reports tired and event 1 rested. The listeners write to members of this
        // fixture, so each test starts counting from zero.
        mo->eventos[0].add_listener([&](const engine::Value&) { ++tired; });
        mo->eventos[1].add_listener([&](const engine::Value&) { ++rested; });
    }
    int tired = 0, rested = 0;
};

TEST_F(Stamina, SprintingDrainsItTiredRunsOnceAndRestedOnlyAfter) {
    key("r", true);
    // The drain is measured only once the sprint blend has passed 0.5; the frames before that
    // would spoil the rate.
    ASSERT_TRUE(step_until([&] { return body->get_float("correrTrotar") > 0.5f; }, 120));
    float a = mo->resistencia;
    step(30);
    // 30 frames are half a second, so 0.5 a second drains 0.25.
    EXPECT_NEAR(a - mo->resistencia, 0.5f * 0.5f, 0.01f) << "0.5 a second while sprinting";
    ASSERT_TRUE(step_until([&] { return mo->cansado; }, 300));
    EXPECT_EQ(tired, 1);
    EXPECT_EQ(rested, 0);
    EXPECT_TRUE(mo->textoCansado->active_self());
    // Still running, but tired: it refills at vel.
    float r = mo->resistencia;
    step(30);
    EXPECT_NEAR(mo->resistencia - r, 0.35f * 0.5f, 0.01f);
    ASSERT_TRUE(step_until([&] { return rested > 0; }, 300));
    EXPECT_GT(mo->resistencia, 0.5f);
    // Rested fires just above 0.5, but `cansado` clears only above 1 / 1.8, about 0.556. At 0.35 a
    // second that leaves some 0.16 s in which both hold.
    EXPECT_TRUE(mo->cansado) << "rested comes before the tired flag clears";
    EXPECT_EQ(tired, 1);
    ASSERT_TRUE(step_until([&] { return !mo->cansado; }, 120));
    EXPECT_GT(mo->resistencia, 1.0f / 1.8f);
    EXPECT_TRUE(mo->showTextoCansado);
    EXPECT_EQ(rested, 1);
    key("r", false);
}

TEST_F(Stamina, TheTiredTextHidesItselfAfterThreeSeconds) {
    key("r", true);
    ASSERT_TRUE(step_until([&] { return mo->cansado; }, 600));
    EXPECT_TRUE(mo->textoCansado->active_self());
    step(150);
    EXPECT_TRUE(mo->textoCansado->active_self());
    step(45);
    EXPECT_FALSE(mo->textoCansado->active_self());
    key("r", false);
}

TEST_F(Stamina, RunningIntoAWallRefillsIt) {
    place({0, 0, 19.4f}, 0.0f, 10);
    mo->resistencia = 0.5f;
    key("r", true);
    step(120);
    EXPECT_TRUE(mo->adelante);
    EXPECT_NEAR(body->get_float("RotarCaminarCorrer"), 0.0f, 0.01f);
    EXPECT_NEAR(body->get_float("correrTrotar"), 0.0f, 0.01f);
    // Two seconds at 0.35 would refill more than is missing. Asking for just 0.6 s of refill, up
    // to 0.71, leaves time for the run to die down against the wall.
    EXPECT_GT(mo->resistencia, 0.5f + 0.6f * 0.35f);
    key("r", false);
}

TEST_F(Stamina, ADrinkRefillsFastWithoutDrainAndEndsWhenFull) {
    mo->resistencia = 0.2f;
    mo->AcelerarResistencia();
    EXPECT_FLOAT_EQ(mo->vel, 0.5f);
    key("r", true);
    // Stamina still rises while the sprint blend builds up. From 0.5 on the boost blocks the drain
    // and the sprint blocks the refill, so the value stands still.
    ASSERT_TRUE(step_until([&] { return body->get_float("correrTrotar") >= 0.5f; }, 120));
    float sprinting = mo->resistencia;
    EXPECT_GT(sprinting, 0.2f);
    step(60);
    EXPECT_FLOAT_EQ(mo->resistencia, sprinting) << "a sprint neither drains nor refills while the boost lasts";
    key("r", false);
    step(2);
    float r = mo->resistencia;
    step(30);
    EXPECT_NEAR(mo->resistencia - r, 0.5f * 0.5f, 0.01f) << "half the maximum a second";
    ASSERT_TRUE(step_until([&] { return !mo->tomarAgua; }, 300));
    EXPECT_FLOAT_EQ(mo->resistencia, 1.0f);
    // The end of the boost must also put the refill rate back from 0.5 to 0.35, or later rests
    // would refill too fast.
    EXPECT_FLOAT_EQ(mo->vel, 0.35f);
}

}  // namespace
