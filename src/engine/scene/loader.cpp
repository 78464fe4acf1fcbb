#include "engine/scene/loader.h"

#include "engine/audio/clip.h"
#include "engine/core/alongside.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "engine/scene/scene_manager.h"

#include <atomic>
#include <charconv>
#include <memory_resource>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace engine {

class SceneLoader::Context : public LoadContext {
public:
    Context(SceneLoader& l) : loader_(l) {}
    Object* resolve(std::string_view id) override {
        auto it = ids.find(id);
        return it == ids.end() ? nullptr : it->second;
    }
    // Where an error is, worded only when there is one: loading names thousands of places.
    void error(std::string message) override {
        std::string where = loader_.file_;
        if (has_object) {
            where += ": object \"";
            where += object_name;
            where += '"';
            if (!object_id.empty()) {
                where += " (id \"";
                where += object_id;
                where += "\")";
            }
        }
        if (!component.empty()) {
            where += ", component ";
            where += component;
        }
        if (!field.empty()) {
            where += ", field ";
            where += field;
        }
        loader_.errors_.push_back(where + ": " + message);
    }
    const std::filesystem::path& assets() const override { return loader_.world_.assets(); }
    void at_object(std::string_view name, std::string_view id) {
        has_object = true;
        object_name = name;
        object_id = id;
    }

    SceneLoader& loader_;
    // The id table lives as long as the load: its nodes come from one growing pool, freed at once,
    // instead of one allocation and one free per object between the objects' own.
    std::pmr::monotonic_buffer_resource pool;
    // Keys and the names below view the document's strings (or literals), which outlive the load.
    std::pmr::unordered_map<std::string_view, Object*> ids{&pool};
    // A scene names a few dozen component types and their fields thousands of times: each name
    // is looked up in the registry once a load. Keys view the document, like the ids.
    std::pmr::unordered_map<std::string_view, const TypeInfo*> types{&pool};
    struct FieldKey {
        const TypeInfo* type;
        std::string_view name;
        bool operator==(const FieldKey&) const = default;
    };
    struct FieldHash {
        std::size_t operator()(const FieldKey& k) const {
            return std::hash<std::string_view>{}(k.name) * 31u ^ std::hash<const void*>{}(k.type);
        }
    };
    std::pmr::unordered_map<FieldKey, const FieldInfo*, FieldHash> fields{&pool};
    const TypeInfo* find_type(std::string_view name) {
        auto [it, fresh] = types.try_emplace(name, nullptr);
        if (fresh) it->second = Registry::get().find(name);
        return it->second;
    }
    const FieldInfo* find_field(const TypeInfo* type, std::string_view name) {
        auto [it, fresh] = fields.try_emplace(FieldKey{type, name}, nullptr);
        if (fresh) it->second = type->find_field(name);
        return it->second;
    }
    bool has_object = false;
    std::string_view object_name, object_id, component, field;
};

namespace {
// The layer a "layers" key names: the whole key a number in 0..31, else -1.
int layer_key(const std::string& key) {
    int idx = -1;
    auto r = std::from_chars(key.data(), key.data() + key.size(), idx);
    if (r.ec != std::errc() || r.ptr != key.data() + key.size() || idx < 0 || idx > 31) return -1;
    return idx;
}
}  // namespace

void apply_layer_names(const Json& settings) {
    if (!settings.is_object() || !settings.contains("layers")) return;
    const Json& l = settings["layers"];
    if (!l.is_object()) return;
    for (auto it = l.begin(); it != l.end(); ++it) {
        int idx = layer_key(it.key());
        if (idx >= 0 && it.value().is_string()) Layers::set_name(idx, it.value().get<std::string>());
    }
}

SceneLoader::SceneLoader(World& w, std::string file_label) : world_(w), file_(std::move(file_label)) {}

