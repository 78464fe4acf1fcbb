// Meshes read ahead of a scene load on other threads: which names are read, and that the load
// finds, shares and reports them exactly as it does when it reads them itself.
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/render/mesh.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct NamesCase {
    const char* name;
    std::string text;
    std::vector<std::string> expected;
};

TEST(MeshWarmup, ReadsEachPlainObjStringOnceInTextOrder) {
    // A name counts only if its quoted string ends in .obj right before the closing quote and
    // holds no backslash: `meshes\/a.obj` is passed over, yet `c.obj` later in the same text is
    // found. Repeats keep their first place, so b, a, b gives b, a.
    const std::vector<NamesCase> cases = {
        {"none", R"({"objects": [{"name": "a", "mesh": "box"}]})", {}},
        {"one", R"({"mesh": "meshes/a.obj"})", {"meshes/a.obj"}},
        {"repeated", R"([{"mesh": "b.obj"}, {"mesh": "a.obj"}, {"mesh": "b.obj"}])", {"b.obj", "a.obj"}},
        {"escaped slash", R"({"mesh": "meshes\/a.obj", "other": "c.obj"})", {"c.obj"}},
        {"escaped quote", R"({"mesh": "x\"y.obj"})", {}},
        {"not at the end", R"({"mesh": "a.objx", "m": "a.obj.png"})", {}},
        {"empty stem", R"({"mesh": ".obj"})", {".obj"}},
        {"at the start", R"(".obj")", {".obj"}},
        {"no opening quote", R"(a.obj")", {}},
    };
    for (const NamesCase& c : cases) {
        // The asset directory does not exist, so no mesh can be read from it; the names must be
        // listed all the same. finish() comes before names() so that the list is compared once the
        // work is over.
        MeshWarmup warm(std::filesystem::temp_directory_path() / "no-such-assets", c.text);
        warm.finish();
        EXPECT_EQ(warm.names(), c.expected) << c.name;
    }
}

class MeshWarmupLoad : public ::testing::Test {
protected:
    // The process id and test name go into the directory name, so test processes running side by
    // side do not share files.
    void SetUp() override {
        log::set_console(false);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("candlelight-warmup-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::create_directories(dir_ / "meshes");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the next line runs. It creates no directories: `rel` must lie under one that SetUp made.
    void write(const std::string& rel, const std::string& text) { std::ofstream(dir_ / rel) << text; }
    std::filesystem::path dir_;
};

const char* kQuad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nf 1/1 2/2 3/3 4/4\n";

// Builds a scene with one object per entry, named R0, R1 and so on. Mesh names are spliced in
// unescaped, so they must hold no quote or backslash.
std::string renderers(const std::vector<std::string>& meshes) {
    std::string s = R"({"objects": [)";
    for (std::size_t i = 0; i < meshes.size(); ++i) {
        if (i) s += ",";
        s += R"({"name": "R)" + std::to_string(i) + R"(", "components": [{"type": "MeshRenderer", "fields": {"mesh": ")" +
             meshes[i] + R"("}}]})";
    }
    return s + "]}";
}

TEST_F(MeshWarmupLoad, TheSceneSharesTheMeshesReadAhead) {
    write("meshes/quad.obj", kQuad);
    World w(WorldConfig{.assets = dir_});
    ASSERT_TRUE(w.scenes().load_scene_from_string("s", renderers({"meshes/quad.obj", "box", "meshes/quad.obj"})));
    std::vector<MeshRenderer*> found;
    for (auto& o : w.objects())
        if (auto* r = o->get_component<MeshRenderer>()) found.push_back(r);
    ASSERT_EQ(found.size(), 3u);
    // Equal pointers below mean one shared mesh: a second copy with the same contents would fail.
    auto direct = Mesh::find(dir_, "meshes/quad.obj", nullptr);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(found[0]->mesh, direct);
    EXPECT_EQ(found[2]->mesh, direct);
    EXPECT_EQ(found[1]->mesh, Mesh::primitive("box"));
    // Parsing the text directly gives a reference for the contents, which the pointer checks say
    // nothing about.
    auto parsed = Mesh::parse_obj(kQuad, "quad", nullptr);
    ASSERT_NE(parsed, nullptr);
    EXPECT_EQ(direct->positions, parsed->positions);
    EXPECT_EQ(direct->uvs, parsed->uvs);
    EXPECT_EQ(direct->normals, parsed->normals);
    EXPECT_EQ(direct->indices, parsed->indices);
}

TEST_F(MeshWarmupLoad, AFileThatDoesNotReadIsReportedByTheLoadAsBefore) {
    // The face has two corners and names vertex 2 where the file defines one.
    write("meshes/bad.obj", "v 0 0 0\nf 1 2\n");
    std::string expected;
    // The reasons are taken from direct lookups first; the scene check and the load must then
    // repeat the same words.
    EXPECT_EQ(Mesh::find(dir_, "meshes/missing.obj", &expected), nullptr);
    std::string bad_why;
    EXPECT_EQ(Mesh::find(dir_, "meshes/bad.obj", &bad_why), nullptr);
    World w(WorldConfig{.assets = dir_});
    for (const auto& [mesh, why] : {std::pair{std::string("meshes/missing.obj"), expected},
                                    std::pair{std::string("meshes/bad.obj"), bad_why}}) {
        SceneCheck c = w.scenes().check_document("s.json", Json::parse(renderers({mesh})));
        ASSERT_FALSE(c.ok) << mesh;
        ASSERT_EQ(c.errors.size(), 1u) << mesh;
        EXPECT_NE(c.errors[0].find(why), std::string::npos) << c.errors[0];
        // The same through a load that reads ahead: nothing loaded, the same error logged.
        log::clear_captured();
        EXPECT_FALSE(w.scenes().load_scene_from_string("s", renderers({mesh}))) << mesh;
        EXPECT_TRUE(log::contains("scene: s: object \"R0\", component MeshRenderer, field mesh: " + why, log::Level::error))
            << mesh;
    }
}

}  // namespace
