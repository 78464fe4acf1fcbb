// The rain on the screen leaves under every roof of the levels (the house, the porch, the woodshed,
// the cellar's hut, the barn, the station and its canopy) and comes back in the open; going from one
// roof straight under the next keeps it off.
#include "../levels/level_run.h"

#include "story/overlays.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr float kGround = 27.6f;

class RainShelter : public level_test::LevelRun {
protected:
    void arrive(const char* scene, int level, int checkpoint) { arrive_at(scene, level, checkpoint, 4.0f); }
    float rain() const { return comp<game::TextureVideo>("lluvia").alpha(); }
    void stand(float x, float y, float z) {
        get("player").transform().set_position({x, y, z});
        run_for(3.0f);
    }
};

struct Spot {
    const char* where;
    float x, y, z;
    bool roofed;
};

TEST_F(RainShelter, TheRainLeavesTheScreenUnderEveryRoofAndComesBackOutside) {
    struct Level {
        const char* scene;
        int level, checkpoint;
        std::vector<Spot> walk;  // in this order
    };
    const float g = kGround + 0.15f;
    const std::vector<Level> levels = {
        {"nivel-1", 1, 1, {{"the track", 20.0f, g, 300.0f, false},
                          {"the porch", 59.0f, g + 0.1f, 173.6f, true},
                          {"the hall, in from the porch", 59.0f, g + 0.1f, 170.5f, true},
                          {"back on the porch", 59.0f, g + 0.1f, 173.6f, true},
                          {"the yard", 66.0f, g, 176.5f, false},
                          {"the woodshed", 72.5f, g, 176.5f, true},
                          {"the yard again", 66.0f, g, 176.5f, false}}},
        {"nivel-2", 2, 2, {{"the yard", 66.0f, g, 156.0f, false},
                          {"the cellar's hut", 70.0f, g + 0.05f, 152.0f, true},
                          {"the barn", 127.0f, g + 0.05f, 100.0f, true},
                          {"the barn yard", 139.6f, g + 0.6f, 85.2f, false}}},
        {"nivel-3", 3, 4, {{"the forecourt", -8.0f, g, 30.0f, false},
                          {"under the canopy", -1.0f, g, 15.0f, true},
                          {"the station", 12.0f, g + 0.05f, 17.0f, true},
                          {"the road", -8.0f, g, 40.0f, false}}},
    };
    for (const Level& l : levels) {
        SCOPED_TRACE(l.scene);
        fresh_world();
        arrive(l.scene, l.level, l.checkpoint);
        for (const Spot& s : l.walk) {
            SCOPED_TRACE(s.where);
            stand(s.x, s.y, s.z);
            if (s.roofed) {
                EXPECT_LT(rain(), 0.05f) << "no rain on the screen under a roof";
            } else {
                EXPECT_GT(rain(), 0.5f) << "rain on the screen in the open";
            }
        }
    }
}

}  // namespace
