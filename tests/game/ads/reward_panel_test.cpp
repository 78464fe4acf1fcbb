// The rewarded-ad panel in the ads room: each reward reaches only the consumer whose id the panel was
// opened with, a refusal is told apart from a reward, and closing gives back the game as it was.
#include "ads_fixture.h"

#include "engine/anim/animator.h"
#include "engine/audio/listener.h"
#include "player/controller.h"
#include "enemies/game_over.h"
#include "player/registry.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

namespace {

using ads_test::AdsTest;
using ads_test::HubEar;
using engine::Time;
using game::RewardAd;

// Drives the rewarded-ad panel through the buttons of the ads room and checks both the views and
// the ids announced. Every PanelTest calls room() first, which fills the pointers the other
// helpers and the tests rely on. An ad then runs one path: the panel is opened for an id, watch()
// plays the ad to its end, and the consumer of that id reacts. The ear's lists grow over a whole
// test, so later checks also contain the earlier ids. Before another watch() the test calls
// reloaded(), because watch() asserts that an ad is ready.
class PanelTest : public AdsTest {
protected:
    // A failed ASSERT here leaves only this helper, not the test that called it, so the pointers
    // would still be null. The ear is built last because it needs the panel found just before it.
    void room() {
        menu_with_ads_loaded();
        ASSERT_TRUE(open("test-ads"));  // from the menu: its manager and hub carry on
        tick(30);
        panel = &comp<RewardAd>("anuncio");
        dead = &comp<game::ManageDead>("control-muerte");
        ear = std::make_unique<HubEar>(*panel);
    }
    // Watches the ad the panel offers to the end.
    void watch() {
        ASSERT_TRUE(ads()->videoisReady());
        click("anuncio-ver");
        ASSERT_TRUE(service->showing());
        ASSERT_GE(tick_until([&] { return !service->showing(); }, 5.0f), 0.0);
    }
    void reloaded() { ASSERT_GE(tick_until([&] { return ads()->videoisReady(); }, 3.0f), 0.0); }
    bool idle() { return comp<engine::Animator>("player").get_bool("forceIdle"); }
    game::menuPausa& pausa() { return comp<game::menuPausa>("menu-pausa"); }

