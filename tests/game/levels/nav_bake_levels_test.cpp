// The navigation meshes the build bakes for the shipped scenes: each scene with a mesh takes its
// bake at load, at the checkpoints a player arrives at, and the baked mesh is the one its load builds.
#include "../shell_flow/flow_fixture.h"

#include "engine/nav/nav_system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

class LevelBakes : public flow_test::FlowTest {
protected:
    // A new game's world at `checkpoint` with the scene loaded; its mesh's bytes (empty: none).
    std::vector<std::uint8_t> load(const std::string& scene, bool bakes, int checkpoint = 0) {
        world.reset();
        use_store(":memory:");
        game::SaveLoad::reset_defaults();
        kv().set_int("juego", checkpoint);
        world = std::make_unique<engine::World>();
        nav().use_bakes(bakes);
        EXPECT_TRUE(open(scene)) << scene;
        const engine::NavMeshData* m = nav().mesh();
        return m ? std::vector<std::uint8_t>(m->detour_data().begin(), m->detour_data().end())
                 : std::vector<std::uint8_t>{};
    }
    engine::NavSystem& nav() { return world->system<engine::NavSystem>(); }
};

TEST_F(LevelBakes, EverySceneWithAMeshTakesItsBakeAndItIsTheBuiltMesh) {
    std::vector<std::string> scenes;
    for (auto& e : std::filesystem::directory_iterator(world->assets() / "scenes"))
        if (e.path().extension() == ".json") scenes.push_back(e.path().stem().string());
    std::sort(scenes.begin(), scenes.end());
    int with_mesh = 0;
    for (const std::string& s : scenes) {
        const auto built = load(s, false);
        if (built.empty()) continue;
        ++with_mesh;
        EXPECT_EQ(load(s, true) == built, true) << s << ": the bake is not the mesh its load builds";
        EXPECT_TRUE(nav().mesh_from_bake()) << s << ": no bake for this geometry in the build";
    }
    EXPECT_GE(with_mesh, 3) << "the levels with enemies have meshes";
}

TEST_F(LevelBakes, TheLevelsTakeTheirBakeAtEveryCheckpoint) {
    const std::pair<const char*, int> places[] = {{"nivel-2", 2}, {"nivel-2", 3}, {"nivel-3", 3}, {"nivel-3", 5}};
    for (auto [scene, checkpoint] : places) {
        EXPECT_FALSE(load(scene, true, checkpoint).empty()) << scene << " at " << checkpoint;
        EXPECT_TRUE(nav().mesh_from_bake()) << scene << " at " << checkpoint;
    }
}

}  // namespace
