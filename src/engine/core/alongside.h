#pragma once

#include <exception>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace engine {

// Work run on a thread of its own while the caller goes on (here and now when no thread can be
// had); wait() waits for it and rethrows what it threw. Going out of scope waits too.
class Alongside {
public:
    Alongside() = default;
    Alongside(const Alongside&) = delete;
    Alongside& operator=(const Alongside&) = delete;
    ~Alongside() {
        if (thread_.joinable()) thread_.join();
    }
    void start(std::function<void()> work) {
        if (!try_start(work) && work) work();
    }
    // Only alongside: false, and nothing done, when no thread can be had (work ahead of time
    // that the caller would otherwise do itself when it needs it).
    bool try_start(std::function<void()> work) {
        if (!work) return false;
        try {
            thread_ = std::thread([this, work] {
                try {
                    work();
                } catch (...) {
                    error_ = std::current_exception();
                }
            });
            return true;
        } catch (const std::system_error&) {
            return false;
        }
    }
    void wait() {
        if (thread_.joinable()) thread_.join();
        if (std::exception_ptr e = std::exchange(error_, nullptr)) std::rethrow_exception(e);
    }

private:
    std::thread thread_;
    std::exception_ptr error_;
};

}  // namespace engine
