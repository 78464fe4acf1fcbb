#pragma once
// Sound output through OpenAL Soft: one buffer per clip, one AL source per voice. Gains come
// computed from the audio system (the AL distance model is off); AL only pans, from a direction
// relative to a listener that stays at the origin.
#include "engine/audio/backend.h"

#include <memory>
#include <string>

namespace engine {

class OpenALBackend : public AudioBackend {
public:
    // The default device, or nullptr with the reason in `why`.
    static std::unique_ptr<OpenALBackend> open(std::string* why = nullptr);
    ~OpenALBackend() override;

    std::string_view name() const override { return "openal"; }
    const std::string& device_name() const;
    Voice play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float offset) override;
    void stop(Voice v) override;
    void update(Voice v, const VoiceParams& p) override;
    float offset(Voice v) const override;
    void seek(Voice v, float seconds) override;
    bool playing(Voice v) const override;
    // Buffers held for clips played so far.
    std::size_t buffers() const;

    struct Impl;

private:
    explicit OpenALBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// What open_audio_backend(false) opens: the prefetched device when there is one, else the default
// device; null with the reason in `why`. `device` gets its name.
std::unique_ptr<AudioBackend> open_openal_output(std::string* device = nullptr, std::string* why = nullptr);

// Opening the device takes a while (the sound server, the sound library's configuration): begun
// here on a thread of its own, it overlaps other start-up work. The next open_audio_backend(false)
// waits for it and takes the device; drop_prefetched_audio() closes one nobody took.
void prefetch_audio();
void drop_prefetched_audio();
// True while a prefetched device waits to be taken.
bool audio_prefetched();

}  // namespace engine
