// Bakes the navigation meshes of scenes: each scene is loaded as a new game loads it and the mesh
// built at its load is written to OUT/navmesh/SCENE.nav, under the hash of what it was built from.
//   candlelight_navbake OUT SCENE...
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/world.h"
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_system.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "shell/save_state.h"

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    using namespace engine;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT SCENE...\n", argv[0]);
        return 2;
    }
    log::set_console(false);
    const std::filesystem::path out = argv[1];
    int failed = 0;
    for (int i = 2; i < argc; ++i) {
        Store store(":memory:");
        Store::set_current(&store);
        game::SaveLoad::reset_defaults();
        Random::seed(1);
        std::vector<NavBakeEntry> entries;
        {
            World world;
            NavSystem& nav = world.system<NavSystem>();
            nav.use_bakes(false);
            if (world.scenes().load_scene_now(argv[i])) {
                NavBakeEntry e;
                e.hash = nav.scene_input_hash();
                if (const NavMeshData* m = nav.mesh()) e.data.assign(m->detour_data().begin(), m->detour_data().end());
                entries.push_back(std::move(e));
            } else {
                std::fprintf(stderr, "navbake: scene %s does not load\n", argv[i]);
                ++failed;
            }
        }
        Store::set_current(nullptr);
        if (!write_nav_bake(out / nav_bake_path(argv[i]), entries)) ++failed;
    }
    return failed ? 1 : 0;
}
