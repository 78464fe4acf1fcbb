// The story's smaller pieces as the levels place them: each is looked for in its level and made to
// do its thing there, wired to what it needs.
#include "level_run.h"

#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/anim/animator.h"
#include "player/look_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

class Placements : public level_test::LevelRun {
protected:
    void arrive(const char* scene, int level, int checkpoint, int idioma = 0) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", level);
        kv().set_int("juego", checkpoint);
        kv().set_int("tutorial", 1);
        kv().set_int("idioma", idioma);
        kv().save();
        ASSERT_TRUE(open(scene));
        run_for(3.0f);
    }
    // The player stood at (x, z) on the ground of the level, looking along yaw and pitch.
    void stand(float x, float y, float z, float yaw, float pitch = 0.0f) {
        get("player").transform().set_position({x, y, z});
        auto& view = comp<game::cam>("camara");
        view.xAngle = yaw;
        view.yAngle = pitch;
    }
    std::string state(const std::string& id) { return comp<engine::Animator>(id).get_current_state_info(0).name; }
};

constexpr float G = 27.6f;  // the valley's ground

// Level 2's note by the back door tells, in the player's language, where to hide; looking away puts
// the paper away again.
TEST_F(Placements, LevelTwosTipNoteShowsWhileLookedAt) {
    arrive("nivel-2", 2, 2, 3);  // Portuguese
    stand(53.6f, G, 161.4f, 180.0f, 5.0f);
    run_for(1.0f);
    EXPECT_EQ(text("hoja-consejo-txt"), "ESCONDA-SE NO ARMÁRIO SE O DOUTOR ESTIVER PERTO.\nSAIA SÓ QUANDO ELE TIVER IDO.");
    stand(53.6f, G, 161.4f, 0.0f, 5.0f);
    run_for(1.0f);
    EXPECT_EQ(state("papel-consejo"), "off");
}

}  // namespace
