// nivel-2 at the back door as a player who does not know the script comes to it: out of the wreck on
// the level's own route, or back at the checkpoint by a load or a revive, there is time to get into
// the back room's wardrobe before the Doctor strikes, on every difficulty.
#include "nivel2_fixture.h"

#include "ads/hints.h"
#include "enemies/doctor.h"
#include "enemies/fatality.h"
#include "enemies/game_over.h"
#include "engine/core/random.h"
#include "engine/input/replay.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "player/pointer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using levels_test::Nivel2;

// The level-2 replay from its start up to the checkpoint at the back door, with the seed swapped.
std::string up_to_the_back_door(const std::filesystem::path& assets, int seed) {
    std::ifstream in(assets.parent_path() / "tests" / "game" / "levels" / "replays" / "nivel-2.replay");
    std::string line, out;
    while (std::getline(in, line)) {
        if (line.find(" seed ") != std::string::npos) line = "+0 seed " + std::to_string(seed);
        out += line + "\n";
        if (line.find("expect-text \"SAVING...\"") != std::string::npos) return out;
    }
    return {};
}

// However the player comes to the back door (from the wreck on the level's route, by a load of the
// checkpoint, revived there, or the level restarted after the revive was refused), and however long
// they take outside to find the door, they open it, take a step in and stand. A player who walks on to
// the wardrobe needs a few seconds: the Doctor must not be on them in that time, whatever its round
// and the difficulty.
TEST_F(Nivel2, AtTheBackDoorThereIsTimeToHide) {
    constexpr float kStandStill = 12.0f;
    enum How { from_the_wreck, loaded, revived, restarted };
    const char* const names[] = {"from the wreck", "loaded", "revived", "restarted"};
    for (How how : {from_the_wreck, loaded, revived, restarted}) {
        for (float outside : {1.0f, 45.0f}) {
            if (how == from_the_wreck && outside > 1.0f) continue;  // the walk from the wreck takes its own time
            for (int difficulty : {0, 1, 2}) {
                for (int seed : {1, 2, 3}) {
                    SCOPED_TRACE(std::string(names[how]) + ", " + std::to_string(int(outside)) + " s outside, difficulty " +
                                 std::to_string(difficulty) + ", seed " + std::to_string(seed));
                    world.reset();
                    world = std::make_unique<engine::World>();
                    game::SaveLoad::reset_defaults();
                    kv().set_int("dificultad", difficulty);
                    engine::Random::seed(seed);
                    std::string route;
                    if (how == from_the_wreck) {
                        ASSERT_TRUE(enter(1));
                        route = up_to_the_back_door(world->assets(), seed);
                        ASSERT_FALSE(route.empty());
                    } else {
                        ASSERT_TRUE(enter(2));
                        run_for(1.0f);
                    }
                    if (how == revived) {
                        auto& dead = comp<game::ManageDead>("control-muerte");
                        ASSERT_EQ(dead.id, 2);
                        dead.Check();
                        ASSERT_GE(until([&] { return dead.revividos > 0; }, 10.0f), 0.0f) << "never revived";
                        run_for(1.0f);
                    }
                    if (how == restarted) {  // the lethal hit, the revive's offer refused
                        auto* dead = &comp<game::ManageDead>("control-muerte");
                        comp<game::Kill>("doctor").Killer();
                        ASSERT_GE(until([&] { return shown("anuncio-panel"); }, 5.0f), 0.0f) << "the revive is not offered";
                        click("anuncio-cerrar");
                        ASSERT_GE(until([&] { return dead->reinicios > 0; }, 2.0f), 0.0f) << "no restart";
                        ASSERT_GE(until([&] {
                            engine::Object* o = find("control-muerte");
                            auto* now = o ? o->get_component<game::ManageDead>() : nullptr;
                            return now && now != dead && now->reinicios == 0;
                        }, 10.0f), 0.0f) << "the level did not start again";
                        run_for(1.0f);
                    }
                    if (how != from_the_wreck) run_for(outside);
                    auto script = engine::parse_replay(route + in_by_the_back_door);
                    ASSERT_TRUE(script.ok()) << script.error;
                    auto& replay = world->system<engine::ReplayPlayer>();
                    replay.play(std::move(script));
                    until([&] { return replay.finished() || world->quit_requested(); }, 200.0f);
                    ASSERT_TRUE(replay.finished()) << "the route did not reach the back door";
                    ASSERT_FALSE(world->quit_requested()) << "the replay failed: exit code " << world->exit_code();
                    ASSERT_EQ(game::SaveLoad::juego, 2) << "checkpoint 2 was not reached";

                    auto& doc = comp<game::Doctor>("doctor");
                    const float came_in = damage();
                    bool struck = false, attacking = false;
                    until([&] {
                        attacking = attacking || doc.running_count("Atacar") > 0;
                        struck = struck || damage() > came_in + 0.01f;
                        return struck;
                    }, kStandStill);
                    EXPECT_FALSE(attacking) << "the Doctor was on the player inside the door";
                    EXPECT_FALSE(struck) << "struck within " << kStandStill << " s of coming in";
                    // and the hint, asked there, says where to hide
                    comp<game::MisionManage>("misiones").VerPublicidad();
                    step(1);
                    EXPECT_NE(text("pista-texto").find("THIS ROOM'S WARDROBE"), std::string::npos) << text("pista-texto");
                }
            }
        }
    }
}

}  // namespace

