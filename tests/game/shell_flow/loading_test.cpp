/*
 * Steps loading scenes and level ends frame by frame and checks what is stored, shown and heard on
 * the way. One group opens the game's own Cargando scenes and follows the Loading component from
 * its save at the start, through the filling bar and the closing fade, to the switch or the error
 * message. Another loads kLevelEnd, a small scene written as JSON, to time NextLEvel and Final
 * without a real level. Times are counted in frames of a fixed length, not taken from a clock.
 */
#include "flow_fixture.h"

#include "engine/anim/animator.h"
#include "shell/loading.h"
#include "shell/main_menu.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

using flow_test::FlowTest;

// The accessors look their component up on each call, so they stay usable after a test replaces
// the world or the scene; a kept reference does not.
class LoadingScreen : public FlowTest {
protected:
    game::Loading& loading() { return comp<game::Loading>("cargando"); }
    float fill() { return comp<engine::Image>("barra").fill_amount; }
    // Named after the process and the running test, so tests don't meet in one directory. Each
    // call wipes it, so a second call in the same test starts again from an empty store.
    std::filesystem::path temp_store() {
        auto dir = std::filesystem::temp_directory_path() /
                   ("candlelight-flow-" + std::to_string(::getpid()) + "-" +
                    testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        return dir / "store.sqlite3";
    }
};

TEST_F(LoadingScreen, SavesTheLevelAndCheckpointWithAFlushAtStart) {
    struct Case {
        const char* scene;
        int stored_level, expected_level;
    };
    // Cargando-2 stands for a level and moves the stored 1 to 2; Cargando-menu stands for none and
    // must leave the stored 3 alone.
    for (Case c : {Case{"Cargando-2", 1, 2}, Case{"Cargando-menu", 3, 3}}) {
        SCOPED_TRACE(c.scene);
        world.reset();
        use_store(temp_store());
        world = std::make_unique<engine::World>();
        game::SaveLoad::reset_defaults();
        kv().set_int("escena", c.stored_level);
        kv().set_int("juego", 4);
        // Flushed here, so a write still pending after the step could only come from the loading
        // screen.
        kv().save();
        // A level can be left while paused. The loading screen has to set the clock running again,
        // or its own timed steps would stand still.
        engine::Time::set_time_scale(0.0f);
        ASSERT_TRUE(open(c.scene));
        EXPECT_FLOAT_EQ(engine::Time::time_scale(), 1.0f);
        // The text placed in the scene has a space before the sign; the one computed later, such
        // as "47%", has none.
        EXPECT_EQ(text("porcentaje"), "0 %");
        EXPECT_FLOAT_EQ(fill(), 0.0f);
        step(1);
        EXPECT_EQ(kv().get_int("escena"), c.expected_level);
        EXPECT_EQ(kv().get_int("juego"), 4);
        EXPECT_FALSE(kv().has_pending()) << "written through to the file";
        EXPECT_EQ(game::SaveLoad::nivel, c.expected_level);
    }
}

// Follows the start frame by frame: hidden after the opening and after the first step, shown after
// the second, with the waiting objects gone after the third.
TEST_F(LoadingScreen, TheProgressPanelReplacesTheWaitingChildrenAfterOneFrame) {
    ASSERT_TRUE(open("Cargando-menu"));
    EXPECT_FALSE(shown("progreso"));
    step(1);
    EXPECT_FALSE(shown("progreso"));
    step(1);
    EXPECT_TRUE(shown("progreso"));
    step(1);
    // find also returns inactive objects, so null means the object was removed and not merely
    // hidden.
    EXPECT_EQ(find("espera"), nullptr);
    EXPECT_EQ(find("marca"), nullptr);
}

TEST_F(LoadingScreen, PercentageFollowsTheBarWithoutDecimals) {
    ASSERT_TRUE(open("Cargando-menu"));
    step(3);
    // The load must be under way by now, because the bar and its text are updated from it.
    ASSERT_NE(loading().asy, nullptr);
    loading().suavizarCarga = 0.0f;  // the bar holds where it is put
    comp<engine::Image>("barra").set_fill_amount(0.47f);
    step(1);
    EXPECT_EQ(text("porcentaje"), "47%");
    loading().suavizarCarga = 3.0f;
    step(1);
    EXPECT_GT(fill(), 0.47f);
    // Uses the nearest whole number: a fill of 0.476 has to read 48%, where cutting off the
    // decimals would give 47%.
    EXPECT_EQ(text("porcentaje"), fmt::format("{}%", static_cast<int>(std::lround(fill() * 100.0f))));
}

TEST_F(LoadingScreen, SwitchesOneAndAHalfSecondsAndAFrameAfterTheBarIsFull) {
    // 1/64 has an exact binary form, so 96 frames add up to exactly 1.5 s. With 1/60 the rounding
    // error could move the switch by a frame.
    const float dt = 1.0f / 64.0f;  // exact steps on the clock
    ASSERT_TRUE(open("Cargando-menu"));
    int full_at = -1;
    // Bounded at 600 frames, about 9.4 s, so a bar that never fills fails the test instead of
    // hanging it.
    for (int i = 1; i <= 600 && full_at < 0; ++i) {
        step(1, dt);
        if (loading().activando()) full_at = i;
    }
    ASSERT_GT(full_at, 0);
    EXPECT_GT(fill(), 0.99f);
    EXPECT_GE(loading().progreso, 1.0f);
    // Counting starts with the frame after the one in which activando() turned true.
    int frames = until_scene("menu", 3.0f, dt);
    EXPECT_EQ(frames, 96 + 1) << "1.5 s of 1/64 s frames, then one more";
}

// The screen's fade plays its "out" state on waking, clearing the black, and its "enter" state before
// the switch, back to black.
// A level that cannot be loaded: its loading screen says so in the player's language and goes
// back to the menu, where the player would otherwise wait on it for ever. The level's own loading
// scene, over a copy of the shipped assets in which the level file is missing or broken.
TEST_F(LoadingScreen, ALevelThatCannotBeLoadedSaysSoAndGoesBackToTheMenu) {
    namespace fs = std::filesystem;
    struct Case {
        const char* name;
        const char* level;  // the level file's text; null: no file
        int idioma;
        const char* says;
    };
    const Case cases[] = {
        {"missing", nullptr, 0, "THE LEVEL COULD NOT BE LOADED"},
        {"not JSON", "{\"objects\": [", 1, "NO SE PUDO CARGAR EL NIVEL"},
        // Found bad only when the scene is built, after the bar and the closing fade.
        {"refused by the loader", "{\"objects\": 5}", 6, "IMPOSSIBLE DE CHARGER LE NIVEAU"},
    };
    // Copied out now, because the loop destroys this world.
    const fs::path shipped = world->assets();
    const fs::path assets = temp_store().parent_path() / "assets";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // remove_all deletes links without following them, so the shipped assets stay untouched.
        fs::remove_all(assets);
        // The scenes directory is a real one, not a link, so that its content can differ from the
        // shipped one.
        fs::create_directories(assets / "scenes");
        for (const auto& e : fs::directory_iterator(shipped))
            if (e.path().filename() != "scenes") fs::create_symlink(e.path(), assets / e.path().filename());
        // The level file must not be linked: writing a case's text through the link would
        // overwrite the shipped level.
        for (const auto& e : fs::directory_iterator(shipped / "scenes"))
            if (e.path().filename() != "nivel-2.json") fs::create_symlink(e.path(), assets / "scenes" / e.path().filename());
        if (c.level) std::ofstream(assets / "scenes" / "nivel-2.json") << c.level;
        world.reset();
        engine::WorldConfig config;
        config.assets = assets;
        // The asset path is fixed when a world is built, so each case needs a new one. The store
        // stays the same, which is why the language is set again each time.
        world = std::make_unique<engine::World>(config);
        game::SaveLoad::reset_defaults();
        kv().set_int("idioma", c.idioma);
        ASSERT_TRUE(open("Cargando-2"));
        bool said = false;
        for (int i = 0; i < 60 * 8 && !said; ++i) {
            step();
            // rfind from position 0 is a test for a prefix, so the screen may add more text after
            // the message. The message and the failed state must hold in the same frame.
            said = text("consejo-0").rfind(c.says, 0) == 0 && loading().fallo();
        }
        ASSERT_TRUE(said) << "shows: " << text("consejo-0");
        // The other tip slot is emptied, so no tip stands beside the message.
        EXPECT_EQ(text("consejo-1"), "");
        EXPECT_EQ(scene(), "Cargando-2");
        EXPECT_TRUE(engine::log::contains("\"nivel-2\" failed to load", engine::log::Level::error));
        // The screen stays for esperaError seconds; the extra second is slack for the switch.
        EXPECT_GT(until_scene("menu", loading().esperaError + 1.0f), 0);
    }
    // The world goes before the files it reads from.
    world.reset();
    fs::remove_all(assets.parent_path());
}

