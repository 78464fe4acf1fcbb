#pragma once
// Shared by the content generators: a seeded random source, and writers for WAV, PNG and text files
// that only touch a file when its bytes change (a rebuild leaves unchanged content alone).
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace content {

// xorshift64*: the same numbers on every machine and library, unlike std:: distributions.
class Rng {
public:
    explicit Rng(std::uint64_t seed) : s_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) { next(); }
    std::uint64_t next() {
        s_ ^= s_ >> 12;
        s_ ^= s_ << 25;
        s_ ^= s_ >> 27;
        return s_ * 0x2545F4914F6CDD1Dull;
    }
    double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    double bipolar() { return uniform() * 2.0 - 1.0; }
    int below(int n) { return static_cast<int>(uniform() * n); }

private:
    std::uint64_t s_;
};

// A stable seed from a name, so each piece of content has its own fixed stream.
std::uint64_t seed_of(const std::string& name);

bool write_if_changed(const std::filesystem::path& file, const std::string& bytes);
// Mono 16-bit PCM; samples in -1..1.
std::string wav_bytes(const std::vector<float>& samples, int rate);
// RGBA8, top row first.
std::string png_bytes(int width, int height, const std::vector<std::uint8_t>& rgba);

// The figures' pictures (textures/figures/doctor, textures/figures/demon) are bands stacked from v 0
// (the bottom of the picture) up, each running the whole width and repeating across it, so a part
// wrapped once round (a coat, a sleeve, a head) meets itself at its seam. The meshes map a part's
// turn to u and its length to v within its band.
struct Band {
    double v0, v1;
};
namespace doctor_atlas {
inline constexpr int kSize = 512;
inline constexpr Band kCoat{0.0, 0.375}, kSleeve{0.375, 0.5}, kFace{0.5, 0.6875}, kSkin{0.6875, 0.78125},
    kHair{0.78125, 0.875}, kTrousers{0.875, 0.9375}, kShoes{0.9375, 1.0};
}  // namespace doctor_atlas
namespace demon_atlas {
inline constexpr int kSize = 256;
inline constexpr Band kBody{0.0, 0.5}, kLimb{0.5, 0.75}, kHead{0.75, 1.0};
}  // namespace demon_atlas

int make_sounds(const std::filesystem::path& out);
int make_textures(const std::filesystem::path& out);
int make_meshes(const std::filesystem::path& out);

}  // namespace content
