/*
 * Keeps a surface's named properties and fills them from JSON. The accessors send built-in names
 * to plain fields and other names to side maps, where reading a name that was never set gives a
 * default and adds no entry. Scene data arrives as a file name or an inline record, and both end
 * in the same read(). A file name goes through a process-wide cache, so its users share one
 * material, while an inline record makes a new one. Errors go to the LoadContext; a file load
 * gathers them into one string, which the codec hands on to the scene's context.
 */
#include "engine/render/material.h"

#include "engine/core/log.h"

#include <fstream>
#include <mutex>

namespace engine {

namespace {
bool is_main(std::string_view p) { return p.empty() || p == "_MainTex"; }

// Loading a material file outside a scene load still needs somewhere to send errors.
class FileContext : public LoadContext {
public:
    // Copies the path but only borrows err, which may be null and must otherwise outlive the
    // context.
    FileContext(const std::filesystem::path& assets, std::string* err) : assets_(assets), err_(err) {}
    Object* resolve(std::string_view) override { return nullptr; }
    void error(std::string message) override {
        ok = false;
        // Errors add up instead of replacing each other: "a" then "b" gives "a; b".
        if (err_) *err_ += (err_->empty() ? "" : "; ") + message;
    }
    const std::filesystem::path& assets() const override { return assets_; }
    bool ok = true;

private:
    std::filesystem::path assets_;
    std::string* err_;
};
}  // namespace

float Material::get_float(std::string_view property, float fallback) const {
    auto it = floats.find(property);
    return it == floats.end() ? fallback : it->second;
}

void Material::set_float(std::string_view property, float value) {
    auto it = floats.find(property);
    // The key string is built only for a new name; the lookup above works on the view because the
    // map's comparator is transparent.
    if (it == floats.end())
        floats.emplace(std::string(property), value);
    else
        it->second = value;
}

Color Material::get_color(std::string_view property) const {
    if (property == "_Color" || property == "_TintColor") return color;
    if (property == "_EmissionColor") return emission;
    auto it = extra_colors_.find(property);
    return it == extra_colors_.end() ? Color(0.0f, 0.0f, 0.0f, 1.0f) : it->second;
}

void Material::set_color(std::string_view property, const Color& c) {
    if (property == "_Color" || property == "_TintColor")
        color = c;
    else if (property == "_EmissionColor")
        emission = c;
    else
        extra_colors_[std::string(property)] = c;
}

Vec2 Material::get_texture_offset(std::string_view property) const {
    if (is_main(property)) return texture_offset;
    auto it = extra_textures_.find(property);
    return it == extra_textures_.end() ? Vec2(0.0f) : it->second.offset;
}

// Setting just the offset of another texture creates its whole entry, with scale 1 and no texture
// until those are set too.
void Material::set_texture_offset(std::string_view property, Vec2 offset) {
    if (is_main(property))
        texture_offset = offset;
    else
        extra_textures_[std::string(property)].offset = offset;
}

Vec2 Material::get_texture_scale(std::string_view property) const {
    if (is_main(property)) return texture_scale;
    auto it = extra_textures_.find(property);
    return it == extra_textures_.end() ? Vec2(1.0f) : it->second.scale;
}

void Material::set_texture_scale(std::string_view property, Vec2 scale) {
    if (is_main(property))
        texture_scale = scale;
    else
        extra_textures_[std::string(property)].scale = scale;
}

std::shared_ptr<Texture> Material::get_texture(std::string_view property) const {
    if (is_main(property)) return texture;
    auto it = extra_textures_.find(property);
    // Null can also mean that the entry exists but only its offset or scale was set.
    return it == extra_textures_.end() ? nullptr : it->second.texture;
}

void Material::set_texture(std::string_view property, std::shared_ptr<Texture> t) {
    if (is_main(property))
        texture = std::move(t);
    else
        extra_textures_[std::string(property)].texture = std::move(t);
}

// Keys absent from the record keep their present values. A bad key doesn't stop the loop, so one
// pass reports every problem, but the good keys are already stored by then: after false the
// material may be partly changed.
bool Material::read(const Json& j, LoadContext& ctx) {
    if (!j.is_object()) {
        ctx.error("expected a material record, got " + json_kind(j));
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        const Json& v = it.value();
        // The load stands left of && so that it still runs once ok is false; swapped, the first
        // error would skip all later fields.
        if (k == "name") ok = Codec<std::string>::load(name, v, ctx) && ok;
        else if (k == "color") ok = Codec<Color>::load(color, v, ctx) && ok;
        else if (k == "emission") ok = Codec<Color>::load(emission, v, ctx) && ok;
        else if (k == "texture") ok = Codec<std::shared_ptr<Texture>>::load(texture, v, ctx) && ok;
        else if (k == "texture_offset") ok = Codec<Vec2>::load(texture_offset, v, ctx) && ok;
        else if (k == "texture_scale") ok = Codec<Vec2>::load(texture_scale, v, ctx) && ok;
        else if (k == "blend") ok = Codec<BlendMode>::load(blend, v, ctx) && ok;
        else if (k == "lit") ok = Codec<bool>::load(lit, v, ctx) && ok;
        else if (k == "floats") {
            if (!v.is_object()) {
                ctx.error("material floats: expected an object of numbers, got " + json_kind(v));
                ok = false;
                continue;
            }
            for (auto f = v.begin(); f != v.end(); ++f) {
                float x = 0;
                if (Codec<float>::load(x, f.value(), ctx))
                    set_float(f.key(), x);
                else
                    ok = false;
            }
        } else {
            // An unknown key fails the whole record, so a misspelling such as "colour" is
            // reported.
            ctx.error("unknown material property \"" + k + "\"");
            ok = false;
        }
    }
    return ok;
}

std::shared_ptr<Material> Material::load(const std::filesystem::path& assets, std::string_view name, std::string* error) {
    std::filesystem::path file = assets / "materials" / std::filesystem::path(name);
    // "rock" becomes rock.json, but "rock.v2" already has an extension and is opened as it stands.
    if (!file.has_extension()) file += ".json";
    // Normalised as text, so "a/../rock" and "rock" share one cache entry.
    std::string key = file.lexically_normal().string();
    static std::mutex mutex;
    // Weak pointers: the cache keeps no material alive. Once the last user lets go, the next
    // request reads the file again and overwrites the expired entry.
    static std::map<std::string, std::weak_ptr<Material>> cache;
    // Held until return, so two threads asking for one file can't both build it. The mutex isn't
    // recursive: nothing that read() calls may come back here.
    std::lock_guard lock(mutex);
    if (auto it = cache.find(key); it != cache.end())
        if (auto m = it->second.lock()) return m;
    std::ifstream f(file);
    if (!f) {
        if (error) *error = "cannot read material file " + key;
        return nullptr;
    }
    // The false turns exceptions off; a syntax error gives a discarded value instead.
    Json j = Json::parse(f, nullptr, false);
    if (j.is_discarded()) {
        if (error) *error = "material file " + key + " is not valid JSON";
        return nullptr;
    }
    if (json_deeper_than(j, max_json_depth)) {
        if (error) *error = "material file " + key + " nests deeper than " + std::to_string(max_json_depth) + " levels";
        return nullptr;
    }
    auto m = std::make_shared<Material>();
    // Set before read(), so a "name" key in the file wins over the file's stem.
    m->name = std::filesystem::path(name).stem().string();
    std::string why;
    FileContext ctx(assets, &why);
    if (!m->read(j, ctx)) {
        if (error) *error = key + ": " + why;
        return nullptr;
    }
    // Reached only after a clean read, so failures aren't cached and the next request tries the
    // file again.
    cache[key] = m;
    return m;
}

// The old pointer is dropped first, so any failure leaves out null.
bool Codec<std::shared_ptr<Material>>::load(std::shared_ptr<Material>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    if (j.is_string()) {
        std::string why;
        out = Material::load(ctx.assets(), j.get<std::string>(), &why);
        if (!out) ctx.error(why);
        return out != nullptr;
    }
    // Filled on the side and handed over only when read() succeeds, so a half-read material never
    // gets out.
    auto m = std::make_shared<Material>();
    if (!m->read(j, ctx)) return false;
    out = std::move(m);
    return true;
}

// Names match exactly, case included. On failure out keeps its earlier value.
bool Codec<BlendMode>::load(BlendMode& out, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        std::string s = j.get<std::string>();
        if (s == "opaque") { out = BlendMode::opaque; return true; }
        if (s == "transparent") { out = BlendMode::transparent; return true; }
        if (s == "additive") { out = BlendMode::additive; return true; }
    }
    ctx.error("expected a blend mode (opaque, transparent, additive), got " + json_show(j));
    return false;
}

}  // namespace engine
