// Pixels drawn by the OpenGL backend into an offscreen framebuffer. They need a display (Xvfb):
// without one they are skipped; ctest runs them again under xvfb-run.
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/replay.h"
#include "engine/render/camera.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/offscreen.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include <unistd.h>

using namespace engine;

namespace {

constexpr int W = 160, H = 120;

// An uncompressed 32-bit TGA, top row first, in the temp folder: `bgra(x, y)` gives each texel.
std::string write_tga(const std::string& name, int w, int h, const std::function<std::array<int, 4>(int, int)>& bgra) {
    std::string file = (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(getpid()) + ".tga")).string();
    std::vector<std::uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<std::uint8_t>(w), 0,
                                     static_cast<std::uint8_t>(h), 0, 32, 0x28};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int v : bgra(x, y)) tga.push_back(static_cast<std::uint8_t>(v));
    FILE* out = std::fopen(file.c_str(), "wb");
    EXPECT_NE(out, nullptr) << file;
    if (out) {
        std::fwrite(tga.data(), 1, tga.size(), out);
        std::fclose(out);
    }
    return file;
}

class Pixels : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        std::string why;
        ctx = OffscreenContext::create(W, H, &why);
        if (!ctx) {
            // The xvfb-run registration sets this, so a broken display fails instead of skipping.
            if (std::getenv("CANDLELIGHT_REQUIRE_GL")) FAIL() << "no GL context: " << why;
            GTEST_SKIP() << "no display for pixel tests (" << why << "); run under xvfb-run";
        }
        WorldConfig cfg;
        cfg.screen_width = W;
        cfg.screen_height = H;
        world = std::make_unique<World>(cfg);
        ASSERT_TRUE(rs().attach_gl_context(W, H, ctx->framebuffer())) << log::captured().back().text;
    }
    void TearDown() override {
        world.reset();  // frees its GL objects while the context lives
        ctx.reset();
        Time::set_time_scale(1.0f);
    }

    RenderSystem& rs() { return world->system<RenderSystem>(); }
    PixelImage frame() {
        world->step(1.0f / 60.0f);
        return ctx->read_pixels();
    }

    Camera& camera() {
        auto& o = world->create_object("Main Camera");
        o.set_tag("MainCamera");
        return o.add_component<Camera>();
    }
    MeshRenderer& shape(const char* mesh, Vec3 pos, Color c, Vec3 scale = Vec3(1.0f)) {
        auto& o = world->create_object(mesh);
        o.transform().set_position(pos);
        o.transform().set_local_scale(scale);
        auto& r = o.add_component<MeshRenderer>();
        r.mesh = Mesh::primitive(mesh);
        r.material().color = c;
        return r;
    }
    Object& canvas() {
        auto& o = world->create_object("Canvas");
        auto& c = o.add_component<Canvas>();
        c.scale_mode = "constant_pixel_size";
        return o;
    }
    // A rectangle of `size` pixels centred at `centre` offset from the screen centre.
    Object& ui_rect(Object& parent, Vec2 offset, Vec2 size) {
        auto& o = world->create_object("Rect", &parent.transform());
        auto& rt = o.add_component<RectTransform>();
        rt.anchored_position = offset;
        rt.size_delta = size;
        return o;
    }

    static int brightness(const std::array<int, 4>& p) { return p[0] + p[1] + p[2]; }

    std::unique_ptr<OffscreenContext> ctx;
    std::unique_ptr<World> world;
};

TEST_F(Pixels, ARedBoxAheadIsRedAtTheCentre) {
    camera();
    RenderSettings::set_ambient_light(Color(1.0f));
    shape("box", Vec3(0, 0, 5), Color(1, 0, 0, 1));
    PixelImage img = frame();
    auto c = img.at(W / 2, H / 2);
    EXPECT_GT(c[0], 200);
    EXPECT_LT(c[1], 30);
    EXPECT_LT(c[2], 30);
    EXPECT_EQ(brightness(img.at(2, 2)), 0);  // the camera's black clear colour around it
    EXPECT_TRUE(rs().has_gl());
    EXPECT_STREQ(rs().backend().name(), "opengl");
}

TEST_F(Pixels, FogDarkensAFarBox) {
    camera();
    RenderSettings::set_ambient_light(Color(1.0f));
    RenderSettings::set_fog_color(Color(0, 0, 0, 1));
    RenderSettings::set_fog_start(0);
    RenderSettings::set_fog_end(30);
    MeshRenderer& box = shape("box", Vec3(0, 0, 4), Color(1, 1, 1, 1));
    struct Case {
        bool fog;
        float z;
        int min, max;
    } cases[] = {{false, 20, 740, 765}, {true, 4, 600, 700}, {true, 20, 150, 300}, {true, 40, 0, 5}};
    for (const Case& c : cases) {
        RenderSettings::set_fog(c.fog);
        box.transform().set_position(Vec3(0, 0, c.z));
        int b = brightness(frame().at(W / 2, H / 2));
        EXPECT_GE(b, c.min) << "fog " << c.fog << " at " << c.z;
        EXPECT_LE(b, c.max) << "fog " << c.fog << " at " << c.z;
    }
}

