/*
 * Finds texture files, shares each loaded texture among those who ask for it, and puts off
 * decoding until the pixels are needed. load() looks for the name as it was asked, then for the
 * resolved path; on a miss it reads just the image header and marks the texture pending. The
 * accessors call decode() while that mark is set. The two caches hold weak pointers, so they keep
 * no texture alive, and g_mutex guards them along with the set of files already warned about.
 */
#include "engine/render/texture.h"

#include "engine/core/asset_roots.h"
#include "engine/core/log.h"
#include "engine/core/world.h"

#include <stb_image.h>

#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>

namespace engine {

namespace {
std::atomic<std::uint64_t> g_asset_versions{0};
}

std::uint64_t detail::next_asset_version() { return ++g_asset_versions; }

std::uint64_t detail::asset_versions() { return g_asset_versions.load(std::memory_order_relaxed); }

namespace {

std::mutex g_mutex;
std::map<std::string, std::weak_ptr<Texture>>& cache() {
    static std::map<std::string, std::weak_ptr<Texture>> c;
    return c;
}
// Hashed: the names share a long prefix (both roots), which every comparison of an ordered map
// would walk.
std::unordered_map<std::string, std::weak_ptr<Texture>>& by_name() {
    static std::unordered_map<std::string, std::weak_ptr<Texture>> c;
    return c;
}
std::set<std::string>& warned() {
    static std::set<std::string> w;
    return w;
}

std::filesystem::path resolve(const std::filesystem::path& assets, std::string_view path) {
    std::filesystem::path rel(path);
    if (rel.is_relative()) rel = "textures" / rel;
    std::filesystem::path p = find_asset(assets, rel);
    if (!rel.has_extension() && !std::filesystem::exists(p)) {
        for (const char* ext : {".png", ".jpg", ".tga"}) {
            std::filesystem::path q = rel;
            q += ext;
            q = find_asset(assets, q);
            if (std::filesystem::exists(q)) return q;
        }
    }
    return p;
}

}  // namespace

std::shared_ptr<Texture> Texture::load(std::string_view path) {
    World* w = World::current();
    return load(w ? w->assets() : std::filesystem::path(CANDLELIGHT_SOURCE_ASSETS), path);
}

std::shared_ptr<Texture> Texture::load(const std::filesystem::path& assets, std::string_view path) {
    // A scene names the same few textures hundreds of times: one still loaded is found again by the
    // name it was asked for, without looking on disk.
    thread_local std::string asked;  // one buffer a thread: no allocation a lookup
    // Both roots are part of the lookup name, so the same path under other roots is a separate
    // entry.
    asked.assign(assets.native());
    asked += '\n';
    asked += generated_assets_text();
    asked += '\n';
    asked += path;
    {
        std::lock_guard lock(g_mutex);
        if (auto it = by_name().find(asked); it != by_name().end())
            if (auto t = it->second.lock()) return t;
    }
    // The disk is searched without holding g_mutex. Another thread may load the same file in that
    // time, which is why the path cache is checked under a new lock before a texture is made.
    std::filesystem::path file = resolve(assets, path);
    std::string key = file.lexically_normal().string();
    std::lock_guard lock(g_mutex);
    if (auto it = cache().find(key); it != cache().end())
        if (auto t = it->second.lock()) {
            // Records this spelling as well, so the next request for it is answered by the first
            // lookup.
            by_name()[asked] = t;
            return t;
        }

    auto tex = std::make_shared<Texture>();
    tex->name_ = std::filesystem::path(path).stem().string();
    // Only the header now: a file that is not an image is known at once, the pixels wait for a use.
    int w = 0, h = 0, n = 0;
    if (stbi_info(key.c_str(), &w, &h, &n)) {
        tex->file_ = key;
        tex->pending_.store(true, std::memory_order_release);
    } else {
        // insert() reports true just the first time, which gives one warning a file until
        // clear_cache().
        if (warned().insert(key).second) log::warn("texture {}: cannot read {} ({})", path, key, stbi_failure_reason());
        tex->width_ = tex->height_ = 1;
        tex->pixels_ = {255, 255, 255, 255};
    }
    cache()[key] = tex;
    by_name()[asked] = tex;
    return tex;
}

void Texture::decode() const {
    std::lock_guard lock(decode_mutex_);
    // Checked again under the lock: several threads may have seen the flag set, and those that
    // waited here must not decode a second time.
    if (!pending_.load(std::memory_order_relaxed)) return;
    auto* self = const_cast<Texture*>(this);
    int w = 0, h = 0, n = 0;
    // Rows top first, as the files store them; the backend flips on upload.
    unsigned char* data = stbi_load(file_.c_str(), &w, &h, &n, 4);
    if (data) {
        self->width_ = w;
        self->height_ = h;
        self->pixels_.assign(data, data + static_cast<std::size_t>(w) * h * 4);
        self->loaded_ = true;
        stbi_image_free(data);
    } else {
        {
            // Lock order is decode_mutex_, then g_mutex. Code holding g_mutex must not call an
            // accessor that may decode, or two threads could block each other.
            std::lock_guard cache_lock(g_mutex);
            if (warned().insert(file_).second)
                log::warn("texture {}: cannot read {} ({})", name_, file_, stbi_failure_reason());
        }
        self->width_ = self->height_ = 1;
        self->pixels_ = {255, 255, 255, 255};
    }
    self->file_.clear();
    // Stored last, with release: a thread whose acquire load in decoded() reads false also sees
    // the size and pixels written above.
    pending_.store(false, std::memory_order_release);
}

std::shared_ptr<Texture> Texture::from_pixels(std::string name, int width, int height, std::vector<std::uint8_t> rgba) {
    auto tex = std::make_shared<Texture>();
    tex->name_ = std::move(name);
    tex->set_pixels(width, height, std::move(rgba));
    return tex;
}

std::shared_ptr<Texture> Texture::solid(std::string name, const Color& c) {
    // Clamped, then rounded to nearest: 0.5 becomes 127.5 and is stored as 128, and 1.7 is stored
    // as 255.
    auto to8 = [](float f) { return static_cast<std::uint8_t>(std::lround(mathf::clamp01(f) * 255.0f)); };
    return from_pixels(std::move(name), 1, 1, {to8(c.x), to8(c.y), to8(c.z), to8(c.w)});
}

// Textures still held stay usable, but the next load() of their path makes a new object instead of
// finding them.
void Texture::clear_cache() {
    std::lock_guard lock(g_mutex);
    cache().clear();
    by_name().clear();
    warned().clear();
}

void Texture::set_pixels(int width, int height, std::vector<std::uint8_t> rgba) {
    // A 2x2 image needs exactly 16 bytes. Anything else is logged and leaves the texture as it
    // was.
    if (width <= 0 || height <= 0 || rgba.size() != static_cast<std::size_t>(width) * height * 4) {
        log::error("texture {}: {}x{} pixels need {} bytes, got {}", name_, width, height,
                   static_cast<long>(width) * height * 4, rgba.size());
        return;
    }
    {
        std::lock_guard lock(decode_mutex_);
        // Cancels a decode still to come, which would otherwise replace these pixels at the first
        // use.
        pending_.store(false, std::memory_order_release);
        file_.clear();
    }
    width_ = width;
    height_ = height;
    pixels_ = std::move(rgba);
    loaded_ = true;
    version_ = detail::next_asset_version();
}

Color Texture::sample(Vec2 uv) const {
    decoded();
    if (width_ <= 0 || height_ <= 0 || pixels_.empty()) return Color(1.0f);
    // Keeps the fractional part, so 1.25 and -0.75 both sample at 0.25.
    float u = uv.x - std::floor(uv.x), v = uv.y - std::floor(uv.y);
    int x = std::min(width_ - 1, static_cast<int>(u * width_));
    // Rows are stored top first, so v is flipped. With 4 rows, v = 0 gives 4, which the min brings
    // back to the bottom row, 3.
    int y = std::min(height_ - 1, static_cast<int>((1.0f - v) * height_));
    const std::uint8_t* p = &pixels_[(static_cast<std::size_t>(y) * width_ + x) * 4];
    return Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f);
}

bool Codec<std::shared_ptr<Texture>>::load(std::shared_ptr<Texture>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    if (!j.is_string()) {
        ctx.error("expected a texture path, got " + json_kind(j));
        return false;
    }
    out = Texture::load(ctx.assets(), j.get<std::string>());
    return true;
}

}  // namespace engine
