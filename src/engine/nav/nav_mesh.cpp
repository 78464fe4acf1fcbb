/*
 * Turns a triangle soup into a Detour navigation mesh by way of Recast, and answers position, path
 * and movement queries on it. A build checks its input, voxelizes the triangles, traces polygons
 * and hands the finished Detour block to adopt(), where a block loaded from bytes also ends up.
 * Each query makes a fresh filter from the mesh's area costs and the caller's mask; a full path
 * snaps the start to the mesh, finds a corridor of polygons, then pulls it straight into corners.
 * Queries are const yet share one Detour query object and its scratch buffers, so a mesh serves
 * one call at a time. The static functions at the end forward to the mesh of the current world's
 * navigation system.
 */
#include "engine/nav/nav_mesh.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_system.h"
#include "engine/reflect/codec.h"

#include <DetourNavMesh.h>
#include <DetourNavMeshBuilder.h>
#include <DetourNavMeshQuery.h>
#include <Recast.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace engine {

// corners() passes a NavPoly array to Detour as it stands, so the two types must match in size and
// not merely convert.
static_assert(sizeof(NavPoly) == sizeof(dtPolyRef), "NavPoly must hold a Detour polygon reference");
// Only the address of the first vertex is passed on; any padding in Vec3 would shift each vertex
// after it.
static_assert(sizeof(Vec3) == 3 * sizeof(float), "vertex arrays are handed to Recast as floats");

namespace {

// Poly flags hold one bit per area, so area masks map straight onto Detour's include flags.
constexpr int max_areas = 16;
// Triangles filed under this index keep RC_NULL_AREA in build(), whatever name the settings give
// the area.
constexpr int not_walkable_area = 1;
// Node pool of the path search. A search that uses it up stops early and reports a partial result.
constexpr int max_search_nodes = 16384;
// Size of both result buffers in Impl. A longer path is cut to its first 4096 polygons, so it does
// not end on the goal's polygon and find_corridor() handles it as partial.
constexpr int max_corridor = 4096;

// Recast area ids: 0 is "no area", so area index i is stored as i + 1.
unsigned char recast_area(int area) { return static_cast<unsigned char>(area + 1); }
// Inverse of recast_area(); Recast's null area 0 comes back as -1, which is no valid area index.
int engine_area(unsigned char id) { return static_cast<int>(id) - 1; }

// Passes Recast's warnings and errors on to the engine log and drops its progress messages.
class BuildLog : public rcContext {
public:
    // The base constructor's flag switches on logging and timing together; only logging is wanted.
    BuildLog() : rcContext(true) { enableTimer(false); }

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category >= RC_LOG_WARNING) log::warn("navmesh build: {}", std::string_view(msg, static_cast<std::size_t>(len)));
    }
};

// Deleter with the free function as a template argument, so the pointers stay plain-pointer sized
// and each early return in build() releases what Recast allocated so far.
template <class T, void (*Free)(T*)>
struct Freer {
    void operator()(T* p) const { Free(p); }
};
using Heightfield = std::unique_ptr<rcHeightfield, Freer<rcHeightfield, rcFreeHeightField>>;
using CompactHeightfield = std::unique_ptr<rcCompactHeightfield, Freer<rcCompactHeightfield, rcFreeCompactHeightfield>>;
using ContourSet = std::unique_ptr<rcContourSet, Freer<rcContourSet, rcFreeContourSet>>;
using PolyMesh = std::unique_ptr<rcPolyMesh, Freer<rcPolyMesh, rcFreePolyMesh>>;
using PolyMeshDetail = std::unique_ptr<rcPolyMeshDetail, Freer<rcPolyMeshDetail, rcFreePolyMeshDetail>>;

// Falls back when the key is absent, is not a number, or is not finite once narrowed to float.
float number(const nlohmann::json& j, const char* key, float fallback) {
    auto it = j.find(key);
    if (it == j.end() || !it->is_number()) return fallback;
    float v = it->get<float>();
    return std::isfinite(v) ? v : fallback;
}

// The range of each setting. Outside them the cell counts Recast is given (a size over a cell)
// overflow an int, or the grid is nothing but the agent.
struct SettingRange {
    // One row ties a JSON key to its member and range. from_json(), check() and problems() all
    // loop over the table, so a setting added there is read, checked and enforced at once.
    const char* key;
    float NavMeshSettings::*field;
    float lo, hi;
    const char* unit;
};
constexpr SettingRange kRanges[] = {
    {"agent_radius", &NavMeshSettings::agent_radius, 0.0f, 50.0f, "m"},
    {"agent_height", &NavMeshSettings::agent_height, 0.05f, 50.0f, "m"},
    {"max_climb", &NavMeshSettings::max_climb, 0.0f, 50.0f, "m"},
    {"max_slope", &NavMeshSettings::max_slope, 0.0f, 89.9f, "degrees"},
    {"cell_size", &NavMeshSettings::cell_size, 0.01f, 10.0f, "m"},
    {"cell_height", &NavMeshSettings::cell_height, 0.01f, 10.0f, "m"},
    {"min_region_area", &NavMeshSettings::min_region_area, 0.0f, 10000.0f, "square metres"},
};

std::string out_of_range(const SettingRange& r, double v) {
    return fmt::format("\"{}\" must be between {} and {} {}, got {}", r.key, r.lo, r.hi, r.unit, v);
}

