#include "engine/core/pool.h"

#include <array>
#include <mutex>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_OFF 1
#endif
#endif

namespace engine::pool {

namespace {

constexpr std::size_t kGrain = 16;  // every block keeps the heap's alignment
constexpr std::size_t kClasses = kLargest / kGrain;
constexpr std::size_t kSlab = 64 * 1024;

struct Free {
    Free* next;
};

struct Pools {
    std::mutex mutex;
    // Given-back blocks are handed out first in, first out: a scene freed in creation order is
    // followed by the next one built in the same order over the same memory.
    std::array<Free*, kClasses> free{};
    std::array<Free*, kClasses> last{};
    // The unused end of the newest slab of each size, cut in order so that blocks made one after
    // another lie one after another.
    std::array<char*, kClasses> cut{};
    std::array<char*, kClasses> end{};
};

// Never destroyed: blocks may still be given back while statics are torn down.
Pools& pools() {
    static Pools* p = new Pools();
    return *p;
}

std::size_t class_of(std::size_t size) { return (size + kGrain - 1) / kGrain - 1; }

}  // namespace

void* take(std::size_t size) {
#if defined(ENGINE_POOL_OFF)
    return ::operator new(size);
#else
    if (size == 0) size = 1;
    if (size > kLargest) return ::operator new(size);
    std::size_t c = class_of(size);
    std::size_t block = (c + 1) * kGrain;
    Pools& p = pools();
    std::lock_guard lock(p.mutex);
    if (Free* f = p.free[c]) {
        p.free[c] = f->next;
        if (!f->next) p.last[c] = nullptr;
        return f;
    }
    if (static_cast<std::size_t>(p.end[c] - p.cut[c]) < block) {
        // Slabs are held for the life of the process: their blocks are reused, never returned.
        p.cut[c] = static_cast<char*>(::operator new(kSlab));
        p.end[c] = p.cut[c] + kSlab / block * block;
    }
    void* out = p.cut[c];
    p.cut[c] += block;
    return out;
#endif
}

void give(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
#if defined(ENGINE_POOL_OFF)
    ::operator delete(ptr, size);
#else
    if (size == 0) size = 1;
    if (size > kLargest) {
        ::operator delete(ptr, size);
        return;
    }
    std::size_t c = class_of(size);
    Pools& p = pools();
    std::lock_guard lock(p.mutex);
    auto* f = static_cast<Free*>(ptr);
    f->next = nullptr;
    if (p.last[c])
        p.last[c]->next = f;
    else
        p.free[c] = f;
    p.last[c] = f;
#endif
}

bool pooling() {
#if defined(ENGINE_POOL_OFF)
    return false;
#else
    return true;
#endif
}

}  // namespace engine::pool
