#pragma once
// The reward-event hub: one instance for the whole run, carrying reward events from the ad manager
// to whatever in the current scene listens.
#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/event/multicast.h"

#include <functional>
#include <string_view>
#include <type_traits>

namespace game {

class ManageEvent : public engine::Behaviour {
public:
    static engine::Ref<ManageEvent> evento;

    engine::OnlyBool BannerShow;
    engine::OnlyEvent recompensar;
    engine::OnlyInt cancelRewardWithId;
    engine::OnlyInt RewardWithID;

    // A later copy removes its own object at once.
    void awake() override;

    // Invokes the live hub's event; logged and skipped when there is none.
    template <class... A>
    static void raise(engine::Event<A...> ManageEvent::*ev, std::type_identity_t<A>... args) {
        if (ManageEvent* hub = evento.get())
            (hub->*ev).invoke(args...);
        else
            engine::log::warn("ManageEvent: no hub to raise the event on");
    }
};

// A listener's hold on one hub event: take it in on_enable, release it in on_disable.
// With no hub, listen() logs and holds nothing.
class HubSubscription {
public:
    HubSubscription() = default;
    HubSubscription(const HubSubscription&) = delete;
    HubSubscription& operator=(const HubSubscription&) = delete;
    ~HubSubscription() { release(); }

    template <class... A>
    bool listen(engine::Event<A...> ManageEvent::*ev, std::type_identity_t<std::function<void(A...)>> fn,
                const engine::Component& owner) {
        release();
        ManageEvent* hub = ManageEvent::evento.get();
        if (!hub) {
            engine::log::warn("{} on \"{}\": no reward-event hub to listen to", owner.type_name(), owner.name());
            return false;
        }
        std::uint64_t id = (hub->*ev).subscribe(std::move(fn), owner.anchor());
        engine::Ref<ManageEvent> ref(hub);
        release_ = [ref, ev, id] {
            if (ManageEvent* h = ref.get()) (h->*ev).unsubscribe(id);
        };
        return true;
    }
    void release() {
        if (release_) release_();
        release_ = nullptr;
    }
    bool active() const { return static_cast<bool>(release_); }

private:
    std::function<void()> release_;
};

}  // namespace game
