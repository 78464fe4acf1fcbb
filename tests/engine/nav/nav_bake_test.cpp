// Baked navigation meshes: the hash that decides whether a bake still fits, Detour's data and the
// bake file read back, and a scene load that takes its bake only while its geometry is unchanged.
#include "engine/nav/nav_bake.h"
#include "engine/nav/nav_mesh.h"
#include "engine/nav/nav_system.h"

#include "level_geometry.h"
#include "support/world_fixture.h"

#include <unistd.h>

#include <cmath>
#include <fstream>
#include <functional>

using namespace engine;

namespace {

// Three boxes give 24 vertices, 36 triangles and 3 solids. The hash test reaches into them by
// index, so changing their order changes what it edits.
test::LevelGeometry room() {
    test::LevelGeometry g;
    g.floor(-10, -10, 10, 10).block(-2, -2, 2, 2).box({6, 0, -10}, {7, 0.02f, 10}, 2);
    return g;
}

// Makes a mesh owned by the caller, separate from the one behind NavMesh's static calls.
std::unique_ptr<NavMeshData> build(const test::LevelGeometry& g, const NavMeshSettings& s = {}) {
    return NavMeshData::build(g.vertices, g.indices, g.areas, s, g.solids);
}

// Takes the same five inputs as build above; an input added to one belongs in the other too.
std::uint64_t hash(const test::LevelGeometry& g, const NavMeshSettings& s = {}) {
    return nav_input_hash(g.vertices, g.indices, g.areas, g.solids, s);
}

// A copy, so the result stays valid after the mesh is gone.
std::vector<std::uint8_t> bytes(const NavMeshData& m) { return {m.detour_data().begin(), m.detour_data().end()}; }

}  // namespace

TEST(NavBake, TheHashChangesWithEveryInputOfTheBuild) {
    const test::LevelGeometry base = room();
    const std::uint64_t h = hash(base);
    // The second room has its own vectors, so the hash must depend on contents and not on where
    // they are stored.
    EXPECT_EQ(hash(room()), h) << "the same inputs, the same hash";
    struct Change {
        const char* what;
        std::function<void(test::LevelGeometry&, NavMeshSettings&)> apply;
    };
    // Vertex 9 is a bottom corner of the block with y = 0, so its nudge is the smallest positive
    // float. Swapping indices 3 and 4 keeps the second triangle's corners but reverses its
    // winding. The added triangle brings its own area, keeping one area per triangle.
    const Change changes[] = {
        {"a vertex nudged by one ulp", [](auto& g, auto&) { g.vertices[9].y = std::nextafter(g.vertices[9].y, 1.0f); }},
        {"a triangle turned", [](auto& g, auto&) { std::swap(g.indices[3], g.indices[4]); }},
        {"an area", [](auto& g, auto&) { g.areas[14] = 2; }},
        {"a solid fewer", [](auto& g, auto&) { g.solids.pop_back(); }},
        {"a triangle more", [](auto& g, auto&) { g.indices.insert(g.indices.end(), {0, 1, 2}); g.areas.push_back(0); }},
        {"agent radius", [](auto&, auto& s) { s.agent_radius = 0.4f; }},
        {"agent height", [](auto&, auto& s) { s.agent_height = 1.8f; }},
        {"max climb", [](auto&, auto& s) { s.max_climb = 0.3f; }},
        {"max slope", [](auto&, auto& s) { s.max_slope = 40.0f; }},
        {"cell size", [](auto&, auto& s) { s.cell_size = 0.2f; }},
        {"cell height", [](auto&, auto& s) { s.cell_height = 0.1f; }},
        {"region area", [](auto&, auto& s) { s.min_region_area = 1.0f; }},
        {"an area renamed", [](auto&, auto& s) { s.areas[2].name = "Salto"; }},
        {"an area's cost", [](auto&, auto& s) { s.areas[2].cost = 3.0f; }},
        {"an area more", [](auto&, auto& s) { s.areas.push_back({"Water", 4.0f}); }},
    };
    for (const Change& c : changes) {
        // Every change starts from a fresh copy and default settings, so a differing hash is due
        // to that change alone.
        test::LevelGeometry g = base;
        NavMeshSettings s;
        c.apply(g, s);
        EXPECT_NE(hash(g, s), h) << c.what;
    }
}

