#pragma once
// What the player pressed this frame: keys, mouse, touches and named axes. Backends (SDL2, the
// replay script, tests) feed raw events to the InputSystem; game code reads the Input statics.
#include "engine/core/mathf.h"
#include "engine/core/system.h"

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace engine {

enum class TouchPhase { began, moved, stationary, ended, canceled };

struct Touch {
    int finger_id = 0;
    Vec2 position{0.0f};  // pixels, origin bottom-left
    Vec2 delta{0.0f};     // since the last frame
    TouchPhase phase = TouchPhase::began;
};

class Input {
public:
    // Keys by SDL name in lower case: "w", "space", "left shift", "escape".
    static bool get_key(std::string_view key);
    static bool get_key_down(std::string_view key);
    static bool get_key_up(std::string_view key);
    static bool any_key();
    static bool any_key_down();
    // Buttons: 0 left, 1 right, 2 middle.
    static bool get_mouse_button(int button);
    static bool get_mouse_button_down(int button);
    static bool get_mouse_button_up(int button);
    static Vec2 mouse_position();
    static Vec2 mouse_delta();
    static float mouse_scroll();
    static int touch_count();
    static Touch get_touch(int index);
    static const std::vector<Touch>& touches();
    // "Horizontal", "Vertical" (keys, smoothed to -1..1), "Mouse X", "Mouse Y" (mouse motion).
    static float get_axis(std::string_view axis);
    static float get_axis_raw(std::string_view axis);
    static int screen_width();
    static int screen_height();
    // True on phones; on desktops with --touch.
    static bool is_touch_platform();
    static void set_touch_platform(bool on);
};

class InputSystem : public System {
public:
    explicit InputSystem(World& w);

    // Raw events, applied at the start of the next frame in the order given.
    void key_event(std::string_view key, bool down);
    void mouse_button_event(int button, bool down);
    void mouse_move(Vec2 position);
    void mouse_scroll_event(float amount);
    // A finger goes down, moves or lifts. Touches are mirrored onto mouse button 0, once.
    void touch_down(int finger, Vec2 position);
    void touch_move(int finger, Vec2 position);
    void touch_up(int finger);
    void set_screen_size(int w, int h);
    // Lifts everything (focus loss).
    void release_all();

    void begin_frame() override;

    struct Event {
        enum Kind { key, button, move, scroll, finger_down, finger_move, finger_up } kind;
        std::string key;
        int id = 0;
        bool down = false;
        Vec2 position{0.0f};
        float amount = 0;
    };

    // The per-frame state the statics read.
    struct State {
        std::unordered_set<std::string> held, pressed, released;
        bool mouse_held[3] = {}, mouse_pressed[3] = {}, mouse_released[3] = {};
        Vec2 mouse{0.0f}, mouse_delta{0.0f};
        float scroll = 0;
        std::vector<Touch> touches;
        float horizontal = 0, vertical = 0;
        int width = 1280, height = 720;
        bool touch_platform = false;
    };
    const State& state() const { return state_; }

private:
    std::vector<Event> queue_;
    State state_;
    Vec2 last_mouse_{0.0f};
    int mirrored_finger_ = -1;
};

}  // namespace engine
