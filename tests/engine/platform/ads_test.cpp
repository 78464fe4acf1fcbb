/*
 * Drives the local ad service through initialization, loads, shows and banners on a clock that the
 * tests supply. A request only queues its outcome; pump(t) moves the service to time t and
 * delivers what has fallen due, so nothing here sleeps. The fixture's callbacks turn each outcome
 * into a line of text in one list, which lets a test compare content and order together. A request
 * is timed from the latest pump, so expected times are that time plus the delay or duration. The
 * offline switch and the captured log are shared by the whole process and are reset around the
 * tests.
 */
#include "engine/platform/ads.h"

#include "engine/core/log.h"
#include "engine/platform/system.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace engine {
namespace {

using Events = std::vector<std::string>;

// Long, distinctive values, so that the search of the log at the end of the file cannot match one
// by chance.
const std::string kKey = "Zk3q-SECRETKEY-9f8e7d6c5b4a";
const std::string kBanner = "b0b0b0b0b0b0b0b0";
const std::string kInter = "1a1a1a1a1a1a1a1a";
const std::string kVideo = "2c2c2c2c2c2c2c2c";

// Records callbacks in the order they arrive. A test clears the list after its preparation, so
// that its expectations name just the events it is about.
class LocalAdServiceTest : public ::testing::Test {
protected:
    // The handlers capture the fixture and append to its list. They are installed before any
    // request is made, so even a failure before initialization is recorded.
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        set_offline(false);
        AdCallbacks& cb = ads.callbacks();
        cb.on_loaded = [this](const std::string& u) { events.push_back("loaded " + u); };
        cb.on_load_failed = [this](const std::string& u, const std::string& e) {
            events.push_back("load-failed " + u + " " + e);
        };
        cb.on_hidden = [this](const std::string& u) { events.push_back("hidden " + u); };
        cb.on_display_failed = [this](const std::string& u, const std::string& e) {
            events.push_back("display-failed " + u + " " + e);
        };
        cb.on_reward_received = [this](const std::string& u, const std::string& type, int amount) {
            events.push_back("reward " + u + " " + type + " " + std::to_string(amount));
        };
    }
    // The offline switch outlives the fixture, so a test that leaves it on must not affect the
    // next one.
    void TearDown() override { set_offline(false); }

    // Initialized at real time 0, with nothing recorded yet.
    void start() {
        // Key and consent have to be set before initialize, because later changes are ignored.
        ads.set_key(kKey);
        ads.set_consent(true);
        ads.initialize([this] { events.push_back("initialized"); });
        ads.pump(0.0);
        ASSERT_EQ(events, Events{"initialized"});
        events.clear();
    }
    // Loads `unit` as a rewarded ad and lets the load finish at `t`.
    void load_video_ready(double t) {
        ads.load_rewarded(kVideo);
        ads.pump(t);
        ASSERT_TRUE(ads.is_rewarded_ready(kVideo));
        events.clear();
    }

    LocalAdService ads;
    Events events;
};

TEST_F(LocalAdServiceTest, InitializationCompletesAtTheNextPumpOnce) {
    ads.set_key(kKey);
    ads.set_consent(true);
    ads.initialize([this] { events.push_back("initialized"); });
    EXPECT_TRUE(ads.initialize_requested());
    EXPECT_FALSE(ads.initialized());
    EXPECT_TRUE(events.empty());

    // The second request is dropped together with its callback, so "initialized again" never
    // reaches the list, even after two pumps.
    ads.initialize([this] { events.push_back("initialized again"); });
    ads.set_consent(false);  // too late: ignored
    ads.pump(0.0);
    EXPECT_TRUE(ads.initialized());
    EXPECT_TRUE(ads.consent());
    EXPECT_EQ(ads.key(), kKey);
    ads.pump(1.0);
    EXPECT_EQ(events, Events{"initialized"});
}

// Both loads start at 0 and fall due at 0.5, so 0.49 delivers nothing and 0.5 delivers both, in
// the order they were requested.
TEST_F(LocalAdServiceTest, LoadSucceedsAfterTheDelayOnlyThroughPump) {
    start();
    ads.load_interstitial(kInter);
    ads.load_rewarded(kVideo);
    EXPECT_TRUE(events.empty());
    ads.pump(0.49);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ads.is_interstitial_ready(kInter));
    ads.pump(0.5);
    EXPECT_EQ(events, (Events{"loaded " + kInter, "loaded " + kVideo}));
    EXPECT_TRUE(ads.is_interstitial_ready(kInter));
    EXPECT_TRUE(ads.is_rewarded_ready(kVideo));
    // Readiness is per kind: the interstitial unit is not a rewarded ad.
    EXPECT_FALSE(ads.is_rewarded_ready(kInter));
}

