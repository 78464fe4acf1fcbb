#pragma once
// Things drawn in the 3D scene: a mesh with a material. Renderers also tell the behaviours of
// their object when they come into and go out of view of any enabled camera.
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace engine {

namespace detail {
extern std::uint64_t mesh_assignments;
}

// A mesh renderer's mesh: a shared pointer whose every assignment is counted, so that the render
// system can tell at a glance that no renderer was given another mesh since it last looked.
class MeshRef {
public:
    MeshRef() = default;
    MeshRef(std::shared_ptr<Mesh> m) : mesh_(std::move(m)) {}
    MeshRef(std::nullptr_t) {}
    MeshRef(const MeshRef&) = default;
    MeshRef(MeshRef&&) noexcept = default;
    MeshRef& operator=(const MeshRef& o) { return set(o.mesh_); }
    MeshRef& operator=(MeshRef&& o) noexcept { return set(std::move(o.mesh_)); }
    MeshRef& operator=(std::shared_ptr<Mesh> m) { return set(std::move(m)); }
    MeshRef& operator=(std::nullptr_t) { return set(nullptr); }
    void reset() { set(nullptr); }

    Mesh* get() const { return mesh_.get(); }
    Mesh& operator*() const { return *mesh_; }
    Mesh* operator->() const { return mesh_.get(); }
    explicit operator bool() const { return mesh_ != nullptr; }
    operator const std::shared_ptr<Mesh>&() const { return mesh_; }
    const std::shared_ptr<Mesh>& shared() const { return mesh_; }

    friend bool operator==(const MeshRef& a, const MeshRef& b) { return a.mesh_ == b.mesh_; }
    friend bool operator==(const MeshRef& a, const std::shared_ptr<Mesh>& b) { return a.mesh_ == b; }
    friend bool operator==(const MeshRef& a, std::nullptr_t) { return a.mesh_ == nullptr; }

    // Counts every assignment to any mesh renderer's mesh.
    static std::uint64_t assignments() { return detail::mesh_assignments; }

private:
    MeshRef& set(std::shared_ptr<Mesh> m) {
        mesh_ = std::move(m);
        ++detail::mesh_assignments;
        return *this;
    }
    std::shared_ptr<Mesh> mesh_;
};

// Scene data: as a mesh (a primitive name or an OBJ path under assets).
template <> struct Codec<MeshRef> {
    static bool load(MeshRef& out, const Json& j, LoadContext& ctx) {
        std::shared_ptr<Mesh> m;
        bool ok = Codec<std::shared_ptr<Mesh>>::load(m, j, ctx);
        out = std::move(m);
        return ok;
    }
};

class Renderer : public Component {
public:
    bool cast_shadows = true;  // kept for the scene data; nothing casts shadows
    bool receive_shadows = true;
    // Entry of LightmapSettings::lightmaps() for this renderer, -1 for none.
    int lightmap_index = -1;
    // Lightmap uv = mesh uv * xy + zw.
    Vec4 lightmap_scale_offset{1.0f, 1.0f, 0.0f, 0.0f};

    // This renderer's own material: copied from the shared one the first time it is asked for,
    // so changing it leaves every other renderer alone.
    Material& material();
    const std::shared_ptr<Material>& material_instance();
    // What it draws with, without copying (nullptr when none was given: the default white).
    const std::shared_ptr<Material>& shared_material() const { return material_; }
    // Uses `m` as this renderer's own material (no copy is made later).
    void set_material(std::shared_ptr<Material> m);
    // Uses `m` shared: the next material() makes a copy.
    void set_shared_material(std::shared_ptr<Material> m);
    bool has_own_material() const { return own_; }

    // World-space bounds of what it draws.
    virtual Bounds bounds() const = 0;
    // In view of any enabled camera at the last render.
    bool is_visible() const { return visible_; }

    void on_enable() override;
    void on_disable() override;

    // Field loader for "material".
    static bool load_material(void* self, const Json& j, LoadContext& ctx);

private:
    friend class RenderSystem;
    std::shared_ptr<Material> material_;
    bool own_ = false;
    bool visible_ = false;
    int slot_ = -1;  // index in the render system's list while registered
};

class MeshRenderer : public Renderer {
public:
    MeshRef mesh;  // nullptr draws nothing

    void set_mesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }
    Bounds bounds() const override;
};

// Drawn in its bind pose: the scene's skinned meshes (arms, props) show without skinning.
class SkinnedMeshRenderer : public MeshRenderer {};

}  // namespace engine
