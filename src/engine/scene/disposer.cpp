/*
 * Queues documents and release callbacks under one mutex and lets a single thread, started on
 * first need, free them in batches. Callers push and wake it; it swaps both queues out, frees them
 * unlocked, then signals idle if nothing new has arrived. When no thread can be created, the
 * caller frees the memory itself.
 */
#include "engine/scene/disposer.h"

#include <system_error>
#include <utility>

namespace engine {

Disposer::~Disposer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    docs_.clear();  // none left unless the thread never started
    for (auto& w : work_) w();
}

void Disposer::dispose(Json&& doc) {
    if (!doc.is_structured() || doc.empty()) {
        doc = Json();
        return;  // nothing worth a hand-over
    }
    bool queued = false;
    {
        std::lock_guard lock(mutex_);
        if (started()) {
            docs_.push_back(std::move(doc));
            queued = true;
        }
    }
    // Outside the lock, so freeing a big document here does not hold up other callers.
    doc = Json();  // freed here when no thread could be had
    if (queued) wake_.notify_one();
}

void Disposer::dispose(std::function<void()> free_it) {
    {
        std::lock_guard lock(mutex_);
        if (started()) {
            work_.push_back(std::move(free_it));
            free_it = nullptr;
        }
    }
    if (free_it) free_it();  // no thread to be had: freed here
    else wake_.notify_one();
}

bool Disposer::started() {
    if (worker_.joinable()) return true;
    try {
        worker_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void Disposer::drain() {
    std::unique_lock lock(mutex_);
    // busy_ covers a batch already swapped out, when both queues look empty but freeing still goes
    // on.
    idle_.wait(lock, [&] { return docs_.empty() && work_.empty() && !busy_; });
}

void Disposer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !docs_.empty() || !work_.empty(); });
        if (docs_.empty() && work_.empty()) return;  // stopping, all freed
        std::vector<Json> docs;
        std::vector<std::function<void()>> work;
        docs.swap(docs_);
        work.swap(work_);
        busy_ = true;
        lock.unlock();
        docs.clear();
        for (auto& w : work) w();
        // Whatever the callbacks captured goes here, still unlocked and before busy_ clears, so
        // drain() waits for it too.
        work.clear();
        lock.lock();
        busy_ = false;
        if (docs_.empty() && work_.empty()) idle_.notify_all();
    }
}

}  // namespace engine
