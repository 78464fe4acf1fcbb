/*
 * Turns queued key, mouse and touch events into one state per frame, which the static readers
 * reach through the current world. The event methods only queue; begin_frame clears the previous
 * frame's edges, applies the queue in order, and then works out touch deltas and smoothed axes. An
 * event that has to wait stops the batch and stays at the head of the queue, so those behind it
 * wait too and the order holds. With no world or input system, the readers see a default state
 * with nothing held.
 */
#include "engine/input/input.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
RegisterSystem<InputSystem> reg_input(0);

std::string lower(std::string_view s) {
    std::string out(s);
    // The cast matters: tolower is undefined for negative values, which a plain char can hold for
    // non-ASCII bytes.
    for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

const InputSystem* input() {
    World* w = World::current();
    return w ? w->find_system<InputSystem>() : nullptr;
}

const InputSystem::State& state() {
    // Static so that the returned reference stays valid. Its screen size is the struct's default,
    // 1280 by 720.
    static const InputSystem::State none{};
    const InputSystem* in = input();
    return in ? in->state() : none;
}

// Guards the three-element button arrays; callers test it before they index.
bool valid_button(int b) { return b >= 0 && b < 3; }

// Held keys give -1, 0 or 1 on an axis.
float key_axis(const std::unordered_set<std::string>& held, std::initializer_list<std::string_view> neg,
               std::initializer_list<std::string_view> pos) {
    // Asked twice a frame at least: a few held keys are compared directly rather than each
    // name being made into a string and hashed.
    if (held.empty()) return 0.0f;
    auto any = [&](std::initializer_list<std::string_view> keys) {
        if (held.size() <= 4) {
            for (const std::string& h : held)
                for (std::string_view k : keys)
                    if (h == k) return true;
            return false;
        }
        for (std::string_view k : keys)
            if (held.count(std::string(k))) return true;
        return false;
    };
    // Opposite keys cancel, so "a" with "d" gives 1 - 1 = 0. Two keys on the same side count once:
    // "d" with "right" is still 1.
    return (any(pos) ? 1.0f : 0.0f) - (any(neg) ? 1.0f : 0.0f);
}

float follow(float value, float raw, float dt) {
    // Reversing direction starts from zero rather than drifting back through it.
    if (raw != 0 && value != 0 && (raw > 0) != (value > 0)) value = 0;
    // At 3 units per second, a frame of 0.1 s moves the value by at most 0.3. From 0.8 with raw
    // -1, the value is first set to 0 and then goes to -0.3.
    return mathf::move_towards(value, raw, InputSystem::axis_speed * dt);
}
}  // namespace

// ---- Input statics ---------------------------------------------------------------------------

bool Input::get_key(std::string_view key) { return state().held.count(lower(key)) > 0; }
bool Input::get_key_down(std::string_view key) { return state().pressed.count(lower(key)) > 0; }
bool Input::get_key_up(std::string_view key) { return state().released.count(lower(key)) > 0; }

bool Input::any_key() {
    const auto& s = state();
    return !s.held.empty() || s.mouse_held[0] || s.mouse_held[1] || s.mouse_held[2];
}
bool Input::any_key_down() {
    const auto& s = state();
    return !s.pressed.empty() || s.mouse_pressed[0] || s.mouse_pressed[1] || s.mouse_pressed[2];
}

bool Input::get_mouse_button(int b) { return valid_button(b) && state().mouse_held[b]; }
bool Input::get_mouse_button_down(int b) { return valid_button(b) && state().mouse_pressed[b]; }
bool Input::get_mouse_button_up(int b) { return valid_button(b) && state().mouse_released[b]; }
Vec2 Input::mouse_position() { return state().mouse; }
Vec2 Input::mouse_delta() { return state().mouse_delta; }
float Input::mouse_scroll() { return state().scroll; }
int Input::touch_count() { return static_cast<int>(state().touches.size()); }

