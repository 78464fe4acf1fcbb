#include "engine/platform/window.h"

#include "engine/core/log.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <vector>

namespace engine {

namespace {

// Set while the video layer starts, when the user has not set them, and taken away again so
// programs started later (the browser) see the environment as it was. Unset, the X input method
// parses the locale's whole compose table and libdbus looks for a session bus; the game reads no
// typed text.
class QuickVideoStart {
public:
    QuickVideoStart() {
        for (const char* const* kv : kVars)
            if (!std::getenv(kv[0]) && setenv(kv[0], kv[1], 0) == 0) set_.push_back(kv[0]);
    }
    ~QuickVideoStart() {
        for (const char* name : set_) unsetenv(name);
    }

private:
    static constexpr const char* kVars[][2] = {{"XCOMPOSEFILE", "/dev/null"}, {"DBUS_SESSION_BUS_ADDRESS", "disabled"}};
    std::vector<const char*> set_;
};

bool start_video() {
    QuickVideoStart quick;
    return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0;
}

}  // namespace

std::unique_ptr<Window> Window::open(int width, int height, const char* title, std::string* error,
                                     const std::function<void()>& video_up) {
    auto fail = [&](const char* what) -> std::unique_ptr<Window> {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        return nullptr;
    };
    if (!start_video()) return fail("cannot initialise SDL video");
    // With no display SDL falls back to drivers that show nothing; only take those when asked for.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) &&
        !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        if (error) *error = std::string("no display (SDL found only its \"") + driver + "\" video driver)";
        return nullptr;
    }

    if (video_up) video_up();

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!w->window_) {
        auto r = fail("cannot open a window");
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return r;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) return fail("cannot create an OpenGL 3.3 core context");  // ~Window cleans up
    // The app paces frames itself.
    SDL_GL_SetSwapInterval(0);
    log::info("window: {}x{}, OpenGL {} ({})", width, height, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

void Window::clear(float r, float g, float b) {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(window_, &w, &h);
    glViewport(0, 0, w, h);
    glClearColor(r, g, b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

int Window::width() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return w;
}

int Window::height() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    return h;
}

}  // namespace engine
