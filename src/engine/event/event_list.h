#pragma once
// Scene-bound event lists (buttons, animation timelines, delayed lists): bindings of a target object,
// an optional component type, a method name and an argument, invoked synchronously and in order.
#include "engine/reflect/codec.h"
#include "engine/reflect/value.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

struct EventBinding {
    Ref<Object> target;
    std::string component;  // empty: every component of the target that has the method
    std::string method;
    Value argument;
    bool has_argument = false;
};

class EventList {
public:
    std::vector<EventBinding> bindings;

    // Runs every binding over a snapshot of the list; bindings whose target was destroyed are skipped.
    // `dynamic` is passed to bindings that carry no argument of their own (a slider's value, say).
    void invoke(const Value& dynamic = {}) const;
    void operator()(const Value& dynamic = {}) const { invoke(dynamic); }

    // Run-time listeners, called after the scene bindings. An owner that is destroyed drops out.
    std::uint64_t add_listener(std::function<void(const Value&)> fn, Ref<Object> owner = {});
    void remove_listener(std::uint64_t id);
    void remove_all_listeners();

    void add_binding(Ref<Object> target, std::string method, Value argument = {}, std::string component = {});
    std::size_t size() const { return bindings.size(); }
    bool empty() const { return bindings.empty() && listeners_.empty(); }

private:
    struct Listener {
        std::uint64_t id;
        std::function<void(const Value&)> fn;
        Ref<Object> owner;
        bool has_owner;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Listener>> listeners_;
    std::uint64_t next_id_ = 1;
};

// Calls `method` on the binding's target as an event binding does: inactive targets too.
bool invoke_binding(const EventBinding& b, const Value& dynamic);
// Object-level methods an event may name ("SetActive").
bool is_object_method(std::string_view method);

template <> struct Codec<EventList> {
    static bool load(EventList& out, const Json& j, LoadContext& ctx);
};
// An argument written in scene data: a bool, number, string, [x,y,z], {"object": id}, {"clip": path},
// {"int": n}, {"float": x}.
bool load_value(Value& out, const Json& j, LoadContext& ctx);

}  // namespace engine
