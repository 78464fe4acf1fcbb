// The prefab's HUD in the real levels: what every level shares, played through the buttons as a
// player (or a replay) presses them.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/anim/animator.h"
#include "engine/audio/source.h"
#include "engine/core/transform.h"
#include "engine/core/log.h"
#include "engine/ui/controls.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using level_test::LevelRun;

struct Place {
    const char* scene;
    int level, checkpoint;
};

class PrefabInLevels : public LevelRun, public testing::WithParamInterface<Place> {
protected:
    void arrive() { arrive_at(GetParam().scene, GetParam().level, GetParam().checkpoint, 4.0f); }
};

// Without a candle, opening and closing the inventory leaves the candle button hidden.
TEST_P(PrefabInLevels, ClosingTheInventoryWithoutACandleKeepsTheCandleButtonHidden) {
    arrive();
    ASSERT_FALSE(shown("boton-vela")) << "no candle at the start";
    ASSERT_TRUE(shown("boton-inventario"));
    click("boton-inventario");
    step(2);
    ASSERT_TRUE(shown("panel"));
    click("boton-inventario");
    step(2);
    EXPECT_FALSE(shown("panel"));
    EXPECT_FALSE(shown("boton-vela"));
}

// The swipe prompt serves both the grab (swipe left) and the bonnet (swipe up, replayed through "raiz"
// after a wrong swipe): each state it is sent is there, and the swipe states show its words.
TEST_P(PrefabInLevels, TheSwipePromptHasTheGrabsAndTheBonnetsStates) {
    arrive();
    auto& prompt = comp<engine::Animator>("swipe");
    EXPECT_FALSE(shown("swipe-texto"));
    for (const char* state : {"left", "raiz", "Up", "oculto"}) {
        engine::log::clear_captured();
        prompt.play(state, 0, 0.0f);
        step(2);
        EXPECT_TRUE(prompt.get_current_state_info(0).is_name(state)) << state;
        for (const auto& l : engine::log::captured())
            EXPECT_LT(l.level, engine::log::Level::warn) << state << ": " << l.text;
        const std::string s = state;
        if (s == "left" || s == "Up") { EXPECT_TRUE(shown("swipe-texto")) << state << " shows the words"; }
        get("swipe-texto").set_active(false);
    }
}

INSTANTIATE_TEST_SUITE_P(Levels, PrefabInLevels,
                         testing::Values(Place{"nivel-1", 1, 1}, Place{"nivel-3", 3, 4}, Place{"nivel-3", 3, 5}),
                         [](const auto& info) {
                             return std::string(info.param.scene).substr(6) + "_checkpoint_" +
                                    std::to_string(info.param.checkpoint);
                         });

// ---- music ------------------------------------------------------------------------------------------

class LevelMusic : public LevelRun {
protected:
    void arrive(const char* scene, int level, int checkpoint) { arrive_at(scene, level, checkpoint, 4.0f); }
    // What a listener hears of a source: nothing while it is off or silent.
    float heard(const std::string& id) const {
        if (!shown(id)) return 0.0f;
        const auto& s = comp<engine::AudioSource>(id);
        return s.is_playing() ? s.volume() : 0.0f;
    }
    void go_to(const std::string& marker, float seconds) {
        get("player").transform().set_position(get(marker).transform().position());
        run_for(seconds);
    }
};

// The road's music plays outside; in the house its own, quieter one takes over, and outside again
// the road's comes back.
TEST_F(LevelMusic, LevelOneHasTheRoadsMusicOutsideAndTheHousesInside) {
    arrive("nivel-1", 1, 1);
    EXPECT_NEAR(heard("musica-carretera"), 0.2f, 0.01f);
    EXPECT_EQ(heard("musica-casa"), 0.0f);
    EXPECT_TRUE(comp<engine::AudioSource>("ambiente-lluvia").is_playing()) << "the ambience stays";
    go_to("ruta-hall", 8.0f);
    EXPECT_NEAR(heard("musica-casa"), 0.12f, 0.01f);
    EXPECT_EQ(heard("musica-carretera"), 0.0f) << "the road's faded out and off";
    go_to("ruta-camino-5", 8.0f);
    EXPECT_NEAR(heard("musica-carretera"), 0.2f, 0.01f);
    EXPECT_EQ(heard("musica-casa"), 0.0f);
}

// Level 3: the station's music from the start, gone once the player is far down the road.
TEST_F(LevelMusic, LevelThreeHasTheStationsMusic) {
    arrive("nivel-3", 3, 4);
    run_for(4.0f);
    EXPECT_NEAR(heard("musica-gasolinera"), 0.16f, 0.01f);
    EXPECT_TRUE(comp<engine::AudioSource>("ambiente-0").is_playing()) << "the ambience stays";
    go_to("reaparecer-6", 8.0f);
    EXPECT_EQ(heard("musica-gasolinera"), 0.0f);
}

}  // namespace