Touch Input::get_touch(int index) {
    const auto& t = state().touches;
    // A bad index is logged and gets a default Touch, whose phase is began, so loop only up to
    // touch_count().
    if (index < 0 || index >= static_cast<int>(t.size())) {
        log::error("Input::get_touch({}): only {} touches this frame", index, t.size());
        return {};
    }
    return t[index];
}

// Refers to the live list, which the next begin_frame changes; copy it to keep it longer.
const std::vector<Touch>& Input::touches() { return state().touches; }

float Input::get_axis(std::string_view axis) {
    const InputSystem* in = input();
    return in ? in->axis(axis) : 0.0f;
}
float Input::get_axis_raw(std::string_view axis) {
    const InputSystem* in = input();
    return in ? in->axis_raw(axis) : 0.0f;
}
int Input::screen_width() { return state().width; }
int Input::screen_height() { return state().height; }
bool Input::is_touch_platform() { return state().touch_platform; }

void Input::set_touch_platform(bool on) {
    if (World* w = World::current())
        if (auto* in = w->find_system<InputSystem>()) in->set_touch_platform(on);
}

// ---- InputSystem -----------------------------------------------------------------------------

InputSystem::InputSystem(World& w) : System(w) {
    state_.width = w.config().screen_width;
    state_.height = w.config().screen_height;
    state_.touch_platform = w.config().touch;
}

void InputSystem::key_event(std::string_view key, bool down) {
    if (key.empty()) return;
    Event e;
    e.kind = Event::key;
    // Stored in lower case because the readers lower their argument too and key_axis compares with
    // lower-case names.
    e.key_name = lower(key);
    e.down = down;
    queue_.push_back(std::move(e));
}

void InputSystem::push(Event::Kind kind, int id, Vec2 position, bool down, float amount) {
    Event e;
    e.kind = kind;
    e.id = id;
    e.position = position;
    e.down = down;
    e.amount = amount;
    queue_.push_back(std::move(e));
}

void InputSystem::mouse_button_event(int button, bool down) {
    // Other button numbers are dropped here, so apply can index its arrays without a check.
    if (valid_button(button)) push(Event::button, button, Vec2(0.0f), down);
}

void InputSystem::mouse_move(Vec2 position) { push(Event::move, 0, position); }
void InputSystem::mouse_scroll_event(float amount) { push(Event::scroll, 0, Vec2(0.0f), false, amount); }
void InputSystem::touch_down(int finger, Vec2 position) { push(Event::finger_down, finger, position); }
void InputSystem::touch_move(int finger, Vec2 position) { push(Event::finger_move, finger, position); }
void InputSystem::touch_up(int finger) { push(Event::finger_up, finger); }
// Queued like any other event, so presses queued before it are applied first.
void InputSystem::release_all() { push(Event::lift_all); }

void InputSystem::set_screen_size(int w, int h) {
    // A size of zero or less leaves that dimension as it was.
    if (w > 0) state_.width = w;
    if (h > 0) state_.height = h;
}

Touch* InputSystem::find_touch(int finger) {
    // Lifted touches stay in the list until the next begin_frame but no longer count as live. The
    // returned pointer is into the vector, so it must not be kept across a push_back.
    for (Touch& t : state_.touches)
        if (t.finger_id == finger && t.phase != TouchPhase::ended && t.phase != TouchPhase::canceled) return &t;
    return nullptr;
}

void InputSystem::set_mouse(Vec2 position, bool with_delta) {
    // Steps add up over the frame: moves from x 10 to 14 and then 11 give 4 - 3 = 1. The first
    // known position adds nothing, as there is no earlier one to measure from.
    if (with_delta && mouse_known_) state_.mouse_delta += position - state_.mouse;
    state_.mouse = position;
    mouse_known_ = true;
}