TEST_F(Pixels, APointLightBrightensTheFaceItLights) {
    camera();
    RenderSettings::set_ambient_light(Color(0.1f, 0.1f, 0.1f, 1.0f));
    shape("box", Vec3(0, 0, 5), Color(0.8f, 0.8f, 0.8f, 1));
    int dark = frame().at(W / 2, H / 2)[0];
    auto& lamp = world->create_object("Lamp");
    lamp.transform().set_position(Vec3(0, 0, 2));
    auto& light = lamp.add_component<Light>();
    light.intensity = 1.5f;
    light.range = 10;
    int lit = frame().at(W / 2, H / 2)[0];
    EXPECT_LT(dark, 40);
    EXPECT_GT(lit, dark + 100);
    // Behind the face, it lights nothing we see.
    lamp.transform().set_position(Vec3(0, 0, 7));
    EXPECT_NEAR(frame().at(W / 2, H / 2)[0], dark, 3);
}

// A wide floor under lamps that each reach a part of it (one from just behind the camera, one
// wholly behind it, one too far to see): drawn in parts, each with only the lights that reach it, the picture is the one drawn
// whole, pixel for pixel, opaque or see-through, at full and at reduced scale.
TEST_F(Pixels, AFloorCutByItsLampsReachIsTheFloorDrawnWhole) {
    auto scene = [](const char* blend) {
        return std::string(R"({"objects": [
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 2, -6], "rotation": [12, 0, 0],
       "components": [{"type": "Camera"}]},
      {"id": "sun", "name": "Sun", "rotation": [50, 30, 0],
       "components": [{"type": "Light", "fields": {"type": "directional", "intensity": 0.2}}]},
      {"id": "l1", "name": "Left", "position": [-3, 0.4, 1],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 2.5, "intensity": 1.5}}]},
      {"id": "l2", "name": "Right", "position": [4, 0.5, 9],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 4, "intensity": 1.2}}]},
      {"id": "l3", "name": "Behind", "position": [0, 0.5, -7.5],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 5, "intensity": 2}}]},
      {"id": "l6", "name": "Gone", "position": [0, 0.5, -20],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 5, "intensity": 2}}]},
      {"id": "l7", "name": "High", "position": [-1, 2.2, 6],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 3, "intensity": 6}}]},
      {"id": "l4", "name": "Far", "position": [30, 0.5, 18],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 3, "intensity": 2}}]},
      {"id": "l5", "name": "Torch", "position": [1, 3, 4], "rotation": [90, 0, 0],
       "components": [{"type": "Light", "fields": {"type": "spot", "range": 5, "spot_angle": 60, "intensity": 1.5}}]},
      {"id": "floor", "name": "Floor", "scale": [4, 1, 4],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "plane",
          "material": {"color": [0.8, 0.75, 0.7, 0.9], "blend": ")") + blend + R"("}}}]}
    ]})";
    };
    for (int level : {5, 3}) {
        for (const char* blend : {"opaque", "transparent"}) {
            SCOPED_TRACE(testing::Message() << "quality " << level << ", " << blend);
            Quality::set_level(level);
            ASSERT_TRUE(world->scenes().load_scene_from_string("floor", scene(blend)));
            rs().backend().set_light_regions(true);
            PixelImage cut = frame();
            EXPECT_GT(rs().backend().light_regions(), 1u) << "parts drawn with fewer lights";
            rs().backend().set_light_regions(false);
            PixelImage whole = frame();
            EXPECT_EQ(rs().backend().light_regions(), 0u);
            rs().backend().set_light_regions(true);
            ASSERT_EQ(cut.rgba.size(), whole.rgba.size());
            int differ = 0;
            for (std::size_t i = 0; i < cut.rgba.size(); ++i) differ += cut.rgba[i] != whole.rgba[i];
            EXPECT_EQ(differ, 0) << "bytes differing";
        }
    }
    Quality::set_level(5);
}

