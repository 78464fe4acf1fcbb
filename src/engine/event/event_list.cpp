/*
 * Runs event lists and fills them from scene JSON. Loading resolves the target of each entry and
 * checks that its method exists there before the binding is kept. Invoking looks the method up
 * again by name on the target's components, first for the bindings and then for the run-time
 * listeners. Both lists are copied before they are walked, so a callback may add or remove entries
 * while the list runs. Listeners sit behind shared pointers, which lets a removal during a run
 * reach the copy too.
 */
#include "engine/event/event_list.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/reflect/registry.h"

#include <limits>

namespace engine {

bool is_object_method(std::string_view m) { return m == "SetActive" || m == "set_active"; }

bool invoke_binding(const EventBinding& b, const Value& dynamic) {
    Object* o = b.target.get();
    if (!o) return false;  // target destroyed: skipped
    // The binding's own argument wins: if it stores 1 and the caller passes 0.5, the method gets
    // 1.
    const Value& arg = b.has_argument ? b.argument : dynamic;
    // With a component named, "SetActive" is instead looked up as a method of that component's
    // type.
    if (is_object_method(b.method) && b.component.empty()) {
        o->set_active(arg.as_bool());
        return true;
    }
    bool found = false;
    const TypeInfo* want = b.component.empty() ? nullptr : Registry::get().find(b.component);
    if (!b.component.empty() && !want) {
        log::error("event binding: no component type \"{}\" for \"{}\"", b.component, b.method);
        return false;
    }
    // The count is taken before any call, so components added by a method are not visited. The
    // second test rereads the size because a call may also remove some: with three components, if
    // the first call removes one, the loop ends at index 2.
    auto comps = o->components().size();
    for (std::size_t i = 0; i < comps && i < o->components().size(); ++i) {
        Component* c = o->components()[i].get();
        if (!c->alive() || !c->type()) continue;
        if (want && !c->type()->is_a(*want)) continue;
        if (const MethodInfo* m = c->type()->find_method(b.method)) {
            found = true;
            m->call(*c, arg);
            // A named component means the first match only. Otherwise the loop goes on through all
            // components, unless a call has ended the object.
            if (!b.component.empty() || !o->alive()) break;
        }
    }
    if (!found) log::error("event binding: \"{}\" has no method \"{}\"", o->name(), b.method);
    return found;
}

void EventList::invoke(const Value& dynamic) const {
    auto snapshot = bindings;
    for (const EventBinding& b : snapshot) invoke_binding(b, dynamic);
    // Tested after the bindings have run, so a listener added by one of them is still called in
    // this run.
    if (listeners_.empty()) return;
    auto ls = listeners_;
    for (auto& l : ls) {
        // An empty owner alone is ambiguous; has_owner tells a listener whose owner is gone from
        // one that never had any.
        if (l->removed || (l->has_owner && !l->owner)) continue;
        l->fn(dynamic);
    }
}

std::uint64_t EventList::add_listener(std::function<void(const Value&)> fn, Ref<Object> owner) {
    // Must be read before owner is moved into the listener below.
    bool has = static_cast<bool>(owner);
    listeners_.push_back(std::make_shared<Listener>(Listener{next_id_, std::move(fn), std::move(owner), has}));
    return next_id_++;
}

void EventList::remove_listener(std::uint64_t id) {
    // The flag is set before erasing because a running invoke may hold its own copy of the
    // pointers and checks only the flag. An unknown id changes nothing.
    for (auto& l : listeners_)
        if (l->id == id) l->removed = true;
    std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) { return l->removed; });
}

void EventList::remove_all_listeners() {
    for (auto& l : listeners_) l->removed = true;
    listeners_.clear();
}

void EventList::add_binding(Ref<Object> target, std::string method, Value argument, std::string component) {
    EventBinding b;
    b.target = std::move(target);
    b.method = std::move(method);
    // Must come before the argument is moved from. A none argument leaves the binding open to the
    // dynamic value.
    b.has_argument = !argument.is_none();
    b.argument = std::move(argument);
    b.component = std::move(component);
    bindings.push_back(std::move(b));
}

