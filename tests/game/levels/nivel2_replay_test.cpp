// nivel-2 played by its replay (tools/levels/nivel2.replay) from Cargando-2 to Cargando-3, headless with
// a fixed seed: the script walks, looks, taps and waits for texts as a player would.
#include "nivel2_fixture.h"

#include "engine/input/replay.h"
#include "enemies/doctor.h"
#include "items/door.h"
#include "engine/physics/physics.h"
#include "items/tool_scenes.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace {

using levels_test::Nivel2;

std::string read_file(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST_F(Nivel2, TheReplayPlaysTheLevelFromItsLoadingSceneToTheNext) {
    kv().set_int("concentimiento", 1);
    kv().set_int("escena", 2);
    kv().set_int("juego", 1);
    game::SaveLoad::juego = 1;
    game::SaveLoad::nivel = 2;
    auto script = engine::load_replay_file(world->assets().parent_path() / "tools" / "levels" / "nivel2.replay");
    ASSERT_TRUE(script.ok()) << script.error;
    ASSERT_TRUE(open("Cargando-2"));
    auto& player = world->system<engine::ReplayPlayer>();
    player.play(std::move(script));
    int frames = 0;
    std::size_t last = 0;
    for (; frames < 60 * 1200 && !world->quit_requested() && !player.finished(); ++frames) {
        step(1);
        if (player.commands_run() != last && find("madera")) {
            last = player.commands_run();
            if (last >= 94 && last <= 103) {
                engine::Vec3 f = get("camara").transform().forward(), e = get("camara").transform().position();
                engine::RaycastHit hit;
                bool hay = engine::Physics::raycast(e, f, hit, 1.5f, comp<game::controlador>("player").layerPickUp);
                std::printf("cmd %zu cantidad=%d fwd %.2f %.2f %.2f eye %.2f %.2f %.2f hit=%s usar=%d\n", last, comp<game::BreakWood>("madera").Cantidad,
                            f.x, f.y, f.z, e.x, e.y, e.z, hay && hit.object ? hit.object->scene_id().c_str() : "-", shown("usar-hacha"));
            }
        }
    }
    for (const auto& l : engine::log::captured())
        if (l.level >= engine::log::Level::warn) std::printf("log %d: %s\n", static_cast<int>(l.level), l.text.c_str());
    if (find("player")) {
        engine::Vec3 p = at();
        std::printf("stopped at frame %d, command %zu, player %.2f %.2f %.2f, scene %s\n", frames, player.commands_run(),
                    p.x, p.y, p.z, scene().c_str());
    }
    EXPECT_FALSE(world->quit_requested() && world->exit_code() != 0) << "exit code " << world->exit_code();
    EXPECT_TRUE(player.finished());
}

}  // namespace
