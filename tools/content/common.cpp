/*
 * Turns generated samples and pixels into complete WAV and PNG byte strings in memory, and saves
 * such strings to disk. Encoding is kept apart from writing so that the finished bytes can be
 * compared with the file already there before it is touched.
 */
#include "common.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <fstream>
#include <iostream>
#include <iterator>

namespace content {

std::uint64_t seed_of(const std::string& name) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // Unsigned, so a byte above 127 hashes alike whether or not plain char is signed.
    for (unsigned char c : name) {
        h ^= c;
        h *= 1099511628211ull;
    }
    return h;
}

// True means the file now holds these bytes, whether written or already equal; an unreadable or
// absent file is simply written.
bool write_if_changed(const std::filesystem::path& file, const std::string& bytes) {
    std::filesystem::create_directories(file.parent_path());
    {
        std::ifstream in(file, std::ios::binary);
        if (in) {
            std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (old == bytes) return true;
        }
    }
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "content: cannot write " << file << "\n";
        return false;
    }
    return true;
}

namespace {
// Low byte first whatever the host's order: 0x1234 goes out as 34 12.
void put16(std::string& s, std::uint16_t v) {
    s.push_back(static_cast<char>(v & 0xff));
    s.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& s, std::uint32_t v) {
    put16(s, static_cast<std::uint16_t>(v & 0xffff));
    put16(s, static_cast<std::uint16_t>(v >> 16));
}
}  // namespace

std::string wav_bytes(const std::vector<float>& samples, int rate) {
    std::string s;
    std::uint32_t data = static_cast<std::uint32_t>(samples.size() * 2);
    s += "RIFF";
    // Counts what follows this field: 100 samples give 200 data bytes, so 236 here and 244 in the
    // whole string.
    put32(s, 36 + data);
    s += "WAVEfmt ";
    put32(s, 16);
    put16(s, 1);  // PCM
    put16(s, 1);  // mono
    put32(s, static_cast<std::uint32_t>(rate));
    put32(s, static_cast<std::uint32_t>(rate * 2));
    put16(s, 2);
    put16(s, 16);
    s += "data";
    put32(s, data);
    for (float f : samples) {
        // Clamped first, since 1.5 would scale to 49151 and wrap negative in 16 bits.
        float c = std::fmax(-1.0f, std::fmin(1.0f, f));
        put16(s, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lround(c * 32767.0f))));
    }
    return s;
}

std::string png_bytes(int width, int height, const std::vector<std::uint8_t>& rgba) {
    std::string s;
    stbi_write_png_compression_level = 6;
    // The encoder hands its output to the callback, which appends it to s; rows are tightly
    // packed, so rgba needs width * height * 4 bytes.
    stbi_write_png_to_func(
        [](void* ctx, void* data, int size) {
            static_cast<std::string*>(ctx)->append(static_cast<const char*>(data), static_cast<std::size_t>(size));
        },
        &s, width, height, 4, rgba.data(), width * 4);
    return s;
}

}  // namespace content
