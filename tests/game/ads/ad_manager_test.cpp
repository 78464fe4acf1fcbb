// The ad manager: started with the consent answer once it has one and a connection, one interstitial
// and one rewarded ad kept loaded, failed loads retried with a growing pause, one instance for the run.
#include "ads_fixture.h"

#include "engine/platform/settings.h"
#include "shell/loading.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using ads_test::AdsTest;
using game::Publicidad;

// The smallest scene with an event hub and a manager. Loading it again under another name brings
// in a second copy of both.
const char* manager_scene = R"({"objects": [
  {"id": "hub", "name": "Hub", "components": [{"type": "ManageEvent"}]},
  {"id": "ads", "name": "Publicidad", "tag": "publicidad", "components": [{"type": "Publicidad"}]}
]})";

class ManagerTest : public AdsTest {
protected:
    bool open_manager() { return world->scenes().load_scene_from_string("ads", manager_scene); }
    // Reads the ids and the key from the world's assets, so the tests contain none of their own.
    engine::AdSettings settings() const { return engine::load_ad_settings(world->assets()); }
};

TEST_F(ManagerTest, TheConsentAnswerComesBeforeInitialisationAndIsPassedOnAsGiven) {
    ASSERT_TRUE(open_manager());
    tick_for(3.0f);
    EXPECT_FALSE(service->initialize_requested()) << "online but unanswered: it waits";
    EXPECT_FALSE(ads()->isInit());

    kv().set_int("concentimiento", 0);
    const double took = tick_until([&] { return service->initialize_requested(); }, 1.0f);
    // tick_until gives -1 when the time runs out, so this check means it happened at all. The
    // lower bound below guards the 0.05 s delay and the upper one leaves about four frames of 1/60
    // s on top of it.
    ASSERT_GE(took, 0.0);
    EXPECT_GE(took, 0.05 - 1e-6) << "read 0.05 s after the answer was seen";
    EXPECT_LE(took, 0.12);
    EXPECT_FALSE(service->consent()) << "declined";
    EXPECT_EQ(service->key(), settings().key) << "the key from assets/settings.json, set before initialise";
    EXPECT_TRUE(ads()->isInit());
}

