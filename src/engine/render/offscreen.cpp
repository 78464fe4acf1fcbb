/*
 * Opens a hidden SDL window for its OpenGL context and draws into a framebuffer object of the
 * requested size, whose pixels can be copied out as a PixelImage. create either returns a complete
 * object or cleans up and reports why not. Once the object exists, its destructor owns the whole
 * teardown, including the hold on SDL's video subsystem. read_pixels makes the context current
 * itself, while finish and renderer act on whichever context is current.
 */
#include "engine/render/offscreen.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>

namespace engine {

std::array<int, 4> PixelImage::at(int x, int y) const {
    // Outside the image the answer is transparent black, so a caller cannot tell it from a pixel
    // that really holds zeros.
    if (x < 0 || y < 0 || x >= width || y >= height) return {0, 0, 0, 0};
    const std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

// The rectangle is clipped to the image, so parts outside it are not counted. Alpha is ignored. A
// channel off by exactly the tolerance still matches: with 8, a difference of 8 passes and 9
// counts.
int PixelImage::count_different(int x0, int y0, int x1, int y1, std::array<int, 3> c, int tolerance) const {
    int n = 0;
    for (int y = std::max(0, y0); y < std::min(height, y1); ++y)
        for (int x = std::max(0, x0); x < std::min(width, x1); ++x) {
            auto p = at(x, y);
            if (std::abs(p[0] - c[0]) > tolerance || std::abs(p[1] - c[1]) > tolerance || std::abs(p[2] - c[2]) > tolerance)
                ++n;
        }
    return n;
}

std::unique_ptr<OffscreenContext> OffscreenContext::create(int width, int height, std::string* error) {
    auto fail = [&](std::string why) -> std::unique_ptr<OffscreenContext> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) return fail("no display (DISPLAY is not set)");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail(std::string("SDL video: ") + SDL_GetError());
    // SDL reads these attributes when it creates the window and the context, so they have to be
    // set before both.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    // The window's 16x16 size does not matter: it only carries the context, and the drawing goes
    // to the framebuffer made below.
    SDL_Window* w = SDL_CreateWindow("offscreen", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 16, 16,
                                     SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!w) {
        // The message is copied before the cleanup, because further SDL calls may replace it.
        std::string why = std::string("window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    SDL_GLContext ctx = SDL_GL_CreateContext(w);
    if (!ctx) {
        std::string why = std::string("GL 3.3 core context: ") + SDL_GetError();
        SDL_DestroyWindow(w);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return fail(why);
    }
    SDL_GL_MakeCurrent(w, ctx);
    // From here on the object owns the window and the context, so the failure returns below need
    // no cleanup of their own: the destructor runs as c goes out of scope.
    std::unique_ptr<OffscreenContext> c(new OffscreenContext());
    c->window_ = w;
    c->context_ = ctx;
    c->width_ = width;
    c->height_ = height;
    // epoxy encodes the version as ten times the major plus the minor, so 3.3 reads as 33. The
    // query needs the context made current above.
    if (epoxy_gl_version() < 33) return fail("OpenGL 3.3 is not available");

    glGenFramebuffers(1, &c->fbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, c->fbo_);
    glGenRenderbuffers(1, &c->color_);
    glBindRenderbuffer(GL_RENDERBUFFER, c->color_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, c->color_);
    glGenRenderbuffers(1, &c->depth_);
    glBindRenderbuffer(GL_RENDERBUFFER, c->depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, c->depth_);
    GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
    // The default framebuffer is bound again before the status is judged, so callers must bind
    // framebuffer() themselves to draw into this one.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (status != GL_FRAMEBUFFER_COMPLETE) return fail("offscreen framebuffer incomplete");
    return c;
}

OffscreenContext::~OffscreenContext() {
    if (context_) {
        // Deleting GL objects acts on the current context, which may be another one by now. The
        // objects go first, then the context, then the window it was created for.
        SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
        if (fbo_) glDeleteFramebuffers(1, &fbo_);
        if (color_) glDeleteRenderbuffers(1, &color_);
        if (depth_) glDeleteRenderbuffers(1, &depth_);
        SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    }
    if (window_) SDL_DestroyWindow(static_cast<SDL_Window*>(window_));
    // Pairs with the SDL_InitSubSystem in create. SDL counts these calls, so another user of video
    // keeps it running.
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    // Nothing else of SDL in use: let it release the rest (its D-Bus connection).
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

void OffscreenContext::make_current() {
    SDL_GL_MakeCurrent(static_cast<SDL_Window*>(window_), static_cast<SDL_GLContext>(context_));
}

PixelImage OffscreenContext::read_pixels() {
    make_current();
    PixelImage img;
    img.width = width_;
    img.height = height_;
    img.rgba.resize(static_cast<std::size_t>(width_) * height_ * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    // Rows must follow each other without padding, as at() computes offsets from width alone. With
    // an alignment of 8, a 3 pixel row of 12 bytes would be padded to 16.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return img;
}

void OffscreenContext::finish() { glFinish(); }

std::string OffscreenContext::renderer() const {
    // glGetString returns null on an error, which becomes an empty string here.
    const GLubyte* s = glGetString(GL_RENDERER);
    return s ? reinterpret_cast<const char*>(s) : std::string();
}

}  // namespace engine
