#include "engine/audio/audio_system.h"

#include "engine/audio/clip.h"
#include "engine/audio/listener.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/desktop.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace engine {

namespace {
const RegisterSystem<AudioSystem> audio_system_registration(40);
}

// OpenAL lives in the desktop module; a headless world never loads it.
std::unique_ptr<AudioBackend> open_audio_backend(bool headless) {
    if (headless) return std::make_unique<RecordingBackend>();
    std::string device, why;
    std::unique_ptr<AudioBackend> al;
    if (const DesktopApi* d = desktop())
        al = d->open_audio(&device, &why);
    else
        why = desktop_error();
    if (al) {
        log::info("audio: OpenAL device \"{}\" opened", device);
        return al;
    }
    log::warn("audio: {}; the game plays on without sound", why);
    return std::make_unique<RecordingBackend>();
}

AudioSystem::AudioSystem(World& w) : System(w) {
    AudioListener::reset_global_state();
    set_backend(open_audio_backend(w.config().headless));
}

AudioSystem::~AudioSystem() = default;

void AudioSystem::set_backend(std::unique_ptr<AudioBackend> b) {
    for (auto& r : sources_)
        if (AudioSource* s = r.get()) {
            s->voice_ = 0;
            s->shots_.clear();
        }
    backend_ = std::move(b);
    recording_ = dynamic_cast<RecordingBackend*>(backend_.get());
}

const std::vector<AudioRecord>& AudioSystem::recorded() const {
    static const std::vector<AudioRecord> none;
    return recording_ ? recording_->records() : none;
}

void AudioSystem::clear_recorded() {
    if (recording_) recording_->clear();
}

int AudioSystem::count(AudioEvent e, std::string_view clip) const {
    int n = 0;
    for (const auto& r : recorded())
        if (r.event == e && (clip.empty() || r.clip == clip)) ++n;
    return n;
}

void AudioSystem::add(AudioSource& s) {
    if (s.slot_ >= 0 && static_cast<std::size_t>(s.slot_) < sources_.size() && sources_[s.slot_].get() == &s) return;
    s.slot_ = static_cast<int>(sources_.size());
    sources_.emplace_back(&s);
}

void AudioSystem::remove(AudioSource& s) {
    if (s.slot_ < 0 || static_cast<std::size_t>(s.slot_) >= sources_.size() || sources_[s.slot_].get() != &s) return;
    sources_[s.slot_].reset();
    s.slot_ = -1;
    ++source_holes_;
}

void AudioSystem::compact_sources() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < sources_.size(); ++i)
        if (AudioSource* s = sources_[i].get()) {
            s->slot_ = static_cast<int>(n);
            if (i != n) sources_[n] = std::move(sources_[i]);
            ++n;
        }
    sources_.resize(n);
    source_holes_ = 0;
}

void AudioSystem::add(AudioListener& l) {
    for (auto& r : listeners_)
        if (r.get() == &l) return;
    listeners_.emplace_back(&l);
}

void AudioSystem::remove(AudioListener& l) {
    std::erase_if(listeners_, [&](const Ref<AudioListener>& r) { return r.get() == &l || !r; });
}

AudioListener* AudioSystem::listener() const {
    for (auto& r : listeners_)
        if (AudioListener* l = r.get(); l && l->is_active_and_enabled()) return l;
    return nullptr;
}

AudioSystem::ListenerPose AudioSystem::listener_pose() const {
    ListenerPose p;
    if (AudioListener* l = listener()) {
        p.position = l->transform().position();
        p.rotation = l->transform().rotation();
    }
    return p;
}

VoiceParams AudioSystem::params(const AudioSource& s, float scale, bool loop) const {
    return params(s, scale, loop, ears(listener_pose()));
}

namespace {

bool same_bits(float a, float b) { return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b); }

bool same(const VoiceParams& a, const VoiceParams& b) {
    return same_bits(a.gain, b.gain) && same_bits(a.pitch, b.pitch) && a.loop == b.loop && a.paused == b.paused &&
           same_bits(a.direction.x, b.direction.x) && same_bits(a.direction.y, b.direction.y) &&
           same_bits(a.direction.z, b.direction.z);
}

}  // namespace

AudioSystem::Ears AudioSystem::ears(const ListenerPose& l) {
    return Ears{l.position, quat::inverse(l.rotation)};
}

