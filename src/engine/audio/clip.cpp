#include "engine/audio/clip.h"

#include "engine/core/asset_roots.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/reflect/codec.h"

#include <SDL.h>

#include <cstdlib>
#include <cstring>
#include <map>

namespace engine {

namespace {

std::filesystem::path assets_dir() {
    if (World* w = World::current()) return w->assets();
    if (const char* e = std::getenv("CANDLELIGHT_ASSETS")) return std::filesystem::path(e);
    return std::filesystem::path(CANDLELIGHT_SOURCE_ASSETS);
}

std::filesystem::path resolve(std::string_view text) {
    std::filesystem::path rel(text);
    std::filesystem::path p = find_asset(assets_dir(), rel.is_relative() ? "audio" / rel : rel);
    std::error_code ec;
    if (!rel.has_extension() && !std::filesystem::exists(p, ec)) {
        rel += ".wav";
        p = find_asset(assets_dir(), rel.is_relative() ? "audio" / rel : rel);
    }
    return p.lexically_normal();
}

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> c;
    return c;
}

// Scene fields holding clips load through the audio layer.
const bool clip_hook_installed = [] {
    clip_loader() = [](std::string_view path) { return AudioClip::load(path); };
    return true;
}();

}  // namespace

std::shared_ptr<AudioClip> AudioClip::load(std::string_view text) {
    std::filesystem::path file = resolve(text);
    auto& c = cache();
    if (auto it = c.find(file.string()); it != c.end()) return it->second;

    auto clip = std::make_shared<AudioClip>();
    clip->name_ = file.stem().string();
    clip->path_ = file;
    auto fail = [&](const std::string& why) {
        log::warn("audio: clip \"{}\" plays as silence: {}", std::string(text), why);
        clip->frequency_ = 44100;
        c[file.string()] = clip;
        return clip;
    };

    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return fail("no file " + file.string());

    SDL_AudioSpec wav{};
    Uint8* raw = nullptr;
    Uint32 raw_len = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &raw, &raw_len))
        return fail(std::string("unreadable WAV (") + SDL_GetError() + ")");

    // Everything becomes signed 16-bit, mono or stereo, at the file's rate: the one layout the
    // OpenAL buffers take directly.
    int channels = wav.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    int need = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS,
                                 static_cast<Uint8>(channels), wav.freq);
    if (need < 0) {
        SDL_FreeWAV(raw);
        return fail(std::string("unsupported sample format (") + SDL_GetError() + ")");
    }
    std::vector<Uint8> work(static_cast<std::size_t>(raw_len) * (need ? cvt.len_mult : 1));
    std::memcpy(work.data(), raw, raw_len);
    SDL_FreeWAV(raw);
    std::size_t bytes = raw_len;
    if (need) {
        cvt.buf = work.data();
        cvt.len = static_cast<int>(raw_len);
        if (SDL_ConvertAudio(&cvt) < 0) return fail(std::string("conversion failed (") + SDL_GetError() + ")");
        bytes = static_cast<std::size_t>(cvt.len_cvt);
    }
    std::size_t frames = bytes / (sizeof(std::int16_t) * channels);
    clip->pcm_.resize(frames * channels);
    std::memcpy(clip->pcm_.data(), work.data(), clip->pcm_.size() * sizeof(std::int16_t));
    clip->channels_ = channels;
    clip->frequency_ = wav.freq;
    clip->loaded_ = true;
    c[file.string()] = clip;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::from_pcm(std::string name, int channels, int frequency,
                                               std::vector<std::int16_t> pcm) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->channels_ = channels >= 2 ? 2 : 1;
    clip->frequency_ = frequency > 0 ? frequency : 44100;
    clip->pcm_ = std::move(pcm);
    clip->pcm_.resize(clip->pcm_.size() - clip->pcm_.size() % clip->channels_);
    clip->loaded_ = true;
    return clip;
}

std::shared_ptr<AudioClip> AudioClip::silent(std::string name) {
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = std::move(name);
    clip->frequency_ = 44100;
    return clip;
}

void AudioClip::clear_cache() { cache().clear(); }

}  // namespace engine
