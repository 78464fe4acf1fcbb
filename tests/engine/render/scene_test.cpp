// Render components from scene data, environment settings, lightmaps, materials, quality and the
// headless frame.
#include "engine/core/object.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/render/texture.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using namespace engine;

namespace {

// Reads the fog end when it is created, as scene scripts do.
struct FogProbe : Behaviour {
    // Starts at -1, a value the scene never supplies, so a probe whose awake() did not run cannot
    // be mistaken for one that read the scene's 50.
    float fog_end_at_awake = -1.0f;
    void awake() override { fog_end_at_awake = RenderSettings::fog_end(); }
};

}  // namespace

// The registration is what lets the scene text below name "FogProbe" as a component type.
ENGINE_COMPONENT(FogProbe, Behaviour, nullptr);

namespace {

// Several tests count on these details. "day" comes before "night", so they are sets 0 and 1. Wall
// is the one opaque mesh and Floor the one transparent mesh. Only "day" has an entry for the wall,
// and DoubleVision has an amount but starts disabled. Changing any of them shifts expected values
// further down.
const char* kScene = R"({
  "settings": {
    "render": {"fog": true, "fog_color": [0.1, 0.2, 0.3], "fog_start": 5, "fog_end": 50, "ambient": [0.3, 0.3, 0.4]},
    "lightmaps": {
      "day": {"tint": [1, 1, 0.9], "renderers": {"wall": [0.5, 0.5, 0.5]}},
      "night": {"tint": [0.2, 0.2, 0.4]}
    }
  },
  "objects": [
    {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "components": [
      {"type": "Camera", "fields": {"field_of_view": 70, "far_clip": 200, "clear_color": [0.1, 0, 0]}},
      {"type": "DoubleVision", "enabled": false, "fields": {"amount": 0.4}},
      {"type": "ScreenBlood"}
    ]},
    {"id": "wall", "name": "Wall", "position": [0, 0, 10], "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "box", "lightmap_index": 0, "material": {
        "color": [1, 0, 0], "emission": [0, 0.1, 0], "texture_offset": [0.5, 0], "texture_scale": [2, 2],
        "floats": {"_Glossiness": 0.5, "_Evolution": 0}}}},
      {"type": "FogProbe"}
    ]},
    {"id": "floor", "name": "Floor", "position": [0, -1, 10], "components": [
      {"type": "MeshRenderer", "fields": {"mesh": "plane", "material": {"blend": "transparent", "color": [1, 1, 1, 0.5]}}}
    ]},
    {"id": "lamp", "name": "Lamp", "position": [0, 2, 8], "components": [
      {"type": "Light", "fields": {"type": "spot", "color": [1, 0.5, 0.2], "intensity": 2, "range": 12, "spot_angle": 45}},
      {"type": "LensFlare", "fields": {"brightness": 0.7, "color": [1, 1, 0.8]}}
    ]},
    {"id": "smoke", "name": "Smoke", "components": [
      {"type": "ParticleSystem", "fields": {"rate": 20, "lifetime": 2, "max_particles": 50, "play_on_awake": false, "blend": "additive"}}
    ]}
  ]
})";

class RenderSceneTest : public test::WorldTest {
protected:
    // Looked up from the world on each call, so it stays right in a test that replaces the world.
    RenderSystem& rs() { return world->system<RenderSystem>(); }
    // Both lookups are dereferenced unchecked, so the name must belong to an object in the loaded
    // scene that carries a MeshRenderer.
    MeshRenderer& renderer(const char* name) { return *world->find(name)->get_component<MeshRenderer>(); }
};

