/*
 * Turns SDL2 events into calls on the InputSystem, the World and the Store. poll drains SDL's
 * queue into handle, which picks a case by event type, converts positions to pixels with a
 * bottom-left origin and returns whether it used the event. The conversion rests on width_ and
 * height_, so a new size goes through set_window_size, which keeps the InputSystem's copy in step.
 * A finger has an entry in fingers_ from its down event until its up event or a loss of focus.
 */
#include "engine/input/sdl_input.h"

#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/store/store.h"

#include <SDL_keyboard.h>
#include <SDL_video.h>

#include <cctype>
#include <string>

namespace engine {

namespace {
std::string key_name(SDL_Keycode key) {
    std::string name = SDL_GetKeyName(key);
    // tolower is undefined for negative values, which the non-ASCII bytes of a key name can be
    // where char is signed; hence the cast to unsigned char first.
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

int sdl_button(Uint8 b) {
    switch (b) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        default: return -1;
    }
}
}  // namespace

SdlInput::SdlInput(InputSystem& input, SDL_Window* window) : input_(input), window_(window) {
    // The InputSystem's size stands in until refresh_size gets a usable one from the window, and
    // stays when there is no window.
    width_ = input.state().width;
    height_ = input.state().height;
    refresh_size();
}

void SdlInput::set_window_size(int w, int h) {
    width_ = w;
    height_ = h;
    input_.set_screen_size(w, h);
}

void SdlInput::refresh_size() {
    if (!window_) return;
    int w = 0, h = 0;
    SDL_GetWindowSize(window_, &w, &h);
    if (w > 0 && h > 0) set_window_size(w, h);
}

int SdlInput::finger_index(SDL_FingerID id, bool create) {
    auto it = fingers_.find(id);
    if (it != fingers_.end()) return it->second;
    if (!create) return -1;
    auto taken = [&](int i) {
        for (auto& [sdl, mine] : fingers_)
            if (mine == i) return true;
        return false;
    };
    // The lowest free number is taken, so numbers stay small and are used again: with 0, 1 and 2
    // down and 1 lifted, the next finger becomes 1.
    int index = 0;
    while (taken(index)) ++index;
    fingers_[id] = index;
    return index;
}

bool SdlInput::handle(const SDL_Event& e) {
    // Mouse rows count down from the top: in a window 1080 high, row 0 becomes 1079 and row 1079
    // becomes 0.
    auto flip = [&](float y) { return static_cast<float>(height_ - 1) - y; };
    auto finger_point = [&](float x, float y) {
        // SDL gives touches as fractions of the window: (0.5, 0.25) in 1920 by 1080 becomes (960,
        // 810).
        return Vec2(x * static_cast<float>(width_), (1.0f - y) * static_cast<float>(height_));
    };
    switch (e.type) {
        case SDL_QUIT:
            input_.world().request_quit(0);
            return true;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND:
            Store::current().on_background();
            return true;
        case SDL_WINDOWEVENT:
            switch (e.window.event) {
                case SDL_WINDOWEVENT_CLOSE:
                    input_.world().request_quit(0);
                    return true;
                case SDL_WINDOWEVENT_SIZE_CHANGED:
                case SDL_WINDOWEVENT_RESIZED:
                    set_window_size(e.window.data1, e.window.data2);
                    return true;
                case SDL_WINDOWEVENT_FOCUS_LOST:
                    input_.release_all();
                    // Fingers still on the glass lose their numbers here, so their later motion
                    // and up events find no entry and are dropped until they touch down again.
                    fingers_.clear();
                    Store::current().on_background();
                    return true;
                case SDL_WINDOWEVENT_MINIMIZED:
                    Store::current().on_background();
                    return true;
                default:
                    return false;
            }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            // Auto-repeat counts as handled but is not passed on, so a held key gives one press.
            if (e.key.repeat) return true;
            std::string name = key_name(e.key.keysym.sym);
            if (name.empty()) return false;
            input_.key_event(name, e.type == SDL_KEYDOWN);
            return true;
        }
        // SDL's own copies of touches as mouse events (and mouse as touches) would double them:
        // the InputSystem mirrors touches itself.
        case SDL_MOUSEMOTION:
            if (e.motion.which == SDL_TOUCH_MOUSEID) return false;
            input_.mouse_move(Vec2(static_cast<float>(e.motion.x), flip(static_cast<float>(e.motion.y))));
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            if (e.button.which == SDL_TOUCH_MOUSEID) return false;
            int b = sdl_button(e.button.button);
            if (b < 0) return false;
            // The pointer is placed before the button changes, so the click lands where SDL
            // reports it even if no motion event came first.
            input_.mouse_move(Vec2(static_cast<float>(e.button.x), flip(static_cast<float>(e.button.y))));
            input_.mouse_button_event(b, e.type == SDL_MOUSEBUTTONDOWN);
            return true;
        }
        case SDL_MOUSEWHEEL:
            if (e.wheel.which == SDL_TOUCH_MOUSEID) return false;
            input_.mouse_scroll_event(e.wheel.preciseY);
            return true;
        case SDL_FINGERDOWN: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            int f = finger_index(e.tfinger.fingerId, true);
            input_.touch_down(f, finger_point(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_FINGERMOTION: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            int f = finger_index(e.tfinger.fingerId, false);
            if (f < 0) return false;
            input_.touch_move(f, finger_point(e.tfinger.x, e.tfinger.y));
            return true;
        }
        case SDL_FINGERUP: {
            if (e.tfinger.touchId == SDL_MOUSE_TOUCHID) return false;
            int f = finger_index(e.tfinger.fingerId, false);
            if (f < 0) return false;
            input_.touch_up(f);
            // Frees the number for the next finger, and only after touch_up has used it.
            fingers_.erase(e.tfinger.fingerId);
            return true;
        }
        default:
            return false;
    }
}

void SdlInput::poll() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
}

}  // namespace engine
