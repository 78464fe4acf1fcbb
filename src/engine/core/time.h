#pragma once
// Scaled and unscaled clocks of the frame loop. The world advances them; everyone reads them.

namespace engine {

class Time {
public:
    static constexpr float fixed_delta_time = 0.02f;
    static constexpr float max_delta = 1.0f / 3.0f;

    // Scaled seconds since the application started; scene loads never reset it.
    static float time();
    // Scaled frame time (the fixed step inside fixed_update), capped at 1/3 s before scaling.
    static float delta();
    static float unscaled_time();
    static float unscaled_delta();
    static float fixed_delta() { return fixed_delta_time; }
    static double realtime_since_startup();
    static float time_scale();
    static void set_time_scale(float s);
    static long frame_count();
    static bool in_fixed_step();

private:
    friend class World;
    static void reset();
};

}  // namespace engine
