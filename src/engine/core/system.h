#pragma once
// Engine subsystems (physics, navigation, animation, audio, UI, input, rendering) plug into the
// frame loop through this interface; each registers a factory so every World gets one of each.
#include <functional>
#include <memory>
#include <typeindex>
#include <vector>

namespace engine {

class World;
class Scene;

class System {
public:
    explicit System(World& w) : world_(w) {}
    virtual ~System() = default;
    World& world() const { return world_; }

    virtual void begin_frame() {}            // input
    virtual void fixed_step(float dt) {}     // after every fixed_update: physics, triggers
    virtual void navigation(float dt) {}     // agents
    virtual void animation(float dt) {}      // animators
    virtual void render() {}                 // after on_pre_render
    virtual void end_frame() {}              // after end-of-frame routines
    virtual void scene_loading(Scene& s) {}  // a scene's objects exist with their fields, none awoken yet
    virtual void scene_loaded(Scene& s) {}   // after a scene's objects were created and awoken
    virtual void between_frames() {}         // callbacks from services (ads) on the main thread

private:
    World& world_;
};

struct SystemFactory {
    std::type_index type;
    int order;  // lower runs first within a phase
    std::function<std::unique_ptr<System>(World&)> make;
};

std::vector<SystemFactory>& system_factories();

template <class S>
struct RegisterSystem {
    explicit RegisterSystem(int order) {
        system_factories().push_back({typeid(S), order, [](World& w) { return std::make_unique<S>(w); }});
    }
};

}  // namespace engine
