#pragma once
// The navigation mesh: built with Recast from level triangles, queried with Detour.
// Game code reaches the current world's mesh through the static functions of NavMesh.
#include "engine/core/mathf.h"

#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// A Detour polygon reference (32-bit build of Detour).
using NavPoly = std::uint32_t;

struct NavArea {
    std::string name;
    float cost = 1.0f;
};

// Bake parameters. Area index = position in `areas`; index 1 is never walkable.
struct NavMeshSettings {
    float agent_radius = 0.5f;
    float agent_height = 2.0f;
    float max_climb = 0.4f;
    float max_slope = 45.0f;        // degrees
    float cell_size = 0.15f;        // horizontal voxel, metres
    float cell_height = 0.05f;      // vertical voxel, metres
    float min_region_area = 2.0f;   // square metres; smaller islands are dropped
    std::vector<NavArea> areas{{"Walkable", 1.0f}, {"Not Walkable", 1.0f}, {"Jump", 2.0f}};

    // The scene settings' "navigation" block; missing keys keep the defaults above, values out of
    // range are brought into it (check() tells about them).
    static NavMeshSettings from_json(const nlohmann::json& j);
    // The block as the scene loader checks it: each field of the wrong type or out of its range,
    // a line that names it; empty when all is well.
    static std::vector<std::string> check(const nlohmann::json& j);
    // The same range check of these values, which a build refuses.
    std::vector<std::string> problems() const;
};

// A run of triangles that closes a solid volume (a box, a sphere, a capsule): nothing inside it
// is floor, however much head room its hollow triangle shell would leave.
struct NavSolid {
    int first_triangle = 0;
    int triangle_count = 0;
};

struct NavMeshHit {
    Vec3 position{0.0f};
    float distance = mathf::infinity;
    int mask = 0;   // 1 << area of the polygon found
    bool hit = false;
};

enum class NavMeshPathStatus { complete, partial, invalid };

struct NavMeshPath {
    NavMeshPathStatus status = NavMeshPathStatus::invalid;
    std::vector<Vec3> corners;
    void clear() {
        status = NavMeshPathStatus::invalid;
        corners.clear();
    }
};

// One built mesh with its query object. Owned by the NavSystem of a world.
class NavMeshData {
public:
    ~NavMeshData();
    NavMeshData(const NavMeshData&) = delete;
    NavMeshData& operator=(const NavMeshData&) = delete;

    // Triangles (three indices each) with an area index per triangle (empty: all Walkable).
    // nullptr with a logged reason when nothing walkable came out of it.
    static std::unique_ptr<NavMeshData> build(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                                              const std::vector<int>& areas, const NavMeshSettings& settings,
                                              const std::vector<NavSolid>& solids = {});

    // Detour's data of the mesh (what a bake keeps), and a mesh made from such data; nullptr when
    // Detour refuses it (another version, not mesh data).
    std::span<const std::uint8_t> detour_data() const;
    static std::unique_ptr<NavMeshData> from_detour_data(std::span<const std::uint8_t> data,
                                                         const NavMeshSettings& settings);

    const NavMeshSettings& settings() const { return settings_; }
    int polygon_count() const;
    // Half size of the box in which path ends and agents are looked up on the mesh.
    Vec3 query_extents() const;

    int area_count() const { return static_cast<int>(settings_.areas.size()); }
    int area_from_name(std::string_view name) const;
    float area_cost(int area) const;
    void set_area_cost(int area, float cost);
    // Differs between any two meshes, and after a cost changes: paths found at one serial hold
    // while it stays.
    std::uint64_t serial() const { return serial_; }

    // The nearest mesh point within max_distance (a sphere) on the areas of area_mask.
    bool sample_position(const Vec3& point, NavMeshHit& hit, float max_distance, int area_mask) const;
    bool calculate_path(const Vec3& from, const Vec3& to, int area_mask, NavMeshPath& path) const;

    // Building blocks of the agents.
    bool find_nearest(const Vec3& point, const Vec3& extents, int area_mask, NavPoly& poly, Vec3& nearest) const;
    bool valid(NavPoly poly) const;
    // The polygon corridor from (start, from) toward `to`; `end` is where the corridor really ends
    // (the nearest reachable point on a partial one).
    NavMeshPathStatus find_corridor(NavPoly start, const Vec3& from, const Vec3& to, int area_mask,
                                    std::vector<NavPoly>& corridor, Vec3& end) const;
    // String-pulled corners from `from` to `end` through the corridor.
    void corners(const Vec3& from, const Vec3& end, const std::vector<NavPoly>& corridor,
                 std::vector<Vec3>& out) const;
    // Slides from `from` toward `to` on the surface; updates `poly` and trims the corridor (when not
    // null) to start at the polygon reached. The result lies on the mesh surface.
    Vec3 move_along(NavPoly& poly, const Vec3& from, const Vec3& to, int area_mask,
                    std::vector<NavPoly>* corridor) const;
    int area_of(NavPoly poly) const;

private:
    NavMeshData();
    // Takes Detour data allocated with dtAlloc (freed on failure too).
    static std::unique_ptr<NavMeshData> adopt(unsigned char* data, int size, const NavMeshSettings& settings);
    struct Impl;
    std::unique_ptr<Impl> impl_;
    NavMeshSettings settings_;
    std::uint64_t serial_ = 0;
};

// Static entry points on the current world's navigation mesh.
class NavMesh {
public:
    static constexpr int all_areas = -1;

    // Replaces the current mesh. False (logged) when nothing walkable came out of the triangles.
    static bool build(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                      const std::vector<int>& areas, const NavMeshSettings& settings,
                      const std::vector<NavSolid>& solids = {});
    // Builds from the colliders of the current world marked navigation_static.
    static bool build_from_scene(const NavMeshSettings& settings);
    static void clear();
    static bool has_mesh();

    static bool sample_position(const Vec3& point, NavMeshHit& hit, float max_distance, int area_mask);
    static bool calculate_path(const Vec3& from, const Vec3& to, int area_mask, NavMeshPath& path);

    static int area_from_name(std::string_view name);  // -1 when unknown
    static float area_cost(int area);
    static void set_area_cost(int area, float cost);
};

}  // namespace engine
