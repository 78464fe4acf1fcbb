/*
 * Passes the pointer events an EventTrigger receives to the matching scene entries first, then to
 * the run-time callbacks, each group in the order it was added.
 */
#include "engine/ui/pointer.h"

#include "engine/reflect/registry.h"
#include "engine/ui/ui_enum.h"

namespace engine {

namespace {
// Must keep the order of EventTriggerType, as load_enum() casts the index of the matching name.
constexpr std::array<std::string_view, 8> trigger_names{"pointer_enter", "pointer_exit", "pointer_down", "pointer_up",
                                                        "pointer_click", "begin_drag",   "drag",         "end_drag"};
}  // namespace

bool Codec<EventTriggerType>::load(EventTriggerType& out, const Json& j, LoadContext& ctx) {
    return ui_detail::load_enum(out, j, ctx, trigger_names);
}

void EventTrigger::add(EventTriggerType type, Callback fn) { callbacks_.emplace_back(type, std::move(fn)); }

void EventTrigger::fire(EventTriggerType type, const PointerEventData& e) {
    // Snapshots: a callback may add entries or destroy this object.
    auto entries = triggers;
    Value arg(e);
    for (const EventTriggerEntry& t : entries)
        if (t.event == type) t.callback.invoke(arg);
    // Copied only after the entries ran, so a callback that one of them adds for this event is
    // already called now.
    auto callbacks = callbacks_;
    for (auto& [kind, fn] : callbacks)
        if (kind == type && fn) fn(e);
}

ENGINE_RECORD(EventTriggerEntry, [](auto& t) {
    t.field("event", &EventTriggerEntry::event).field("callback", &EventTriggerEntry::callback);
});

ENGINE_COMPONENT(EventTrigger, Component, [](auto& t) { t.field("triggers", &EventTrigger::triggers); });

}  // namespace engine
