// Frames of a 300-box lit, fogged scene with a canvas at 1280x720 through the OpenGL backend
// (llvmpipe under Xvfb). Needs a display: run as `xvfb-run -a build/default/bench/bench_render`.
// Also, headless, the visibility of thousands of boxes that stay put while the camera turns.
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/render/camera.h"
#include "engine/render/environment.h"
#include "engine/render/light.h"
#include "engine/render/offscreen.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace engine;

namespace {

// Times whole frames drawn through an offscreen OpenGL context, and separately the visibility work
// of a large scene with no context at all. The drawn benchmark creates the context, attaches it to
// a world, sets the quality level, fills the scene and runs a few frames before timing starts. The
// other tells the render system to skip frame data, then turns a camera over a field of boxes.
// This size is shared by the context, the world's screen and the backend, which keeps the three in
// agreement.
constexpr int W = 1280, H = 720;

void build_scene(World& w) {
    auto& cam = w.create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.transform().set_position(Vec3(0, 6, -12));
    cam.transform().set_euler_angles(Vec3(20, 0, 0));
    cam.add_component<Camera>().clear_color = Color(0.05f, 0.05f, 0.08f, 1);
    RenderSettings::set_fog(true);
    // The same colour as the camera's clear colour, so boxes fade into the background as the fog
    // thickens.
    RenderSettings::set_fog_color(Color(0.05f, 0.05f, 0.08f, 1));
    RenderSettings::set_fog_start(5);
    RenderSettings::set_fog_end(40);
    RenderSettings::set_ambient_light(Color(0.15f, 0.15f, 0.2f, 1));

    // One material is shared by all 300 boxes, so they differ in place and rotation but not in
    // material settings.
    auto shared = std::make_shared<Material>();
    shared->color = Color(0.7f, 0.6f, 0.5f, 1);
    shared->set_float("_Glossiness", 0.3f);
    for (int i = 0; i < 300; ++i) {
        auto& o = w.create_object("Box" + std::to_string(i));
        // A grid of 20 columns by 15 rows, centred on x = 0, with three alternating heights. Box
        // 47 is in column 7 of row 2, at (-3.75, 1.3, 3).
        o.transform().set_position(Vec3((i % 20) * 1.5f - 14.25f, 0.5f + (i % 3) * 0.4f, (i / 20) * 1.5f));
        o.transform().set_euler_angles(Vec3(0, i * 17.0f, 0));
        auto& r = o.add_component<MeshRenderer>();
        r.mesh = Mesh::primitive("box");
        r.set_shared_material(shared);
    }
    auto& sun = w.create_object("Sun");
    sun.transform().set_euler_angles(Vec3(50, -30, 0));
    auto& sl = sun.add_component<Light>();
    sl.type = LightType::directional;
    sl.intensity = 0.5f;
    for (int i = 0; i < 4; ++i) {
        auto& o = w.create_object("Lamp" + std::to_string(i));
        // The lamps stand at x = -9, -3, 3 and 9, alternating between z = 6 and z = 14. Neighbours
        // are 10 m apart with a range of 12, so their reaches overlap.
        o.transform().set_position(Vec3(-9.0f + i * 6.0f, 3, 6 + (i % 2) * 8.0f));
        auto& l = o.add_component<Light>();
        l.range = 12;
        l.intensity = 1.5f;
        l.color = Color(1, 0.8f, 0.5f, 1);
    }

    auto& canvas = w.create_object("Canvas");
    canvas.add_component<Canvas>();
    for (int i = 0; i < 6; ++i) {
        auto& o = w.create_object("Button" + std::to_string(i), &canvas.transform());
        auto& rt = o.add_component<RectTransform>();
        // Six buttons centred from -500 to 500, each 160 wide, which leaves gaps of 40 between
        // them.
        rt.anchored_position = Vec2(-500.0f + i * 200.0f, -300);
        rt.size_delta = Vec2(160, 60);
        o.add_component<Image>().color = Color(0.1f, 0.1f, 0.1f, 0.7f);
        auto& t = w.create_object("Label", &o.transform());
        auto& trt = t.add_component<RectTransform>();
        trt.size_delta = Vec2(160, 60);
        auto& text = t.add_component<Text>();
        // Labels alternate between Chinese and Cyrillic, and the hint below is Latin, so the text
        // needs glyphs from three scripts.
        text.text = i % 2 ? "ИГРАТЬ" : "开始游戏";
        text.font_size = 28;
        text.alignment = TextAnchor::middle_center;
    }
    auto& hint = w.create_object("Hint", &canvas.transform());
    auto& hrt = hint.add_component<RectTransform>();
    hrt.anchored_position = Vec2(0, 300);
    hrt.size_delta = Vec2(1000, 60);
    auto& ht = hint.add_component<Text>();
    ht.text = "The door is locked from the other side";
    ht.font_size = 32;
    ht.alignment = TextAnchor::middle_center;
}

void BM_Render300LitBoxesFogCanvas720p(benchmark::State& state) {
    log::set_console(false);
    std::string why;
    // Declared before the world, so on every return path the world is destroyed while the context
    // still exists. The reset at the end keeps the same order.
    auto ctx = OffscreenContext::create(W, H, &why);
    if (!ctx) {
        state.SkipWithError(("no display, skipped (run under xvfb-run -a): " + why).c_str());
        return;
    }
    WorldConfig cfg;
    cfg.screen_width = W;
    cfg.screen_height = H;
    auto world = std::make_unique<World>(cfg);
    if (!world->system<RenderSystem>().attach_gl_context(W, H, ctx->framebuffer())) {
        state.SkipWithError("the OpenGL backend could not start");
        return;
    }
    Quality::set_level(static_cast<int>(state.range(0)));
    build_scene(*world);
    for (int i = 0; i < 3; ++i) world->step(1.0f / 60.0f);  // uploads, glyphs
    // Completes the warm-up frames here, so their leftover work is not charged to the first timed
    // frame.
    ctx->finish();
    for (auto _ : state) {
        world->step(1.0f / 60.0f);
        // Inside the timed loop, so an iteration covers finishing the frame as well as stepping
        // the world.
        ctx->finish();
    }
    // Iterations divided by elapsed time, which is wall time because of UseRealTime below: 20 ms
    // per frame shows as 50.
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel(ctx->renderer());
    world.reset();
}
// Wall time also counts work done on other threads, such as a software rasteriser's, which the CPU
// time of this thread would leave out.
BENCHMARK(BM_Render300LitBoxesFogCanvas720p)->Arg(5)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Told of its box coming into view and going out of it, as a level's water and signs are.
struct Watching : Behaviour {
    int told = 0;
    void on_became_visible() override { ++told; }
    void on_became_invisible() override { ++told; }
};

// What a level's render phase costs without drawing: 3000 boxes that never move, a few that
// always do, and the camera turning every frame (or, with first argument 1, held still); no frame
// gathered. With second argument 1, as the game runs headless: three boxes have a behaviour told
// of visibility, and only those are worked out.
void BM_Visibility3000StillBoxesTurningCamera(benchmark::State& state) {
    bool turning = state.range(0) == 0;
    bool listened = state.range(1) == 1;
    log::set_console(false);
    auto world = std::make_unique<World>();
    // Both switches are set before any object is created, so they hold from the first step on.
    world->system<RenderSystem>().skip_frame_data(true);
    world->system<RenderSystem>().listened_only(listened);
    auto& cam = world->create_object("Main Camera");
    cam.set_tag("MainCamera");
    cam.add_component<Camera>().far_clip = 60.0f;
    auto box = Mesh::primitive("box");
    for (int i = 0; i < 3000; ++i) {
        auto& o = world->create_object("Box" + std::to_string(i));
        // 60 columns, 5 levels and 10 layers, with 300 boxes to a layer. Box 500 is in column 20,
        // level 3, layer 1, at (-20, 2, -24).
        o.transform().set_position(Vec3((i % 60) * 2.0f - 60.0f, (i / 60 % 5) * 2.0f - 4.0f, (i / 300) * 6.0f - 30.0f));
        o.add_component<MeshRenderer>().mesh = box;
        // Picks boxes 500, 1500 and 2500, which lie in different layers.
        if (listened && i % 1000 == 500) o.add_component<Watching>();
    }
    std::vector<Transform*> moving;
    for (int i = 0; i < 20; ++i) {
        auto& o = world->create_object("Mover" + std::to_string(i));
        o.add_component<MeshRenderer>().mesh = box;
        // The pointers are kept while more objects are created, so this relies on transforms
        // staying at the same address.
        moving.push_back(&o.transform());
    }
    int frame = 0;
    auto step = [&] {
        ++frame;
        // Turning adds 1.5 degrees a frame, a full circle in 240 frames. Held still, the same
        // angles are set again each frame, so both cases make the same calls.
        cam.transform().set_euler_angles(Vec3(10.0f, turning ? frame * 1.5f : 30.0f, 0.0f));
        for (std::size_t i = 0; i < moving.size(); ++i)
            moving[i]->set_position(Vec3(static_cast<float>(i) * 3.0f - 30.0f, 0.0f, static_cast<float>(frame % 40)));
        world->step(1.0f / 60.0f);
    };
    // These frames advance the same counter, so timing starts at frame 31, with a yaw of 46.5
    // degrees when turning.
    for (int i = 0; i < 30; ++i) step();  // settled
    for (auto _ : state) step();
    world.reset();
}
BENCHMARK(BM_Visibility3000StillBoxesTurningCamera)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
