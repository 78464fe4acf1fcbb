#pragma once
// Images on the CPU side: PNG/JPG/TGA files under assets/textures, decoded once (stb_image) to RGBA8
// and shared by path. The GL backend uploads them on first use and again when `version` changes.
// A file is decoded when its pixels (or size, or state) are first asked for, not when a scene names
// it: a run without a renderer never pays for the decoding.
#include "engine/core/mathf.h"
#include "engine/reflect/codec.h"

#include <cstdint>
#include <filesystem>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

namespace detail {
// Versions of meshes and textures never repeat, so a backend cache keyed by address notices a new
// asset at a recycled address.
std::uint64_t next_asset_version();
std::uint64_t asset_versions();  // the last one handed out
}  // namespace detail

class Texture {
public:
    // A texture by path, relative to the live world's assets/textures (absolute paths are taken as
    // they are; ".png" is tried when the path has no extension). Cached by resolved path while
    // anyone holds it. A missing or unreadable file logs a warning once and yields a 1x1 white
    // stand-in with loaded() false, so a scene still loads without its art.
    static std::shared_ptr<Texture> load(std::string_view path);
    static std::shared_ptr<Texture> load(const std::filesystem::path& assets, std::string_view path);
    // Made in memory (generated maps, tests); not cached. `rgba` has width*height*4 bytes, top row first.
    static std::shared_ptr<Texture> from_pixels(std::string name, int width, int height, std::vector<std::uint8_t> rgba);
    static std::shared_ptr<Texture> solid(std::string name, const Color& c);
    static void clear_cache();

    // File name without extension: what lightmap sets are sorted by.
    const std::string& name() const { return name_; }
    int width() const { return decoded().width_; }
    int height() const { return decoded().height_; }
    const std::vector<std::uint8_t>& pixels() const { return decoded().pixels_; }
    bool loaded() const { return decoded().loaded_; }
    // Bumped by every change of the pixels.
    std::uint64_t version() const { return decoded().version_; }
    // Nearest texel at uv (0,0 bottom-left), wrapping; white for an empty texture.
    Color sample(Vec2 uv) const;
    void set_pixels(int width, int height, std::vector<std::uint8_t> rgba);

private:
    const Texture& decoded() const {
        if (pending_.load(std::memory_order_acquire)) decode();
        return *this;
    }
    void decode() const;

    std::string name_;
    // The file still to decode; set only between load() and the first use.
    std::string file_;
    mutable std::atomic<bool> pending_{false};
    mutable std::mutex decode_mutex_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint8_t> pixels_;
    bool loaded_ = false;
    std::uint64_t version_ = detail::next_asset_version();
};

// Scene data: a path string (or null for none).
template <> struct Codec<std::shared_ptr<Texture>> {
    static bool load(std::shared_ptr<Texture>& out, const Json& j, LoadContext& ctx);
};

}  // namespace engine
