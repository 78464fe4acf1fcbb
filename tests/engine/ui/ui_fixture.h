/*
 * Builds canvases, rectangles and buttons in the test world and feeds them pointer input. A test
 * makes a canvas, hangs rectangles or buttons under it, then presses, moves and releases; the
 * input helpers send a raw mouse or touch event and run one frame, so its effects can be checked
 * as soon as the helper returns. A Recorder added to an object notes the pointer events it
 * receives, in order.
 */
#pragma once
// Small canvases built in code, driven through the InputSystem's raw events.
#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "engine/ui/pointer.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/ui_system.h"
#include "support/world_fixture.h"

#include <string>
#include <vector>

namespace uitest {

using engine::Vec2;

// Writes "what:name#pointer" for every pointer event it gets.
class Recorder : public engine::Component,
                 public engine::PointerDownHandler,
                 public engine::PointerUpHandler,
                 public engine::PointerClickHandler,
                 public engine::PointerEnterHandler,
                 public engine::PointerExitHandler,
                 public engine::BeginDragHandler,
                 public engine::DragHandler,
                 public engine::EndDragHandler {
public:
    // Several recorders may share one list, which then shows the order of events across objects;
    // when null, only events is filled.
    std::vector<std::string>* out = nullptr;
    std::vector<engine::PointerEventData> events;

    // A press by pointer 0 on a component named play is written as "down:play#0".
    void note(const char* what, const engine::PointerEventData& e) {
        events.push_back(e);
        if (out) out->push_back(std::string(what) + ":" + name() + "#" + std::to_string(e.pointer_id));
    }
    void on_pointer_down(const engine::PointerEventData& e) override { note("down", e); }
    void on_pointer_up(const engine::PointerEventData& e) override { note("up", e); }
    void on_pointer_click(const engine::PointerEventData& e) override { note("click", e); }
    void on_pointer_enter(const engine::PointerEventData& e) override { note("enter", e); }
    void on_pointer_exit(const engine::PointerEventData& e) override { note("exit", e); }
    void on_begin_drag(const engine::PointerEventData& e) override { note("begin", e); }
    void on_drag(const engine::PointerEventData& e) override { note("drag", e); }
    void on_end_drag(const engine::PointerEventData& e) override { note("end", e); }
};

class UiTest : public test::WorldTest {
protected:
    engine::InputSystem& input() { return world->system<engine::InputSystem>(); }
    engine::UISystem& ui() { return world->system<engine::UISystem>(); }

    engine::Canvas& make_canvas(int sort_order = 0) {
        auto& o = world->create_object("Canvas");
        auto& c = o.add_component<engine::Canvas>();
        c.sort_order = sort_order;
        return c;
    }

    // A rectangle under `parent`, with point anchors at the parent's centre unless given.
    engine::RectTransform& make_rect(const std::string& name, engine::Object& parent, Vec2 pos, Vec2 size,
                                     Vec2 anchor_min = Vec2(0.5f), Vec2 anchor_max = Vec2(0.5f),
                                     Vec2 pivot = Vec2(0.5f)) {
        auto& o = world->create_object(name, &parent.transform());
        auto& rt = o.add_component<engine::RectTransform>();
        rt.anchor_min = anchor_min;
        rt.anchor_max = anchor_max;
        rt.pivot = pivot;
        rt.anchored_position = pos;
        // The size is added to the span between the anchors: with both at one point it is the
        // rectangle's size, and with anchors 0 to 1 a zero here fills the parent.
        rt.size_delta = size;
        return rt;
    }

    // An image with a button that counts its clicks.
    engine::Button& make_button(const std::string& name, engine::Object& parent, Vec2 pos, Vec2 size, int* clicks) {
        auto& rt = make_rect(name, parent, pos, size);
        rt.object().add_component<engine::Image>();
        auto& b = rt.object().add_component<engine::Button>();
        // The listener keeps the pointer, not the count, so clicks must be non-null and stay alive
        // as long as the button can be pressed.
        b.on_click.add_listener([clicks](const engine::Value&) { ++*clicks; });
        return b;
    }

    // One frame per call. Touches use `finger`; the mouse is button 0.
    void down(Vec2 p, bool mouse = false, int finger = 0) {
        if (mouse) {
            // The button event carries no position, so the pointer has to be moved to p first.
            input().mouse_move(p);
            input().mouse_button_event(0, true);
        } else {
            input().touch_down(finger, p);
        }
        step();
    }
    void move(Vec2 p, bool mouse = false, int finger = 0) {
        if (mouse)
            input().mouse_move(p);
        else
            input().touch_move(finger, p);
        step();
    }
    // Takes no position: the release happens wherever the last down or move left the pointer.
    void up(bool mouse = false, int finger = 0) {
        if (mouse)
            input().mouse_button_event(0, false);
        else
            input().touch_up(finger);
        step();
    }
    void tap(Vec2 p, bool mouse = false) {
        // Press and release fall in separate frames, as each helper steps once.
        down(p, mouse);
        up(mouse);
    }
};

}  // namespace uitest
