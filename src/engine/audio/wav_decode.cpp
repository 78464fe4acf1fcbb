/*
 * Loads a WAV file through SDL and delivers it as 16-bit samples in one or two channels. SDL
 * reports whether the data needs converting; it is then either copied as it is or converted in a
 * work buffer. The outputs are written only once nothing can fail any more, so on failure the
 * caller's samples, channel count and rate are unchanged.
 */
#include "engine/audio/wav_decode.h"

#include <SDL.h>

#include <cstring>

namespace engine {

bool decode_wav_file(const std::string& path, int& channels_out, int& frequency, std::vector<std::int16_t>& pcm,
                     std::string& why) {
    SDL_AudioSpec wav{};
    Uint8* raw = nullptr;
    Uint32 raw_len = 0;
    if (!SDL_LoadWAV(path.c_str(), &wav, &raw, &raw_len)) {
        why = std::string("unreadable WAV (") + SDL_GetError() + ")";
        return false;
    }

    // More than two channels are converted to stereo. The rate is the same on both sides of the
    // conversion, so nothing is resampled.
    int channels = wav.channels >= 2 ? 2 : 1;
    SDL_AudioCVT cvt;
    int need = SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS,
                                 static_cast<Uint8>(channels), wav.freq);
    if (need < 0) {
        SDL_FreeWAV(raw);
        why = std::string("unsupported sample format (") + SDL_GetError() + ")";
        return false;
    }
    if (need == 0) {
        // Already the layout wanted: one copy straight from the file's buffer.
        std::size_t frames = raw_len / (sizeof(std::int16_t) * channels);
        const auto* first = reinterpret_cast<const std::int16_t*>(raw);
        pcm.assign(first, first + frames * channels);
        SDL_FreeWAV(raw);
    } else {
        // SDL converts in place and may need more room than the input takes, hence len_mult.
        std::vector<Uint8> work(static_cast<std::size_t>(raw_len) * cvt.len_mult);
        std::memcpy(work.data(), raw, raw_len);
        SDL_FreeWAV(raw);
        cvt.buf = work.data();
        cvt.len = static_cast<int>(raw_len);
        if (SDL_ConvertAudio(&cvt) < 0) {
            why = std::string("conversion failed (") + SDL_GetError() + ")";
            return false;
        }
        // len_cvt is the size in bytes after conversion: 1000 bytes of 8-bit stereo become 2000,
        // which is 500 frames or 1000 samples.
        std::size_t frames = static_cast<std::size_t>(cvt.len_cvt) / (sizeof(std::int16_t) * channels);
        pcm.resize(frames * channels);
        std::memcpy(pcm.data(), work.data(), pcm.size() * sizeof(std::int16_t));
    }
    channels_out = channels;
    frequency = wav.freq;
    return true;
}

}  // namespace engine