TEST_F(LoadingScreen, TheFadeAnimatorClearsTheScreenThenDarkensItBeforeTheSwitch) {
    ASSERT_TRUE(open("Cargando-menu"));
    auto& anim = comp<engine::Animator>("fade-carga");
    auto& black = comp<engine::Image>("fade-carga");
    step(1);
    EXPECT_TRUE(anim.get_current_state_info(0).is_name("out"));
    // With the first step this makes 61 frames, about 1 s; the fade needs 1/1.5 s, or 40 frames.
    step(60);
    EXPECT_FALSE(black.enabled()) << "cleared after 1/1.5 s";
    while (!loading().activando() && scene() == "Cargando-menu") step(1);
    // The loop above also ends when the scene changes, which would mean the switch came before the
    // closing state was seen.
    ASSERT_EQ(scene(), "Cargando-menu");
    step(1);
    EXPECT_TRUE(anim.get_current_state_info(0).is_name("enter"));
    // 51 frames after activation, 0.85 s: past the 40 frames of the fade, yet well before the
    // switch at 1.5 s.
    step(50);
    EXPECT_TRUE(black.enabled());
    EXPECT_GE(black.alpha(), 0.99f) << "black before the next scene shows";
    EXPECT_EQ(scene(), "Cargando-menu");
}