TEST_F(RenderSceneTest, SceneDataReachesTheComponentsAndSettings) {
    ASSERT_TRUE(load(kScene));
    Camera* cam = Camera::main();
    ASSERT_NE(cam, nullptr);
    EXPECT_FLOAT_EQ(cam->field_of_view, 70.0f);
    EXPECT_FLOAT_EQ(cam->far_clip, 200.0f);
    // The scene does not give near_clip, so this is the component's default, left alone by the
    // load.
    EXPECT_FLOAT_EQ(cam->near_clip, 0.3f);

    const Material& m = *renderer("Wall").shared_material();
    // The data lists three numbers; the missing alpha becomes 1.
    EXPECT_EQ(m.color, Color(1, 0, 0, 1));
    EXPECT_EQ(m.texture_offset, Vec2(0.5f, 0));
    // The data wrote the plain "texture_scale" field; asking by the name "_MainTex" reaches the
    // same value.
    EXPECT_EQ(m.get_texture_scale("_MainTex"), Vec2(2, 2));
    EXPECT_FLOAT_EQ(m.get_float("_Glossiness"), 0.5f);
    // The scene sets this float to 0, so reading the value would not prove it was stored.
    // has_float() checks that the key is present.
    EXPECT_TRUE(m.has_float("_Evolution"));
    EXPECT_EQ(renderer("Floor").shared_material()->blend, BlendMode::transparent);
    EXPECT_EQ(renderer("Wall").lightmap_index, 0);

    Light* lamp = world->find("Lamp")->get_component<Light>();
    EXPECT_EQ(lamp->type, LightType::spot);
    EXPECT_FLOAT_EQ(lamp->spot_angle, 45.0f);
    EXPECT_FLOAT_EQ(world->find("Lamp")->get_component<LensFlare>()->brightness, 0.7f);
    EXPECT_EQ(world->find("Smoke")->get_component<ParticleSystem>()->blend, BlendMode::additive);

    EXPECT_TRUE(RenderSettings::fog());
    EXPECT_FLOAT_EQ(RenderSettings::fog_start(), 5.0f);
    EXPECT_EQ(RenderSettings::ambient_light(), Color(0.3f, 0.3f, 0.4f, 1.0f));
    // Components created by the load already see the scene's settings.
    EXPECT_FLOAT_EQ(world->find("Wall")->get_component<FogProbe>()->fog_end_at_awake, 50.0f);
}

TEST_F(RenderSceneTest, BadRenderDataFailsTheLoadNamingIt) {
    EXPECT_FALSE(load(R"({"objects": [{"id": "a", "components": [
        {"type": "MeshRenderer", "fields": {"mesh": "teapot"}}]}]})"));
    // Each of the three loads is checked for a different text, so a message left by an earlier one
    // cannot satisfy a later check.
    EXPECT_TRUE(log::contains("unknown mesh \"teapot\""));
    EXPECT_FALSE(load(R"({"objects": [{"id": "a", "components": [
        {"type": "MeshRenderer", "fields": {"material": {"colour": [1, 0, 0]}}}]}]})"));
    EXPECT_TRUE(log::contains("unknown material property \"colour\""));
    EXPECT_FALSE(load(R"({"objects": [{"id": "a", "components": [
        {"type": "Light", "fields": {"type": "area"}}]}]})"));
    EXPECT_TRUE(log::contains("light type"));
}

TEST_F(RenderSceneTest, TheNextSceneBringsItsOwnSettings) {
    ASSERT_TRUE(load(kScene));
    RenderSettings::set_fog(false);
    RenderSettings::set_fog_end(70.0f);
    EXPECT_FLOAT_EQ(RenderSettings::fog_end(), 70.0f);
    // This scene names only fog_end and has no lightmap sets. Its 30 must replace the 70 set at
    // run time, and the active lightmap index, 0 under kScene, must fall back to -1.
    ASSERT_TRUE(load(R"({"settings": {"render": {"fog_end": 30}}, "objects": []})"));
    EXPECT_FALSE(RenderSettings::fog());
    EXPECT_FLOAT_EQ(RenderSettings::fog_end(), 30.0f);
    EXPECT_EQ(LightmapSettings::active_index(), -1);
    // A bad settings block is a load error like any other: the scene is refused, the last one kept.
    EXPECT_FALSE(load(R"({"settings": {"render": {"fog": true, "haze": 3}}, "objects": []})"));
    EXPECT_TRUE(log::contains("\"haze\": unknown key", log::Level::error));
    // The refused block has a valid "fog": true ahead of the unknown key. Fog still being off
    // shows that the good keys of a bad block are not applied either.
    EXPECT_FALSE(RenderSettings::fog());
    EXPECT_FLOAT_EQ(RenderSettings::fog_end(), 30.0f);
}