// Each mix of light kinds (and a lightmap, a glossy surface) lights the face as Light::illuminance
// says; the shader is built in variants per mix, and each must agree with it.
TEST_F(Pixels, EveryMixOfLightKindsLightsAsTheIlluminanceSays) {
    camera();
    RenderSettings::set_ambient_light(Color(0.05f, 0.05f, 0.05f, 1.0f));
    MeshRenderer& box = shape("box", Vec3(0, 0, 5), Color(0.9f, 0.8f, 0.7f, 1), Vec3(4, 4, 1));
    auto add_light = [&](const char* name, LightType type, Vec3 pos, Vec3 euler, float intensity) -> Light& {
        auto& o = world->create_object(name);
        o.transform().set_position(pos);
        o.transform().set_local_euler_angles(euler);
        auto& l = o.add_component<Light>();
        l.type = type;
        l.intensity = intensity;
        l.range = 6;
        l.spot_angle = 50;
        l.color = Color(1.0f, 0.9f, 0.8f, 1.0f);
        return l;
    };
    Light& moon = add_light("Moon", LightType::directional, Vec3(0), Vec3(20, 10, 0), 0.3f);
    Light& lamp = add_light("Lamp", LightType::point, Vec3(0.6f, 0.4f, 2.5f), Vec3(0), 0.6f);
    Light& torch = add_light("Torch", LightType::spot, Vec3(-0.2f, 0, 2), Vec3(4, 0, 0), 0.8f);
    const Vec3 face(0, 0, 4.5f), normal(0, 0, -1);
    struct Case {
        const char* what;
        bool moon, lamp, torch;
        float lightmap;  // 0: none
    } cases[] = {{"none", false, false, false, 0},  {"moon", true, false, false, 0},
                 {"lamp", false, true, false, 0},   {"torch", false, false, true, 0},
                 {"lamp and torch", false, true, true, 0}, {"moon and lamp", true, true, false, 0},
                 {"all three", true, true, true, 0}, {"all three, lightmap", true, true, true, 0.5f}};
    for (const Case& c : cases) {
        moon.set_enabled(c.moon);
        lamp.set_enabled(c.lamp);
        torch.set_enabled(c.torch);
        if (c.lightmap > 0) {
            LightmapSettings::set_lightmaps({{Texture::solid("half", Color(c.lightmap, c.lightmap, c.lightmap, 1)), nullptr}});
            box.lightmap_index = 0;
        }
        Vec3 light = Vec3(RenderSettings::ambient_light());
        for (Light* l : {&moon, &lamp, &torch})
            if (l->enabled()) light += l->illuminance(face, normal);
        Vec3 want = Vec3(box.material().color) * light * (c.lightmap > 0 ? c.lightmap : 1.0f);
        auto got = frame().at(W / 2, H / 2);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(got[k], std::min(want[k], 1.0f) * 255.0f, 3.0f) << c.what << ", channel " << k;
    }
    // A glossy surface adds a highlight to what the lights give a matte one.
    LightmapSettings::set_lightmaps({});
    box.lightmap_index = -1;
    int matte = brightness(frame().at(W / 2, H / 2));
    box.material().set_float("_Glossiness", 0.6f);
    EXPECT_GT(brightness(frame().at(W / 2, H / 2)), matte + 20);
    for (const auto& line : log::captured()) EXPECT_EQ(line.text.find("shader"), std::string::npos) << line.text;
}

// Past the fog's end an opaque surface is the fog's colour and an additive one adds nothing.
TEST_F(Pixels, FogTurnsFarSurfacesToItsColourAndFarGlowsToNothing) {
    Camera& cam = camera();
    cam.clear_color = Color(0, 0, 0, 1);
    RenderSettings::set_ambient_light(Color(1.0f));
    RenderSettings::set_fog(true);
    RenderSettings::set_fog_color(Color(0.4f, 0.4f, 0.4f, 1));
    RenderSettings::set_fog_start(0);
    RenderSettings::set_fog_end(20);
    MeshRenderer& far = shape("quad", Vec3(0, 0, 30), Color(1, 0, 0, 1), Vec3(30, 30, 1));
    auto solid = frame().at(W / 2, H / 2);
    EXPECT_NEAR(solid[0], 102, 2);
    EXPECT_NEAR(solid[1], 102, 2);
    far.material().blend = BlendMode::additive;
    far.material().lit = false;
    EXPECT_EQ(brightness(frame().at(W / 2, H / 2)), 0);
    far.transform().set_position(Vec3(0, 0, 9));  // 9 m away: 11/20 of its red
    auto glow = frame().at(W / 2, H / 2);
    EXPECT_NEAR(glow[0], 255 * 11.0f / 20.0f, 3);
    EXPECT_LT(glow[1], 3);
}

TEST_F(Pixels, MaterialTextureFollowsOffsetAndScale) {
    camera();
    // Left half red, right half blue; uv (0, 0) is the bottom-left of the image.
    auto tex = Texture::from_pixels("split", 4, 1, {255, 0, 0, 255, 255, 0, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255});
    float half_h = 2.0f * std::tan(30.0f * mathf::deg2rad);
    MeshRenderer& quad = shape("quad", Vec3(0, 0, 2), Color(1.0f), Vec3(half_h * 2 * W / H, half_h * 2, 1));
    quad.material().texture = tex;
    quad.material().lit = false;
    PixelImage img = frame();
    EXPECT_GT(img.at(40, 60)[0], 200);
    EXPECT_GT(img.at(120, 60)[2], 200);
    quad.material().set_texture_offset("_MainTex", Vec2(0.5f, 0));
    img = frame();
    EXPECT_GT(img.at(40, 60)[2], 200);
    EXPECT_GT(img.at(120, 60)[0], 200);
    quad.material().texture_offset = Vec2(0);
    quad.material().texture_scale = Vec2(2, 1);  // two copies across
    img = frame();
    EXPECT_GT(img.at(20, 60)[0], 200);
    EXPECT_GT(img.at(60, 60)[2], 200);
    EXPECT_GT(img.at(100, 60)[0], 200);
}

TEST_F(Pixels, ACanvasImageCoversItsRectangle) {
    Object& c = canvas();
    auto& img = ui_rect(c, Vec2(0), Vec2(40, 30)).add_component<Image>();
    img.color = Color(0, 1, 0, 1);
    PixelImage p = frame();
    // The rectangle is x 60..100, y 45..75.
    for (auto [x, y] : {std::pair{61, 46}, {80, 60}, {98, 73}}) {
        EXPECT_GT(p.at(x, y)[1], 240) << x << "," << y;
        EXPECT_LT(p.at(x, y)[0], 10);
    }
    for (auto [x, y] : {std::pair{58, 60}, {102, 60}, {80, 43}, {80, 77}}) EXPECT_LT(p.at(x, y)[1], 10) << x << "," << y;
    EXPECT_EQ(p.count_different(61, 46, 99, 74, {0, 255, 0}, 8), 0);
}

