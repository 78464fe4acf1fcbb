/*
 * Opens the menu scene on a prepared store, works it through MenuControl or its buttons, and
 * checks what the player sees against what is stored. The keys have to be set before the scene
 * opens, because the menu reads them then. Tests that need the menu itself call answered() first,
 * since without that key the consent question covers it. SetUp runs once per test, so tests that
 * play several separate starts rebuild the world, the SaveLoad state and the keys themselves.
 */
#include "flow_fixture.h"

#include "engine/audio/source.h"
#include "engine/platform/system.h"
#include "engine/render/light.h"
#include "engine/ui/rect_transform.h"
#include "player/look_camera.h"
#include "shell/fades.h"
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using flow_test::FlowTest;

class MainMenu : public FlowTest {
protected:
    game::MenuControl& menu() { return comp<game::MenuControl>("menu-control"); }
    float black_alpha() { return comp<engine::Image>("negro").alpha(); }
    // Stores a given consent without flushing it. A test that later looks for pending writes must
    // call save() first, or make sure the menu flushes.
    void answered() { kv().set_int("concentimiento", 1); }
};

TEST_F(MainMenu, FirstStartOnAGermanSystemAsksForConsentInGerman) {
    // The region is part of the value: "de_DE" must still be matched to German, index 4.
    engine::set_language_override("de_DE");
    ASSERT_TRUE(open("menu"));
    // Half a second without an answer, to show that the question and the black screen don't go
    // away by themselves.
    step(30);
    EXPECT_EQ(kv().get_int("idioma", -1), 4);
    EXPECT_FALSE(kv().has_pending()) << "the chosen language is flushed";
    EXPECT_TRUE(shown("consentimiento"));
    EXPECT_FALSE(shown("menu-raiz"));
    EXPECT_FLOAT_EQ(black_alpha(), 1.0f) << "the black screen stays until the answer";
    EXPECT_EQ(text("btn-jugar-txt"), "ABSPIELEN");
    EXPECT_EQ(text("btn-ajustes-txt"), "OPTIONEN");
    EXPECT_EQ(text("salir-si-txt"), "JA");
    EXPECT_EQ(text("priv-aceptar-txt"), "AKZEPTIEREN");
    EXPECT_EQ(text("btn-nueva-txt"), "NEUES SPIEL");
    EXPECT_EQ(text("aj-fps-txt"), "BILDRATE");
    EXPECT_EQ(comp<engine::Dropdown>("ctl-calidad").options, (std::vector<std::string>{"NIEDRIG", "MITTEL", "HÖHE"}));
    // With no stored quality the control shows the middle entry, in the new language.
    EXPECT_EQ(text("ctl-calidad-cap"), "MITTEL");

    click("priv-aceptar");
    // 1.5 s, time for the black screen to fade out after the answer.
    step(90);
    EXPECT_EQ(kv().get_int("concentimiento", -1), 1);
    EXPECT_TRUE(shown("menu-raiz"));
    EXPECT_FALSE(shown("consentimiento"));
    EXPECT_LT(black_alpha(), 0.05f);
}

TEST_F(MainMenu, AbsentDifficultyIsShownAndStoredAsNormal) {
    answered();
    ASSERT_TRUE(open("menu"));
    // No frame has run yet, so the default is written while the scene opens. The fallback of -1
    // would show a key that is still missing.
    EXPECT_EQ(kv().get_int("dificultad", -1), 1);
    EXPECT_EQ(comp<engine::Dropdown>("ctl-dificultad").value, 1);
    EXPECT_EQ(text("ctl-dificultad-cap"), "NORMAL");
}

TEST_F(MainMenu, StoredQualityAndFrameRateTakeEffectAtLaunchWithoutRewriting) {
    answered();
    kv().set_int("calidad", 0);
    // An index into the choices, not a rate: 0 stands for 30 frames per second.
    kv().set_int("fps", 0);
    kv().set_float("sensibilidad", 8.0f);
    // Starts with nothing pending, so a pending write after the opening could only be the menu's
    // own.
    kv().save();
    ASSERT_TRUE(open("menu"));
    EXPECT_EQ(engine::Quality::level(), 0);
    EXPECT_EQ(engine::Render::target_frame_rate(), 30);
    EXPECT_FLOAT_EQ(comp<engine::Slider>("ctl-sensibilidad").value, 8.0f);
    EXPECT_EQ(comp<engine::Dropdown>("ctl-calidad").value, 0);
    EXPECT_FALSE(kv().has_pending()) << "putting the controls in place runs no handler";
}