TEST_F(RenderSceneTest, FogFactorIsLinearBetweenStartAndEnd) {
    // With start 10 and end 50, distance 30 gives (50 - 30) / (50 - 10) = 0.5. Up to the start the
    // factor is held at 1 and from the end on at 0. With fog off it is 1 even at 100, well past
    // the end.
    struct Case {
        bool fog;
        float distance, expected;
    } cases[] = {{false, 100, 1}, {true, 0, 1}, {true, 10, 1}, {true, 30, 0.5f}, {true, 50, 0}, {true, 80, 0}};
    RenderSettings::set_fog_start(10);
    RenderSettings::set_fog_end(50);
    for (const Case& c : cases) {
        RenderSettings::set_fog(c.fog);
        EXPECT_FLOAT_EQ(RenderSettings::fog_factor(c.distance), c.expected) << c.distance;
    }
}

TEST_F(RenderSceneTest, LightmapSetsSwitchByNameAndIndex) {
    ASSERT_TRUE(load(kScene));
    const Renderer& wall = renderer("Wall");
    const Renderer& floor = renderer("Floor");
    EXPECT_EQ(LightmapSettings::active_name(), "day");
    // The set's tint is multiplied by the renderer's own colour: (1, 1, 0.9) times 0.5 gives (0.5,
    // 0.5, 0.45).
    EXPECT_EQ(LightmapSettings::for_renderer(wall).tint, Color(0.5f, 0.5f, 0.45f, 1.0f));
    // The floor has no entry in the set, so it gets the set's tint unchanged.
    EXPECT_EQ(LightmapSettings::for_renderer(floor).tint, Color(1, 1, 0.9f, 1));

    EXPECT_TRUE(LightmapSettings::set_active("night"));
    EXPECT_EQ(LightmapSettings::active_index(), 1);
    // "night" lists no renderers, so the wall's factor from "day" must not carry over.
    EXPECT_EQ(LightmapSettings::for_renderer(wall).tint, Color(0.2f, 0.2f, 0.4f, 1));
    // An unknown name and an index past the two sets are both refused, and the active set stays as
    // it was.
    EXPECT_FALSE(LightmapSettings::set_active("dusk"));
    EXPECT_FALSE(LightmapSettings::set_active(2));
    EXPECT_EQ(LightmapSettings::active_name(), "night");
    EXPECT_TRUE(LightmapSettings::set_active(0));
    EXPECT_EQ(LightmapSettings::active_name(), "day");

    // The lightmap array is indexed by each renderer's lightmap_index.
    auto day = Texture::solid("day0", Color(1, 1, 1, 1)), night = Texture::solid("night0", Color(0, 0, 1, 1));
    LightmapSettings::set_lightmaps({{day, day}});
    LightmapSettings::set_active(1);
    EXPECT_EQ(LightmapSettings::for_renderer(wall).texture, day);
    // The scene gives the floor no lightmap_index, so it gets no texture even though the array is
    // filled.
    EXPECT_EQ(LightmapSettings::for_renderer(floor).texture, nullptr);
    LightmapSettings::set_lightmaps({{night, night}});
    // Replacing the array takes effect at once, without choosing a set again.
    EXPECT_EQ(LightmapSettings::for_renderer(wall).texture, night);
    // The frame carries it to the backend.
    step();
    const FrameData& f = rs().last_frame();
    ASSERT_FALSE(f.opaque.empty());
    // The wall is the only opaque draw, so it is entry 0. The draw holds a raw pointer, compared
    // here while the local variable still owns the texture.
    EXPECT_EQ(f.opaque[0].lightmap, night.get());
}

