// The prefab's HUD in the real levels: what every level shares, played through the buttons as a
// player (or a replay) presses them.
#include "level_run.h"

#include "engine/core/object.h"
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
    void arrive() {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", GetParam().level);
        kv().set_int("juego", GetParam().checkpoint);
        kv().set_int("tutorial", 1);
        kv().save();
        ASSERT_TRUE(open(GetParam().scene));
        run_for(4.0f);
    }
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

INSTANTIATE_TEST_SUITE_P(Levels, PrefabInLevels,
                         testing::Values(Place{"nivel-1", 1, 1}, Place{"nivel-3", 3, 4}, Place{"nivel-3", 3, 5}),
                         [](const auto& info) {
                             return std::string(info.param.scene).substr(6) + "_checkpoint_" +
                                    std::to_string(info.param.checkpoint);
                         });

}  // namespace
