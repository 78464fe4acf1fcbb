/*
 * Keeps the process-wide fog, ambient, lightmap and quality state and reads the first three from
 * scene settings. Getters and setters for fog, ambient light and lightmaps first call
 * sync_with_scene(), which on a change of active scene restores the defaults and then applies that
 * scene's "render" and "lightmaps" blocks. Those blocks are parsed through a SettingsContext that
 * gathers errors in a string, and reading goes on past a bad entry. The quality level is separate
 * and does not change with the scene.
 */
#include "engine/render/environment.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/platform/app.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>

namespace engine {

namespace {

struct Env {
    bool fog = false;
    Color fog_color{0.5f, 0.5f, 0.5f, 1.0f};
    float fog_start = 0.0f;
    float fog_end = 300.0f;
    Color ambient{0.2f, 0.2f, 0.2f, 1.0f};
};
Env& env() {
    static Env e;
    return e;
}

struct Lightmaps {
    std::vector<LightmapData> maps;
    std::vector<LightmapSet> sets;
    // Either -1 or a valid index into sets; active_name() and for_renderer() index with it after
    // checking only the sign.
    int active = -1;
};
Lightmaps& lm() {
    static Lightmaps l;
    return l;
}

int g_quality = 5;
// Compared by address only and not dereferenced, so it may outlast the scene it points to.
const void* g_applied_scene = nullptr;

// Errors go to a string: these blocks are read after the scene loader is done.
class SettingsContext : public LoadContext {
public:
    SettingsContext(std::filesystem::path assets, std::string what, std::string* err)
        : assets_(std::move(assets)), what_(std::move(what)), err_(err) {}
    Object* resolve(std::string_view) override { return nullptr; }
    void error(std::string message) override {
        ok = false;
        // Messages are joined with "; ", each led by what was being read, as in: render settings
        // "fgo": unknown key. With a null string only the ok flag records the failure.
        if (err_) *err_ += (err_->empty() ? "" : "; ") + what_ + ": " + message;
    }
    const std::filesystem::path& assets() const override { return assets_; }
    void set_what(std::string w) { what_ = std::move(w); }
    bool ok = true;

private:
    std::filesystem::path assets_;
    std::string what_;
    std::string* err_;
};

// The row index is the quality level, so the order matters to set_level() and describe().
constexpr QualityLevel kLevels[Quality::count] = {
    {"Fastest", 0.50f, 1, 0.25f, false}, {"Fast", 0.67f, 2, 0.50f, false},      {"Simple", 0.75f, 2, 0.50f, true},
    {"Good", 0.75f, 4, 0.75f, true},     {"Beautiful", 1.00f, 6, 1.00f, true}, {"Fantastic", 1.00f, 8, 1.00f, true},
};

// Accepts three forms: a string is a texture path, an object may hold "tint" and "texture", and
// anything else is read as a colour. Whatever is not given keeps the white tint or null texture of
// a fresh sample.
bool read_sample(LightmapSample& out, const Json& j, SettingsContext& ctx) {
    if (j.is_string()) {
        out.texture = Texture::load(ctx.assets(), j.get<std::string>());
        return true;
    }
    if (j.is_object()) {
        bool ok = true;
        // The load stands before "&& ok" so that it runs even after an earlier failure; the other
        // way round, the first error would hide the later ones.
        if (j.contains("tint")) ok = Codec<Color>::load(out.tint, j["tint"], ctx) && ok;
        if (j.contains("texture")) ok = Codec<std::shared_ptr<Texture>>::load(out.texture, j["texture"], ctx) && ok;
        return ok;
    }
    return Codec<Color>::load(out.tint, j, ctx);
}

bool read_set(LightmapSet& set, const Json& j, SettingsContext& ctx) {
    if (!j.is_object()) {
        ctx.error("expected a lightmap set record, got " + json_kind(j));
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const std::string& k = it.key();
        if (k == "name") {
            ok = Codec<std::string>::load(set.name, it.value(), ctx) && ok;
        } else if (k == "tint") {
            ok = Codec<Color>::load(set.tint, it.value(), ctx) && ok;
        } else if (k == "renderers") {
            if (!it.value().is_object()) {
                ctx.error("\"renderers\" must map object ids to colours or textures");
                ok = false;
                continue;
            }
            for (auto r = it.value().begin(); r != it.value().end(); ++r) {
                LightmapSample s;
                ok = read_sample(s, r.value(), ctx) && ok;
                // Stored even when the read failed; the failure shows only in the result.
                set.renderers[r.key()] = s;
            }
        } else if (k == "maps") {
            if (!it.value().is_array()) {
                ctx.error("\"maps\" must be an array of texture paths");
                ok = false;
                continue;
            }
            for (const Json& m : it.value()) {
                LightmapData d;
                if (m.is_object()) {
                    if (m.contains("color")) ok = Codec<std::shared_ptr<Texture>>::load(d.color, m["color"], ctx) && ok;
                    if (m.contains("direction"))
                        ok = Codec<std::shared_ptr<Texture>>::load(d.direction, m["direction"], ctx) && ok;
                } else {
                    ok = Codec<std::shared_ptr<Texture>>::load(d.color, m, ctx) && ok;
                    // A bare path serves as both colour and direction map, sharing one texture.
                    d.direction = d.color;
                }
                set.maps.push_back(d);
            }
        } else {
            ctx.error("unknown key \"" + k + "\"");
            ok = false;
        }
    }
    return ok;
}

}  // namespace

// ---- RenderSettings

void RenderSettings::sync_with_scene() {
    World* w = World::current();
    if (!w) return;
    // A new scene is allocated while the one applied last is still alive, so the address is new.
    Scene* s = w->scenes().active_scene();
    // With no active scene the present values stay in force.
    if (!s || s == g_applied_scene) return;
    // Must be set before the blocks are applied: LightmapSettings::apply() reaches set_sets(),
    // which calls this function again, and without the mark that call would start over and recurse
    // without end.
    g_applied_scene = s;
    // Starting from defaults keeps the last scene's fog or lightmaps from showing through where
    // the new scene leaves a key out.
    env() = Env{};
    lm() = Lightmaps{};
    const Json& settings = s->settings();
    if (!settings.is_object()) return;
    std::string err;
    if (settings.contains("render") && !RenderSettings::apply(settings["render"], &err))
        log::error("scene \"{}\": {}", s->name(), err);
    // The context appends to this string, so render messages left in it would be logged again with
    // the lightmap ones.
    err.clear();
    if (settings.contains("lightmaps") && !LightmapSettings::apply(settings["lightmaps"], w->assets(), &err))
        log::error("scene \"{}\": {}", s->name(), err);
}

bool RenderSettings::fog() { RenderSettings::sync_with_scene(); return env().fog; }
// Setters sync before writing; otherwise the first sync after a scene switch would overwrite the
// value just set.
void RenderSettings::set_fog(bool on) { RenderSettings::sync_with_scene(); env().fog = on; }
Color RenderSettings::fog_color() { RenderSettings::sync_with_scene(); return env().fog_color; }
void RenderSettings::set_fog_color(const Color& c) { RenderSettings::sync_with_scene(); env().fog_color = c; }
float RenderSettings::fog_start() { RenderSettings::sync_with_scene(); return env().fog_start; }
void RenderSettings::set_fog_start(float d) { RenderSettings::sync_with_scene(); env().fog_start = d; }
float RenderSettings::fog_end() { RenderSettings::sync_with_scene(); return env().fog_end; }
void RenderSettings::set_fog_end(float d) { RenderSettings::sync_with_scene(); env().fog_end = d; }
Color RenderSettings::ambient_light() { RenderSettings::sync_with_scene(); return env().ambient; }
void RenderSettings::set_ambient_light(const Color& c) { RenderSettings::sync_with_scene(); env().ambient = c; }

float RenderSettings::fog_factor(float distance) {
    sync_with_scene();
    const Env& e = env();
    if (!e.fog) return 1.0f;
    // With no distance between start and end, fog becomes a step at fog_start, which also avoids
    // dividing by zero.
    if (e.fog_end <= e.fog_start) return distance < e.fog_start ? 1.0f : 0.0f;
    // With start 0 and end 50, a distance of 20 gives (50 - 20) / 50 = 0.6; the clamp holds 1
    // before the start and 0 past the end.
    return mathf::clamp01((e.fog_end - distance) / (e.fog_end - e.fog_start));
}

void RenderSettings::reset() {
    env() = Env{};
    // Forgetting the scene makes the next synced call apply the active scene's settings afresh,
    // lightmaps included.
    g_applied_scene = nullptr;
}

namespace {
bool read_render(Env& e, const Json& block, std::string* error) {
    if (!block.is_object()) {
        if (error) *error = "render settings: expected an object, got " + json_kind(block);
        return false;
    }
    // The assets path can be empty because these keys hold only flags, numbers and colours.
    SettingsContext ctx({}, "render settings", error);
    for (auto it = block.begin(); it != block.end(); ++it) {
        const std::string& k = it.key();
        ctx.set_what("render settings \"" + k + "\"");
        if (k == "fog") Codec<bool>::load(e.fog, it.value(), ctx);
        else if (k == "fog_color") Codec<Color>::load(e.fog_color, it.value(), ctx);
        else if (k == "fog_start") Codec<float>::load(e.fog_start, it.value(), ctx);
        else if (k == "fog_end") Codec<float>::load(e.fog_end, it.value(), ctx);
        else if (k == "ambient" || k == "ambient_light") Codec<Color>::load(e.ambient, it.value(), ctx);
        else ctx.error("unknown key");
    }
    return ctx.ok;
}
}  // namespace

// Writes straight into the live settings, so keys absent from the block keep their current values
// and one bad key does not undo the others.
bool RenderSettings::apply(const Json& block, std::string* error) { return read_render(env(), block, error); }

bool RenderSettings::check(const Json& block, std::string* error) {
    Env scratch;
    return read_render(scratch, block, error);
}

// ---- LightmapSettings

const std::vector<LightmapData>& LightmapSettings::lightmaps() { RenderSettings::sync_with_scene(); return lm().maps; }
void LightmapSettings::set_lightmaps(std::vector<LightmapData> maps) { RenderSettings::sync_with_scene(); lm().maps = std::move(maps); }
const std::vector<LightmapSet>& LightmapSettings::sets() { RenderSettings::sync_with_scene(); return lm().sets; }

void LightmapSettings::set_sets(std::vector<LightmapSet> sets) {
    RenderSettings::sync_with_scene();
    lm().sets = std::move(sets);
    // The old index may lie beyond the new sets, so it is cleared before set 0 is activated. An
    // empty list leaves it at -1 and the lightmap array as it was.
    lm().active = -1;
    if (!lm().sets.empty()) set_active(0);
}

// When names repeat, the first match wins.
bool LightmapSettings::set_active(std::string_view name) {
    RenderSettings::sync_with_scene();
    const auto& s = lm().sets;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (s[i].name == name) return set_active(static_cast<int>(i));
    log::error("lightmaps: no set named \"{}\"", name);
    return false;
}

bool LightmapSettings::set_active(int index) {
    RenderSettings::sync_with_scene();
    auto& l = lm();
    // A bad index leaves the active set and its maps unchanged.
    if (index < 0 || index >= static_cast<int>(l.sets.size())) {
        log::error("lightmaps: no set {} (there are {})", index, l.sets.size());
        return false;
    }
    l.active = index;
    // The array is a copy, so set_lightmaps() can replace it without altering the set, and
    // activating the set again restores its maps. A set without maps leaves the installed array in
    // place.
    if (!l.sets[index].maps.empty()) l.maps = l.sets[index].maps;
    return true;
}

int LightmapSettings::active_index() { RenderSettings::sync_with_scene(); return lm().active; }

std::string LightmapSettings::active_name() {
    RenderSettings::sync_with_scene();
    const auto& l = lm();
    return l.active >= 0 ? l.sets[l.active].name : std::string();
}

LightmapSample LightmapSettings::for_renderer(const Renderer& r) {
    RenderSettings::sync_with_scene();
    const auto& l = lm();
    LightmapSample out;
    if (l.active >= 0) {
        const LightmapSet& set = l.sets[l.active];
        out.tint = set.tint;
        const std::string& id = r.object().scene_id();
        if (!id.empty())
            if (auto it = set.renderers.find(id); it != set.renderers.end()) {
                // Tints multiply: a set tint of 0.5 with an entry tint of 0.8 gives 0.4 per
                // channel.
                out.tint *= it->second.tint;
                out.texture = it->second.texture;
                // Returning here means an entry without a texture gets none; lightmap_index is
                // used only by renderers with no entry in the active set.
                return out;
            }
    }
    // An index outside the array, such as a negative one, leaves the texture null and only the
    // tint applies.
    if (r.lightmap_index >= 0 && r.lightmap_index < static_cast<int>(l.maps.size()))
        out.texture = l.maps[r.lightmap_index].color;
    return out;
}

// The applied scene stays marked, so the lightmaps remain empty until the active scene changes or
// RenderSettings::reset() is called.
void LightmapSettings::reset() { lm() = Lightmaps{}; }

bool LightmapSettings::apply(const Json& block, const std::filesystem::path& assets, std::string* error) {
    SettingsContext ctx(assets, "lightmaps", error);
    std::vector<LightmapSet> sets;
    if (block.is_object()) {
        for (auto it = block.begin(); it != block.end(); ++it) {
            LightmapSet s;
            // The key is the default name; a "name" inside the record replaces it when read_set()
            // runs.
            s.name = it.key();
            ctx.set_what("lightmap set \"" + s.name + "\"");
            read_set(s, it.value(), ctx);
            // Sets with errors are kept too, so the indices still follow the order of the block.
            sets.push_back(std::move(s));
        }
    } else if (block.is_array()) {
        for (std::size_t i = 0; i < block.size(); ++i) {
            LightmapSet s;
            ctx.set_what("lightmap set " + std::to_string(i));
            read_set(s, block[i], ctx);
            if (s.name.empty()) ctx.error("needs a \"name\"");
            sets.push_back(std::move(s));
        }
    } else {
        ctx.error("expected an object of sets by name or an array of sets, got " + json_kind(block));
    }
    // Runs after errors as well: a block of the wrong kind installs an empty list and so removes
    // the previous sets.
    set_sets(std::move(sets));
    return ctx.ok;
}

// ---- Quality

void Quality::set_level(int level) { g_quality = std::clamp(level, 0, count - 1); }
int Quality::level() { return g_quality; }
// Out-of-range levels are clamped, so 7 describes level 5 and -1 level 0.
const QualityLevel& Quality::describe(int level) { return kLevels[std::clamp(level, 0, count - 1)]; }

std::vector<std::string> Quality::names() {
    std::vector<std::string> out;
    for (const auto& l : kLevels) out.emplace_back(l.name);
    return out;
}

// ---- Render

void Render::set_target_frame_rate(int fps) { engine::set_target_frame_rate(fps); }
// The engine:: prefix picks the free function; the bare name would find this member and recurse.
int Render::target_frame_rate() { return engine::target_frame_rate(); }

}  // namespace engine
