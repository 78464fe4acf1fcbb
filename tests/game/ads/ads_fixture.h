#pragma once
// A headless world whose ad manager talks to an offline ad service of the test's own, pumped before
// every frame as the game's loop pumps its own; the store, the hub and the class-wide ad state fresh.
#include "ads/ad_manager.h"
#include "ads/hints.h"
#include "ads/reward_panel.h"
#include "ads/video_dialog.h"
#include "engine/core/time.h"
#include "engine/platform/ads.h"
#include "engine/platform/system.h"
#include "game/shell_flow/flow_fixture.h"
#include "shell/reward_hub.h"

#include <memory>
#include <string>
#include <vector>

namespace ads_test {

class AdsTest : public flow_test::FlowTest {
protected:
    void SetUp() override {
        engine::set_offline(false);
        game::ManageEvent::evento.reset();
        game::Publicidad::instacia.reset();
        game::RewardAd::reclamo = {};
        service = std::make_unique<engine::LocalAdService>();
        game::Publicidad::use_service(service.get());
        flow_test::FlowTest::SetUp();
    }
    void TearDown() override {
        flow_test::FlowTest::TearDown();
        game::Publicidad::use_service(nullptr);
        game::RewardAd::reclamo = {};
        engine::set_offline(false);
    }

    // Frames of dt, the service pumped before each one.
    void tick(int frames = 1, float dt = 1.0f / 60.0f) {
        for (int i = 0; i < frames; ++i) {
            service->pump(engine::Time::realtime_since_startup());
            step(1, dt);
        }
    }
    void tick_for(float seconds, float dt = 1.0f / 60.0f) { tick(static_cast<int>(seconds / dt + 0.5f), dt); }
    // Ticks until `done` holds or `seconds` pass; the real seconds it took, -1 if never.
    template <class F> double tick_until(F done, float seconds, float dt = 1.0f / 60.0f) {
        const double t0 = engine::Time::realtime_since_startup();
        for (int i = 0; i < static_cast<int>(seconds / dt + 0.5f); ++i) {
            tick(1, dt);
            if (done()) return engine::Time::realtime_since_startup() - t0;
        }
        return -1.0;
    }

    game::Publicidad* ads() const { return game::Publicidad::instacia.get(); }
    bool ready() const { return ads() && ads()->videoisReady() && ads()->intersticialIsReady(); }

    // The menu, the consent answered in it, the manager's ads loaded.
    void menu_with_ads_loaded() {
        ASSERT_TRUE(open("menu"));
        tick();
        click("priv-aceptar");
        ASSERT_GE(tick_until([&] { return ready(); }, 5.0f), 0.0) << "the manager loads its ads";
    }

    std::unique_ptr<engine::LocalAdService> service;
};

// Hears the hub's int events, as a consumer would.
struct HubEar {
    std::vector<int> paid, refused;
    int rewards = 0;
    game::HubSubscription a, b, c;
    explicit HubEar(const engine::Component& owner) {
        a.listen(&game::ManageEvent::RewardWithID, [this](int id) { paid.push_back(id); }, owner);
        b.listen(&game::ManageEvent::cancelRewardWithId, [this](int id) { refused.push_back(id); }, owner);
        c.listen(&game::ManageEvent::recompensar, [this] { ++rewards; }, owner);
    }
};

}  // namespace ads_test