// A screenshot of a frame with half-clear pictures and see-through meshes over it is opaque, as the
// window shows it, with no see-through holes where they blended.
TEST_F(Pixels, AScreenshotUnderHalfClearPicturesAndMeshesIsOpaque) {
    Camera& cam = camera();
    cam.clear_color = Color(0.2f, 0.2f, 0.2f, 1);
    RenderSettings::set_ambient_light(Color(1.0f));
    auto& glass = shape("box", Vec3(-1, 0, 5), Color(0, 0, 1, 0.5f));
    glass.material().blend = BlendMode::transparent;
    Object& c = canvas();
    ui_rect(c, Vec2(0), Vec2(W, H)).add_component<Image>().color = Color(1, 0, 0, 0.3f);  // screen-wide
    ui_rect(c, Vec2(30, 0), Vec2(20, 20)).add_component<Image>().color = Color(0, 1, 0, 0.5f);  // x 100..120
    auto path = std::filesystem::temp_directory_path() / ("opaque_shot_" + std::to_string(::getpid()) + ".png");
    for (int level : {5, 2, 0}) {
        SCOPED_TRACE(testing::Message() << "quality " << level);
        Quality::set_level(level);
        frame();
        ASSERT_TRUE(rs().screenshot(path.string()));
        Texture::clear_cache();
        auto shot = Texture::load(path.string());
        ASSERT_TRUE(shot->loaded());
        const auto& px = shot->pixels();
        ASSERT_EQ(px.size(), static_cast<std::size_t>(W) * H * 4);
        EXPECT_GT(shot->sample(Vec2(110.5f / W, 60.5f / H)).y, 0.4f) << "the square shows";
        int clear = 0;
        for (std::size_t i = 3; i < px.size(); i += 4) clear += px[i] != 255;
        EXPECT_EQ(clear, 0) << "pixels not opaque";
    }
    std::filesystem::remove(path);
    Quality::set_level(5);
}

// A plain image at full alpha over the whole screen (a fade to black) hides the scene and the UI
// under it, whatever they drew the frame before; what lies above it still shows.
TEST_F(Pixels, AFullFadeHidesWhatIsUnderItAndNotWhatIsAbove) {
    camera().clear_color = Color(0, 0, 1, 1);
    RenderSettings::set_ambient_light(Color(1.0f));
    shape("box", Vec3(0, 0, 5), Color(1, 0, 0, 1));
    Object& c = canvas();
    auto& below = ui_rect(c, Vec2(-50, 0), Vec2(20, 20)).add_component<Image>();
    below.color = Color(1, 1, 0, 1);
    Object& fade = ui_rect(c, Vec2(0), Vec2(W, H));
    fade.add_component<Image>().color = Color(0.2f, 0.4f, 0.6f, 1);
    auto& above = ui_rect(c, Vec2(50, 0), Vec2(20, 20)).add_component<Image>();
    above.color = Color(0, 1, 0, 1);
    fade.set_active(false);
    PixelImage before = frame();
    EXPECT_GT(before.at(W / 2, H / 2)[0], 200);  // the red box
    EXPECT_GT(before.at(30, 60)[1], 200);        // the yellow square
    fade.set_active(true);
    PixelImage p = frame();
    // The green square is x 120..140, y 50..70; every other pixel the fade's colour.
    EXPECT_EQ(p.count_different(121, 51, 139, 69, {0, 255, 0}, 0), 0);
    int faded = p.count_different(0, 0, W, H, {51, 102, 153}, 0);
    EXPECT_EQ(faded, 20 * 20) << "pixels not the fade's colour, the green square's aside";
    EXPECT_EQ(p.at(W / 2, H / 2)[3], 255);
}

