#pragma once
// Runs independent jobs on a few threads at once, the calling thread among them. For work at a
// load (building a big document, reading asset files) that would otherwise wait on one core.
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace engine {

// The threads a load may use at most, the caller's included.
inline unsigned load_threads() {
    unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, 4u);
}

// Calls job(i) for every i in [0, jobs), each once, on up to `threads` threads; returns when all
// are done. The first exception a job throws is thrown here once every thread stopped. When no
// thread can be had, the caller does them all.
template <class Job> void run_parallel(std::size_t jobs, unsigned threads, const Job& job) {
    std::atomic<std::size_t> next{0};
    std::exception_ptr failure;
    std::mutex failure_mutex;
    auto work = [&] {
        try {
            for (std::size_t i; (i = next.fetch_add(1, std::memory_order_relaxed)) < jobs;) job(i);
        } catch (...) {
            std::lock_guard lock(failure_mutex);
            if (!failure) failure = std::current_exception();
            next.store(jobs, std::memory_order_relaxed);  // the others stop at their next job
        }
    };
    std::vector<std::thread> helpers;
    unsigned want = static_cast<unsigned>(std::min<std::size_t>(threads, jobs));
    for (unsigned t = 1; t < want; ++t) {
        try {
            helpers.emplace_back(work);
        } catch (const std::system_error&) {
            break;
        }
    }
    work();
    for (auto& h : helpers) h.join();
    if (failure) std::rethrow_exception(failure);
}

}  // namespace engine
