#pragma once
// A simulated body. The colliders on its object and on descendants (that have no body of their
// own) make up its shape; after every fixed step the object's transform follows the body, and a
// direct write to that transform teleports the body.
#include "engine/core/component.h"
#include "engine/core/mathf.h"

namespace engine {

namespace physics_detail {
struct BodyRecord;
struct Impl;
template <class T> struct Fields;
}  // namespace physics_detail

enum class ForceMode {
    force,            // mass * distance / time^2, over the next fixed step
    acceleration,     // distance / time^2, mass ignored, over the next fixed step
    impulse,          // mass * distance / time, at once
    velocity_change,  // distance / time, mass ignored, at once
};

// Bit flags for Rigidbody::constraints (world axes).
enum RigidbodyConstraints : int {
    constraints_none = 0,
    freeze_position_x = 1 << 1,
    freeze_position_y = 1 << 2,
    freeze_position_z = 1 << 3,
    freeze_rotation_x = 1 << 4,
    freeze_rotation_y = 1 << 5,
    freeze_rotation_z = 1 << 6,
    freeze_position = freeze_position_x | freeze_position_y | freeze_position_z,
    freeze_rotation = freeze_rotation_x | freeze_rotation_y | freeze_rotation_z,
    freeze_all = freeze_position | freeze_rotation,
};

class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass() const { return mass_; }
    void set_mass(float m);
    bool is_kinematic() const { return is_kinematic_; }
    void set_is_kinematic(bool on);
    bool use_gravity() const { return use_gravity_; }
    void set_use_gravity(bool on);
    float drag() const { return drag_; }
    void set_drag(float d);
    float angular_drag() const { return angular_drag_; }
    void set_angular_drag(float d);
    int constraints() const { return constraints_; }
    void set_constraints(int flags);

    // Metres per second; radians per second about world axes.
    Vec3 velocity() const;
    void set_velocity(const Vec3& v);
    Vec3 angular_velocity() const;
    void set_angular_velocity(const Vec3& w);

    void add_force(const Vec3& f, ForceMode mode = ForceMode::force);
    void add_torque(const Vec3& t, ForceMode mode = ForceMode::force);

    bool is_sleeping() const;
    void wake_up();
    void sleep();

    // Kinematic bodies: move there (the body pushes what it meets); dynamic ones: a teleport.
    void move_position(const Vec3& p);
    void move_rotation(const Quat& q);

    void on_enable() override;
    void on_disable() override;
    void on_destroy() override;

private:
    template <class T> friend struct physics_detail::Fields;
    friend struct physics_detail::Impl;
    void changed();

    float mass_ = 1.0f;
    bool is_kinematic_ = false;
    bool use_gravity_ = true;
    float drag_ = 0.0f;
    float angular_drag_ = 0.05f;
    int constraints_ = constraints_none;
    // Used until the body exists (and as its starting state).
    Vec3 velocity_{0.0f};
    Vec3 angular_velocity_{0.0f};
    physics_detail::BodyRecord* record_ = nullptr;
};

}  // namespace engine