namespace {

using levels_test::Nivel2;

// Inside the back door, the arrow to the wardrobe with the wardrobe at the screen's right edge, at its left edge, and in the
// middle: its distance label is wholly on the screen each time.
TEST_F(Nivel2, TheArrowsDistanceLabelStaysOnTheScreen) {
    ASSERT_TRUE(enter(2));
    run_for(1.5f);
    auto script = engine::parse_replay(in_by_the_back_door);
    ASSERT_TRUE(script.ok()) << script.error;
    auto& replay = world->system<engine::ReplayPlayer>();
    replay.play(std::move(script));
    until([&] { return replay.finished(); }, 30.0f);
    ASSERT_TRUE(replay.finished());
    auto& arrow = comp<game::pointer>("pista-flecha");
    ASSERT_EQ(arrow.target.get(), find("ropero-flecha"));
    engine::Camera* c = get("camara").get_component<engine::Camera>();
    const float W = arrow.xCenter * 2.0f, H = arrow.yCenter * 2.0f;
    ASSERT_GT(W, 0.0f);
    for (float where : {0.995f, 0.005f, 0.5f}) {
        SCOPED_TRACE(where);
        // Turn until the wardrobe's marker projects at `where` across the screen.
        face("ropero-flecha", true);
        step(2);
        for (int i = 0; i < 400; ++i) {
            float x = c->world_to_viewport_point(get("ropero-flecha").transform().position()).x;
            if (std::fabs(x - where) < 0.003f) break;
            view().xAngle += (x - where) * 20.0f;
            step(1);
        }
        step(2);
        engine::Vec3 v = c->world_to_viewport_point(get("ropero-flecha").transform().position());
        ASSERT_NEAR(v.x, where, 0.01f) << "could not turn the wardrobe to the edge";
        ASSERT_TRUE(shown("pista-distancia"));
        const auto& label = comp<engine::Text>("pista-distancia");
        const engine::Vec3 p = get("pista-distancia").transform().position();
        const float hw = label.preferred_width() * 0.5f;
        EXPECT_GE(p.x - hw, 0.0f) << label.text << " runs off the left edge";
        EXPECT_LE(p.x + hw, W) << label.text << " runs off the right edge";
        EXPECT_GE(p.y, 0.0f);
        EXPECT_LE(p.y, H);
        if (where == 0.5f) EXPECT_NEAR(p.x, W * 0.5f, 2.0f) << "away from the edges it stays under the arrow";
    }
}

}  // namespace