namespace {
// The clips a scene's fields name, read from disk on a thread of their own while the objects are
// made: their fields then find them cached. Only looks: whatever is odd is left to the load. A
// field that comes to a clip first loads it itself, the very clip (either keeps the other's).
class ClipWarmup {
public:
    ClipWarmup(const std::filesystem::path& assets, const Json* objects) {
        // A scene of a few objects has a few clips, not worth a thread.
        if (!objects || !objects->is_array() || objects->size() < 16) return;
        // With no thread to be had, or whatever goes wrong, the load reads them itself.
        task_.try_start([this, assets, objects] {
            try {
                gather(*objects, 1);
                for (std::string_view n : names_) {
                    if (stop_.load(std::memory_order_relaxed)) break;
                    AudioClip::preload(assets, n);
                }
            } catch (...) {
            }
        });
    }
    ~ClipWarmup() { finish(); }
    // Stops at the next name and waits.
    void finish() {
        stop_.store(true, std::memory_order_relaxed);
        task_.wait();
    }

private:
    // The registry looked up once a type and once a field: a scene names a few dozen types
    // thousands of times.
    const TypeInfo* type_named(const std::string& name) {
        auto [it, fresh] = types_.try_emplace(name, nullptr);
        if (fresh) it->second = Registry::get().find(name);
        return it->second;
    }
    bool holds_clips(const TypeInfo* type, const std::string& field) {
        auto [it, fresh] = fields_.try_emplace(std::pair<const TypeInfo*, std::string_view>(type, field), false);
        if (fresh) {
            const FieldInfo* f = type->find_field(field);
            it->second = f && f->clips;
        }
        return it->second;
    }

    void gather(const Json& objects, int depth) {
        if (depth > max_json_depth) return;
        for (const Json& o : objects) {
            if (stop_.load(std::memory_order_relaxed)) return;
            if (!o.is_object()) continue;
            if (auto cs = o.find("components"); cs != o.end() && cs->is_array())
                for (const Json& c : *cs) component(c);
            if (auto ch = o.find("children"); ch != o.end() && ch->is_array()) gather(*ch, depth + 1);
        }
    }
    void component(const Json& c) {
        if (!c.is_object()) return;
        auto t = c.find("type");
        auto fs = c.find("fields");
        if (t == c.end() || !t->is_string() || fs == c.end() || !fs->is_object()) return;
        const TypeInfo* type = type_named(t->get_ref<const std::string&>());
        if (!type || !type->is_component) return;
        for (auto it = fs->begin(); it != fs->end(); ++it) {
            if (!holds_clips(type, it.key())) continue;
            if (it->is_string()) add(it->get_ref<const std::string&>());
            else if (it->is_array())
                for (const Json& v : *it)
                    if (v.is_string()) add(v.get_ref<const std::string&>());
        }
    }
    void add(std::string_view n) {
        if (seen_.insert(n).second) names_.push_back(n);
    }

    struct FieldHash {
        std::size_t operator()(const std::pair<const TypeInfo*, std::string_view>& k) const {
            return std::hash<std::string_view>{}(k.second) * 31u ^ std::hash<const void*>{}(k.first);
        }
    };
    // Keys view the document's strings, which outlive the warm-up.
    std::unordered_map<std::string_view, const TypeInfo*> types_;
    std::unordered_map<std::pair<const TypeInfo*, std::string_view>, bool, FieldHash> fields_;
    std::unordered_set<std::string_view> seen_;
    std::vector<std::string_view> names_;  // in the order the scene names them
    std::atomic<bool> stop_{false};
    Alongside task_;                        // last: joined before the names go
};
}  // namespace