TEST_F(LoadingScreen, MusicFadesOutBeforeTheSwitch) {
    ASSERT_TRUE(open("Cargando-menu"));
    // This reference lives only as long as the scene, so the test must stop before the switch.
    auto& src = *get("cargando").get_component<engine::AudioSource>();
    EXPECT_TRUE(src.loop);
    EXPECT_FLOAT_EQ(src.volume(), 0.5f);
    while (!loading().activando() && scene() == "Cargando-menu") step(1);
    // Less than half of the 1.5 s before the switch, so the music is nearly silent while the
    // loading scene still stands.
    step(36);  // 0.6 s
    EXPECT_LT(src.volume(), 0.03f);
}

TEST_F(LoadingScreen, TipsShowTheTextOfTheLanguageInTheirOwnSlot) {
    kv().set_int("idioma", 1);
    ASSERT_TRUE(open("Cargando-1"));
    auto& l = loading();
    for (int i = 0; i < 3; ++i) {
        l.MostrarConsejo(i);
        for (int slot = 0; slot < 3; ++slot) {
            std::string want;
            // Index 1 is the stored language, Spanish. Slots other than the tip's own are expected
            // empty, so showing a tip must also clear the one before it.
            if (slot == i) want = (i == 0 ? l.consejo1 : i == 1 ? l.consejo2 : l.consejo3)[1];
            EXPECT_EQ(text("consejo-" + std::to_string(slot)), want) << "tip " << i << " slot " << slot;
        }
    }
    EXPECT_EQ(text("consejo-0"), "");
    EXPECT_EQ(text("consejo-2"), "LA VELA ES UN RECURSO LIMITADO\nPARA ILUMINAR EN LA OSCURIDAD\nÚSALA CON MUCHA PRUDENCIA");
}

