#include "engine/reflect/registry.h"

#include "engine/core/log.h"

namespace engine {

Registry& Registry::get() {
    static Registry r;
    return r;
}

TypeInfo& Registry::add(std::string name, std::type_index cpp, std::type_index base) {
    // One walk of the tree and the name moved in: this runs for every class at start.
    auto [it, fresh] = by_name_.try_emplace(std::move(name));
    if (!fresh) {
        log::error("type \"{}\" registered twice", it->first);
        return *it->second;
    }
    it->second = std::make_unique<TypeInfo>(it->first, cpp, base);
    by_cpp_.emplace(cpp, it->second.get());
    return *it->second;
}

const TypeInfo* Registry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second.get();
}

const TypeInfo* Registry::find(std::type_index cpp) const {
    auto it = by_cpp_.find(cpp);
    return it == by_cpp_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : by_name_) out.push_back(t.get());
    return out;
}

const TypeInfo* TypeInfo::base_type() const {
    if (const TypeInfo* b = base_found_.load(std::memory_order_relaxed)) return b;
    if (base == typeid(void)) return nullptr;
    // Not kept while the base is not registered yet (registration order across files is open).
    const TypeInfo* b = Registry::get().find(base);
    if (b) base_found_.store(b, std::memory_order_relaxed);
    return b;
}

const FieldInfo* TypeInfo::find_field(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base_type()) {
        auto it = t->fields.find(n);
        if (it != t->fields.end()) return &it->second;
    }
    return nullptr;
}

const MethodInfo* TypeInfo::find_method(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base_type()) {
        auto it = t->methods.find(n);
        if (it != t->methods.end()) return &it->second;
    }
    return nullptr;
}

const RoutineInfo* TypeInfo::find_routine(std::string_view n) const {
    for (const TypeInfo* t = this; t; t = t->base_type()) {
        auto it = t->routines.find(n);
        if (it != t->routines.end()) return &it->second;
    }
    return nullptr;
}

bool TypeInfo::is_a(const TypeInfo& other) const {
    for (const TypeInfo* t = this; t; t = t->base_type())
        if (t == &other) return true;
    return false;
}

namespace detail {
std::string strip_namespace(std::string_view q) {
    auto p = q.rfind("::");
    return std::string(p == std::string_view::npos ? q : q.substr(p + 2));
}
}  // namespace detail

// The engine's own base classes, so scene data and messages can name them.
ENGINE_COMPONENT(Component, void, [](auto& t) { t.method("set_enabled", &Component::set_enabled); });
ENGINE_COMPONENT(Behaviour, Component, nullptr);

}  // namespace engine