bool InputSystem::apply(const Event& e) {
    auto began_now = [&](int finger) {
        return std::find(fingers_down_now_.begin(), fingers_down_now_.end(), finger) != fingers_down_now_.end();
    };
    switch (e.kind) {
        case Event::key:
            if (e.down) {
                // The insert fails for a key already held, so repeated downs make no new press.
                if (state_.held.insert(e.key_name).second) {
                    state_.pressed.insert(e.key_name);
                    keys_down_now_.insert(e.key_name);
                    anything_down_now_ = true;
                }
            } else if (state_.held.count(e.key_name)) {
                // Pressed in this same batch: the key reads as pressed and held this frame, and
                // the release is tried again in the next. A release for a key that is not held is
                // simply used up.
                if (keys_down_now_.count(e.key_name)) return false;
                state_.held.erase(e.key_name);
                state_.released.insert(e.key_name);
            }
            return true;
        case Event::button: {
            int b = e.id;
            if (e.down) {
                if (!state_.mouse_held[b]) {
                    state_.mouse_held[b] = state_.mouse_pressed[b] = true;
                    buttons_down_now_[b] = anything_down_now_ = true;
                    // With touch controls on a desktop the left button is one finger, so the
                    // stick and the on-screen buttons can be tried with a mouse.
                    if (b == 0 && state_.touch_platform && mirrored_finger_ < 0 && !find_touch(mouse_finger)) {
                        state_.touches.push_back({mouse_finger, state_.mouse, Vec2(0.0f), TouchPhase::began});
                        // Records where the touch came down, so later moves in this batch show up
                        // in its delta.
                        touch_start_.push_back({mouse_finger, state_.mouse});
                        fingers_down_now_.push_back(mouse_finger);
                        mirrored_finger_ = mouse_finger;
                    }
                }
            } else if (state_.mouse_held[b]) {
                if (buttons_down_now_[b]) return false;
                state_.mouse_held[b] = false;
                state_.mouse_released[b] = true;
                // Only a touch made by the mouse ends here; a real finger that drives the button
                // is ended by its own finger_up.
                if (b == 0 && mirrored_finger_ == mouse_finger) {
                    if (Touch* t = find_touch(mouse_finger)) t->phase = TouchPhase::ended;
                    mirrored_finger_ = -1;
                }
            }
            return true;
        }
        case Event::move:
            set_mouse(e.position, true);
            // While the left button acts as a finger, pointer motion drags that touch along.
            if (mirrored_finger_ == mouse_finger)
                if (Touch* t = find_touch(mouse_finger)) t->position = e.position;
            return true;
        case Event::scroll:
            state_.scroll += e.amount;
            return true;
        case Event::finger_down: {
            if (Touch* t = find_touch(e.id)) {  // a second down for a live finger is a move
                t->position = e.position;
                if (mirrored_finger_ == e.id) set_mouse(e.position, true);
                return true;
            }
            // The same finger lifted earlier this frame: its new touch begins next frame.
            for (const Touch& t : state_.touches)
                if (t.finger_id == e.id) return false;
            state_.touches.push_back({e.id, e.position, Vec2(0.0f), TouchPhase::began});
            touch_start_.push_back({e.id, e.position});
            fingers_down_now_.push_back(e.id);
            anything_down_now_ = true;
            // A finger takes the mouse only while none has it. If fingers 1 and 2 are down and 1
            // lifts, 2 does not take over; the next new finger does.
            if (mirrored_finger_ < 0) {
                mirrored_finger_ = e.id;
                // The pointer jumps to the finger; that jump is not motion.
                set_mouse(e.position, false);
                // If the real button is already held, the finger adds no second press.
                if (!state_.mouse_held[0]) {
                    state_.mouse_held[0] = state_.mouse_pressed[0] = true;
                    buttons_down_now_[0] = true;
                }
            }
            return true;
        }
        case Event::finger_move:
            if (Touch* t = find_touch(e.id)) {
                t->position = e.position;
                if (mirrored_finger_ == e.id) set_mouse(e.position, true);
            }
            return true;
        case Event::finger_up: {
            Touch* t = find_touch(e.id);
            // Nothing live to lift, for instance after lift_all canceled the touch; the event is
            // used up.
            if (!t) return true;
            // Same rule as for keys: a touch shows as began for one frame before it ends.
            if (began_now(e.id)) return false;
            t->phase = TouchPhase::ended;
            if (mirrored_finger_ == e.id) {
                mirrored_finger_ = -1;
                if (state_.mouse_held[0]) {
                    state_.mouse_held[0] = false;
                    state_.mouse_released[0] = true;
                }
            }
            return true;
        }
        case Event::lift_all:
            // A press in this batch puts off the whole lift. In the next frame the lift is first
            // in the queue with nothing newly down, so it goes through.
            if (anything_down_now_) return false;
            for (const auto& k : state_.held) state_.released.insert(k);
            state_.held.clear();
            for (int b = 0; b < 3; ++b)
                if (state_.mouse_held[b]) {
                    state_.mouse_held[b] = false;
                    state_.mouse_released[b] = true;
                }
            // A touch that ended normally in this batch keeps that phase; the others become
            // canceled.
            for (Touch& t : state_.touches)
                if (t.phase != TouchPhase::ended) t.phase = TouchPhase::canceled;
            mirrored_finger_ = -1;
            return true;
    }
    return true;
}

