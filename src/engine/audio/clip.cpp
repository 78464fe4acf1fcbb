#include "engine/audio/clip.h"

#include "engine/core/asset_roots.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/platform/desktop.h"
#include "engine/reflect/codec.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>

namespace engine {

namespace {

std::filesystem::path assets_dir() {
    if (World* w = World::current()) return w->assets();
    if (const char* e = std::getenv("CANDLELIGHT_ASSETS")) return std::filesystem::path(e);
    return std::filesystem::path(CANDLELIGHT_SOURCE_ASSETS);
}

// find_asset, also saying whether what it found is there: a name without an extension is looked
// for again with one, and the first look need not be made twice. The generated root is asked for
// at most once.
std::filesystem::path locate(const std::filesystem::path& assets, const std::filesystem::path& relative,
                             std::optional<std::filesystem::path>& gen, bool& there) {
    std::error_code ec;
    if (relative.is_absolute()) {
        there = std::filesystem::exists(relative, ec);
        return relative;
    }
    std::filesystem::path first = assets / relative;
    there = true;
    if (std::filesystem::exists(first, ec)) return first;
    if (!gen) gen = generated_assets();
    if (!gen->empty()) {
        std::filesystem::path second = *gen / relative;
        if (std::filesystem::exists(second, ec)) return second;
    }
    there = false;
    return first;
}

std::filesystem::path resolve(const std::filesystem::path& assets, std::string_view text) {
    std::filesystem::path rel(text);
    std::optional<std::filesystem::path> gen;
    bool there = false;
    std::filesystem::path p = locate(assets, rel.is_relative() ? "audio" / rel : rel, gen, there);
    if (!rel.has_extension() && !there) {
        rel += ".wav";
        p = locate(assets, rel.is_relative() ? "audio" / rel : rel, gen, there);
    }
    return p.lexically_normal();
}

std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& cache() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> c;
    return c;
}

std::uint32_t le32(const unsigned char* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<std::uint32_t>(p[3]) << 24; }
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

// Clips found on disk, by the assets root and the name they were asked by: asked again (every
// footstep set, every door), they are found without looking on disk.
std::map<std::string, std::shared_ptr<AudioClip>, std::less<>>& by_name() {
    static std::map<std::string, std::shared_ptr<AudioClip>, std::less<>> c;
    return c;
}

// The two caches, for loads and the preloads of a scene load's warm-up.
std::mutex& cache_mutex() {
    static std::mutex m;
    return m;
}

std::string name_key(const std::filesystem::path& assets, std::string_view text) {
    std::string key = assets.string();
    key += '\0';
    key += text;
    return key;
}

}  // namespace

// A RIFF WAVE file of 16-bit PCM, mono or stereo, whose data chunk lies whole in the file: what
// decoding would give is known from the header alone. Anything else is decoded at once.
bool AudioClip::probe_plain_wav(const std::filesystem::path& file, AudioClip& clip) {
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return false;
    unsigned char head[4096];
    std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fseek(f, 0, SEEK_END);
    long size = std::ftell(f);
    std::fclose(f);
    if (got < 12 || size < 0 || std::memcmp(head, "RIFF", 4) != 0 || std::memcmp(head + 8, "WAVE", 4) != 0) return false;
    int channels = 0, rate = 0, block = 0;
    bool fmt = false;
    for (std::size_t at = 12; at + 8 <= got;) {
        std::uint32_t len = le32(head + at + 4);
        const unsigned char* body = head + at + 8;
        if (std::memcmp(head + at, "fmt ", 4) == 0) {
            if (fmt || len < 16 || at + 8 + 16 > got) return false;
            int tag = le16(body), bits = le16(body + 14);
            channels = le16(body + 2);
            rate = static_cast<int>(le32(body + 4));
            block = le16(body + 12);
            if (tag != 1 || bits != 16 || (channels != 1 && channels != 2) || rate <= 0 || block != 2 * channels)
                return false;
            fmt = true;
        } else if (std::memcmp(head + at, "data", 4) == 0) {
            if (!fmt || static_cast<long>(at + 8) + static_cast<long>(len) > size) return false;
            clip.channels_ = channels;
            clip.frequency_ = rate;
            clip.frames_ = static_cast<int>(len / static_cast<std::uint32_t>(block));
            clip.loaded_ = true;
            clip.pending_.store(true, std::memory_order_release);
            return true;
        } else if (std::memcmp(head + at, "LIST", 4) != 0 && std::memcmp(head + at, "fact", 4) != 0) {
            return false;  // a chunk the decoder may treat in its own way
        }
        at += 8 + static_cast<std::size_t>(len) + (len & 1);
    }
    return false;
}