TEST_F(ManagerTest, TheStoredAnswerIsReadByTheManagerItselfWithOrWithoutAConnection) {
    struct Case {
        const char* name;
        int stored;  // -1: never answered
        bool offline_at_start;
        bool consent;
    };
    const Case cases[] = {
        {"accepted, online", 1, false, true},
        {"declined, online", 0, false, false},
        {"any other number is accepted", 7, false, true},
        {"accepted, the connection comes back later", 1, true, true},
        {"never answered, the connection comes back: declined", -1, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own world, store and service. The pair runs teardown first because
        // gtest has already set the fixture up, and it leaves one open setup for gtest's final
        // teardown.
        TearDown();
        SetUp();
        if (c.stored >= 0) kv().set_int("concentimiento", c.stored);
        // Has to follow SetUp, which puts the connection back online.
        engine::set_offline(c.offline_at_start);
        ASSERT_TRUE(open_manager());
        if (c.offline_at_start) {
            tick_for(10.0f);
            EXPECT_FALSE(service->initialize_requested()) << "offline: it waits";
            engine::set_offline(false);
            const double took = tick_until([&] { return service->initialize_requested(); }, 2.0f);
            ASSERT_GE(took, 0.0);
            EXPECT_LE(took, 0.5 + 1e-3) << "within 0.5 s of the connection";
        } else {
            // With an answer stored and a connection present one frame is enough; there is no
            // polling delay as in the offline branch.
            tick();
            EXPECT_TRUE(service->initialize_requested()) << "answered and online: at start";
        }
        // A stored number other than 0 counts as consent, as the 7 shows. With no answer at all, a
        // start that had to wait for the connection goes ahead as declined, whereas a start
        // online, as in the test above, waits for the answer.
        EXPECT_EQ(service->consent(), c.consent);
        EXPECT_EQ(kv().get_int("concentimiento", -1), c.stored) << "the manager never writes the answer";
    }
}

TEST_F(ManagerTest, OfflineItWaitsWithoutLimitAndDropsEveryRequest) {
    kv().set_int("concentimiento", 1);
    engine::set_offline(true);
    ASSERT_TRUE(open_manager());
    tick_for(120.0f, 0.1f);
    EXPECT_FALSE(service->initialize_requested());
    ads()->MostrarIntersticial();
    ads()->MostrarVideo();
    tick();
    EXPECT_FALSE(service->showing());
    EXPECT_FALSE(ads()->videoisReady());
}

TEST_F(ManagerTest, OneInterstitialAndOneRewardedAdAreKeptLoadedAndReloadedAfterEachShow) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open_manager());
    ads()->MostrarIntersticial();  // before the service is up: nothing
    tick();
    EXPECT_FALSE(service->showing());
    ASSERT_GE(tick_until([&] { return ready(); }, 3.0f), 0.0);
    const auto s = settings();
    // The counter runs per ad id over the service's life, so 1 here and 2 after a show mean
    // exactly one reload.
    EXPECT_EQ(service->load_requests(s.interstitial_id), 1);
    EXPECT_EQ(service->load_requests(s.rewarded_id), 1);
    EXPECT_EQ(service->load_requests(s.banner_id), 1) << "the banner is created, hidden";
    EXPECT_FALSE(service->banner_visible(s.banner_id));

    ads()->MostrarIntersticial();
    EXPECT_TRUE(service->showing());
    EXPECT_FALSE(ads()->intersticialIsReady());
    ASSERT_GE(tick_until([&] { return ads()->intersticialIsReady(); }, 6.0f), 0.0) << "the next one after it closed";
    EXPECT_EQ(service->load_requests(s.interstitial_id), 2);

    game::ManageEvent* hub = game::ManageEvent::evento.get();
    ASSERT_NE(hub, nullptr);
    int rewards = 0;
    hub->recompensar.subscribe([&] { ++rewards; });
    ads()->MostrarVideo();
    EXPECT_TRUE(service->showing());
    ASSERT_GE(tick_until([&] { return ads()->videoisReady(); }, 6.0f), 0.0);
    EXPECT_EQ(rewards, 1) << "one reward event per granted reward";
    EXPECT_EQ(service->load_requests(s.rewarded_id), 2);

    // Once the reload fails, a show with nothing loaded is dropped.
    service->set_fail_loads(true);
    // The ad loaded before failures were switched on can still be shown and rewarded, which takes
    // the count to 2; its replacement then fails to load.
    ads()->MostrarVideo();
    tick_for(4.0f);
    EXPECT_EQ(rewards, 2);
    EXPECT_FALSE(ads()->videoisReady());
    ads()->MostrarVideo();
    EXPECT_FALSE(service->showing());
    tick_for(4.0f);
    EXPECT_EQ(rewards, 2);
}