// Relies on x, y and z lying next to each other; given the first element of a vertex array, the
// pointer walks the whole array.
const float* fp(const Vec3& v) { return &v.x; }
float* fp(Vec3& v) { return &v.x; }

// Collects every polygon touched by a box query, however many there are.
struct CollectPolys : dtPolyQuery {
    std::vector<dtPolyRef> refs;
    // Detour delivers its finds in batches, so each call appends.
    void process(const dtMeshTile*, dtPoly**, dtPolyRef* r, int count) override { refs.insert(refs.end(), r, r + count); }
};

// Recast rasterizes triangles, so a closed shape is a hollow shell and a tall enough one would
// hold a floor inside. Walk each column under the solid, find the heights where the column enters
// and leaves it, and take every floor between them off the mesh.
void clear_inside(rcCompactHeightfield& chf, const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                  const NavSolid& solid) {
    const int nt = static_cast<int>(indices.size() / 3);
    // Clamped to the triangles that exist; a range wholly outside them clears nothing.
    const int t0 = std::max(0, solid.first_triangle), t1 = std::min(nt, solid.first_triangle + solid.triangle_count);
    if (t0 >= t1) return;
    auto vert = [&](int t, int k) -> const Vec3& { return vertices[static_cast<std::size_t>(indices[3 * t + k])]; };
    const float cs = chf.cs, ch = chf.ch;
    // Footprint of the solid on the ground plane, started inside out so that the first vertex sets
    // all four sides.
    float lo_x = mathf::infinity, lo_z = mathf::infinity, hi_x = -mathf::infinity, hi_z = -mathf::infinity;
    for (int t = t0; t < t1; ++t)
        for (int k = 0; k < 3; ++k) {
            const Vec3& v = vert(t, k);
            lo_x = std::min(lo_x, v.x), hi_x = std::max(hi_x, v.x), lo_z = std::min(lo_z, v.z), hi_z = std::max(hi_z, v.z);
        }
    // The footprint in cells, trimmed to the grid. With 0.5 m cells and the grid starting at x =
    // 0, a solid starting at x = 1.2 begins in column 2.
    const int x0 = std::max(0, static_cast<int>(std::floor((lo_x - chf.bmin[0]) / cs)));
    const int z0 = std::max(0, static_cast<int>(std::floor((lo_z - chf.bmin[2]) / cs)));
    const int x1 = std::min(chf.width - 1, static_cast<int>(std::floor((hi_x - chf.bmin[0]) / cs)));
    const int z1 = std::min(chf.height - 1, static_cast<int>(std::floor((hi_z - chf.bmin[2]) / cs)));
    if (x0 > x1 || z0 > z1) return;
    const int w = x1 - x0 + 1, h = z1 - z0 + 1;
    // Lowest and highest crossing of each column. They start inverted, so a column that no
    // triangle covers fails the top > bottom test below.
    std::vector<float> bottom(static_cast<std::size_t>(w * h), mathf::infinity);
    std::vector<float> top(static_cast<std::size_t>(w * h), -mathf::infinity);
    for (int t = t0; t < t1; ++t) {
        const Vec3 &a = vert(t, 0), &b = vert(t, 1), &c = vert(t, 2);
        // Twice the signed area of the triangle seen from above. Its sign depends on the winding
        // and cancels in the divisions below, so faces may turn either way.
        float area = (b.x - a.x) * (c.z - a.z) - (c.x - a.x) * (b.z - a.z);
        if (std::fabs(area) < 1e-9f) continue;  // upright faces cover no column
        int cx0 = std::max(x0, static_cast<int>(std::floor((std::min({a.x, b.x, c.x}) - chf.bmin[0]) / cs)));
        int cx1 = std::min(x1, static_cast<int>(std::floor((std::max({a.x, b.x, c.x}) - chf.bmin[0]) / cs)));
        int cz0 = std::max(z0, static_cast<int>(std::floor((std::min({a.z, b.z, c.z}) - chf.bmin[2]) / cs)));
        int cz1 = std::min(z1, static_cast<int>(std::floor((std::max({a.z, b.z, c.z}) - chf.bmin[2]) / cs)));
        for (int z = cz0; z <= cz1; ++z)
            for (int x = cx0; x <= cx1; ++x) {
                // Barycentric coordinates of the column's centre in the projected triangle.
                float px = chf.bmin[0] + (x + 0.5f) * cs, pz = chf.bmin[2] + (z + 0.5f) * cs;
                // u, v and s are the weights of a, b and c; they add up to 1 and all are
                // non-negative inside the triangle.
                float u = ((b.x - px) * (c.z - pz) - (c.x - px) * (b.z - pz)) / area;
                float v = ((c.x - px) * (a.z - pz) - (a.x - px) * (c.z - pz)) / area;
                float s = 1.0f - u - v;
                // The small tolerance lets a column centre on a shared edge count for both
                // triangles; with rounding, both might otherwise miss it and leave a hole in the
                // footprint.
                if (u < -1e-4f || v < -1e-4f || s < -1e-4f) continue;
                float y = u * a.y + v * b.y + s * c.y;
                std::size_t i = static_cast<std::size_t>((z - z0) * w + (x - x0));
                // Only the outermost crossings are kept, so a solid with a gap in the column, such
                // as an arch, counts as filled from its lowest face to its highest.
                bottom[i] = std::min(bottom[i], y);
                top[i] = std::max(top[i], y);
            }
    }
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) {
            std::size_t i = static_cast<std::size_t>((z - z0) * w + (x - x0));
            // Skips columns that were never covered, and those crossed at a single height, which
            // enclose nothing.
            if (!(top[i] > bottom[i])) continue;
            const rcCompactCell& cell = chf.cells[x + z * chf.width];
            // A column's spans lie in one run of the span array, and areas uses the same index as
            // spans.
            for (unsigned j = cell.index, n = cell.index + cell.count; j < n; ++j) {
                // A floor's voxel top lies up to one voxel above the surface; the solid's own top
                // stays walkable, the floor under it (level with its bottom) does not.
                float y = chf.bmin[1] + chf.spans[j].y * ch;
                // Take a box from 0 to 1 m with 0.2 m voxels and a grid starting at -0.1. The
                // floor it stands on has its voxel top at 0.1, between -0.2 and 0.95, and is
                // removed; the box's own top comes out at 1.1 and stays.
                if (y >= bottom[i] - ch && y < top[i] - 0.25f * ch) chf.areas[j] = RC_NULL_AREA;
            }
        }
}

}  // namespace