// A screen-wide image whose texture is clear but for a small block inside and its last column, which
// GL_REPEAT also spreads over the screen's left edge. Magnified, each pixel blends what the
// bilinear read of the 2x2 texels around it gives; everywhere else the black stays black. The
// larger texture is magnified only a little (0.8 texels a pixel upwards).
TEST_F(Pixels, AMostlyClearOverlayShowsItsTexelsAndNothingElse) {
    for (int N : {64, 96}) {  // a 32-pixel tile of the screen reads about a fifth of the smaller
        SCOPED_TRACE(testing::Message() << N << " texels square");
        auto texel = [N](int x, int y) { return (x >= 20 && x < 24 && y >= 36 && y < 40) || x == N - 1; };  // file rows, top first
        std::string file = write_tga("overlay-" + std::to_string(N), N, N, [&](int x, int y) {
            const int t = texel(x, y) ? 255 : 0;
            return std::array<int, 4>{t, t, t, t};
        });
        Object& c = canvas();
        auto& img = ui_rect(c, Vec2(0), Vec2(W, H)).add_component<Image>();
        img.sprite = file;
        PixelImage p = frame();
        world->destroy(c);
        std::filesystem::remove(file);
        // The weight of texel column (or GL row) `t` at texel coordinate `s`, wrapping around.
        auto hat = [N](float s, int t) {
            float d = s - t;
            d -= N * std::round(d / N);
            return std::max(0.0f, 1.0f - std::abs(d));
        };
        std::vector<std::pair<int, int>> lit_texels;  // GL rows, bottom first
        for (int ty = 0; ty < N; ++ty)
            for (int tx = 0; tx < N; ++tx)
                if (texel(tx, N - 1 - ty)) lit_texels.emplace_back(tx, ty);
        // Lit pixels by region: the inner block, then the edges' halves.
        int lit[5] = {}, wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                float s = (x + 0.5f) / W * N - 0.5f, t = (y + 0.5f) / H * N - 0.5f;
                float a = 0;
                for (auto [tx, ty] : lit_texels) a += hat(s, tx) * hat(t, ty);
                // White times its alpha over black.
                int want = static_cast<int>(std::lround(255.0f * a * a));
                auto got = p.at(x, y);
                if (std::abs(got[0] - want) > 4 || std::abs(got[1] - want) > 4 || std::abs(got[2] - want) > 4) {
                    if (wrong++ < 5) ADD_FAILURE() << "pixel " << x << "," << y << ": " << got[0] << " want " << want;
                }
                if (got[0] > 4 && want > 4) ++lit[x > 20 && x < W - 20 ? 0 : 1 + (x > W / 2) + 2 * (y > H / 2)];
            }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(lit[0], 20);
        for (int i = 1; i < 5; ++i) EXPECT_GT(lit[i], 20) << "edge " << i;
    }
}

// A hurt player's blood under a screen-wide picture that is clear but for a small block (rain on the
// lens, magnified): the tint lies over every pixel, the clear texels' too, as it does with no
// picture, at every scale of the 3D image.
TEST_F(Pixels, TheBloodsTintShowsUnderAMostlyClearPictureAsWithoutIt) {
    constexpr int N = 64;
    std::string file = write_tga("speck", N, N, [](int x, int y) {
        const int t = x >= 20 && x < 24 && y >= 36 && y < 40 ? 255 : 0;
        return std::array<int, 4>{t, t, t, t};
    });
    Camera& cam = camera();
    cam.clear_color = Color(0.5f, 0.5f, 0.5f, 1);
    auto& blood = cam.object().add_component<ScreenBlood>();
    Object& c = canvas();
    auto& speck = ui_rect(c, Vec2(0), Vec2(W, H)).add_component<Image>();
    speck.sprite = file;
    for (int level : {5, 2, 0}) {
        SCOPED_TRACE(testing::Message() << "quality " << level);
        Quality::set_level(level);
        ScreenBlood::set_strength(0.8f);
        speck.color = Color(1, 1, 1, 0);
        PixelImage bare = frame();
        auto corner = bare.at(2, 2);
        EXPECT_GT(corner[0], corner[1] + 20) << "the tint at the edge";
        speck.color = Color(1, 1, 1, 0.9f);
        PixelImage p = frame();
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (x >= 44 && x < 66) continue;  // the block's columns (texels 20-23 of 64 over 160)
                auto a = bare.at(x, y), b = p.at(x, y);
                bool off = false;
                for (int ch = 0; ch < 3; ++ch) off |= std::abs(a[ch] - b[ch]) > 4;
                if (off && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << b[0] << " " << b[1] << " " << b[2] << " without the picture "
                                  << a[0] << " " << a[1] << " " << a[2];
            }
        EXPECT_EQ(wrong, 0);
        // The block's middle: texel 22 across, GL row 26 of 64 up (rows read bottom first).
        EXPECT_GT(brightness(p.at(55, 48)), brightness(bare.at(55, 48)) + 150) << "the block shows";
    }
    ScreenBlood::set_strength(0.0f);
    blood.set_enabled(false);
    std::filesystem::remove(file);
    Quality::set_level(5);
}

