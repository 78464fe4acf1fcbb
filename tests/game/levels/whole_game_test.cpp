// The whole game in one run: NEW GAME in the menu, the three levels one after the other, and back to
// the menu at the end. Each level's script is its own file under replays/ (nivel-1.replay,
// nivel-2.replay, nivel-3.replay), written in relative times so they chain; the run reads them when it
// starts.

#include "level_run.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using level_test::LevelRun;
using level_test::replay_file;

class WholeGame : public LevelRun {};

TEST_F(WholeGame, FromNewGameThroughTheThreeLevelsBackToTheMenu) {
    const std::string menu = R"(
0.5  click-text "ACCEPT"
1.5  click-text "PLAY"
2.0  click-text "NEW GAME"
+0.1 wait-scene Cargando-1 5
)";
    const std::string script = menu + replay_file("nivel-1.replay") + replay_file("nivel-2.replay") +
                               replay_file("nivel-3.replay") + "+0.5 quit\n";
    const int code = play("menu", script, 1200.0f);
    ASSERT_EQ(code, 0) << replay_errors();
    EXPECT_EQ(scene(), "menu");
    EXPECT_EQ(kv().get_int("escena"), 3) << "the last level played";
    EXPECT_EQ(kv().get_int("juego"), 6) << "the checkpoint where the car stopped";
    int interstitials = 0;
    for (const auto& l : engine::log::captured())
        if (l.text.find("ads: showing interstitial ad") != std::string::npos) ++interstitials;
    EXPECT_EQ(interstitials, 1) << "the end screen's, on the way back to the menu";
    // The developer's lines are written on the way, but below what a player's log shows (info, by
    // default); the level ends fade the ambience that plays and leave the music zones already
    // switched off alone.
    const engine::log::Level shown = engine::log::Level::info;
    for (const char* line : {"Cambiar", "abriendo1", "Patrullando", "ReposandoRelampago", "inicioEvento", "golpeoPuerta"}) {
        EXPECT_TRUE(engine::log::contains(line)) << line << ": the run never came by it";
        EXPECT_FALSE(engine::log::contains(line, shown)) << line;
    }
    EXPECT_FALSE(engine::log::contains("not started", shown));
}

}  // namespace