TEST(NavBake, DetourDataMakesTheSameMeshAgain) {
    log::set_console(false);
    const test::LevelGeometry g = room();
    auto built = build(g);
    ASSERT_TRUE(built);
    auto again = NavMeshData::from_detour_data(built->detour_data(), NavMeshSettings{});
    ASSERT_TRUE(again);
    EXPECT_EQ(bytes(*again), bytes(*built));
    EXPECT_EQ(again->polygon_count(), built->polygon_count());
    // The same answers: a path around the block, the Jump strip's area.
    NavMeshPath a, b;
    ASSERT_TRUE(built->calculate_path({-6, 0, 0}, {6, 0, 0.5f}, NavMesh::all_areas, a));
    ASSERT_TRUE(again->calculate_path({-6, 0, 0}, {6, 0, 0.5f}, NavMesh::all_areas, b));
    // Fewer than three corners would mean no detour, and comparing the two paths would then say
    // little.
    EXPECT_GE(a.corners.size(), 3u);
    EXPECT_EQ(a.corners, b.corners);
    NavMeshHit hit;
    ASSERT_TRUE(again->sample_position({6.5f, 0, 3}, hit, 0.2f, NavMesh::all_areas));
    // The mask holds the area as a bit: area 2 gives 1 << 2 = 4. The sampled point is in the
    // middle of the strip, 0.5 m from either side, so the 0.2 m search stays on it.
    EXPECT_EQ(hit.mask, 1 << 2);

    // What is not Detour's mesh data is refused, not read.
    std::vector<std::uint8_t> junk(bytes(*built).size(), 0x5a);
    // The junk is as long as the real data, so it must be refused for its contents and not for its
    // size.
    EXPECT_FALSE(NavMeshData::from_detour_data(junk, NavMeshSettings{}));
    EXPECT_FALSE(NavMeshData::from_detour_data({}, NavMeshSettings{}));
}

TEST(NavBake, TheFileReadsBackAndADamagedOneReadsAsNone) {
    log::set_console(false);
    // The process id keeps test runs going on at the same time out of each other's files.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("candlelight-navbake-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    auto built = build(room());
    ASSERT_TRUE(built);
    // The second entry has no data, which must read back as an empty entry and not be dropped.
    const std::vector<NavBakeEntry> entries{{hash(room()), bytes(*built)}, {42, {}}};
    const auto file = dir / nav_bake_path("room");
    // The directory was removed above and not made again, so writing has to create the missing
    // folders.
    ASSERT_TRUE(write_nav_bake(file, entries));
    auto read = read_nav_bake(file);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ((*read)[i].hash, entries[i].hash);
        EXPECT_EQ((*read)[i].data, entries[i].data);
    }

    EXPECT_FALSE(read_nav_bake(dir / "navmesh" / "missing.nav"));
    std::string whole;
    {
        std::ifstream in(file, std::ios::binary);
        // The good file is kept in memory, so each kind of damage starts from it and not from the
        // previous damage.
        whole.assign(std::istreambuf_iterator<char>(in), {});
    }
    auto rewrite = [&](const std::string& text) {
        // Truncating matters for the shorter texts, which would otherwise leave an old tail
        // behind. The stream closes when the lambda returns, before the file is read again.
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out << text;
    };
    rewrite(whole.substr(0, whole.size() - 10));
    EXPECT_FALSE(read_nav_bake(file)) << "cut short";
    // Eight bytes replace eight, so the rest of the file keeps its place and just the opening
    // differs.
    rewrite("NOTABAKE" + whole.substr(8));
    EXPECT_FALSE(read_nav_bake(file)) << "another kind of file";
    rewrite("");
    EXPECT_FALSE(read_nav_bake(file)) << "empty";
    std::filesystem::remove_all(dir);
}