TEST_F(LoadingScreen, ARepeatedTipDrawShowsNothingNew) {
    ASSERT_TRUE(open("Cargando-menu"));
    auto& l = loading();
    // With a single entry each draw repeats the last one, and with no wait between tips the draws
    // come as fast as they can.
    l.consejos = {"solo"};
    l.tiempoEntreConsejo = 0.0f;
    step(3);
    EXPECT_EQ(l.consejo_mostrado(), 0);
    // A marker in place of the tip: showing the tip again would overwrite it.
    comp<engine::Text>("consejo-0").set_text("marked");
    step(10);
    EXPECT_EQ(text("consejo-0"), "marked") << "the only tip is never shown twice in a row";
}

// A level end with its screen fade and two ambience faders.
const char* kLevelEnd = R"({"objects": [
  {"id": "canvas", "components": [{"type": "RectTransform"}, {"type": "Canvas"}], "children": [
    {"id": "pantalla", "components": [{"type": "RectTransform"}, {"type": "Image", "fields": {"color": [0,0,0,0]}},
      {"type": "fade", "fields": {"Fade": {"id": "pantalla", "component": "Image"}, "velocidad": 0.2}}]}]},
  {"id": "a0", "components": [{"type": "AudioSource", "fields": {"volume": 0.8}},
    {"type": "fadeSonido", "fields": {"source": {"id": "a0", "component": "AudioSource"}, "volMax": 0.8}}]},
  {"id": "a1", "components": [{"type": "AudioSource", "fields": {"volume": 0.8}},
    {"type": "fadeSonido", "fields": {"source": {"id": "a1", "component": "AudioSource"}, "volMax": 0.8}}]},
  {"id": "fin", "components": [
    {"type": "NextLEvel", "fields": {"SiguienteNivel": "Cargando-menu", "transicion": {"id": "pantalla", "component": "fade"},
      "sonidoAmbiente": [{"id": "a0", "component": "fadeSonido"}, {"id": "a1", "component": "fadeSonido"}]}},
    {"type": "Final", "fields": {"nivel": "Cargando-menu", "evento": [{"target": "marca", "method": "SetActive", "argument": false}]}}]},
  {"id": "marca"}
]})";

// The argument is the wait before the ending begins. The three checks fall at 0.95 s, still
// waiting; at 1.15 s, fading; and at the switch, expected near 1.0 + 2.6 = 3.6 s.
TEST_F(LoadingScreen, LevelEndLoadsAfterItsWaitAndAtMostTheFadeDeadline) {
    ASSERT_TRUE(load(kLevelEnd));
    comp<game::NextLEvel>("fin").HandleNextLevel(1.0f);
    run_for(0.95f);
    EXPECT_EQ(scene(), "test");
    EXPECT_FLOAT_EQ(comp<engine::Image>("pantalla").alpha(), 0.0f) << "no fade before the wait ends";
    run_for(0.2f);
    EXPECT_GT(comp<engine::Image>("pantalla").alpha(), 0.0f) << "the fade starts when the wait ends";
    // The slow fade never finishes in time: the 2.6 s deadline ends it.
    int frames = until_scene("Cargando-menu", 3.0f);
    ASSERT_GT(frames, 0);
    // until_scene counts only its own frames, so the time already run is added back.
    float t = 0.95f + 0.2f + static_cast<float>(frames) / 60.0f;
    EXPECT_NEAR(t, 1.0f + 2.6f, 0.05f);
}

