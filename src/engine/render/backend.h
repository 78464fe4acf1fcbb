#pragma once
// What the render system hands its backend each frame, and the backends: the null one (headless:
// computes nothing more, draws nothing) and OpenGL 3.3.
#include "engine/core/mathf.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"

#include <glm/mat4x4.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct DrawLight {
    LightType type = LightType::point;
    Vec3 position{0.0f};
    Vec3 direction{0.0f, 0.0f, 1.0f};  // where the light shines
    Vec3 color{1.0f};                  // colour times intensity
    float range = 10.0f;
    float spot_angle = 30.0f;
};

inline constexpr int kMaxLightsPerDraw = 8;

struct DrawMesh {
    const Mesh* mesh = nullptr;
    const Material* material = nullptr;  // never null (the default white material)
    glm::mat4 model{1.0f};
    std::array<int, kMaxLightsPerDraw> lights{};  // indices into FrameData::lights
    int light_count = 0;
    Color lightmap_tint{1.0f};
    const Texture* lightmap = nullptr;
    Vec4 lightmap_scale_offset{1.0f, 1.0f, 0.0f, 0.0f};
    float distance = 0.0f;  // from the camera, for sorting see-through draws
};

struct DrawParticles {
    std::vector<Vec3> positions;
    std::vector<float> sizes;
    std::vector<Color> colors;
    const Texture* texture = nullptr;
    BlendMode blend = BlendMode::transparent;
};

struct DrawFlare {
    Vec2 position{0.0f};  // viewport point of the camera (0..1)
    float size = 0.0f;    // fraction of the viewport height
    Color color{1.0f};
};

struct FrameData {
    int width = 0, height = 0;  // the render target, pixels
    bool has_camera = false;
    glm::mat4 view{1.0f}, projection{1.0f};
    Vec3 camera_position{0.0f};
    Vec3 camera_right{1, 0, 0}, camera_up{0, 1, 0};
    Rect viewport;              // the camera's rectangle, target pixels
    Color clear_color{0.0f, 0.0f, 0.0f, 1.0f};
    float resolution_scale = 1.0f;

    bool fog = false;
    Color fog_color{0.5f};
    float fog_start = 0.0f, fog_end = 300.0f;
    Color ambient{0.2f};

    std::vector<DrawLight> lights;
    std::vector<DrawMesh> opaque;       // front to back
    std::vector<DrawMesh> see_through;  // back to front
    std::vector<DrawParticles> particles;
    std::vector<DrawFlare> flares;
    float double_vision = 0.0f;  // 0: off
    float blood = 0.0f;          // 0: off

    std::vector<UISystem::DrawItem> ui;  // back to front
};

class RenderBackend {
public:
    virtual ~RenderBackend() = default;
    virtual const char* name() const = 0;
    virtual void draw(const FrameData& frame) = 0;
    // Readies everything drawing these meshes and particles would use (shader variants, uploads)
    // without showing any of it; the next frames then draw at their usual cost.
    virtual void prepare(const FrameData& frame) {}
    // Shader variants built so far (0 for a backend without shaders).
    virtual std::size_t shader_variants() const { return 0; }
    // Draws cut where their near lights stop reaching, each part with only the lights that reach
    // it (on by default; off draws each mesh whole, for comparison); and the parts the last frame
    // drew with fewer lights than their mesh has.
    virtual void set_light_regions(bool on) {}
    virtual std::size_t light_regions() const { return 0; }
    // The last drawn frame as RGBA rows, bottom row first; false when there are no pixels.
    virtual bool read_pixels(int& width, int& height, std::vector<std::uint8_t>& rgba) { return false; }
    virtual void resize(int width, int height) {}
};

class NullBackend : public RenderBackend {
public:
    const char* name() const override { return "null"; }
    void draw(const FrameData& frame) override { ++frames; }
    long frames = 0;
};

// Needs a current OpenGL 3.3 core context; draws into `framebuffer` (0: the window). Null and
// `error` set when the context cannot run it (missing version, shader errors) or the desktop module
// that draws with OpenGL cannot be loaded (platform/desktop.h).
std::unique_ptr<RenderBackend> make_gl_backend(int width, int height, unsigned framebuffer, std::string* error);
// The module's own, which make_gl_backend calls (render/gl_backend.cpp).
std::unique_ptr<RenderBackend> new_gl_backend(int width, int height, unsigned framebuffer, std::string* error);

}  // namespace engine
