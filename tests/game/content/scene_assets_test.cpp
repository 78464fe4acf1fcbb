// Every clip, picture and mesh a shipped scene names is there after a build and loads; every clip
// a scene plays in a loop is made to loop.
#include "content_checks.h"
#include "engine/audio/clip.h"
#include "engine/reflect/codec.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;

class SceneAssets : public test::WorldTest {
protected:
    std::vector<std::string> scene_names() {
        std::vector<std::string> out;
        for (auto& e : fs::directory_iterator(world->assets() / "scenes"))
            if (e.path().extension() == ".json") out.push_back(e.path().stem().string());
        std::sort(out.begin(), out.end());
        return out;
    }
    Json read(const std::string& scene) {
        std::ifstream in(world->assets() / "scenes" / (scene + ".json"));
        return Json::parse(in, nullptr, false);
    }
};

// Every string under `key` anywhere in `j`, also in a list under it.
void strings_at(const Json& j, const std::string& key, std::set<std::string>& out) {
    if (j.is_object()) {
        for (auto& [k, v] : j.items()) {
            if (k == key && v.is_string() && !v.get<std::string>().empty()) out.insert(v.get<std::string>());
            if (k == key && v.is_array())
                for (const Json& e : v)
                    if (e.is_string() && !e.get<std::string>().empty()) out.insert(e.get<std::string>());
            strings_at(v, key, out);
        }
    } else if (j.is_array()) {
        for (const Json& v : j) strings_at(v, key, out);
    }
}

// Clips of the audio sources that loop.
void looping_clips(const Json& j, std::set<std::string>& out) {
    if (j.is_object()) {
        if (j.value("type", "") == "AudioSource" && j.contains("fields")) {
            const Json& f = j["fields"];
            if (f.value("loop", false) && f.contains("clip") && f["clip"].is_string()) out.insert(f["clip"].get<std::string>());
        }
        if (j.value("type", "") == "Loading" && j.contains("fields") && j["fields"].contains("sonido"))
            out.insert(j["fields"]["sonido"].get<std::string>());  // its music, looped
        for (auto& [k, v] : j.items()) looping_clips(v, out);
    } else if (j.is_array()) {
        for (const Json& v : j) looping_clips(v, out);
    }
}

TEST_F(SceneAssets, EveryClipPictureAndMeshTheScenesNameLoads) {
    // Every clip a scene field names passes through the clip loader while the scene is built.
    std::map<std::string, std::set<std::string>> clips;  // clip -> scenes
    std::string current;
    engine::ClipLoader original = engine::clip_loader();
    engine::clip_loader() = [&](std::string_view p) {
        clips[std::string(p)].insert(current);
        return original(p);
    };
    std::set<std::string> pictures, meshes;
    auto names = scene_names();
    ASSERT_GE(names.size(), 10u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        current = name;
        auto check = world->scenes().check_scene(name);
        EXPECT_TRUE(check.ok);
        for (auto& e : check.errors) ADD_FAILURE() << e;
        Json doc = read(name);
        strings_at(doc, "texture", pictures);
        strings_at(doc, "sprite", pictures);
        strings_at(doc, "consejos", pictures);  // the loading screens' tip pictures
        strings_at(doc, "mesh", meshes);
    }
    engine::clip_loader() = original;

    EXPECT_GT(clips.size(), 60u) << "the scenes name the generated clips";
    for (const auto& [path, in] : clips) {
        SCOPED_TRACE(path + " in " + *in.begin());
        auto c = engine::AudioClip::load(path);
        EXPECT_TRUE(c->loaded()) << c->path();
        EXPECT_GT(c->length(), 0.0f);
    }
    EXPECT_GT(pictures.size(), 15u);
    for (const std::string& p : pictures) {
        SCOPED_TRACE(p);
        EXPECT_TRUE(engine::Texture::load(world->assets(), p)->loaded());
    }
    int obj = 0;
    for (const std::string& m : meshes) {
        SCOPED_TRACE(m);
        std::string why;
        EXPECT_NE(engine::Mesh::find(world->assets(), m, &why), nullptr) << why;
        obj += m.ends_with(".obj");
    }
    EXPECT_GE(obj, 5) << "generated meshes in the scenes";
    // The stand-in beep is left only to the shell's own test scene.
    for (const auto& [path, in] : clips)
        for (const std::string& s : in) EXPECT_TRUE(path.find("beep") == std::string::npos || s == "test-shell") << s;
}

TEST_F(SceneAssets, WhatTheScenesLoopIsMadeToLoop) {
    std::set<std::string> loops;
    for (const std::string& name : scene_names()) looping_clips(read(name), loops);
    loops.erase("beep.wav");  // the shell test scene's
    EXPECT_GE(loops.size(), 4u) << "menu and loading music, rain and house ambience";
    for (const std::string& path : loops) {
        SCOPED_TRACE(path);
        auto c = engine::AudioClip::load(path);
        ASSERT_TRUE(c->loaded());
        EXPECT_EQ(test::seam_fault(*c), "");
    }
}

}  // namespace