// Screen-wide images right over a smaller 3D image (rain, a hurt player's blood) are drawn into it:
// they show where their texels do and nowhere else, a UI item drawn after them stays sharp on top,
// and under a screen effect they are drawn over it, as the UI is.
TEST_F(Pixels, ScreenWideImagesOverASmallerImageShowAsTheUiWould) {
    // The left half opaque red, the right half clear.
    std::string file = write_tga("halves", W, H, [](int x, int) {
        return x < W / 2 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{0, 0, 0, 0};  // BGRA
    });
    Camera& cam = camera();
    cam.clear_color = Color(0, 0, 1, 1);
    auto& blood = cam.object().add_component<ScreenBlood>();
    Object& c = canvas();
    auto& rain = ui_rect(c, Vec2(0), Vec2(W, H)).add_component<Image>();
    rain.sprite = file;
    rain.color = Color(1, 1, 1, 0.6f);
    ui_rect(c, Vec2(0), Vec2(W, H)).add_component<Image>().color = Color(1, 1, 1, 0.0f);  // clear: draws nothing
    ui_rect(c, Vec2(30, 0), Vec2(20, 20)).add_component<Image>().color = Color(0, 1, 0, 1);  // x 100..120
    for (int level : {5, 2, 0}) {
        SCOPED_TRACE(testing::Message() << "quality " << level);
        Quality::set_level(level);
        PixelImage p = frame();
        EXPECT_EQ(p.count_different(4, 4, W / 2 - 4, H - 4, {153, 0, 102}, 6), 0) << "the opaque half, once over the blue";
        EXPECT_EQ(p.count_different(W / 2 + 4, 4, 96, H - 4, {0, 0, 255}, 6), 0) << "the clear half";
        EXPECT_EQ(p.count_different(100, 50, 120, 70, {0, 255, 0}, 0), 0) << "the square after them";
        EXPECT_EQ(p.count_different(97, 50, 99, 70, {0, 0, 255}, 6), 0) << "its edge, sharp";
        // A screen effect tints the 3D image; the picture above it keeps its own colour.
        ScreenBlood::set_strength(1.0f);
        p = frame();
        // Blended over what the effect left: 0.6 of the red, 0.4 of the tinted blue beneath.
        auto under = p.at(W - 4, H / 2), over = p.at(4, H / 2);
        EXPECT_GT(under[0], 0) << "the blood shows in the clear half";
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(over[k], 0.6 * (k == 0 ? 255 : 0) + 0.4 * under[k], 3) << "channel " << k << " over the blood";
        ScreenBlood::set_strength(0.0f);
    }
    blood.set_enabled(false);
    std::filesystem::remove(file);
    Quality::set_level(5);
}

// Under a screen effect the screen-wide images lie over its result, each blended over what the
// ones before it left, in their order: plain and textured ones, at every scale of the 3D image.
// A double image does not double them.
TEST_F(Pixels, ScreenWideImagesUnderAScreenEffectBlendInTheirOrder) {
    // Opaque red on the left half, clear on the right.
    std::string file = write_tga("layer", W, H, [](int x, int) {
        return x < W / 2 ? std::array<int, 4>{0, 0, 255, 255} : std::array<int, 4>{0, 0, 0, 0};  // BGRA
    });
    Camera& cam = camera();
    cam.clear_color = Color(0.2f, 0.4f, 0.6f, 1);
    RenderSettings::set_ambient_light(Color(1.0f));
    shape("box", Vec3(0, 0, 5), Color(1, 1, 0, 1));  // an edge for the double image to shift
    auto& blood = cam.object().add_component<ScreenBlood>();
    auto& dv = cam.object().add_component<DoubleVision>();
    Object& c = canvas();
    struct Layer {
        Color color;
        bool textured;
    };
    const Layer layers[] = {{{0.1f, 0.9f, 0.3f, 0.5f}, false}, {{1, 1, 1, 0.7f}, true},
                            {{0.9f, 0.1f, 0.8f, 0.25f}, false}, {{0.0f, 0.0f, 1.0f, 0.4f}, false},
                            {{1, 1, 0, 0.3f}, true}};
    std::vector<Image*> images;
    for (const Layer& l : layers) {
        auto& img = ui_rect(c, Vec2(0), Vec2(W, H)).add_component<Image>();
        if (l.textured) img.sprite = file;
        images.push_back(&img);
    }
    auto show = [&](bool on) {
        for (std::size_t i = 0; i < images.size(); ++i) images[i]->color = on ? layers[i].color : Color(1, 1, 1, 0);
    };
    struct Case {
        const char* effect;
        float blood, doubled;
        int quality;
    };
    for (const Case& k : {Case{"blood", 0.6f, 0.0f, 5}, Case{"blood", 0.6f, 0.0f, 0}, Case{"double", 0.0f, 1.0f, 5},
                          Case{"both", 0.4f, 0.7f, 2}}) {
        SCOPED_TRACE(testing::Message() << k.effect << " at quality " << k.quality);
        Quality::set_level(k.quality);
        ScreenBlood::set_strength(k.blood);
        dv.set_amount(k.doubled);
        show(false);
        PixelImage under = frame();
        show(true);
        PixelImage p = frame();
        int wrong = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                auto u = under.at(x, y), got = p.at(x, y);
                float want[3] = {float(u[0]), float(u[1]), float(u[2])};
                for (const Layer& l : layers) {
                    // The texture's red on the left half; clear on the right.
                    bool clear = l.textured && x >= W / 2;
                    float a = clear ? 0.0f : l.color.w;
                    Vec3 rgb = l.textured ? Vec3(l.color.x, 0, 0) : Vec3(l.color);
                    for (int ch = 0; ch < 3; ++ch) want[ch] = want[ch] * (1 - a) + 255.0f * rgb[ch] * a;
                }
                bool off = false;
                for (int ch = 0; ch < 3; ++ch) off |= std::abs(got[ch] - want[ch]) > 4.0f;
                // The texture's edge column is a blend of both halves.
                if (off && std::abs(x - W / 2) > 1 && wrong++ < 5)
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2]
                                  << " want " << want[0] << " " << want[1] << " " << want[2];
            }
        EXPECT_EQ(wrong, 0);
    }
    ScreenBlood::set_strength(0.0f);
    blood.set_enabled(false);
    dv.set_enabled(false);
    std::filesystem::remove(file);
    Quality::set_level(5);
}