namespace {

// A scene file of a floor and a block in an assets directory of its own, loaded by name.
class NavBakeScene : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        dir = std::filesystem::temp_directory_path() / ("candlelight-navbake-scene-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir / "scenes");
        write_scene(0.0f);
    }
    void TearDown() override {
        // The world goes before the directory that it uses for its assets.
        world.reset();
        std::filesystem::remove_all(dir);
    }
    void write_scene(float block_x) {
        // The stream is a temporary, closed at the end of the statement, so the file is complete
        // before a load reads it. The floor's top is at y = 0 and the block stands on it, shifted
        // along x by block_x.
        std::ofstream(dir / "scenes" / "bakeroom.json") << R"({
  "settings": {"navigation": {"agent_radius": 0.3, "cell_size": 0.1}},
  "objects": [
    {"id": "floor", "name": "Floor", "position": [0, -0.5, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [20, 1, 20], "navigation_static": true}}]},
    {"id": "block", "name": "Block", "position": [)" + std::to_string(block_x) + R"(, 1, 0],
     "components": [{"type": "BoxCollider", "fields": {"size": [4, 2, 4], "navigation_static": true}}]}]})";
    }
    // Loads the scene in a new world; the system's mesh bytes (empty without a mesh).
    std::vector<std::uint8_t> load(bool bakes = true) {
        world.reset();
        WorldConfig cfg;
        cfg.assets = dir;
        world = std::make_unique<World>(cfg);
        // Set before the load, since that is when the choice between bake and build is made.
        world->system<NavSystem>().use_bakes(bakes);
        // A fatal assertion cannot be used in a function that returns a value, so a failed load is
        // recorded and the code goes on.
        EXPECT_TRUE(world->scenes().load_scene_now("bakeroom"));
        const NavMeshData* m = nav().mesh();
        return m ? bytes(*m) : std::vector<std::uint8_t>{};
    }
    NavSystem& nav() { return world->system<NavSystem>(); }
    // Braced lists are evaluated left to right: the hash comes from the world already loaded, then
    // load(false) replaces that world and supplies freshly built bytes. So a load must come first,
    // with the scene file unchanged since.
    void bake() { ASSERT_TRUE(write_nav_bake(dir / nav_bake_path("bakeroom"), {{nav().scene_input_hash(), load(false)}})); }

    std::filesystem::path dir;
    std::unique_ptr<World> world;
};

}  // namespace

TEST_F(NavBakeScene, ALoadTakesTheBakeOnlyWhileItsGeometryIsTheSame) {
    // No bake: built at load, as always.
    const auto built = load();
    ASSERT_FALSE(built.empty());
    EXPECT_FALSE(nav().mesh_from_bake());

    bake();
    // Equal bytes alone cannot tell a bake from a new build, so the flag is checked as well.
    EXPECT_EQ(load(), built);
    EXPECT_TRUE(nav().mesh_from_bake());
    EXPECT_FLOAT_EQ(nav().settings().agent_radius, 0.3f) << "the scene's settings go with the bake";
    NavMeshPath path;
    ASSERT_TRUE(NavMesh::calculate_path({-6, 0, 0}, {6, 0, 0}, NavMesh::all_areas, path));
    EXPECT_GE(path.corners.size(), 3u) << "around the block";

    // The block moved: the bake no longer fits and the new geometry is built.
    write_scene(3.0f);
    // Built with bakes off, this is the reference for the moved block; the old bake file is still
    // in place for the load that follows.
    const auto moved = load(false);
    EXPECT_EQ(load(), moved);
    EXPECT_FALSE(nav().mesh_from_bake());
    // If both meshes had the same bytes, taking the old bake would go unnoticed in the comparison
    // above.
    EXPECT_NE(moved, built);
    EXPECT_TRUE(log::contains("was made from other geometry", log::Level::info));

    // A damaged bake is passed over too.
    bake();
    // The bake just written fits the moved scene, so its damage is the one reason left to pass it
    // over.
    std::ofstream(dir / nav_bake_path("bakeroom"), std::ios::trunc) << "CLNAVBK1 and then nothing";
    EXPECT_EQ(load(), moved);
    EXPECT_FALSE(nav().mesh_from_bake());
}