TEST_F(ManagerTest, AFailedLoadIsRetriedAfterAPauseThatDoublesToAMinute) {
    kv().set_int("concentimiento", 1);
    service->set_fail_loads(true);
    ASSERT_TRUE(open_manager());
    const std::string video = settings().rewarded_id;
    std::vector<double> at;
    int seen = 0;
    // The ten requests need about 247.5 s: pauses adding up to 63 s as far as the 32, three of 60,
    // and nine failures of 0.5 s. The 400 s limit just stops a run that never gets there.
    for (int i = 0; i < static_cast<int>(400.0f / 0.05f) && at.size() < 10; ++i) {
        tick(1, 0.05f);
        if (service->load_requests(video) != seen) {
            seen = service->load_requests(video);
            at.push_back(engine::Time::realtime_since_startup());
        }
    }
    ASSERT_EQ(at.size(), 10u);
    // Each load fails 0.5 s after it was asked for; then the pause: 1, 2, 4, ... 60 s.
    const double pauses[] = {1, 2, 4, 8, 16, 32, 60, 60, 60};
    // The first gap is 0.5 + 1 = 1.5 s and the sixth 32.5 s; the seventh would double to 64 but is
    // held at 60, giving 60.5 s. The tolerance is about two frames.
    for (std::size_t i = 0; i + 1 < at.size(); ++i)
        EXPECT_NEAR(at[i + 1] - at[i], 0.5 + pauses[i], 0.11) << "retry " << i + 1;
    EXPECT_FLOAT_EQ(ads()->esperaVideo(), 60.0f);
    EXPECT_FLOAT_EQ(ads()->esperaIntersticial(), 60.0f) << "the interstitial backs off the same way";

    // A successful load resets the pause.
    service->set_fail_loads(false);
    // A pause of up to 60 s may already be running when loads start to work again, hence the 70 s.
    ASSERT_GE(tick_until([&] { return ready(); }, 70.0f, 0.05f), 0.0);
    EXPECT_FLOAT_EQ(ads()->esperaVideo(), 1.0f);
    EXPECT_FLOAT_EQ(ads()->esperaIntersticial(), 1.0f);
}

TEST_F(ManagerTest, TheConnectionComingBackEndsTheBackOff) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open_manager());
    ASSERT_GE(tick_until([&] { return service->initialize_requested(); }, 1.0f), 0.0);
    engine::set_offline(true);  // the loads now fail for want of a connection
    tick_for(40.0f, 0.05f);
    // The pauses before it, 1, 2, 4 and 8 s, add up to 15 s, so 40 s is enough to reach 16.
    EXPECT_GE(ads()->esperaVideo(), 16.0f) << "the pauses grew while offline";
    EXPECT_FALSE(ads()->videoisReady());

    const std::string video = settings().rewarded_id;
    const int before = service->load_requests(video);
    engine::set_offline(false);
    // Two frames are 0.1 s against a pause of at least 16 s, so the load shows that the wait was
    // cut short.
    tick(2, 0.05f);
    EXPECT_EQ(service->load_requests(video), before + 1) << "the waiting retry loads at once";
    EXPECT_FLOAT_EQ(ads()->esperaVideo(), 1.0f);
    ASSERT_GE(tick_until([&] { return ready(); }, 1.0f, 0.05f), 0.0);
}

TEST_F(ManagerTest, AFailedInterstitialDisplayReloadsOnceOnlineAfterASecond) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open_manager());
    ASSERT_GE(tick_until([&] { return ready(); }, 3.0f), 0.0);
    const std::string inter = settings().interstitial_id;
    service->set_fail_shows(true);
    ads()->MostrarIntersticial();
    engine::set_offline(true);
    // No frame has run since the failing show was requested, so the wait for the reload happens
    // entirely offline.
    const int before = service->load_requests(inter);
    tick_for(5.0f, 0.05f);
    EXPECT_EQ(service->load_requests(inter), before) << "offline after the failure: it waits";
    engine::set_offline(false);
    tick_for(0.55f, 0.05f);
    EXPECT_EQ(service->load_requests(inter), before + 1);

    // Online all along: not before 1 s.
    service->set_fail_shows(true);
    ASSERT_GE(tick_until([&] { return ads()->intersticialIsReady(); }, 3.0f), 0.0);
    ads()->MostrarIntersticial();
    // Taken right after the request, before any frame, so the measured gap is the whole delay: 1
    // s, give or take two frames of 0.05 s.
    const double t0 = engine::Time::realtime_since_startup();
    const int n = service->load_requests(inter);
    ASSERT_GE(tick_until([&] { return service->load_requests(inter) > n; }, 3.0f, 0.05f), 0.0);
    EXPECT_NEAR(engine::Time::realtime_since_startup() - t0, 1.0, 0.11);
}

