#include "engine/scene/loader.h"

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/scene/scene_manager.h"

#include <unordered_map>

namespace engine {

class SceneLoader::Context : public LoadContext {
public:
    Context(SceneLoader& l) : loader_(l) {}
    Object* resolve(std::string_view id) override {
        auto it = ids.find(std::string(id));
        return it == ids.end() ? nullptr : it->second;
    }
    void error(std::string message) override {
        std::string where = loader_.file_;
        if (!object.empty()) where += ": object " + object;
        if (!component.empty()) where += ", component " + component;
        if (!field.empty()) where += ", field " + field;
        loader_.errors_.push_back(where + ": " + message);
    }
    const std::filesystem::path& assets() const override { return loader_.world_.assets(); }

    SceneLoader& loader_;
    std::unordered_map<std::string, Object*> ids;
    std::string object, component, field;
};

void apply_layer_names(const Json& settings) {
    if (!settings.is_object() || !settings.contains("layers")) return;
    const Json& l = settings["layers"];
    if (!l.is_object()) return;
    for (auto it = l.begin(); it != l.end(); ++it) {
        int idx = -1;
        try {
            idx = std::stoi(it.key());
        } catch (...) {
            continue;
        }
        if (it.value().is_string()) Layers::set_name(idx, it.value().get<std::string>());
    }
}

SceneLoader::SceneLoader(World& w, std::string file_label) : world_(w), file_(std::move(file_label)) {}

namespace {
struct Pending {
    Object* object;
    Component* component;
    const Json* fields;
    std::string object_label;
    std::string type;
};
}  // namespace

bool SceneLoader::build(const Json& doc, Scene* scene) {
    Context ctx(*this);
    if (!doc.is_object()) {
        ctx.error("a scene file is a JSON object");
        return false;
    }
    if (doc.contains("settings")) apply_layer_names(doc["settings"]);
    const Json* objs = doc.contains("objects") ? &doc["objects"] : nullptr;
    if (objs && !objs->is_array()) {
        ctx.error("\"objects\" must be an array");
        return false;
    }
    std::vector<Pending> pending;
    std::vector<Pending> checked;  // every component, for the configuration checks

    // Pass 1: objects and components, depth-first in file order.
    std::function<void(const Json&, Transform*)> make = [&](const Json& j, Transform* parent) {
        if (!j.is_object()) {
            ctx.object.clear();
            ctx.error("an object entry must be a JSON object");
            return;
        }
        std::string name = j.value("name", std::string("Object"));
        std::string id = j.contains("id") && j["id"].is_string() ? j["id"].get<std::string>() : std::string();
        ctx.object = "\"" + name + "\"" + (id.empty() ? std::string() : " (id \"" + id + "\")");
        ctx.component.clear();
        ctx.field.clear();
        static const char* known[] = {"id", "name", "tag", "layer", "active", "position", "rotation", "scale",
                                      "components", "children", "static"};
        for (auto it = j.begin(); it != j.end(); ++it) {
            bool ok = false;
            for (const char* k : known) ok = ok || it.key() == k;
            if (!ok) ctx.error("unknown object key \"" + it.key() + "\"");
        }
        Object& o = world_.create_object(name);
        o.dormant_ = true;
        o.scene_ = scene;
        o.scene_id_ = id;
        objects_.push_back(&o);
        if (parent) o.transform_.set_parent(parent, false);
        if (!id.empty()) {
            if (ctx.ids.count(id))
                ctx.error("duplicate id \"" + id + "\"");
            else
                ctx.ids[id] = &o;
        }
        if (j.contains("tag")) {
            if (j["tag"].is_string()) o.set_tag(j["tag"].get<std::string>());
            else ctx.error("\"tag\" must be a string");
        }
        if (j.contains("layer")) {
            const Json& l = j["layer"];
            int li = l.is_number_integer() ? l.get<int>() : (l.is_string() ? Layers::index(l.get<std::string>()) : -1);
            if (li < 0 || li > 31) ctx.error("unknown layer " + l.dump());
            else o.set_layer(li);
        }
        if (j.contains("active")) {
            if (j["active"].is_boolean()) o.active_self_ = j["active"].get<bool>();
            else ctx.error("\"active\" must be a bool");
        }
        if (j.contains("position")) {
            Vec3 p(0.0f);
            if (Codec<Vec3>::load(p, j["position"], ctx)) o.transform_.set_local_position(p);
        }
        if (j.contains("rotation")) {
            Quat q(1, 0, 0, 0);
            if (Codec<Quat>::load(q, j["rotation"], ctx)) o.transform_.set_local_rotation(q);
        }
        if (j.contains("scale")) {
            Vec3 s(1.0f);
            if (j["scale"].is_number()) s = Vec3(j["scale"].get<float>());
            else if (!Codec<Vec3>::load(s, j["scale"], ctx)) s = Vec3(1.0f);
            o.transform_.set_local_scale(s);
        }
        bool parent_active = parent ? parent->object().active_in_hierarchy_ : true;
        o.active_in_hierarchy_ = o.active_self_ && parent_active;
        if (j.contains("components")) {
            const Json& cs = j["components"];
            if (!cs.is_array()) ctx.error("\"components\" must be an array");
            else
                for (const Json& c : cs) {
                    std::string type = c.is_object() ? c.value("type", std::string()) : std::string();
                    ctx.component = type;
                    const TypeInfo* t = Registry::get().find(type);
                    if (!t || !t->is_component || !t->create) {
                        ctx.error(type.empty() ? "a component needs a \"type\"" : "unknown component type \"" + type + "\"");
                        continue;
                    }
                    for (auto it = c.begin(); it != c.end(); ++it)
                        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
                            ctx.error("unknown component key \"" + it.key() + "\"");
                    auto comp = t->create();
                    Component* raw = comp.get();
                    if (c.contains("enabled") && c["enabled"].is_boolean()) raw->enabled_ = c["enabled"].get<bool>();
                    o.attach(std::move(comp), t);
                    if (c.contains("fields")) pending.push_back({&o, raw, &c["fields"], ctx.object, type});
                    checked.push_back({&o, raw, nullptr, ctx.object, type});
                }
            ctx.component.clear();
        }
        if (j.contains("children")) {
            const Json& ch = j["children"];
            if (!ch.is_array()) ctx.error("\"children\" must be an array");
            else
                for (const Json& c : ch) make(c, &o.transform_);
        }
    };
    if (objs)
        for (const Json& j : *objs) make(j, nullptr);

    // Pass 2: fields, now that every id is known.
    for (Pending& p : pending) {
        ctx.object = p.object_label;
        ctx.component = p.type;
        ctx.field.clear();
        if (!p.fields->is_object()) {
            ctx.error("\"fields\" must be an object");
            continue;
        }
        for (auto it = p.fields->begin(); it != p.fields->end(); ++it) {
            ctx.field = it.key();
            const FieldInfo* f = p.component->type()->find_field(it.key());
            if (!f) {
                ctx.error("unknown field");
                continue;
            }
            f->load(p.component, it.value(), ctx);
        }
    }
    // Pass 3: configuration checks of the classes that have one (the nearest along the bases).
    ctx.field.clear();
    for (Pending& p : checked) {
        for (const TypeInfo* t = p.component->type(); t; t = t->base_type()) {
            if (!t->check) continue;
            std::string why = t->check(*p.component);
            if (!why.empty()) {
                ctx.object = p.object_label;
                ctx.component = p.type;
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
