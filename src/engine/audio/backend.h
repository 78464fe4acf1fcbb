#pragma once
// What the audio system asks of a sound output: voices that play a clip from an offset with a gain,
// a pitch and a direction, polled once a frame. Two outputs exist: OpenAL Soft (the game) and a
// recording output (tests, --headless) that plays nothing, keeps the clock by the frame delta and
// keeps a list of every start, stop, pause and resume.
#include "engine/core/mathf.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace engine {

class AudioClip;

enum class AudioEvent { start, stop, pause, resume, one_shot };
const char* to_string(AudioEvent e);

// One line of the record. `volume` is the computed gain (source volume × master × roll-off mix,
// times the one-shot scale), `pitch` the effective pitch, `time` the scaled game time.
struct AudioRecord {
    AudioEvent event = AudioEvent::start;
    std::string clip;
    std::string object;
    Vec3 position{0.0f};
    float volume = 0;
    // The highest gain the voice had from its start to this record: a fade-in starts at 0 and a
    // fade-out stops near 0, so only this tells how loud a loop was heard.
    float loudest = 0;
    float pitch = 1;
    float time = 0;
};

// The state of a voice, recomputed by the system whenever it may have changed.
struct VoiceParams {
    float gain = 1;
    float pitch = 1;                // effective; at 0 or below the voice holds still
    bool loop = false;
    bool paused = false;            // by its source or by the listener
    Vec3 direction{0.0f, 0.0f, 1.0f};  // unit vector in listener space (x right, y up, z ahead)
};

class AudioBackend {
public:
    using Voice = std::uint32_t;  // 0 is no voice
    virtual ~AudioBackend() = default;
    virtual std::string_view name() const = 0;

    virtual Voice play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float offset) = 0;
    // Ends the voice and frees it.
    virtual void stop(Voice v) = 0;
    virtual void update(Voice v, const VoiceParams& p) = 0;
    // Seconds into the clip.
    virtual float offset(Voice v) const = 0;
    virtual void seek(Voice v, float seconds) = 0;
    // False once a non-looping voice has played to the end of its clip.
    virtual bool playing(Voice v) const = 0;
    // Once a frame, with the unscaled frame time.
    virtual void advance(float dt) {}
    // False only when playing() is true for every voice it holds, so nobody need ask each one.
    virtual bool any_ended() const { return true; }
    // The system reports every start, stop, pause and resume here.
    virtual void note(const AudioRecord& r) {}
};

// Plays nothing. Voices advance by the frame delta times their pitch (not in the frame they
// started in, so a clip n frames long started in an update plays through n more frames), and
// every event is kept.
class RecordingBackend : public AudioBackend {
public:
    static constexpr std::size_t max_records = 10000;

    std::string_view name() const override { return "recording"; }
    Voice play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float offset) override;
    void stop(Voice v) override;
    void update(Voice v, const VoiceParams& p) override;
    float offset(Voice v) const override;
    void seek(Voice v, float seconds) override;
    bool playing(Voice v) const override;
    void advance(float dt) override;
    bool any_ended() const override { return ended_ > 0; }
    void note(const AudioRecord& r) override;

    const std::vector<AudioRecord>& records() const { return records_; }
    void clear() { records_.clear(); }
    std::size_t voices() const { return voices_.size(); }

private:
    struct State {
        float length = 0;
        float offset = 0;
        VoiceParams params;
        long started_frame = 0;  // no time passes in the frame a voice starts in
        bool ended = false;
    };
    std::unordered_map<Voice, State> voices_;
    std::vector<AudioRecord> records_;
    Voice next_ = 1;
    std::size_t ended_ = 0;  // voices held with `ended` set
};

// The output for a world: the recording one when headless, else OpenAL Soft (from the desktop
// module); when no device can be opened, or not the module, says so once in the log and falls back
// to the recording one.
std::unique_ptr<AudioBackend> open_audio_backend(bool headless);

}  // namespace engine