// Lenient reader: a missing or mistyped key keeps its default and a value out of range is clamped
// without a word, so a slope of 120 becomes 89.9. Use check() on the same JSON to have such values
// reported.
NavMeshSettings NavMeshSettings::from_json(const nlohmann::json& j) {
    NavMeshSettings s;
    if (!j.is_object()) return s;
    for (const SettingRange& r : kRanges) s.*r.field = mathf::clamp(number(j, r.key, s.*r.field), r.lo, r.hi);
    if (auto it = j.find("areas"); it != j.end() && it->is_array()) {
        // A given list replaces the default areas as a whole instead of being merged with them.
        s.areas.clear();
        for (const auto& a : *it) {
            NavArea area;
            if (a.is_object()) {
                if (auto n = a.find("name"); n != a.end() && n->is_string()) area.name = n->get<std::string>();
                area.cost = std::max(0.0f, number(a, "cost", 1.0f));
            }
            // An entry that is no object still takes a slot, because an area is known by its
            // position and skipping one would renumber those after it.
            s.areas.push_back(std::move(area));
        }
        // Polygon flags are 16 bits wide, so an area past the sixteenth would have no bit of its
        // own.
        if (static_cast<int>(s.areas.size()) > max_areas) {
            log::warn("navigation: {} areas given, only the first {} are used", s.areas.size(), max_areas);
            s.areas.resize(max_areas);
        }
        // Area 0 must exist, since build() uses it for triangles with no area or an unknown one.
        if (s.areas.empty()) s.areas.push_back({"Walkable", 1.0f});
    }
    return s;
}

// Reports what from_json() would silently replace or clamp among the ranged settings. Absent keys
// are fine, and the "areas" list is not looked at.
std::vector<std::string> NavMeshSettings::check(const nlohmann::json& j) {
    if (!j.is_object()) return {"navigation settings must be an object, got " + json_kind(j)};
    std::vector<std::string> out;
    for (const SettingRange& r : kRanges) {
        auto it = j.find(r.key);
        if (it == j.end()) continue;
        if (!it->is_number()) {
            out.push_back(fmt::format("\"{}\" must be a number, got {}", r.key, json_kind(*it)));
            continue;
        }
        double v = it->get<double>();
        if (!(v >= r.lo && v <= r.hi)) out.push_back(out_of_range(r, v));
    }
    return out;
}

// The same ranges applied to the struct itself, which catches settings filled in by code and never
// read from JSON. build() refuses to run while this list is not empty.
std::vector<std::string> NavMeshSettings::problems() const {
    std::vector<std::string> out;
    // The condition is negated so that NaN, which fails each comparison, is reported too.
    for (const SettingRange& r : kRanges)
        if (float v = this->*r.field; !(v >= r.lo && v <= r.hi)) out.push_back(out_of_range(r, v));
    return out;
}

// Owns the Detour objects. The two buffers are overwritten by each find_corridor() call, so
// nothing may keep a pointer into them.
struct NavMeshData::Impl {
    dtNavMesh* nav = nullptr;
    dtNavMeshQuery* query = nullptr;
    int polys = 0;
    // Room for Detour's longest answers, kept: clearing 16 kB at every plan cost more than the search.
    std::vector<dtPolyRef> found = std::vector<dtPolyRef>(max_corridor);
    std::vector<dtPolyRef> around = std::vector<dtPolyRef>(max_corridor);

    // The query points into the mesh and goes first. Both free functions accept null, which covers
    // an object that adopt() gave up on halfway.
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(nav);
    }
};

namespace {
// Counter shared by all meshes. A new mesh and each cost change draw the next number, so an
// unchanged serial means the same mesh with the same costs.
std::uint64_t g_mesh_serial = 0;
}

NavMeshData::NavMeshData() : impl_(std::make_unique<Impl>()), serial_(++g_mesh_serial) {}
// Defined here because Impl is a complete type only in this source, and unique_ptr needs that to
// delete it.
NavMeshData::~NavMeshData() = default;

