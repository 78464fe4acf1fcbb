#pragma once
// Frees thrown-away parsed documents on a thread of its own. A scene's document is dropped as
// soon as its objects are built, and freeing its hundreds of thousands of nodes is a good part
// of a load; nothing but memory is released there, so no result depends on when it runs.
#include "engine/reflect/codec.h"

#include <condition_variable>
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
    // Returns once everything handed over so far is freed.
    void drain();

private:
    void run();

    std::mutex mutex_;
    std::condition_variable wake_, idle_;
    std::vector<Json> queue_;
    bool busy_ = false;
    bool stop_ = false;
    std::thread worker_;  // started with the first document
};

}  // namespace engine
