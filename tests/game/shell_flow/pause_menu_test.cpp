/*
 * Drives the pause menu inside a loaded level, by clicks and by direct calls to its handlers, and
 * checks what they change outside the panel: time scale, audio, the player's forceIdle flag, the
 * joystick, quality, frame rate and the stored settings. Settings that the level reads as it loads
 * must be stored before enter(), while handler tests enter first and then call. Time scale, audio
 * pause and quality are read through static calls, not from an object in the scene.
 */
#include "flow_fixture.h"

#include "engine/anim/animator.h"
#include "engine/audio/listener.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"

namespace {

using flow_test::FlowTest;

class PauseMenu : public FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        kv().set_int("juego", 0);
    }
    // Returns void because ASSERT_TRUE can only be used in a function that returns nothing. May be
    // called more than once in a test, so components are looked up again afterwards.
    void enter(const char* scene = "nivel-1") {
        ASSERT_TRUE(open(scene));
        step(2);
    }
    game::menuPausa& pause() { return comp<game::menuPausa>("menu-pausa"); }
    bool idle() { return comp<engine::Animator>("player").get_bool("forceIdle"); }
    game::myJoystick& joy() { return comp<game::myJoystick>("joy-area"); }
};

TEST_F(PauseMenu, PauseStopsTimeAndAudioAndForcesIdle) {
    enter();
    // Off centre on purpose, so the later zero can only come from a reset.
    joy().position = {0.5f, 0.5f};
    click("boton-pausa");
    EXPECT_TRUE(pause().pausa);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 0.0f);
    EXPECT_TRUE(engine::AudioListener::pause());
    EXPECT_TRUE(idle());
    EXPECT_TRUE(shown("pausa-panel"));
    EXPECT_FALSE(shown("boton-pausa")) << "the resume button takes its place";
    EXPECT_EQ(joy().position, engine::Vec2(0.0f)) << "the stick is reset while the buttons show";
    click("pausa-reanudar");
    EXPECT_TRUE(shown("boton-pausa"));
    EXPECT_FALSE(shown("pausa-panel"));
}

TEST_F(PauseMenu, PausingWithTheButtonsHiddenLeavesTheJoystick) {
    enter();
    get("hud").set_active(false);
    joy().position = {0.5f, 0.5f};
    // Called directly, without a click: pausing alone must not touch the stick; the reset depends
    // on the buttons being shown.
    pause().Pausar();
    EXPECT_EQ(joy().position, engine::Vec2(0.5f, 0.5f));
}

TEST_F(PauseMenu, ResumeClearsForceIdleHalfASecondLater) {
    enter();
    pause().Pausar();
    // Far longer than the half second, to show that the delay is counted from the resume and not
    // from the pause.
    run_for(2.0f);
    EXPECT_TRUE(idle());
    click("pausa-reanudar");
    EXPECT_FALSE(pause().pausa);
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::pause());
    EXPECT_TRUE(shown("hud"));
    // 0.45 s and then 0.1 s more bracket the delay: still idle at 0.45, released by 0.55.
    run_for(0.45f);
    EXPECT_TRUE(idle());
    run_for(0.1f);
    EXPECT_FALSE(idle());
}

TEST_F(PauseMenu, BackToTheMenuWhilePausedRestoresTimeAndAudio) {
    enter();
    pause().Pausar();
    click("pausa-si");
    // Checked before the next step, so the click itself has to restore both; the scene name is
    // read one frame later.
    EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
    EXPECT_FALSE(engine::AudioListener::pause());
    step(1);
    EXPECT_EQ(scene(), "Cargando-menu");
}

TEST_F(PauseMenu, QualityFiresItsEventListAndAmbientColour) {
    enter();
    auto& p = pause();
    std::vector<engine::Object*> marks;
    // Each of the three lists switches off its own mark, so the one inactive mark tells which list
    // fired.
    p.eventos.assign(3, {});
    for (int i = 0; i < 3; ++i) {
        marks.push_back(&world->create_object("mark" + std::to_string(i)));
        p.eventos[static_cast<std::size_t>(i)].add_binding(marks.back(), "SetActive", engine::Value(false));
    }
    p.colorAmbiente = {{0.1f, 0.2f, 0.3f, 1.0f}, {0.4f, 0.5f, 0.6f, 1.0f}};
    struct Case {
        int value, level, event, colour;
    };
    // The lists run opposite to the value: 0 fires list 2, and 2 fires list 0. A value of 9 acts
    // like 2 (level 5, list 0, colour 0) but is still stored as 9.
    for (Case c : {Case{0, 0, 2, 1}, Case{1, 3, 1, 1}, Case{2, 5, 0, 0}, Case{9, 5, 0, 0}}) {
        SCOPED_TRACE(c.value);
        for (auto* m : marks) m->set_active(true);
        p.Calidad(c.value);
        EXPECT_EQ(engine::Quality::level(), c.level);
        for (int i = 0; i < 3; ++i) EXPECT_EQ(marks[static_cast<std::size_t>(i)]->active_self(), i != c.event);
        EXPECT_EQ(engine::RenderSettings::ambient_light(), p.colorAmbiente[static_cast<std::size_t>(c.colour)]);
        EXPECT_EQ(kv().get_int("calidad"), c.value);
        EXPECT_FALSE(kv().has_pending());
    }
}