// Returns null on any failure, with no partial mesh. The areas list is either empty, which puts
// all triangles in area 0, or holds one entry per triangle; solids name ranges of triangles within
// indices.
std::unique_ptr<NavMeshData> NavMeshData::build(const std::vector<Vec3>& vertices, const std::vector<int>& indices,
                                                const std::vector<int>& areas, const NavMeshSettings& settings,
                                                const std::vector<NavSolid>& solids) {
    const int nv = static_cast<int>(vertices.size());
    const int nt = static_cast<int>(indices.size() / 3);
    if (nt == 0 || indices.size() % 3 != 0) {
        log::warn("navmesh build: no triangles");
        return nullptr;
    }
    // Done before anything else reads a vertex: the slope test, clear_inside() and Recast all
    // index the array unchecked.
    for (int i : indices)
        if (i < 0 || i >= nv) {
            log::error("navmesh build: triangle index {} out of range ({} vertices)", i, nv);
            return nullptr;
        }
    if (!areas.empty() && static_cast<int>(areas.size()) != nt) {
        log::error("navmesh build: {} area entries for {} triangles", areas.size(), nt);
        return nullptr;
    }

    const NavMeshSettings& s = settings;
    if (auto wrong = s.problems(); !wrong.empty()) {
        for (const std::string& w : wrong) log::error("navmesh build: {}", w);
        return nullptr;
    }
    rcConfig cfg{};
    cfg.cs = s.cell_size;
    cfg.ch = s.cell_height;
    cfg.walkableSlopeAngle = s.max_slope;
    // Height and radius round up and climb rounds down, so the mesh never promises more room or
    // step than the agent has. With 0.25 m voxels and cells, a height of 1.8 gives 8, a climb of
    // 0.4 gives 1 and a radius of 0.3 gives 2. Recast needs a height of at least 3.
    cfg.walkableHeight = std::max(3, static_cast<int>(std::ceil(s.agent_height / cfg.ch)));
    cfg.walkableClimb = static_cast<int>(std::floor(s.max_climb / cfg.ch));
    cfg.walkableRadius = static_cast<int>(std::ceil(s.agent_radius / cfg.cs));
    // Border edges longer than 12 m are split; Recast wants that length in cells, 48 of them at
    // 0.25 m.
    cfg.maxEdgeLen = static_cast<int>(12.0f / cfg.cs);
    cfg.maxSimplificationError = 1.3f;
    // Square metres to cells: 2 square metres over 0.25 m cells is 32. Smaller isolated regions
    // are dropped.
    cfg.minRegionArea = static_cast<int>(s.min_region_area / (cfg.cs * cfg.cs));
    // Counted in cells, so the real size follows cell_size: 25 square metres at 0.25 m.
    cfg.mergeRegionArea = 400;
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    // Unlike the contour settings above, both detail values are in world units.
    cfg.detailSampleDist = 6.0f * cfg.cs;
    cfg.detailSampleMaxError = cfg.ch;
    // Takes in all vertices, even ones no triangle uses, so a stray vertex far away enlarges the
    // grid.
    rcCalcBounds(fp(vertices[0]), nv, cfg.bmin, cfg.bmax);
    // Recast rounds surfaces up to the next voxel boundary. Starting the grid half a voxel below
    // the lowest vertex, and lowering the result by that half voxel below, puts surfaces that
    // are whole voxels above the lowest point exactly where they are, and any other within half
    // a voxel. Room above the highest surface for the agent to stand.
    cfg.bmin[1] -= 0.5f * cfg.ch;
    cfg.bmax[1] += s.agent_height;
    // Counted in floats first: a level kilometres wide over centimetre cells is no int.
    const double cells_x = (cfg.bmax[0] - cfg.bmin[0]) / cfg.cs + 0.5, cells_z = (cfg.bmax[2] - cfg.bmin[2]) / cfg.cs + 0.5;
    // The limit is 67,108,864 cells: a square kilometre passes at 0.2 m (25 million) and is
    // refused at 0.1 m (100 million). Negated so that NaN bounds are refused as well.
    if (!(cells_x * cells_z <= 64.0 * 1024 * 1024)) {
        log::error("navmesh build: grid of {:.0f} x {:.0f} cells is too large; raise cell_size", cells_x, cells_z);
        return nullptr;
    }
    rcCalcGridSize(cfg.bmin, cfg.bmax, cfg.cs, &cfg.width, &cfg.height);
    // Recast rounds to the nearest cell, so a level 0.1 m wide over 0.25 m cells gets 0.4 + 0.5,
    // cut down to 0.
    if (cfg.width <= 0 || cfg.height <= 0) {
        log::error("navmesh build: the level is narrower than one {} m cell; lower cell_size", cfg.cs);
        return nullptr;
    }

    // Area of each triangle: its own area, or none when marked not walkable or too steep. Triangles
    // are taken from either side, so colliders need no particular winding.
    const float min_up = std::cos(s.max_slope * mathf::deg2rad);
    const int area_count = static_cast<int>(s.areas.size());
    // A triangle left at the null area is still rasterized: nobody walks on it, but it blocks the
    // space it fills and limits the headroom beneath.
    std::vector<unsigned char> tri_areas(static_cast<std::size_t>(nt), RC_NULL_AREA);
    for (int t = 0; t < nt; ++t) {
        int area = areas.empty() ? 0 : areas[static_cast<std::size_t>(t)];
        // An unknown area index falls back to area 0 instead of failing the build.
        if (area < 0 || area >= area_count) area = 0;
        if (area == not_walkable_area) continue;
        const Vec3& a = vertices[static_cast<std::size_t>(indices[3 * t])];
        const Vec3& b = vertices[static_cast<std::size_t>(indices[3 * t + 1])];
        const Vec3& c = vertices[static_cast<std::size_t>(indices[3 * t + 2])];
        Vec3 n = glm::cross(b - a, c - a);
        float len = vec::magnitude(n);
        // n.y over the normal's length is the cosine of the slope; multiplying instead spares a
        // division. At a 45 degree limit min_up is 0.707, so a 30 degree face (0.866) passes.
        // Triangles without area have no normal and are skipped.
        if (len <= 0.0f || std::fabs(n.y) < min_up * len) continue;
        tri_areas[static_cast<std::size_t>(t)] = recast_area(area);
    }

    BuildLog ctx;
    Heightfield hf(rcAllocHeightfield());
    if (!hf || !rcCreateHeightfield(&ctx, *hf, cfg.width, cfg.height, cfg.bmin, cfg.bmax, cfg.cs, cfg.ch)) return nullptr;
    // The climb doubles as the merge threshold: where overlapping spans have tops that close
    // together, the merged span keeps the higher area id.
    if (!rcRasterizeTriangles(&ctx, fp(vertices[0]), nv, indices.data(), tri_areas.data(), nt, *hf, cfg.walkableClimb))
        return nullptr;
    // Must come before the ledge filter. It makes low obstacles such as kerbs walkable again, and
    // run later it would undo what the ledge filter removed.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *hf);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *hf);

    CompactHeightfield chf(rcAllocCompactHeightfield());
    if (!chf || !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *hf, *chf)) return nullptr;
    // The compact copy is all that later steps read; freeing this one now lowers the peak memory
    // of a large level.
    hf.reset();
    // Has to happen before the erosion, which then keeps the agent's radius clear of the solids'
    // outlines too.
    for (const NavSolid& solid : solids) clear_inside(*chf, vertices, indices, solid);
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf)) return nullptr;
    // Watershed regions: the slowest partition to build, but the fewest and roundest polygons,
    // which makes paths the cheapest to search.
    if (!rcBuildDistanceField(&ctx, *chf)) return nullptr;
    // The border size is 0 because the level is a single tile with no neighbours to line up with.
    if (!rcBuildRegions(&ctx, *chf, 0, cfg.minRegionArea, cfg.mergeRegionArea)) return nullptr;

    ContourSet cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) return nullptr;
    PolyMesh pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) return nullptr;
    PolyMeshDetail dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist, cfg.detailSampleMaxError, *dmesh))
        return nullptr;
    // Kept until here because the detail mesh samples its heights from the compact heightfield.
    chf.reset();
    cset.reset();
    if (pmesh->npolys == 0) {
        log::warn("navmesh build: no walkable surface in {} triangles", nt);
        return nullptr;
    }
    // Detour's vertex indices are 16 bits with 0xffff reserved; testing here gives a message that
    // names the remedy.
    if (pmesh->nverts >= 0xffff) {
        log::error("navmesh build: {} vertices, more than one mesh can hold; raise cell_size", pmesh->nverts);
        return nullptr;
    }
    // Area index 2 is stored as id 3 and gets flag 1 << 2 = 4, the same bit a caller sets in an
    // area mask.
    for (int i = 0; i < pmesh->npolys; ++i)
        pmesh->flags[i] = static_cast<unsigned short>(1u << engine_area(pmesh->areas[i]));
    // The detail mesh comes out one voxel above the polygon mesh; both come down the half voxel.
    for (int i = 0; i < dmesh->nverts; ++i) dmesh->verts[3 * i + 1] -= 1.5f * cfg.ch;

    // Holds pointers into pmesh and dmesh, which must stay alive until dtCreateNavMeshData() has
    // copied them.
    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Agent sizes go to Detour in metres, not in the voxel counts of cfg.
    params.walkableHeight = s.agent_height;
    params.walkableRadius = s.agent_radius;
    params.walkableClimb = s.max_climb;
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    // Polygon vertices are stored as whole voxels above bmin, so lowering it moves them all. With
    // 0.2 m voxels and the lowest floor at 0, the grid starts at -0.1, the floor rounds up to 0.1,
    // and this brings it back to 0.
    params.bmin[1] -= 0.5f * cfg.ch;
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int data_size = 0;
    if (!dtCreateNavMeshData(&params, &data, &data_size)) {
        log::error("navmesh build: Detour could not take the polygon mesh");
        return nullptr;
    }

    // The block now belongs to adopt(), whether that succeeds or not.
    return adopt(data, data_size, s);
}

