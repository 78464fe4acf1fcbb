/*
 * Simulates an ad service with a clock, a table of units and a queue of timed actions. Requests
 * check and change state at once, but their outcome is queued through schedule() and runs when
 * pump() moves the clock far enough. A unit goes from none to loading to ready, and showing it
 * takes it back to none, so each show of an interstitial or rewarded ad needs its own load.
 * Initialization has to finish in a pump before loads and shows are accepted.
 */
#include "engine/platform/ads.h"

#include "engine/core/log.h"
#include "engine/platform/system.h"

#include <algorithm>

namespace engine {
namespace {

template <class F, class... A> void call(const F& f, const A&... a) {
    // A copy, so a handler that replaces the callbacks does not destroy itself mid-call.
    F copy = f;
    // An unset handler is skipped.
    if (copy) copy(a...);
}

}  // namespace

// Log lines name the kind of unit, never its identifier nor the service key.
const char* LocalAdService::kind_name(Kind kind) {
    switch (kind) {
        case Kind::banner: return "banner";
        case Kind::interstitial: return "interstitial";
        case Kind::rewarded: return "rewarded";
    }
    // Reached only by a value outside the enum.
    return "ad";
}

void LocalAdService::set_key(std::string key) {
    // The request closes the setting, not its completion, so the key is fixed even while
    // initialization is still queued.
    if (initialize_requested_) {
        log::warn("ads: service key set after initialize; ignored");
        return;
    }
    key_ = std::move(key);
}

void LocalAdService::set_consent(bool consent) {
    if (initialize_requested_) {
        log::warn("ads: consent set after initialize; ignored");
        return;
    }
    consent_ = consent;
}

void LocalAdService::initialize(std::function<void()> on_initialized) {
    // A repeated call is dropped together with its handler, which will not run.
    if (initialize_requested_) {
        log::warn("ads: initialize called again; ignored");
        return;
    }
    if (key_.empty()) log::warn("ads: no service key set");
    initialize_requested_ = true;
    on_initialized_ = std::move(on_initialized);
    log::info("ads: initializing the local ad service (consent {})", consent_ ? "given" : "declined");
    // Due at the present time, so the next pump runs it. Until then initialized_ is false and
    // loads are still refused.
    schedule(now_, [this] {
        initialized_ = true;
        log::info("ads: service initialized");
        // Taken out of the member before the call, so the service no longer holds the handler
        // while it runs.
        auto f = std::move(on_initialized_);
        on_initialized_ = nullptr;
        if (f) f();
    });
}

void LocalAdService::load_banner(const std::string& unit) { load(Kind::banner, unit); }
void LocalAdService::load_interstitial(const std::string& unit) { load(Kind::interstitial, unit); }
void LocalAdService::load_rewarded(const std::string& unit) { load(Kind::rewarded, unit); }
void LocalAdService::show_interstitial(const std::string& unit) { show(Kind::interstitial, unit); }
void LocalAdService::show_rewarded(const std::string& unit) { show(Kind::rewarded, unit); }

bool LocalAdService::is_interstitial_ready(const std::string& unit) const { return ready(Kind::interstitial, unit); }
bool LocalAdService::is_rewarded_ready(const std::string& unit) const { return ready(Kind::rewarded, unit); }

void LocalAdService::show_banner(const std::string& unit) {
    auto it = units_.find(unit);
    // A banner that is still loading passes this test: the wish to show it is recorded, and
    // banner_visible() turns true once the load succeeds.
    if (!initialized_ || it == units_.end() || it->second.kind != Kind::banner) {
        log::warn("ads: banner shown before it was created");
        fail_display_later(unit, "banner not created");
        return;
    }
    it->second.banner_shown = true;
}

void LocalAdService::hide_banner(const std::string& unit) {
    auto it = units_.find(unit);
    if (it == units_.end() || it->second.kind != Kind::banner) {
        log::debug("ads: hiding a banner that was never created");
        return;
    }
    it->second.banner_shown = false;
}

bool LocalAdService::banner_visible(const std::string& unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second.kind == Kind::banner && it->second.banner_shown &&
           it->second.state == State::ready;
}

std::string LocalAdService::showing_text() const { return showing_ ? "ADVERTISEMENT" : ""; }

// Read when the ad closes, so a change made while a rewarded ad is up applies to that ad.
void LocalAdService::set_reward(std::string type, int amount) {
    reward_type_ = std::move(type);
    reward_amount_ = amount;
}

int LocalAdService::load_requests(const std::string& unit) const {
    // Looked up with find(), so asking about an unknown unit adds no entry to the table.
    auto it = units_.find(unit);
    return it == units_.end() ? 0 : it->second.load_requests;
}

bool LocalAdService::ready(Kind kind, const std::string& unit) const {
    auto it = units_.find(unit);
    return it != units_.end() && it->second.kind == kind && it->second.state == State::ready;
}

void LocalAdService::load(Kind kind, const std::string& unit) {
    const char* name = kind_name(kind);
    // Creates the entry on first use. The request is counted even when it is refused or joins a
    // load in progress.
    Unit& u = units_[unit];
    ++u.load_requests;
    if (!initialized_) {
        log::warn("ads: {} unit loaded before the service is initialized", name);
        fail_load_later(unit, "service not initialized");
        return;
    }
    // An identifier reused for another kind starts over: an ad loaded under the old kind does not
    // count for the new one.
    if (u.kind != kind) {
        u.kind = kind;
        u.state = State::none;
        u.banner_shown = false;
    }
    // No second load is queued; the callback of the running one answers both requests.
    if (u.state == State::loading) {
        log::debug("ads: {} unit already loading", name);
        return;
    }
    // An ad already in hand is reported again from the next pump, with no delay, and uses up no
    // injected failure.
    if (u.state == State::ready) {
        schedule(now_, [this, unit] { call(callbacks_.on_loaded, unit); });
        return;
    }
    // Injected failures are decided by request order, reachability when the load ends.
    const bool forced = fail_loads_ || fail_next_loads_ > 0;
    // Counted down per load started: after fail_next_loads(1), loading A and then B fails A and
    // leaves B to the normal outcome.
    if (fail_next_loads_ > 0) --fail_next_loads_;
    u.state = State::loading;
    log::debug("ads: {} unit loading", name);
    // With the clock at 10 and a delay of 0.5 this is due at 10.5. Capturing name as a pointer is
    // fine because kind_name() returns string literals.
    schedule(now_ + load_delay_, [this, unit, forced, name] {
        Unit& v = units_[unit];
        // A unit already settled by another pending load is left alone.
        if (v.state != State::loading) return;
        if (forced || !internet_reachable()) {
            v.state = State::none;
            const std::string error = forced ? "load failed" : "no internet connection";
            log::info("ads: {} unit failed to load: {}", name, error);
            call(callbacks_.on_load_failed, unit, error);
            return;
        }
        v.state = State::ready;
        log::debug("ads: {} unit loaded", name);
        call(callbacks_.on_loaded, unit);
    });
}

void LocalAdService::show(Kind kind, const std::string& unit) {
    const char* name = kind_name(kind);
    if (!initialized_) {
        log::warn("ads: {} unit shown before the service is initialized", name);
        fail_display_later(unit, "service not initialized");
        return;
    }
    // There is one slot for a covering ad, so a second show is refused and keeps its loaded ad for
    // later.
    if (showing_) {
        log::warn("ads: {} unit shown while another ad is showing", name);
        fail_display_later(unit, "another ad is showing");
        return;
    }
    if (!ready(kind, unit)) {
        log::info("ads: {} unit shown while not loaded", name);
        fail_display_later(unit, "ad not ready");
        return;
    }
    // Showing consumes the loaded ad, whether or not the display works.
    units_[unit].state = State::none;
    if (fail_shows_) {
        log::info("ads: {} unit failed to display", name);
        fail_display_later(unit, "display failed");
        return;
    }
    // Taken from the clock of the last pump: at 20 with a duration of 3 the ad closes in the first
    // pump at 23 or later.
    showing_ = Showing{unit, kind, now_ + show_duration_};
    log::info("ads: showing {} ad", name);
    schedule(showing_->until, [this] { finish_show(); });
}

void LocalAdService::finish_show() {
    if (!showing_) return;
    // A copy, since the unit and kind are still needed after the slot is cleared.
    const Showing shown = *showing_;
    // The reward comes while the ad is still up; hidden once it is gone.
    if (shown.kind == Kind::rewarded) call(callbacks_.on_reward_received, shown.unit, reward_type_, reward_amount_);
    // Cleared before on_hidden, so that handler can show the next ad straight away. During the
    // reward handler the slot is still taken and a show would be refused.
    showing_.reset();
    log::info("ads: {} ad closed", kind_name(shown.kind));
    call(callbacks_.on_hidden, shown.unit);
}

void LocalAdService::fail_load_later(const std::string& unit, std::string error) {
    // The unit and error are captured by value because the caller's strings may be gone when this
    // runs.
    schedule(now_, [this, unit, error = std::move(error)] { call(callbacks_.on_load_failed, unit, error); });
}

void LocalAdService::fail_display_later(const std::string& unit, std::string error) {
    schedule(now_, [this, unit, error = std::move(error)] { call(callbacks_.on_display_failed, unit, error); });
}

void LocalAdService::schedule(double due, std::function<void()> run) {
    // The running number keeps actions with equal due times in the order they were queued.
    pending_.push_back({due, next_order_++, std::move(run)});
}

void LocalAdService::pump(double real_seconds_now) {
    // The clock never runs backwards, even if a smaller time is passed in.
    now_ = std::max(now_, real_seconds_now);
    // Take what is due first: anything a handler schedules waits for the next pump.
    std::vector<Pending> due;
    // Waiting entries go to the front and due ones to the back. At time 5, entries due at 4, 6 and
    // 5 split into 6, which stays, and 4 and 5, which run now.
    auto split = std::stable_partition(pending_.begin(), pending_.end(),
                                       [this](const Pending& p) { return p.due > now_; });
    std::move(split, pending_.end(), std::back_inserter(due));
    // Removed before anything runs, because handlers may add to pending_; the loop below walks the
    // separate list, which they cannot disturb.
    pending_.erase(split, pending_.end());
    // After a long frame several actions can be due together. They run by due time, so one due at
    // 1.2 comes before one due at 1.5 even if it was queued later.
    std::sort(due.begin(), due.end(), [](const Pending& a, const Pending& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (Pending& p : due) p.run();
}

}  // namespace engine
