#pragma once
// What the player pressed this frame: keys, mouse, touches and named axes. Backends (SDL2, the
// replay script, tests) feed raw events to the InputSystem; game code reads the Input statics.
#include "engine/core/mathf.h"
#include "engine/core/system.h"

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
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
    // Keys and mouse buttons.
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

    // How fast "Horizontal"/"Vertical" follow their keys, in units per second.
    static constexpr float axis_speed = 3.0f;
    // "Mouse X"/"Mouse Y" per pixel of motion.
    static constexpr float mouse_axis_scale = 0.1f;

    // Raw events, applied at the start of the next frame in the order given. A release that
    // follows its own press within one frame waits for the next frame, so every press is
    // seen for at least one frame.
    void key_event(std::string_view key, bool down);
    void mouse_button_event(int button, bool down);
    void mouse_move(Vec2 position);
    void mouse_scroll_event(float amount);
    // A finger goes down, moves or lifts. Touches are mirrored onto mouse button 0, once:
    // only the first finger down (while no other is mirrored) drives the mouse.
    // With the touch platform on, the left mouse button held is this finger (unless a real finger
    // already drives the mouse).
    static constexpr int mouse_finger = 1000;
    void touch_down(int finger, Vec2 position);
    void touch_move(int finger, Vec2 position);
    void touch_up(int finger);
    // Takes effect at once.
    void set_screen_size(int w, int h);
    void set_touch_platform(bool on) { state_.touch_platform = on; }
    // Lifts everything (focus loss): keys and buttons report up, touches cancel.
    void release_all();

    // Scripted backends queue their events from here: called at the start of every
    // begin_frame, after the clock advanced and before the queue is applied.
    void add_feed(std::function<void()> feed) { feeds_.push_back(std::move(feed)); }

    void begin_frame() override;

    struct Event {
        enum Kind { key, button, move, scroll, finger_down, finger_move, finger_up, lift_all };
        Kind kind = key;
        std::string key_name;  // for key events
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
    // The finger that drives mouse button 0, or -1.
    int mirrored_finger() const { return mirrored_finger_; }

    float axis_raw(std::string_view axis) const;
    float axis(std::string_view axis) const;

private:
    // Applies one event; false when it must wait for the next frame.
    bool apply(const Event& e);
    void set_mouse(Vec2 position, bool with_delta);
    Touch* find_touch(int finger);

    void push(Event::Kind kind, int id = 0, Vec2 position = Vec2(0.0f), bool down = false, float amount = 0);
    std::vector<Event> queue_;
    std::vector<std::function<void()>> feeds_;
    State state_;
    bool mouse_known_ = false;
    int mirrored_finger_ = -1;
    // What went down in the batch being applied.
    std::unordered_set<std::string> keys_down_now_;
    bool buttons_down_now_[3] = {};
    std::vector<int> fingers_down_now_;
    bool anything_down_now_ = false;
    // Where each touch was when the frame began, for its delta and phase.
    std::vector<std::pair<int, Vec2>> touch_start_;
};

}  // namespace engine
