#pragma once
// Triangle meshes: the built-in primitives and Wavefront OBJ files under assets, and axis-aligned
// bounds.
#include "engine/core/mathf.h"
#include "engine/reflect/codec.h"

#include <glm/mat4x4.hpp>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace engine {

namespace detail {
std::uint64_t next_asset_version();  // texture.cpp
// The last version handed out: while it stands, no mesh or texture changed.
std::uint64_t asset_versions();
}  // namespace detail

// An axis-aligned box.
struct Bounds {
    Vec3 min{0.0f};
    Vec3 max{0.0f};

    Vec3 center() const { return (min + max) * 0.5f; }
    Vec3 extents() const { return (max - min) * 0.5f; }
    Vec3 size() const { return max - min; }
    bool contains(const Vec3& p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y && p.z >= min.z && p.z <= max.z;
    }
    bool intersects(const Bounds& o) const {
        return min.x <= o.max.x && o.min.x <= max.x && min.y <= o.max.y && o.min.y <= max.y && min.z <= o.max.z &&
               o.min.z <= max.z;
    }
    void encapsulate(const Vec3& p) {
        min = glm::min(min, p);
        max = glm::max(max, p);
    }
    float sqr_distance(const Vec3& p) const {
        Vec3 d = glm::max(glm::max(min - p, p - max), Vec3(0.0f));
        return glm::dot(d, d);
    }
    // The box around this one carried through a matrix.
    Bounds transformed(const glm::mat4& m) const;
};

class Mesh {
public:
    std::string name;
    std::vector<Vec3> positions;
    std::vector<Vec3> normals;   // one per position
    std::vector<Vec2> uvs;       // one per position
    std::vector<std::uint32_t> indices;  // triangles

    const Bounds& bounds() const { return bounds_; }
    // After editing the arrays: refreshes the bounds and tells backends to upload again.
    void changed();
    std::uint64_t version() const { return version_; }
    // Fills missing normals with face normals and missing uvs with zero.
    void complete();

    // "box" (1 m cube), "plane" (10 m square facing +Y), "quad" (1 m square facing -Z), "sphere"
    // (1 m across), "capsule" (2 m tall, 0.5 m radius) and "cylinder" (the same size); shared.
    static std::shared_ptr<Mesh> primitive(std::string_view name);
    static bool is_primitive(std::string_view name);
    // Triangles and polygons (fanned), with v/vt/vn in any combination; nullptr and `error` on failure.
    static std::shared_ptr<Mesh> parse_obj(std::string_view text, std::string name, std::string* error);
    // A primitive name, or an OBJ path relative to `assets` (cached by path).
    static std::shared_ptr<Mesh> find(const std::filesystem::path& assets, std::string_view name_or_path,
                                      std::string* error);

private:
    Bounds bounds_;
    std::uint64_t version_ = detail::next_asset_version();
};

// Reads, on threads of its own, the OBJ files a scene's text names ("....obj" strings), while the
// scene is still being parsed: its loader then finds them in the cache. They are held until this
// goes. Only the cache sees the difference: a file that does not read is simply not there, and the
// loader then reads it and reports it as always.
class MeshWarmup {
public:
    MeshWarmup(std::filesystem::path assets, std::string_view scene_text);
    ~MeshWarmup();  // finishes first
    MeshWarmup(const MeshWarmup&) = delete;
    MeshWarmup& operator=(const MeshWarmup&) = delete;
    // Returns once every named file was read (or failed to).
    void finish();
    // The paths it reads, in the order the text names them first (tests).
    const std::vector<std::string>& names() const { return names_; }

private:
    void work();
    std::filesystem::path assets_;
    std::vector<std::string> names_;
    std::vector<std::shared_ptr<Mesh>> meshes_;  // one slot per name
    std::atomic<std::size_t> next_{0};
    std::vector<std::thread> threads_;
};

// Scene data: a primitive name or an OBJ path under assets.
template <> struct Codec<std::shared_ptr<Mesh>> {
    static bool load(std::shared_ptr<Mesh>& out, const Json& j, LoadContext& ctx);
};

}  // namespace engine
