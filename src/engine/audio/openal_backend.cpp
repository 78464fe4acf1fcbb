/*
 * Turns voices into OpenAL sources. A clip's samples go into an AL buffer the first time it plays
 * and stay there until the backend is destroyed, while a voice borrows a source in play(), gets
 * later changes through update() and hands the source back in stop(). A voice that gets no source
 * is still kept under its id, so callers meet silence and not an error. The device is opened
 * either on demand or ahead of time on another thread, and open_openal_output takes whichever
 * result there is.
 */
#include "engine/audio/openal_backend.h"

#include "engine/audio/clip.h"
#include "engine/core/log.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <unordered_map>
#include <vector>

namespace engine {

struct OpenALBackend::Impl {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    std::string device_name;
    struct Buffer {
        std::shared_ptr<AudioClip> clip;  // pins the clip so its address stays this buffer's key
        ALuint id = 0;
    };
    std::unordered_map<const AudioClip*, Buffer> buffers;
    struct V {
        ALuint source = 0;  // 0: a silent voice (empty clip, or no AL source left)
        bool loop = false;
        // Whether pause or pitch is keeping the voice still; update() compares against it, so AL
        // is told only of changes.
        bool held = false;
    };
    std::unordered_map<Voice, V> voices;
    // Sources given back by stop(), halted and with no buffer attached. take_source() uses these
    // up before it asks AL for more.
    std::vector<ALuint> spare;
    Voice next = 1;
    bool warned_sources = false;

    ALuint buffer_for(const std::shared_ptr<AudioClip>& clip) {
        auto it = buffers.find(clip.get());
        if (it != buffers.end()) return it->second.id;
        ALuint id = 0;
        // Clears any error left by an earlier call, so the checks below speak only for this
        // buffer.
        alGetError();
        alGenBuffers(1, &id);
        if (alGetError() != AL_NO_ERROR) return 0;
        ALenum format = clip->channels() == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16;
        alBufferData(id, format, clip->pcm().data(), static_cast<ALsizei>(clip->pcm().size() * sizeof(std::int16_t)),
                     clip->frequency());
        if (alGetError() != AL_NO_ERROR) {
            alDeleteBuffers(1, &id);
            log::warn("audio: OpenAL refused the samples of clip \"{}\"", clip->name());
            return 0;
        }
        buffers[clip.get()] = Buffer{clip, id};
        return id;
    }

    ALuint take_source() {
        if (!spare.empty()) {
            ALuint s = spare.back();
            spare.pop_back();
            return s;
        }
        ALuint s = 0;
        alGetError();
        alGenSources(1, &s);
        if (alGetError() != AL_NO_ERROR) {
            if (!warned_sources) log::warn("audio: OpenAL has no more sources; further sounds are silent");
            warned_sources = true;
            return 0;
        }
        return s;
    }

