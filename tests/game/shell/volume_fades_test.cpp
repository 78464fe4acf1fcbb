// The faders of single audio sources and the ambience switch with its overlapping zones.
#include "engine/audio/source.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "shell/volume_fades.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::ShellTest;

namespace {

// One frame at 60 fps, the length step() uses by default; expected volumes below are counted in
// it.
constexpr float dt = 1.0f / 60.0f;

class FaderTest : public ShellTest {
protected:
    // An object with a looping source at `volume`, playing or not.
    AudioSource& speaker(const std::string& name, float volume, bool playing = true) {
        auto& o = object(name);
        auto& s = o.add_component<AudioSource>();
        s.play_on_awake = false;
        s.loop = true;
        // Two seconds, looped, so the source does not run out during a fade and a stop can be put
        // down to the fader.
        s.set_clip(clip("loop_" + name, 2.0f));
        s.set_volume(volume);
        if (playing) s.play();
        return s;
    }
};

// ---- SetVolume ----------------------------------------------------------------------------------

TEST_F(FaderTest, SetVolumeTweensAndEndsWithinAStep) {
    auto& s = speaker("Music", 0.0f, false);
    auto& f = s.object().add_component<game::SetVolume>();
    f.velocidad = 2.0f;
    f.SetVolumeTo(0.8f);
    EXPECT_TRUE(s.is_playing()) << "a raise starts the source";
    // The rate scales the share of the way covered, not the volume: at 2 per second, a quarter
    // second covers half of 0 to 0.8, giving 0.4. The whole tween takes half a second.
    run_for(0.25f);
    EXPECT_NEAR(s.volume(), 0.4f, 0.03f);
    run_for(0.4f);
    EXPECT_EQ(f.running_count("SetVolumeTo1"), 0);
    EXPECT_LT(s.volume(), 0.8f);
    // One step is 0.8 * 2 / 60, about 0.027. The tween ends without writing its target, so the
    // final volume lies below 0.8 by no more than that step.
    EXPECT_GT(s.volume(), 0.8f - 0.8f * 2 * dt - 1e-3f) << "left at the last value set";
}

TEST_F(FaderTest, SetVolumeBlockedRequestStopsTheRunningTweenOnly) {
    auto& s = speaker("Chase", 1.0f);
    auto& f = s.object().add_component<game::SetVolume>();
    f.velocidad = 1.0f;
    f.SetVolumeTo(0.0f);
    run_for(0.3f);
    // About 0.7 after 0.3 s at rate 1. The blocked request ends the running tween without starting
    // its own, so this value must hold for the next second.
    float left = s.volume();
    f.Block(true);
    f.SetVolumeTo(1.0f);
    run_for(1.0f);
    EXPECT_FLOAT_EQ(s.volume(), left);
    EXPECT_TRUE(s.is_playing());
    f.Block(false);
    f.SetVolumeTo(left);  // equal: nothing at all
    EXPECT_EQ(f.running_count("SetVolumeTo1"), 0);
}

TEST_F(FaderTest, SetVolumeToZeroDestroysOnlyAPlayingSource) {
    // At rate 4 the fade lasts 0.25 s. Stopping the source by hand at 0.1 s lets the fade reach
    // its end on a silent source, and then the object must survive.
    for (bool still_playing : {true, false}) {
        auto& s = speaker("Breath", 1.0f);
        // The object may be gone when it is checked, so it is followed through a Ref, which turns
        // false on destruction.
        Ref<Object> obj(&s.object());
        auto& f = obj->add_component<game::SetVolume>();
        f.velocidad = 4.0f;
        f.destruir = true;
        f.SetVolumeTo(0.0f);
        run_for(0.1f);
        if (!still_playing) s.stop();
        run_for(0.3f);
        EXPECT_EQ(static_cast<bool>(obj), !still_playing) << still_playing;
    }
    auto& s = speaker("Heart", 1.0f);
    auto& f = s.object().add_component<game::SetVolume>();
    f.velocidad = 4.0f;
    f.SetVolumeTo(0.0f);
    run_for(0.4f);
    EXPECT_FALSE(s.is_playing()) << "without destruir the source stops";
}

TEST_F(FaderTest, SetVolumeAppliesItsVolumeAtCreation) {
    auto& o = object("Revive");
    auto& s = o.add_component<AudioSource>();
    s.play_on_awake = false;
    s.set_clip(clip("amb"));
    s.loop = true;
    s.set_volume(0.0f);
    // Fields are set before awake because that is when autoSetVol is read. The block left on here
    // would refuse the request if creation did not clear it first.
    add<game::SetVolume>(o, [](game::SetVolume& v) {
        v.autoSetVol = true;
        v.volume = 0.6f;
        v.velocidad = 5.0f;
        v.block = true;  // cleared at creation
    });
    run_for(0.5f);
    // One step is 0.6 * 5 / 60 = 0.05, and a tween may stop a step short, so the tolerance is just
    // above that.
    EXPECT_NEAR(s.volume(), 0.6f, 0.06f);
    EXPECT_TRUE(s.is_playing());
}

// ---- fadeSonidoUpdate ---------------------------------------------------------------------------

TEST_F(FaderTest, UpdateFaderSecondRaiseOnlyChangesTheRateAndALoweringReverses) {
    auto& s = speaker("Wake", 0.0f, false);
    auto& f = s.object().add_component<game::fadeSonidoUpdate>();
    f.volMax = 0.9f;
    // Here the rate is volume per second: half a second at 0.5 gives about 0.25, and the next
    // tenth at rate 1 adds 0.1.
    f.Subir(0.5f);
    EXPECT_TRUE(s.is_playing());
    EXPECT_TRUE(f.ejecutandoSubir);
    run_for(0.5f);
    float a = s.volume();
    f.Subir(1.0f);
    EXPECT_EQ(f.running_count("SubirVolume"), 1) << "no second raise";
    run_for(0.1f);
    EXPECT_NEAR(s.volume() - a, 0.1f, 0.02f) << "at the new rate";
    float b = s.volume();
    f.Bajar(0.5f);
    EXPECT_FALSE(f.ejecutandoSubir);
    EXPECT_TRUE(f.ejecutandoBajar);
    EXPECT_LT(s.volume(), b) << "the lowering runs its first step at once";
    EXPECT_EQ(f.running_count("SubirVolume"), 0);
    // The lowering starts from about 0.35 and needs some 0.7 s at rate 0.5, so it is well over by
    // then.
    run_for(2.0f);
    EXPECT_LE(s.volume(), 0.0f);
    EXPECT_FALSE(s.is_playing()) << "stopped at 0";
    EXPECT_FALSE(f.ejecutandoBajar);
}

TEST_F(FaderTest, UpdateFaderAfterATweenRaisesOnlyOnceALoweringRan) {
    auto& s = speaker("Axe", 0.2f);
    auto& f = s.object().add_component<game::fadeSonidoUpdate>();
    f.Subir(0.1f);
    step(5);
    // SetVolumeTo takes the volume over from the raise but leaves ejecutandoSubir set. A later
    // Subir therefore believes a raise is running and only stores its rate, with nothing left to
    // apply it.
    f.velocidad = 2.0f;
    f.SetVolumeTo(0.5f);
    EXPECT_TRUE(f.ejecutandoSubir) << "the tween leaves the flags";
    run_for(0.6f);
    EXPECT_NEAR(s.volume(), 0.5f, 0.05f);
    f.Subir(1.0f);
    run_for(0.3f);
    EXPECT_NEAR(s.volume(), 0.5f, 0.05f) << "still counted as raising: only the rate changed";
    // The lowering resets the raising flag, so the next Subir starts a real coroutine. A frame or
    // two of lowering costs about 0.03, and 0.3 s at rate 1 then brings the volume to roughly
    // 0.77.
    f.Bajar(1.0f);
    step();
    f.Subir(1.0f);
    run_for(0.3f);
    EXPECT_GT(s.volume(), 0.65f);
}

TEST_F(FaderTest, UpdateFaderLimitsOutsideTheSourceRangeAreClamped) {
    auto& o = object("Loud");
    auto& s = o.add_component<AudioSource>();
    s.play_on_awake = false;
    s.set_clip(clip("loud"));
    s.set_volume(0.5f);
    // Limits are clamped at creation, so they must be in place before awake. A source cannot go
    // past 1 or below 0, and a fade that waited for 1.5 or -0.5 would run on without end.
    auto& f = add<game::fadeSonidoUpdate>(o, [](game::fadeSonidoUpdate& u) {
        u.volMax = 1.5f;
        u.volMin = -0.5f;
        u.velocidad = 2.0f;
        u.autoSubir = true;
    });
    EXPECT_FLOAT_EQ(f.volMax, 1.0f);
    EXPECT_FLOAT_EQ(f.volMin, 0.0f);
    run_for(0.5f);
    EXPECT_FALSE(f.ejecutandoSubir) << "the raise ended";
    f.Bajar(2.0f);
    run_for(1.0f);
    EXPECT_FALSE(f.ejecutandoBajar) << "the lowering ended";
}

TEST_F(FaderTest, UpdateFaderRaisesAgainOnReenabling) {
    auto& s = speaker("Rain", 0.0f);
    auto& f = s.object().add_component<game::fadeSonidoUpdate>();
    f.volMax = 0.5f;
    f.velocidad = 1.0f;
    // cantidad counts enablings. The first one obeys autoSubir; the second raises even though
    // autoSubir is off.
    EXPECT_EQ(f.cantidad, 1);
    EXPECT_FALSE(f.ejecutandoSubir) << "no autoSubir";
    s.object().set_active(false);
    s.object().set_active(true);
    EXPECT_EQ(f.cantidad, 2);
    EXPECT_TRUE(f.ejecutandoSubir);
    run_for(1.0f);
    EXPECT_GE(s.volume(), 0.5f);
}

// ---- fadeSonido ---------------------------------------------------------------------------------

struct StepCase {
    float fps;
    float step;  // added every 0.1 s at a rate of 1
};

class FadeSonidoStep : public FaderTest, public ::testing::WithParamInterface<StepCase> {};

// The fader waits 0.1 s between steps but multiplies the rate by a single frame's time, so a
// second of raising adds roughly ten frames' worth and not the full rate. Scene rates are tuned to
// this slow pace.
TEST_P(FadeSonidoStep, EachTenthOfASecondAddsOneFramesWorth) {
    const int fps = static_cast<int>(GetParam().fps);
    auto& s = speaker("Amb", 0.1f);
    auto& f = s.object().add_component<game::fadeSonido>();
    f.source = &s;
    step(1, 1.0f / fps);
    f.Subir(1.0f);
    EXPECT_FLOAT_EQ(s.volume(), 0.1f);
    std::vector<float> steps;
    float last = s.volume();
    for (int i = 0; i < fps; ++i) {
        step(1, 1.0f / fps);
        // Frames spent waiting leave the volume unchanged and are skipped, so the list holds real
        // steps only.
        if (s.volume() != last) steps.push_back(s.volume() - last);
        last = s.volume();
    }
    // A wait is rounded up to whole frames. At 30 fps, 0.1 s takes three or four frames, which
    // gives seven to ten steps in a second.
    EXPECT_GE(steps.size(), 7u) << "one step per 0.1 s wait";
    EXPECT_LE(steps.size(), 10u);
    for (float d : steps) EXPECT_NEAR(d, GetParam().step, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(Rates, FadeSonidoStep,
                         ::testing::Values(StepCase{30.0f, 1.0f / 30.0f}, StepCase{60.0f, 1.0f / 60.0f}),
                         [](const auto& info) { return std::to_string(static_cast<int>(info.param.fps)) + "fps"; });

TEST_F(FaderTest, FadeSonidoSilentDeactivatesAndReactivationRaises) {
    // Thirty steps of 1/60 bring 0.505 down to 0.005, inside the 0.01 band above the floor, so
    // this lowering ends by nearness and not by passing the limit.
    auto& s = speaker("Forest", 0.505f);
    auto& o = s.object();
    auto& f = o.add_component<game::fadeSonido>();
    f.source = &s;
    f.volMax = 0.8f;
    f.velocidad = 2.0f;
    f.Bajar(1.0f);
    EXPECT_TRUE(f.bajar);
    // The frame cap ends the loop if the object fails to switch itself off; the check below then
    // reports it.
    for (int i = 0; i < 400 && o.active_self(); ++i) step();
    EXPECT_FALSE(o.active_self()) << "silent: the object switched itself off";
    EXPECT_FLOAT_EQ(s.volume(), 0.0f);
    EXPECT_FALSE(f.bajar);
    o.set_active(true);
    EXPECT_TRUE(f.subir) << "re-enabled: raised at velocidad";
    EXPECT_FLOAT_EQ(f.vel, 2.0f);
    // At velocidad 2 a step is about 0.033, so 0.8 needs 24 steps, or under 3 s with the waits.
    run_for(3.5f);
    EXPECT_FLOAT_EQ(s.volume(), 0.8f);
    EXPECT_FALSE(f.subir);
}

// A music zone left behind has switched itself off: a lowering asked of it (a level end, another zone's
// duck) has nothing to do and says nothing; switched on again it comes up as before.
TEST_F(FaderTest, FadeSonidoLoweringASwitchedOffFaderDoesNothingQuietly) {
    auto& s = speaker("Zone", 0.0f);
    auto& o = s.object();
    auto& f = o.add_component<game::fadeSonido>();
    f.source = &s;
    f.volMax = 0.5f;
    f.velocidad = 2.0f;
    o.set_active(false);
    // Cleared here so that a "not started" warning, which a coroutine begun on an inactive object
    // would cause, can only come from the calls below.
    engine::log::clear_captured();
    f.Bajar(3.5f);
    step(10);
    EXPECT_FALSE(engine::log::contains("not started", engine::log::Level::warn));
    EXPECT_FALSE(o.active_self());
    o.set_active(true);
    EXPECT_TRUE(f.subir);
    run_for(3.0f);
    EXPECT_FLOAT_EQ(s.volume(), 0.5f);
}

// Steps bigger than the 0.01 band above the floor: a step past a limit finishes at the limit.
TEST_P(FadeSonidoStep, AStepPastALimitFinishesAtIt) {
    const int fps = static_cast<int>(GetParam().fps);
    // At 30 fps these rates step by about 0.067, 0.1 and 0.15. The last passes 0.7 on its fifth
    // step, at 0.75, and must be cut back to the limit.
    for (float rate : {2.0f, 3.0f, 4.5f}) {
        auto& s = speaker("Amb", 0.0f);
        auto& o = s.object();
        auto& f = o.add_component<game::fadeSonido>();
        f.source = &s;
        f.volMax = 0.7f;
        f.Subir(rate);
        // Capped at 20 s of frames, so a fade that misses its end fails the check below and does
        // not hang the test.
        for (int i = 0; i < 20 * fps && f.subir; ++i) step(1, 1.0f / fps);
        EXPECT_FALSE(f.subir) << rate;
        EXPECT_FLOAT_EQ(s.volume(), 0.7f) << rate;
        f.Bajar(rate);
        for (int i = 0; i < 20 * fps && o.active_self(); ++i) step(1, 1.0f / fps);
        EXPECT_FALSE(o.active_self()) << "silent objects switch off, rate " << rate;
        EXPECT_FLOAT_EQ(s.volume(), 0.0f) << rate;
        EXPECT_FALSE(f.bajar);
    }
}

TEST_F(FaderTest, FadeSonidoTheRequestedDirectionRules) {
    auto& s = speaker("Wind", 0.5f);
    auto& f = s.object().add_component<game::fadeSonido>();
    f.source = &s;
    f.Subir(1.0f);
    run_for(0.25f);
    // The lowering must end the raise, not run beside it; with both alive the volume would barely
    // move.
    f.Bajar(1.0f);
    float at = s.volume();
    run_for(0.5f);
    EXPECT_LT(s.volume(), at);
    EXPECT_EQ(f.running_count("SubirVolume"), 0);
}

// ---- fadeVolume ---------------------------------------------------------------------------------

TEST_F(FaderTest, FadeVolumeANewerRequestEndsTheOlderAfterOneStep) {
    auto& s = speaker("Menu", 0.5f);
    auto& f = object("Fader").add_component<game::fadeVolume>();
    f.sonido = &s;
    f.velocidad = 1.0f;
    f.fadeIn();
    EXPECT_FLOAT_EQ(s.volume(), 0.5f) << "the first frame only waits";
    step(10);
    // The coroutine yields before its first addition, so ten further frames add exactly ten steps:
    // 0.5 + 10/60, about 0.667.
    EXPECT_NEAR(s.volume(), 0.5f + 10 * dt, 1e-4f);
    f.fadeOut();
    step();  // the raise takes one more step and ends; the lowering takes its first
    EXPECT_NEAR(s.volume(), 0.5f + 10 * dt, 1e-4f);
    EXPECT_EQ(f.running_count("Sumar"), 0);
    EXPECT_EQ(f.running_count("Restar"), 1);
    step();
    EXPECT_NEAR(s.volume(), 0.5f + 9 * dt, 1e-4f);
    // About 0.65 remains, which rate 1 clears in 0.65 s.
    run_for(1.0f);
    EXPECT_FLOAT_EQ(s.volume(), 0.0f);
    EXPECT_EQ(f.running_count("Restar"), 0);
}

TEST_F(FaderTest, FadeVolumeTwoRequestsInOneFrameBothRun) {
    auto& s = speaker("Van", 0.5f);
    auto& f = object("Fader").add_component<game::fadeVolume>();
    f.sonido = &s;
    f.velocidad = 1.0f;
    f.fadeIn();
    // The second request in the same frame does not end the first, so two coroutines add a step
    // each: two frames give four steps, about 0.067.
    f.fadeIn();
    step(2);
    EXPECT_EQ(f.running_count("Sumar"), 2);
    EXPECT_NEAR(s.volume(), 0.5f + 4 * dt, 1e-4f) << "both add their step each frame";
}

TEST_F(FaderTest, FadeVolumeAutoDestroyAndClampedLimits) {
    auto& s = speaker("Intro", 0.3f);
    auto& doomed = object("Doomed");
    Ref<Object> ref(&doomed);
    auto& o = object("Fader");
    // In starts the raise at creation, so the source and the limits must be set before awake; the
    // limits are clamped there too.
    auto& f = add<game::fadeVolume>(o, [&](game::fadeVolume& v) {
        v.sonido = &s;
        v.velocidad = 2.0f;
        v.MaxVolume = 3.0f;
        v.MinVolume = -1.0f;
        v.In = true;
        v.DestroyObj = &doomed;
        v.autoDestroy = true;
    });
    EXPECT_FLOAT_EQ(f.MaxVolume, 1.0f);
    run_for(1.0f);
    EXPECT_FLOAT_EQ(s.volume(), 1.0f) << "a raise to 3 would never end";
    EXPECT_EQ(f.running_count("Sumar"), 0);
    f.fadeOut();
    run_for(1.0f);
    EXPECT_FLOAT_EQ(s.volume(), 0.0f);
    EXPECT_FALSE(ref) << "autoDestroy removes DestroyObj";
}

// ---- ambience switch ----------------------------------------------------------------------------

class AmbienceTest : public FaderTest {
protected:
    // The switch is created before the zones because zone() copies the control pointer into each
    // of them. The player starts at x -10, outside both, so the first move counts as an entry.
    void SetUp() override {
        FaderTest::SetUp();
        // Inside: the house ambience comes up; the storm goes down.
        house = &ambience("House", 0.0f, false);
        storm = &ambience("Storm", 0.8f, true);
        auto& sw = object("Switch");
        control = &add<game::triggerSoundChange>(sw, [&](game::triggerSoundChange& c) {
            c.sonidoSubir = {&house->object()};
            c.soundUp = {house};
            c.sonidoBajar = {&storm->object()};
            c.soundDown = {storm};
            // Differs from the faders' own velocidad of 1, so a test can tell that the switch
            // passed its rate on: house->vel must read 3.
            c.velocidad = {3.0f, 3.0f};
        });
        z1 = &zone("Zone1", {0, 0, 0});
        z2 = &zone("Zone2", {3, 0, 0});  // overlaps Zone1 between x 1 and 2
        auto& p = object("Player");
        p.set_tag("Player");
        p.transform().set_position({-10, 0, 0});
        p.add_component<CharacterController>();
        player = &p;
    }
    game::fadeSonido& ambience(const std::string& name, float volume, bool active) {
        auto& s = speaker(name, volume);
        auto& f = add<game::fadeSonido>(s.object(), [&](game::fadeSonido& x) {
            x.source = &s;
            x.volMax = 0.8f;
            x.velocidad = 1.0f;
        });
        // Switched off only after add() has run awake, so the house is an initialised fader that
        // has been put to sleep.
        s.object().set_active(active);
        return f;
    }
    game::triggerSound& zone(const std::string& name, Vec3 at) {
        auto& o = object(name);
        o.transform().set_position(at);
        auto& box = o.add_component<BoxCollider>();
        box.set_size(Vec3(4.0f, 4.0f, 4.0f));
        box.set_is_trigger(true);
        auto& z = o.add_component<game::triggerSound>();
        z.control = control;
        return z;
    }
    void move_to(float x) {
        player->transform().set_position({x, 0, 0});
        step(3, Time::fixed_delta_time);
    }

    game::fadeSonido* house = nullptr;
    game::fadeSonido* storm = nullptr;
    game::triggerSoundChange* control = nullptr;
    game::triggerSound* z1 = nullptr;
    game::triggerSound* z2 = nullptr;
    Object* player = nullptr;
};

TEST_F(AmbienceTest, OverlappingZonesChangeAtTheFirstEntryAndReturnAtTheLastExit) {
    move_to(-1.5f);  // into Zone1
    EXPECT_EQ(control->cantidad, 1);
    EXPECT_TRUE(house->object().active_self()) << "the inactive ambience is switched on";
    EXPECT_FLOAT_EQ(house->vel, 3.0f);
    EXPECT_TRUE(storm->bajar);
    // At rate 3 a step is 0.05, so 0.8 takes 16 steps, under 2 s with the waits.
    run_for(3.0f);
    EXPECT_FLOAT_EQ(house->source->volume(), 0.8f);
    EXPECT_FALSE(storm->object().active_self()) << "silent, it switched itself off";

    move_to(1.5f);  // in both
    EXPECT_EQ(control->cantidad, 2);
    // Zone1 spans x -2 to 2 and Zone2 1 to 5, so x 4 is an exit from the first only. The count
    // drops from 2 to 1 and the ambience must stay as it is.
    move_to(4.0f);  // left Zone1, still in Zone2
    EXPECT_EQ(control->cantidad, 1);
    EXPECT_FALSE(storm->object().active_self()) << "no return while inside any zone";
    EXPECT_TRUE(house->object().active_self());
    EXPECT_FALSE(house->bajar);

    move_to(12.0f);  // out of both
    EXPECT_EQ(control->cantidad, 0);
    EXPECT_TRUE(storm->object().active_self());
    EXPECT_TRUE(house->bajar);
    run_for(3.0f);
    EXPECT_FALSE(house->object().active_self());
    EXPECT_FLOAT_EQ(storm->source->volume(), 0.8f);
    // Each exit has to free its slot, or later entries would find none.
    for (bool slot : control->ocupadoTrigger) EXPECT_FALSE(slot);
}

TEST_F(AmbienceTest, AnExitWithoutAnEntryIsIgnored) {
    auto* collider = player->get_component<CharacterController>();
    // The handlers are called directly to give orders that physics would not produce, such as an
    // exit with no entry before it.
    z1->on_trigger_exit(*collider);
    EXPECT_EQ(control->cantidad, 0);
    EXPECT_FALSE(storm->bajar);
    move_to(-1.5f);
    EXPECT_EQ(control->cantidad, 1);
    z1->on_trigger_exit(*collider);
    z1->on_trigger_exit(*collider);  // a second exit: ignored
    EXPECT_EQ(control->cantidad, 0);
    z2->on_trigger_exit(*collider);
    EXPECT_EQ(control->cantidad, 0) << "never below 0";
    EXPECT_TRUE(house->bajar);
}

TEST_F(AmbienceTest, AFourthZoneOfASwitchIsIgnored) {
    auto& z3 = zone("Zone3", {50, 0, 0});
    auto& z4 = zone("Zone4", {60, 0, 0});
    // Three slots admit three zones. The fourth finds none, and its exit must not count either, or
    // the total would fall to 2 with three zones still occupied.
    control->ocupadoTrigger = {false, false, false};
    auto* collider = player->get_component<CharacterController>();
    z1->on_trigger_enter(*collider);
    z2->on_trigger_enter(*collider);
    z3.on_trigger_enter(*collider);
    EXPECT_EQ(control->cantidad, 3);
    z4.on_trigger_enter(*collider);
    EXPECT_EQ(control->cantidad, 3);
    EXPECT_FALSE(z4.player_inside());
    z4.on_trigger_exit(*collider);
    EXPECT_EQ(control->cantidad, 3) << "its exit is not counted either";
    // A zone's id is the index of the slot it took, so the third zone holds 2.
    EXPECT_EQ(z3.id, 2);

    auto& other = object("Crate");
    auto& box = other.add_component<BoxCollider>();
    z4.on_trigger_enter(box);  // not tagged "Player"
    EXPECT_EQ(control->cantidad, 3);
}

}  // namespace