// A new player's setting (MEDIUM) draws the 3D image smaller than the screen, to hold the frame
// rate on a slow device; HIGH draws it whole.
TEST_F(MainMenu, ANewStoreDrawsTheImageSmallerAndHighDrawsItWhole) {
    answered();
    ASSERT_TRUE(open("menu"));
    // MEDIUM is entry 1 of the list but engine level 3; the list index and the level are different
    // scales.
    EXPECT_EQ(engine::Quality::level(), 3);
    EXPECT_FLOAT_EQ(engine::Quality::current().resolution_scale, 0.75f);
    kv().set_int("calidad", 2);
    // Opening the scene again is enough to apply the new setting; the world is not rebuilt.
    ASSERT_TRUE(open("menu"));
    EXPECT_FLOAT_EQ(engine::Quality::current().resolution_scale, 1.0f);
}

TEST_F(MainMenu, AStoredSensitivityOutsideTheSliderIsShownClamped) {
    answered();
    // The slider runs from 1 to 10, so 1e30 shows as 10 and -5 as 1. NaN is neither below nor
    // above a bound, so clamping alone would let it through; it has to become the default of 5.
    const std::pair<float, float> cases[] = {{std::nanf(""), 5.0f}, {1e30f, 10.0f}, {-5.0f, 1.0f}};
    for (auto [stored, shown] : cases) {
        SCOPED_TRACE(stored);
        kv().set_float("sensibilidad", stored);
        kv().save();
        ASSERT_TRUE(open("menu"));
        EXPECT_FLOAT_EQ(comp<engine::Slider>("ctl-sensibilidad").value, shown);
    }
}

TEST_F(MainMenu, AnIndexOutsideTheLanguagesReadsAsEnglish) {
    answered();
    // The nine languages have the indices 0 to 8.
    kv().set_int("idioma", 12);
    ASSERT_TRUE(open("menu"));
    EXPECT_EQ(text("btn-jugar-txt"), "PLAY");
    EXPECT_EQ(text("aj-privacidad-txt"), "PRIVACY");
    // The language list says the same.
    EXPECT_EQ(comp<engine::Dropdown>("ctl-idioma").value, 0);
    EXPECT_EQ(text("ctl-idioma-cap"), "ENGLISH");
}

TEST_F(MainMenu, LanguageChangeRelabelsAtOnce) {
    answered();
    ASSERT_TRUE(open("menu"));
    // The labels are read straight after the call, with no step between, so the handler itself
    // must change them.
    menu().Idioma(1);
    EXPECT_EQ(kv().get_int("idioma", -1), 1);
    EXPECT_FALSE(kv().has_pending());
    EXPECT_EQ(text("btn-jugar-txt"), "JUGAR");
    EXPECT_EQ(text("confirm-si-txt"), "Si");
    // The same word in both languages, so this shows that the caption is still filled, not that it
    // was translated.
    EXPECT_EQ(text("ctl-dificultad-cap"), "NORMAL");
    EXPECT_EQ(text("aj-fps-txt"), "FOTOGRAMAS");
    // One flag per language: the new one is raised and the one before it lowered.
    EXPECT_TRUE(menu().lenguaje[1]);
    EXPECT_FALSE(menu().lenguaje[0]);
}

// The colour and the loading follow different rules. At checkpoint 0 the button looks disabled,
// yet a level above the first can still be loaded from its start.
TEST_F(MainMenu, ALevelTwoSaveAtCheckpointZeroGreysTheButtonAndStillLoads) {
    answered();
    kv().set_int("escena", 2);
    kv().set_int("juego", 0);
    ASSERT_TRUE(open("menu"));
    step(1);
    engine::Color c = comp<engine::Text>("btn-cargar-txt").color;
    EXPECT_LT(c.x, 0.9f);
    // Equal red and green below full brightness are taken as grey.
    EXPECT_FLOAT_EQ(c.x, c.y);
    click("btn-cargar");
    EXPECT_GT(until_scene("Cargando-2", 3.0f), 0);
}

