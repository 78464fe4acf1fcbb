// The desktop module's side of platform/desktop.h: the table the engine calls through.
#include "engine/platform/desktop.h"

#include "engine/audio/openal_backend.h"
#include "engine/audio/wav_decode.h"
#include "engine/input/sdl_input.h"
#include "engine/platform/window.h"
#include "engine/render/backend.h"

#include <SDL_error.h>
#include <SDL_misc.h>
#include <SDL_stdinc.h>

namespace engine {

namespace {

// Ownership leaves the unique_ptr as a raw pointer, so the caller must hand it back through
// close_window. A null result passes through unchanged.
Window* open_window(int width, int height, const char* title, std::string* error,
                    const std::function<void()>& video_up) {
    return Window::open(width, height, title, error, video_up).release();
}

void close_window(Window* window) { delete window; }

void swap_window(Window* window) { window->swap(); }

void window_size(const Window* window, int* width, int* height) {
    *width = window->width();
    *height = window->height();
}

SdlInput* open_input(InputSystem& input, Window* window) { return new SdlInput(input, window->sdl()); }

void poll_input(SdlInput* input) { input->poll(); }

void close_input(SdlInput* input) { delete input; }

// The out pointers are dereferenced to make references, so none of them may be null.
bool decode_wav(const char* path, int* channels, int* frequency, std::vector<std::int16_t>* pcm, std::string* why) {
    return decode_wav_file(path, *channels, *frequency, *pcm, *why);
}

// SDL returns 0 on success; `why` is written only on failure.
bool launch_url(const char* url, std::string* why) {
    if (SDL_OpenURL(url) == 0) return true;
    *why = SDL_GetError();
    return false;
}

// The version keeps its default, the constant this module was compiled with, which the loader
// compares with the engine's own.
DesktopApi make_api() {
    DesktopApi api;
    api.open_window = open_window;
    api.close_window = close_window;
    api.swap_window = swap_window;
    api.window_size = window_size;
    api.open_input = open_input;
    api.poll_input = poll_input;
    api.close_input = close_input;
    api.make_gl_backend = new_gl_backend;
    api.open_audio = open_openal_output;
    api.prefetch_audio = prefetch_audio;
    api.drop_prefetched_audio = drop_prefetched_audio;
    api.decode_wav = decode_wav;
    api.open_url = launch_url;
    return api;
}

// Built by the module's static initialisers, which dlopen runs before it returns, so the table is
// filled before the entry point can be looked up.
const DesktopApi kApi = make_api();

}  // namespace

}  // namespace engine

// C linkage keeps the name unmangled, so dlsym finds it by its plain string. The table is static:
// callers never free it.
extern "C" const engine::DesktopApi* candlelight_desktop_api() { return &engine::kApi; }