TEST_F(ManagerTest, ALaterCopyRemovesItselfAndTheFirstKeepsItsState) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open_manager());
    ASSERT_GE(tick_until([&] { return ready(); }, 3.0f), 0.0);
    Publicidad* first = ads();
    ASSERT_TRUE(first->object().survives_scene_load());
    // The first manager lives on through this load and meets the one the new scene contains; the
    // frame after it lets the copy go.
    ASSERT_TRUE(world->scenes().load_scene_from_string("level", manager_scene));
    tick();
    EXPECT_EQ(ads(), first);
    EXPECT_EQ(world->find_objects_of_type<Publicidad>(true).size(), 1u);
    EXPECT_TRUE(first->isInit());
    EXPECT_TRUE(first->videoisReady());
    EXPECT_EQ(service->load_requests(settings().rewarded_id), 1) << "no second start";
}

TEST_F(ManagerTest, TheBannerShowsAndHidesThroughTheHub) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open_manager());
    ASSERT_GE(tick_until([&] { return ready(); }, 3.0f), 0.0);
    // ready() covers the interstitial and the rewarded ad, not the banner, which is given this
    // extra second.
    tick_for(1.0f);
    std::vector<bool> shown;
    // Records each event's value in order, so the last check also catches a repeated or missing
    // event.
    game::ManageEvent::evento->BannerShow.subscribe([&](bool on) { shown.push_back(on); });
    ads()->MostrarBanner();
    EXPECT_TRUE(service->banner_visible(settings().banner_id));
    ads()->OcultarBanner();
    EXPECT_FALSE(service->banner_visible(settings().banner_id));
    EXPECT_EQ(shown, (std::vector<bool>{true, false}));
}

TEST_F(AdsTest, TheMenuHoldsTheHubAndTheManagerThatSurviveIntoTheLevels) {
    ASSERT_TRUE(open("menu"));
    engine::Object* tagged = world->find_with_tag("publicidad");
    ASSERT_NE(tagged, nullptr);
    EXPECT_NE(tagged->get_component<Publicidad>(), nullptr);
    ASSERT_NE(game::ManageEvent::evento.get(), nullptr);
    tick_for(2.0f);
    EXPECT_FALSE(service->initialize_requested()) << "the consent panel is still up";
    click("priv-rechazar");
    ASSERT_GE(tick_until([&] { return service->initialize_requested(); }, 0.2f), 0.0);
    EXPECT_FALSE(service->consent());

    Publicidad* manager = ads();
    game::ManageEvent* hub = game::ManageEvent::evento.get();
    // The menu is opened a second time here and brings its own hub and manager, so the copies must
    // give way to the first pair; the pointers taken before the loop must stay valid throughout.
    for (const char* level : {"Cargando-1", "test-ads", "menu", "nivel-2"}) {
        SCOPED_TRACE(level);
        ASSERT_TRUE(open(level));
        tick();
        EXPECT_EQ(ads(), manager);
        EXPECT_EQ(world->find_with_tag("publicidad"), &manager->object());
        EXPECT_EQ(world->find_objects_of_type<Publicidad>(true).size(), 1u);
        EXPECT_EQ(game::ManageEvent::evento.get(), hub);
        EXPECT_EQ(world->find_objects_of_type<game::ManageEvent>(true).size(), 1u);
    }
}

TEST_F(AdsTest, TheEndScreenShowsAnInterstitialOnItsWayToTheMenu) {
    menu_with_ads_loaded();
    // This scene has no manager, so the one the end screen finds is the survivor from the menu.
    ASSERT_TRUE(world->scenes().load_scene_from_string("end", R"({"objects": [
      {"id": "fin", "name": "Final", "components": [{"type": "MensajeFinal"}]}]})"));
    tick();
    auto& fin = comp<game::MensajeFinal>("fin");
    fin.EncenderBotones();
    EXPECT_EQ(fin.ads.get(), ads()) << "found by its tag";
    fin.Menu();
    // The ad is up before any frame runs; the change to the menu follows within two frames.
    EXPECT_TRUE(service->showing());
    tick(2);
    EXPECT_EQ(scene(), "menu");
}

}  // namespace
