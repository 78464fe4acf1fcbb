#pragma once
// Things drawn in the 3D scene: a mesh with a material. Renderers also tell the behaviours of
// their object when they come into and go out of view of any enabled camera.
#include "engine/core/component.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"

#include <memory>

namespace engine {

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
    std::shared_ptr<Mesh> mesh;  // nullptr draws nothing

    void set_mesh(std::shared_ptr<Mesh> m) { mesh = std::move(m); }
    Bounds bounds() const override;
};

// Drawn in its bind pose: the scene's skinned meshes (arms, props) show without skinning.
class SkinnedMeshRenderer : public MeshRenderer {};

}  // namespace engine
