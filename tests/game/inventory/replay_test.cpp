// The items room played from a replay script, as in the window: the inventory opened with its
// button, a candle taken with E and lit with the candle button.
#include "engine/core/time.h"
#include "engine/input/replay.h"
#include "items_fixture.h"

#include <sstream>

namespace {

using test::ItemsTest;

// Plays a timed script of clicks and keys through the ReplayPlayer system, so the whole path from
// input to inventory is exercised rather than the handlers alone. A test hands play() its lines,
// then steps the world itself and watches the panel, since play() only parses and queues.
class ItemsReplay : public ItemsTest {
protected:
    void play(std::initializer_list<std::pair<float, const char*>> lines) {
        // Script times count from the call: with the clock at 2.0, a line given at 0.2 is written
        // as 2.2.
        float now = engine::Time::unscaled_time();
        std::ostringstream s;
        for (auto& [at, cmd] : lines) s << (now + at) << " " << cmd << "\n";
        engine::ReplayScript script = engine::parse_replay(s.str());
        ASSERT_TRUE(script.ok()) << script.error;
        world->system<engine::ReplayPlayer>().play(std::move(script));
    }
};

TEST_F(ItemsReplay, OpenTheInventoryTakeACandleAndLightIt) {
    bool opened = false, listed = false;
    play({{0.2f, "click-text \"INVENTORY\""},
          {0.7f, "click-text \"INVENTORY\""},
          {1.0f, "key-down e"},
          {1.1f, "key-up e"},
          {3.0f, "click-text \"INVENTORY\""},
          {3.5f, "click-text \"INVENTORY\""},
          {4.0f, "click-text \"CANDLE\""}});
    // 480 steps make eight seconds at 60 a second, twice the last script time of 4.0.
    for (int k = 0; k < 60 * 8; ++k) {
        step();
        // Both flags latch, because the panel is closed again by the end and a final check could
        // not see it.
        opened = opened || panel->active_self();
        listed = listed || (panel->active_self() && find("IconoCandle")->active_self());
    }
    EXPECT_TRUE(world->system<engine::ReplayPlayer>().finished());
    EXPECT_FALSE(engine::log::contains("replay", engine::log::Level::error)) << "every line found what it clicked";
    EXPECT_TRUE(opened);
    EXPECT_TRUE(listed) << "the candle was in the panel";
    EXPECT_EQ(item("VelaEstante"), nullptr) << "taken from the shelf";
    EXPECT_TRUE(ctl->velaOn);
    EXPECT_TRUE(find("LlamaVela")->active_self());
    engine::Light* l = find("LlamaVela")->get_component<engine::Light>();
    EXPECT_GT(l->intensity, 1.5f) << "the flame lights the room";
    EXPECT_FALSE(panel->active_self());
}

}  // namespace
