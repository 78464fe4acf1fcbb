#pragma once
// WAV files of any layout SDL reads, for clips whose header is not plain 16-bit PCM (the desktop
// module: the engine asks through platform/desktop.h).
#include <cstdint>
#include <string>
#include <vector>

namespace engine {

// Signed 16-bit, mono or stereo, at the file's rate: the one layout the OpenAL buffers take
// directly. False with the reason when the file cannot be read or converted.
bool decode_wav_file(const std::string& path, int& channels, int& frequency, std::vector<std::int16_t>& pcm,
                     std::string& why);

}  // namespace engine