// A scene's load readies the shader variants its frames draw with, also those a light that is
// dark at the load (a candle, lightning) brings when it comes on: the frames after build none.
TEST_F(Pixels, ASceneLoadReadiesTheVariantsOfItsFramesAndItsHiddenPictures) {
    const std::string scene = R"({"objects": [
      {"id": "cam", "name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -6],
       "components": [{"type": "Camera"}]},
      {"id": "sun", "name": "Sun", "rotation": [50, 30, 0],
       "components": [{"type": "Light", "fields": {"type": "directional", "intensity": 0.5}}]},
      {"id": "lamp", "name": "Lamp", "position": [1, 2, 0],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 6, "intensity": 1.2}}]},
      {"id": "flash", "name": "Flash", "rotation": [60, 0, 0],
       "components": [{"type": "Light", "fields": {"type": "directional", "intensity": 0}}]},
      {"id": "candle", "name": "Candle", "active": false, "position": [-1, 1, -1],
       "components": [{"type": "Light", "fields": {"type": "point", "range": 5, "intensity": 1}}]},
      {"id": "torch", "name": "Torch", "position": [0, 3, -3], "rotation": [30, 0, 0],
       "components": [{"type": "Light", "enabled": false, "fields": {"type": "spot", "range": 12, "intensity": 1}}]},
      {"id": "a", "name": "A", "position": [-1, 0.5, 0],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.8, 0.5, 0.3]}}}]},
      {"id": "b", "name": "B", "position": [1, 0.5, 0],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "sphere",
          "material": {"color": [0.6, 0.6, 0.6], "texture": "surfaces/wood-planks"}}}]},
      {"id": "c", "name": "C", "position": [0, 0.5, 2],
       "components": [{"type": "MeshRenderer", "fields": {"mesh": "box",
          "material": {"color": [0.2, 0.4, 1, 0.5], "blend": "transparent"}}}]},
      {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
        {"id": "hint", "name": "Hint", "active": false, "components": [{"type": "RectTransform"},
          {"type": "Image", "fields": {"sprite": "overlays/blood", "color": [1, 1, 1, 0.5]}}]}]}
    ]})";
    for (int level : {5, 3, 0}) {
        SCOPED_TRACE(testing::Message() << "quality " << level);
        Quality::set_level(level);
        ASSERT_TRUE(world->scenes().load_scene_from_string("lit", scene));
        auto named = [&](const char* name) -> Object& {
            for (const auto& o : world->objects())
                if (o->alive() && o->name() == name) return *o;
            throw std::runtime_error(name);
        };
        const std::size_t ready = rs().backend().shader_variants();
        EXPECT_GE(ready, 3u) << "a lit, a textured and a see-through draw";
        frame();
        EXPECT_EQ(rs().backend().shader_variants(), ready) << "the first frame";
        // The hidden picture shows, and the renderers not in sight come into it.
        named("Hint").set_active(true);
        rs().main_camera()->transform().set_position({0, 1, 8});
        rs().main_camera()->transform().look_at({0, 0.5f, 0});
        frame();
        EXPECT_EQ(rs().backend().shader_variants(), ready) << "a picture shown, the scene from behind";
    }
    Quality::set_level(5);
}

TEST_F(Pixels, ImageFillsCutTheRectangle) {
    Object& c = canvas();
    auto& img = ui_rect(c, Vec2(0), Vec2(40, 40)).add_component<Image>();  // x 60..100, y 40..80
    img.color = Color(1, 1, 1, 1);
    struct Case {
        FillMethod method;
        float amount;
        int origin;
        std::pair<int, int> on, off;
    } cases[] = {
        {FillMethod::horizontal, 0.5f, 0, {65, 60}, {95, 60}},
        {FillMethod::horizontal, 0.5f, 1, {95, 60}, {65, 60}},
        {FillMethod::vertical, 0.25f, 0, {80, 43}, {80, 70}},
        {FillMethod::radial360, 0.25f, 0, {65, 45}, {95, 75}},  // from the bottom, clockwise
        {FillMethod::radial90, 0.5f, 0, {65, 75}, {95, 45}},    // from bottom-left, the upper-left half
    };
    for (const Case& k : cases) {
        img.fill_method = k.method;
        img.fill_amount = k.amount;
        img.fill_origin = k.origin;
        PixelImage p = frame();
        EXPECT_GT(brightness(p.at(k.on.first, k.on.second)), 700) << static_cast<int>(k.method);
        EXPECT_LT(brightness(p.at(k.off.first, k.off.second)), 20) << static_cast<int>(k.method);
    }
    img.fill_amount = 0.0f;
    EXPECT_EQ(frame().count_different(0, 0, W, H, {0, 0, 0}), 0);
}

TEST_F(Pixels, CyrillicAndChineseLabelsLeaveGlyphPixels) {
    Object& c = canvas();
    auto& label = ui_rect(c, Vec2(0), Vec2(150, 40)).add_component<Text>();  // x 5..155, y 40..80
    label.font_size = 24;
    label.alignment = TextAnchor::middle_center;
    label.color = Color(1, 1, 1, 1);
    for (const char* s : {"Привет", "你好世界", "Sí, ¿qué?"}) {
        label.text = s;
        PixelImage p = frame();
        EXPECT_GT(p.count_different(5, 40, 155, 80, {0, 0, 0}), 60) << s;
        EXPECT_EQ(p.count_different(0, 0, W, 36, {0, 0, 0}), 0) << s;  // nothing far below the rectangle
    }
    // Different strings, different pixels.
    label.text = "Привет";
    PixelImage a = frame();
    label.text = "你好世界";
    PixelImage b = frame();
    int differ = 0;
    for (std::size_t i = 0; i < a.rgba.size(); ++i) differ += a.rgba[i] != b.rgba[i];
    EXPECT_GT(differ, 100);
}