// Takes ownership of data in every outcome. The block must come from Detour's allocator, because
// the mesh releases it with dtFree.
std::unique_ptr<NavMeshData> NavMeshData::adopt(unsigned char* data, int size, const NavMeshSettings& settings) {
    std::unique_ptr<NavMeshData> out(new NavMeshData());
    out->settings_ = settings;
    Impl& m = *out->impl_;
    m.nav = dtAllocNavMesh();
    if (!m.nav || dtStatusFailed(m.nav->init(data, size, DT_TILE_FREE_DATA))) {
        // The mesh did not take the block over, so it is released here.
        dtFree(data);
        log::error("navmesh: Detour could not initialise the mesh");
        return nullptr;
    }
    m.query = dtAllocNavMeshQuery();
    // From here on the mesh owns the block; returning null destroys out, which frees both.
    if (!m.query || dtStatusFailed(m.query->init(m.nav, max_search_nodes))) {
        log::error("navmesh: Detour could not initialise the query");
        return nullptr;
    }
    // The mesh has just one tile, in slot 0. The cast picks the const getTile(), as the non-const
    // overload is private to Detour.
    const dtMeshTile* tile = static_cast<const dtNavMesh*>(m.nav)->getTile(0);
    m.polys = tile && tile->header ? tile->header->polyCount : 0;
    return out;
}

