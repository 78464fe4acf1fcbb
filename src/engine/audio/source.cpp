/*
 * Plays a clip and overlapping one-shots for a scene object and works out how loud they are heard.
 * The calls that start or hold sound share one path through the world's audio system: params()
 * turns the source's current settings into VoiceParams, the backend applies them to a voice, and
 * note() is told of the event. The main clip runs in voice_, where 0 means none, and each one-shot
 * has a Shot of its own; paused_ covers them together. Without an audio system nothing sounds, yet
 * settings can still change.
 */
#include "engine/audio/source.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/clip.h"
#include "engine/audio/listener.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

#include <algorithm>

namespace engine {

// On failure `out` keeps its value and the reason goes to ctx.
bool Codec<AudioRolloff>::load(AudioRolloff& out, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        auto s = j.get<std::string>();
        if (s == "logarithmic") { out = AudioRolloff::logarithmic; return true; }
        if (s == "linear") { out = AudioRolloff::linear; return true; }
        if (s == "custom") { out = AudioRolloff::custom; return true; }
        ctx.error("unknown roll-off \"" + s + "\" (logarithmic, linear or custom)");
        return false;
    }
    long long i = 0;
    if (json_integer(j, 0, 2, i)) {
        out = static_cast<AudioRolloff>(i);
        return true;
    }
    ctx.error("expected a roll-off mode (logarithmic, linear or custom), got " + json_kind(j));
    return false;
}

namespace {

// Fields whose writes go through a setter.
template <class V, void (AudioSource::*Set)(V)>
FieldInfo setter_field(const char* name) {
    return FieldInfo{name, [](void* self, const Json& j, LoadContext& ctx) {
                         // Decoded into a temporary first, so a value that fails to load never
                         // reaches the setter and the source keeps what it had.
                         std::remove_cvref_t<V> v{};
                         if (!Codec<std::remove_cvref_t<V>>::load(v, j, ctx)) return false;
                         (static_cast<AudioSource*>(self)->*Set)(std::move(v));
                         return true;
                     },
                     detail::holds_clips<std::remove_cvref_t<V>>};
}

}  // namespace

ENGINE_COMPONENT(AudioSource, Component, [](auto& t) {
    // Clip and volume need their setters: a new clip has to stop the running voice, and a volume
    // of 1.5 in scene data must become 1.
    t.info().fields["clip"] = setter_field<std::shared_ptr<AudioClip>, &AudioSource::set_clip>("clip");
    t.info().fields["volume"] = setter_field<float, &AudioSource::set_volume>("volume");
    t.field("pitch", &AudioSource::pitch)
        .field("loop", &AudioSource::loop)
        .field("play_on_awake", &AudioSource::play_on_awake)
        .field("mute", &AudioSource::mute)
        .field("spatial_blend", &AudioSource::spatial_blend)
        .field("spread", &AudioSource::spread)
        .field("rolloff", &AudioSource::rolloff)
        .field("min_distance", &AudioSource::min_distance)
        .field("max_distance", &AudioSource::max_distance)
        .field("custom_rolloff", &AudioSource::custom_rolloff)
        .field("ignore_listener_pause", &AudioSource::ignore_listener_pause)
        .field("follow_time_scale", &AudioSource::follow_time_scale);
    t.method("play", &AudioSource::play)
        .method("stop", &AudioSource::stop)
        .method("pause", &AudioSource::pause)
        .method("unpause", &AudioSource::unpause)
        .method("set_volume", &AudioSource::set_volume)
        .method("set_clip", &AudioSource::set_clip)
        .method("set_pitch", &AudioSource::set_pitch)
        .method("set_mute", &AudioSource::set_mute)
        .method("set_loop", &AudioSource::set_loop);
    // Bound by hand because the method takes two arguments while a call by name carries one Value;
    // the volume scale is then its default of 1.
    t.info().methods["play_one_shot"] = MethodInfo{
        "play_one_shot", Value::Kind::clip,
        [](Component& self, const Value& v) { static_cast<AudioSource&>(self).play_one_shot(v.as_clip()); }};
});

AudioSystem* AudioSource::system() const { return world().find_system<AudioSystem>(); }

void AudioSource::set_volume(float v) { volume_ = mathf::clamp01(v); }

void AudioSource::set_clip(std::shared_ptr<AudioClip> c) {
    // Setting the same clip again lets the voice play on and keeps a start time set beforehand.
    if (c == clip_) return;
    if (voice_) {
        if (AudioSystem* sys = system()) {
            // Reported before clip_ is replaced, so the event carries the clip that was playing.
            sys->note(AudioEvent::stop, *this, clip_.get(), sys->params(*this, 1.0f, loop), loudest_);
            sys->backend().stop(voice_);
        }
        voice_ = 0;
        // One-shots survive a change of clip, so the pause flag stays while there are any left to
        // resume. Otherwise it is cleared, or an idle source would read as paused.
        paused_ = shots_.empty() ? false : paused_;
    }
    start_time_ = 0;
    clip_ = std::move(c);
}

