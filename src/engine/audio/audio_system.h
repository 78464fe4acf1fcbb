#pragma once
// The audio system of a world: the sources and listeners that are enabled, the sound output, and
// the record of what was played. Each frame, in end_frame (after every script, animation and
// end-of-frame routine has moved things), it recomputes the gain, pitch and direction of every
// voice, advances the output by the unscaled frame time and ends the clips that are over.
#include "engine/audio/backend.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"

#include <memory>
#include <string_view>
#include <vector>

namespace engine {

class AudioSource;
class AudioListener;
class AudioClip;

class AudioSystem : public System {
public:
    explicit AudioSystem(World& w);
    ~AudioSystem() override;

    void end_frame() override;

    AudioBackend& backend() { return *backend_; }
    // Replaces the output (tests); voices playing on the old one are dropped silently.
    void set_backend(std::unique_ptr<AudioBackend> b);
    // True when the output is the recording one (headless, or no device).
    bool recording() const { return recording_ != nullptr; }
    // Every start, stop, pause, resume and one-shot so far (empty with a real device).
    const std::vector<AudioRecord>& recorded() const;
    void clear_recorded();
    // Records of this event, of this clip when one is named.
    int count(AudioEvent e, std::string_view clip = {}) const;

    struct ListenerPose {
        Vec3 position{0.0f};
        Quat rotation{1, 0, 0, 0};
    };
    ListenerPose listener_pose() const;
    AudioListener* listener() const;
    const std::vector<Ref<AudioSource>>& sources() const {
        compact_sources();
        return sources_;
    }

    // For the audio components.
    void add(AudioSource& s);
    void remove(AudioSource& s);
    void add(AudioListener& l);
    void remove(AudioListener& l);
    VoiceParams params(const AudioSource& s, float scale, bool loop) const;
    void note(AudioEvent e, const AudioSource& s, const AudioClip* clip, const VoiceParams& p, float loudest = 0);
    void apply_listener_pause();

private:
    // The listener as the voices need it: its position and the turn back into its space, taken
    // once a frame (nothing moves while the frame's voices are updated).
    struct Ears {
        Vec3 position{0.0f};
        Quat to_local{1, 0, 0, 0};
    };
    static Ears ears(const ListenerPose& l);
    VoiceParams params(const AudioSource& s, float scale, bool loop, const Ears& e) const;
    // Gives the voice p unless it holds exactly that already.
    void push(AudioBackend::Voice v, VoiceParams& sent, const VoiceParams& p);
    void refresh(AudioSource& s, const Ears& e);
    void hold_or_release(AudioSource& s, bool pause, const Ears& e);

    std::unique_ptr<AudioBackend> backend_;
    RecordingBackend* recording_ = nullptr;
    // Registered sources in the order they came; a removed one leaves an empty slot until the
    // next compaction, so that adding and removing take constant time.
    void compact_sources() const;
    mutable std::vector<Ref<AudioSource>> sources_;
    mutable std::size_t source_holes_ = 0;
    std::vector<Ref<AudioListener>> listeners_;
};

}  // namespace engine
