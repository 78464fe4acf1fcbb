/*
 * Registers the renderer components with their scene fields and tracks whether a renderer draws
 * with a shared material or its own. The material starts out shared; the first material_instance()
 * puts a copy in its place, and set_shared_material() goes back to sharing. Enabling and disabling
 * enters the renderer in the world's RenderSystem and takes it out again, when the world has one.
 */
#include "engine/render/renderer.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/render_system.h"

namespace engine {

std::uint64_t detail::mesh_assignments = 0;

ENGINE_COMPONENT(Renderer, Component, [](auto& t) {
    t.field("cast_shadows", &Renderer::cast_shadows)
        .field("receive_shadows", &Renderer::receive_shadows)
        .field("lightmap_index", &Renderer::lightmap_index)
        .field("lightmap_scale_offset", &Renderer::lightmap_scale_offset);
    // Loaded by a function rather than straight into the member, so that own_ is reset together
    // with material_.
    t.info().fields["material"] = FieldInfo{"material", &Renderer::load_material};
});
ENGINE_COMPONENT(MeshRenderer, Renderer, [](auto& t) { t.field("mesh", &MeshRenderer::mesh); });
ENGINE_COMPONENT(SkinnedMeshRenderer, MeshRenderer, nullptr);

bool Renderer::load_material(void* self, const Json& j, LoadContext& ctx) {
    // The void pointer is taken back to Component first, then down to Renderer.
    auto* r = static_cast<Renderer*>(static_cast<Component*>(self));
    std::shared_ptr<Material> m;
    // On failure the renderer keeps the material it had.
    if (!Codec<std::shared_ptr<Material>>::load(m, j, ctx)) return false;
    r->set_shared_material(std::move(m));
    return true;
}

const std::shared_ptr<Material>& Renderer::material_instance() {
    if (!own_) {
        auto copy = material_ ? std::make_shared<Material>(*material_) : std::make_shared<Material>();
        if (!copy->name.empty()) copy->name += " (Instance)";
        material_ = std::move(copy);
        own_ = true;
    }
    return material_;
}

Material& Renderer::material() { return *material_instance(); }

void Renderer::set_material(std::shared_ptr<Material> m) {
    // Null becomes a fresh material, because material() dereferences material_ without a check
    // once own_ is set.
    material_ = m ? std::move(m) : std::make_shared<Material>();
    own_ = true;
}

void Renderer::set_shared_material(std::shared_ptr<Material> m) {
    material_ = std::move(m);
    own_ = false;
}

void Renderer::on_enable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->add(*this);
}

void Renderer::on_disable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->remove(*this);
}

Bounds MeshRenderer::bounds() const {
    if (!mesh) {
        Vec3 p = transform().position();
        return Bounds{p, p};
    }
    return mesh->bounds().transformed(transform().local_to_world());
}

}  // namespace engine
