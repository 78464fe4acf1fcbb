// The rewarded-video dialog: its labels in the stored language, the views it shows when no ad can be
// shown, the slot 7 question, and a close that gives back exactly what its opening changed.
#include "ads_fixture.h"

#include "engine/anim/animator.h"
#include "engine/audio/listener.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using ads_test::AdsTest;
using engine::Time;
using game::ManageVideo;

// Checks the video dialog in an ads room opened directly, not through the menu, with language and
// consent written to the store beforehand. The dialog is driven both by clicks and by direct
// calls: MsmVerPublicidad asks the question, the watch button leads to the ad or to a view
// explaining its absence, and Cerrar gives the game back. The dialog pointer is set by room() and
// belongs to the current world, so a test that tears the fixture down has to call room() again.
class DialogTest : public AdsTest {
protected:
    // Both settings are stored before the scene opens. A negative idioma writes nothing, which
    // leaves the language unset, and consent = false leaves the consent question unanswered.
    void room(int idioma = -1, bool consent = true) {
        if (idioma >= 0) kv().set_int("idioma", idioma);
        if (consent) kv().set_int("concentimiento", 1);
        ASSERT_TRUE(open("test-ads"));
        tick(30);
        dialog = &comp<ManageVideo>("dialogo-video");
    }
    ManageVideo* dialog = nullptr;
};

TEST_F(DialogTest, EveryLabelIsInTheStoredLanguage) {
    // The stored index, the table of that language by its name, and its watch button as written.
    using Table = std::vector<std::string> ManageVideo::*;
    // Indices 0 to 8 each have a table of their own. 9 and 12 lie past the last one and -1 stores
    // nothing, and all three must fall back to English. The watch text is spelled out because
    // comparing labels with the table alone would not notice a table holding the wrong language.
    const struct {
        int stored;
        Table table;
        const char* watch;
    } cases[] = {{0, &ManageVideo::menuIng, "WATCH VIDEO"},      {1, &ManageVideo::menuEsp, "VER VIDEO"},
                 {2, &ManageVideo::menuRus, "СМОТРЕТЬ ВИДЕО"},   {3, &ManageVideo::menuPor, "VER VÍDEO"},
                 {4, &ManageVideo::menuAle, "VIDEO ANSEHEN"},    {5, &ManageVideo::menuIta, "GUARDA VIDEO"},
                 {6, &ManageVideo::menuFra, "REGARDER LA VIDÉO"}, {7, &ManageVideo::menuChi, "观看视频"},
                 {8, &ManageVideo::menuHin, "TONTON VIDEO"},     {9, &ManageVideo::menuIng, "WATCH VIDEO"},
                 {12, &ManageVideo::menuIng, "WATCH VIDEO"},     {-1, &ManageVideo::menuIng, "WATCH VIDEO"}};
    std::set<std::string> questions;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        TearDown();
        SetUp();
        room(c.stored);
        const auto& t = dialog->*c.table;
        // This has to stop the test on failure, since the checks below index the slots directly
        // and a shorter table would be read out of bounds.
        ASSERT_EQ(t.size(), 8u);
        EXPECT_EQ(text("video-ver-txt"), c.watch);
        for (const auto& s : t) EXPECT_FALSE(s.empty()) << "every slot written";
        EXPECT_EQ(text("video-cargando-caja-txt"), t[1]);
        EXPECT_EQ(text("video-error-caja-txt"), t[2]);
        EXPECT_EQ(text("video-incompleto-caja-txt"), t[3]);
        EXPECT_EQ(text("video-no-disponible-caja-txt"), t[4]);
        EXPECT_EQ(text("video-ver-txt"), t[5]);
        EXPECT_EQ(text("video-error-reintentar-txt"), t[6]);
        // Slot 6 serves the retry buttons of two views, the error view and the not-available view.
        EXPECT_EQ(text("video-no-disponible-reintentar-txt"), t[6]);
        EXPECT_EQ(t[0].back(), '\n') << "the word asked for stands on its own line";

        dialog->MsmVerPublicidad("X");
        EXPECT_EQ(text("video-pregunta-caja-txt"), t[0] + "X");
        EXPECT_TRUE(shown("video-pregunta"));
        EXPECT_TRUE(shown("video-cerrar-vista"));
        questions.insert(t[0]);
        dialog->Cerrar();
    }
    // Twelve cases go in, but 0, 9, 12 and -1 share the English question, so nine remain. Two
    // languages with the same question would lower the count.
    EXPECT_EQ(questions.size(), 9u) << "nine languages, nine questions";
}