namespace {

// Scene fields holding clips load through the audio layer.
const bool clip_hook_installed = [] {
    clip_loader() = [](std::string_view path) { return AudioClip::load(path); };
    return true;
}();

}  // namespace

std::shared_ptr<AudioClip> AudioClip::load(std::string_view text) {
    const std::filesystem::path assets = assets_dir();
    std::string key = name_key(assets, text);
    std::lock_guard lock(cache_mutex());
    auto& names = by_name();
    if (auto it = names.find(key); it != names.end()) return it->second;
    std::filesystem::path file = resolve(assets, text);
    auto& c = cache();
    if (auto it = c.find(file.string()); it != c.end()) {
        if (it->second->found_) names.emplace(std::move(key), it->second);
        return it->second;
    }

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

    clip->found_ = true;
    if (probe_plain_wav(file, *clip)) {
        c[file.string()] = clip;
        names.emplace(std::move(key), clip);
        return clip;
    }
    std::string why;
    if (!clip->read_file(why)) return fail(why);
    clip->loaded_ = true;
    c[file.string()] = clip;
    names.emplace(std::move(key), clip);
    return clip;
}

void AudioClip::preload(const std::filesystem::path& assets, std::string_view text) {
    std::string key = name_key(assets, text);
    {
        std::lock_guard lock(cache_mutex());
        if (by_name().count(key)) return;
    }
    std::filesystem::path file = resolve(assets, text);
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) return;
    auto clip = std::make_shared<AudioClip>();
    clip->name_ = file.stem().string();
    clip->path_ = file;
    clip->found_ = true;
    if (!probe_plain_wav(file, *clip)) return;
    std::lock_guard lock(cache_mutex());
    auto it = cache().try_emplace(file.string(), clip).first;
    if (it->second->found_) by_name().emplace(std::move(key), it->second);
}

// SDL reads the file, in the desktop module: a run whose clips all have plain headers, or never
// play them, does not load it.
bool AudioClip::read_file(std::string& why) {
    const DesktopApi* desktop_api = desktop();
    if (!desktop_api) {
        why = "no WAV decoder (" + desktop_error() + ")";
        return false;
    }
    int channels = 1, frequency = 0;
    std::vector<std::int16_t> pcm;
    if (!desktop_api->decode_wav(path_.string().c_str(), &channels, &frequency, &pcm, &why)) return false;
    pcm_ = std::move(pcm);
    channels_ = channels;
    frequency_ = frequency;
    return true;
}

void AudioClip::decode() const {
    std::lock_guard lock(decode_mutex_);
    if (!pending_.load(std::memory_order_relaxed)) return;
    auto* self = const_cast<AudioClip*>(this);
    std::string why;
    if (!self->read_file(why)) {
        // The header read but the file no longer does: silence, as an unreadable file plays.
        log::warn("audio: clip \"{}\" plays as silence: {}", name_, why);
        self->pcm_.clear();
        self->loaded_ = false;
    } else if (static_cast<int>(pcm_.size()) / channels_ != frames_) {
        log::warn("audio: clip \"{}\" has {} frames, its header said {}", name_, pcm_.size() / channels_, frames_);
    }
    pending_.store(false, std::memory_order_release);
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

void AudioClip::clear_cache() {
    std::lock_guard lock(cache_mutex());
    cache().clear();
    by_name().clear();
}

}  // namespace engine
