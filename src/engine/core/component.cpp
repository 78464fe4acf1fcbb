/*
 * Connects a component to its surroundings: queries go to the owning object, calls by name to the
 * registered type, and routines to the world's scheduler. The forwarding calls need object_ to be
 * set, so they are not for use in a constructor.
 */
#include "engine/core/component.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace engine {

// The anchor is shared, so whoever holds it can still read `alive` after the component is gone.
Component::Component() : anchor_(std::allocate_shared<Anchor>(PoolAllocator<Anchor>())) {}
Component::~Component() = default;
Behaviour::~Behaviour() = default;

Transform& Component::transform() const { return object_->transform(); }
World& Component::world() const { return object_->world(); }
const std::string& Component::name() const { return object_->name(); }
const std::string& Component::tag() const { return object_->tag(); }
bool Component::compare_tag(std::string_view t) const { return object_->compare_tag(t); }

std::string_view Component::type_name() const { return type_ ? std::string_view(type_->name) : std::string_view("?"); }

void Component::set_enabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    touch_structure();
    // Before it is attached, or once dead, a component only records the flag.
    if (!object_ || !alive()) return;
    if (e) {
        // Enabling under an inactive or dormant object tells the world nothing yet, while
        // disabling is always passed on.
        if (object_->active_in_hierarchy() && !object_->dormant_) object_->world().component_enabled(*this);
    } else {
        object_->world().component_disabled(*this);
    }
}

bool Component::invoke(std::string_view method, const Value& arg) {
    if (const MethodInfo* m = type_ ? type_->find_method(method) : nullptr) {
        m->call(*this, arg);
        return true;
    }
    log::error("{} has no method \"{}\"", type_name(), method);
    return false;
}

RoutineHandle Behaviour::start_routine(Routine r, std::string_view name) {
    return world().routines().start(*this, std::move(r), name);
}

RoutineHandle Behaviour::start_routine(std::string_view name, const Value& arg) {
    const RoutineInfo* info = type() ? type()->find_routine(name) : nullptr;
    if (!info) {
        log::error("{} has no routine \"{}\"", type_name(), name);
        return {};
    }
    // Checked before make(), so no routine is created for an inactive object. The overload taking
    // a ready Routine has no such check.
    if (!object().active_in_hierarchy() || !alive()) {
        log::warn("routine \"{}\" not started: object \"{}\" is inactive", name, object().name());
        return {};
    }
    return world().routines().start(*this, info->make(*this, arg), name);
}

void Behaviour::stop_routine(std::string_view name) { world().routines().stop_named(*this, name); }
void Behaviour::stop_routine(RoutineHandle h) { world().routines().stop(h); }
void Behaviour::stop_all_routines() { world().routines().stop_owner(*this); }
bool Behaviour::is_running(RoutineHandle h) const { return object().world().routines().is_running(h); }
int Behaviour::running_count(std::string_view name) const { return object().world().routines().running_count(*this, name); }

namespace {
// The name is taken by value so that the coroutine owns it across the wait; a view could dangle by
// then.
Routine invoke_after(Behaviour* self, std::string method, float seconds) {
    co_await wait_seconds(seconds);
    self->invoke(method);
}
}  // namespace

void Behaviour::invoke_later(std::string_view method, float seconds) {
    // The prefix keeps delayed calls apart from ordinary routines: "open" waits as "invoke:open",
    // the name cancel_invoke() builds again to stop it.
    start_routine(invoke_after(this, std::string(method), seconds), std::string("invoke:") + std::string(method));
}

void Behaviour::cancel_invoke(std::string_view method) {
    auto& r = world().routines();
    if (!method.empty()) {
        r.stop_named(*this, std::string("invoke:") + std::string(method));
        return;
    }
    r.stop_named(*this, "invoke:*");
}

}  // namespace engine
