#include "engine/scene/disposer.h"

#include <utility>

namespace engine {

Disposer::~Disposer() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) worker_.join();
    queue_.clear();  // none left unless the thread never started
}

void Disposer::dispose(Json&& doc) {
    if (!doc.is_structured() || doc.empty()) {
        doc = Json();
        return;  // nothing worth a hand-over
    }
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(std::move(doc));
        if (!worker_.joinable()) worker_ = std::thread([this] { run(); });
    }
    doc = Json();
    wake_.notify_one();
}

void Disposer::drain() {
    std::unique_lock lock(mutex_);
    idle_.wait(lock, [&] { return queue_.empty() && !busy_; });
}

void Disposer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [&] { return stop_ || !queue_.empty(); });
        if (queue_.empty()) return;  // stopping, all freed
        std::vector<Json> batch;
        batch.swap(queue_);
        busy_ = true;
        lock.unlock();
        batch.clear();
        lock.lock();
        busy_ = false;
        if (queue_.empty()) idle_.notify_all();
    }
}

}  // namespace engine