TEST_F(LocalAdServiceTest, LoadFailsWhileOffline) {
    start();
    set_offline(true);
    ads.load_interstitial(kInter);
    ads.pump(1.0);
    EXPECT_EQ(events, Events{"load-failed " + kInter + " no internet connection"});
    EXPECT_FALSE(ads.is_interstitial_ready(kInter));

    // The connection dropping during a load fails it too.
    events.clear();
    set_offline(false);
    ads.load_interstitial(kInter);
    // Online at the request and offline at the pump: the connection is also judged when the load
    // finishes, not just when it starts.
    set_offline(true);
    ads.pump(2.0);
    EXPECT_EQ(events, Events{"load-failed " + kInter + " no internet connection"});
}

TEST_F(LocalAdServiceTest, LoadFailsWhenToldTo) {
    start();
    // The count is used up by the first load, so the rewarded load requested right after it
    // succeeds. set_fail_loads, used below, stays in force until it is switched off.
    ads.fail_next_loads(1);
    ads.load_interstitial(kInter);
    ads.load_rewarded(kVideo);
    ads.pump(0.5);
    EXPECT_EQ(events, (Events{"load-failed " + kInter + " load failed", "loaded " + kVideo}));

    events.clear();
    ads.set_fail_loads(true);
    ads.load_interstitial(kInter);
    ads.pump(1.0);
    EXPECT_EQ(events, Events{"load-failed " + kInter + " load failed"});
    ads.set_fail_loads(false);
    ads.load_interstitial(kInter);
    ads.pump(1.5);
    EXPECT_TRUE(ads.is_interstitial_ready(kInter));
    // The count is kept per unit and includes failed loads: two failures and one success make 3,
    // and the rewarded load is not among them.
    EXPECT_EQ(ads.load_requests(kInter), 3);
}

TEST_F(LocalAdServiceTest, LoadBeforeInitializationFailsAtThePump) {
    // The warning is logged at once, but the callback still waits for a pump, as it does for a
    // load that was accepted.
    ads.load_rewarded(kVideo);
    EXPECT_TRUE(log::contains("before the service is initialized", log::Level::warn));
    EXPECT_TRUE(events.empty());
    ads.pump(5.0);
    EXPECT_EQ(events, Events{"load-failed " + kVideo + " service not initialized"});
    EXPECT_FALSE(ads.is_rewarded_ready(kVideo));
}

// A refused show is reported through the same queue: nothing arrives during the call, and the
// service does not count as showing in between.
TEST_F(LocalAdServiceTest, ShowingWhatIsNotReadyReportsDisplayFailed) {
    start();
    ads.show_interstitial(kInter);
    ads.show_rewarded(kVideo);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(ads.showing());
    ads.pump(0.1);
    EXPECT_EQ(events, (Events{"display-failed " + kInter + " ad not ready", "display-failed " + kVideo + " ad not ready"}));
}

// Shown at 0.5 with the default duration of 3.0, the ad closes at 3.5, so 3.49 must still find it
// open. The reward comes before the hidden event, so a handler for the latter can rely on the
// reward having been given.
TEST_F(LocalAdServiceTest, RewardedAdCoversTheGameThenRewardsThenHides) {
    start();
    load_video_ready(0.5);
    ads.show_rewarded(kVideo);
    EXPECT_TRUE(ads.showing());
    EXPECT_EQ(ads.showing_text(), "ADVERTISEMENT");
    EXPECT_FALSE(ads.is_rewarded_ready(kVideo)) << "showing consumes the ad";
    EXPECT_TRUE(events.empty());

    ads.pump(3.49);
    EXPECT_TRUE(ads.showing());
    EXPECT_TRUE(events.empty());

    ads.pump(3.5);
    EXPECT_EQ(events, (Events{"reward " + kVideo + " reward 1", "hidden " + kVideo}));
    EXPECT_FALSE(ads.showing());
    EXPECT_EQ(ads.showing_text(), "");

    // Consumed: a second show needs a new load.
    events.clear();
    ads.show_rewarded(kVideo);
    ads.pump(3.6);
    EXPECT_EQ(events, Events{"display-failed " + kVideo + " ad not ready"});
}

// With a duration of 1.0 the ad shown at 0.5 closes at 1.5. The final count of two events, the
// refused show and the hidden one, proves that no reward was sent although one was configured.
TEST_F(LocalAdServiceTest, InterstitialHidesWithoutRewardAfterTheConfiguredTime) {
    start();
    ads.set_show_duration(1.0);
    ads.set_reward("coins", 5);
    ads.load_interstitial(kInter);
    ads.pump(0.5);
    events.clear();
    ads.show_interstitial(kInter);
    // The rewarded unit was never loaded either, yet the reported reason is the ad already
    // showing: that check comes before readiness.
    ads.show_rewarded(kVideo);  // one ad at a time
    ads.pump(0.6);
    EXPECT_EQ(events, Events{"display-failed " + kVideo + " another ad is showing"});
    ads.pump(1.5);
    EXPECT_EQ(events.back(), "hidden " + kInter);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_FALSE(ads.showing());
}

