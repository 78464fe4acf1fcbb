// The level geometry the navigation mesh is built from: colliders marked navigation_static.
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/physics/collider.h"

namespace engine {

void gather_navigation_triangles(World& w, std::vector<Vec3>& vertices, std::vector<int>& indices,
                                 std::vector<int>& areas, std::vector<NavSolid>& solids) {
    vertices.clear();
    indices.clear();
    areas.clear();
    solids.clear();
    for (Collider* c : w.find_objects_of_type<Collider>()) {
        // Triggers are volumes, not floors or walls.
        if (!c->enabled() || !c->navigation_static() || c->is_trigger()) continue;
        const std::size_t before = indices.size();
        c->world_triangles(vertices, indices);
        const int count = static_cast<int>((indices.size() - before) / 3);
        areas.insert(areas.end(), static_cast<std::size_t>(count), c->navigation_area());
        // Primitive shapes are closed; a mesh may be a lone surface.
        if (!dynamic_cast<MeshCollider*>(c)) solids.push_back({static_cast<int>(before / 3), count});
    }
}

}  // namespace engine