namespace {
struct Pending {
    Component* component;
    const Json* fields;
    std::string_view object_name, object_id;  // for errors
    const std::string* type;                  // the registered name
};

// The keys an object entry may have, each read from the slot of its index.
enum ObjectKey { kId, kName, kTag, kLayer, kActive, kPosition, kRotation, kScale, kComponents, kChildren, kStatic, kKeys };
constexpr std::string_view kObjectKeys[kKeys] = {"id",       "name",     "tag",   "layer",      "active",  "position",
                                                 "rotation", "scale",    "components", "children", "static"};
// By length first: most keys then meet a single comparison.
int object_key(std::string_view k) {
    auto is = [&](ObjectKey i) { return k == kObjectKeys[i]; };
    switch (k.size()) {
        case 2: return is(kId) ? kId : -1;
        case 3: return is(kTag) ? kTag : -1;
        case 4: return is(kName) ? kName : -1;
        case 5: return is(kLayer) ? kLayer : is(kScale) ? kScale : -1;
        case 6: return is(kActive) ? kActive : is(kStatic) ? kStatic : -1;
        case 8: return is(kPosition) ? kPosition : is(kRotation) ? kRotation : is(kChildren) ? kChildren : -1;
        case 10: return is(kComponents) ? kComponents : -1;
        default: return -1;
    }
}
}  // namespace