TEST_F(MainMenu, LoadGameChoosesTheLoadingSceneOfTheSave) {
    struct Case {
        int nivel, juego;
        const char* expected;  // nullptr: nothing loads
    };
    // Level 1 at checkpoint 0 is no more than a new game, so nothing loads; with a checkpoint it
    // does. Level 3 loads even at checkpoint 0, and a checkpoint without a level loads nothing.
    for (Case c : {Case{1, 0, nullptr}, Case{1, 2, "Cargando-1"}, Case{3, 0, "Cargando-3"}, Case{0, 5, nullptr}}) {
        SCOPED_TRACE(testing::Message() << "level " << c.nivel << " checkpoint " << c.juego);
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::reset_defaults();
        // The store outlives the world here, so the keys of the previous case have to be removed,
        // and the consent given again.
        kv().delete_all();
        answered();
        kv().set_int("escena", c.nivel);
        kv().set_int("juego", c.juego);
        ASSERT_TRUE(open("menu"));
        step(1);
        bool white = comp<engine::Text>("btn-cargar-txt").color.x > 0.9f;
        // White needs both a level and a checkpoint, so of the four cases only level 1 at
        // checkpoint 2 has it.
        EXPECT_EQ(white, c.nivel > 0 && c.juego > 0);
        menu().CargarPartida();
        if (c.expected)
            EXPECT_GT(until_scene(c.expected, 3.0f), 0);
        else {
            // 3.3 s, longer than the 3 s in which the other cases must have switched.
            step(200);
            EXPECT_EQ(scene(), "menu");
        }
    }
}

TEST_F(MainMenu, NewGameWithASaveOnlyAsksUntilYes) {
    answered();
    kv().set_int("escena", 1);
    kv().set_int("juego", 3);
    kv().set_int("cantidadVela", 2);
    ASSERT_TRUE(open("menu"));
    step(1);
    click("btn-jugar");
    EXPECT_TRUE(shown("pagina-jugar"));
    click("btn-nueva");
    EXPECT_TRUE(shown("confirmacion"));
    // Longer than the 2.5 s after which a new game loads even without its fade, so a start that
    // did not wait for the answer would show here.
    step(200);
    EXPECT_EQ(scene(), "menu");
    EXPECT_TRUE(kv().has_key("juego"));
    EXPECT_TRUE(kv().has_key("cantidadVela"));
    // The copy in memory must survive the question as well as the stored keys.
    EXPECT_EQ(game::SaveLoad::juego, 3);

    click("confirm-si");
    // Deleted in the click itself, before the loading scene appears.
    EXPECT_FALSE(kv().has_key("juego"));
    EXPECT_FALSE(kv().has_key("cantidadVela"));
    EXPECT_GT(until_scene("Cargando-1", 3.0f), 0);
}

TEST_F(MainMenu, NewGameWithoutASaveDeletesAndLoadsAfterTheFadeOrAfterTwoAndAHalfSeconds) {
    struct Case {
        bool fade_works;
        float not_before, by;
    };
    // A working fade ends after roughly 0.6 s and the load follows it; without one, the fallback
    // loads at about 2.5 s. The bounds of the two cases don't overlap, so each proves which path
    // was taken.
    for (Case c : {Case{true, 0.5f, 0.7f}, Case{false, 2.45f, 2.6f}}) {
        SCOPED_TRACE(c.fade_works ? "fade completes" : "fade never completes");
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::reset_defaults();
        kv().delete_all();
        answered();
        // Keys of both kinds: cantidadVela and tutorial belong to the run and must go, while
        // casillaVela, the quality and the consent must stay.
        kv().set_int("casillaVela", 1);
        kv().set_int("cantidadVela", 4);
        kv().set_string("tutorial", "tutorial");
        kv().set_int("calidad", 2);
        kv().save();
        ASSERT_TRUE(open("menu"));
        step(1);
        // Without its target the fade never reports its end, which leaves only the time limit to
        // start the load.
        if (!c.fade_works) comp<game::Fade>("pantalla-negra").fade = nullptr;
        menu().NuevaPartida();
        EXPECT_FALSE(kv().has_key("cantidadVela"));
        EXPECT_FALSE(kv().has_key("tutorial"));
        EXPECT_TRUE(kv().has_key("casillaVela"));
        EXPECT_TRUE(kv().has_key("calidad"));
        EXPECT_TRUE(kv().has_key("concentimiento"));
        // The black image is switched on in the same call, before any frame runs.
        EXPECT_TRUE(shown("negro"));
        int frames = until_scene("Cargando-1", 3.0f);
        ASSERT_GT(frames, 0);
        float t = static_cast<float>(frames) / 60.0f;
        EXPECT_GT(t, c.not_before);
        EXPECT_LE(t, c.by);
    }
}

