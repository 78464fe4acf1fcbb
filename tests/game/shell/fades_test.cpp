// The fade family: each steps its value once a frame of scaled time until its limit.
#include "engine/render/light.h"
#include "engine/ui/graphic.h"
#include "probes.h"
#include "shell/fades.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::NoteProbe;
using shell_test::ShellTest;

namespace {

// Expected values below take one plain step() to last this long, and tolerances are given in
// multiples of it: a fade at speed 2 moves 2 * dt, about 0.033, per frame.
constexpr float dt = 1.0f / 60.0f;

// Shared by the tests of each fade component; SetFadeTest further down extends it. The tests build
// a target graphic, link a fade to it, and read alpha after a known number of frames.
class FadeTest : public ShellTest {
protected:
    // Only alpha is chosen by the caller. The colour channels are fixed and differ from one
    // another, so a fade that wrote more than alpha would show up in a colour check.
    Image& image(float alpha, const std::string& name = "Image") {
        auto& i = object(name).add_component<Image>();
        i.color = Color(0.2f, 0.3f, 0.4f, alpha);
        return i;
    }
};

// ---- fade ---------------------------------------------------------------------------------------

TEST_F(FadeTest, InAndOutAtStartFadesOutFromTheUpperLimit) {
    // 0.5 lies between the two limits on purpose. A fade starting from the upper limit gives 0.8 -
    // 1/60, about 0.783, after one frame; one starting from the alpha it found would give about
    // 0.483.
    Image& img = image(0.5f);
    auto& o = object("Fader");
    add<game::fade>(o, [&](game::fade& f) {
        f.Fade = &img;
        f.velocidad = 1.0f;
        f.limiteSumar = 0.8f;
        f.limiteRestar = 0.1f;
        // With both switches set, the fade-out is the one expected to run.
        f.In = true;
        f.Out = true;
    });
    step();
    EXPECT_NEAR(img.alpha(), 0.8f - dt, 1e-4f);
    EXPECT_FLOAT_EQ(img.color.x, 0.2f) << "the colour stays, only alpha moves";
    float last = img.alpha();
    step(10);
    EXPECT_LT(img.alpha(), last);
    // Going from 0.8 to 0.1 at 1 per second takes 0.7 s, and 11 frames have already passed, so a
    // whole second is more than enough for the fade to end.
    run_for(1.0f);
    EXPECT_LE(img.alpha(), 0.1f);
    EXPECT_GT(img.alpha(), 0.1f - 2 * dt) << "the last step passes the limit by less than a step";
    EXPECT_FALSE(img.enabled()) << "a finished fade-out disables its target";
}

TEST_F(FadeTest, FadeInDuringAFadeOutRisesFromWhereItWas) {
    Image& img = image(1.0f);
    auto& o = object("Fader");
    auto& f = add<game::fade>(o, [&](game::fade& x) {
        x.Fade = &img;
        x.velocidad = 0.5f;
        x.rayTargetUse = true;
    });
    step();
    f.fadeOut();
    EXPECT_FALSE(img.raycast_target) << "touches pass while it fades out";
    // Half a second at 0.5 per second takes alpha from 1.0 to 0.75. The tolerance of 0.02 covers a
    // little over two frames, each worth about 0.0083.
    run_for(0.5f);
    float reached = img.alpha();
    EXPECT_NEAR(reached, 0.75f, 0.02f);
    f.fadeIn();
    EXPECT_TRUE(img.raycast_target) << "touches are blocked while it fades in";
    // No frame has run since the reading, yet alpha is already one step higher: fadeIn() takes its
    // first step inside the call.
    EXPECT_NEAR(img.alpha(), reached + 0.5f * dt, 1e-3f);
    run_for(0.2f);
    EXPECT_GT(img.alpha(), reached);
    // Routines are counted by name. If the lowering were still running beside the rise, their
    // equal steps would cancel out and alpha would stay about where it was.
    EXPECT_EQ(f.running_count("Restar"), 0);
    run_for(1.0f);
    EXPECT_GE(img.alpha(), 1.0f);
    EXPECT_TRUE(img.enabled());
    EXPECT_EQ(f.running_count("Sumar"), 0);
}

TEST_F(FadeTest, FallsBackToTheTextAndHoldsWhilePaused) {
    auto& txt = object("Label").add_component<Text>();
    txt.color.w = 0.0f;
    auto& o = object("Fader");
    auto& f = add<game::fade>(o, [&](game::fade& x) {
        // Only the text is linked here and no image is set, so the fade has to work on the alpha
        // of the text's own colour.
        x.FadeTxt = &txt;
        x.velocidad = 1.0f;
    });
    step();
    f.fadeIn();
    run_for(0.25f);
    float held = txt.color.w;
    Time::set_time_scale(0.0f);
    // These frames carry no scaled time, so each step adds nothing. That is why the next check can
    // ask for exact equality.
    run_for(2.0f);
    EXPECT_FLOAT_EQ(txt.color.w, held);
    Time::set_time_scale(1.0f);
    run_for(0.25f);
    EXPECT_GT(txt.color.w, held);
}

// ---- Fade ---------------------------------------------------------------------------------------

TEST_F(FadeTest, MenuFadeOutDeactivatesOrDestroys) {
    for (bool destruir : {false, true}) {
        auto& screen = object("Black");
        Image& img = screen.add_component<Image>();
        img.color = Color(0, 0, 0, 1);
        auto& o = object("Menu fade");
        auto& f = add<game::Fade>(o, [&](game::Fade& x) {
            x.fade = &screen;
            x.velocidad = 2.0f;
            x.Destruir = destruir;
            x.Auto = true;
        });
        // No frame has been stepped since the component was added. Auto has already started the
        // fade, but its first write is for t = 0 and leaves alpha at 1.
        EXPECT_FLOAT_EQ(img.alpha(), 1.0f) << "first step at t = 0";
        run_for(0.25f);
        // At speed 2, t reaches 0.5 after 0.25 s, and alpha is 1 - t.
        EXPECT_NEAR(img.alpha(), 0.5f, 0.05f);
        EXPECT_NEAR(f.t, 0.5f, 0.05f);
        // Taken while the object still exists. In the Destruir pass the object and its Fade are
        // gone after the next run, so from there on only this reference may be asked about them,
        // not o or f.
        Ref<Object> self(&o);
        // This brings the total to 0.6 s, past the 0.5 s the fade needs at speed 2.
        run_for(0.35f);
        if (destruir) {
            EXPECT_FALSE(self) << "Destruir removes the object carrying the Fade";
            EXPECT_TRUE(screen.active_self());
        } else {
            EXPECT_TRUE(self);
            EXPECT_FALSE(screen.active_self());
            // Alpha need not land exactly on 0. The last value written can be up to one step above
            // it, and a step here is 2/60, about 0.033.
            EXPECT_LT(img.alpha(), 0.05f);
        }
    }
}

TEST_F(FadeTest, MenuFadeAparecerStopsShortOfOne) {
    auto& screen = object("Black");
    Image& img = screen.add_component<Image>();
    img.color = Color(0.1f, 0.1f, 0.1f, 0.3f);
    auto& f = object("Menu fade").add_component<game::Fade>();
    f.fade = &screen;
    f.velocidad = 1.0f;
    f.HandleAparecer();
    EXPECT_FLOAT_EQ(img.alpha(), 0.0f) << "Aparecer starts from 0, not from the alpha it finds";
    run_for(1.2f);
    EXPECT_LT(img.alpha(), 1.0f);
    // The last write uses the last t below 1, so alpha ends at most one step of dt short. The
    // extra half step leaves room for rounding.
    EXPECT_GT(img.alpha(), 1.0f - 1.5f * dt);
    EXPECT_FLOAT_EQ(img.color.x, 0.1f);
    EXPECT_EQ(f.running_count("Aparecer"), 0);
}

// ---- fadeBarra and fadeBoton --------------------------------------------------------------------

TEST_F(FadeTest, BarFadesFromItsLimitsAtStart) {
    Image& up = image(0.7f, "Up");
    auto& a = object("A");
    add<game::fadeBarra>(a, [&](game::fadeBarra& b) {
        b.Fade = &up;
        b.velocidad = 2.0f;
        b.limiteRestar = 0.2f;
        b.In = true;
    });
    step();
    // The starting alpha of 0.7 is ignored: the bar begins at limiteRestar, so one frame gives 0.2
    // + 2/60, about 0.233.
    EXPECT_NEAR(up.alpha(), 0.2f + 2 * dt, 1e-4f);
    run_for(1.0f);
    EXPECT_GE(up.alpha(), 1.0f);
    EXPECT_TRUE(up.enabled());

    Image& down = image(0.1f, "Down");
    auto& b = object("B");
    add<game::fadeBarra>(b, [&](game::fadeBarra& x) {
        x.Fade = &down;
        x.velocidad = 2.0f;
        x.limiteSumar = 0.9f;
        x.Out = true;
    });
    step();
    // The mirror case: the fall begins at limiteSumar, 0.9, and not at the 0.1 the image had.
    EXPECT_NEAR(down.alpha(), 0.9f - 2 * dt, 1e-4f);
    run_for(1.0f);
    EXPECT_LE(down.alpha(), 0.0f);
    EXPECT_FALSE(down.enabled());
}

TEST_F(FadeTest, ButtonFadeOutDeactivatesItsObject) {
    auto& button = object("Button");
    Image& img = button.add_component<Image>();
    img.color.w = 0.0f;
    auto& f = object("Fader").add_component<game::fadeBoton>();
    f.thisObj = &button;
    f.imagen = &img;
    f.velocidad = 4.0f;
    f.minAlpha = 0.1f;
    f.maxAlpha = 0.8f;
    // Turned off before the fade so that the later check can tell whether HandleSumar() switches
    // it on.
    img.set_enabled(false);
    f.HandleSumar();
    run_for(0.5f);
    EXPECT_GE(img.alpha(), 0.8f);
    // The rise ends on the first step at or past maxAlpha, so the overshoot stays under one step:
    // 4/60, about 0.067, plus a little for rounding.
    EXPECT_LT(img.alpha(), 0.8f + 4 * dt + 1e-4f);
    EXPECT_FALSE(img.enabled()) << "nothing is enabled at the start of a fade";
    f.HandleRestar();
    run_for(0.5f);
    EXPECT_LE(img.alpha(), 0.1f);
    // The end of this fade-out switches off the whole object in thisObj, where fade and fadeBarra
    // only disable the graphic.
    EXPECT_FALSE(button.active_self());
}

// ---- fadeLigth ----------------------------------------------------------------------------------

TEST_F(FadeTest, LightIntensityUpDownAndSet) {
    auto& lamp = object("Lamp").add_component<Light>();
    lamp.intensity = 1.0f;
    auto& f = object("Fader").add_component<game::fadeLigth>();
    f.luz = &lamp;
    f.Vel(2.0f);
    f.UpIntensity(2.0f);
    // Raising 1.0 to 2.0 at the speed of 2 set by Vel() takes 0.5 s; the rest is slack.
    run_for(0.6f);
    EXPECT_GE(lamp.intensity, 2.0f);
    EXPECT_LT(lamp.intensity, 2.0f + 2 * dt + 1e-4f);
    f.DownIntensity(0.5f);
    f.UpIntensity(3.0f);  // replaces the lowering
    step();
    EXPECT_GT(lamp.intensity, 2.0f);
    // Setting an intensity stops the rise still under way and runs its own routine, SetLight1, so
    // the two never pull the light in different directions.
    f.SetLightIntensity(0.0f);
    EXPECT_EQ(f.running_count("Subir"), 0);
    run_for(0.6f);
    EXPECT_NEAR(lamp.intensity, 0.0f, 0.1f);
    EXPECT_EQ(f.running_count("SetLight1"), 0);
}

// ---- SetFade ------------------------------------------------------------------------------------

class SetFadeTest : public FadeTest {
protected:
    // The frame stepped here matters: it is when the component takes the image's current alpha
    // into fadeReach.amount. A target asked for afterwards is compared with that amount, so the
    // image needs its starting alpha before make() is called.
    game::SetFade& make(Image& img) {
        auto& o = object("SetFade");
        auto& s = o.add_component<game::SetFade>();
        s.fade = &img;
        step();
        return s;
    }
};

TEST_F(SetFadeTest, TheAlphaItHasDoesNothing) {
    Image& img = image(0.4f);
    img.set_enabled(false);
    auto& s = make(img);
    EXPECT_FLOAT_EQ(s.fadeReach.amount, 0.4f);
    s.TimeToReach(0.3f);
    // The target equals the amount already held, so no fade starts. The image staying disabled
    // shows it, because a fade that does start enables its image at once.
    s.StartToReachAmount(0.4f);
    run_for(0.5f);
    EXPECT_FLOAT_EQ(img.alpha(), 0.4f);
    EXPECT_FALSE(img.enabled());
}

TEST_F(SetFadeTest, ReachesItsTargetOverTheDuration) {
    struct Case {
        float from, to, duration;
        bool enabled_after;
    };
    // A full fade-out, a full fade-in and a partial change. Only the one ending at 0 leaves the
    // image disabled.
    for (Case c : {Case{1.0f, 0.0f, 0.3f, false}, Case{0.0f, 1.0f, 0.3f, true}, Case{0.2f, 0.6f, 1.0f, true}}) {
        Image& img = image(c.from);
        auto& s = make(img);
        s.TimeToReach(c.duration);
        s.StartToReachAmount(c.to);
        EXPECT_TRUE(img.enabled());
        run_for(c.duration * 0.5f);
        // The change is linear, so half the time gives the midpoint: 0.2 to 0.6 must read 0.4,
        // within 0.04, a tenth of the distance.
        EXPECT_NEAR(img.alpha(), (c.from + c.to) * 0.5f, std::abs(c.to - c.from) * 0.1f);
        // The two extra frames cover a duration that does not fall on a frame boundary and the
        // write of the final value.
        run_for(c.duration * 0.5f + 2 * dt);
        EXPECT_FLOAT_EQ(img.alpha(), c.to) << "the exact target at the end";
        EXPECT_EQ(img.enabled(), c.enabled_after) << c.from << " -> " << c.to;
        EXPECT_EQ(s.running_count("ReachAmount"), 0);
    }
}

TEST_F(SetFadeTest, NoDurationWritesTheTargetAtOnce) {
    // A duration of zero or below gives no time to spread the change over. The target is written
    // inside the call, no routine is left running, and the image is disabled because the target is
    // 0.
    for (float duration : {0.0f, -1.0f}) {
        Image& img = image(1.0f);
        auto& s = make(img);
        s.TimeToReach(duration);
        s.StartToReachAmount(0.0f);
        EXPECT_FLOAT_EQ(img.alpha(), 0.0f);
        EXPECT_FALSE(img.enabled());
        EXPECT_EQ(s.running_count("ReachAmount"), 0) << duration;
        EXPECT_FLOAT_EQ(s.fadeReach.amount, 0.0f);
    }
}

TEST_F(SetFadeTest, PauseHoldsIt) {
    Image& img = image(0.0f);
    auto& s = make(img);
    s.TimeToReach(1.0f);
    s.StartToReachAmount(1.0f);
    run_for(0.5f);
    Time::set_time_scale(0.0f);
    step();  // the value computed in the last scaled frame is still written
    // Read after the extra frame above, not before it; otherwise that last write would look like
    // movement during the pause.
    float held = img.alpha();
    run_for(3.0f);
    EXPECT_FLOAT_EQ(img.alpha(), held);
    Time::set_time_scale(1.0f);
    run_for(0.6f);
    EXPECT_FLOAT_EQ(img.alpha(), 1.0f);
}

// ---- Desvanecer ---------------------------------------------------------------------------------

TEST_F(FadeTest, DesvanecerFadesUpOnItsHostThenFires) {
    auto& target = object("Target");
    auto& probe = target.add_component<NoteProbe>();
    auto& label = object("Label").add_component<Text>();
    label.color = Color(1, 0, 0, 1);
    label.set_enabled(false);
    auto& host = object("Host").add_component<NoteProbe>();
    // This is a plain object, not a component, so it has no routines of its own. fadeIn() runs
    // FadeTxt on the host passed to it, which is why the count is asked of host. The object has to
    // outlive that routine, and as a local it lasts until the test ends.
    game::Desvanecer d;
    d.txt = &label;
    d.velocidad = 2.0f;
    // The event calls Note with 3 on the target, where the probe records it. The record shows both
    // that the event fired and how often.
    d.evento.add_binding(&target, "Note", Value(3));
    d.fadeIn(host);
    EXPECT_TRUE(label.enabled());
    EXPECT_FLOAT_EQ(label.color.w, 0.0f);
    EXPECT_FLOAT_EQ(label.color.x, 1.0f);
    EXPECT_EQ(host.running_count("FadeTxt"), 1);
    run_for(0.25f);
    EXPECT_NEAR(label.color.w, 0.5f, 0.05f);
    EXPECT_TRUE(probe.notes.empty());
    // The total is now 0.55 s, past the 0.5 s needed at speed 2. The event has fired exactly once,
    // and alpha has stopped just short of 1.
    run_for(0.3f);
    ASSERT_EQ(probe.notes.size(), 1u);
    EXPECT_EQ(probe.notes[0].value, 3);
    EXPECT_LT(label.color.w, 1.0f);
}

}  // namespace
