#pragma once
// The ears of the scene (the first enabled listener, in creation order; none means the world
// origin), and the master volume and pause that hold across scenes.
#include "engine/core/component.h"

namespace engine {

class AudioListener : public Component {
public:
    // Master volume, 0..1, applied to every source.
    static float volume();
    static void set_volume(float v);
    // While set, every source that does not ignore the listener pause holds where it is;
    // clearing it lets them continue.
    static bool pause();
    static void set_pause(bool on);
    // Volume 1, not paused: what a new world starts with.
    static void reset_global_state();

    // Known to the audio system from awake to destruction, so "the first" stays the first
    // created even when listeners are switched off and on.
    void awake() override;
    void on_destroy() override;
};

}  // namespace engine