// On failure the function returns false and leaves out as it was.
bool load_value(Value& out, const Json& j, LoadContext& ctx) {
    if (j.is_null()) { out = Value(); return true; }
    if (j.is_boolean()) { out = Value(j.get<bool>()); return true; }
    long long i = 0;
    if (j.is_number_integer()) {
        // A number beyond int is refused rather than wrapped: with a 32-bit int, 3000000000 is an
        // error.
        if (!json_integer(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), i)) {
            ctx.error("argument " + json_show(j) + " is out of the integer range");
            return false;
        }
        out = Value(static_cast<int>(i));
        return true;
    }
    if (j.is_number_float()) { out = Value(j.get<float>()); return true; }
    if (j.is_string()) { out = Value(j.get<std::string>()); return true; }
    if (j.is_array() && j.size() == 3) {
        Vec3 v;
        if (!Codec<Vec3>::load(v, j, ctx)) return false;
        out = Value(v);
        return true;
    }
    // The one-key form states the type: {"float": 2} gives a float where a bare 2 gives an int. An
    // "int" whose value does not fit falls through to the error at the end.
    if (j.is_object() && j.size() == 1) {
        auto it = j.begin();
        const std::string k = it.key();
        const Json& v = it.value();
        if (k == "int" && json_integer(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), i)) {
            out = Value(static_cast<int>(i));
            return true;
        }
        if (k == "float" && v.is_number()) { out = Value(v.get<float>()); return true; }
        if (k == "object") {
            Object* o = detail::reference_target(v, ctx, nullptr);
            if (!o) return false;
            out = Value(Ref<Object>(o));
            return true;
        }
        if (k == "clip") {
            std::shared_ptr<AudioClip> c;
            if (!Codec<std::shared_ptr<AudioClip>>::load(c, v, ctx)) return false;
            out = Value(c);
            return true;
        }
    }
    ctx.error("unsupported argument " + json_show(j));
    return false;
}

bool Codec<EventList>::load(EventList& out, const Json& j, LoadContext& ctx) {
    // Old bindings go even if loading then fails; listeners are not touched.
    out.bindings.clear();
    if (j.is_null()) return true;
    if (!j.is_array()) {
        ctx.error("expected an array of event bindings, got " + json_kind(j));
        return false;
    }
    bool ok = true;
    // A bad entry is left out and the rest still load: with the second of three bad, two bindings
    // are kept and the result is false.
    for (const Json& e : j) {
        if (!e.is_object() || !e.contains("target") || !e.contains("method") || !e["method"].is_string()) {
            ctx.error("an event binding needs \"target\" and \"method\"");
            ok = false;
            continue;
        }
        EventBinding b;
        Object* o = detail::reference_target(e["target"], ctx, nullptr);
        if (!o) { ok = false; continue; }
        b.target = Ref<Object>(o);
        b.method = e["method"].get<std::string>();
        if (e.contains("component")) {
            if (!e["component"].is_string()) {
                ctx.error("an event binding's \"component\" must be a type name, got " + json_kind(e["component"]));
                ok = false;
                continue;
            }
            b.component = e["component"].get<std::string>();
        }
        if (e.contains("argument")) {
            // Set even for an explicit null, so such a binding does not take the dynamic value.
            b.has_argument = true;
            if (!load_value(b.argument, e["argument"], ctx)) { ok = false; continue; }
        }
        // The method must exist on the target now, not fail later in play.
        bool known = b.component.empty() && is_object_method(b.method);
        const TypeInfo* want = b.component.empty() ? nullptr : Registry::get().find(b.component);
        if (!b.component.empty() && !want) {
            ctx.error("event binding names unknown component type \"" + b.component + "\"");
            ok = false;
            continue;
        }
        // Uses the same type and method tests as invoke_binding, so what passes here can be found
        // there while the component lives.
        for (auto& c : o->components())
            if (c->type() && (!want || c->type()->is_a(*want)) && c->type()->find_method(b.method)) known = true;
        if (!known) {
            ctx.error("event binding: object \"" + o->name() + "\" has no method \"" + b.method + "\"");
            ok = false;
            continue;
        }
        out.bindings.push_back(std::move(b));
    }
    return ok;
}

}  // namespace engine