void AudioSource::play() {
    if (!is_active_and_enabled()) {
        log::warn("audio: cannot play the disabled audio source on \"{}\"", name());
        return;
    }
    if (!clip_) {
        log::warn("audio: the audio source on \"{}\" has no clip to play", name());
        return;
    }
    AudioSystem* sys = system();
    if (!sys) return;
    // A restart replaces only the main voice; one-shots under way keep theirs.
    if (voice_) sys->backend().stop(voice_);
    paused_ = false;
    held_ = AudioListener::pause() && !ignore_listener_pause;
    VoiceParams p = sys->params(*this, 1.0f, loop);
    // The time set while stopped is used once: after set_time(2) on a 5 s clip this call starts at
    // 2 s, and the next play() starts at 0 unless a time is set again.
    float from = std::min(start_time_, clip_->length());
    start_time_ = 0;
    voice_ = sys->backend().play(clip_, p, from);
    sent_ = p;
    // Begins a new peak for this voice; stop() and set_clip() hand it to the stop event.
    loudest_ = p.gain;
    sys->note(AudioEvent::start, *this, clip_.get(), p);
}

void AudioSource::play_one_shot(std::shared_ptr<AudioClip> c, float volume_scale) {
    if (!is_active_and_enabled()) {
        log::warn("audio: cannot play a one-shot on the disabled audio source on \"{}\"", name());
        return;
    }
    if (!c) {
        log::warn("audio: a one-shot without a clip on \"{}\"", name());
        return;
    }
    AudioSystem* sys = system();
    if (!sys) return;
    held_ = AudioListener::pause() && !ignore_listener_pause;
    Shot shot;
    shot.clip = std::move(c);
    // A negative scale means silence. There is no upper limit, so 2 is passed on as 2.
    shot.scale = volume_scale < 0 ? 0 : volume_scale;
    // The false keeps a one-shot from looping even when the source's own clip loops.
    VoiceParams p = sys->params(*this, shot.scale, false);
    shot.voice = sys->backend().play(shot.clip, p, 0.0f);
    shot.sent = p;
    shot.loudest = p.gain;
    sys->note(AudioEvent::one_shot, *this, shot.clip.get(), p);
    shots_.push_back(std::move(shot));
}

void AudioSource::stop() {
    AudioSystem* sys = system();
    if (sys) {
        if (voice_) {
            sys->note(AudioEvent::stop, *this, clip_.get(), sys->params(*this, 1.0f, loop), loudest_);
            sys->backend().stop(voice_);
        }
        for (auto& shot : shots_) {
            sys->note(AudioEvent::stop, *this, shot.clip.get(), sys->params(*this, shot.scale, false), shot.loudest);
            sys->backend().stop(shot.voice);
        }
    }
    // Cleared even without an audio system, so the source reads as stopped either way.
    voice_ = 0;
    shots_.clear();
    paused_ = false;
    start_time_ = 0;
}

void AudioSource::pause() {
    // Pausing an idle source leaves is_paused() false.
    if (paused_ || (!voice_ && shots_.empty())) return;
    AudioSystem* sys = system();
    if (!sys) return;
    // Set before params() is called: update() is the only backend call made here, so the fresh
    // params have to carry the pause to each voice.
    paused_ = true;
    if (voice_) {
        VoiceParams p = sys->params(*this, 1.0f, loop);
        sys->backend().update(voice_, p);
        sent_ = p;
        sys->note(AudioEvent::pause, *this, clip_.get(), p);
    }
    for (auto& shot : shots_) {
        VoiceParams p = sys->params(*this, shot.scale, false);
        sys->backend().update(shot.voice, p);
        shot.sent = p;
        sys->note(AudioEvent::pause, *this, shot.clip.get(), p);
    }
}

void AudioSource::unpause() {
    if (!paused_) return;
    AudioSystem* sys = system();
    if (!sys) return;
    // Cleared before the params are built, for the same reason as in pause().
    paused_ = false;
    if (voice_) {
        VoiceParams p = sys->params(*this, 1.0f, loop);
        sys->backend().update(voice_, p);
        sent_ = p;
        sys->note(AudioEvent::resume, *this, clip_.get(), p);
    }
    for (auto& shot : shots_) {
        VoiceParams p = sys->params(*this, shot.scale, false);
        sys->backend().update(shot.voice, p);
        shot.sent = p;
        sys->note(AudioEvent::resume, *this, shot.clip.get(), p);
    }
}

bool AudioSource::is_playing() const { return !paused_ && (voice_ || !shots_.empty()); }

float AudioSource::time() const {
    if (!voice_) return start_time_;
    AudioSystem* sys = system();
    return sys ? sys->backend().offset(voice_) : 0.0f;
}