TEST_F(Pixels, DoubleVisionChangesTheImage) {
    Camera& cam = camera();
    RenderSettings::set_ambient_light(Color(1.0f));
    shape("box", Vec3(0, 0, 5), Color(1, 0, 0, 1));
    auto& dv = cam.object().add_component<DoubleVision>();
    PixelImage plain = frame();
    dv.set_amount(1.0f);
    PixelImage doubled = frame();
    int differ = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) differ += plain.at(x, y) != doubled.at(x, y);
    EXPECT_GT(differ, 100);
    // Left of the box the shifted copy shows through at half strength.
    dv.set_enabled(false);
    PixelImage off = frame();
    EXPECT_EQ(off.rgba, plain.rgba);
}

TEST_F(Pixels, ScreenBloodReddensTheEdges) {
    Camera& cam = camera();
    cam.clear_color = Color(0.5f, 0.5f, 0.5f, 1);
    cam.object().add_component<ScreenBlood>();
    PixelImage before = frame();
    auto corner = before.at(3, 3);
    EXPECT_NEAR(corner[0], corner[1], 2);
    ScreenBlood::set_strength(1.0f);
    PixelImage after = frame();
    auto bc = after.at(3, 3), mid = after.at(W / 2, H / 2);
    EXPECT_GT(bc[0], bc[1] + 40);
    EXPECT_GT(mid[0], mid[1]);           // a faint tint everywhere
    EXPECT_GT(bc[0] - bc[1], mid[0] - mid[1]);  // more at the edges
    ScreenBlood::set_strength(0.0f);
    EXPECT_EQ(frame().rgba, before.rgba);
}

TEST_F(Pixels, FlaresAndParticlesDraw) {
    camera();
    auto& glow = world->create_object("Glow");
    glow.transform().set_position(Vec3(0, 0, 10));
    glow.add_component<LensFlare>().color = Color(1, 1, 0.8f, 1);
    EXPECT_GT(brightness(frame().at(W / 2, H / 2)), 300);
    Quality::set_level(0);  // no flares at the lowest levels
    EXPECT_EQ(brightness(frame().at(W / 2, H / 2)), 0);
    Quality::set_level(5);
    glow.get_component<LensFlare>()->set_enabled(false);

    auto& smoke = world->create_object("Smoke");
    smoke.transform().set_position(Vec3(0, 0, 5));
    smoke.set_active(false);
    auto& ps = smoke.add_component<ParticleSystem>();
    ps.play_on_awake = false;
    ps.speed = 0;
    ps.size = 1;
    smoke.set_active(true);
    EXPECT_EQ(brightness(frame().at(W / 2, H / 2)), 0);
    ps.emit(10);
    EXPECT_GT(brightness(frame().at(W / 2, H / 2)), 300);
}

TEST_F(Pixels, LowQualityDrawsTheSceneSmallerButTheUiSharp) {
    camera();
    RenderSettings::set_ambient_light(Color(1.0f));
    shape("box", Vec3(0, 0, 5), Color(1, 0, 0, 1));
    Object& c = canvas();
    ui_rect(c, Vec2(-50, 0), Vec2(20, 20)).add_component<Image>().color = Color(0, 0, 1, 1);  // x 20..40
    Quality::set_level(0);
    PixelImage p = frame();
    EXPECT_GT(p.at(W / 2, H / 2)[0], 200);
    EXPECT_GT(p.at(20, 60)[2], 240);
    EXPECT_LT(p.at(19, 60)[2], 10);
    EXPECT_GT(p.at(39, 60)[2], 240);
    EXPECT_LT(p.at(41, 60)[2], 10);
}

TEST_F(Pixels, ScreenshotWritesWhatWasDrawn) {
    camera();
    RenderSettings::set_ambient_light(Color(1.0f));
    shape("box", Vec3(0, 0, 5), Color(0, 0, 1, 1));
    frame();
    auto path = std::filesystem::temp_directory_path() / ("render_shot_" + std::to_string(::getpid()) + ".png");
    ASSERT_TRUE(screenshot_hook());
    ASSERT_TRUE(screenshot_hook()(path.string()));
    Texture::clear_cache();
    auto shot = Texture::load(path.string());
    ASSERT_TRUE(shot->loaded());
    EXPECT_EQ(shot->width(), W);
    EXPECT_EQ(shot->height(), H);
    Color centre = shot->sample(Vec2(0.5f, 0.5f));
    EXPECT_GT(centre.z, 0.8f);
    EXPECT_LT(centre.x, 0.1f);
    EXPECT_LT(shot->sample(Vec2(0.01f, 0.99f)).z, 0.1f);
    std::filesystem::remove(path);
    EXPECT_FALSE(rs().screenshot("/nonexistent-dir/x.png"));
}

}  // namespace
