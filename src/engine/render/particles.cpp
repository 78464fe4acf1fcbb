/*
 * Emits particles in a cone around the object's forward and ages, moves and removes them on the
 * CPU. The render system calls simulate once a frame for the systems registered through on_enable;
 * emission there and direct calls to emit both end in spawn, which enforces the budget. playing_
 * and emitting_ are separate, because a system that does not loop stops emitting at its duration
 * but plays on until its last particle is gone.
 */
#include "engine/render/particles.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "engine/render/render_system.h"

#include <algorithm>
#include <cmath>

namespace engine {

ENGINE_COMPONENT(ParticleSystem, Component, [](auto& t) {
    t.field("max_particles", &ParticleSystem::max_particles)
        .field("rate", &ParticleSystem::rate)
        .field("lifetime", &ParticleSystem::lifetime)
        .field("speed", &ParticleSystem::speed)
        .field("size", &ParticleSystem::size)
        .field("color", &ParticleSystem::color)
        .field("play_on_awake", &ParticleSystem::play_on_awake)
        .field("loop", &ParticleSystem::loop)
        .field("duration", &ParticleSystem::duration)
        .field("shape_angle", &ParticleSystem::shape_angle)
        .field("gravity", &ParticleSystem::gravity)
        .field("texture", &ParticleSystem::texture)
        .field("blend", &ParticleSystem::blend)
        .method("play", &ParticleSystem::play)
        .method("stop", &ParticleSystem::stop)
        .method("emit", &ParticleSystem::emit)
        .method("clear", &ParticleSystem::clear);
});

int ParticleSystem::budget() const {
    float share = Quality::current().particle_fraction;
    // Rounded up and never below 1: 10 particles at a share of 0.25 give 3, and a max_particles of
    // zero or less still allows one.
    return std::max(1, static_cast<int>(std::ceil(std::max(0, max_particles) * share)));
}

void ParticleSystem::play() {
    // A system that has finished emitting but still has particles out is not caught here: it
    // starts a new cycle and keeps the old particles.
    if (playing_ && emitting_) return;
    playing_ = true;
    emitting_ = true;
    time_ = 0.0f;
    carry_ = 0.0f;
}

void ParticleSystem::stop(bool clear_particles) {
    playing_ = false;
    emitting_ = false;
    carry_ = 0.0f;
    if (clear_particles) particles_.clear();
}

void ParticleSystem::emit(int n) {
    for (int i = 0; i < n; ++i) spawn();
}

void ParticleSystem::spawn() {
    // At the budget the request is dropped, not queued, so particles missed while full are not
    // made up for later.
    if (static_cast<int>(particles_.size()) >= budget()) return;
    std::uniform_real_distribution<float> u(0.0f, 1.0f);
    // A direction inside the cone around forward, evenly over its cap.
    float cos_max = std::cos(mathf::clamp(shape_angle, 0.0f, 180.0f) * mathf::deg2rad);
    // Equal steps of the cosine cover equal areas of a sphere, so drawing it uniformly avoids
    // crowding at the axis. An angle of 0 gives c = 1, straight forward; 180 gives c from 1 down
    // to -1, the whole sphere.
    float c = 1.0f - u(rng_) * (1.0f - cos_max);
    float s = std::sqrt(std::max(0.0f, 1.0f - c * c));
    float phi = 2.0f * mathf::pi * u(rng_);
    Vec3 local(s * std::cos(phi), s * std::sin(phi), c);
    const Transform& t = transform();
    // The floor on lifetime keeps particle_color from dividing by zero.
    particles_.push_back({t.position(), t.rotation() * local * speed, 0.0f, std::max(lifetime, 1e-3f)});
}

Color ParticleSystem::particle_color(const Particle& p) const {
    // With a lifetime of 5, age 3 leaves 0.4, which times 3 clamps to full alpha; age 4 leaves 0.2
    // and gives 0.6.
    float left = 1.0f - p.age / p.lifetime;
    Color c = color;
    c.w *= mathf::clamp01(left * 3.0f);
    return c;
}

void ParticleSystem::simulate(float dt) {
    if (dt <= 0.0f) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position += p.velocity * dt;
    }
    // Dead particles go before the emission below, so their places in the budget are free again
    // this frame.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (emitting_) {
        // Emit for the part of this frame inside the cycle; a looping system wraps into the next.
        float emit_time = dt;
        if (!loop && time_ + dt >= duration) {
            // With duration 5, time_ at 4.9 and dt 0.3, only about 0.1 s still emits. Clearing
            // emitting_ here does not stop the emission further down in this same step.
            emit_time = std::max(0.0f, duration - time_);
            emitting_ = false;
        }
        time_ += dt;
        if (loop && duration > 0.0f) time_ = std::fmod(time_, duration);
        carry_ += std::max(0.0f, rate) * emit_time;
        // At rate 10 and 0.04 s a frame, carry_ goes 0.4, 0.8, 1.2: the third frame emits one and
        // keeps 0.2. The small slack lets a sum just under a whole number count as whole, and the
        // remainder, then slightly negative, is reset to zero.
        int n = static_cast<int>(std::floor(carry_ + 1e-4f));
        carry_ -= static_cast<float>(n);
        if (carry_ < 0.0f) carry_ = 0.0f;
        emit(n);
    }
    // Tested after emission, so particles born in the final step keep the system playing.
    if (playing_ && !emitting_ && particles_.empty()) playing_ = false;
}

void ParticleSystem::on_enable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->add(*this);
    // play_on_awake applies to the first enabling only; later ones resume whatever state the
    // system was left in.
    if (!awoken_once_) {
        awoken_once_ = true;
        if (play_on_awake) play();
    }
}

void ParticleSystem::on_disable() {
    // Once unregistered, the system is no longer simulated by the render system, and its particles
    // stay in the list as they are.
    if (auto* rs = world().find_system<RenderSystem>()) rs->remove(*this);
}

}  // namespace engine
