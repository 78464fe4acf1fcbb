// Particle emission and lifetimes, simulated in the render phase (headless here).
#include "engine/core/object.h"
#include "engine/render/environment.h"
#include "engine/render/particles.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

class ParticleTest : public test::WorldTest {
protected:
    // The object is off while the fields are set, so play_on_awake already has its final value
    // when set_active(true) brings the system to life.
    ParticleSystem& make(float rate, float lifetime, bool play_on_awake = true) {
        auto& o = world->create_object("Particles");
        // Set before the first enable, as the scene loader does.
        o.set_active(false);
        auto& p = o.add_component<ParticleSystem>();
        p.rate = rate;
        p.lifetime = lifetime;
        p.play_on_awake = play_on_awake;
        o.set_active(true);
        return p;
    }
    static constexpr float dt = 0.125f;  // exact in binary, so counts are exact
};

// What a step leaves over is carried on: at 2 per second a step adds 0.25, so two steps give no
// particle and four give one. The lifetime of 100 s keeps deaths out of the count.
TEST_F(ParticleTest, ConstantRateEmitsRateTimesTime) {
    struct Case {
        float rate, seconds;
        int expected;
    } cases[] = {{8, 1, 8}, {8, 2, 16}, {4, 0.5f, 2}, {2, 0.25f, 0}, {2, 0.5f, 1}, {0, 3, 0}};
    for (const Case& c : cases) {
        // The old world goes before the new one is built; assigning alone would have both alive
        // for a moment.
        world.reset();
        world = std::make_unique<World>();
        ParticleSystem& p = make(c.rate, 100.0f);
        EXPECT_TRUE(p.is_playing());
        run_for(c.seconds, dt);
        EXPECT_EQ(p.particle_count(), c.expected) << c.rate << " per s for " << c.seconds << " s";
    }
}

TEST_F(ParticleTest, EmitAddsAtOnceAndStopEndsEmission) {
    ParticleSystem& p = make(8, 1.0f, false);
    EXPECT_FALSE(p.is_playing());
    run_for(1.0f, dt);
    EXPECT_EQ(p.particle_count(), 0);
    p.emit(5);
    EXPECT_EQ(p.particle_count(), 5);
    p.play();
    run_for(0.5f, dt);
    // The 5 emitted by hand plus 8 x 0.5 = 4 from the rate; none has reached its second yet.
    EXPECT_EQ(p.particle_count(), 9);
    p.stop();
    EXPECT_FALSE(p.is_playing());
    run_for(0.25f, dt);
    EXPECT_LE(p.particle_count(), 9);
    run_for(1.0f, dt);  // the last ones outlive their second
    EXPECT_EQ(p.particle_count(), 0);
    p.emit(3);
    // With true, the living particles go at once, without a step.
    p.stop(true);
    EXPECT_EQ(p.particle_count(), 0);
}

// At one birth a step, four ages 0.125 apart fit under 0.5. The age test is strict: a particle
// that reaches its lifetime is gone.
TEST_F(ParticleTest, ParticlesDieAfterTheirLifetime) {
    ParticleSystem& p = make(8, 0.5f);
    run_for(2.0f, dt);
    // In steady state the last half second's worth are alive.
    EXPECT_EQ(p.particle_count(), 4);
    for (const auto& pt : p.particles()) EXPECT_LT(pt.age, 0.5f);
}

TEST_F(ParticleTest, OneShotSystemEndsAfterItsDuration) {
    ParticleSystem& p = make(8, 0.25f, false);
    p.loop = false;
    p.duration = 0.5f;
    p.play();
    // Emission ends at 0.5 s and the last particle dies by 0.75 s, so after a full second nothing
    // is left and the system has stopped by itself.
    run_for(1.0f, dt);
    EXPECT_FALSE(p.is_emitting());
    EXPECT_FALSE(p.is_playing());
    EXPECT_EQ(p.particle_count(), 0);
    // It emitted rate x duration in total.
    p.play();
    // A second play() must start the duration anew, or nothing would be emitted here.
    run_for(0.5f, dt);
    EXPECT_EQ(p.particle_count(), 2);  // lifetime 0.25 s keeps two of the four
}

TEST_F(ParticleTest, BudgetFollowsMaxParticlesAndQuality) {
    ParticleSystem& p = make(0, 100.0f, false);
    p.max_particles = 10;
    p.emit(50);
    EXPECT_EQ(p.particle_count(), 10);
    // Without this the ten already alive would hide the smaller budget.
    p.clear();
    Quality::set_level(0);
    EXPECT_EQ(p.budget(), 3);  // a quarter of 10, rounded up
    p.emit(50);
    EXPECT_EQ(p.particle_count(), 3);
}

// A particle 10 degrees off the axis still rises 2 x cos 10° = 1.97 in a second, from 1 to 2.97,
// hence the bound of 2.9. The speed must stay 2: nothing slows or pulls the particles by default.
TEST_F(ParticleTest, ParticlesMoveAlongTheObjectsForwardCone) {
    ParticleSystem& p = make(0, 10.0f, false);
    p.transform().set_position(Vec3(0, 1, 0));
    p.transform().set_euler_angles(Vec3(-90, 0, 0));  // forward is up
    p.shape_angle = 10.0f;
    p.speed = 2.0f;
    p.emit(20);
    run_for(1.0f, dt);
    for (const auto& pt : p.particles()) {
        EXPECT_GT(pt.position.y, 2.9f);
        EXPECT_NEAR(vec::magnitude(pt.velocity), 2.0f, 1e-3f);
    }
}

TEST_F(ParticleTest, PausedTimeFreezesParticles) {
    ParticleSystem& p = make(8, 10.0f);
    run_for(0.5f, dt);
    int n = p.particle_count();
    Time::set_time_scale(0.0f);
    // Were time running, this second would add 8 more; the 10 s lifetime rules out deaths making
    // up for births.
    run_for(1.0f, dt);
    EXPECT_EQ(p.particle_count(), n);
}

}  // namespace
