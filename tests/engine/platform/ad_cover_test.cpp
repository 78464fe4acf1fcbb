// The local ad service's cover: shown over everything exactly while an ad shows, across scene loads.
#include "engine/platform/ad_cover.h"

#include "engine/core/object.h"
#include "engine/platform/ads.h"
#include "engine/platform/system.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "support/world_fixture.h"

namespace {

// Drives a real local ad service and the cover built over it in the same test world. Two clocks
// are involved: the service moves only when a test passes it a time through pump, and the cover is
// checked after a world step.
class AdCoverTest : public test::WorldTest {
protected:
    // The pump at time 0 completes initialization, so the loads that follow are accepted instead
    // of failing as made too early.
    void SetUp() override {
        WorldTest::SetUp();
        engine::set_offline(false);
        ads.set_key("k");
        ads.set_consent(true);
        ads.initialize([] {});
        ads.pump(0.0);
        cover = &engine::AdCover::create(*world, ads);
    }
    engine::Object* panel() const { return cover->panel(); }

    engine::LocalAdService ads;
    engine::AdCover* cover = nullptr;
};

TEST_F(AdCoverTest, CoversTheScreenOnlyWhileAnAdShows) {
    ASSERT_TRUE(load(R"({"objects": [{"name": "Level"}]})"));
    step();
    ASSERT_NE(panel(), nullptr);
    EXPECT_FALSE(panel()->active_in_hierarchy());

    // Requested at time 0 and pumped at 1.0, past the default load delay of 0.5, so the ad is
    // ready to show.
    ads.load_rewarded("video");
    ads.pump(1.0);
    ASSERT_TRUE(ads.is_rewarded_ready("video"));
    ads.show_rewarded("video");
    step();
    EXPECT_TRUE(panel()->active_in_hierarchy());
    auto* canvas = panel()->get_component<engine::Canvas>();
    ASSERT_NE(canvas, nullptr);
    EXPECT_GT(canvas->sort_order, 1000) << "drawn over every game canvas";
    auto* text = world->find("AdCoverText")->get_component<engine::Text>();
    EXPECT_EQ(text->text, "ADVERTISEMENT");

    // A scene load while it shows leaves the cover in place.
    ASSERT_TRUE(load(R"({"objects": [{"name": "Other"}]})"));
    step();
    ASSERT_NE(panel(), nullptr);
    EXPECT_TRUE(panel()->active_in_hierarchy());

    // Shown at 1.0 with the default duration of 3.0, the ad ends at 4.0, which a pump to 10.0
    // passes.
    ads.pump(10.0);
    ASSERT_FALSE(ads.showing());
    step();
    EXPECT_FALSE(panel()->active_in_hierarchy());
}

}  // namespace
