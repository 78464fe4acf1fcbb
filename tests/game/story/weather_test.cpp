// Lightning flashes (automatic at seeded random intervals, on request, cut and stopped), the thunder
// flash with its fog change and burst, the flickering lamps and the lens flare's fades.
#include "engine/audio/source.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "story/weather.h"
#include "story_fixture.h"

namespace {

using story_test::StoryTest;

// Each lightning test first calls lightning(), which builds the scene and sets r. The thunder,
// lamp and flare tests build scenes of their own and leave r null.
class Weather : public StoryTest {
protected:
    // A lightning object with its four children; `auto_` and the interval bounds as given.
    void lightning(bool auto_, float lo, float hi) {
        // A fixed seed repeats the same random pauses, places and sounds on every run.
        engine::Random::seed(7);
        // std::to_string writes six decimals, so bounds of 0.3 become "[0.300000, 0.300000]",
        // which reads as a JSON array.
        const std::string iv = "[" + std::to_string(lo) + ", " + std::to_string(hi) + "]";
        // A failed ASSERT leaves only this helper, not the test that called it, and r would then
        // still be null. Equal bounds in "tiempo" fix the speed at 2, so that a flash lasts 1 / 2
        // = 0.5 s.
        ASSERT_TRUE(scene(R"(
            {"id": "centro", "position": [0, 0, 40]}, {"id": "ojo", "position": [0, 1.6, 0]},
            {"id": "rayo", "components": [{"type": "AudioSource", "fields": {"volume": 0.7, "play_on_awake": false}},
              {"type": "rayo", "fields": {"auto": )" + std::string(auto_ ? "true" : "false") + R"(, "intervaloTiempo": )" + iv + R"(,
                "tiempo": [2, 2], "minMaxDistance": [5, 10], "pos": "centro", "jugador": "p", "camara": "ojo",
                "mallas": ["box"], "sonido": ["ambience/thunder-1", "ambience/thunder-2"],
                "rayoMat": {"color": [0.9, 0.9, 1]}, "nubeMat": {"color": [0.5, 0.5, 0.6]},
                "curvaRayo": [[0, 0], [1, 1]], "curvaNube": [[0, 0], [1, 1]], "curvaParpadeo": [[0, 1], [5, 1]],
                "curvaParpadeoLuz": [[0, 0], [0.5, 3], [1, 0]]}}],
             "children": [
              {"id": "nube", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box"}}]},
              {"id": "relampago", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box"}}]},
              {"id": "mira"},
              {"id": "luz-rayo", "components": [{"type": "Light", "fields": {"type": "directional", "intensity": 0}}]}]})"));
        step();
        r = &comp<game::rayo>("rayo");
    }
    float light() { return get("luz-rayo").get_component<engine::Light>()->intensity; }
    // Points into the current scene and does not own the component.
    game::rayo* r = nullptr;
};

TEST_F(Weather, AutomaticFlashesComeAtRandomIntervalsWithinTheBoundsAndNeverOverlap) {
    lightning(true, 1.0f, 2.0f);
    EXPECT_FALSE(shown("nube"));
    EXPECT_FALSE(shown("mira"));
    EXPECT_FLOAT_EQ(r->volumen, 0.7f) << "taken from the audio source";
    std::vector<float> starts;
    bool was = false;
    // 1200 frames, or 20 s. Even with pauses near the upper bound of 2 s there is room for more
    // than the seven starts required.
    for (int i = 0; i < 60 * 20; ++i) {
        step();
        // Counts only the change from idle to running, so a flash lasting many frames gives one
        // start.
        if (r->ejecutar && !was) starts.push_back(engine::Time::time());
        was = r->ejecutar;
    }
    ASSERT_GE(starts.size(), 7u);
    std::vector<float> gaps;
    for (std::size_t k = 1; k < starts.size(); ++k) {
        const float g = starts[k] - starts[k - 1];
        gaps.push_back(g);
        // Starts are seen only at whole frames, hence two frames of slack on both sides.
        EXPECT_GE(g, 1.0f - 2 * dt);
        EXPECT_LE(g, 2.0f + 2 * dt);
    }
    // A loop that drew its pause once and kept it would pass the bounds above but fail here.
    EXPECT_GT(*std::max_element(gaps.begin(), gaps.end()) - *std::min_element(gaps.begin(), gaps.end()), 0.1f)
        << "the pauses vary";
}

TEST_F(Weather, AnAutomaticFlashDueWhileOneRunsIsSkippedNotQueued) {
    // A flash lasts 0.5 s (speed 2); the loop comes every 0.3 s, so every other turn finds one running.
    lightning(true, 0.3f, 0.3f);
    std::vector<float> starts;
    bool was = false;
    for (int i = 0; i < 60 * 5; ++i) {
        step();
        // Checked every frame, because a short overlap would not show in the start times.
        ASSERT_LE(r->running_count("Relampago"), 1) << "never two flashes at once";
        if (r->ejecutar && !was) starts.push_back(engine::Time::time());
        was = r->ejecutar;
    }
    ASSERT_GE(starts.size(), 6u);
    // Two loop turns (each resumes a frame or so late), never the flash's end (0.5 s and a frame).
    for (std::size_t k = 1; k < starts.size(); ++k) {
        // With dt at 1/60 s the gap must lie between about 0.583 and 0.65 s. A queued flash would
        // start as the running one ends, after some 0.517 s, and fall below that.
        EXPECT_GE(starts[k] - starts[k - 1], 0.6f - dt);
        EXPECT_LE(starts[k] - starts[k - 1], 0.6f + 3 * dt);
    }
}

TEST_F(Weather, RestartingTheLoopWhileItIsToldToStopStartsNoFlash) {
    lightning(true, 0.3f, 0.3f);
    // Set before the restart, which must respect the request and not clear it.
    r->detener = true;
    r->HandleEjecutarRayo();
    // More than six intervals of 0.3 s, enough for a running loop to flash.
    run_for(2.0f);
    EXPECT_TRUE(r->detener) << "a restart leaves the stop request alone";
    EXPECT_FALSE(r->ejecutar);
    EXPECT_EQ(r->running_count("EjecutarRayo"), 0);
    // The loop has ended by now, so clearing the flag is not enough and it has to be started
    // again.
    r->detener = false;
    r->HandleEjecutarRayo();
    EXPECT_GE(seconds_until([&] { return r->ejecutar; }, 1.0f), 0.0f) << "the loop again once it may run";
}

TEST_F(Weather, AnIntervalBoundOfZeroNeverStartsTheLoop) {
    lightning(true, 0.0f, 2.0f);
    // Three times the upper bound, so a loop that had started despite the zero would have flashed
    // by now.
    run_for(6.0f);
    EXPECT_EQ(r->running_count("EjecutarRayo"), 0);
    EXPECT_FALSE(r->ejecutar);
}

TEST_F(Weather, AFlashOnRequestPlacesShowsAndShapesTheBoltAndEndsDark) {
    lightning(false, 0.0f, 0.0f);
    r->HandleRelampago(true);
    // Set within the call, while the objects are checked only after a frame.
    EXPECT_TRUE(r->ejecutar);
    step();
    EXPECT_TRUE(shown("nube"));
    EXPECT_TRUE(shown("relampago"));
    EXPECT_TRUE(shown("luz-rayo"));
    const engine::Vec3 at = get("rayo").transform().position();
    EXPECT_LE(std::abs(at.x), 15.0f);
    EXPECT_GE(at.y, 14.0f);
    EXPECT_LE(at.y, 18.0f);
    // centro lies at z = 40, so the flash may land from 5 nearer to 10 farther, in line with
    // minMaxDistance.
    EXPECT_GE(at.z, 35.0f);
    EXPECT_LE(at.z, 50.0f);
    auto* src = get("rayo").get_component<engine::AudioSource>();
    EXPECT_TRUE(src->is_playing());
    // The scene gives the source no clip, so the flash must have set one from "sonido".
    ASSERT_TRUE(src->clip());
    auto* bolt = get("relampago").get_component<engine::Renderer>();
    EXPECT_EQ(bolt->shared_material(), r->rayoMat) << "the renderer's own copy is kept";
    // The light follows its curve: up to 3 at half of the flash (0.25 s at speed 2).
    float peak = 0;
    // 20 frames are 0.33 s, which passes the peak at 0.25 s but ends before the flash does. The
    // limit of 2.7 instead of 3 allows for frames falling beside the peak.
    for (int i = 0; i < 20; ++i) {
        step();
        peak = std::max(peak, light());
    }
    EXPECT_GT(peak, 2.7f);
    // Some 21 frames at speed 2 put the flash at about 0.7, and the bolt's curve is a straight
    // line from 0 to 1.
    EXPECT_GT(r->rayoMat->get_float("_Evolution"), 0.5f);
    ASSERT_GE(seconds_until([&] { return !r->ejecutar; }, 1.0f), 0.0f);
    EXPECT_FALSE(shown("nube"));
    EXPECT_FALSE(shown("relampago"));
    EXPECT_FLOAT_EQ(light(), 0.0f);
    // A placed flash uses the place once; a flash without the bolt leaves it hidden.
    get("centro").transform().set_position({3, 20, 3});
    r->HandlePos(engine::Ref<engine::Object>(&get("centro")));
    r->HandleRelampago(false);
    step();
    // The exact place, with none of the random offset of the first flash.
    EXPECT_EQ(get("rayo").transform().position(), engine::Vec3(3, 20, 3));
    EXPECT_FALSE(shown("relampago"));
    ASSERT_GE(seconds_until([&] { return !r->ejecutar; }, 1.0f), 0.0f);
    // The place is used up, so the next flash would choose its own again.
    EXPECT_FALSE(r->handlePos);
}

TEST_F(Weather, ARequestCutsARunningFlashAndStopRayoEndsTheLoop) {
    lightning(true, 0.3f, 0.3f);
    ASSERT_GE(seconds_until([&] { return shown("nube"); }, 1.0f), 0.0f);
    // Well inside the 0.5 s of the flash, so that the request really cuts one that is running.
    run_for(0.1f);
    r->HandleRelampago(true);
    // The cut flash needs a moment to wind down. Its cleanup must not hide the objects that the
    // new flash has already shown.
    step(2);
    EXPECT_EQ(r->running_count("Relampago"), 1) << "the cut flash has ended";
    EXPECT_TRUE(r->ejecutar);
    EXPECT_TRUE(shown("nube")) << "the new flash owns the objects";
    // Stop without a new flash: hidden one frame later, no further automatic flash.
    r->StopRayo(false);
    EXPECT_TRUE(shown("nube"));
    step();
    EXPECT_FALSE(shown("nube"));
    EXPECT_FALSE(r->ejecutar);
    EXPECT_FLOAT_EQ(light(), 0.0f);
    // Ten intervals of 0.3 s without a flash.
    run_for(3.0f);
    EXPECT_FALSE(r->ejecutar);
    EXPECT_EQ(r->running_count("EjecutarRayo"), 0);
    // Unlike in the restart test, no flag is reset by hand here: after StopRayo a plain call has
    // to bring the loop back.
    r->HandleEjecutarRayo();
    EXPECT_GE(seconds_until([&] { return r->ejecutar; }, 1.0f), 0.0f) << "the loop again";
    // Stop with a new flash: one flash with the bolt.
    r->StopRayo(true);
    step(3);
    EXPECT_TRUE(shown("relampago"));
    // The flash asked for is a single one and does not revive the loop.
    EXPECT_EQ(r->running_count("EjecutarRayo"), 0);
}

// ---- thunder

TEST_F(Weather, ThunderFlashesTheLightShortensTheFogBrieflyAndBursts) {
    engine::Random::seed(3);
    ASSERT_TRUE(scene(R"({"id": "luz-trueno", "components": [{"type": "Light", "fields": {"intensity": 2}}]},
        {"id": "trueno", "components": [{"type": "trueno", "fields": {"luz": {"id": "luz-trueno", "component": "Light"}}}],
         "children": [{"id": "chispas", "components": [{"type": "ParticleSystem", "fields": {"play_on_awake": false}}]}]})"));
    step();
    auto& t = comp<game::trueno>("trueno");
    auto* l = get("luz-trueno").get_component<engine::Light>();
    // The component turns the light off at the start, although the scene gives it an intensity of
    // 2.
    EXPECT_FLOAT_EQ(l->intensity, 0.0f);
    // The fog distance as taken at creation, which is the value each thunder returns to.
    const float fog0 = t.fogEnd;
    auto* ps = get("chispas").get_component<engine::ParticleSystem>();
    // The second round starts with the fog at 55, which tells the value at creation apart from the
    // value just before the thunder.
    for (int round = 0; round < 2; ++round) {
        const float before = engine::RenderSettings::fog_end();
        t.HandleThunder();
        std::vector<float> seen;
        for (int i = 0; i < 5; ++i) {  // to 0.083 s
            step();
            EXPECT_GE(l->intensity, 0.7f);
            EXPECT_LE(l->intensity, 1.2f);
            seen.push_back(l->intensity);
            EXPECT_FLOAT_EQ(engine::RenderSettings::fog_end(), before) << "the fog changes only at 0.1 s";
        }
        // The light has to flicker within its range, not stay at one level.
        EXPECT_GT(*std::max_element(seen.begin(), seen.end()) - *std::min_element(seen.begin(), seen.end()), 0.0f);
        // Seven frames, or 0.117 s, since the thunder began; the burst starts together with the
        // fog change.
        step(2);  // past 0.1 s
        EXPECT_FLOAT_EQ(engine::RenderSettings::fog_end(), 70.0f);
        EXPECT_TRUE(ps->is_playing());
        // About 0.22 s in all, by which time both light and fog are back.
        run_for(0.1f);
        EXPECT_FLOAT_EQ(engine::RenderSettings::fog_end(), fog0) << "back to the value at creation";
        EXPECT_FLOAT_EQ(l->intensity, 0.0f);
        engine::RenderSettings::set_fog_end(55.0f);  // a scene change in between
    }
}

// ---- lamps and flare

TEST_F(Weather, FlickerAroundItsReferenceAndSetIntensityRampsOrSwitchesAtOnce) {
    engine::Random::seed(11);
    ASSERT_TRUE(scene(R"({"id": "lampara", "components": [{"type": "Light", "fields": {"intensity": 1.2}},
        {"type": "Flicker", "fields": {"luz": {"id": "lampara", "component": "Light"}, "rangoRandom": 0.3, "velocidad": 2}}]})"));
    step();
    auto& f = comp<game::Flicker>("lampara");
    auto* l = get("lampara").get_component<engine::Light>();
    // The reference is the light's own intensity at the start.
    EXPECT_FLOAT_EQ(f.luzIntensityRef, 1.2f);
    float lo = 10, hi = -10;
    for (int i = 0; i < 300; ++i) {
        step();
        lo = std::min(lo, l->intensity);
        hi = std::max(hi, l->intensity);
    }
    // The range is lopsided: with rangoRandom 0.3 the light goes down by the full 0.3, to 0.9, but
    // up by only a third of it, to 1.3.
    EXPECT_GE(lo, 1.2f - 0.3f - 1e-4f);
    EXPECT_LE(hi, 1.2f + 0.1f + 1e-4f);
    EXPECT_LT(lo, 1.0f) << "reaches three times further down than up";
    // To 0 at speed 2: half a second, then steady.
    const float from = l->intensity;
    f.SetIntensity(0.0f);
    run_for(0.25f);
    EXPECT_NEAR(l->intensity, from * 0.5f, 0.05f);
    // 0.75 s in all, past the half second that the ramp takes at speed 2.
    run_for(0.5f);
    EXPECT_LT(l->intensity, 0.05f);
    const float held = l->intensity;
    run_for(1.0f);
    EXPECT_FLOAT_EQ(l->intensity, held) << "steady below 0.5";
    // Flicker runs only for a target that is bright enough; below 0.5 its coroutine is not
    // started.
    EXPECT_EQ(f.running_count("Parpadear"), 0);
    // The exact current value: flicker switches at once.
    l->set_intensity(0.9f);
    f.SetIntensity(0.9f);
    EXPECT_FLOAT_EQ(f.luzIntensityRef, 0.9f);
    EXPECT_EQ(f.running_count("Parpadear"), 1);
    l->set_intensity(0.4f);
    f.SetIntensity(0.4f);
    // 0.4 is below the limit of 0.5, so here the same shortcut stops the flicker at once.
    EXPECT_EQ(f.running_count("Parpadear"), 0);
}

TEST_F(Weather, LightFlickerTakesTheCurrentIntensityAsBaseSoRestartsDim) {
    engine::Random::seed(5);
    ASSERT_TRUE(scene(R"({"id": "foco", "components": [{"type": "Light", "fields": {"intensity": 2}},
        {"type": "LightFlicker", "fields": {"auto": true}}]})"));
    step();
    auto& f = comp<game::LightFlicker>("foco");
    auto* l = get("foco").get_component<engine::Light>();
    float lo = 10, hi = -10;
    for (int i = 0; i < 120; ++i) {
        step();
        lo = std::min(lo, l->intensity);
        hi = std::max(hi, l->intensity);
    }
    // The flicker stays between 40 % and 100 % of its base: for 2 that is 0.8 to 2.0, a spread of
    // 1.2 at most.
    EXPECT_GE(lo, 0.8f - 1e-4f);
    EXPECT_LE(hi, 2.0f + 1e-4f);
    EXPECT_LT(hi - lo, 1.2f + 1e-4f);
    EXPECT_GT(hi - lo, 0.3f);
    float last = hi;
    for (int k = 0; k < 4; ++k) {
        f.HandleParpadear();
        float top = 0;
        for (int i = 0; i < 60; ++i) {
            step();
            top = std::max(top, l->intensity);
        }
        // A restart takes the intensity of that moment as its new base. That is at most the last
        // peak, so the peaks can fall but not rise.
        EXPECT_LE(top, last + 1e-4f) << "each restart builds on the flickered value";
        last = top;
    }
    EXPECT_LT(last, 1.5f);
    // Restarts replace the running flicker; five starts, the automatic one included, must not pile
    // up.
    EXPECT_EQ(f.running_count("Parpadear"), 1);
}

TEST_F(Weather, FlareFadesInToItsCreationBrightnessAndOutToZero) {
    ASSERT_TRUE(scene(R"({"id": "destello", "components": [{"type": "LensFlare", "fields": {"brightness": 0.6}}, {"type": "flare"}]})"));
    step();
    auto& f = comp<game::flare>("destello");
    auto* lf = get("destello").get_component<engine::LensFlare>();
    EXPECT_FLOAT_EQ(f.amount, 0.6f);
    // The creation brightness is kept in amount and the flare itself starts dark.
    EXPECT_FLOAT_EQ(lf->brightness, 0.0f);
    f.Aparecer(1.0f);
    run_for(0.3f);
    // At speed 1 the brightness grows by 1 a second, which makes 0.3 after 0.3 s.
    EXPECT_NEAR(lf->brightness, 0.3f, 0.03f);
    float top = 0;
    for (int i = 0; i < 60; ++i) {
        step();
        top = std::max(top, lf->brightness);
    }
    // The highest value over all frames, so that an overshoot corrected later would still be
    // caught.
    EXPECT_LE(top, 0.6f);
    EXPECT_FLOAT_EQ(lf->brightness, 0.6f);
    f.Desaparecer(2.0f);
    run_for(0.1f);
    f.Aparecer(1.0f);  // turned round midway
    run_for(0.1f);
    // Fading in has to end the fade out, or both would pull at the brightness in the same frames.
    EXPECT_EQ(f.running_count("Restar"), 0);
    f.Desaparecer(3.0f);
    run_for(0.5f);
    // An exact zero: the fade stops there and does not go negative.
    EXPECT_FLOAT_EQ(lf->brightness, 0.0f);
}

}  // namespace