TEST_F(PauseMenu, DifficultyAndSensitivityWaitForTheNextFlush) {
    enter();
    // Flushes earlier writes, so the pending state below comes from these two handlers.
    kv().save();
    pause().Sensibilidad(7.5f);
    pause().Dificultad(2);
    EXPECT_FLOAT_EQ(comp<game::cam>("camara").sensibilidad, 7.5f);
    EXPECT_FLOAT_EQ(kv().get_float("sensibilidad"), 7.5f);
    EXPECT_EQ(kv().get_int("dificultad"), 2);
    EXPECT_TRUE(kv().has_pending());
    pause().Fps(0);
    EXPECT_EQ(engine::Render::target_frame_rate(), 30);
    EXPECT_EQ(pause().fps, 0);
    // Fps saves at once, which also writes out the two settings that were waiting.
    EXPECT_FALSE(kv().has_pending());
}

TEST_F(PauseMenu, AStoredSensitivityIsClampedToTheSliderAndANonNumberReadsAsTheDefault) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* name;
        // A closure, since one case stores a string where the others store a float.
        std::function<void()> store;
        float expect;
    };
    // Infinities clamp to the ends, 1 and 10, but NaN compares false with both bounds, so it needs
    // its own path to the default 5.
    const Case cases[] = {
        {"NaN", [&] { kv().set_float("sensibilidad", std::nanf("")); }, 5.0f},
        {"1e30", [&] { kv().set_float("sensibilidad", 1e30f); }, 10.0f},
        {"infinity", [&] { kv().set_float("sensibilidad", inf); }, 10.0f},
        {"-5", [&] { kv().set_float("sensibilidad", -5.0f); }, 1.0f},
        {"-infinity", [&] { kv().set_float("sensibilidad", -inf); }, 1.0f},
        {"a string", [&] { kv().set_string("sensibilidad", "fast"); }, 5.0f},
        {"in range", [&] { kv().set_float("sensibilidad", 3.5f); }, 3.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.store();
        kv().save();
        enter();
        EXPECT_FLOAT_EQ(comp<game::cam>("camara").sensibilidad, c.expect);
        EXPECT_FLOAT_EQ(comp<engine::Slider>("pausa-sensibilidad").value, c.expect);
    }
    // A value handed to the handler is held to the range too.
    pause().Sensibilidad(std::nanf(""));
    EXPECT_FLOAT_EQ(comp<game::cam>("camara").sensibilidad, 5.0f);
    EXPECT_FLOAT_EQ(kv().get_float("sensibilidad"), 5.0f);
    pause().Sensibilidad(40.0f);
    EXPECT_FLOAT_EQ(kv().get_float("sensibilidad"), 10.0f);
}

TEST_F(PauseMenu, StoredSettingsTakeEffectWhenTheLevelLoads) {
    kv().set_float("sensibilidad", 8.0f);
    kv().set_int("calidad", 0);
    kv().set_int("fps", 0);
    kv().set_int("idioma", 4);
    kv().save();
    enter();
    EXPECT_FLOAT_EQ(comp<game::cam>("camara").sensibilidad, 8.0f);
    EXPECT_FLOAT_EQ(comp<engine::Slider>("pausa-sensibilidad").value, 8.0f);
    EXPECT_EQ(engine::Quality::level(), 0);
    EXPECT_EQ(engine::Render::target_frame_rate(), 30);
    // No difficulty was stored here, so the fallback -1 would show if loading had not written one.
    EXPECT_EQ(kv().get_int("dificultad", -1), 1) << "the menu's NORMAL is what gameplay reads";
    EXPECT_EQ(text("pausa-titulo-txt"), "OPTIONEN");
    EXPECT_EQ(text("pausa-si-txt"), "JA");
    EXPECT_EQ(text("pausa-calidad-cap"), "NIEDRIG");
    EXPECT_EQ(text("pausa-dificultad-cap"), "NORMAL");
}



}  // namespace
