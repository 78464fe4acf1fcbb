/*
 * Keeps a component's physics settings in plain members and mirrors them onto a Bullet body
 * reached through record_, which is null while there is no body. Enabling and disabling ask the
 * physics system to add or remove that body. Setters store the value first and then call
 * changed(), so a setting made without a body is kept in its member. Velocities, forces and sleep
 * calls act on the Bullet body directly, and leave it alone when it is kinematic.
 */
#include "engine/physics/rigidbody.h"

#include "engine/core/world.h"
#include "engine/physics/bullet_world.h"
#include "engine/physics/physics_system.h"
#include "engine/reflect/registry.h"

namespace engine {

namespace {
// Null when the world has no PhysicsSystem, so callers test the result before using it.
physics_detail::Impl* physics_of(const Component& c) {
    auto* s = c.world().find_system<PhysicsSystem>();
    return s ? &s->impl() : nullptr;
}

// A multiplier per axis: 0 where the position is frozen, 1 where it is free. With
// freeze_position_y alone the factor is (1, 0, 1), and a velocity of (3, 5, 0) reaches the body as
// (3, 0, 0).
Vec3 linear_factor(int c) {
    return Vec3(c & freeze_position_x ? 0.0f : 1.0f, c & freeze_position_y ? 0.0f : 1.0f, c & freeze_position_z ? 0.0f : 1.0f);
}
Vec3 angular_factor(int c) {
    return Vec3(c & freeze_rotation_x ? 0.0f : 1.0f, c & freeze_rotation_y ? 0.0f : 1.0f, c & freeze_rotation_z ? 0.0f : 1.0f);
}
}  // namespace

using physics_detail::bt;
using physics_detail::from_bt;

Rigidbody::~Rigidbody() {
    if (record_)
        if (auto* p = physics_of(*this)) p->remove_body(*this);
}

void Rigidbody::on_enable() {
    if (auto* p = physics_of(*this)) p->add_body(*this);
}

void Rigidbody::on_disable() {
    if (auto* p = physics_of(*this)) p->remove_body(*this);
}

void Rigidbody::on_destroy() {}

// Without a record there is nothing to refresh; the members already hold the new value.
void Rigidbody::changed() {
    if (!record_) return;
    if (auto* p = physics_of(*this)) p->body_changed(*record_);
}

void Rigidbody::set_mass(float m) {
    mass_ = m;
    changed();
}
void Rigidbody::set_is_kinematic(bool on) {
    // Setting the same mode again must not make the physics system process the body anew.
    if (is_kinematic_ == on) return;
    is_kinematic_ = on;
    changed();
}
void Rigidbody::set_use_gravity(bool on) {
    use_gravity_ = on;
    changed();
}
void Rigidbody::set_drag(float d) {
    drag_ = d;
    changed();
}
void Rigidbody::set_angular_drag(float d) {
    angular_drag_ = d;
    changed();
}
void Rigidbody::set_constraints(int flags) {
    constraints_ = flags;
    changed();
}

// The body's own velocity wins once it exists. A value set on a kinematic body is stored but not
// passed on, so it is not what this returns.
Vec3 Rigidbody::velocity() const { return record_ ? from_bt(record_->body->getLinearVelocity()) : velocity_; }

void Rigidbody::set_velocity(const Vec3& v) {
    // Stored as given, before the constraints are applied; only the copy sent to the body has its
    // frozen axes zeroed.
    velocity_ = v;
    if (!record_ || is_kinematic_) return;
    record_->body->setLinearVelocity(bt(v * linear_factor(constraints_)));
    // Bullet does not move a sleeping body, so a non-zero velocity has to wake it. Setting zero
    // leaves a sleeper asleep.
    if (v != Vec3(0.0f)) record_->body->activate(true);
}

Vec3 Rigidbody::angular_velocity() const { return record_ ? from_bt(record_->body->getAngularVelocity()) : angular_velocity_; }

void Rigidbody::set_angular_velocity(const Vec3& w) {
    angular_velocity_ = w;
    if (!record_ || is_kinematic_) return;
    record_->body->setAngularVelocity(bt(w * angular_factor(constraints_)));
    if (w != Vec3(0.0f)) record_->body->activate(true);
}

void Rigidbody::add_force(const Vec3& f, ForceMode mode) {
    if (!record_ || is_kinematic_) return;
    btRigidBody& b = *record_->body;
    // Mass recovered from Bullet's inverse; the floor keeps the division finite when the inverse
    // is 0. For mass 2 the inverse is 0.5 and m is 2, so an acceleration of 3 is applied as force
    // 6, which Bullet divides by the mass to get 3 again.
    float m = 1.0f / std::max(b.getInvMass(), 1e-12f);
    switch (mode) {
    case ForceMode::force: b.applyCentralForce(bt(f)); break;
    case ForceMode::acceleration: b.applyCentralForce(bt(f * m)); break;
    case ForceMode::impulse: b.applyCentralImpulse(bt(f)); break;
    case ForceMode::velocity_change: b.applyCentralImpulse(bt(f * m)); break;
    }
    b.activate(true);
}

void Rigidbody::add_torque(const Vec3& t, ForceMode mode) {
    if (!record_ || is_kinematic_) return;
    btRigidBody& b = *record_->body;
    switch (mode) {
    case ForceMode::force: b.applyTorque(bt(t)); break;
    case ForceMode::impulse: b.applyTorqueImpulse(bt(t)); break;
    case ForceMode::acceleration:
    case ForceMode::velocity_change: {
        // Per unit inertia: turn the wanted change into torque through the inertia tensor.
        btVector3 scaled = b.getInvInertiaTensorWorld().inverse() * bt(t);
        // A torque is gathered for the next step, while an impulse changes the angular velocity at
        // once.
        if (mode == ForceMode::acceleration) b.applyTorque(scaled);
        else b.applyTorqueImpulse(scaled);
        break;
    }
    }
    b.activate(true);
}

bool Rigidbody::is_sleeping() const {
    return record_ && !is_kinematic_ && record_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::wake_up() {
    if (record_ && !is_kinematic_) record_->body->activate(true);
}

void Rigidbody::sleep() {
    if (!record_ || is_kinematic_) return;
    // Both velocities are cleared before the state changes, so a later wake_up() starts from rest
    // instead of resuming the old motion.
    record_->body->setLinearVelocity(btVector3(0, 0, 0));
    record_->body->setAngularVelocity(btVector3(0, 0, 0));
    record_->body->setActivationState(ISLAND_SLEEPING);
}

void Rigidbody::move_position(const Vec3& p) { transform().set_position(p); }
void Rigidbody::move_rotation(const Quat& q) { transform().set_rotation(q); }

namespace physics_detail {
// A friend of Rigidbody, which lets it name the private members. Fields are bound to the members
// themselves, not to the setters, so "velocity" is the stored value and not the live one
// velocity() reads.
template <> struct Fields<Rigidbody> {
    static void build(TypeBuilder<Rigidbody>& t) {
        t.field("mass", &Rigidbody::mass_)
            .field("is_kinematic", &Rigidbody::is_kinematic_)
            .field("use_gravity", &Rigidbody::use_gravity_)
            .field("drag", &Rigidbody::drag_)
            .field("angular_drag", &Rigidbody::angular_drag_)
            .field("constraints", &Rigidbody::constraints_)
            .field("velocity", &Rigidbody::velocity_)
            .field("angular_velocity", &Rigidbody::angular_velocity_)
            .method("set_is_kinematic", &Rigidbody::set_is_kinematic)
            .method("wake_up", &Rigidbody::wake_up);
    }
};
}  // namespace physics_detail

// The specialization above has to come before this use of it.
ENGINE_COMPONENT(Rigidbody, Component, &physics_detail::Fields<Rigidbody>::build);

}  // namespace engine
