#pragma once
// Small test levels made of boxes, as raw triangles for NavMesh::build.
#include "engine/nav/nav_mesh.h"

#include <vector>

namespace test {

struct LevelGeometry {
    std::vector<engine::Vec3> vertices;
    std::vector<int> indices;
    std::vector<int> areas;  // one per triangle
    std::vector<engine::NavSolid> solids;

    // An axis-aligned solid box, all six faces.
    LevelGeometry& box(engine::Vec3 lo, engine::Vec3 hi, int area = 0) {
        solids.push_back({static_cast<int>(indices.size() / 3), 12});
        const int b = static_cast<int>(vertices.size());
        for (int i = 0; i < 8; ++i)
            vertices.emplace_back(i & 1 ? hi.x : lo.x, i & 2 ? hi.y : lo.y, i & 4 ? hi.z : lo.z);
        // Corners by bits (x, y, z); two triangles a face.
        const int faces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
        for (const auto& f : faces) {
            for (int k : {f[0], f[1], f[2], f[0], f[2], f[3]}) indices.push_back(b + k);
            areas.push_back(area);
            areas.push_back(area);
        }
        return *this;
    }
    // A floor slab whose top is at y = top.
    LevelGeometry& floor(float x0, float z0, float x1, float z1, float top = 0.0f, int area = 0) {
        return box({x0, top - 0.5f, z0}, {x1, top, z1}, area);
    }
    // A wall or block standing on y = 0.
    LevelGeometry& block(float x0, float z0, float x1, float z1, float height = 2.0f) {
        return box({x0, 0.0f, z0}, {x1, height, z1});
    }
    bool build(const engine::NavMeshSettings& s = {}) const {
        return engine::NavMesh::build(vertices, indices, areas, s, solids);
    }
};

}  // namespace test
