#pragma once
// The game window: SDL2 with an OpenGL 3.3 core context (functions through libepoxy).
#include <functional>
#include <memory>
#include <string>

struct SDL_Window;

namespace engine {

class Window {
public:
    // Null when no window or context can be made (no display, no GL 3.3); `error` then says why.
    // `video_up` runs once the display is reached, on a thread of its own alongside the making of
    // the window and its context (the slow part: the GL driver loads then); the window waits for
    // it, and rethrows what it threw, before it logs anything or gives up.
    static std::unique_ptr<Window> open(int width, int height, const char* title, std::string* error,
                                        const std::function<void()>& video_up = {});
    ~Window();
    Window(const Window&) = delete;
    Window& operator=(const Window&) = delete;

    void swap();
    // Clears the whole drawable to a colour (0..1 components).
    void clear(float r, float g, float b);
    int width() const;
    int height() const;
    SDL_Window* sdl() const { return window_; }

private:
    Window() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;  // SDL_GLContext
};

}  // namespace engine
