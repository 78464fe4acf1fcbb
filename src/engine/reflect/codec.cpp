#include "engine/reflect/codec.h"

#include "engine/reflect/registry.h"

namespace engine {

const TypeInfo* find_record_type(std::type_index t) { return Registry::get().find(t); }

ClipLoader& clip_loader() {
    static ClipLoader l;
    return l;
}

bool Codec<std::shared_ptr<AudioClip>>::load(std::shared_ptr<AudioClip>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    if (!j.is_string()) {
        ctx.error("expected a clip path, got " + json_kind(j));
        return false;
    }
    if (!clip_loader()) {
        ctx.error("no audio system to load clip \"" + j.get<std::string>() + "\"");
        return false;
    }
    out = clip_loader()(j.get<std::string>());
    return true;
}

std::string json_kind(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned: return "an integer";
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}


bool load_record(const TypeInfo& type, void* self, const Json& j, LoadContext& ctx) {
    if (!j.is_object()) {
        ctx.error("expected an object for " + type.name + ", got " + json_kind(j));
        return false;
    }
    bool ok = true;
    for (auto it = j.begin(); it != j.end(); ++it) {
        const FieldInfo* f = type.find_field(it.key());
        if (!f) {
            ctx.error("unknown field \"" + it.key() + "\" of " + type.name);
            ok = false;
            continue;
        }
        ok = f->load(self, it.value(), ctx) && ok;
    }
    return ok;
}

bool Codec<LayerMask>::load(LayerMask& out, const Json& j, LoadContext& ctx) {
    auto one = [&](const Json& e) -> bool {
        if (e.is_number_integer()) {
            int l = e.get<int>();
            if (l < 0 || l > 31) { ctx.error("layer " + std::to_string(l) + " is out of 0..31"); return false; }
            out = out | LayerMask::of(l);
            return true;
        }
        if (e.is_string()) {
            int l = Layers::index(e.get<std::string>());
            if (l < 0) { ctx.error("unknown layer \"" + e.get<std::string>() + "\""); return false; }
            out = out | LayerMask::of(l);
            return true;
        }
        ctx.error("expected a layer name or number, got " + json_kind(e));
        return false;
    };
    out = LayerMask();
    if (j.is_number_unsigned() || (j.is_number_integer() && j.get<long long>() < 0)) {
        out = LayerMask(static_cast<std::uint32_t>(j.get<long long>()));
        return true;
    }
    if (j.is_number_integer()) {
        out = LayerMask(static_cast<std::uint32_t>(j.get<long long>()));
        return true;
    }
    if (j.is_string()) return one(j);
    if (j.is_array()) {
        bool ok = true;
        for (auto& e : j) ok = one(e) && ok;
        return ok;
    }
    ctx.error("expected a layer mask, got " + json_kind(j));
    return false;
}

namespace detail {

Object* reference_target(const Json& j, LoadContext& ctx, std::string* component_type) {
    std::string id;
    if (j.is_string()) {
        id = j.get<std::string>();
    } else if (j.is_object() && j.contains("id") && j["id"].is_string()) {
        id = j["id"].get<std::string>();
        if (component_type && j.contains("component") && j["component"].is_string())
            *component_type = j["component"].get<std::string>();
    } else {
        ctx.error("expected a reference (an object id), got " + json_kind(j));
        return nullptr;
    }
    Object* o = ctx.resolve(id);
    if (!o) ctx.error("reference to unknown object id \"" + id + "\"");
    return o;
}

Component* component_by_name(Object& o, std::string_view type_name) { return o.get_component(type_name); }

}  // namespace detail
}  // namespace engine