void AudioSource::set_time(float seconds) {
    // Without a clip the range is 0..0 and the time becomes 0, so set the clip first. On a 3 s
    // clip, 5 becomes 3 and -1 becomes 0.
    float len = clip_ ? clip_->length() : 0.0f;
    float t = mathf::clamp(seconds, 0.0f, len);
    if (!voice_) {
        start_time_ = t;
        return;
    }
    if (AudioSystem* sys = system()) sys->backend().seek(voice_, t);
}

// Running voices and a pending start time are left alone. The volume needs no clamping here, as
// the other source's setter has done it.
void AudioSource::copy_settings_from(const AudioSource& o) {
    volume_ = o.volume_;
    pitch = o.pitch;
    loop = o.loop;
    play_on_awake = o.play_on_awake;
    mute = o.mute;
    spatial_blend = o.spatial_blend;
    spread = o.spread;
    ignore_listener_pause = o.ignore_listener_pause;
    follow_time_scale = o.follow_time_scale;
    copy_rolloff_from(o);
}

void AudioSource::copy_rolloff_from(const AudioSource& o) {
    rolloff = o.rolloff;
    custom_rolloff = o.custom_rolloff;
    min_distance = o.min_distance;
    max_distance = o.max_distance;
}

float AudioSource::rolloff_gain(float d) const {
    // The floor keeps the divisor of lo / dc above zero, and hi is never below lo, so the clamp
    // has a valid range.
    float lo = std::max(min_distance, 1e-4f);
    float hi = std::max(max_distance, lo);
    float dc = mathf::clamp(d, lo, hi);
    switch (rolloff) {
        case AudioRolloff::linear:
            // With no span between the distances the slope would divide by zero, so the gain
            // becomes a step at lo.
            if (hi <= lo) return d <= lo ? 1.0f : 0.0f;
            // With min 1 and max 11, a distance of 6 gives 1 - 5 / 10 = 0.5.
            return 1.0f - (dc - lo) / (hi - lo);
        case AudioRolloff::custom:
            // Uses the unclamped distance: at 750 with a maximum of 500 the curve is evaluated at
            // 1.5.
            if (!custom_rolloff.empty()) return mathf::clamp01(custom_rolloff.evaluate(d / hi));
            [[fallthrough]];
        case AudioRolloff::logarithmic:
            break;
    }
    // With min 1 and max 500, a distance of 4 gives 0.25; at 1000, dc stops at 500 and the gain
    // stays at 0.002.
    return lo / dc;
}

float AudioSource::gain_at(float d) const {
    if (mute) return 0.0f;
    float blend = mathf::clamp01(spatial_blend);
    // With blend 0.5 and a roll-off of 0.25 the mix is 0.5 + 0.125 = 0.625. A pure 2D source skips
    // the roll-off altogether.
    float mix = (1.0f - blend) + (blend > 0 ? blend * rolloff_gain(d) : 0.0f);
    return volume_ * AudioListener::volume() * mix;
}

float AudioSource::gain() const {
    AudioSystem* sys = system();
    // With no system there is no listener pose to measure from, so distance 0 is assumed.
    if (!sys) return gain_at(0.0f);
    auto l = sys->listener_pose();
    return gain_at(vec::distance(l.position, transform().position()));
}

float AudioSource::effective_pitch() const {
    // A negative pitch counts as 0 and does not play backwards. A pitch of 1.5 at time scale 0.5
    // gives 0.75 when the source follows the time scale.
    float p = pitch < 0 ? 0.0f : pitch;
    return follow_time_scale ? p * Time::time_scale() : p;
}

void AudioSource::on_enable() {
    // Registered before play(), so the system already lists the source when its first voice
    // starts.
    if (AudioSystem* sys = system()) sys->add(*this);
    if (play_on_awake && clip_) play();
}

void AudioSource::on_disable() {
    // Comes before remove(), so the voices are ended and their stop events sent while the source
    // is still registered.
    stop();
    if (AudioSystem* sys = system()) sys->remove(*this);
}

Ref<AudioSource> play_clip_at_point(const std::shared_ptr<AudioClip>& clip, const Vec3& position, float volume) {
    World* w = World::current();
    if (!w) {
        log::error("audio: play_clip_at_point without a world");
        return {};
    }
    Object& o = w->create_object("One shot audio");
    o.transform().set_position(position);
    auto& s = o.add_component<AudioSource>();
    // Blend, volume and clip are set ahead of play(), which builds the voice's params at once.
    s.spatial_blend = 1.0f;
    s.set_volume(volume);
    s.set_clip(clip);
    s.play();
    Ref<AudioSource> ref(&s);
    // The clip plays in real time, so the scaled delay shrinks with the time scale.
    float length = clip ? clip->length() : 0.0f;
    // A 2 s clip at time scale 0.5 gets a delay of 1 scaled second. The scale is read once, so
    // later changes to it do not adjust the delay.
    w->destroy(o, length * std::max(Time::time_scale(), 0.01f));
    return ref;
}

}  // namespace engine