// A view into the mesh's own memory, valid only while this object lives; empty when there is no
// tile.
std::span<const std::uint8_t> NavMeshData::detour_data() const {
    const dtMeshTile* tile = impl_->nav ? static_cast<const dtNavMesh*>(impl_->nav)->getTile(0) : nullptr;
    if (!tile || !tile->data) return {};
    return {tile->data, static_cast<std::size_t>(tile->dataSize)};
}

// Counterpart of detour_data(). The bytes carry area ids but neither names nor costs, so the
// settings must list the areas in the order used for the build.
std::unique_ptr<NavMeshData> NavMeshData::from_detour_data(std::span<const std::uint8_t> bytes,
                                                           const NavMeshSettings& settings) {
    // Detour takes sizes as int. An empty block, which a bake uses for inputs with nothing
    // walkable, also yields null.
    if (bytes.empty() || bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return nullptr;
    // Detour reads the header in place (and checks its magic and version): a copy of its own, aligned.
    auto* data = static_cast<unsigned char*>(dtAlloc(static_cast<int>(bytes.size()), DT_ALLOC_PERM));
    if (!data) return nullptr;
    std::memcpy(data, bytes.data(), bytes.size());
    return adopt(data, static_cast<int>(bytes.size()), settings);
}

int NavMeshData::polygon_count() const { return impl_->polys; }

// Half sizes of the box in which a point is snapped to the mesh. A radius of 0.5 and height of 2
// give 2 x 3 x 2 m; smaller agents still get at least 2 m each way.
Vec3 NavMeshData::query_extents() const {
    float h = std::max(2.0f, 4.0f * settings_.agent_radius);
    return {h, std::max(2.0f, 1.5f * settings_.agent_height), h};
}

// With duplicate names the lowest index wins; -1 when none matches.
int NavMeshData::area_from_name(std::string_view name) const {
    for (int i = 0; i < area_count(); ++i)
        if (settings_.areas[static_cast<std::size_t>(i)].name == name) return i;
    return -1;
}

float NavMeshData::area_cost(int area) const {
    if (area < 0 || area >= area_count()) return 1.0f;
    return settings_.areas[static_cast<std::size_t>(area)].cost;
}

// Needs no rebuild, since each query reads the costs afresh through make_filter(). The new serial
// tells holders of older results that these may be outdated.
void NavMeshData::set_area_cost(int area, float cost) {
    if (area < 0 || area >= area_count()) {
        log::warn("navigation: no area {}", area);
        return;
    }
    settings_.areas[static_cast<std::size_t>(area)].cost = std::max(0.0f, cost);
    serial_ = ++g_mesh_serial;
}

namespace {
// Only the low 16 bits of the mask count: -1 admits all areas and 0 admits none. Costs are filed
// under Recast's ids, one above the engine's index.
dtQueryFilter make_filter(const NavMeshSettings& s, int area_mask) {
    dtQueryFilter f;
    f.setIncludeFlags(static_cast<unsigned short>(static_cast<unsigned>(area_mask) & 0xffffu));
    f.setExcludeFlags(0);
    for (std::size_t i = 0; i < s.areas.size(); ++i) f.setAreaCost(recast_area(static_cast<int>(i)), s.areas[i].cost);
    return f;
}
}  // namespace

// Writes poly and nearest only on success.
bool NavMeshData::find_nearest(const Vec3& point, const Vec3& extents, int area_mask, NavPoly& poly,
                               Vec3& nearest) const {
    dtQueryFilter f = make_filter(settings_, area_mask);
    dtPolyRef ref = 0;
    Vec3 pt = point;
    // Detour reports success even when the box holds no polygon, leaving the reference at 0, so
    // both are tested.
    if (dtStatusFailed(impl_->query->findNearestPoly(fp(point), fp(extents), &f, &ref, fp(pt))) || !ref) return false;
    poly = ref;
    nearest = pt;
    return true;
}

bool NavMeshData::valid(NavPoly poly) const { return poly && impl_->nav->isValidPolyRef(poly); }

// Gives -1 for a reference the mesh does not know.
int NavMeshData::area_of(NavPoly poly) const {
    unsigned char a = 0;
    if (dtStatusFailed(impl_->nav->getPolyArea(poly, &a))) return -1;
    return engine_area(a);
}

bool NavMeshData::sample_position(const Vec3& point, NavMeshHit& hit, float max_distance, int area_mask) const {
    hit = NavMeshHit{};
    // Written so that NaN is turned away along with negative distances.
    if (!(max_distance >= 0.0f)) return false;
    // A box query, then the true (spherical) distance to each polygon.
    float r = std::min(max_distance, 1.0e6f);
    // The extra millimetre keeps the box from being flat when max_distance is 0, so a point lying
    // on the surface still finds its polygon.
    Vec3 ext(r + 1e-3f);
    dtQueryFilter f = make_filter(settings_, area_mask);
    CollectPolys found;
    impl_->query->queryPolygons(fp(point), fp(ext), &f, &found);
    float best = mathf::infinity;
    for (dtPolyRef ref : found.refs) {
        Vec3 c;
        if (dtStatusFailed(impl_->query->closestPointOnPoly(ref, fp(point), fp(c), nullptr))) continue;
        float d = vec::distance(point, c);
        if (d < best) {
            best = d;
            hit.position = c;
            hit.mask = 1 << area_of(ref);
        }
    }
    // The box reaches further at its corners than the distance allows: with a limit of 1, a point
    // 0.9 away on each axis is inside the box but 1.56 away, and is refused here.
    if (!(best <= max_distance)) {
        hit = NavMeshHit{};
        return false;
    }
    hit.distance = best;
    hit.hit = true;
    return true;
}

// Finds the polygons leading from start towards the goal, and the point where they end. The start
// must be a polygon of this mesh with from on it. On partial, end is the reachable point found
// nearest the goal; on invalid, end must not be used.
NavMeshPathStatus NavMeshData::find_corridor(NavPoly start, const Vec3& from, const Vec3& to, int area_mask,
                                             std::vector<NavPoly>& corridor, Vec3& end) const {
    corridor.clear();
    dtQueryFilter f = make_filter(settings_, area_mask);
    dtPolyRef end_ref = 0;
    Vec3 end_pt = to;
    // A goal further from the mesh than query_extents() is invalid, not partial, as there is no
    // polygon to aim for.
    if (!valid(start) || dtStatusFailed(impl_->query->findNearestPoly(fp(to), fp(query_extents()), &f, &end_ref, fp(end_pt))) ||
        !end_ref)
        return NavMeshPathStatus::invalid;
    std::vector<dtPolyRef>& found = impl_->found;
    int n = 0;
    dtStatus st = impl_->query->findPath(start, end_ref, fp(from), fp(end_pt), &f, found.data(), &n, max_corridor);
    if (dtStatusFailed(st) || n <= 0) return NavMeshPathStatus::invalid;
    corridor.assign(found.begin(), found.begin() + n);
    // Both tests are needed: a path cut off by the buffer size may lack the partial flag, but then
    // its last polygon is not the goal's.
    if (corridor.back() == end_ref && !dtStatusDetail(st, DT_PARTIAL_RESULT)) {
        end = end_pt;
        return NavMeshPathStatus::complete;
    }
    // Detour stops on the polygon its search guessed nearest. Look for the truly nearest one among
    // those reachable around the start (a point nearer the goal than Detour's guess lies within
    // the distance to the goal plus that guess), and go to its point nearest the goal.
    dtPolyRef best = corridor.back();
    impl_->query->closestPointOnPoly(best, fp(end_pt), fp(end), nullptr);
    float best_d = vec::distance(end, end_pt);
    std::vector<dtPolyRef>& around = impl_->around;
    int count = 0;
    // With the goal 10 m away and Detour's guess 3 m short of it, the radius is 13.5 m. The search
    // spreads from start over linked polygons, so what it returns can be walked to.
    impl_->query->findPolysAroundCircle(start, fp(from), vec::distance(from, end_pt) + best_d + 0.5f, &f,
                                        around.data(), nullptr, nullptr, &count, max_corridor);
    for (int i = 0; i < count; ++i) {
        Vec3 c;
        if (dtStatusFailed(impl_->query->closestPointOnPoly(around[static_cast<std::size_t>(i)], fp(end_pt), fp(c), nullptr)))
            continue;
        float d = vec::distance(c, end_pt);
        // Neighbouring polygons share edge points and tie but for rounding; the margin keeps such
        // ties from forcing a second path search.
        if (d < best_d - 1e-4f) {
            best_d = d;
            best = around[static_cast<std::size_t>(i)];
            end = c;
        }
    }
    // If the guess was already the best, the first corridor and its end point stand.
    if (best != corridor.back()) {
        st = impl_->query->findPath(start, best, fp(from), fp(end), &f, found.data(), &n, max_corridor);
        corridor.assign(found.begin(), found.begin() + (dtStatusFailed(st) ? 0 : std::max(0, n)));
        if (corridor.empty()) return NavMeshPathStatus::invalid;
        // The second search can stop short too, so the end point must then be taken from the
        // polygon it did reach.
        if (corridor.back() != best) impl_->query->closestPointOnPoly(corridor.back(), fp(end_pt), fp(end), nullptr);
    }
    return NavMeshPathStatus::partial;
}

// Pulls the corridor into a line that bends only where it must. The end should lie on the
// corridor's last polygon; a failure leaves out empty, which calculate_path() takes as no path.
void NavMeshData::corners(const Vec3& from, const Vec3& end, const std::vector<NavPoly>& corridor,
                          std::vector<Vec3>& out) const {
    out.clear();
    if (corridor.empty()) return;
    // At most one corner per portal, plus start and end.
    const int max_corners = static_cast<int>(corridor.size()) + 2;
    // Sized for the worst case and trimmed to the real count afterwards.
    out.resize(static_cast<std::size_t>(max_corners));
    int n = 0;
    impl_->query->findStraightPath(fp(from), fp(end), corridor.data(), static_cast<int>(corridor.size()), fp(out[0]),
                                   nullptr, nullptr, &n, max_corners, 0);
    out.resize(static_cast<std::size_t>(std::max(0, n)));
}

// Slides from one point towards another over the surface, stopping at borders and at areas outside
// the mask. Updates poly to the polygon reached; on failure it returns from and leaves poly and
// corridor alone.
Vec3 NavMeshData::move_along(NavPoly& poly, const Vec3& from, const Vec3& to, int area_mask,
                             std::vector<NavPoly>* corridor) const {
    if (!valid(poly)) return from;
    dtQueryFilter f = make_filter(settings_, area_mask);
    constexpr int max_visited = 32;
    dtPolyRef visited[max_visited];
    int nvisited = 0;
    Vec3 result = from;
    if (dtStatusFailed(impl_->query->moveAlongSurface(poly, fp(from), fp(to), &f, fp(result), visited, &nvisited,
                                                      max_visited)) ||
        nvisited == 0)
        return from;
    poly = visited[nvisited - 1];
    float h = result.y;
    // Detour's slide does not follow the surface's height, so it is looked up on the detail mesh;
    // if that fails the slide's own height stays.
    if (dtStatusSucceed(impl_->query->getPolyHeight(poly, fp(result), &h))) result.y = h;

    if (corridor && !corridor->empty()) {
        // Drop the corridor polygons walked past: the new corridor starts with the visited polygons
        // (latest first) down to the furthest one shared with the old corridor.
        std::vector<NavPoly>& path = *corridor;
        // Searches the old corridor from its far end. With path 1 2 3 4 and visited 1 2 5, the
        // furthest shared polygon is 2 and the new corridor reads 5 2 3 4; with visited 1 2 3 it
        // shrinks to 3 4.
        int furthest_path = -1, furthest_visited = -1;
        for (int i = static_cast<int>(path.size()) - 1; i >= 0 && furthest_path < 0; --i)
            for (int j = nvisited - 1; j >= 0; --j)
                if (path[static_cast<std::size_t>(i)] == visited[j]) {
                    furthest_path = i;
                    furthest_visited = j;
                    break;
                }
        // With nothing in common the corridor is left as it was and does not start at poly.
        if (furthest_path >= 0) {
            std::vector<NavPoly> merged;
            merged.reserve(path.size());
            for (int j = nvisited - 1; j >= furthest_visited; --j) merged.push_back(visited[j]);
            merged.insert(merged.end(), path.begin() + furthest_path + 1, path.end());
            path.swap(merged);
        }
    }
    return result;
}

// True also for a partial path, so callers who need to arrive must look at path.status. The
// corners start at the snapped point, not at from itself.
bool NavMeshData::calculate_path(const Vec3& from, const Vec3& to, int area_mask, NavMeshPath& path) const {
    path.clear();
    NavPoly start = 0;
    Vec3 start_pt;
    if (!find_nearest(from, query_extents(), area_mask, start, start_pt)) return false;
    std::vector<NavPoly> corridor;
    Vec3 end;
    NavMeshPathStatus st = find_corridor(start, start_pt, to, area_mask, corridor, end);
    if (st == NavMeshPathStatus::invalid) return false;
    corners(start_pt, end, corridor, path.corners);
    if (path.corners.empty()) return false;
    path.status = st;
    return true;
}

// Static entry points: the current world's mesh.
namespace {
// Null, with an error logged on each call, when there is no current world or it has no navigation
// system.
NavSystem* current_system() {
    World* w = World::current();
    NavSystem* s = w ? w->find_system<NavSystem>() : nullptr;
    if (!s) log::error("navigation: no world with a navigation system");
    return s;
}
}  // namespace

bool NavMesh::build(const std::vector<Vec3>& vertices, const std::vector<int>& indices, const std::vector<int>& areas,
                    const NavMeshSettings& settings, const std::vector<NavSolid>& solids) {
    NavSystem* s = current_system();
    return s && s->build(vertices, indices, areas, settings, solids);
}

bool NavMesh::build_from_scene(const NavMeshSettings& settings) {
    NavSystem* s = current_system();
    return s && s->build_from_scene(settings);
}

void NavMesh::clear() {
    if (NavSystem* s = current_system()) s->clear();
}

bool NavMesh::has_mesh() {
    NavSystem* s = current_system();
    return s && s->mesh();
}

bool NavMesh::sample_position(const Vec3& point, NavMeshHit& hit, float max_distance, int area_mask) {
    // Reset here as well, since without a mesh the member function that would do it is never
    // reached.
    hit = NavMeshHit{};
    NavSystem* s = current_system();
    return s && s->mesh() && s->mesh()->sample_position(point, hit, max_distance, area_mask);
}

bool NavMesh::calculate_path(const Vec3& from, const Vec3& to, int area_mask, NavMeshPath& path) {
    path.clear();
    NavSystem* s = current_system();
    return s && s->mesh() && s->mesh()->calculate_path(from, to, area_mask, path);
}

// A built mesh answers from its own settings; before that the system's settings are searched, so
// names resolve without a mesh.
int NavMesh::area_from_name(std::string_view name) {
    NavSystem* s = current_system();
    if (!s) return -1;
    if (s->mesh()) return s->mesh()->area_from_name(name);
    const auto& areas = s->settings().areas;
    for (std::size_t i = 0; i < areas.size(); ++i)
        if (areas[i].name == name) return static_cast<int>(i);
    return -1;
}

float NavMesh::area_cost(int area) {
    NavSystem* s = current_system();
    return s && s->mesh() ? s->mesh()->area_cost(area) : 1.0f;
}

// Changes the current mesh only; with no mesh the cost is dropped, not kept for a later one.
void NavMesh::set_area_cost(int area, float cost) {
    NavSystem* s = current_system();
    if (s && s->mesh()) s->mesh()->set_area_cost(area, cost);
}

}  // namespace engine
