#pragma once
// Reading field values from scene data. Each field type has a Codec; subsystems add
// specializations for their own asset types next to those types.
#include "engine/core/layers.h"
#include "engine/core/object.h"
#include "engine/reflect/value.h"

#include <nlohmann/json.hpp>

#include <array>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace engine {

using Json = nlohmann::json;
struct TypeInfo;

// What a field loader may ask of the scene being loaded.
class LoadContext {
public:
    virtual ~LoadContext() = default;
    // The object with this id in the scene file, or nullptr.
    virtual Object* resolve(std::string_view id) = 0;
    // Records an error; the loader adds file, object, component and field.
    virtual void error(std::string message) = 0;
    virtual const std::filesystem::path& assets() const = 0;
};

const TypeInfo* find_record_type(std::type_index t);

// Set by the audio system: turns a clip path (relative to assets/audio) into a clip.
using ClipLoader = std::function<std::shared_ptr<AudioClip>(std::string_view path)>;
ClipLoader& clip_loader();
bool load_record(const TypeInfo& type, void* self, const Json& j, LoadContext& ctx);
std::string json_kind(const Json& j);
// A scalar as written, a container by its kind: an error message never walks a deep value.
std::string json_show(const Json& j);
// An integer (or a whole number written with a fraction point) within [lo, hi]; anything else,
// including a number out of the range, is false and leaves `out` alone.
bool json_integer(const Json& j, long long lo, long long hi, long long& out);
// The layer a value names: a number in 0..31 or a known layer name; -1 otherwise.
int json_layer(const Json& j);
// How deep data files may nest arrays and objects: copies and dumps of a value recurse.
constexpr int max_json_depth = 64;
// True when arrays and objects nest more than `limit` levels anywhere in j (itself one level).
bool json_deeper_than(const Json& j, int limit);

template <class T, class = void>
struct Codec {
    static bool load(T& out, const Json& j, LoadContext& ctx) {
        if constexpr (std::is_same_v<T, bool>) {
            if (j.is_boolean()) { out = j.get<bool>(); return true; }
            if (j.is_number_integer()) { out = j != 0; return true; }
            ctx.error("expected a bool, got " + json_kind(j));
            return false;
        } else if constexpr (std::is_enum_v<T>) {
            long long v = 0;
            if (json_integer(j, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v)) {
                out = static_cast<T>(v);
                return true;
            }
            ctx.error("expected an integer (enumeration), got " + json_show(j));
            return false;
        } else if constexpr (std::is_integral_v<T>) {
            constexpr long long lo = static_cast<long long>(std::numeric_limits<T>::min());
            constexpr long long hi = sizeof(T) < sizeof(long long) || std::is_signed_v<T>
                                         ? static_cast<long long>(std::numeric_limits<T>::max())
                                         : std::numeric_limits<long long>::max();
            long long v = 0;
            if (json_integer(j, lo, hi, v)) {
                out = static_cast<T>(v);
                return true;
            }
            if (j.is_boolean()) { out = j.get<bool>() ? 1 : 0; return true; }
            if (j.is_number())
                ctx.error("integer " + json_show(j) + " is out of range " + std::to_string(lo) + ".." + std::to_string(hi));
            else
                ctx.error("expected an integer, got " + json_kind(j));
            return false;
        } else if constexpr (std::is_floating_point_v<T>) {
            if (j.is_number()) { out = j.get<T>(); return true; }
            if (j.is_string() && (j == "inf" || j == "Infinity")) { out = std::numeric_limits<T>::infinity(); return true; }
            ctx.error("expected a number, got " + json_kind(j));
            return false;
        } else {
            const TypeInfo* t = find_record_type(typeid(T));
            if (!t) {
                ctx.error(std::string("no loader for field type ") + typeid(T).name());
                return false;
            }
            return load_record(*t, &out, j, ctx);
        }
    }
};

template <>
struct Codec<std::string> {
    static bool load(std::string& out, const Json& j, LoadContext& ctx) {
        if (j.is_string()) { out = j.get<std::string>(); return true; }
        if (j.is_null()) { out.clear(); return true; }
        ctx.error("expected a string, got " + json_kind(j));
        return false;
    }
};

template <int N>
bool load_floats(float* out, const Json& j, LoadContext& ctx, int min_n) {
    static const char* keys[] = {"x", "y", "z", "w"};
    if (j.is_array() && static_cast<int>(j.size()) >= min_n && static_cast<int>(j.size()) <= N) {
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!j[i].is_number()) { ctx.error("expected numbers in the array"); return false; }
            out[i] = j[i].get<float>();
        }
        return true;
    }
    if (j.is_object()) {
        float read[N];
        for (int i = 0; i < N; ++i) {
            read[i] = out[i];
            auto it = j.find(keys[i]);
            if (it == j.end()) continue;
            if (!it->is_number()) {
                ctx.error(std::string("\"") + keys[i] + "\" must be a number, got " + json_kind(*it));
                return false;
            }
            read[i] = it->get<float>();
        }
        for (int i = 0; i < N; ++i) out[i] = read[i];
        return true;
    }
    ctx.error("expected an array of " + std::to_string(N) + " numbers, got " + json_kind(j));
    return false;
}

