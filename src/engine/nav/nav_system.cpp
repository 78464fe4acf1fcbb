/*
 * Turns the level's collider triangles into the world's navigation mesh and steps the agents that
 * walk on it. On a scene load the triangles are gathered and hashed; a bake entry with the same
 * hash supplies the mesh, otherwise it is built from those triangles. Each replacement or clearing
 * of the mesh raises the version and then tells the registered agents, so they find the new state
 * already in place.
 */
#include "engine/nav/nav_system.h"

#include "engine/core/asset_roots.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/nav/nav_bake.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>

namespace engine {

namespace {
const RegisterSystem<NavSystem> registration(20);
}

NavSystem::NavSystem(World& w) : System(w) {}
NavSystem::~NavSystem() = default;

bool NavSystem::build(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const std::vector<int>& areas,
                      const NavMeshSettings& settings, const std::vector<NavSolid>& solids) {
    settings_ = settings;
    // A failed build leaves null here, so the previous mesh is gone even when this returns false.
    mesh_ = NavMeshData::build(vertices, indices, areas, settings, solids);
    ++version_;
    notify_agents();
    return mesh_ != nullptr;
}

bool NavSystem::build_from_scene(const NavMeshSettings& settings) {
    std::vector<Vec3> vertices;
    std::vector<int> indices, areas;
    std::vector<NavSolid> solids;
    gather_navigation_triangles(world(), vertices, indices, areas, solids);
    return build_from(vertices, indices, areas, solids, settings);
}

bool NavSystem::build_from(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                           const std::vector<int>& areas, const std::vector<NavSolid>& solids,
                           const NavMeshSettings& settings) {
    if (indices.empty()) {
        // clear() leaves the settings alone, so they are stored here for settings() to report even
        // without a mesh.
        settings_ = settings;
        clear();
        return false;
    }
    bool ok = build(vertices, indices, areas, settings, solids);
    if (ok) log::info("navmesh: {} polygons from {} triangles", mesh_->polygon_count(), indices.size() / 3);
    return ok;
}

bool NavSystem::load_bake(const Scene& s, const NavMeshSettings& settings) {
    if (!use_bakes_ || s.name().empty() || s.file().empty()) return false;
    const std::filesystem::path file = find_asset(world().assets(), nav_bake_path(s.name()));
    auto entries = read_nav_bake(file);
    if (!entries) return false;
    for (const NavBakeEntry& e : *entries) {
        // The hash covers the settings as well as the triangles, so changing either makes an entry
        // miss.
        if (e.hash != input_hash_) continue;
        std::unique_ptr<NavMeshData> mesh;
        // An entry without data stands for inputs that gave no mesh: null is installed and the
        // load still counts as a success, which spares a pointless build.
        if (!e.data.empty()) {
            mesh = NavMeshData::from_detour_data(e.data, settings);
            // No member has been touched yet, so the caller can still build as if no bake existed.
            if (!mesh) return false;  // logged; built instead
        }
        settings_ = settings;
        mesh_ = std::move(mesh);
        ++version_;
        notify_agents();
        log::info("navmesh: {} polygons from the bake", mesh_ ? mesh_->polygon_count() : 0);
        return true;
    }
    log::info("navmesh: the bake of \"{}\" was made from other geometry; building it", s.name());
    return false;
}

void NavSystem::clear() {
    mesh_.reset();
    ++version_;
    notify_agents();
}

void NavSystem::notify_agents() {
    // Iterates over a copy, so an agent may register or unregister from mesh_rebuilt() without
    // invalidating the loop.
    auto agents = agents_;
    for (auto& r : agents)
        if (NavMeshAgent* a = r.get()) a->mesh_rebuilt();
}

void NavSystem::scene_loading(Scene&) { scene_mesh_pending_ = true; }

void NavSystem::scene_loaded(Scene& s) {
    // Lowered before the mesh is made, so agents notified during the build no longer see it as
    // pending.
    scene_mesh_pending_ = false;
    const Json& settings = s.settings();
    NavMeshSettings ns;
    if (settings.is_object() && settings.contains("navigation")) ns = NavMeshSettings::from_json(settings["navigation"]);
    std::vector<Vec3> vertices;
    std::vector<int> indices, areas;
    std::vector<NavSolid> solids;
    gather_navigation_triangles(world(), vertices, indices, areas, solids);
    // Must precede load_bake(), which compares this member with the entries.
    input_hash_ = nav_input_hash(vertices, indices, areas, solids, ns);
    // Without triangles there is nothing to build, nor to read.
    from_bake_ = !indices.empty() && load_bake(s, ns);
    if (!from_bake_) build_from(vertices, indices, areas, solids, ns);
}

void NavSystem::add_agent(NavMeshAgent& a) {
    // A second entry would step the agent twice per frame.
    if (std::find(agents_.begin(), agents_.end(), &a) == agents_.end()) agents_.emplace_back(&a);
}

void NavSystem::remove_agent(NavMeshAgent& a) {
    std::erase_if(agents_, [&](const Ref<NavMeshAgent>& r) { return r.get() == &a || r.empty(); });
}

void NavSystem::navigation(float dt) {
    std::erase_if(agents_, [](const Ref<NavMeshAgent>& r) { return r.empty(); });
    // A snapshot: an agent's step never adds or removes agents, but keep it safe anyway.
    auto agents = agents_;
    for (auto& r : agents)
        if (NavMeshAgent* a = r.get(); a && a->is_active_and_enabled()) a->step(dt);
}

}  // namespace engine
