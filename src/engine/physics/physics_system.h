#pragma once
// Owns the physics world of a World: registered colliders and bodies, the layer collision
// matrix, the fixed step (dynamics, then triggers) and the queries behind Physics.
#include "engine/core/mathf.h"
#include "engine/core/system.h"

#include <memory>
#include <vector>

namespace engine {

class Collider;
class Rigidbody;
class CharacterController;

namespace physics_detail {
struct Impl;
}

class PhysicsSystem : public System {
public:
    explicit PhysicsSystem(World& w);
    ~PhysicsSystem() override;

    void fixed_step(float dt) override;
    void scene_loading(Scene& s) override;
    // Reads the scene's "physics" settings: {"gravity": [x, y, z], "ignore": [[layer, layer], ...],
    // "queries_hit_triggers": bool}; layers by name or number. Missing keys get the defaults.
    void scene_loaded(Scene& s) override;

    Vec3 gravity() const;
    void set_gravity(const Vec3& g);
    void ignore_layer_collision(int a, int b, bool ignore = true);
    bool get_ignore_layer_collision(int a, int b) const;
    // Every layer collides with every other again.
    void reset_layer_collisions();
    bool queries_hit_triggers() const;
    void set_queries_hit_triggers(bool on);
    // Queries first compare transforms with what the physics world holds (see Physics); turned
    // off, only the fixed step and sync_transforms() do.
    bool auto_sync_transforms() const;
    void set_auto_sync_transforms(bool on);
    void sync_transforms();

    // Colliders taking part in physics (active objects, enabled components), in registration order.
    std::vector<Collider*> colliders() const;

    physics_detail::Impl& impl() { return *impl_; }
    // The system of the world made last (the current one, normally); nullptr once it is gone.
    static PhysicsSystem* newest();

private:
    std::unique_ptr<physics_detail::Impl> impl_;
};

}  // namespace engine
