#pragma once
// Sound clips: WAV files under assets/audio, decoded once to 16-bit PCM and shared by path.
// A plain 16-bit file is decoded when its samples are first asked for (its length is in its
// header), so a run that only times sounds never reads them.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class AudioClip {
public:
    // A clip by path, relative to the live world's assets/audio (an absolute path is taken as is;
    // ".wav" is tried when the path has no extension). Decoded once and cached by resolved path.
    // A missing or unreadable file logs a warning once and yields a silent clip of length 0.
    static std::shared_ptr<AudioClip> load(std::string_view path);
    // What load(path) would find on disk under `assets`, cached ahead of it on any thread and
    // logging nothing: a clip it cannot take as it is (missing, to be decoded) is left to the load.
    static void preload(const std::filesystem::path& assets, std::string_view path);
    // A clip made in memory from interleaved 16-bit samples (generated sounds, tests); not cached.
    static std::shared_ptr<AudioClip> from_pcm(std::string name, int channels, int frequency,
                                               std::vector<std::int16_t> pcm);
    // Silence of length 0 under this name: what a missing file loads as.
    static std::shared_ptr<AudioClip> silent(std::string name);
    // Forgets every cached clip (tests that rewrite files); clips in use stay valid.
    static void clear_cache();

    // File name without extension, as scene data and logs refer to it.
    const std::string& name() const { return name_; }
    // Seconds at normal pitch.
    float length() const { return frequency_ > 0 ? static_cast<float>(samples()) / frequency_ : 0.0f; }
    int channels() const { return channels_; }
    int frequency() const { return frequency_; }
    // Sample frames (one sample per channel each).
    int samples() const {
        if (pending_.load(std::memory_order_acquire)) return frames_;
        return channels_ > 0 ? static_cast<int>(pcm_.size()) / channels_ : 0;
    }
    // Interleaved signed 16-bit samples.
    const std::vector<std::int16_t>& pcm() const {
        if (pending_.load(std::memory_order_acquire)) decode();
        return pcm_;
    }
    // False for the silent stand-in of a file that could not be read.
    bool loaded() const { return loaded_; }
    const std::filesystem::path& path() const { return path_; }

private:
    // Reads and converts the file into pcm_; false (with the reason) when it cannot.
    bool read_file(std::string& why);
    // Fills in the shape of a plain 16-bit file from its header and leaves the samples for later.
    static bool probe_plain_wav(const std::filesystem::path& file, AudioClip& clip);
    void decode() const;

    std::string name_;
    std::filesystem::path path_;
    int channels_ = 1;
    int frequency_ = 0;
    std::vector<std::int16_t> pcm_;
    bool loaded_ = false;
    bool found_ = false;  // read from a file that was there
    // While set, the samples are still in the file and frames_ is their count from its header.
    mutable std::atomic<bool> pending_{false};
    mutable std::mutex decode_mutex_;
    int frames_ = 0;
};

}  // namespace engine