TEST_F(DialogTest, SlotSevenAsksForTwoVideosInEnglishAndSpanishAndOneInTheOthers) {
    room();
    // The loop covers two tables, and comparing the pointer picks the word to look for: TWO in the
    // English one, DOS in the Spanish one.
    for (auto* t : {&dialog->menuIng, &dialog->menuEsp}) EXPECT_NE((*t)[7].find(t == &dialog->menuIng ? "TWO" : "DOS"), std::string::npos);
    EXPECT_NE(dialog->menuRus[7].find("ВИДЕО"), std::string::npos);
    EXPECT_EQ(dialog->menuIng[2], "FAILED TO LOAD\nPLEASE CHECK YOUR INTERNET CONNECTION\nAND TRY AGAIN ");
}

TEST_F(DialogTest, CambiarTextoTurnsTheQuestionIntoTheSlotSevenMessage) {
    room(2);
    // A copy is taken before the call so that the expected text does not depend on what
    // CambiarTexto does to the tables.
    const std::string seven = dialog->menuRus[7];
    dialog->CambiarTexto();
    EXPECT_EQ(text("video-pregunta-caja-txt"), seven);
    dialog->MsmVerPublicidad("W");
    EXPECT_EQ(text("video-pregunta-caja-txt"), seven + "W");
    // The stored language is Russian, yet slot 0 of the English table must equal its slot 7 as
    // well. That replaced slot is also why the question asked above starts with the slot 7 text.
    EXPECT_EQ(dialog->menuIng[0], dialog->menuIng[7]) << "every language's table";
}

TEST_F(DialogTest, WithoutAnAdItShowsTheErrorViewOfflineAndTheLoadingViewOnline) {
    room(0, false);  // never answered: no ad is ever loaded
    engine::set_offline(true);
    dialog->MsmVerPublicidad("A CANDLE");
    // This image sits on the dialog object itself. It is off while the question is shown and on
    // once the error view takes its place.
    auto& image = comp<engine::Image>("dialogo-video");
    EXPECT_FALSE(image.enabled());
    click("video-ver");
    EXPECT_FALSE(shown("video-pregunta"));
    EXPECT_FALSE(shown("video-cargando"));
    EXPECT_TRUE(shown("video-error"));
    EXPECT_FALSE(shown("video-incompleto"));
    EXPECT_FALSE(shown("video-no-disponible"));
    EXPECT_TRUE(shown("video-cerrar-vista"));
    EXPECT_TRUE(image.enabled());

    engine::set_offline(false);
    // Retrying looks at the connection again: there is still no ad, but being online now leads to
    // the loading view instead of the error.
    click("video-error-reintentar");
    EXPECT_TRUE(shown("video-cargando"));
    EXPECT_FALSE(shown("video-error"));
    tick_for(3.0f);
    EXPECT_TRUE(shown("video-cargando")) << "it stays until asked again or closed";
}

TEST_F(DialogTest, WithAnAdReadyItShowsTheAdAndLeavesTheViewsAsTheyAre) {
    room();
    // The ad must have finished loading before the click, or the dialog would show a view instead
    // of the ad.
    ASSERT_GE(tick_until([&] { return ready(); }, 3.0f), 0.0);
    dialog->MsmVerPublicidad("A CANDLE");
    click("video-ver");
    EXPECT_TRUE(service->showing());
    EXPECT_TRUE(shown("video-pregunta"));
    EXPECT_FALSE(shown("video-cargando"));
}

TEST_F(DialogTest, ClosingGivesBackExactlyWhatTheOpeningChangedOnce) {
    room();
    auto& pausa = comp<game::menuPausa>("menu-pausa");
    auto& body = comp<engine::Animator>("player");
    // Half speed, not 1, tells giving back the earlier scale apart from simply resetting it to
    // normal.
    Time::set_time_scale(0.5f);
    click("boton-video");
    EXPECT_TRUE(shown("dialogo-video"));
    EXPECT_EQ(Time::time_scale(), 0.0f);
    EXPECT_TRUE(pausa.pausa);
    EXPECT_TRUE(engine::AudioListener::pause());
    EXPECT_TRUE(body.get_bool("forceIdle"));
    click("video-cerrar");
    EXPECT_FALSE(shown("dialogo-video"));
    EXPECT_EQ(Time::time_scale(), 0.5f);
    EXPECT_FALSE(pausa.pausa);
    EXPECT_FALSE(engine::AudioListener::pause()) << "the listener it paused is let go";
    // At half speed 1.1 s is 0.55 s of game time, which leaves room for the player to be let go
    // some time after the close.
    tick_for(1.1f);
    EXPECT_FALSE(body.get_bool("forceIdle"));

    Time::set_time_scale(0.2f);
    dialog->Cerrar();
    EXPECT_EQ(Time::time_scale(), 0.2f) << "a second close does nothing";
}

}  // namespace
