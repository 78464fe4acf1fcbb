/*
 * Implements a scene object's component list, active state and messages sent by method name.
 * Whether an object is active in the hierarchy is cached: set_active changes the object's own
 * flag, and refresh_active carries the combined result down to the children and tells the world
 * which components to enable or disable. Components enter through attach, which fills in owner and
 * type before the world sees them. Global version counters rise when the structure or the possible
 * listeners change, so derived data can be checked for staleness by comparing numbers.
 */
#include "engine/core/object.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace engine {

namespace {
std::uint64_t g_structure_version = 1;
std::uint64_t g_trigger_listener_version = 1;
std::uint64_t g_visibility_listener_version = 1;

// Unregistered behaviour types may take anything.
bool takes(const Component& c, unsigned hook) { return !c.type() || (c.type()->hooks & hook); }
}
std::uint64_t trigger_listener_version() { return g_trigger_listener_version; }
std::uint64_t visibility_listener_version() { return g_visibility_listener_version; }
std::uint64_t structure_version() { return g_structure_version; }
void touch_structure() { ++g_structure_version; }

void log_empty_ref(const char* what) { log::warn("call through an empty reference ({})", what); }

Object::Object(World& world, std::string name)
    : world_(world), anchor_(std::allocate_shared<Anchor>(PoolAllocator<Anchor>())), name_(std::move(name)), transform_(*this) {}

Object::~Object() = default;

void Object::set_layer(int l) {
    // An out-of-range layer falls back to 0, so both -1 and 32 select layer 0.
    int next = (l >= 0 && l < 32) ? l : 0;
    if (next != layer_) touch_structure();  // physics mirrors layers
    layer_ = next;
}

void Object::set_active(bool on) {
    if (!alive() || active_self_ == on) return;
    active_self_ = on;
    // The parent's cached flag already accounts for its own ancestors, so no walk to the root is
    // needed.
    Transform* p = transform_.parent();
    refresh_active(p ? p->object().active_in_hierarchy() : true);
}

void Object::refresh_active(bool parent_active) {
    bool now = active_self_ && parent_active && alive();
    // Children depend on this object only through the cached flag, so when it stays the same the
    // whole subtree can be skipped.
    if (now == active_in_hierarchy_) return;
    // Stored before any component is told, so a hook that calls set_active works against the new
    // state.
    active_in_hierarchy_ = now;
    touch_structure();
    if (!dormant_) {
        if (now) {
            // Indexed because a hook may add a component, and a growing vector would invalidate
            // iterators.
            for (std::size_t i = 0; i < components_.size(); ++i) {
                world_.component_enabled(*components_[i]);
                if (!active_in_hierarchy_) return;  // a hook deactivated us again
            }
        } else {
            for (std::size_t i = 0; i < components_.size(); ++i) world_.component_disabled(*components_[i]);
            // A separate pass after all components are disabled, so routines started during that
            // step are stopped as well.
            for (auto& c : components_)
                if (c->behaviour_) world_.routines().stop_owner(static_cast<Behaviour&>(*c));
        }
    }
    // A copy, because hooks run by the recursion may change the child list.
    auto children = transform_.children();
    for (Transform* c : children) {
        // If a hook below flipped this object, the nested refresh has already dealt with the
        // children and this older pass must stop.
        if (active_in_hierarchy_ != now) return;
        c->object().refresh_active(active_in_hierarchy_);
    }
}

void Object::dont_destroy_on_load() {
    if (transform_.parent()) {
        log::warn("dont_destroy_on_load only works on root objects (\"{}\")", name_);
        return;
    }
    // Persistence is stored per object, so the whole subtree has to be marked, not just the root.
    std::vector<Object*> stack{this};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        o->persistent_ = true;
        o->scene_ = nullptr;
        for (Transform* c : o->transform_.children()) stack.push_back(&c->object());
    }
}

Component* Object::add_component(std::string_view type_name) {
    const TypeInfo* t = Registry::get().find(type_name);
    if (!t || !t->create) {
        log::error("add_component: unknown component type \"{}\"", type_name);
        return nullptr;
    }
    auto c = t->create();
    // Taken before ownership moves into attach, since the caller gets this pointer back.
    Component* raw = c.get();
    attach(std::move(c), t);
    return raw;
}

