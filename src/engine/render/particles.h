#pragma once
// Particle systems: camera-facing quads emitted from the object, simulated on the CPU in the render
// phase (also headless) with the scaled frame time.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/render/material.h"
#include "engine/render/texture.h"

#include <cstdint>
#include <random>
#include <vector>

namespace engine {

class ParticleSystem : public Component {
public:
    int max_particles = 1000;  // before the quality level's share
    float rate = 10.0f;        // particles per second while emitting
    float lifetime = 5.0f;     // seconds
    float speed = 5.0f;        // m/s at emission
    float size = 1.0f;         // quad side, metres
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    bool play_on_awake = true;
    bool loop = true;
    float duration = 5.0f;     // seconds of emission per cycle
    float shape_angle = 25.0f; // cone half-angle around the object's forward, degrees
    float gravity = 0.0f;      // m/s^2 downwards
    std::shared_ptr<Texture> texture;  // none: a soft round dot
    BlendMode blend = BlendMode::transparent;

    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float lifetime;
    };

    // Starts emitting from the beginning of a cycle (a running system just goes on).
    void play();
    // Stops emitting; the particles already out live on unless `clear`.
    void stop(bool clear = false);
    void clear() { particles_.clear(); }
    // n particles now, playing or not (within the budget).
    void emit(int n);
    // From play() until stop(), or, without loop, until the duration has passed and the last
    // particle has died.
    bool is_playing() const { return playing_; }
    bool is_emitting() const { return emitting_; }
    int particle_count() const { return static_cast<int>(particles_.size()); }
    // Seconds into the current cycle.
    float time() const { return time_; }
    // max_particles times the quality level's particle share, at least 1.
    int budget() const;
    const std::vector<Particle>& particles() const { return particles_; }
    // Colour of a particle now: fades out over the last third of its life.
    Color particle_color(const Particle& p) const;

    // Ages, moves and emits; the render system calls it once a frame.
    void simulate(float dt);

    void on_enable() override;
    void on_disable() override;

private:
    void spawn();
    std::vector<Particle> particles_;
    std::minstd_rand rng_{12345};
    float time_ = 0.0f;
    float carry_ = 0.0f;  // fraction of a particle owed to the next frame
    bool playing_ = false;
    bool emitting_ = false;
    bool awoken_once_ = false;
};

}  // namespace engine
