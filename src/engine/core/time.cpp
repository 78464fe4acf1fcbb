/*
 * Keeps one clock that time_advance moves and the Time getters read; the fixed flag changes what
 * delta() reports, not the sums.
 */
#include "engine/core/time.h"

namespace engine {
namespace {
struct Clock {
    // Summed as doubles so small steps aren't lost in a long run; the float getters round only the
    // result.
    double time = 0, unscaled = 0, realtime = 0;
    float delta = 0, unscaled_delta = 0, scale = 1;
    long frames = 0;
    bool fixed = false;
};
Clock& clock() {
    static Clock c;
    return c;
}
}  // namespace

namespace detail {
// The world's hands on the clock.
void time_advance(float dt) {
    Clock& c = clock();
    c.realtime += dt;
    // With dt 2 and scale 0.5, realtime gains 2, unscaled 1/3 and time 1/6.
    c.unscaled_delta = dt < 0 ? 0 : (dt > Time::max_delta ? Time::max_delta : dt);
    c.delta = c.unscaled_delta * c.scale;
    c.unscaled += c.unscaled_delta;
    c.time += c.delta;
    ++c.frames;
}
void time_set_fixed(bool on) { clock().fixed = on; }
}  // namespace detail

float Time::time() { return static_cast<float>(clock().time); }
float Time::delta() { return clock().fixed ? fixed_delta_time : clock().delta; }
float Time::unscaled_time() { return static_cast<float>(clock().unscaled); }
float Time::unscaled_delta() { return clock().unscaled_delta; }
double Time::realtime_since_startup() { return clock().realtime; }
float Time::time_scale() { return clock().scale; }
void Time::set_time_scale(float s) { clock().scale = s < 0 ? 0 : s; }
long Time::frame_count() { return clock().frames; }
bool Time::in_fixed_step() { return clock().fixed; }
// This also returns the scale to 1 and clears the fixed flag.
void Time::reset() { clock() = Clock{}; }

}  // namespace engine