void Object::attach(std::unique_ptr<Component> c, const TypeInfo* type) {
    Component& ref = *c;
    ref.object_ = this;
    // With no type given, it is looked up from the C++ type and may stay null; takes() then counts
    // a behaviour as listening to everything.
    ref.type_ = type ? type : Registry::get().find(typeid(ref));
    components_.push_back(std::move(c));
    forget_lookups();
    touch_structure();
    world_.register_component(ref);
    if (ref.behaviour_ && takes(ref, Behaviour::hook_trigger)) ++g_trigger_listener_version;
    if (ref.behaviour_ && takes(ref, Behaviour::hook_visible)) ++g_visibility_listener_version;
    // Comes last so the component is already listed and registered when enabled. On an inactive
    // object this waits for refresh_active.
    if (!dormant_ && active_in_hierarchy_ && alive()) world_.component_enabled(ref);
}

const std::vector<Behaviour*>& Object::visibility_listeners() const {
    // Built on demand and reused while the flag holds. The returned reference is to this cache, so
    // a rebuild changes the list under a caller still iterating it.
    if (!listeners_known_) {
        listeners_.clear();
        for (const auto& c : components_)
            if (c->behaviour_ && takes(*c, Behaviour::hook_visible)) listeners_.push_back(static_cast<Behaviour*>(c.get()));
        listeners_known_ = true;
    }
    return listeners_;
}

const std::vector<Behaviour*>& Object::trigger_listeners() const {
    if (!trigger_listeners_known_) {
        trigger_listeners_.clear();
        for (const auto& c : components_)
            if (c->behaviour_ && takes(*c, Behaviour::hook_trigger))
                trigger_listeners_.push_back(static_cast<Behaviour*>(c.get()));
        trigger_listeners_known_ = true;
    }
    return trigger_listeners_;
}

Component* Object::get_component(std::string_view type_name) const {
    const TypeInfo* want = Registry::get().find(type_name);
    if (!want) return nullptr;
    // Components are tried in the order they were attached and the first match wins; those without
    // a registered type cannot be found by name.
    for (auto& c : components_)
        if (c->alive() && c->type() && c->type()->is_a(*want)) return c.get();
    return nullptr;
}

bool Object::dispatch(std::string_view method, const Value& arg, bool required) {
    if (!alive()) {
        log::warn("message \"{}\" to a destroyed object \"{}\" is dropped", method, name_);
        return false;
    }
    if (!active_in_hierarchy_) {
        log::warn("message \"{}\" to inactive object \"{}\" is dropped", method, name_);
        return false;
    }
    bool found = false;
    // Index loop: a receiver may add components while we dispatch.
    std::size_t n = components_.size();
    // The count is fixed at the start, so a component added by a receiver misses this message:
    // with three components, a fourth is not called. The second test covers a list that shrinks
    // meanwhile.
    for (std::size_t i = 0; i < n && i < components_.size(); ++i) {
        Component* c = components_[i].get();
        if (!c->alive() || !c->type()) continue;
        if (const MethodInfo* m = c->type()->find_method(method)) {
            found = true;
            m->call(*c, arg);
            // A receiver may destroy this object, and the remaining components then get nothing.
            if (!alive()) break;
        }
    }
    if (!found && required) log::error("message \"{}\" has no receiver on object \"{}\"", method, name_);
    return found;
}

bool Object::send_message(std::string_view method, const Value& arg) { return dispatch(method, arg, true); }
bool Object::send_message_optional(std::string_view method, const Value& arg) { return dispatch(method, arg, false); }

void Object::send_message_upwards(std::string_view method, const Value& arg) {
    bool any = false;
    // Inactive ancestors are skipped but the walk goes on past them. dispatch stands left of || so
    // that an earlier receiver does not short-circuit later calls.
    for (Transform* t = &transform_; t; t = t->parent())
        if (t->object().active_in_hierarchy()) any = t->object().dispatch(method, arg, false) || any;
    if (!any) log::error("message \"{}\" has no receiver on \"{}\" or its parents", method, name_);
}

void Object::broadcast_message(std::string_view method, const Value& arg) {
    bool any = false;
    std::vector<Object*> stack{this};
    while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        // Skips the whole subtree of an inactive object, and avoids the warning dispatch would log
        // for it.
        if (!o->alive() || !o->active_in_hierarchy()) continue;
        any = o->dispatch(method, arg, false) || any;
        auto& ch = o->transform_.children();
        // Pushed in reverse so the first child is popped first: with children A and B, A and its
        // descendants get the message before B.
        for (auto it = ch.rbegin(); it != ch.rend(); ++it) stack.push_back(&(*it)->object());
    }
    if (!any) log::error("message \"{}\" has no receiver on \"{}\" or its children", method, name_);
}

}  // namespace engine
