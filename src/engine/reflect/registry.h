#pragma once
// The class registry: each component class (and each plain record held in fields) registers its
// fields for scene data, its methods for messages, event bindings and animation events, and its
// routines for start and stop by name. One registration per class, next to its definition.
#include "engine/core/component.h"
#include "engine/reflect/codec.h"
#include "engine/reflect/value.h"
#include "engine/routine/routine.h"

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <type_traits>
#include <vector>

namespace engine {

class Component;

struct FieldInfo {
    std::string name;
    std::function<bool(void* self, const Json& j, LoadContext& ctx)> load;
    bool clips = false;  // holds audio clips, one or a list: a scene load may read them ahead
};

namespace detail {
template <class F> constexpr bool holds_clips =
    std::is_same_v<F, std::shared_ptr<AudioClip>> || std::is_same_v<F, std::vector<std::shared_ptr<AudioClip>>>;
}

struct MethodInfo {
    std::string name;
    Value::Kind arg = Value::Kind::none;
    std::function<void(Component& self, const Value& arg)> call;
};

struct RoutineInfo {
    std::string name;
    std::function<Routine(Component& self, const Value& arg)> make;
};

struct TypeInfo {
    TypeInfo(std::string n, std::type_index c, std::type_index b) : name(std::move(n)), cpp(c), base(b) {}
    std::string name;
    std::type_index cpp;
    std::type_index base;  // typeid(void) at the root
    bool is_component = false;
    unsigned hooks = ~0u;  // Behaviour::Hook bits this class overrides (all, when unknown)
    std::function<std::unique_ptr<Component>()> create;      // components
    // Fields, methods, routines and check are filled by the class's registration the first time
    // the registry hands the class out (see complete()): a start registers every class and a run
    // uses a few dozen of them.
    std::map<std::string, FieldInfo, std::less<>> fields;
    std::map<std::string, MethodInfo, std::less<>> methods;
    std::map<std::string, RoutineInfo, std::less<>> routines;
    // Checks a component's configuration once its fields are set; a non-empty answer is a scene error.
    std::function<std::string(const Component& self)> check;

    const TypeInfo* base_type() const;
    // Searches this class, then its bases.
    const FieldInfo* find_field(std::string_view n) const;
    const MethodInfo* find_method(std::string_view n) const;
    const RoutineInfo* find_routine(std::string_view n) const;
    bool is_a(const TypeInfo& other) const;

    // Runs the registration's builder, if it has not run yet (any thread; once).
    void complete();
    // The registration helpers' builder: `run` calls `build` (type-erased) on this class.
    using Builder = void (*)(TypeInfo& self, void (*build)());
    void defer(Builder run, void (*build)());

private:
    // The base once found: asked for on every field and check at load, and by is_a at run time.
    mutable std::atomic<const TypeInfo*> base_found_{nullptr};
    std::atomic<bool> complete_{false};
    Builder run_ = nullptr;
    void (*build_)() = nullptr;
};

// The classes by name and by C++ type. What find() and all() hand out is complete.
class Registry {
public:
    static Registry& get();
    TypeInfo& add(std::string name, std::type_index cpp, std::type_index base);
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index cpp) const;
    std::vector<const TypeInfo*> all() const;

private:
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> by_name_;
    std::map<std::type_index, TypeInfo*> by_cpp_;
};

template <class T> const TypeInfo* type_of() { return Registry::get().find(typeid(T)); }

namespace detail {
std::string strip_namespace(std::string_view qualified);

template <class A> Value::Kind kind_of() {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, bool>) return Value::Kind::boolean;
    else if constexpr (std::is_integral_v<D> || std::is_enum_v<D>) return Value::Kind::integer;
    else if constexpr (std::is_floating_point_v<D>) return Value::Kind::real;
    else if constexpr (std::is_same_v<D, std::string> || std::is_same_v<D, std::string_view>) return Value::Kind::string;
    else if constexpr (std::is_same_v<D, Vec3>) return Value::Kind::vector;
    else if constexpr (std::is_same_v<D, PointerEventData>) return Value::Kind::pointer;
    else if constexpr (std::is_same_v<D, std::shared_ptr<AudioClip>>) return Value::Kind::clip;
    else if constexpr (std::is_same_v<D, Object*> || std::is_same_v<D, Ref<Object>>) return Value::Kind::object;
    else if constexpr (std::is_same_v<D, Value>) return Value::Kind::none;
    else return Value::Kind::component;
}

template <class A> decltype(auto) value_as(const Value& v) {
    using D = std::remove_cvref_t<A>;
    if constexpr (std::is_same_v<D, Value>) return v;
    else if constexpr (std::is_same_v<D, bool>) return v.as_bool();
    else if constexpr (std::is_enum_v<D>) return static_cast<D>(v.as_int());
    else if constexpr (std::is_integral_v<D>) return static_cast<D>(v.as_int());
    else if constexpr (std::is_floating_point_v<D>) return static_cast<D>(v.as_float());
    else if constexpr (std::is_same_v<D, std::string>) return v.as_string();
    else if constexpr (std::is_same_v<D, Vec3>) return v.as_vector();
    else if constexpr (std::is_same_v<D, PointerEventData>) return v.as_pointer();
    else if constexpr (std::is_same_v<D, std::shared_ptr<AudioClip>>) return v.as_clip();
    else if constexpr (std::is_same_v<D, Object*>) return v.as_object();
    else if constexpr (std::is_same_v<D, Ref<Object>>) return Ref<Object>(v.as_object());
    else if constexpr (std::is_pointer_v<D>) return dynamic_cast<D>(v.as_component());
    else return D(dynamic_cast<typename D::element_type*>(v.as_component()));
}
}  // namespace detail

