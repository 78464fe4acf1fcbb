#pragma once
// Objects: name, tag, layer, activation, a transform and components.
#include "engine/core/component.h"
#include "engine/core/pool.h"
#include "engine/core/transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// Bumped whenever objects, components, activation, enabling or the hierarchy change, so views
// flattened from a hierarchy (the UI's) know when to build themselves again.
std::uint64_t structure_version();
// Counts the behaviours added that take trigger callbacks: the physics tests again the pairs it
// left out for want of a listener.
std::uint64_t trigger_listener_version();
// The same for the behaviours that take on_became_visible / on_became_invisible.
std::uint64_t visibility_listener_version();
void touch_structure();

class Scene;
class World;

class Object {
public:
    Object(World& world, std::string name);
    ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    ENGINE_POOLED_NEW

    World& world() const { return world_; }
    const std::shared_ptr<Anchor>& anchor() const { return anchor_; }
    // False from the moment destroy() was called on it (or on an ancestor).
    bool alive() const { return anchor_->alive; }

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return tag_ == t; }
    int layer() const { return layer_; }
    void set_layer(int l);

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    void set_active(bool on);

    Transform& transform() { return transform_; }
    const Transform& transform() const { return transform_; }

    // The scene it belongs to; nullptr for objects that survive scene loads.
    Scene* scene() const { return scene_; }
    bool survives_scene_load() const { return persistent_; }
    // Moves the object (a root) out of its scene so that scene loads leave it alone.
    void dont_destroy_on_load();
    // Id given by the scene file, empty for objects made at run time.
    const std::string& scene_id() const { return scene_id_; }

    // Components.
    template <class T, class... A>
    T& add_component(A&&... args) {
        auto c = std::make_unique<T>(std::forward<A>(args)...);
        T& ref = *c;
        attach(std::move(c), nullptr);
        return ref;
    }
    // By registered type name; nullptr (logged) for an unknown name.
    Component* add_component(std::string_view type_name);
    // Remembered per type until the components change: frames ask the same objects the same
    // questions, and a dynamic_cast over every component each time adds up.
    template <class T> T* get_component() const {
        const void* key = &lookup_key<T>;
        for (const Lookup& e : lookups_)
            if (e.key == key) {
                if (!e.component || e.component->alive()) return static_cast<T*>(e.found);
                forget_lookups();  // it was destroyed: look again
                break;
            }
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) {
                    lookups_.push_back({key, c.get(), t});
                    return t;
                }
        lookups_.push_back({key, nullptr, nullptr});
        return nullptr;
    }
    template <class T> std::vector<T*> get_components() const {
        std::vector<T*> out;
        for (auto& c : components_)
            if (c->alive())
                if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        return out;
    }
    template <class T> T* get_component_in_children(bool include_inactive = false) const;
    template <class T> std::vector<T*> get_components_in_children(bool include_inactive = false) const;
    template <class T> T* get_component_in_parent() const;
    // By registered type name (a base class name matches too).
    Component* get_component(std::string_view type_name) const;
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    // The behaviours that take on_became_visible / on_became_invisible, in component order, enabled
    // or not, destroyed ones too until they are removed; remembered until the components change.
    // A renderer's object can hold thousands of components that take nothing.
    const std::vector<Behaviour*>& visibility_listeners() const;
    // The same for the trigger callbacks (on_trigger_enter, _stay, _exit).
    const std::vector<Behaviour*>& trigger_listeners() const;

    // Runs `method` on every component that has it. Logs an error and returns false when none has,
    // or when this object is destroyed or inactive.
    bool send_message(std::string_view method, const Value& arg = {});
    // Like send_message, but a miss is not an error.
    bool send_message_optional(std::string_view method, const Value& arg = {});
    // send_message on this object and then on every ancestor.
    void send_message_upwards(std::string_view method, const Value& arg = {});
    // send_message on this object and every active descendant.
    void broadcast_message(std::string_view method, const Value& arg = {});

private:
    friend class World;
    friend class Transform;
    friend class Component;
    friend class Behaviour;
    friend class SceneLoader;
    void attach(std::unique_ptr<Component> c, const TypeInfo* type);
    template <class T> static constexpr char lookup_key = 0;
    struct Lookup {
        const void* key;
        const Component* component;  // the match, nullptr for none
        void* found;                 // the match as the asked-for type
    };
    void forget_lookups() const {
        lookups_.clear();
        listeners_known_ = false;
        trigger_listeners_known_ = false;
    }
    void refresh_active(bool parent_active);
    bool dispatch(std::string_view method, const Value& arg, bool required);

    World& world_;
    std::shared_ptr<Anchor> anchor_;
    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool active_self_ = true;
    bool active_in_hierarchy_ = true;
    bool persistent_ = false;
    bool dormant_ = false;  // being built by the scene loader: no hooks yet
    bool freeing_ = false;  // in the subtree the world frees at the end of this frame
    Scene* scene_ = nullptr;
    std::string scene_id_;
    std::uint64_t order_ = 0;
    Transform transform_;
    std::vector<std::unique_ptr<Component>> components_;
    mutable std::vector<Lookup> lookups_;
    mutable std::vector<Behaviour*> listeners_;
    mutable bool listeners_known_ = false;
    mutable std::vector<Behaviour*> trigger_listeners_;
    mutable bool trigger_listeners_known_ = false;
};

template <class T> T* Component::get_component() const { return object_->get_component<T>(); }
// Inline: every system asks this of every component it walks, every frame.
inline bool Component::is_active_and_enabled() const {
    return enabled_ && object_ && alive() && object_->active_in_hierarchy();
}
inline bool Component::runnable() const { return enabled_ && object_->active_in_hierarchy_ && !destroy_pending_; }

template <class T> T* Object::get_component_in_children(bool include_inactive) const {
    if (!include_inactive && !active_in_hierarchy_) return nullptr;
    if (auto* t = get_component<T>()) return t;
    for (Transform* c : transform_.children())
        if (auto* t = c->object().get_component_in_children<T>(include_inactive)) return t;
    return nullptr;
}

template <class T> std::vector<T*> Object::get_components_in_children(bool include_inactive) const {
    std::vector<T*> out;
    if (!include_inactive && !active_in_hierarchy_) return out;
    for (T* t : get_components<T>()) out.push_back(t);
    for (Transform* c : transform_.children())
        for (T* t : c->object().get_components_in_children<T>(include_inactive)) out.push_back(t);
    return out;
}

template <class T> T* Object::get_component_in_parent() const {
    for (const Transform* t = &transform_; t; t = t->parent())
        if (auto* c = t->object().get_component<T>()) return c;
    return nullptr;
}

}  // namespace engine
