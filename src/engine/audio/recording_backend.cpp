/*
 * Plays clips on paper: each voice is a position in seconds that advance() moves forward, with the
 * frame number read from Time. A voice that reaches its end stays in the map, marked ended, until
 * stop() removes it or seek() revives it, and ended_ counts the marked ones so that any_ended()
 * needs no search. The records kept by note() are a separate list that the voices never touch.
 */
#include "engine/audio/backend.h"

#include "engine/audio/clip.h"
#include "engine/core/log.h"
#include "engine/core/time.h"

#include <cmath>
#include <cstdlib>

namespace engine {

const char* to_string(AudioEvent e) {
    switch (e) {
        case AudioEvent::start: return "start";
        case AudioEvent::stop: return "stop";
        case AudioEvent::pause: return "pause";
        case AudioEvent::resume: return "resume";
        case AudioEvent::one_shot: return "one_shot";
    }
    return "?";
}

AudioBackend::Voice RecordingBackend::play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float offset) {
    Voice v = next_++;
    State s;
    s.length = clip ? clip->length() : 0.0f;
    s.offset = offset < 0 ? 0 : offset;
    s.params = p;
    s.started_frame = Time::frame_count();
    voices_[v] = s;
    return v;
}

void RecordingBackend::stop(Voice v) {
    auto it = voices_.find(v);
    if (it == voices_.end()) return;
    if (it->second.ended) --ended_;
    voices_.erase(it);
}

void RecordingBackend::update(Voice v, const VoiceParams& p) {
    if (auto it = voices_.find(v); it != voices_.end()) it->second.params = p;
}

float RecordingBackend::offset(Voice v) const {
    auto it = voices_.find(v);
    return it == voices_.end() ? 0.0f : it->second.offset;
}

void RecordingBackend::seek(Voice v, float seconds) {
    if (auto it = voices_.find(v); it != voices_.end()) {
        // Kept between 0 and the clip's length; a seek to the very end of a non-looping voice
        // revives it only until the next advance().
        it->second.offset = seconds < 0 ? 0 : (seconds > it->second.length ? it->second.length : seconds);
        if (it->second.ended) --ended_;
        it->second.ended = false;
    }
}

bool RecordingBackend::playing(Voice v) const {
    auto it = voices_.find(v);
    return it != voices_.end() && !it->second.ended;
}

void RecordingBackend::advance(float dt) {
    long frame = Time::frame_count();
    for (auto& [v, s] : voices_) {
        if (s.ended) continue;
        // At pitch 2 a step of 0.1 s moves the voice 0.2 s into its clip.
        if (s.started_frame < frame && !s.params.paused && s.params.pitch > 0) s.offset += dt * s.params.pitch;
        if (s.offset < s.length) continue;
        // A loop keeps what it overshot: at 2.3 s in a 1 s clip, fmod leaves 0.3 s.
        if (!s.params.loop) {
            s.ended = true;
            ++ended_;
        } else if (s.length > 0)
            s.offset = std::fmod(s.offset, s.length);
        else
            s.offset = 0;  // a looping silence plays on
    }
}

void RecordingBackend::note(const AudioRecord& r) {
    // CANDLELIGHT_AUDIO_LOG=1 writes each record to the log: what a run without speakers played.
    static const bool to_log = [] {
        const char* e = std::getenv("CANDLELIGHT_AUDIO_LOG");
        return e && *e && *e != '0';
    }();
    if (to_log) {
        if (r.loudest > r.volume + 0.005f)
            log::info("audio: {} \"{}\" on {} at {:.2f} s, volume {:.2f}, loudest {:.2f}", to_string(r.event), r.clip,
                      r.object, r.time, r.volume, r.loudest);
        else
            log::info("audio: {} \"{}\" on {} at {:.2f} s, volume {:.2f}", to_string(r.event), r.clip, r.object, r.time,
                      r.volume);
    }
    // A full list of 10000 drops its oldest 1000 in one go, so the costly shift to the front comes
    // once per 1000 records.
    if (records_.size() >= max_records) records_.erase(records_.begin(), records_.begin() + max_records / 10);
    records_.push_back(r);
}

}  // namespace engine
