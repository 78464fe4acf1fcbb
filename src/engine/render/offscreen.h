#pragma once
// A hidden window with an OpenGL 3.3 core context and a framebuffer of its own, for pixel tests
// and benchmarks (the desktop module links SDL privately; this keeps SDL out of their headers).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct PixelImage {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;  // bottom row first, as the screen's origin is bottom-left

    std::array<int, 4> at(int x, int y) const;
    // Pixels in [x0, x1) x [y0, y1) whose colour differs from `c` by more than `tolerance` in any channel.
    int count_different(int x0, int y0, int x1, int y1, std::array<int, 3> c, int tolerance = 8) const;
};

class OffscreenContext {
public:
    // Null and `error` set when there is no display or no GL 3.3 core context.
    static std::unique_ptr<OffscreenContext> create(int width, int height, std::string* error);
    ~OffscreenContext();
    OffscreenContext(const OffscreenContext&) = delete;
    OffscreenContext& operator=(const OffscreenContext&) = delete;

    int width() const { return width_; }
    int height() const { return height_; }
    // What RenderSystem::attach_gl_context draws into.
    unsigned framebuffer() const { return fbo_; }
    void make_current();
    PixelImage read_pixels();
    // Waits until the GPU has done everything asked of it (timing).
    void finish();
    // The GL_RENDERER string (llvmpipe under Xvfb).
    std::string renderer() const;

private:
    OffscreenContext() = default;
    void* window_ = nullptr;
    void* context_ = nullptr;
    unsigned fbo_ = 0, color_ = 0, depth_ = 0;
    int width_ = 0, height_ = 0;
};

}  // namespace engine