// A music zone the player left has gone quiet and switched itself off: the end fades what still
// plays, leaves the other alone without a warning, and does not wait on its source's last volume.
TEST_F(LoadingScreen, LevelEndSkipsAnAmbienceThatIsSwitchedOff) {
    std::string scene = kLevelEnd;
    // The replaced text is 16 characters long, quotes included. The faster fade finishes early, so
    // that it can't be what holds the ending until the deadline.
    scene.replace(scene.find("\"velocidad\": 0.2"), 16, "\"velocidad\": 5.0");
    ASSERT_TRUE(load(scene));
    get("a0").set_active(false);
    // Leaves only the messages of this ending for the check at the end.
    engine::log::clear_captured();
    comp<game::NextLEvel>("fin").HandleNextLevel(0.0f);
    int frames = until_scene("Cargando-menu", 3.0f);
    ASSERT_GT(frames, 0);
    EXPECT_LT(static_cast<float>(frames) / 60.0f, 2.0f) << "ended when the playing ambience was quiet, not at the deadline";
    EXPECT_FALSE(engine::log::contains("not started", engine::log::Level::warn));
}

// Starts both endings, then stops the clock for 10 s, far longer than either needs. Both lead to
// the same scene, so after the pause whichever is due first makes the switch.
TEST_F(LoadingScreen, LevelEndAndFinalWaitWhilePaused) {
    ASSERT_TRUE(load(kLevelEnd));
    comp<game::NextLEvel>("fin").HandleNextLevel(0.2f);
    comp<game::Final>("fin").SiguienteNivel();
    EXPECT_FALSE(shown("marca")) << "the event runs at once";
    engine::Time::set_time_scale(0.0f);
    run_for(10.0f);
    EXPECT_EQ(scene(), "test");
    engine::Time::set_time_scale(1.0f);
    EXPECT_GT(until_scene("Cargando-menu", 4.0f), 0);
}

TEST_F(LoadingScreen, FinalLoadsThreeSecondsLater) {
    ASSERT_TRUE(load(kLevelEnd));
    comp<game::Final>("fin").SiguienteNivel();
    int frames = until_scene("Cargando-menu", 4.0f);
    ASSERT_GT(frames, 0);
    // The tolerance of 0.05 s is three frames.
    EXPECT_NEAR(static_cast<float>(frames) / 60.0f, 3.0f, 0.05f);
}

// The end-of-content panel in the stored language: Spanish for any other language than English, and
// an index outside the languages reads as English.
TEST_F(LoadingScreen, EndPanelTextsFollowTheLanguageHelper) {
    const char* scene = R"({"objects": [
      {"id": "panel", "components": [{"type": "MensajeFinal"}], "children": [
        {"id": "b0", "children": [{"id": "b0-a", "children": [{"id": "t0", "components": [{"type": "Text"}]}]}]},
        {"id": "b1", "children": [{"id": "b1-a", "children": [{"id": "t1", "components": [{"type": "Text"}]}]}]},
        {"id": "b2", "children": [{"id": "b2-a", "children": [{"id": "t2", "components": [{"type": "Text"}]}]}]}]}
    ]})";
    struct Case {
        int stored;  // -1: absent
        const char* menu;
    };
    for (Case c : {Case{-1, "BACK TO MENU "}, Case{0, "BACK TO MENU "}, Case{1, "VOLVER AL MENU"},
                   Case{4, "VOLVER AL MENU"}, Case{12, "BACK TO MENU "}, Case{-3, "BACK TO MENU "}}) {
        // The store is kept between cases, so the absent case has to delete the key and not just
        // skip setting it.
        SCOPED_TRACE(c.stored);
        if (c.stored == -1)
            kv().delete_key("idioma");
        else
            kv().set_int("idioma", c.stored);
        // No frame is stepped afterwards: the panel must have its texts as soon as the scene is
        // loaded.
        ASSERT_TRUE(load(scene));
        EXPECT_EQ(text("t2"), c.menu);
        // The first letter of the expected menu text tells the language: B for the English text, V
        // for the Spanish one.
        EXPECT_EQ(text("t1"), c.menu[0] == 'B' ? "EXPLORE MAP" : "EXPLORAR MAPA");
    }
}

}  // namespace
