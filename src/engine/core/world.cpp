/*
 * Runs the life of objects and components and the frame that drives them. Components are
 * registered into per-hook lists, awoken and enabled when their object is active, then queued so
 * that start comes in a later pass of step, ahead of update. Destroying has two stages: kill runs
 * the hooks and marks things dead at once, while the memory stays until free_destroyed at the end
 * of the frame, so pointers held by running loops remain valid. Systems are built in the
 * constructor in sorted order and called at fixed points of each step.
 */
#include "engine/core/world.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cstdlib>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

namespace engine {

namespace detail {
void time_advance(float dt);
void time_set_fixed(bool on);
}  // namespace detail

// The list is built on first call, so it can be filled even from static initializers that run
// before this file's own.
std::vector<SystemFactory>& system_factories() {
    static std::vector<SystemFactory> f;
    return f;
}

namespace {
World* g_current = nullptr;

// Whether a component of this dynamic type is a Behaviour, asked once per type and thread: a
// failed dynamic_cast walks the whole hierarchy, and most components a scene attaches are not
// behaviours. Keyed by the type_info itself, so no two classes can share an answer (no library
// that defines components is ever unloaded).
Behaviour* as_behaviour(Component& c) {
    thread_local std::unordered_map<const std::type_info*, bool> known;
    auto [it, fresh] = known.try_emplace(&typeid(c), false);
    if (fresh) {
        Behaviour* b = dynamic_cast<Behaviour*>(&c);
        it->second = b != nullptr;
        return b;
    }
    // The static_cast is valid because an earlier dynamic_cast succeeded for this exact dynamic
    // type.
    return it->second ? static_cast<Behaviour*>(&c) : nullptr;
}

std::filesystem::path default_assets() {
    if (const char* e = std::getenv("CANDLELIGHT_ASSETS")) return e;
    return CANDLELIGHT_SOURCE_ASSETS;
}
}  // namespace

World* World::current() { return g_current; }

World::World(WorldConfig cfg) : config_(std::move(cfg)) {
    static std::uint64_t worlds_made = 0;
    // Serials start at 1, so the zero in find_system's empty cache matches no world.
    serial_ = ++worlds_made;
    if (g_current) log::warn("a second World was created; the newest one is current");
    g_current = this;
    if (config_.assets.empty()) config_.assets = default_assets();
    Time::reset();
    scenes_ = std::make_unique<SceneManager>(*this);
    // Sorts a copy, leaving the registry in registration order; the stable sort keeps that order
    // between factories of equal order.
    auto factories = system_factories();
    std::stable_sort(factories.begin(), factories.end(),
                     [](const SystemFactory& a, const SystemFactory& b) { return a.order < b.order; });
    for (auto& f : factories) {
        // Each system is indexed as soon as it is made, so a later factory can look up earlier
        // ones. ready_ is still false then, which keeps find_system from remembering a null for a
        // system yet to come.
        systems_.push_back(f.make(*this));
        system_index_[f.type] = systems_.back().get();
    }
    ready_ = true;
}

World::~World() {
    // Tear down as a scene unload would: hooks first, then memory, then the systems.
    for (auto& o : objects_)
        if (!o->transform().parent() && o->alive()) kill(*o);
    // Cleared only after the kills above, which still call stop_owner on the scheduler.
    routines_.clear();
    if (keep_memory_)
        for (auto& o : objects_) (void)o.release();
    objects_.clear();
    // From here find_system neither answers from its cache nor fills it.
    ready_ = false;
    systems_.clear();
    system_index_.clear();
    // The scenes hold only memory by now, and their disposer a thread that would be woken only
    // to free it and be joined.
    if (keep_memory_) (void)scenes_.release();
    else scenes_.reset();
    // A newer world may have taken the place of this one, and must stay current.
    if (g_current == this) g_current = nullptr;
}

Object& World::create_object(std::string name, Transform* parent) {
    objects_.push_back(std::make_unique<Object>(*this, std::move(name)));
    Object& o = *objects_.back();
    o.order_ = next_order_++;
    o.scene_ = scenes_->active_scene();
    // The parent's scene and persistence replace the defaults set above. Passing false keeps the
    // new object's local pose, so it starts at the parent's own pose.
    if (parent) {
        o.transform_.set_parent(parent, false);
        o.persistent_ = parent->object().survives_scene_load();
        o.scene_ = parent->object().scene();
    }
    return o;
}

void World::register_component(Component& c) {
    c.order_ = next_order_++;
    if (auto* b = as_behaviour(c)) {
        c.behaviour_ = true;
        behaviours_.push_back(b);
        // Without type data every hook bit is set, so the behaviour joins all four lists rather
        // than missing a hook.
        unsigned h = c.type_ ? c.type_->hooks : ~0u;
        if (h & Behaviour::hook_fixed) fixed_list_.push_back(b);
        if (h & Behaviour::hook_update) update_list_.push_back(b);
        if (h & Behaviour::hook_late) late_list_.push_back(b);
        if (h & Behaviour::hook_pre_render) pre_render_list_.push_back(b);
    }
}

// Called when a component may have become active; the flags make repeated calls harmless. awake
// needs only an active object, not an enabled component, and runs once. on_enable also needs
// enabled_, and enabled_called_ pairs it with a later on_disable.
void World::component_enabled(Component& c) {
    if (!c.alive() || !c.object_->active_in_hierarchy()) return;
    if (!c.awoken_) {
        c.awoken_ = true;
        c.awake();
        // awake is free to destroy its component or deactivate its object, so both are checked
        // again before going on.
        if (!c.alive()) return;
        // Registered first (attach), so the flag already tells.
        if (c.behaviour_) start_queue_.push_back(static_cast<Behaviour*>(&c));
        if (!c.object_->active_in_hierarchy()) return;
    }
    if (c.enabled_ && !c.enabled_called_) {
        c.enabled_called_ = true;
        c.on_enable();
    }
}

void World::component_disabled(Component& c) {
    if (!c.enabled_called_) return;
    c.enabled_called_ = false;
    c.on_disable();
}

// Without a positive delay the object is dead on return, though its memory lasts until
// free_destroyed. A delayed entry holds a Ref, which reads empty if the object dies sooner by
// another way.
void World::destroy(Object& o, float delay) {
    if (delay > 0) {
        delayed_.push_back({Ref<Object>(&o), {}, Time::time() + delay});
        return;
    }
    kill(o);
}

void World::destroy(Component& c, float delay) {
    if (delay > 0) {
        delayed_.push_back({{}, Ref<Component>(&c), Time::time() + delay});
        return;
    }
    kill(c);
}

void destroy(Object* o, float delay) {
    if (o) World::current()->destroy(*o, delay);
}

void World::kill(Component& c) {
    if (!c.alive() || c.destroy_pending_) return;
    // Set before the hooks run, so a destroy of the same component from inside on_disable or
    // on_destroy returns early. The anchor is cleared only after them, so the component still
    // counts as alive in its own hooks.
    c.destroy_pending_ = true;
    component_disabled(c);
    if (c.behaviour_) routines_.stop_owner(static_cast<Behaviour&>(c));
    if (c.awoken_) c.on_destroy();
    c.anchor_->alive = false;
    touch_structure();
    dead_components_.push_back(&c);
    behaviours_dirty_ = true;
}

void World::kill(Object& o) {
    if (!o.alive()) return;
    // Children first, then this object's components; then every Ref reads empty.
    auto children = o.transform_.children();
    // children is a copy, since hooks run by these kills may change the real list.
    for (Transform* t : children) kill(t->object());
    bool was_active = o.active_in_hierarchy_;
    // The size is read again each turn, so a component added by a hook during the loop is torn
    // down too. These components are not put in dead_components_, because they are freed along
    // with the object.
    for (std::size_t i = 0; i < o.components_.size(); ++i) {
        Component& c = *o.components_[i];
        if (c.destroy_pending_) continue;
        c.destroy_pending_ = true;
        if (was_active) component_disabled(c);
        if (c.behaviour_) routines_.stop_owner(static_cast<Behaviour&>(c));
        if (c.awoken_) c.on_destroy();
        c.anchor_->alive = false;
    }
    o.anchor_->alive = false;
    o.active_in_hierarchy_ = false;
    touch_structure();
    dead_objects_.push_back(&o);  // once: a dead object returns early above
    behaviours_dirty_ = true;
}

void World::discard_dormant(const std::vector<Object*>& objects) {
    // Only these objects go, at once; anything else destroyed this frame keeps its place until the end.
    std::unordered_set<Object*> set(objects.begin(), objects.end());
    touch_structure();
    for (Object* o : objects) {
        for (auto& c : o->components_) {
            c->destroy_pending_ = true;
            c->anchor_->alive = false;
        }
        o->anchor_->alive = false;
        // Only a parent outside the set outlives its child and has to drop the pointer to it.
        if (Transform* p = o->transform().parent(); p && !set.count(&p->object())) p->remove_child(&o->transform_);
    }
    // The predicate reads through each behaviour, so the lists must be purged before objects_
    // frees them.
    auto gone = [&](Behaviour* b) { return set.count(b->object_) > 0; };
    for (auto* list : {&behaviours_, &fixed_list_, &update_list_, &late_list_, &pre_render_list_, &start_queue_})
        std::erase_if(*list, gone);
    std::erase_if(objects_, [&](const std::unique_ptr<Object>& p) { return set.count(p.get()) > 0; });
}

void World::run_delayed_destroys() {
    if (delayed_.empty()) return;
    float now = Time::time();
    // Works on a copy with delayed_ emptied, so a hook that asks for another delayed destroy
    // appends to the live list and not to the one being walked. An entry made at time 2 with delay
    // 0.5 dies in the first frame whose time reaches 2.5.
    auto due = delayed_;
    delayed_.clear();
    for (auto& d : due) {
        if (d.at > now) {
            delayed_.push_back(d);
            continue;
        }
        if (Object* o = d.object.get()) kill(*o);
        if (Component* c = d.component.get()) kill(*c);
    }
}

void World::free_destroyed() {
    if (!behaviours_dirty_) return;
    behaviours_dirty_ = false;
    touch_structure();
    // All lists are purged first, while the behaviours they point to still exist.
    auto gone = [](Behaviour* b) { return b->destroy_pending_; };
    std::erase_if(behaviours_, gone);
    std::erase_if(fixed_list_, gone);
    std::erase_if(update_list_, gone);
    std::erase_if(late_list_, gone);
    std::erase_if(pre_render_list_, gone);
    std::erase_if(start_queue_, [](Behaviour* b) { return !b->alive(); });
    routines_.sweep();

    // Marked on the objects themselves: no set to hash thousands of them into on a scene unload.
    bool any_dead = false;
    std::vector<Object*> stack;
    for (Object* o : dead_objects_) {
        stack.assign(1, o);
        while (!stack.empty()) {
            Object* x = stack.back();
            stack.pop_back();
            // kill lists a parent and its children separately, so a subtree is reached more than
            // once; the mark makes later visits stop here.
            if (x->freeing_) continue;
            x->freeing_ = any_dead = true;
            for (Transform* c : x->transform_.children()) stack.push_back(&c->object());
        }
    }
    // Only parents that stay need to let go of their freed children.
    for (Object* o : dead_objects_)
        if (Transform* p = o->transform_.parent(); p && !p->object().freeing_) p->remove_child(&o->transform_);
    for (Component* c : dead_components_) {
        Object& o = c->object();
        // A component of an object being freed goes with it. The object is still readable here
        // because objects_ is erased last.
        if (o.freeing_) continue;
        auto& v = o.components_;
        o.forget_lookups();
        std::erase_if(v, [c](const std::unique_ptr<Component>& p) { return p.get() == c; });
    }
    dead_components_.clear();
    dead_objects_.clear();
    if (any_dead) std::erase_if(objects_, [](const std::unique_ptr<Object>& p) { return p->freeing_; });
}

void World::run_hook(std::vector<Behaviour*>& list, void (Behaviour::*hook)()) {
    // Index loop over the count at the start: behaviours made now wait for their start.
    std::size_t n = list.size();
    // A hook may append to the list and move its storage, so the loop uses indices. Entries killed
    // meanwhile stay in place until free_destroyed and are passed over by runnable.
    for (std::size_t i = 0; i < n; ++i) {
        Behaviour* b = list[i];
        if (b->started_ && b->runnable()) (b->*hook)();
    }
}

void World::step(float dt) {
    for (auto& s : systems_) s->between_frames();
    detail::time_advance(dt);
    ++frame_;
    routines_.frame = frame_;

    for (auto& s : systems_) s->begin_frame();

    // Fixed steps from the scaled accumulator, at most five a frame.
    fixed_accumulator_ += Time::delta();
    int steps = 0;
    // The small tolerance lets a step run when rounding leaves the accumulator a hair short. With
    // a fixed step of 0.02 and a delta of 0.05, two steps run and 0.01 carries over.
    while (fixed_accumulator_ >= Time::fixed_delta_time - 1e-6f && steps < 5) {
        fixed_accumulator_ -= Time::fixed_delta_time;
        ++steps;
        detail::time_set_fixed(true);
        run_hook(fixed_list_, &Behaviour::fixed_update);
        for (auto& s : systems_) s->fixed_step(Time::fixed_delta_time);
        ++routines_.fixed_count;
        routines_.run(RoutineScheduler::Phase::fixed);
        detail::time_set_fixed(false);
    }
    // After five steps a backlog of more than one step is dropped, so a slow frame does not load
    // the following ones. With a step of 0.02 and a delta of 0.2, five steps use 0.1 and the other
    // 0.1 is discarded.
    if (steps == 5 && fixed_accumulator_ > Time::fixed_delta_time) fixed_accumulator_ = 0;

    // start, for every component awoken and enabled but not started yet.
    if (!start_queue_.empty()) {
        std::vector<Behaviour*> queue;
        // Swapped out so that behaviours awoken by a start() go into the fresh queue and start
        // next frame. Until then run_hook skips them, as started_ is false.
        queue.swap(start_queue_);
        for (std::size_t i = 0; i < queue.size(); ++i) {
            Behaviour* b = queue[i];
            if (!b->alive() || b->started_) continue;
            if (!b->is_active_and_enabled()) {
                start_queue_.push_back(b);  // starts when enabled
                continue;
            }
            b->started_ = true;
            b->start();
        }
    }

    run_hook(update_list_, &Behaviour::update);
    routines_.run(RoutineScheduler::Phase::frame);
    for (auto& s : systems_) s->navigation(Time::delta());
    for (auto& s : systems_) s->animation(Time::delta());
    run_hook(late_list_, &Behaviour::late_update);
    run_hook(pre_render_list_, &Behaviour::on_pre_render);
    for (auto& s : systems_) s->render();
    routines_.in_end_phase = true;
    routines_.run(RoutineScheduler::Phase::end_of_frame);
    routines_.in_end_phase = false;
    for (auto& s : systems_) s->end_frame();

    // Freeing comes last, so whatever the delayed destroys kill is released in this same frame.
    run_delayed_destroys();
    scenes_->end_of_frame();
    routines_.sweep();
    free_destroyed();
}

}  // namespace engine

namespace engine {

// Returns the first match in objects_ order, or null; inactive objects are passed over.
Object* World::find(std::string_view name) const {
    for (auto& o : objects_)
        if (o->alive() && o->active_in_hierarchy() && o->name() == name) return o.get();
    return nullptr;
}

Object* World::find_with_tag(std::string_view tag) const {
    for (auto& o : objects_)
        if (o->alive() && o->active_in_hierarchy() && o->tag() == tag) return o.get();
    return nullptr;
}

std::vector<Object*> World::find_all_with_tag(std::string_view tag) const {
    std::vector<Object*> out;
    for (auto& o : objects_)
        if (o->alive() && o->active_in_hierarchy() && o->tag() == tag) out.push_back(o.get());
    return out;
}

}  // namespace engine
