#pragma once
// The world's navigation: its mesh (made at every scene load from the static colliders, or read
// from the scene's bake when that was made from the same inputs) and the agents it steers in the
// navigation phase of each frame.
#include "engine/core/ref.h"
#include "engine/core/system.h"
#include "engine/nav/nav_mesh.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

class NavMeshAgent;

class NavSystem : public System {
public:
    explicit NavSystem(World& w);
    ~NavSystem() override;

    // nullptr while the world has no mesh.
    NavMeshData* mesh() const { return mesh_.get(); }
    // Changes with every build or clear.
    std::uint64_t mesh_version() const { return version_; }
    // The settings of the last build (or of the scene's "navigation" block).
    const NavMeshSettings& settings() const { return settings_; }

    bool build(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const std::vector<int>& areas,
               const NavMeshSettings& settings, const std::vector<NavSolid>& solids = {});
    bool build_from_scene(const NavMeshSettings& settings);
    void clear();

    // Whether a scene load may take its mesh from a bake (on by default; the baking tool builds).
    void use_bakes(bool on) { use_bakes_ = on; }
    // The last scene load's mesh came from a bake.
    bool mesh_from_bake() const { return from_bake_; }
    // nav_input_hash() of what the last scene load read (0 before any).
    std::uint64_t scene_input_hash() const { return input_hash_; }

    void navigation(float dt) override;
    void scene_loading(Scene& s) override;
    void scene_loaded(Scene& s) override;
    // Between a scene's objects waking and its mesh being built from them.
    bool scene_mesh_pending() const { return scene_mesh_pending_; }

    void add_agent(NavMeshAgent& a);
    void remove_agent(NavMeshAgent& a);

private:
    void notify_agents();
    bool build_from(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const std::vector<int>& areas,
                    const std::vector<NavSolid>& solids, const NavMeshSettings& settings);
    bool load_bake(const Scene& s, const NavMeshSettings& settings);

    std::unique_ptr<NavMeshData> mesh_;
    NavMeshSettings settings_;
    std::uint64_t version_ = 0;
    std::uint64_t input_hash_ = 0;
    bool use_bakes_ = true;
    bool from_bake_ = false;
    bool scene_mesh_pending_ = false;
    std::vector<Ref<NavMeshAgent>> agents_;
};

// The triangles (world space) of the world's active colliders marked navigation_static, with each
// triangle's navigation area; the closed shapes among them are listed as solids.
void gather_navigation_triangles(World& w, std::vector<Vec3>& vertices, std::vector<int>& indices,
                                 std::vector<int>& areas, std::vector<NavSolid>& solids);

}  // namespace engine
