#pragma once
// The world: every object, the frame loop, the routines and the engine systems.
#include "engine/core/object.h"
#include "engine/core/system.h"
#include "engine/routine/scheduler.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class SceneManager;

struct WorldConfig {
    bool headless = true;     // null backends: no window, no speakers
    bool touch = false;       // Input::is_touch_platform
    std::filesystem::path assets;  // empty: CANDLELIGHT_ASSETS, else the source tree's assets
    int screen_width = 1280;
    int screen_height = 720;
};

class World {
public:
    explicit World(WorldConfig cfg = {});
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // The live world (one at a time).
    static World* current();
    const WorldConfig& config() const { return config_; }
    const std::filesystem::path& assets() const { return config_.assets; }

    // Objects. A new object is active and a root unless a parent is given.
    Object& create_object(std::string name = "Object", Transform* parent = nullptr);
    void destroy(Object& o, float delay = 0.0f);
    void destroy(Component& c, float delay = 0.0f);
    // Active objects only, as a scene search would find them.
    Object* find(std::string_view name) const;
    Object* find_with_tag(std::string_view tag) const;
    std::vector<Object*> find_all_with_tag(std::string_view tag) const;
    template <class T> T* find_object_of_type(bool include_inactive = false) const {
        for (auto& o : objects_)
            if (o->alive() && (include_inactive || o->active_in_hierarchy()))
                if (auto* c = o->get_component<T>()) return c;
        return nullptr;
    }
    template <class T> std::vector<T*> find_objects_of_type(bool include_inactive = false) const {
        std::vector<T*> out;
        for (auto& o : objects_)
            if (o->alive() && (include_inactive || o->active_in_hierarchy()))
                for (T* c : o->get_components<T>()) out.push_back(c);
        return out;
    }
    const std::vector<std::unique_ptr<Object>>& objects() const { return objects_; }
    // The process ends right after this world: its teardown still runs every hook, but leaves
    // the objects' memory for the process's end to give back.
    void keep_memory_at_teardown() { keep_memory_ = true; }

    // One frame of dt unscaled seconds, in the order of the engine's frame semantics.
    void step(float dt);
    long frame() const { return frame_; }

    RoutineScheduler& routines() { return routines_; }
    SceneManager& scenes() { return *scenes_; }

    template <class S> S& system() const { return *find_system<S>(); }
    // Remembered per system type for the world asked last: components ask every frame, and
    // hashing a type name each time adds up.
    template <class S> S* find_system() const {
        static struct {
            std::uint64_t world = 0;
            S* system = nullptr;
        } last;
        if (last.world == serial_ && ready_) return last.system;
        auto it = system_index_.find(typeid(S));
        S* found = it == system_index_.end() ? nullptr : static_cast<S*>(it->second);
        if (ready_) last = {serial_, found};  // not while the systems are being made or torn down
        return found;
    }
    const std::vector<std::unique_ptr<System>>& systems() const { return systems_; }

    bool quit_requested() const { return quit_; }
    // Ends the run after this frame with `code` as the process exit code (the first code set wins).
    void request_quit(int code = 0) {
        if (!quit_) exit_code_ = code;
        quit_ = true;
    }
    int exit_code() const { return exit_code_; }

private:
    friend class Object;
    friend class Component;
    friend class Behaviour;
    friend class SceneLoader;
    friend class SceneManager;

    void register_component(Component& c);
    void component_enabled(Component& c);
    void component_disabled(Component& c);
    void kill(Object& o);
    void kill(Component& c);
    void free_destroyed();
    // Frees objects the scene loader built but never awoke: no hooks run.
    void discard_dormant(const std::vector<Object*>& objects);
    void run_delayed_destroys();
    void run_hook(std::vector<Behaviour*>& list, void (Behaviour::*hook)());

    WorldConfig config_;
    std::uint64_t serial_ = 0;  // unique per world made in this process
    bool ready_ = false;        // every system made, none torn down yet
    bool keep_memory_ = false;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Behaviour*> behaviours_;      // creation (scene) order; the dead compacted each frame
    // The behaviours that override each per-frame hook, in the same order.
    std::vector<Behaviour*> fixed_list_, update_list_, late_list_, pre_render_list_;
    std::vector<Behaviour*> start_queue_;
    std::vector<Object*> dead_objects_;
    std::vector<Component*> dead_components_;
    struct Delayed {
        Ref<Object> object;
        Ref<Component> component;
        float at;
    };
    std::vector<Delayed> delayed_;
    std::vector<std::unique_ptr<System>> systems_;
    std::unordered_map<std::type_index, System*> system_index_;
    std::unique_ptr<SceneManager> scenes_;
    RoutineScheduler routines_;
    std::uint64_t next_order_ = 1;
    long frame_ = 0;
    float fixed_accumulator_ = 0;
    bool quit_ = false;
    int exit_code_ = 0;
    bool behaviours_dirty_ = false;
};

// Shortcuts onto the live world, for game code.
inline void destroy(Object& o, float delay = 0.0f) { World::current()->destroy(o, delay); }
inline void destroy(Component& c, float delay = 0.0f) { World::current()->destroy(c, delay); }
void destroy(Object* o, float delay = 0.0f);

}  // namespace engine
