#pragma once
// Components live on objects; behaviours are the components the frame loop calls.
#include "engine/core/layers.h"
#include "engine/core/pool.h"
#include "engine/core/ref.h"
#include "engine/reflect/value.h"
#include "engine/routine/routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>

namespace engine {

class Object;
class Transform;
class World;
class Collider;
class RoutineScheduler;
struct TypeInfo;

class Component {
public:
    Component();
    virtual ~Component();
    Component(const Component&) = delete;
    Component& operator=(const Component&) = delete;
    ENGINE_POOLED_NEW

    Object& object() const { return *object_; }
    Transform& transform() const;
    World& world() const;
    const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
    bool alive() const { return anchor_->alive; }

    // The registered type (nullptr for classes that were never registered).
    const TypeInfo* type() const { return type_; }
    std::string_view type_name() const;

    bool enabled() const { return enabled_; }
    void set_enabled(bool e);
    inline bool is_active_and_enabled() const;  // defined in object.h
    // The frame loop's check, kept cheap: destroyed objects read inactive.
    bool runnable() const;
    bool awoken() const { return awoken_; }
    bool started() const { return started_; }

    // Shortcuts onto the owning object.
    template <class T> T* get_component() const;
    const std::string& name() const;
    const std::string& tag() const;
    bool compare_tag(std::string_view t) const;

    // Runs the registered method `method` on this very component; false (logged) when it has none.
    bool invoke(std::string_view method, const Value& arg = {});

    // Lifecycle hooks every component may use (engine components register with their systems here).
    virtual void awake() {}
    virtual void on_enable() {}
    virtual void on_disable() {}
    virtual void on_destroy() {}

private:
    friend class Object;
    friend class World;
    friend class Behaviour;
    friend class SceneLoader;
    friend class SceneManager;
    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::shared_ptr<Anchor> anchor_;
    bool enabled_ = true;
    bool awoken_ = false;
    bool started_ = false;
    bool enabled_called_ = false;  // on_enable ran and on_disable has not yet
    bool destroy_pending_ = false;
    bool behaviour_ = false;  // a Behaviour, known once registered: unloads ask this of every component
    std::uint64_t order_ = 0;
};

// Game code derives from this: every hook of the frame loop is a virtual here.
class Behaviour : public Component {
public:
    ~Behaviour() override;

    enum Hook : unsigned { hook_fixed = 1, hook_update = 2, hook_late = 4, hook_pre_render = 8, hook_visible = 16,
                          hook_trigger = 32 };
    // Which per-frame hooks T overrides, so the frame loop calls only those (and the renderers
    // tell their visibility only to those that take it).
    template <class T> static constexpr unsigned overridden_hooks() {
        unsigned h = 0;
        if (!std::is_same_v<decltype(&T::fixed_update), void (Behaviour::*)()>) h |= hook_fixed;
        if (!std::is_same_v<decltype(&T::update), void (Behaviour::*)()>) h |= hook_update;
        if (!std::is_same_v<decltype(&T::late_update), void (Behaviour::*)()>) h |= hook_late;
        if (!std::is_same_v<decltype(&T::on_pre_render), void (Behaviour::*)()>) h |= hook_pre_render;
        if (!std::is_same_v<decltype(&T::on_became_visible), void (Behaviour::*)()> ||
            !std::is_same_v<decltype(&T::on_became_invisible), void (Behaviour::*)()>)
            h |= hook_visible;
        if (!std::is_same_v<decltype(&T::on_trigger_enter), void (Behaviour::*)(Collider&)> ||
            !std::is_same_v<decltype(&T::on_trigger_stay), void (Behaviour::*)(Collider&)> ||
            !std::is_same_v<decltype(&T::on_trigger_exit), void (Behaviour::*)(Collider&)>)
            h |= hook_trigger;
        return h;
    }

    virtual void start() {}
    virtual void update() {}
    virtual void late_update() {}
    virtual void fixed_update() {}
    virtual void on_trigger_enter(Collider& other) {}
    virtual void on_trigger_stay(Collider& other) {}
    virtual void on_trigger_exit(Collider& other) {}
    // The layers of the colliders whose trigger contacts this behaviour acts on. A pair that no
    // behaviour of either side acts on is not tested at all (a sensor against its own body).
    virtual LayerMask trigger_layers() const { return LayerMask::everything(); }
    virtual void on_became_visible() {}
    virtual void on_became_invisible() {}
    virtual void on_pre_render() {}
    // Root motion of the object's animator this frame; implementing it means applying it yourself.
    virtual bool wants_animator_move() const { return false; }
    virtual void on_animator_move(const Vec3& delta_position, const Quat& delta_rotation) {}

    // Routines belong to this behaviour: they end when its object is deactivated or destroyed.
    RoutineHandle start_routine(Routine r, std::string_view name = {});
    // Starts the routine registered under `name` (a logged no-op when there is none).
    RoutineHandle start_routine(std::string_view name, const Value& arg = {});
    void stop_routine(std::string_view name);
    void stop_routine(RoutineHandle h);
    void stop_all_routines();
    bool is_running(RoutineHandle h) const;
    // Copies of routine `name` still running.
    int running_count(std::string_view name) const;

    // Calls the registered method `method` after `seconds` of scaled time.
    void invoke_later(std::string_view method, float seconds);
    void cancel_invoke(std::string_view method = {});

private:
    friend class RoutineScheduler;
    int routine_count_ = 0;  // entries in the scheduler, so stopping an owner without any is free
};

}  // namespace engine