TEST_F(RenderSceneTest, ChangingOneRenderersMaterialLeavesTheSharedOneAlone) {
    auto shared = std::make_shared<Material>();
    shared->name = "Wood";
    shared->color = Color(0.5f, 0.3f, 0.1f, 1.0f);
    auto& a = world->create_object("A").add_component<MeshRenderer>();
    auto& b = world->create_object("B").add_component<MeshRenderer>();
    a.set_shared_material(shared);
    b.set_shared_material(shared);

    // The first call to material() gives this renderer a copy of the shared material. Later calls
    // return that same copy, so both writes land in one place.
    a.material().color = Color(1, 0, 0, 1);
    a.material().set_float("_Evolution", 0.7f);
    EXPECT_EQ(&a.material(), &a.material());  // one copy, kept
    EXPECT_EQ(a.material().name, "Wood (Instance)");
    EXPECT_EQ(shared->color, Color(0.5f, 0.3f, 0.1f, 1.0f));
    EXPECT_FALSE(shared->has_float("_Evolution"));
    // Renderer b never asked for material(), so it still points at the original, while
    // a.shared_material() now returns a's copy.
    EXPECT_EQ(b.shared_material(), shared);
    EXPECT_NE(a.shared_material(), shared);

    // Assigning a material makes it the renderer's own; assigning shared copies again on demand.
    auto bolt = std::make_shared<Material>();
    // A material given through set_material() is not copied by material(), so the write below goes
    // straight into bolt.
    b.set_material(bolt);
    b.material().set_texture_offset("_MainTex", Vec2(0.25f, 0.5f));
    EXPECT_EQ(bolt->texture_offset, Vec2(0.25f, 0.5f));
    // The same pointer assigned as shared loses that standing. The next material() call copies
    // first, so green goes to the copy and bolt keeps its default white.
    b.set_shared_material(bolt);
    b.material().color = Color(0, 1, 0, 1);
    EXPECT_EQ(bolt->color, Color(1, 1, 1, 1));
}

