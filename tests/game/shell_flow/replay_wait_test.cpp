// A replay that waits on the real menu and loading screens instead of guessing their times.
#include "flow_fixture.h"

#include "engine/input/replay.h"

#include <gtest/gtest.h>

namespace {

using flow_test::FlowTest;

class ReplayWait : public FlowTest {
protected:
    // Plays the script from the menu; the exit code once it quit (or -1 when it never did).
    int play(const char* script, float max_seconds) {
        auto parsed = engine::parse_replay(script);
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        EXPECT_TRUE(open("menu"));
        world->system<engine::ReplayPlayer>().play(std::move(parsed));
        int frames = static_cast<int>(max_seconds * 60.0f);
        for (int i = 0; i < frames && !world->quit_requested(); ++i) step(1);
        return world->quit_requested() ? world->exit_code() : -1;
    }
};

TEST_F(ReplayWait, WaitsForTheMenuTextsAndTheLoadingIntoTheFirstLevel) {
    const char* script = R"(
+0   wait-text "ACCEPT" 5
+0.2 click-text "ACCEPT"
+0   wait-text "PLAY" 5
+0.2 click-text "PLAY"
+0   wait-text "NEW GAME" 5
+0.2 click-text "NEW GAME"
+0   wait-scene Cargando-1 5
+0   wait-scene nivel-1 30
+0   expect-scene nivel-1
+0.5 quit
)";
    EXPECT_EQ(play(script, 40.0f), 0);
    EXPECT_EQ(scene(), "nivel-1");
    EXPECT_FALSE(engine::log::contains("failed", engine::log::Level::error));
}

TEST_F(ReplayWait, AMenuTextThatNeverShowsEndsTheRunWithCodeThree) {
    EXPECT_EQ(play("+0 wait-text \"ACCEPT\" 5\n+0.2 click-text \"ACCEPT\"\n+0 wait-text \"NO SUCH BUTTON\" 1\n+0 quit", 10.0f), 3);
    EXPECT_TRUE(engine::log::contains("showed \"NO SUCH BUTTON\" within 1.00 s", engine::log::Level::error));
    EXPECT_EQ(scene(), "menu");
}

}  // namespace