    RewardAd* panel = nullptr;
    game::ManageDead* dead = nullptr;
    std::unique_ptr<HubEar> ear;
};

// The three consumers share one panel and are told apart by id alone: 2 for the hint, 3 for the
// water, 1 for the revive. After each reward the test also checks that views of other consumers
// stayed hidden.
TEST_F(PanelTest, EachRewardPaysOnlyTheConsumerWithTheIdOfItsOpeningAcrossASceneLoad) {
    room();
    // The hint, through its ad.
    click("boton-pista-anuncio");
    EXPECT_TRUE(shown("anuncio-panel"));
    EXPECT_EQ(text("anuncio-info"), "WATCH A VIDEO TO GET\nA HINT?");
    EXPECT_EQ(Time::time_scale(), 0.0f) << "the opening pauses the game";
    watch();
    EXPECT_EQ(ear->paid, std::vector<int>{2});
    EXPECT_TRUE(shown("pista-vista")) << "the hint of mission 1";
    EXPECT_FALSE(shown("premio-agua"));
    EXPECT_FALSE(dead->reviviendo);
    EXPECT_FALSE(panel->abierto()) << "the consumer closed the panel after paying";
    EXPECT_FALSE(shown("anuncio-panel"));
    EXPECT_EQ(Time::time_scale(), 1.0f);
    // The hint is put away here so that the later checks on pista-vista mean something: if it
    // showed again, the water or revive reward would have reached the hint too.
    click("pista-cerrar");

    // An item offer.
    reloaded();
    click("boton-tienda");
    ASSERT_TRUE(shown("tienda"));
    click("oferta-agua");
    EXPECT_EQ(text("anuncio-info"), "WATCH A VIDEO TO GET\nA BOTTLE OF WATER?");
    watch();
    EXPECT_EQ(ear->paid, (std::vector<int>{2, 3}));
    EXPECT_TRUE(shown("premio-agua"));
    EXPECT_FALSE(shown("premio-venda"));
    EXPECT_FALSE(shown("tienda"));
    EXPECT_FALSE(shown("pista-vista"));
    EXPECT_FALSE(dead->reviviendo);

    // The revive.
    reloaded();
    click("boton-revivir");
    watch();
    EXPECT_EQ(ear->paid, (std::vector<int>{2, 3, 1}));
    EXPECT_TRUE(dead->reviviendo);
    EXPECT_FALSE(shown("pista-vista"));
    // Only the bandage view is checked, since the water reward above showed premio-agua and no
    // click here puts it away.
    EXPECT_FALSE(shown("premio-venda"));
    EXPECT_FALSE(panel->abierto());

    EXPECT_TRUE(ear->refused.empty()) << "a reward is never reported as a refusal";
    EXPECT_EQ(dead->reinicios, 0);
}

TEST_F(PanelTest, ClosingWithoutARewardIsARefusalToldOnce) {
    room();
    click("boton-revivir");
    click("anuncio-cerrar");
    EXPECT_EQ(ear->refused, std::vector<int>{1});
    EXPECT_EQ(dead->reinicios, 1) << "the revive restarts the level";
    EXPECT_EQ(Time::time_scale(), 1.0f);

    // A scale of 0.3 differs from both the 0 of an open panel and the 1 that the first close gave
    // back, so a second close that restored the scale again would be noticed.
    Time::set_time_scale(0.3f);
    click("anuncio-cerrar");
    panel->Close();
    EXPECT_EQ(ear->refused, std::vector<int>{1}) << "a second close does nothing";
    EXPECT_EQ(Time::time_scale(), 0.3f);
    EXPECT_EQ(dead->reinicios, 1);

    // The revive cancels a panel nobody opened: nothing happens either.
    dead->CatchReward(1);
    EXPECT_TRUE(ear->refused.size() == 1 && Time::time_scale() == 0.3f);
}

TEST_F(PanelTest, ClosingGivesBackExactlyWhatTheOpeningChanged) {
    room();
    struct Case {
        const char* name;
        bool from_pause_menu;
        float scale;
    };
    for (const Case c : {Case{"in play, in slow motion", false, 0.4f}, Case{"from the pause menu", true, 1.0f}}) {
        SCOPED_TRACE(c.name);
        Time::set_time_scale(c.scale);
        if (c.from_pause_menu) pausa().Pausar();
        tick();
        // The state is read after the pause menu has had a tick to act and before the panel opens.
        // The checks after closing compare with these values, not with fixed ones, so a game that
        // was already paused must stay paused.
        const float scale = Time::time_scale();
        const bool listener = engine::AudioListener::pause(), paused = pausa().pausa, was_idle = idle();

        click("boton-pista-anuncio");
        EXPECT_EQ(Time::time_scale(), 0.0f);
        EXPECT_TRUE(engine::AudioListener::pause());
        EXPECT_TRUE(pausa().pausa);
        EXPECT_TRUE(idle());
        tick(5);
        click("anuncio-cerrar");
        EXPECT_EQ(Time::time_scale(), scale);
        EXPECT_EQ(engine::AudioListener::pause(), listener);
        EXPECT_EQ(pausa().pausa, paused);
        EXPECT_TRUE(idle()) << "the player is let go 0.5 s later";
        // In slow motion the wait is 0.5 / 0.4 + 0.1 = 1.35 s, enough for 0.5 s of game time plus
        // a margin. If the scale is 0, the divisor becomes 1 to avoid dividing by zero, and the
        // wait is 0.6 s.
        tick_for(0.5f / (scale > 0 ? scale : 1.0f) + 0.1f);
        EXPECT_EQ(idle(), was_idle);
        if (c.from_pause_menu) pausa().Resume();
        tick_for(0.7f);
    }
}

TEST_F(PanelTest, OnlyThePanelThatShowedTheAdAnswersItsRewardOnce) {
    room();
    // A second panel in the same level, open for an id of its own but not watched.
    engine::Object& other = world->create_object("OtroPanel");
    other.set_active(false);
    auto& b = other.add_component<RewardAd>();
    other.set_active(true);
    // This panel is opened for id 9 before the room's own panel is opened for id 2. A 9 in the
    // ear's list, or a second 2, would fail the check after the ad.
    b.Open(9);
    click("boton-pista-anuncio");  // id 2
    watch();
    EXPECT_EQ(ear->paid, std::vector<int>{2}) << "announced once, by the panel that showed the ad";
    EXPECT_TRUE(b.abierto());
    // Closing does not disable this panel, so two enabled panels remain for the next ad and
    // exactly one new entry is expected.
    b.Close();

    // An ad shown from the video dialog pays through one enabled panel, with that panel's id.
    reloaded();
    click("boton-pista");  // the free hint is shown...
    click("pista-cerrar");  // ...and put away
    comp<game::ManageVideo>("dialogo-video").MsmVerPublicidad("A HINT");
    // The ad is started by the dialog without opening the panel again, so the id paid is the one
    // kept from the panel's last opening, 2.
    comp<game::ManageVideo>("dialogo-video").MostrarAnuncio();
    ASSERT_TRUE(service->showing());
    ASSERT_GE(tick_until([&] { return !service->showing(); }, 5.0f), 0.0);
    EXPECT_EQ(ear->paid, (std::vector<int>{2, 2})) << "the level's panel, last opened for the hint";
    EXPECT_TRUE(shown("pista-vista"));

    // With no panel enabled it pays nothing.
    reloaded();
    panel->set_enabled(false);
    // Both panels have to be off, as one left enabled could still answer the ad.
    b.set_enabled(false);
    comp<game::ManageVideo>("dialogo-video").MostrarAnuncio();
    ASSERT_GE(tick_until([&] { return !service->showing(); }, 5.0f), 0.0);
    EXPECT_EQ(ear->paid.size(), 2u);
}

TEST_F(PanelTest, ALimitOfOneClosesThePanelAtEachReward) {
    room();
    panel->limite = 1;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        reloaded();
        panel->Open(77);  // an id no consumer owns: only the limit closes the panel
        watch();
        EXPECT_FALSE(panel->abierto());
        EXPECT_EQ(Time::time_scale(), 1.0f);
    }
    // The count runs on across openings: it is 1 after the first round and 2 after the second, and
    // the panel must close both times although the limit is 1.
    EXPECT_EQ(panel->viewAds, 2);
    // Closing by the limit after a reward must not be announced as a refusal.
    EXPECT_TRUE(ear->refused.empty());
}