TEST_F(RenderSceneTest, MaterialFilesAreSharedByEveryRendererNamingThem) {
    // The process id keeps test processes running at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("render_materials_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "materials");
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // load reads it. The scenes refer to it by the bare name "wall".
    std::ofstream(dir / "materials" / "wall.json") << R"({"color": [0, 0, 1], "floats": {"_Multi": 2}})";
    // Destroys the old world first. The assignment below builds its right-hand side before
    // releasing what the pointer holds, so without this two worlds would exist at once.
    world.reset();
    WorldConfig cfg;
    cfg.assets = dir;
    world = std::make_unique<World>(cfg);
    ASSERT_TRUE(load(R"({"objects": [
        {"id": "a", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": "wall"}}]},
        {"id": "b", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": "wall"}}]}]})"));
    // This local hides the fixture's rs() for the rest of the test.
    std::vector<MeshRenderer*> rs = world->find_objects_of_type<MeshRenderer>();
    ASSERT_EQ(rs.size(), 2u);
    // Compares pointers, not contents: two equal materials read separately from the file would
    // fail here.
    EXPECT_EQ(rs[0]->shared_material(), rs[1]->shared_material());
    EXPECT_EQ(rs[0]->shared_material()->color, Color(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(rs[0]->shared_material()->get_float("_Multi"), 2.0f);
    EXPECT_FALSE(load(R"({"objects": [{"id": "c", "components": [
        {"type": "MeshRenderer", "fields": {"material": "missing"}}]}]})"));
    EXPECT_TRUE(log::contains("cannot read material file"));
    // The world built on this directory goes before the directory does.
    world.reset();
    std::filesystem::remove_all(dir);
}

TEST_F(RenderSceneTest, AMeshStillLoadedIsFoundAgainAndAFreedOneIsReadAfresh) {
    auto dir = std::filesystem::temp_directory_path() / ("render_meshes_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "meshes");
    // Opening the stream truncates the file, so each call replaces the mesh under the same path.
    auto write = [&](const char* obj) { std::ofstream(dir / "meshes" / "piece.obj") << obj; };
    const char* triangle = "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    const char* quad = "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3 4\n";
    write(triangle);
    std::string why;
    auto first = Mesh::find(dir, "meshes/piece.obj", &why);
    ASSERT_NE(first, nullptr) << why;
    // The index count tells which version was read: the triangle gives 3, the quad is split into
    // two triangles and gives 6.
    EXPECT_EQ(first->indices.size(), 3u);
    // The file changes while first still holds the triangle, so getting the same pointer back
    // shows that lookups do not reread the file.
    write(quad);
    // Asked again by the same name or another path to the same file: the loaded one.
    EXPECT_EQ(Mesh::find(dir, "meshes/piece.obj", &why), first);
    EXPECT_EQ(Mesh::find(dir, "meshes/../meshes/piece.obj", &why), first);
    // Once nothing holds it, the file is read again.
    first.reset();
    // This works only if the lookup itself does not own the mesh; an owning cache would return the
    // old triangle with 3 indices.
    auto second = Mesh::find(dir, "meshes/piece.obj", &why);
    ASSERT_NE(second, nullptr) << why;
    EXPECT_EQ(second->indices.size(), 6u);
    second.reset();
    // Removed only after second was released, so neither a loaded mesh nor a file is left to find.
    // The result is null and the reason is put in why.
    std::filesystem::remove(dir / "meshes" / "piece.obj");
    EXPECT_EQ(Mesh::find(dir, "meshes/piece.obj", &why), nullptr);
    EXPECT_NE(why.find("cannot read mesh file"), std::string::npos) << why;
    std::filesystem::remove_all(dir);
}

TEST_F(RenderSceneTest, ATextureStillLoadedIsFoundAgainAndAFreedOneIsReadAfresh) {
    auto dir = std::filesystem::temp_directory_path() / ("render_textures_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "textures");
    auto write = [&](int w) {
        // One row of w pixels with four bytes each. The width is the mark by which the test tells
        // one version of the file from another.
        std::vector<unsigned char> px(static_cast<std::size_t>(w) * 4, 200);
        // A failed ASSERT in here returns from the lambda only, not from the test, and it compiles
        // because the lambda returns void.
        ASSERT_TRUE(stbi_write_png((dir / "textures" / "wall.png").c_str(), w, 1, 4, px.data(), w * 4));
    };
    write(2);
    auto first = Texture::load(dir, "wall");
    EXPECT_EQ(first->width(), 2);
    // Asked again by the same name, with its extension, or after the file went: the loaded one.
    std::filesystem::remove(dir / "textures" / "wall.png");
    EXPECT_EQ(Texture::load(dir, "wall"), first);
    write(4);
    // The file is now 4 wide, but the texture in memory is 2 wide and is still the one returned,
    // with or without the extension in the name.
    EXPECT_EQ(Texture::load(dir, "wall.png"), first);
    EXPECT_EQ(first->width(), 2);
    // Once nothing holds it, the file is read again, and a name that finds no file gets white.
    first.reset();
    auto second = Texture::load(dir, "wall");
    EXPECT_EQ(second->width(), 4);
    second.reset();
    std::filesystem::remove(dir / "textures" / "wall.png");
    auto missing = Texture::load(dir, "wall");
    EXPECT_EQ(missing->width(), 1);
    EXPECT_TRUE(log::contains("cannot read"));
    std::filesystem::remove_all(dir);
}

TEST_F(RenderSceneTest, QualityLevelsClamp) {
    struct Case {
        int set, level, lights;
    } cases[] = {{-3, 0, 1}, {0, 0, 1}, {1, 1, 2}, {3, 3, 4}, {5, 5, 8}, {9, 5, 8}};
    for (const Case& c : cases) {
        Quality::set_level(c.set);
        EXPECT_EQ(Quality::level(), c.level) << c.set;
        EXPECT_EQ(Quality::current().max_lights, c.lights) << c.set;
    }
    EXPECT_EQ(Quality::names().size(), 6u);
    EXPECT_LT(Quality::describe(0).resolution_scale, Quality::describe(5).resolution_scale);
}

TEST_F(RenderSceneTest, RenderersGetTheNearestLightsUpToTheQualityLimit) {
    auto& box = world->create_object("Box");
    auto& r = box.add_component<MeshRenderer>();
    r.mesh = Mesh::primitive("box");
    std::vector<Light*> points;
    for (int i = 0; i < 10; ++i) {
        auto& o = world->create_object("P" + std::to_string(i));
        // P0 to P9 stand at 1 to 10 units from the box at the origin, all within their range of
        // 20, so nearest first is the same as creation order.
        o.transform().set_position(Vec3(1.0f + i, 0, 0));
        auto& l = o.add_component<Light>();
        l.range = 20;
        points.push_back(&l);
    }
    auto& far = world->create_object("Far");
    far.transform().set_position(Vec3(0, 0, 50));
    far.add_component<Light>().range = 5;  // does not reach
    // Created last, yet expected first in every list: a directional light outranks point lights
    // whatever their distance.
    auto& sun = world->create_object("Sun").add_component<Light>();
    sun.type = LightType::directional;

    struct Case {
        int level;
        std::size_t count;
    } cases[] = {{0, 1}, {1, 2}, {3, 4}, {5, 8}};
    for (const Case& c : cases) {
        Quality::set_level(c.level);
        std::vector<Light*> got = world->system<RenderSystem>().lights_for(r);
        ASSERT_EQ(got.size(), c.count) << c.level;
        EXPECT_EQ(got[0], &sun);
        // The sun takes one slot, so entry i is point light i - 1. At level 5 the eight slots hold
        // the sun and P0 to P6.
        for (std::size_t i = 1; i < got.size(); ++i) EXPECT_EQ(got[i], points[i - 1]);
    }
    // A disabled light gives up its slot, so the single place at level 0 passes to the nearest
    // point light.
    sun.set_enabled(false);
    Quality::set_level(0);
    EXPECT_EQ(world->system<RenderSystem>().lights_for(r), std::vector<Light*>{points[0]});
}

TEST_F(RenderSceneTest, LightsOfEqualRankKeepTheOrderTheyCameIn) {
    auto& box = world->create_object("Box");
    auto& r = box.add_component<MeshRenderer>();
    r.mesh = Mesh::primitive("box");
    // Creation order is the tie-breaker under test, so the order of the calls below matters. The
    // references stay valid because the world owns the lights.
    auto light = [&](const char* name, LightType type, Vec3 at, float intensity) -> Light& {
        auto& o = world->create_object(name);
        o.transform().set_position(at);
        auto& l = o.add_component<Light>();
        l.type = type;
        l.intensity = intensity;
        l.range = 20;
        return l;
    };
    Light& dim_sun = light("DimSun", LightType::directional, Vec3(0), 0.5f);
    Light& sun_a = light("SunA", LightType::directional, Vec3(0), 1.0f);
    Light& east = light("East", LightType::point, Vec3(3, 0, 0), 1.0f);
    light("Off", LightType::point, Vec3(0.5f, 0, 0), 0.0f);  // no light: never picked
    Light& west = light("West", LightType::spot, Vec3(-3, 0, 0), 1.0f);
    Light& sun_b = light("SunB", LightType::directional, Vec3(0), 1.0f);
    Light& near = light("Near", LightType::point, Vec3(0, 2, 0), 1.0f);

    // Directional lights come first, the brighter ahead: SunA and SunB tie at 1.0 and keep their
    // order, then DimSun at 0.5. The others go by distance: Near at 2, then East and West tied at
    // 3. Level 5 allows eight lights but only six qualify, so the list is shorter than the limit.
    struct Case {
        int level;
        std::vector<Light*> want;
    } cases[] = {
        {0, {&sun_a}},
        {1, {&sun_a, &sun_b}},
        {3, {&sun_a, &sun_b, &dim_sun, &near}},
        {5, {&sun_a, &sun_b, &dim_sun, &near, &east, &west}},
    };
    for (const Case& c : cases) {
        Quality::set_level(c.level);
        EXPECT_EQ(rs().lights_for(r), c.want) << c.level;
    }
    // The frame's draw carries the same lights, as indices into its light list.
    auto& cam = world->create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.transform().set_position(Vec3(0, 0, -10));
    cam.add_component<Camera>();
    Quality::set_level(3);
    step();
    const FrameData& f = rs().last_frame();
    ASSERT_EQ(f.opaque.size(), 1u);
    ASSERT_EQ(f.opaque[0].light_count, 4);
    // The draw's indices are positions in the frame's light list, so this list must have the same
    // order. Adding or disabling a light between step() and here would make them point at the
    // wrong ones.
    std::vector<Light*> all = rs().lights();
    std::vector<Light*> drawn;
    for (int i = 0; i < f.opaque[0].light_count; ++i) drawn.push_back(all[static_cast<std::size_t>(f.opaque[0].lights[i])]);
    EXPECT_EQ(drawn, (std::vector<Light*>{&sun_a, &sun_b, &dim_sun, &near}));
}

TEST_F(RenderSceneTest, OpaqueDrawsGoFrontToBackAndSeeThroughOnesBackToFront) {
    auto& cam = world->create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.add_component<Camera>();
    auto glass = std::make_shared<Material>();
    glass->blend = BlendMode::transparent;
    // Distances ahead of the camera, in the order the renderers are made; equal ones keep that order.
    struct Case {
        const char* name;
        // Equal depths get x of 1 and -1, which leaves their distances equal but their model
        // matrices different. The names() helper below needs that difference to tell them apart.
        float x, z;
        bool see_through;
    } cases[] = {{"o8", 0, 8, false}, {"g3", 1, 3, true},   {"o2", 0, 2, false},
                 {"o5a", 1, 5, false}, {"g9", 0, 9, true},   {"o5b", -1, 5, false},
                 {"g3b", -1, 3, true}, {"o1", 0, 1, false},  {"g6", 0, 6, true}};
    for (const Case& c : cases) {
        auto& o = world->create_object(c.name);
        o.transform().set_position(Vec3(c.x, 0, c.z));
        auto& r = o.add_component<MeshRenderer>();
        r.mesh = Mesh::primitive("box");
        if (c.see_through) r.set_shared_material(glass);
    }
    step();
    // Turns draws back into object names by finding the renderer whose matrix equals the draw's.
    // Two objects at the same place would both be reported as the first one found, and a draw
    // without a match is dropped, which shortens the list and fails the comparison.
    auto names = [&](const std::vector<DrawMesh>& draws) {
        std::vector<std::string> out;
        for (const DrawMesh& d : draws)
            for (MeshRenderer* r : world->find_objects_of_type<MeshRenderer>())
                if (r->transform().local_to_world() == d.model) {
                    out.push_back(r->object().name());
                    break;
                }
        return out;
    };
    const FrameData& f = rs().last_frame();
    EXPECT_EQ(names(f.opaque), (std::vector<std::string>{"o1", "o2", "o5a", "o5b", "o8"}));
    // Far to near, but the tied pair g3 and g3b still comes in creation order. Simply reversing a
    // front-to-back order would swap them.
    EXPECT_EQ(names(f.see_through), (std::vector<std::string>{"g9", "g6", "g3", "g3b"}));
    // Less-or-equal because o5a and o5b are equally far.
    for (std::size_t i = 1; i < f.opaque.size(); ++i) EXPECT_LE(f.opaque[i - 1].distance, f.opaque[i].distance);
}

TEST_F(RenderSceneTest, HeadlessRunsCanSkipGatheringFrames) {
    ASSERT_TRUE(load(kScene));
    RenderSystem& r = rs();
    r.skip_frame_data();
    step(2);
    EXPECT_TRUE(r.last_frame().opaque.empty());
    EXPECT_FALSE(r.last_frame().has_camera);
    EXPECT_TRUE(renderer("Wall").is_visible());  // visibility is still told
    // The backend is still called once per step while gathering is off. The cast is unchecked and
    // relies on the headless run using the null backend.
    EXPECT_EQ(static_cast<NullBackend&>(r.backend()).frames, 2);
    r.skip_frame_data(false);
    step();
    // Gathering starts again with the next step, and the wall is the one opaque draw.
    EXPECT_EQ(r.last_frame().opaque.size(), 1u);
}

TEST_F(RenderSceneTest, LightsFallOffWithRangeAndCone) {
    auto& o = world->create_object("Spot");
    o.transform().set_position(Vec3(0, 0, 0));
    auto& l = o.add_component<Light>();
    l.type = LightType::spot;
    l.range = 10;
    l.spot_angle = 40;
    // The second argument of illuminance() is the surface normal. The unrotated light at the
    // origin shines along +z, so a normal of -z looks back at it.
    Vec3 facing(0, 0, -1);  // a surface ahead, facing the light
    EXPECT_GT(l.illuminance(Vec3(0, 0, 2), facing).x, l.illuminance(Vec3(0, 0, 8), facing).x);
    EXPECT_EQ(l.illuminance(Vec3(0, 0, 11), facing), Vec3(0.0f));
    // The point is about 5.4 units away, within the range of 10, so the zero comes from the cone:
    // it lies about 68 degrees off the axis.
    EXPECT_EQ(l.illuminance(Vec3(5, 0, 2), facing), Vec3(0.0f));  // outside the cone
    // Switching to a point light takes the cone out of play. The point is also within range, so
    // only the normal can explain the zero.
    l.type = LightType::point;
    EXPECT_EQ(l.illuminance(Vec3(0, 0, 2), Vec3(0, 0, 1)), Vec3(0.0f));  // facing away
}

TEST_F(RenderSceneTest, HeadlessFrameIsBuiltWithoutGL) {
    ASSERT_TRUE(load(kScene));
    RenderSystem& r = rs();
    EXPECT_FALSE(r.has_gl());
    EXPECT_STREQ(r.backend().name(), "null");
    step(2);
    const FrameData& f = r.last_frame();
    EXPECT_TRUE(f.has_camera);
    EXPECT_EQ(f.width, 1280);
    EXPECT_EQ(f.clear_color, Color(0.1f, 0, 0, 1));
    ASSERT_EQ(f.opaque.size(), 1u);
    ASSERT_EQ(f.see_through.size(), 1u);
    // The lamp is 2 above and 2 in front of the wall, about 2.8 units away with a range of 12.
    EXPECT_EQ(f.opaque[0].light_count, 1);  // the spot lamp reaches the wall
    EXPECT_EQ(f.opaque[0].lightmap_tint, Color(0.5f, 0.5f, 0.45f, 1.0f));
    EXPECT_TRUE(f.fog);
    EXPECT_FLOAT_EQ(f.fog_end, 50.0f);
    ASSERT_EQ(f.flares.size(), 1u);
    EXPECT_GT(f.flares[0].position.y, 0.5f);  // the lamp is above the view axis
    EXPECT_FLOAT_EQ(f.double_vision, 0.0f);   // disabled
    // The scene has a ScreenBlood component, but its strength has not been raised yet.
    EXPECT_FLOAT_EQ(f.blood, 0.0f);
    EXPECT_TRUE(renderer("Wall").is_visible());
    EXPECT_EQ(static_cast<NullBackend&>(r.backend()).frames, 2);
    // The null backend has no picture to save, so the call reports failure.
    EXPECT_FALSE(r.screenshot("/tmp/never.png"));

    // The amount of 0.4 was loaded while the component was disabled, so enabling it is enough to
    // bring that value into the next frame.
    world->find("Main Camera")->get_component<DoubleVision>()->set_enabled(true);
    // The upper limit applies only when the frame is built: strength() keeps 1.7 while the frame
    // carries 1. The lower limit applies on setting, so -1 further down reads back as 0.
    ScreenBlood::set_strength(1.7f);
    Quality::set_level(0);  // no flares
    step();
    EXPECT_FLOAT_EQ(r.last_frame().double_vision, 0.4f);
    EXPECT_FLOAT_EQ(r.last_frame().blood, 1.0f);
    EXPECT_FLOAT_EQ(ScreenBlood::strength(), 1.7f);
    EXPECT_TRUE(r.last_frame().flares.empty());
    ScreenBlood::set_strength(-1);
    EXPECT_FLOAT_EQ(ScreenBlood::strength(), 0.0f);
}

TEST_F(RenderSceneTest, TargetFrameRateReachesTheRunLoop) {
    // The rate is global and outlives this test, so the old value is put back at the end. EXPECT
    // rather than ASSERT in between lets that restore run even when the check fails.
    int before = Render::target_frame_rate();
    Render::set_target_frame_rate(30);
    EXPECT_EQ(Render::target_frame_rate(), 30);
    Render::set_target_frame_rate(before);
}

}  // namespace