bool SceneLoader::build(const Json& doc, Scene* scene) {
    Context ctx(*this);
    if (!doc.is_object()) {
        ctx.error("a scene file is a JSON object");
        return false;
    }
    // A document no deeper than the limit has no value deeper than it.
    const bool shallow = known_depth_ >= 0 && known_depth_ <= max_json_depth;
    if (doc.contains("settings")) {
        if (!shallow && json_deeper_than(doc["settings"], max_json_depth)) {
            ctx.error("\"settings\" nest deeper than " + std::to_string(max_json_depth) + " levels");
            return false;
        }
        const Json& settings = doc["settings"];
        if (settings.is_object() && settings.contains("layers")) {
            const Json& l = settings["layers"];
            if (!l.is_object()) ctx.error("settings \"layers\" must be an object, got " + json_kind(l));
            else
                for (auto it = l.begin(); it != l.end(); ++it) {
                    if (layer_key(it.key()) < 0)
                        ctx.error("settings \"layers\": key \"" + it.key() + "\" is not a layer number in 0..31");
                    if (!it.value().is_string())
                        ctx.error("settings \"layers\": layer " + it.key() + " must be named by a string, got " +
                                  json_show(it.value()));
                }
            if (!errors_.empty()) return false;
        }
        // Read by their systems once the scene is in: a bad value is refused now, like a bad field.
        if (settings.is_object()) {
            if (auto it = settings.find("render"); it != settings.end()) {
                std::string why;
                if (!RenderSettings::check(*it, &why)) ctx.error("settings: " + why);
            }
            if (auto it = settings.find("navigation"); it != settings.end())
                for (const std::string& why : NavMeshSettings::check(*it)) ctx.error("settings \"navigation\": " + why);
            if (!errors_.empty()) return false;
        }
        apply_layer_names(settings);
    }
    const Json* objs = doc.contains("objects") ? &doc["objects"] : nullptr;
    if (objs && !objs->is_array()) {
        ctx.error("\"objects\" must be an array");
        return false;
    }
    ClipWarmup clips(world_.assets(), objs);
    // Every component in file order: its fields (if any) are set in pass 2, its configuration
    // checked in pass 3. Room for a few per top-level object: pages left unused are never touched,
    // while every regrowth writes the whole list again into fresh ones.
    std::vector<Pending> parts;
    if (objs) {
        parts.reserve(4 * objs->size());
        ctx.ids.reserve(objs->size());
    }

    // Pass 1: objects and components, depth-first in file order. A wrong type is an error like
    // any other: every reader checks what it reads, and anything that still throws is caught
    // where the error can name the object and the key.
    std::function<void(const Json&, Transform*, int)> make = [&](const Json& j, Transform* parent, int depth) {
        ctx.component = {};
        ctx.field = {};
        if (!j.is_object()) {
            ctx.error("an object entry must be a JSON object, got " + json_kind(j));
            return;
        }
        // One walk over the keys finds every known one.
        const Json* slot[kKeys] = {};
        bool any_unknown = false;
        for (auto it = j.begin(); it != j.end(); ++it) {
            if (int k = object_key(it.key()); k >= 0) slot[k] = &it.value();
            else any_unknown = true;
        }
        std::string_view name = "Object";
        std::string_view id;
        bool named_ok = true;
        if (const Json* v = slot[kName]) {
            if (v->is_string()) name = v->get_ref<const std::string&>();
            else named_ok = false;
        }
        if (const Json* v = slot[kId]; v && v->is_string()) id = v->get_ref<const std::string&>();
        ctx.at_object(name, id);
        if (!named_ok) ctx.error("\"name\" must be a string, got " + json_show(*slot[kName]));
        if (slot[kId] && !slot[kId]->is_string()) ctx.error("\"id\" must be a string, got " + json_show(*slot[kId]));
        if (depth > max_json_depth) {
            ctx.error("objects nest deeper than " + std::to_string(max_json_depth) + " levels");
            return;
        }
        bool too_deep = false;
        if (any_unknown || !shallow)
            for (auto it = j.begin(); it != j.end(); ++it) {
                if (any_unknown && object_key(it.key()) < 0) ctx.error("unknown object key \"" + it.key() + "\"");
                // Children are walked level by level below; every other value must stay shallow.
                if (!shallow && it.key() != "children" && json_deeper_than(it.value(), max_json_depth)) {
                    ctx.error("\"" + it.key() + "\" nests deeper than " + std::to_string(max_json_depth) + " levels");
                    too_deep = true;
                }
            }
        if (too_deep) return;
        Object& o = world_.create_object(std::string(name));
        o.dormant_ = true;
        o.scene_ = scene;
        o.scene_id_ = id;
        objects_.push_back(&o);
        if (parent) o.transform_.set_parent(parent, false);
        if (!id.empty()) {
            if (!ctx.ids.emplace(id, &o).second) ctx.error("duplicate id \"" + std::string(id) + "\"");
        }
        auto key = [&](ObjectKey k) { return slot[k]; };
        // The value readers name no key of their own: the field slot carries it.
        auto with_key = [&](const char* k, auto&& read) {
            ctx.field = k;
            read();
            ctx.field = {};
        };
        if (const Json* t = key(kTag)) {
            if (t->is_string()) o.set_tag(t->get<std::string>());
            else ctx.error("\"tag\" must be a string, got " + json_show(*t));
        }
        if (const Json* l = key(kLayer)) {
            int li = json_layer(*l);
            if (li >= 0) o.set_layer(li);
            else if (l->is_number()) ctx.error("\"layer\" " + json_show(*l) + " is not a whole number in 0..31");
            else if (l->is_string()) ctx.error("unknown layer " + json_show(*l));
            else ctx.error("\"layer\" must be a layer name or number, got " + json_kind(*l));
        }
        if (const Json* a = key(kActive)) {
            if (a->is_boolean()) o.active_self_ = a->get<bool>();
            else ctx.error("\"active\" must be a bool, got " + json_show(*a));
        }
        if (const Json* v = key(kStatic); v && !v->is_boolean())
            ctx.error("\"static\" must be a bool, got " + json_show(*v));
        if (const Json* v = key(kPosition)) with_key("position", [&] {
            Vec3 p(0.0f);
            if (Codec<Vec3>::load(p, *v, ctx)) o.transform_.set_local_position(p);
        });
        if (const Json* v = key(kRotation)) with_key("rotation", [&] {
            Quat q(1, 0, 0, 0);
            if (Codec<Quat>::load(q, *v, ctx)) o.transform_.set_local_rotation(q);
        });
        if (const Json* v = key(kScale)) with_key("scale", [&] {
            Vec3 sc(1.0f);
            if (v->is_number()) sc = Vec3(v->get<float>());
            else if (!Codec<Vec3>::load(sc, *v, ctx)) sc = Vec3(1.0f);
            o.transform_.set_local_scale(sc);
        });
        bool parent_active = parent ? parent->object().active_in_hierarchy_ : true;
        o.active_in_hierarchy_ = o.active_self_ && parent_active;
        if (const Json* cs = key(kComponents)) {
            if (!cs->is_array()) ctx.error("\"components\" must be an array, got " + json_kind(*cs));
            else
                for (const Json& c : *cs) {
                    ctx.component = {};
                    if (!c.is_object()) {
                        ctx.error("a component entry must be a JSON object, got " + json_kind(c));
                        continue;
                    }
                    // One walk over the keys finds the three a component may have.
                    const Json *tt = nullptr, *en = nullptr, *fs = nullptr;
                    bool odd_key = false;
                    for (auto it = c.begin(); it != c.end(); ++it) {
                        std::string_view k = it.key();
                        if (k == "type") tt = &it.value();
                        else if (k == "enabled") en = &it.value();
                        else if (k == "fields") fs = &it.value();
                        else odd_key = true;
                    }
                    if (tt && !tt->is_string()) {
                        ctx.error("a component's \"type\" must be a type name, got " + json_show(*tt));
                        continue;
                    }
                    std::string_view type = tt ? std::string_view(tt->get_ref<const std::string&>()) : std::string_view();
                    ctx.component = type;
                    const TypeInfo* t = ctx.find_type(type);
                    if (!t || !t->is_component || !t->create) {
                        ctx.error(type.empty() ? "a component needs a \"type\""
                                               : "unknown component type \"" + std::string(type) + "\"");
                        continue;
                    }
                    if (odd_key)
                        for (auto it = c.begin(); it != c.end(); ++it)
                            if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                                ctx.error("unknown component key \"" + it.key() + "\"");
                    auto comp = t->create();
                    Component* raw = comp.get();
                    if (en) {
                        if (en->is_boolean()) raw->enabled_ = en->get<bool>();
                        else ctx.error("\"enabled\" must be a bool, got " + json_show(*en));
                    }
                    o.attach(std::move(comp), t);
                    parts.push_back({raw, fs, name, id, &t->name});
                }
            ctx.component = {};
        }
        if (const Json* ch = key(kChildren)) {
            if (!ch->is_array()) ctx.error("\"children\" must be an array, got " + json_kind(*ch));
            else
                for (const Json& c : *ch) make(c, &o.transform_, depth + 1);
        }
    };
    auto guarded = [&](auto&& work) {
        try {
            work();
        } catch (const std::exception& e) {
            ctx.error(std::string("unreadable value: ") + e.what());
        }
    };
    if (objs)
        for (const Json& j : *objs) guarded([&] { make(j, nullptr, 1); });

    // Pass 2: fields, now that every id is known; the clips' warm-up goes on alongside.
    for (Pending& p : parts) {
        if (!p.fields) continue;
        ctx.at_object(p.object_name, p.object_id);
        ctx.component = *p.type;
        ctx.field = {};
        if (!p.fields->is_object()) {
            ctx.error("\"fields\" must be an object, got " + json_kind(*p.fields));
            continue;
        }
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            ctx.field = it.key();
            const FieldInfo* f = ctx.find_field(p.component->type(), it.key());
            if (!f) {
                ctx.error("unknown field");
                continue;
            }
            guarded([&] { f->load(p.component, it.value(), ctx); });
        }
    }
    clips.finish();
    // Pass 3: configuration checks of the classes that have one (the nearest along the bases).
    ctx.field = {};
    for (Pending& p : parts) {
        for (const TypeInfo* t = p.component->type(); t; t = t->base_type()) {
            if (!t->check) continue;
            std::string why = t->check(*p.component);
            if (!why.empty()) {
                ctx.at_object(p.object_name, p.object_id);
                ctx.component = *p.type;
                ctx.error(why);
            }
            break;
        }
    }
    if (!errors_.empty()) {
        discard();
        return false;
    }
    return true;
}

void SceneLoader::discard() {
    world_.discard_dormant(objects_);
    objects_.clear();
}

void SceneLoader::activate() {
    for (Object* o : objects_) o->dormant_ = false;
    for (Object* o : objects_) {
        if (!o->alive() || !o->active_in_hierarchy()) continue;
        for (std::size_t i = 0; i < o->components_.size(); ++i) {
            world_.component_enabled(*o->components_[i]);
            if (!o->active_in_hierarchy()) break;
        }
    }
}

}  // namespace engine
