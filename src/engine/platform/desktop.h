#pragma once
// The desktop module, libcandlelight_desktop.so: all that talks to SDL2, OpenGL (libepoxy) or
// OpenAL. Those libraries and the forty-odd they pull in (X11, wayland, the sound servers, dbus...)
// are most of what a process start costs, and a headless run needs none of them; the engine loads
// the module the first time it is asked for a window, sound, a WAV decode or a
// browser. The module links the engine; the engine never links it.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class AudioBackend;
class InputSystem;
class RenderBackend;
class SdlInput;
class Window;

// Bumped whenever the table changes: a module from another build is not used.
inline constexpr int kDesktopApiVersion = 1;

// What the module does for the engine, filled in by the module.
struct DesktopApi {
    int version = kDesktopApiVersion;

    // Window::open (platform/window.h); null with the reason in `error`.
    Window* (*open_window)(int width, int height, const char* title, std::string* error,
                           const std::function<void()>& video_up) = nullptr;
    void (*close_window)(Window* window) = nullptr;
    void (*swap_window)(Window* window) = nullptr;
    void (*window_size)(const Window* window, int* width, int* height) = nullptr;

    // The window's events into `input` (input/sdl_input.h).
    SdlInput* (*open_input)(InputSystem& input, Window* window) = nullptr;
    void (*poll_input)(SdlInput* input) = nullptr;
    void (*close_input)(SdlInput* input) = nullptr;

    // The OpenGL 3.3 backend (render/backend.h).
    std::unique_ptr<RenderBackend> (*make_gl_backend)(int width, int height, unsigned framebuffer,
                                                      std::string* error) = nullptr;

    // The OpenAL output (audio/openal_backend.h): the prefetched device when one waits, else the
    // default device opened now; null with the reason in `why`. `device` gets the device's name.
    std::unique_ptr<AudioBackend> (*open_audio)(std::string* device, std::string* why) = nullptr;
    void (*prefetch_audio)() = nullptr;
    void (*drop_prefetched_audio)() = nullptr;

    // A WAV file as signed 16-bit samples, mono or stereo, at the file's rate; false with the reason.
    bool (*decode_wav)(const char* path, int* channels, int* frequency, std::vector<std::int16_t>* pcm,
                       std::string* why) = nullptr;
    // Hands a URL to the desktop's browser; false with the reason.
    bool (*open_url)(const char* url, std::string* why) = nullptr;
};

// The module, loaded on the first call (from any thread, once); null when it cannot be loaded,
// desktop_error() then says why.
const DesktopApi* desktop();
// The module when it is loaded already, else null; never loads it.
const DesktopApi* desktop_if_loaded();
std::string desktop_error();
// Where the module is looked for: beside libcandlelight_engine.so, then by its soname.
std::string desktop_module_path();
// Tests: the module is looked for at `path` alone from now on (empty: the usual places again). A
// module loaded already stays mapped, unused while another path is set.
void set_desktop_module_path(std::string path);

}  // namespace engine

// The module's one export.
extern "C" const engine::DesktopApi* candlelight_desktop_api();