// Events are delivered by due time, not by request order: the show was requested first but ends at
// 0.5 + 3.0 = 3.5, after the load due at 0.5 + 0.5 = 1.0. One large jump of the clock must give
// the same sequence as many small ones.
TEST_F(LocalAdServiceTest, LatePumpDeliversInTimeOrder) {
    start();
    load_video_ready(0.5);
    ads.show_rewarded(kVideo);       // closes at 3.5
    ads.load_interstitial(kInter);   // loads at 1.0
    ads.pump(100.0);
    EXPECT_EQ(events, (Events{"loaded " + kInter, "reward " + kVideo + " reward 1", "hidden " + kVideo}));
}

TEST_F(LocalAdServiceTest, FailedDisplayConsumesTheAd) {
    start();
    load_video_ready(0.5);
    // The ad is ready here, so the failure comes from the display itself. It still uses the ad up,
    // and a new load is needed before another try.
    ads.set_fail_shows(true);
    ads.show_rewarded(kVideo);
    EXPECT_FALSE(ads.showing());
    ads.pump(0.6);
    EXPECT_EQ(events, Events{"display-failed " + kVideo + " display failed"});
    EXPECT_FALSE(ads.is_rewarded_ready(kVideo));
}

TEST_F(LocalAdServiceTest, WhatAHandlerCausesWaitsForTheNextPump) {
    start();
    // With no delay, the reload made inside the handler is already due at the time being pumped.
    // That makes it the hardest case for the rule that a handler's requests wait, which also keeps
    // a handler that reloads each time from looping inside one pump.
    ads.set_load_delay(0.0);
    // The game's manager reloads from its hidden handler and may try to show at once.
    ads.callbacks().on_hidden = [this](const std::string& u) {
        events.push_back("hidden " + u);
        ads.load_rewarded(kVideo);
        ads.show_interstitial(kInter);
    };
    load_video_ready(0.0);
    ads.show_rewarded(kVideo);
    ads.pump(3.0);
    EXPECT_EQ(events, (Events{"reward " + kVideo + " reward 1", "hidden " + kVideo}));
    EXPECT_FALSE(ads.is_rewarded_ready(kVideo));
    // The same time again: the queued results need another call, not a later clock. The list is
    // not cleared in between, so the expectation below holds the earlier events too. The show
    // fails as not ready rather than as blocked, since the closed ad no longer counts as showing
    // when its hidden handler runs.
    ads.pump(3.0);
    EXPECT_EQ(events, (Events{"reward " + kVideo + " reward 1", "hidden " + kVideo, "loaded " + kVideo,
                              "display-failed " + kInter + " ad not ready"}));
}

TEST_F(LocalAdServiceTest, BannerShowsOnceCreatedAndLoaded) {
    start();
    ads.show_banner(kBanner);
    ads.pump(0.1);
    EXPECT_EQ(events, Events{"display-failed " + kBanner + " banner not created"});

    ads.load_banner(kBanner);
    // Asking to show a created but unloaded banner is remembered, not refused. The load requested
    // at 0.1 finishes at 0.6, and the banner then appears without a second call.
    ads.show_banner(kBanner);
    EXPECT_FALSE(ads.banner_visible(kBanner)) << "not loaded yet";
    ads.pump(0.6);
    EXPECT_TRUE(ads.banner_visible(kBanner));
    EXPECT_FALSE(ads.showing()) << "a banner does not cover the game";
    ads.hide_banner(kBanner);
    EXPECT_FALSE(ads.banner_visible(kBanner));
}

// Walks through early, late, repeated, refused, successful and offline requests, so that the
// messages of many paths are captured before the search.
TEST_F(LocalAdServiceTest, NeverLogsTheKeyOrUnitIdentifiers) {
    ads.load_interstitial(kInter);  // before initialize
    ads.show_rewarded(kVideo);
    ads.pump(0.0);
    // start() asserts that "initialized" is the sole event, so the failures recorded so far have
    // to go first.
    events.clear();
    start();
    ads.set_key(kKey);  // too late
    ads.load_banner(kBanner);
    ads.show_banner(kBanner);
    ads.load_interstitial(kInter);
    ads.load_rewarded(kVideo);
    ads.load_rewarded(kVideo);  // already loading
    ads.pump(0.5);
    ads.show_rewarded(kVideo);
    // Both ads became ready at 0.5, so this show is refused because the rewarded one is open.
    ads.show_interstitial(kInter);
    ads.pump(4.0);
    set_offline(true);
    ads.load_interstitial(kInter);
    ads.pump(5.0);
    // Without a captured line the loop below would pass without checking anything.
    ASSERT_FALSE(log::captured().empty());
    for (const log::Line& line : log::captured())
        for (const std::string& secret : {kKey, kBanner, kInter, kVideo})
            EXPECT_EQ(line.text.find(secret), std::string::npos) << line.text;
}

}  // namespace
}  // namespace engine
