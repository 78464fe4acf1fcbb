#include "engine/platform/window.h"

#include "engine/core/alongside.h"
#include "engine/core/log.h"

#include <SDL.h>
#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <dlfcn.h>

#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace engine {

namespace {

// A process's first GL context pays for what every later one shares: loading the driver (the
// software one's code generator is a large library), starting its shader compiler and code
// generator. Here a context of our own with no window (EGL, surfaceless) pays for it on a thread
// while SDL is still reaching the display and opening the window, whose context then finds it all
// done. It compiles a small program and draws with it once; nothing of it is seen.
class DriverWarmup {
public:
    static DriverWarmup& get() {
        static DriverWarmup w;
        return w;
    }
    ~DriverWarmup() { finish(); }

    // Once a process: later windows find the driver warm already.
    void start() {
        std::lock_guard lock(mutex_);
        if (started_) return;
        started_ = true;
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
        }
    }
    // Lets the warm-up's display go and waits for it. Kept until the window closes: ended any
    // earlier, with the window's context not made yet, it could unload the driver it loaded.
    void finish() {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        cv_.notify_all();
        if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    }

private:
    void run() {
        // Without libEGL the first EGL call through libepoxy would end the process.
        void* egl = dlopen("libEGL.so.1", RTLD_LAZY | RTLD_LOCAL);
        if (!egl) return;
        EGLDisplay display = open_display();
        if (display != EGL_NO_DISPLAY) {
            warm(display);
            std::unique_lock lock(mutex_);
            cv_.wait(lock, [this] { return done_; });
            lock.unlock();
            eglTerminate(display);
        }
        eglReleaseThread();
        dlclose(egl);
    }

    static bool has_extension(const char* list, const char* name) {
        if (!list) return false;
        const std::size_t n = std::strlen(name);
        for (const char* p = list; (p = std::strstr(p, name)) != nullptr; p += n)
            if ((p == list || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
        return false;
    }

    static EGLDisplay open_display() {
        const char* client = eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
        if (!has_extension(client, "EGL_EXT_platform_base") || !has_extension(client, "EGL_MESA_platform_surfaceless"))
            return EGL_NO_DISPLAY;
        EGLDisplay d = eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
        EGLint major = 0, minor = 0;
        if (d == EGL_NO_DISPLAY || !eglInitialize(d, &major, &minor)) return EGL_NO_DISPLAY;
        return d;
    }

    static void warm(EGLDisplay d) {
        const char* ext = eglQueryString(d, EGL_EXTENSIONS);
        if (!has_extension(ext, "EGL_KHR_no_config_context") || !has_extension(ext, "EGL_KHR_surfaceless_context") ||
            !eglBindAPI(EGL_OPENGL_API))
            return;
        const EGLint attrs[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        EGLContext ctx = eglCreateContext(d, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attrs);
        if (ctx == EGL_NO_CONTEXT) return;
        if (eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, ctx)) {
            draw_once();
            eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        }
        eglDestroyContext(d, ctx);
    }

    // One triangle into a 4x4 target of its own.
    static void draw_once() {
        static const char* const kVS =
            "#version 330 core\n"
            "void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? 3.0 : -1.0, 0.0, 1.0); }\n";
        static const char* const kFS =
            "#version 330 core\nuniform vec4 u_color;\nout vec4 o_color;\nvoid main() { o_color = u_color; }\n";
        const GLuint shaders[2] = {glCreateShader(GL_VERTEX_SHADER), glCreateShader(GL_FRAGMENT_SHADER)};
        glShaderSource(shaders[0], 1, &kVS, nullptr);
        glShaderSource(shaders[1], 1, &kFS, nullptr);
        const GLuint program = glCreateProgram();
        for (GLuint s : shaders) {
            glCompileShader(s);
            glAttachShader(program, s);
        }
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        GLuint fbo = 0, colour = 0, vao = 0;
        glGenRenderbuffers(1, &colour);
        glBindRenderbuffer(GL_RENDERBUFFER, colour);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
        glGenFramebuffers(1, &fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        if (linked && glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) {
            glViewport(0, 0, 4, 4);
            glUseProgram(program);
            glUniform4f(glGetUniformLocation(program, "u_color"), 1.0f, 0.5f, 0.25f, 1.0f);
            glDrawArrays(GL_TRIANGLES, 0, 3);
            glFinish();
            glUseProgram(0);
        }
        glBindVertexArray(0);
        glDeleteVertexArrays(1, &vao);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &fbo);
        glDeleteRenderbuffers(1, &colour);
        glDeleteProgram(program);
        for (GLuint s : shaders) glDeleteShader(s);
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::thread thread_;
    bool started_ = false;
    bool done_ = false;
};

bool has_display() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
        if (const char* v = std::getenv(name); v && *v) return true;
    return false;
}

bool start_video() { return SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0; }

}  // namespace

std::unique_ptr<Window> Window::open(int width, int height, const char* title, std::string* error,
                                     const std::function<void()>& video_up) {
    // Only where a window can open: without a display the warm-up would be all waste.
    if (has_display()) DriverWarmup::get().start();
    // The caller's work for when the display is reached (opening the save file, starting the
    // world...) needs nothing of the window: it runs alongside the window's making, which waits
    // for it before it says anything or gives up.
    Alongside caller;
    auto fail = [&](const char* what) -> std::unique_ptr<Window> {
        if (error) *error = std::string(what) + ": " + SDL_GetError();
        caller.wait();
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

    caller.start(video_up);

    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);

    std::unique_ptr<Window> w(new Window());
    w->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                  SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE);
    if (!w->window_) {
        std::string why = std::string("cannot open a window: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        caller.wait();
        if (error) *error = why;
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) return fail("cannot create an OpenGL 3.3 core context");  // ~Window cleans up
    // The app paces frames itself.
    SDL_GL_SetSwapInterval(0);
    caller.wait();
    log::info("window: {}x{}, OpenGL {} ({})", width, height, reinterpret_cast<const char*>(glGetString(GL_VERSION)),
              reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
    return w;
}

Window::~Window() {
    if (context_) SDL_GL_DeleteContext(static_cast<SDL_GLContext>(context_));
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    DriverWarmup::get().finish();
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

// SDL's X11 keyboard opens an input method for typed text, and libX11's own (local) one parses
// the locale's whole compose table to be made: half of the video layer's start. The game reads
// no typed text, so the module answers that call itself: no input method, which SDL takes as it
// takes a locale libX11 has none for; key presses arrive as before, through the key maps. SDL
// binds the name when the module loads, and the module comes before libX11 in its search order
// (an SDL that looks its X11 functions up itself gets libX11's: only slower). The environment
// stays untouched: other threads read it meanwhile, and programs the game starts inherit it.
extern "C" struct _XIM* XOpenIM(struct _XDisplay*, struct _XrmHashBucketRec*, char*, char*) { return nullptr; }
