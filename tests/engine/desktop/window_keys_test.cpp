// Keys pressed in a real window reach the game as SDL key events: the window opens no X input
// method, so the keys go through the key maps alone.
#include "engine/platform/window.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/keysym.h>

#include <dlfcn.h>

#include <cstdlib>
#include <string>

namespace engine {
namespace {

// libX11 comes with SDL; the test links SDL only.
template <typename F>
F x11(const char* name) {
    return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

TEST(WindowKeys, KeysPressedInTheWindowArriveAsKeyEvents) {
    if (!std::getenv("DISPLAY")) {
        if (std::getenv("CANDLELIGHT_REQUIRE_GL")) FAIL() << "no display";
        GTEST_SKIP() << "no display; run under xvfb-run";
    }
    std::string error;
    std::unique_ptr<Window> window = Window::open(320, 240, "keys", &error);
    ASSERT_TRUE(window) << error;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(window->sdl(), &info)) << SDL_GetError();
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    Display* display = info.info.x11.display;
    const ::Window target = info.info.x11.window;

    auto keycode_of = x11<KeyCode (*)(Display*, KeySym)>("XKeysymToKeycode");
    auto send = x11<Status (*)(Display*, ::Window, Bool, long, XEvent*)>("XSendEvent");
    auto flush = x11<int (*)(Display*)>("XFlush");
    ASSERT_TRUE(keycode_of && send && flush);

    struct Case {
        KeySym x;
        SDL_Keycode sdl;
    };
    // A letter (the one a compose table would have been asked about first), keys with no text.
    const Case cases[] = {{XK_a, SDLK_a}, {XK_e, SDLK_e}, {XK_space, SDLK_SPACE}, {XK_Escape, SDLK_ESCAPE},
                          {XK_Return, SDLK_RETURN}, {XK_Left, SDLK_LEFT}};
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x));
        for (int type : {KeyPress, KeyRelease}) {
            XEvent e{};
            e.xkey.type = type;
            e.xkey.display = display;
            e.xkey.window = target;
            e.xkey.root = info.info.x11.window;
            e.xkey.same_screen = True;
            e.xkey.keycode = keycode_of(display, c.x);
            ASSERT_NE(e.xkey.keycode, 0);
            ASSERT_NE(send(display, target, True, type == KeyPress ? KeyPressMask : KeyReleaseMask, &e), 0);
        }
        flush(display);
        bool down = false, up = false;
        SDL_Event ev;
        // Bounded, not timed: the server answers well within it.
        for (int i = 0; i < 200 && !(down && up); ++i) {
            if (!SDL_WaitEventTimeout(&ev, 10)) continue;
            if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == c.sdl) down = true;
            if (ev.type == SDL_KEYUP && ev.key.keysym.sym == c.sdl) up = down;
        }
        EXPECT_TRUE(down);
        EXPECT_TRUE(up);
    }
}

}  // namespace
}  // namespace engine
