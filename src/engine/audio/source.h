#pragma once
// Audio sources: a clip played at an object, 2D or 3D, with one-shots on top; and the one-shot at
// a point that lives on a temporary object.
//
// Gain of a source heard at distance d from the listener:
//   gain = volume × master volume × ((1 − spatial_blend) + spatial_blend × rolloff(d)),  0 when muted
// with min = min_distance, max = max_distance and the roll-off modes
//   logarithmic  min / clamp(d, min, max)            inverse distance, 1 inside min; from max on it
//                                                    stays at min / max
//   linear       1 − (clamp(d, min, max) − min) / (max − min)      1 inside min, 0 from max on
//   custom       custom_rolloff(d / max), clamped to 0..1 (an empty curve falls back to logarithmic)
// A one-shot multiplies this by its volume scale.
#include "engine/audio/backend.h"
#include "engine/core/component.h"
#include "engine/core/curve.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/reflect/codec.h"

#include <memory>
#include <vector>

namespace engine {

class AudioClip;
class AudioSystem;

enum class AudioRolloff { logarithmic, linear, custom };

// Scene data names the mode by word ("logarithmic", "linear", "custom") or by number in that order.
template <> struct Codec<AudioRolloff> {
    static bool load(AudioRolloff& out, const Json& j, LoadContext& ctx);
};

class AudioSource : public Component {
public:
    float pitch = 1.0f;               // playback rate; 0 holds the clip still
    bool loop = false;
    bool play_on_awake = true;        // plays the clip each time the source is enabled
    bool mute = false;
    float spatial_blend = 0.0f;       // 0 = 2D (no distance, no panning) .. 1 = fully 3D
    float spread = 0.0f;              // degrees; 180 spreads the sound over every direction
    AudioRolloff rolloff = AudioRolloff::logarithmic;
    float min_distance = 1.0f;
    float max_distance = 500.0f;
    AnimationCurve custom_rolloff;    // over distance / max_distance → gain
    bool ignore_listener_pause = false;
    bool follow_time_scale = false;   // pitch × the time scale

    float volume() const { return volume_; }
    void set_volume(float v);         // clamped to 0..1
    const std::shared_ptr<AudioClip>& clip() const { return clip_; }
    // A different clip stops the one playing.
    void set_clip(std::shared_ptr<AudioClip> c);
    void set_pitch(float p) { pitch = p; }
    void set_mute(bool m) { mute = m; }
    void set_loop(bool l) { loop = l; }

    // From the start (or from the time set while stopped); restarts a clip already playing.
    void play();
    // Ends the clip and every one-shot; time goes back to 0.
    void stop();
    void pause();
    void unpause();
    // The clip once, over whatever the source plays; follows the source's position and pitch.
    void play_one_shot(std::shared_ptr<AudioClip> c, float volume_scale = 1.0f);

    // The clip or a one-shot is playing and not paused by pause(). The listener's pause holds a
    // source without making it stop playing.
    bool is_playing() const;
    bool is_paused() const { return paused_; }
    // Seconds into the clip.
    float time() const;
    void set_time(float seconds);

    // Every setting but the clip (volume, pitch, flags, blend, spread, roll-off and distances).
    void copy_settings_from(const AudioSource& other);
    // Only the roll-off: mode, curve, minimum and maximum distance.
    void copy_rolloff_from(const AudioSource& other);

    // rolloff(d) of the formulas above.
    float rolloff_gain(float distance) const;
    // The whole gain at distance d, with the current master volume.
    float gain_at(float distance) const;
    // The whole gain where the source is now, heard by the current listener.
    float gain() const;
    float effective_pitch() const;

    void on_enable() override;
    void on_disable() override;

private:
    friend class AudioSystem;
    struct Shot {
        AudioBackend::Voice voice = 0;
        std::shared_ptr<AudioClip> clip;
        float scale = 1;
        VoiceParams sent;  // what the voice was last given
        float loudest = 0;
    };
    AudioSystem* system() const;

    float volume_ = 1.0f;
    std::shared_ptr<AudioClip> clip_;
    AudioBackend::Voice voice_ = 0;
    std::vector<Shot> shots_;
    VoiceParams sent_;      // what voice_ was last given
    float loudest_ = 0;     // the highest gain voice_ has had
    bool paused_ = false;   // by pause()
    bool held_ = false;     // by the listener's pause
    int slot_ = -1;         // index in the system's list while registered
    float start_time_ = 0;  // set_time while stopped
};

// Plays `clip` once at `position` on a new object "One shot audio" carrying a fully 3D source, and
// destroys that object when the clip is over: after its length in real seconds (the scaled delay
// is length × time scale, the time scale taken at no less than 0.01). Returns the source.
Ref<AudioSource> play_clip_at_point(const std::shared_ptr<AudioClip>& clip, const Vec3& position, float volume = 1.0f);

}  // namespace engine
