#pragma once
// Weak handles to objects and components: empty once the target is destroyed.
#include <cstddef>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace engine {

// Shared by a target and every Ref to it; `alive` drops to false at destroy().
struct Anchor {
    bool alive = true;
};

void log_empty_ref(const char* what);

template <class T>
class Ref {
public:
    using element_type = T;
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) : ptr_(p) {
        if (p) anchor_ = p->anchor();
    }
    Ref(T& p) : Ref(&p) {}
    template <class U>
        requires(std::is_convertible_v<U*, T*> && !std::is_same_v<U, T>)
    Ref(const Ref<U>& o) : anchor_(o.anchor_), ptr_(o.ptr_) {}

    // The target, or nullptr once it was destroyed (or never set).
    T* get() const { return anchor_ && anchor_->alive ? ptr_ : nullptr; }
    explicit operator bool() const { return get() != nullptr; }
    bool empty() const { return get() == nullptr; }
    T* operator->() const {
        T* p = get();
        if (!p) log_empty_ref(typeid(T).name());
        return p;
    }
    T& operator*() const { return *operator->(); }

    // Calls fn on the target; on an empty Ref it is a logged no-op.
    template <class F>
    void call(F&& fn) const {
        if (T* p = get())
            fn(*p);
        else
            log_empty_ref(typeid(T).name());
    }

    void reset() {
        anchor_.reset();
        ptr_ = nullptr;
    }
    // True when both name the same live target, or both are empty.
    friend bool operator==(const Ref& a, const Ref& b) { return a.get() == b.get(); }
    friend bool operator==(const Ref& a, const T* b) { return a.get() == b; }

    template <class U>
    Ref<U> cast() const {
        Ref<U> r;
        if (auto* p = dynamic_cast<U*>(get())) {
            r.anchor_ = anchor_;
            r.ptr_ = p;
        }
        return r;
    }

private:
    template <class U> friend class Ref;
    std::shared_ptr<Anchor> anchor_;
    T* ptr_ = nullptr;
};

}  // namespace engine