    static void apply(ALuint s, const VoiceParams& p) {
        alSourcef(s, AL_GAIN, p.gain < 0 ? 0.0f : p.gain);
        // AL wants a pitch above 0, so at 0 or below the source keeps its last pitch and play() or
        // update() holds it instead.
        if (p.pitch > 0) alSourcef(s, AL_PITCH, p.pitch);
        alSourcei(s, AL_LOOPING, p.loop ? AL_TRUE : AL_FALSE);
        // Listener space is left-handed with +z ahead; AL looks down -z.
        alSource3f(s, AL_POSITION, p.direction.x, p.direction.y, -p.direction.z);
    }
};

std::unique_ptr<OpenALBackend> OpenALBackend::open(std::string* why) {
    auto impl = std::make_unique<Impl>();
    impl->device = alcOpenDevice(nullptr);
    if (!impl->device) {
        if (why) *why = "no audio device could be opened";
        return nullptr;
    }
    impl->context = alcCreateContext(impl->device, nullptr);
    if (!impl->context || !alcMakeContextCurrent(impl->context)) {
        if (why) *why = "the audio device gave no context";
        if (impl->context) alcDestroyContext(impl->context);
        alcCloseDevice(impl->device);
        return nullptr;
    }
    if (const ALCchar* n = alcGetString(impl->device, ALC_DEVICE_SPECIFIER)) impl->device_name = n;
    // Attenuation is computed by the audio system (its roll-off modes); AL only pans.
    alDistanceModel(AL_NONE);
    alListener3f(AL_POSITION, 0, 0, 0);
    alListenerf(AL_GAIN, 1.0f);
    return std::unique_ptr<OpenALBackend>(new OpenALBackend(std::move(impl)));
}

OpenALBackend::OpenALBackend(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

OpenALBackend::~OpenALBackend() {
    // The deletions need a current context, and sources go before buffers because AL will not
    // delete a buffer still attached to a source. The context is then released before it is
    // destroyed, and the device closes last.
    alcMakeContextCurrent(impl_->context);
    for (auto& [v, s] : impl_->voices)
        if (s.source) {
            alSourceStop(s.source);
            alDeleteSources(1, &s.source);
        }
    for (ALuint s : impl_->spare) alDeleteSources(1, &s);
    for (auto& [c, b] : impl_->buffers) alDeleteBuffers(1, &b.id);
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(impl_->context);
    alcCloseDevice(impl_->device);
}

const std::string& OpenALBackend::device_name() const { return impl_->device_name; }

std::size_t OpenALBackend::buffers() const { return impl_->buffers.size(); }

AudioBackend::Voice OpenALBackend::play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float offset) {
    Voice id = impl_->next++;
    Impl::V v;
    v.loop = p.loop;
    if (clip && !clip->pcm().empty()) {
        ALuint buffer = impl_->buffer_for(clip);
        if (buffer) v.source = impl_->take_source();
        if (v.source) {
            alSourcei(v.source, AL_BUFFER, static_cast<ALint>(buffer));
            alSourcei(v.source, AL_SOURCE_RELATIVE, AL_TRUE);
            Impl::apply(v.source, p);
            // Set before the source starts, so the first sound heard is already at the offset.
            if (offset > 0) alSourcef(v.source, AL_SEC_OFFSET, offset);
            v.held = p.paused || p.pitch <= 0;
            // A held voice stays in its initial state until released.
            if (!v.held) alSourcePlay(v.source);
        }
    }
    impl_->voices[id] = v;
    return id;
}

void OpenALBackend::stop(Voice id) {
    auto it = impl_->voices.find(id);
    if (it == impl_->voices.end()) return;
    if (ALuint s = it->second.source) {
        alSourceStop(s);
        alSourcei(s, AL_BUFFER, 0);
        impl_->spare.push_back(s);
    }
    impl_->voices.erase(it);
}

void OpenALBackend::update(Voice id, const VoiceParams& p) {
    auto it = impl_->voices.find(id);
    if (it == impl_->voices.end()) return;
    Impl::V& v = it->second;
    // Kept for silent voices too, since playing() answers with it when there is no source.
    v.loop = p.loop;
    if (!v.source) return;
    Impl::apply(v.source, p);
    // Pause and pitch count as one hold: a paused voice whose pitch drops from 1 to 0 stays held
    // and needs no AL call, and it goes on only when both allow it.
    bool hold = p.paused || p.pitch <= 0;
    if (hold == v.held) return;
    v.held = hold;
    ALint state = AL_STOPPED;
    // The state is asked for because alSourcePlay on a stopped source would start it from the
    // beginning: a voice that ran out stays ended when its hold is lifted.
    alGetSourcei(v.source, AL_SOURCE_STATE, &state);
    if (hold && state == AL_PLAYING)
        alSourcePause(v.source);
    else if (!hold && (state == AL_PAUSED || state == AL_INITIAL))
        alSourcePlay(v.source);
}

float OpenALBackend::offset(Voice id) const {
    auto it = impl_->voices.find(id);
    if (it == impl_->voices.end() || !it->second.source) return 0.0f;
    ALfloat s = 0;
    alGetSourcef(it->second.source, AL_SEC_OFFSET, &s);
    return s;
}

void OpenALBackend::seek(Voice id, float seconds) {
    auto it = impl_->voices.find(id);
    if (it == impl_->voices.end() || !it->second.source) return;
    alSourcef(it->second.source, AL_SEC_OFFSET, seconds < 0 ? 0.0f : seconds);
}

bool OpenALBackend::playing(Voice id) const {
    auto it = impl_->voices.find(id);
    if (it == impl_->voices.end()) return false;
    if (!it->second.source) return it->second.loop;  // silence: over at once unless it loops
    ALint state = AL_STOPPED;
    alGetSourcei(it->second.source, AL_SOURCE_STATE, &state);
    // Paused and not yet started sources count as playing, so a held voice is not taken for one
    // that has ended.
    return state != AL_STOPPED;
}

namespace {

struct Opened {
    std::unique_ptr<OpenALBackend> al;
    std::string why;
};

Opened open_device() {
    Opened o;
    o.al = OpenALBackend::open(&o.why);
    return o;
}

std::mutex g_prefetch_mutex;
std::future<Opened> g_prefetch;

std::optional<Opened> take_prefetched() {
    std::future<Opened> f;
    {
        std::lock_guard lock(g_prefetch_mutex);
        // Moving the future out leaves g_prefetch invalid, so only one caller gets the result, and
        // the wait in get() happens without the lock.
        f = std::move(g_prefetch);
    }
    if (!f.valid()) return std::nullopt;
    return f.get();
}

}  // namespace

void prefetch_audio() {
    std::lock_guard lock(g_prefetch_mutex);
    if (g_prefetch.valid()) return;
    try {
        // launch::async insists on a thread; left to choose, the library could put the work off
        // until get().
        g_prefetch = std::async(std::launch::async, open_device);
    } catch (const std::system_error&) {
        // No thread to be had: the device opens when the world asks for it.
    }
}

// Waits for an opening still under way; the discarded result then closes its device in the
// destructor.
void drop_prefetched_audio() { take_prefetched(); }

bool audio_prefetched() {
    std::lock_guard lock(g_prefetch_mutex);
    return g_prefetch.valid();
}

std::unique_ptr<AudioBackend> open_openal_output(std::string* device, std::string* why) {
    std::optional<Opened> opened = take_prefetched();
    // Only when nothing was prefetched: a prefetch that failed also holds a value, so its reason
    // is reported without a second try.
    if (!opened) opened = open_device();
    if (auto al = std::move(opened->al)) {
        if (device) *device = al->device_name();
        return al;
    }
    if (why) *why = std::move(opened->why);
    return nullptr;
}

}  // namespace engine
