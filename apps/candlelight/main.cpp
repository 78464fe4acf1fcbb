#include "engine/platform/app.h"

#include <atomic>
#include <cstdlib>
#include <new>

// The process ends right after its world's teardown, and the kernel takes back all of its memory
// at once: handing each of the world's blocks back to the allocator first (and the allocator
// merging them) is a good part of that teardown, spent for nothing. So once the run is over the
// deletes release nothing; every destructor still runs.
namespace {
std::atomic<bool> g_ending{false};

void ending() { g_ending.store(true, std::memory_order_relaxed); }

inline void release(void* p) noexcept {
    if (!g_ending.load(std::memory_order_relaxed)) std::free(p);
}
}  // namespace

// A sanitizer's allocator pairs each delete with its new: it keeps its own.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CANDLELIGHT_SANITIZED 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CANDLELIGHT_SANITIZED 1
#endif

#ifndef CANDLELIGHT_SANITIZED
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }
// The aligned forms come from aligned_alloc, which free() also takes.
void operator delete(void* p, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { release(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { release(p); }
#endif

int main(int argc, char** argv) { return engine::run_app(argc, argv, true, ending); }
