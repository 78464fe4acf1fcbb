#pragma once
// The ad-mediation service as the game sees it, and an offline stand-in that behaves like
// one: loads take a moment, shown ads cover the game for a few seconds, rewards arrive
// before the ad closes. Ad units are addressed by their identifier string.
//
// Every callback is delivered from pump(), which the frame loop calls on the main thread
// between frames; none fires inside the call that caused it.
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace engine {

struct AdCallbacks {
    std::function<void(const std::string& unit)> on_loaded;
    std::function<void(const std::string& unit, const std::string& error)> on_load_failed;
    // The player closed a shown ad.
    std::function<void(const std::string& unit)> on_hidden;
    std::function<void(const std::string& unit, const std::string& error)> on_display_failed;
    std::function<void(const std::string& unit, const std::string& reward_type, int amount)> on_reward_received;
};

class AdService {
public:
    virtual ~AdService() = default;

    // Both before initialize().
    virtual void set_key(std::string key) = 0;
    virtual void set_consent(bool consent) = 0;
    // `on_initialized` arrives from a later pump().
    virtual void initialize(std::function<void()> on_initialized) = 0;
    virtual bool initialized() const = 0;

    // A banner is created hidden and loads on its own.
    virtual void load_banner(const std::string& unit) = 0;
    virtual void show_banner(const std::string& unit) = 0;
    virtual void hide_banner(const std::string& unit) = 0;

    virtual void load_interstitial(const std::string& unit) = 0;
    virtual bool is_interstitial_ready(const std::string& unit) const = 0;
    virtual void show_interstitial(const std::string& unit) = 0;

    virtual void load_rewarded(const std::string& unit) = 0;
    virtual bool is_rewarded_ready(const std::string& unit) const = 0;
    virtual void show_rewarded(const std::string& unit) = 0;

    // An ad covers the game.
    virtual bool showing() const = 0;

    // Advances the service to `real_seconds_now` (unscaled, monotonic) and delivers the
    // callbacks that are due. Callbacks queued by a handler wait for the next pump.
    virtual void pump(double real_seconds_now) = 0;

    AdCallbacks& callbacks() { return callbacks_; }
    void set_callbacks(AdCallbacks callbacks) { callbacks_ = std::move(callbacks); }

protected:
    AdCallbacks callbacks_;
};

// Offline service: no network, no SDK. Loads fail while the platform is offline.
class LocalAdService final : public AdService {
public:
    LocalAdService() = default;

    void set_key(std::string key) override;
    void set_consent(bool consent) override;
    void initialize(std::function<void()> on_initialized) override;
    bool initialized() const override { return initialized_; }

    void load_banner(const std::string& unit) override;
    void show_banner(const std::string& unit) override;
    void hide_banner(const std::string& unit) override;

    void load_interstitial(const std::string& unit) override;
    bool is_interstitial_ready(const std::string& unit) const override;
    void show_interstitial(const std::string& unit) override;

    void load_rewarded(const std::string& unit) override;
    bool is_rewarded_ready(const std::string& unit) const override;
    void show_rewarded(const std::string& unit) override;

    bool showing() const override { return showing_.has_value(); }
    // What the covering ad shows: "ADVERTISEMENT" while one is shown, else empty.
    std::string showing_text() const;
    // The banner was shown, is not hidden, and has loaded.
    bool banner_visible(const std::string& unit) const;

    void pump(double real_seconds_now) override;

    // Tuning (real seconds) and the reward a rewarded ad grants.
    void set_load_delay(double seconds) { load_delay_ = seconds; }
    void set_show_duration(double seconds) { show_duration_ = seconds; }
    void set_reward(std::string type, int amount);

    // Failure injection: the next n load requests fail; every load fails; every show fails.
    void fail_next_loads(int n) { fail_next_loads_ = n; }
    void set_fail_loads(bool fail) { fail_loads_ = fail; }
    void set_fail_shows(bool fail) { fail_shows_ = fail; }

    // What the game passed, for its tests.
    bool initialize_requested() const { return initialize_requested_; }
    bool consent() const { return consent_; }
    const std::string& key() const { return key_; }
    // Load requests made for a unit, of any kind.
    int load_requests(const std::string& unit) const;

private:
    enum class Kind { banner, interstitial, rewarded };
    enum class State { none, loading, ready };
    struct Unit {
        Kind kind = Kind::interstitial;
        State state = State::none;
        bool banner_shown = false;
        int load_requests = 0;
    };
    struct Showing {
        std::string unit;
        Kind kind;
        double until;
    };
    struct Pending {
        double due;
        std::uint64_t order;
        std::function<void()> run;
    };

    static const char* kind_name(Kind kind);
    void load(Kind kind, const std::string& unit);
    void show(Kind kind, const std::string& unit);
    bool ready(Kind kind, const std::string& unit) const;
    // Runs `run` from the first pump at or after `due`.
    void schedule(double due, std::function<void()> run);
    void fail_load_later(const std::string& unit, std::string error);
    void fail_display_later(const std::string& unit, std::string error);
    void finish_show();

    std::string key_;
    bool consent_ = false;
    bool initialize_requested_ = false;
    bool initialized_ = false;
    std::function<void()> on_initialized_;

    double now_ = 0.0;
    double load_delay_ = 0.5;
    double show_duration_ = 3.0;
    std::string reward_type_ = "reward";
    int reward_amount_ = 1;
    int fail_next_loads_ = 0;
    bool fail_loads_ = false;
    bool fail_shows_ = false;

    std::map<std::string, Unit> units_;
    std::optional<Showing> showing_;
    std::vector<Pending> pending_;
    std::uint64_t next_order_ = 0;
};

}  // namespace engine