TEST_F(MainMenu, QualityHandlersMapTheSetting) {
    answered();
    ASSERT_TRUE(open("menu"));
    auto& mc = get("menu-control").add_component<game::menuCalidad>();
    struct Case {
        int value, menu_level, selector_level;
    };
    // Both handlers map 0, 1 and 2 to the levels 0, 3 and 5. They part on an unknown value such as
    // 7: the menu's takes the highest level, the selector's leaves the level alone, written here
    // as -1.
    for (Case c : {Case{0, 0, 0}, Case{1, 3, 3}, Case{2, 5, 5}, Case{7, 5, -1}}) {
        SCOPED_TRACE(c.value);
        // Neither mapping yields level 1, so finding it afterwards means that nothing was set.
        engine::Quality::set_level(1);
        menu().Calidad(c.value);
        EXPECT_EQ(engine::Quality::level(), c.menu_level);
        EXPECT_EQ(kv().get_int("calidad", -1), c.value);
        EXPECT_FALSE(kv().has_pending());
        engine::Quality::set_level(1);
        mc.Calidad(c.value);
        EXPECT_EQ(engine::Quality::level(), c.selector_level < 0 ? 1 : c.selector_level);
        // The value is stored as given, even when it matches no level.
        EXPECT_EQ(kv().get_int("calidad", -1), c.value);
    }
}

// The sensitivity bar shows its value, in the menu and in a level's pause menu: the fill runs to it and
// the handle sits on it. Moving it stores the value for good (the camera bar), and the quality choice
// goes through the quality selector too.
TEST_F(MainMenu, TheSettingsBarShowsItsValueAndTheSelectorsStoreTheChoices) {
    answered();
    struct Case {
        const char *scene, *page, *slider, *quality, *controls;
    } cases[] = {{"menu", "pagina-ajustes", "ctl-sensibilidad", "ctl-calidad", "ajustes-controles"},
                 {"test-level", "pausa-panel", "pausa-sensibilidad", "pausa-calidad", "pausa-controles"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scene);
        ASSERT_TRUE(open(c.scene));
        get(c.page).set_active(true);
        // Lets the page that was just activated lay itself out before positions are read.
        step(2);
        auto& bar = comp<engine::Slider>(c.slider);
        ASSERT_TRUE(bar.fill_rect && bar.handle_rect) << "a bar without a fill or handle shows no value";
        for (float v : {2.0f, 9.0f}) {
            // The true lets the change reach the handlers, which do the storing checked below.
            bar.set_value(v, true);
            step(1);
            // The value's share of the range. On the menu's bar, from 1 to 10, a value of 2 gives
            // 1/9, about 0.11, and 9 gives 8/9, about 0.89.
            const float t = (v - bar.min_value) / (bar.max_value - bar.min_value);
            EXPECT_FLOAT_EQ(bar.fill_rect->anchor_max.x, t);
            EXPECT_FLOAT_EQ(bar.handle_rect->anchor_min.x, t);
            engine::Rect handle = bar.handle_rect->screen_rect();
            engine::Rect whole = bar.get_component<engine::RectTransform>()->screen_rect();
            // Compares the middle of the handle on the screen, to within a pixel, since correct
            // anchors alone don't show where it is drawn.
            EXPECT_NEAR(handle.x + handle.width / 2, whole.x + whole.width * t, 1.0f) << "the handle on the value";
            EXPECT_FLOAT_EQ(comp<game::barraCamara>(c.controls).sensibilidad, v);
            EXPECT_FLOAT_EQ(kv().get_float("sensibilidad"), v);
            EXPECT_FALSE(kv().has_pending()) << "stored for good";
        }
        // A choice other than the one shown (the store carries the last case's over).
        auto& quality = comp<engine::Dropdown>(c.quality);
        // The menu starts at entry 1 and is given 0; the pause menu then finds 0 and is given 2.
        // Between them both ends of the list are tried.
        const int pick = quality.value == 0 ? 2 : 0;
        // Neither choice leads to level 3, so the check below can't pass on a level left over.
        engine::Quality::set_level(3);
        quality.set_value(pick, true);
        EXPECT_EQ(kv().get_int("calidad", -1), pick);
        EXPECT_EQ(engine::Quality::level(), pick == 0 ? 0 : 5);
        EXPECT_EQ(quality.options.back(), "HIGH");
    }
}