VoiceParams AudioSystem::params(const AudioSource& s, float scale, bool loop, const Ears& e) const {
    VoiceParams p;
    p.pitch = s.effective_pitch();
    p.loop = loop;
    p.paused = s.paused_ || s.held_;
    const Vec3 ahead(0.0f, 0.0f, 1.0f);
    // Without a 3D part (a blend of 0 or below, or not a number) the gain does not depend on the
    // distance, and the pan amount below is ±0 or not a number, so the direction comes out
    // straight ahead whatever the offset: a finite one adds ±0 to ahead, any other makes the
    // mix not a number, which also ends at ahead. Most voices are this; they skip the offset.
    if (!(mathf::clamp01(s.spatial_blend) > 0.0f)) {
        p.gain = s.gain_at(0.0f) * scale;
        p.direction = ahead;
        return p;
    }
    Vec3 rel = e.to_local * (s.transform().position() - e.position);
    float d = vec::magnitude(rel);
    p.gain = s.gain_at(d) * scale;
    // Panning: none in 2D, full in 3D; spread widens the sound until at 180° it comes from
    // everywhere, and past that it turns towards the opposite side.
    float amount = mathf::clamp01(s.spatial_blend) * (1.0f - mathf::clamp(s.spread, 0.0f, 360.0f) / 180.0f);
    Vec3 dir = d > 1e-5f ? rel / d : ahead;
    Vec3 v = ahead * (1.0f - std::fabs(amount)) + dir * amount;
    float n = vec::magnitude(v);
    p.direction = n > 1e-4f ? v / n : ahead;
    return p;
}

void AudioSystem::note(AudioEvent e, const AudioSource& s, const AudioClip* clip, const VoiceParams& p, float loudest) {
    AudioRecord r;
    r.event = e;
    r.clip = clip ? clip->name() : std::string();
    r.object = s.object().name();
    r.position = s.transform().position();
    r.volume = p.gain;
    r.loudest = std::max(p.gain, loudest);
    r.pitch = p.pitch;
    r.time = Time::time();
    backend_->note(r);
}

void AudioSystem::push(AudioBackend::Voice v, VoiceParams& sent, const VoiceParams& p) {
    // Both outputs only store or re-apply what they are given, so the same again changes nothing.
    if (same(p, sent)) return;
    backend_->update(v, p);
    sent = p;
}

void AudioSystem::refresh(AudioSource& s, const Ears& e) {
    if (s.voice_) {
        VoiceParams p = params(s, 1.0f, s.loop, e);
        if (!same(p, s.sent_)) push(s.voice_, s.sent_, p);
        s.loudest_ = std::max(s.loudest_, p.gain);
    }
    for (auto& shot : s.shots_) {
        VoiceParams p = params(s, shot.scale, false, e);
        if (!same(p, shot.sent)) push(shot.voice, shot.sent, p);
        shot.loudest = std::max(shot.loudest, p.gain);
    }
}

void AudioSystem::apply_listener_pause() {
    const Ears e = ears(listener_pose());
    bool pause = AudioListener::pause();
    for (auto& r : sources_)
        if (AudioSource* s = r.get()) hold_or_release(*s, pause, e);
}

void AudioSystem::hold_or_release(AudioSource& s, bool pause, const Ears& e) {
    bool hold = pause && !s.ignore_listener_pause;
    if (hold == s.held_) return;
    s.held_ = hold;
    refresh(s, e);
    if (s.paused_) return;  // already silent by its own pause
    AudioEvent ev = hold ? AudioEvent::pause : AudioEvent::resume;
    if (s.voice_) note(ev, s, s.clip_.get(), params(s, 1.0f, s.loop, e), s.loudest_);
    for (auto& shot : s.shots_) note(ev, s, shot.clip.get(), params(s, shot.scale, false, e), shot.loudest);
}

void AudioSystem::end_frame() {
    compact_sources();
    std::erase_if(listeners_, [](const Ref<AudioListener>& r) { return !r; });
    const Ears e = ears(listener_pose());
    const bool pause = AudioListener::pause();
    for (auto& r : sources_) {
        AudioSource& s = *r.get();
        // Picks up sources whose ignore_listener_pause changed. A source's records and voice
        // depend on nothing another source's refresh touches, so doing both in one pass keeps
        // every record as it was.
        if ((pause && !s.ignore_listener_pause) != s.held_) hold_or_release(s, pause, e);
        refresh(s, e);
    }
    backend_->advance(Time::unscaled_delta());
    // Every voice of a source is held by the output (each stop of one clears it on the source).
    if (!backend_->any_ended()) return;
    for (auto& r : sources_) {
        AudioSource& s = *r.get();
        if (s.voice_ && !backend_->playing(s.voice_)) {
            note(AudioEvent::stop, s, s.clip_.get(), params(s, 1.0f, s.loop, e), s.loudest_);
            backend_->stop(s.voice_);
            s.voice_ = 0;
            s.paused_ = false;
        }
        std::erase_if(s.shots_, [&](const AudioSource::Shot& shot) {
            if (backend_->playing(shot.voice)) return false;
            note(AudioEvent::stop, s, shot.clip.get(), params(s, shot.scale, false, e), shot.loudest);
            backend_->stop(shot.voice);
            return true;
        });
    }
}

}  // namespace engine