void InputSystem::begin_frame() {
    for (auto& feed : feeds_) feed();

    // Last frame's edges are over; lifted fingers leave.
    state_.pressed.clear();
    state_.released.clear();
    for (int b = 0; b < 3; ++b) state_.mouse_pressed[b] = state_.mouse_released[b] = false;
    state_.mouse_delta = Vec2(0.0f);
    state_.scroll = 0;
    // Touches lifted last frame stayed readable until now and leave before new events come in.
    // This also frees their finger ids, so a waiting finger_down can be applied.
    std::erase_if(state_.touches,
                  [](const Touch& t) { return t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled; });
    touch_start_.clear();
    // Touches carried over start as stationary, with their present position as the base for this
    // frame's delta.
    for (Touch& t : state_.touches) {
        t.phase = TouchPhase::stationary;
        t.delta = Vec2(0.0f);
        touch_start_.push_back({t.finger_id, t.position});
    }

    // These must be emptied before the queue is applied, or a waiting release would find its press
    // still marked as new and never go through.
    keys_down_now_.clear();
    for (bool& b : buttons_down_now_) b = false;
    fingers_down_now_.clear();
    anything_down_now_ = false;
    std::size_t done = 0;
    while (done < queue_.size() && apply(queue_[done])) ++done;
    // Drops only what was applied; the rest keeps its order for the next frame.
    queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(done));

    for (Touch& t : state_.touches) {
        Vec2 start = t.position;
        for (auto& [id, p] : touch_start_)
            if (id == t.finger_id) start = p;
        t.delta = t.position - start;
        // Only a stationary touch turns into moved, so began and ended survive a nonzero delta. A
        // finger that goes from 10 to 15 and back within one frame has delta 0 and stays
        // stationary.
        if (t.phase == TouchPhase::stationary && t.delta != Vec2(0.0f)) t.phase = TouchPhase::moved;
    }

    // Unscaled time keeps the axes following their keys whatever the game's time scale. They are
    // updated after the queue, so keys pressed this frame already count.
    float dt = Time::unscaled_delta();
    state_.horizontal = follow(state_.horizontal, axis_raw("Horizontal"), dt);
    state_.vertical = follow(state_.vertical, axis_raw("Vertical"), dt);
}

float InputSystem::axis_raw(std::string_view axis) const {
    if (axis == "Horizontal") return key_axis(state_.held, {"a", "left"}, {"d", "right"});
    if (axis == "Vertical") return key_axis(state_.held, {"s", "down"}, {"w", "up"});
    // Not limited to -1..1: 20 pixels of motion give 20 * 0.1 = 2.
    if (axis == "Mouse X") return state_.mouse_delta.x * mouse_axis_scale;
    if (axis == "Mouse Y") return state_.mouse_delta.y * mouse_axis_scale;
    log::error("Input: no axis \"{}\"", axis);
    return 0.0f;
}

float InputSystem::axis(std::string_view axis) const {
    if (axis == "Horizontal") return state_.horizontal;
    if (axis == "Vertical") return state_.vertical;
    // Mouse axes are returned unsmoothed, and an unknown name gets its error and 0 from axis_raw.
    return axis_raw(axis);
}

}  // namespace engine
