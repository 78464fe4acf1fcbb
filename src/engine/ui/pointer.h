#pragma once
// Pointer events. A component receives them by inheriting the handler interfaces it needs:
//   class myJoystick : public engine::Behaviour, public engine::DragHandler { ... };
// The UI system sends down to the first object, from the hit graphic up through its parents, that
// has a handler; up and click go to that same object (click only when released over it); drags go
// to the object that took the begin-drag.
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/value.h"  // PointerEventData

#include <functional>
#include <string>
#include <vector>

namespace engine {

class PointerDownHandler {
public:
    virtual ~PointerDownHandler() = default;
    virtual void on_pointer_down(const PointerEventData& e) = 0;
};
class PointerUpHandler {
public:
    virtual ~PointerUpHandler() = default;
    virtual void on_pointer_up(const PointerEventData& e) = 0;
};
class PointerClickHandler {
public:
    virtual ~PointerClickHandler() = default;
    virtual void on_pointer_click(const PointerEventData& e) = 0;
};
class PointerEnterHandler {
public:
    virtual ~PointerEnterHandler() = default;
    virtual void on_pointer_enter(const PointerEventData& e) = 0;
};
class PointerExitHandler {
public:
    virtual ~PointerExitHandler() = default;
    virtual void on_pointer_exit(const PointerEventData& e) = 0;
};
class BeginDragHandler {
public:
    virtual ~BeginDragHandler() = default;
    virtual void on_begin_drag(const PointerEventData& e) = 0;
};
class DragHandler {
public:
    virtual ~DragHandler() = default;
    virtual void on_drag(const PointerEventData& e) = 0;
    // False starts the drag at the press instead of after the drag threshold (sliders).
    virtual bool use_drag_threshold() const { return true; }
};
class EndDragHandler {
public:
    virtual ~EndDragHandler() = default;
    virtual void on_end_drag(const PointerEventData& e) = 0;
};

enum class EventTriggerType { pointer_enter, pointer_exit, pointer_down, pointer_up, pointer_click, begin_drag, drag, end_drag };

template <> struct Codec<EventTriggerType> {
    static bool load(EventTriggerType& out, const Json& j, LoadContext& ctx);
};

// One scene entry of an EventTrigger: {"event": "pointer_down", "callback": [bindings]}. The
// bindings without an argument of their own receive the pointer data.
struct EventTriggerEntry {
    EventTriggerType event = EventTriggerType::pointer_down;
    EventList callback;
};

// Forwards pointer events to event lists and run-time callbacks. Like any handler it takes the
// events of its whole subtree (for every kind, even those it has no entry for).
class EventTrigger : public Component,
                     public PointerDownHandler,
                     public PointerUpHandler,
                     public PointerClickHandler,
                     public PointerEnterHandler,
                     public PointerExitHandler,
                     public BeginDragHandler,
                     public DragHandler,
                     public EndDragHandler {
public:
    std::vector<EventTriggerEntry> triggers;

    using Callback = std::function<void(const PointerEventData&)>;
    void add(EventTriggerType type, Callback fn);
    void clear_callbacks() { callbacks_.clear(); }

    void on_pointer_down(const PointerEventData& e) override { fire(EventTriggerType::pointer_down, e); }
    void on_pointer_up(const PointerEventData& e) override { fire(EventTriggerType::pointer_up, e); }
    void on_pointer_click(const PointerEventData& e) override { fire(EventTriggerType::pointer_click, e); }
    void on_pointer_enter(const PointerEventData& e) override { fire(EventTriggerType::pointer_enter, e); }
    void on_pointer_exit(const PointerEventData& e) override { fire(EventTriggerType::pointer_exit, e); }
    void on_begin_drag(const PointerEventData& e) override { fire(EventTriggerType::begin_drag, e); }
    void on_drag(const PointerEventData& e) override { fire(EventTriggerType::drag, e); }
    void on_end_drag(const PointerEventData& e) override { fire(EventTriggerType::end_drag, e); }

private:
    void fire(EventTriggerType type, const PointerEventData& e);
    std::vector<std::pair<EventTriggerType, Callback>> callbacks_;
};

}  // namespace engine
