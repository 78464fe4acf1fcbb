#pragma once
// Surface looks: colour, main texture with offset and scale, emission, named float properties and
// the blend mode. Renderers share a material until a script asks for its own copy.
#include "engine/core/mathf.h"
#include "engine/reflect/codec.h"
#include "engine/render/texture.h"

#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

enum class BlendMode { opaque, transparent, additive };

class Material {
public:
    std::string name;
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    std::shared_ptr<Texture> texture;  // main texture ("_MainTex"); none draws the plain colour
    Color emission{0.0f, 0.0f, 0.0f, 1.0f};
    Vec2 texture_offset{0.0f, 0.0f};
    Vec2 texture_scale{1.0f, 1.0f};
    // Shader properties by name. "_Glossiness" (0..1) sets the highlight; "_Multi" scales the whole
    // colour (lightning flicker); the rest are kept for the scripts that read them back.
    std::map<std::string, float, std::less<>> floats;
    BlendMode blend = BlendMode::opaque;
    // Lit by lights, ambient and lightmaps; false draws colour x texture + emission as it is.
    bool lit = true;

    float get_float(std::string_view property, float fallback = 0.0f) const;
    void set_float(std::string_view property, float value);
    bool has_float(std::string_view property) const { return floats.find(property) != floats.end(); }
    // "_Color" (also "_TintColor") is `color`, "_EmissionColor" is `emission`.
    Color get_color(std::string_view property = "_Color") const;
    void set_color(std::string_view property, const Color& c);
    void set_color(const Color& c) { color = c; }
    // "_MainTex" (or empty) is the main texture; other names only store their values.
    Vec2 get_texture_offset(std::string_view property = "_MainTex") const;
    void set_texture_offset(std::string_view property, Vec2 offset);
    Vec2 get_texture_scale(std::string_view property = "_MainTex") const;
    void set_texture_scale(std::string_view property, Vec2 scale);
    std::shared_ptr<Texture> get_texture(std::string_view property = "_MainTex") const;
    void set_texture(std::string_view property, std::shared_ptr<Texture> t);

    // Material files: assets/materials/NAME.json holding the same record as an inline material.
    // Renderers naming the same file share one Material.
    static std::shared_ptr<Material> load(const std::filesystem::path& assets, std::string_view name, std::string* error);
    // Fills from a record {"color", "texture", "emission", "texture_offset", "texture_scale",
    // "floats", "blend": "opaque"|"transparent"|"additive", "lit"}.
    bool read(const Json& j, LoadContext& ctx);

private:
    struct Extra {
        Vec2 offset{0.0f}, scale{1.0f};
        std::shared_ptr<Texture> texture;
    };
    std::map<std::string, Extra, std::less<>> extra_textures_;
    std::map<std::string, Color, std::less<>> extra_colors_;
};

// Scene data: an inline record, or the name of a material file (shared), or null.
template <> struct Codec<std::shared_ptr<Material>> {
    static bool load(std::shared_ptr<Material>& out, const Json& j, LoadContext& ctx);
};
template <> struct Codec<BlendMode> {
    static bool load(BlendMode& out, const Json& j, LoadContext& ctx);
};

}  // namespace engine
