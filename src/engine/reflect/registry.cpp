#include "engine/reflect/registry.h"

#include "engine/core/log.h"

#include <mutex>
#include <utility>

namespace engine {

Registry& Registry::get() {
    // Never destroyed: tearing down hundreds of classes at exit would only free memory.
    static Registry* r = new Registry;
    return *r;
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
    if (it == by_name_.end()) return nullptr;
    it->second->complete();
    return it->second.get();
}

const TypeInfo* Registry::find(std::type_index cpp) const {
    auto it = by_cpp_.find(cpp);
    if (it == by_cpp_.end()) return nullptr;
    it->second->complete();
    return it->second;
}

std::vector<const TypeInfo*> Registry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& [n, t] : by_name_) {
        t->complete();
        out.push_back(t.get());
    }
    return out;
}

namespace {
// One lock for every class's first completion: they are few and short. Recursive, so a builder
// may itself look classes up.
std::recursive_mutex& completion_lock() {
    static std::recursive_mutex m;
    return m;
}
}  // namespace

void TypeInfo::complete() {
    if (complete_.load(std::memory_order_acquire)) return;
    std::lock_guard lock(completion_lock());
    if (complete_.load(std::memory_order_relaxed)) return;
    if (Builder run = std::exchange(run_, nullptr)) run(*this, build_);
    complete_.store(true, std::memory_order_release);
}

void TypeInfo::defer(Builder run, void (*build)()) {
    // Registered twice (or asked for before this registration): what came before runs first,
    // then this one, there and then, as one after the other at start would.
    if (run_ || complete_.load(std::memory_order_acquire)) {
        complete();
        std::lock_guard lock(completion_lock());
        run(*this, build);
        return;
    }
    run_ = run;
    build_ = build;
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