// Hidden: each library keeps its own copies of the builders and of the lambdas they store, so the
// loader has no symbols of theirs to look up at start (one per registered field otherwise).
template <class T>
class [[gnu::visibility("hidden")]] TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& t) : info_(t) {}

    // Members and methods of a base class register on the derived class too.
    template <class F, class B>
        requires std::is_base_of_v<B, T>
    TypeBuilder& field(std::string name, F B::*member) {
        FieldInfo f{name,
                    [member](void* self, const Json& j, LoadContext& ctx) {
                        return Codec<F>::load(static_cast<T*>(self)->*member, j, ctx);
                    },
                    detail::holds_clips<F>};
        // Built in place with the name moved in (a later field of the same name replaces it).
        info_.fields.insert_or_assign(std::move(name), std::move(f));
        return *this;
    }

    template <class R, class B, class... A>
        requires std::is_base_of_v<B, T>
    TypeBuilder& method(std::string name, R (B::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "methods called by name take at most one argument");
        MethodInfo m{name, Value::Kind::none, {}};
        if constexpr (sizeof...(A) == 0) {
            m.call = [fn](Component& self, const Value&) { (static_cast<T&>(self).*fn)(); };
        } else {
            m.arg = (detail::kind_of<A>(), ...);
            m.call = [fn](Component& self, const Value& v) { (static_cast<T&>(self).*fn)(detail::value_as<A>(v)...); };
        }
        info_.methods.insert_or_assign(std::move(name), std::move(m));
        return *this;
    }

    template <class B, class... A>
        requires std::is_base_of_v<B, T>
    TypeBuilder& routine(std::string name, Routine (B::*fn)(A...)) {
        static_assert(sizeof...(A) <= 1, "routines started by name take at most one argument");
        RoutineInfo r{name, {}};
        if constexpr (sizeof...(A) == 0)
            r.make = [fn](Component& self, const Value&) { return (static_cast<T&>(self).*fn)(); };
        else
            r.make = [fn](Component& self, const Value& v) { return (static_cast<T&>(self).*fn)(detail::value_as<A>(v)...); };
        info_.routines.insert_or_assign(std::move(name), std::move(r));
        return *this;
    }

    // A configuration check run at scene load, after every field is set (see TypeInfo::check).
    TypeBuilder& check(std::string (*fn)(const T& self)) {
        info_.check = [fn](const Component& self) { return fn(static_cast<const T&>(self)); };
        return *this;
    }

    TypeInfo& info() { return info_; }

private:
    TypeInfo& info_;
};

namespace detail {
// Calls a registration's build function, kept type-erased in the TypeInfo until first use.
template <class T> [[gnu::visibility("hidden")]] void run_build(TypeInfo& t, void (*build)()) {
    TypeBuilder<T> b(t);
    reinterpret_cast<void (*)(TypeBuilder<T>&)>(build)(b);
}
}  // namespace detail

// Registers a component class T deriving from Base. `build` adds fields, methods and routines.
template <class T, class Base>
struct [[gnu::visibility("hidden")]] RegisterComponent {
    RegisterComponent(std::string_view qualified_name, void (*build)(TypeBuilder<T>&)) {
        TypeInfo& t = Registry::get().add(detail::strip_namespace(qualified_name), typeid(T), typeid(Base));
        t.is_component = true;
        if constexpr (std::is_base_of_v<Behaviour, T>) t.hooks = Behaviour::overridden_hooks<T>();
        if constexpr (!std::is_abstract_v<T> && std::is_default_constructible_v<T>)
            t.create = [] { return std::unique_ptr<Component>(new T()); };
        if (build) t.defer(&detail::run_build<T>, reinterpret_cast<void (*)()>(build));
    }
};

// Registers a plain record (a struct held by value in fields).
template <class T>
struct [[gnu::visibility("hidden")]] RegisterRecord {
    RegisterRecord(std::string_view qualified_name, void (*build)(TypeBuilder<T>&)) {
        TypeInfo& t = Registry::get().add(detail::strip_namespace(qualified_name), typeid(T), typeid(void));
        if (build) t.defer(&detail::run_build<T>, reinterpret_cast<void (*)()>(build));
    }
};

#define ENGINE_CAT_(a, b) a##b
#define ENGINE_CAT(a, b) ENGINE_CAT_(a, b)
// ENGINE_COMPONENT(Door1, engine::Behaviour, [](auto& t) { t.field("x", &Door1::x); });
#define ENGINE_COMPONENT(T, BASE, ...) \
    static const ::engine::RegisterComponent<T, BASE> ENGINE_CAT(engine_registration_, __LINE__)(#T, __VA_ARGS__)
#define ENGINE_RECORD(T, ...) \
    static const ::engine::RegisterRecord<T> ENGINE_CAT(engine_registration_, __LINE__)(#T, __VA_ARGS__)

}  // namespace engine