TEST_F(MainMenu, FrameRateAndSettingsHandlersStoreAndFlush) {
    answered();
    ASSERT_TRUE(open("menu"));
    menu().Fps(0);
    EXPECT_EQ(engine::Render::target_frame_rate(), 30);
    // The last of the choices; together with 0 it covers both ends, 60 and 30.
    menu().Fps(3);
    EXPECT_EQ(engine::Render::target_frame_rate(), 60);
    menu().Sensibilidad(2.5f);
    menu().Dificultad(2);
    EXPECT_FLOAT_EQ(kv().get_float("sensibilidad"), 2.5f);
    EXPECT_EQ(kv().get_int("dificultad"), 2);
    // One check covers the handlers called above: a write that any of them left unflushed would
    // still be pending.
    EXPECT_FALSE(kv().has_pending());
}

TEST_F(MainMenu, PrivacyOpensTheConsentQuestionAgain) {
    answered();
    // A key that belongs to the earlier answer; asking again must drop it.
    kv().set_int("npa", 1);
    ASSERT_TRUE(open("menu"));
    step(2);
    EXPECT_FALSE(shown("consentimiento"));
    // Null means the object is gone, as find would also return a hidden one.
    EXPECT_EQ(find("aviso-privacidad"), nullptr) << "removed once consent exists";
    click("aj-privacidad");
    EXPECT_FALSE(kv().has_key("npa"));
    EXPECT_TRUE(shown("consentimiento"));
    EXPECT_FALSE(shown("menu-raiz"));
    click("priv-rechazar");
    // A refusal is stored as 0, not left absent, so it counts as an answer and the menu opens.
    EXPECT_EQ(kv().get_int("concentimiento", -1), 0);
    EXPECT_TRUE(shown("menu-raiz"));
    EXPECT_FALSE(shown("consentimiento"));
}

TEST_F(MainMenu, OutsideLinksOpenTheirPages) {
    std::vector<std::string> opened;
    // Replaces the system's way of opening a page, so no browser starts. Returning true reports
    // success to the caller.
    engine::set_url_opener([&](const std::string& u) {
        opened.push_back(u);
        return true;
    });
    answered();
    ASSERT_TRUE(open("menu"));
    menu().MasInformacion();
    menu().Facebook();
    menu().Veltrane();
    // The opener holds a reference to the local list and is set process-wide, so it must be
    // removed before the list goes. It comes ahead of the ASSERT, which could leave the test
    // early.
    engine::set_url_opener({});
    ASSERT_EQ(opened.size(), 3u);
    EXPECT_EQ(opened[0], menu().urlPrivacidad);
    EXPECT_EQ(opened[2], menu().urlVeltrane);
}

TEST_F(MainMenu, ASecondClickDuringAFlickerPlaysNoSound) {
    answered();
    ASSERT_TRUE(open("menu"));
    // Each click that is heard adds an audio source to the world, so counting them counts the
    // sounds.
    auto sources = [&] { return world->find_objects_of_type<engine::AudioSource>().size(); };
    std::size_t before = sources();
    menu().ClickSound();
    EXPECT_EQ(sources(), before + 1);
    // Five frames, about 0.08 s, so the second click falls inside the flicker.
    step(5);
    menu().ClickSound();
    EXPECT_EQ(sources(), before + 1);
    auto& luz = comp<engine::Light>("luz-menu");
    step(3);  // 0.1 s: past the first two steps
    EXPECT_FLOAT_EQ(luz.intensity, 0.0f);
    // 28 frames after the first click, about 0.47 s: the flicker has ended and the light is on its
    // way down, between its peak and zero.
    step(20);
    EXPECT_FALSE(menu().enFuncion);
    EXPECT_LT(luz.intensity, 15.0f);
    EXPECT_GT(luz.intensity, 0.0f);
    step(60);
    EXPECT_FLOAT_EQ(luz.intensity, 0.0f);
    // Once the light has settled a click must work again, so the block can't be permanent.
    menu().ClickSound();
    EXPECT_TRUE(menu().enFuncion);
}