template <> struct Codec<Vec2> {
    static bool load(Vec2& out, const Json& j, LoadContext& ctx) { return load_floats<2>(&out.x, j, ctx, 2); }
};
template <> struct Codec<Vec3> {
    static bool load(Vec3& out, const Json& j, LoadContext& ctx) { return load_floats<3>(&out.x, j, ctx, 3); }
};
// Colours and 4-vectors: [r, g, b] (alpha 1) or [r, g, b, a].
template <> struct Codec<Vec4> {
    static bool load(Vec4& out, const Json& j, LoadContext& ctx) {
        if (j.is_array() && j.size() == 3) out.w = 1.0f;
        return load_floats<4>(&out.x, j, ctx, 3);
    }
};
// Rotations: [x, y, z] Euler degrees, or {"x","y","z","w"} a quaternion.
template <> struct Codec<Quat> {
    static bool load(Quat& out, const Json& j, LoadContext& ctx) {
        if (j.is_array() && j.size() == 3) {
            Vec3 e;
            if (!load_floats<3>(&e.x, j, ctx, 3)) return false;
            out = quat::euler(e);
            return true;
        }
        if (j.is_object() && j.contains("w")) {
            float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            if (!load_floats<4>(q, j, ctx, 4)) return false;
            out = quat::normalize(Quat(q[3], q[0], q[1], q[2]));
            return true;
        }
        ctx.error("expected Euler angles [x, y, z] or a quaternion {x, y, z, w}, got " + json_kind(j));
        return false;
    }
};

// Layer masks: a number (the bits), a layer name, or an array of layer names and numbers.
template <> struct Codec<LayerMask> {
    static bool load(LayerMask& out, const Json& j, LoadContext& ctx);
};

template <class T>
struct Codec<std::vector<T>> {
    static bool load(std::vector<T>& out, const Json& j, LoadContext& ctx) {
        if (j.is_null()) { out.clear(); return true; }
        if (!j.is_array()) { ctx.error("expected an array, got " + json_kind(j)); return false; }
        out.clear();
        out.resize(j.size());
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) ok = Codec<T>::load(out[i], j[i], ctx) && ok;
        return ok;
    }
};

template <> struct Codec<std::shared_ptr<AudioClip>> {
    static bool load(std::shared_ptr<AudioClip>& out, const Json& j, LoadContext& ctx);
};

template <class T, std::size_t N>
struct Codec<std::array<T, N>> {
    static bool load(std::array<T, N>& out, const Json& j, LoadContext& ctx) {
        if (!j.is_array() || j.size() > N) {
            ctx.error("expected an array of at most " + std::to_string(N) + " entries, got " + json_kind(j));
            return false;
        }
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) ok = Codec<T>::load(out[i], j[i], ctx) && ok;
        return ok;
    }
};

namespace detail {
// The object a reference names: "id", or {"id": ..., "component": TypeName}.
Object* reference_target(const Json& j, LoadContext& ctx, std::string* component_type);
Component* component_by_name(Object& o, std::string_view type_name);
}  // namespace detail

template <class T>
struct Codec<Ref<T>> {
    static bool load(Ref<T>& out, const Json& j, LoadContext& ctx) {
        out.reset();
        if (j.is_null()) return true;
        std::string type_name;
        Object* o = detail::reference_target(j, ctx, &type_name);
        if (!o) return false;
        if constexpr (std::is_same_v<T, Object>) {
            out = Ref<Object>(o);
            return true;
        } else if constexpr (std::is_same_v<T, Transform>) {
            out = Ref<Transform>(&o->transform());
            return true;
        } else {
            T* c = nullptr;
            if (!type_name.empty())
                c = dynamic_cast<T*>(detail::component_by_name(*o, type_name));
            else
                c = o->get_component<T>();
            if (!c) {
                ctx.error("object \"" + o->name() + "\" has no component of the referenced type" +
                          (type_name.empty() ? std::string() : " " + type_name));
                return false;
            }
            out = Ref<T>(c);
            return true;
        }
    }
};

}  // namespace engine

#include "engine/core/curve.h"
namespace engine {
template <> struct Codec<AnimationCurve> {
    static bool load(AnimationCurve& out, const Json& j, LoadContext& ctx);
};
}  // namespace engine
