/*
 * Keeps callbacks in subscription order and gives each an id with which it can be removed. A
 * dispatch copies the pointers, not the listeners, so a removal flag set through the live list is
 * also seen by a dispatch under way.
 */
#pragma once
// Run-time multicast events: listeners subscribe and unsubscribe; dispatch runs over a snapshot,
// may re-enter, and skips listeners removed or whose owner was destroyed meanwhile.
#include "engine/core/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace engine {

template <class... Args>
class Event {
public:
    using Fn = std::function<void(Args...)>;

    std::uint64_t subscribe(Fn fn, std::shared_ptr<Anchor> owner = nullptr) {
        auto l = std::make_shared<Listener>();
        l->id = next_id_++;
        l->fn = std::move(fn);
        l->owner = std::move(owner);
        // Reads the member, since the parameter has been moved from.
        l->has_owner = static_cast<bool>(l->owner);
        listeners_.push_back(l);
        return l->id;
    }
    void unsubscribe(std::uint64_t id) {
        for (auto& l : listeners_)
            if (l->id == id) l->removed = true;
        std::erase_if(listeners_, [](const std::shared_ptr<Listener>& l) { return l->removed; });
    }
    void clear() {
        for (auto& l : listeners_) l->removed = true;
        listeners_.clear();
    }
    std::size_t size() const { return listeners_.size(); }

    void invoke(Args... args) const {
        // A listener subscribed during dispatch is first called by the next one.
        auto snapshot = listeners_;
        for (auto& l : snapshot) {
            if (l->removed) continue;
            // The shared pointer keeps the Anchor itself in memory, so its flag stays readable.
            if (l->has_owner && !l->owner->alive) continue;
            // Arguments are not forwarded: moving them into one listener could leave the next an
            // emptied value.
            l->fn(args...);
        }
    }
    void operator()(Args... args) const { invoke(args...); }

private:
    struct Listener {
        std::uint64_t id = 0;
        Fn fn;
        std::shared_ptr<Anchor> owner;
        bool has_owner = false;
        bool removed = false;
    };
    std::vector<std::shared_ptr<Listener>> listeners_;
    std::uint64_t next_id_ = 1;
};

using OnlyEvent = Event<>;
using OnlyBool = Event<bool>;
using OnlyInt = Event<int>;

}  // namespace engine