TEST_F(MainMenu, TwoLanguagePanelSwitchesPanelsAndTexts) {
    answered();
    ASSERT_TRUE(open("menu"));
    // The panel is not part of this scene, so the test adds it to an existing object and wires it
    // by hand to plain objects.
    engine::Object& host = get("menu-control");
    auto& es = world->create_object("es");
    auto& en = world->create_object("en");
    auto& dd = world->create_object("dd").add_component<engine::Dropdown>();
    dd.set_options({"LOW", "MEDIUM", "HIGH"});
    // Set without notifying, so no handler runs before the panel is wired. Entry 2 is why the
    // caption must read ALTA or HIGH.
    dd.set_value_without_notify(2);
    auto& cap = world->create_object("cap").add_component<engine::Text>();
    auto& video = world->create_object("video").add_component<engine::Text>();
    auto& ma = host.add_component<game::menuAjustes>();
    ma.menuEs = &es;
    ma.menuIn = &en;
    ma.calidad = &dd;
    ma.calidadTex = &cap;
    ma.panelVideo = &video;
    ma.Idioma(1);
    EXPECT_TRUE(es.active_self());
    EXPECT_FALSE(en.active_self());
    EXPECT_EQ(cap.text, "ALTA");
    EXPECT_EQ(video.text, "CARGANDO VIDEO");
    ma.Idioma(0);
    EXPECT_EQ(cap.text, "HIGH");
    EXPECT_EQ(video.text, "LOADING VIDEO");
    // An index that is neither English nor Spanish: it is stored as it is, while the texts fall
    // back to English.
    ma.Idioma(5);
    EXPECT_EQ(kv().get_int("idioma"), 5);
    EXPECT_FALSE(es.active_self());
    EXPECT_EQ(video.text, "LOADING VIDEO");
}

TEST_F(MainMenu, FrameRateReadoutAveragesOverItsInterval) {
    answered();
    ASSERT_TRUE(open("menu"));
    // Enough frames for a first readout, which must be the exact rate, as every step has the same
    // length.
    step(31, 1.0f / 60.0f);
    EXPECT_EQ(text("fps"), "fps : 60.00");
    // Paused frames are not counted: the first readout after a pause is the running rate.
    step(10, 1.0f / 60.0f);
    engine::Time::set_time_scale(0.0f);
    // Two seconds of paused frames, far more than one readout interval, so they would show in the
    // next average if they were counted.
    step(120, 1.0f / 60.0f);
    engine::Time::set_time_scale(1.0f);
    // Emptied so that the loop can tell a new readout from the old one, which had the same text.
    comp<engine::Text>("fps").set_text("");
    int frames = 0;
    while (text("fps").empty() && frames < 60) {
        step(1, 1.0f / 60.0f);
        ++frames;
    }
    ASSERT_LT(frames, 60) << "a readout comes within the interval";
    EXPECT_EQ(text("fps"), "fps : 60.00");
}

// The window's first frame comes almost at once (a millisecond here): its rate of 1000 is not averaged in.
TEST_F(MainMenu, FrameRateReadoutLeavesOutTheFirstFrame) {
    answered();
    ASSERT_TRUE(open("menu"));
    // Averaged with 30 frames at 60, a rate of 1000 would give (1000 + 1800) / 31, about 90,
    // instead of 60.
    step(1, 0.001f);
    int frames = 0;
    while (text("fps").empty() && frames < 60) {
        step(1, 1.0f / 60.0f);
        ++frames;
    }
    ASSERT_LT(frames, 60) << "a readout comes within the interval";
    EXPECT_EQ(text("fps"), "fps : 60.00");
}

}  // namespace
