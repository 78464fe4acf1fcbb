#pragma once
// Frees thrown-away memory on a thread of its own: a scene's parsed document once its objects are
// built, the physics trees of an unloaded scene. Freeing hundreds of thousands of nodes is a good
// part of a load or an unload; nothing but memory is released there, so no result depends on
// when it runs.
#include "engine/reflect/codec.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class Disposer {
public:
    Disposer() = default;
    ~Disposer();  // frees whatever is still queued, then joins
    Disposer(const Disposer&) = delete;
    Disposer& operator=(const Disposer&) = delete;

    // Takes the document (left null) and frees it later.
    void dispose(Json&& doc);
    // Runs `free_it` later on the disposer's thread: it may only release memory nothing else
    // reaches any more.
    void dispose(std::function<void()> free_it);
    // Returns once everything handed over so far is freed.
    void drain();

private:
    void run();
    bool started();  // under the lock: the thread runs, made now if need be

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<Json> docs_;
    std::vector<std::function<void()>> work_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;  // started with the first document
};

}  // namespace engine