TEST_F(PanelTest, WithoutACloseButtonCancelDoesNothingAndTheGameStaysPaused) {
    room();
    panel->Open(77);
    // The button is dropped only after the opening, when the pause is already in force. Cancel
    // must then leave the panel open and announce nothing.
    panel->cancel.reset();
    panel->Cancel();
    EXPECT_TRUE(panel->abierto());
    EXPECT_EQ(Time::time_scale(), 0.0f);
    EXPECT_TRUE(ear->refused.empty());
}

TEST_F(PanelTest, AnOfferPaysNothingBeforeOneIsSelected) {
    room();
    click("boton-tienda");
    auto& store = comp<game::Store>("tienda");
    EXPECT_EQ(store.actualSelect, -1);
    // The reward is handed straight to the store, without panel or ad, to test its own check. Id 3
    // is the water's, yet with nothing selected it must pay nothing, and an unknown offer name
    // must not change that.
    store.CatchReward(3);
    store.VerPublicidad("no such offer");
    store.CatchReward(3);
    EXPECT_FALSE(shown("premio-agua"));
    store.VerPublicidad("venda");
    // The bandage is selected and its id is 4, so the water's 3 must pay neither offer.
    store.CatchReward(3);
    EXPECT_FALSE(shown("premio-venda")) << "the id of another offer pays nothing";
    EXPECT_FALSE(shown("premio-agua"));
    store.CatchReward(4);
    EXPECT_TRUE(shown("premio-venda"));
    EXPECT_FALSE(shown("premio-agua"));
}

TEST_F(PanelTest, OfflineTheNoInternetViewReplacesTheOfferAndTheIconStaysEmpty) {
    room();
    // Failing loads are switched on before the loaded ad is spent; otherwise a new ad could load
    // and the panel would have one to show.
    service->set_fail_loads(true);
    ads()->MostrarVideo();  // the loaded ad is used up elsewhere
    ASSERT_GE(tick_until([&] { return !service->showing(); }, 5.0f), 0.0);
    engine::set_offline(true);
    panel->Open(77);
    click("anuncio-ver");
    EXPECT_FALSE(shown("anuncio-oferta"));
    EXPECT_FALSE(shown("anuncio-cargando"));
    EXPECT_TRUE(shown("anuncio-sin-internet"));
    tick_for(2.0f);
    EXPECT_EQ(comp<engine::Image>("anuncio-icono").fill_amount, 0.0f);

    // Loads still fail at this point, so going online changes which view is shown but brings no
    // ad.
    engine::set_offline(false);
    click("anuncio-reintentar");
    EXPECT_TRUE(shown("anuncio-cargando")) << "online, nothing loaded yet: the loading view";
    EXPECT_FALSE(shown("anuncio-sin-internet"));
    EXPECT_FALSE(shown("anuncio-oferta"));
}

TEST_F(AdsTest, TheLoadingIconFillsOverTheLoadTimeInRealSecondsWhateverTheFrameRate) {
    for (float fps : {30.0f, 144.0f}) {
        SCOPED_TRACE(fps);
        // The fixture has already been set up once, so each round tears it down first. A fresh
        // start lets the 2 s delay be in place before the first load, the one tiempoCargaVideo()
        // measures.
        TearDown();
        SetUp();
        service->set_load_delay(2.0f);
        menu_with_ads_loaded();
        ASSERT_NEAR(ads()->tiempoCargaVideo(), 2.0f, 0.1f) << "measured on the first load";
        ASSERT_TRUE(open("test-ads"));
        tick(30);
        auto& panel = comp<RewardAd>("anuncio");
        ads()->MostrarVideo();
        ASSERT_GE(tick_until([&] { return !service->showing(); }, 5.0f), 0.0);
        ASSERT_FALSE(ads()->videoisReady());
        panel.Open(77);
        panel.PlayVideo();
        EXPECT_TRUE(shown("anuncio-cargando"));
        auto& icon = comp<engine::Image>("anuncio-icono");
        // One second passes in 30 or 144 frames, and 1 s of a 2 s load gives 0.5 in both cases.
        // The open panel holds the time scale at 0, so a fill driven by scaled time would not
        // move.
        tick_for(1.0f, 1.0f / fps);
        EXPECT_NEAR(icon.fill_amount, 0.5f, 0.1f) << "half the load time, half full";
        ASSERT_GE(tick_until([&] { return ads()->videoisReady(); }, 3.0f, 1.0f / fps), 0.0);
        tick_for(0.2f, 1.0f / fps);
        EXPECT_EQ(icon.fill_amount, 1.0f) << "full once the ad is ready";
    }
}

}  // namespace
