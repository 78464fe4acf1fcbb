/*
 * Turns parsed JSON from scene data into field values, together with the templates in codec.h.
 * load_record matches the keys of an object to fields and lets each field load its own value; the
 * generic Codec leads back to it for nested records, finding their description with
 * find_record_type. A loader that fails records a message in the LoadContext and also returns
 * false or null, so callers pass the failure on without a second message. The json_ helpers know
 * no context: they only describe, measure or range-check a value.
 */
#include "engine/reflect/codec.h"

#include "engine/reflect/registry.h"

#include <cstdint>
#include <limits>

namespace engine {

// Lets the generic Codec in codec.h look up a record while TypeInfo is only forward-declared
// there; it reports a null result as a missing loader.
const TypeInfo* find_record_type(std::type_index t) { return Registry::get().find(t); }

// Returned by reference so that the loader can be assigned through it. The static is built on the
// first call, so it exists however early that call comes, and holds an empty function until one is
// set.
ClipLoader& clip_loader() {
    static ClipLoader l;
    return l;
}

// The old clip is dropped first, so every failure leaves `out` empty. A JSON null is a valid way
// to say "no clip".
bool Codec<std::shared_ptr<AudioClip>>::load(std::shared_ptr<AudioClip>& out, const Json& j, LoadContext& ctx) {
    out.reset();
    if (j.is_null()) return true;
    if (!j.is_string()) {
        ctx.error("expected a clip path, got " + json_kind(j));
        return false;
    }
    // Calling an empty std::function would throw, so a load without a loader becomes an ordinary
    // error.
    if (!clip_loader()) {
        ctx.error("no audio system to load clip \"" + j.get<std::string>() + "\"");
        return false;
    }
    out = clip_loader()(j.get_ref<const std::string&>());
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

std::string json_show(const Json& j) {
    if (j.is_structured()) return json_kind(j);
    std::string s = j.dump();
    // 77 bytes plus the three dots keep a cut text at exactly 80.
    if (s.size() > 80) s = s.substr(0, 77) + "...";
    return s;
}

bool json_integer(const Json& j, long long lo, long long hi, long long& out) {
    long long v = 0;
    // Unsigned comes first because is_number_integer() is true for unsigned values too. Without
    // the check against the maximum, 18446744073709551615 would turn into -1 and could pass the
    // range test.
    if (j.is_number_unsigned()) {
        auto u = j.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(std::numeric_limits<long long>::max())) return false;
        v = static_cast<long long>(u);
    } else if (j.is_number_integer()) {
        v = j.get<long long>();
    } else if (j.is_number_float()) {
        // 3.0 gives 3, while 2.5 fails. The range is tested before the cast, since casting a
        // double that does not fit is undefined; the negated form also turns NaN away.
        double d = j.get<double>();
        // Whole numbers only, and only those a long long holds exactly.
        if (!(d >= -9.0e18 && d <= 9.0e18) || d != static_cast<double>(static_cast<long long>(d))) return false;
        v = static_cast<long long>(d);
    } else {
        return false;
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

int json_layer(const Json& j) {
    long long l = 0;
    if (j.is_number()) return json_integer(j, 0, 31, l) ? static_cast<int>(l) : -1;
    if (j.is_string()) return Layers::index(j.get_ref<const std::string&>());
    return -1;
}

namespace {
// Recursive, but never below limit + 1 levels however deep the value goes: the stack stays small
// and nothing is allocated.
bool structured_deeper_than(const Json& v, int depth, int limit) {
    // With limit 2, [[[]]] reaches depth 3 and gives true, and [[1]] stops at 2 and gives false.
    if (depth > limit) return true;
    for (const Json& e : v)
        if (e.is_structured() && structured_deeper_than(e, depth + 1, limit)) return true;
    return false;
}
}  // namespace

bool json_deeper_than(const Json& j, int limit) {
    if (!j.is_structured()) return false;  // most values: no walk
    return structured_deeper_than(j, 1, limit);
}

// `self` must point to an object of the type that `type` describes. Fields the JSON does not name
// are not touched, and an error does not stop the loop, so one pass reports every bad field.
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
        // The load stands before `&& ok` so that it still runs after an earlier field has failed.
        ok = f->load(self, it.value(), ctx) && ok;
    }
    return ok;
}

// A number means different things by place: a bare 3 is a bit pattern, layers 0 and 1, while [3]
// is layer 3 alone. Array entries are joined, so repeats do no harm, and after a bad entry `out`
// still holds the good ones.
bool Codec<LayerMask>::load(LayerMask& out, const Json& j, LoadContext& ctx) {
    auto one = [&](const Json& e) -> bool {
        if (e.is_number()) {
            int l = json_layer(e);
            if (l < 0) { ctx.error("layer " + json_show(e) + " is not a whole number in 0..31"); return false; }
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
    if (j.is_number()) {
        // The bits as an unsigned 32-bit number, or as a signed one (-1 is every layer).
        long long bits = 0;
        if (!json_integer(j, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::uint32_t>::max(), bits)) {
            ctx.error("layer mask " + json_show(j) + " is not a 32-bit whole number");
            return false;
        }
        // The cast wraps modulo 2^32, so -1 and 4294967295 give the same mask.
        out = LayerMask(static_cast<std::uint32_t>(bits));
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

// Null is returned only after an error has been recorded. `component_type` is written only when
// the reference names a component; the Ref codec passes in an empty string and, if it stays empty,
// looks the component up by its C++ type.
Object* reference_target(const Json& j, LoadContext& ctx, std::string* component_type) {
    std::string id;
    if (j.is_string()) {
        // contains() guards each lookup below, because operator[] on a const value must not be
        // given a missing key.
        id = j.get<std::string>();
    } else if (j.is_object() && j.contains("id") && j["id"].is_string()) {
        id = j["id"].get<std::string>();
        if (j.contains("component")) {
            if (!j["component"].is_string()) {
                ctx.error("a reference's \"component\" must be a type name, got " + json_kind(j["component"]));
                return nullptr;
            }
            if (component_type) *component_type = j["component"].get<std::string>();
        }
    } else {
        ctx.error("expected a reference (an object id), got " + json_kind(j));
        return nullptr;
    }
    Object* o = ctx.resolve(id);
    if (!o) ctx.error("reference to unknown object id \"" + id + "\"");
    return o;
}

// The Ref codec puts the result through dynamic_cast, so a component of another type ends in the
// same error as a null.
Component* component_by_name(Object& o, std::string_view type_name) { return o.get_component(type_name); }

}  // namespace detail
}  // namespace engine
