#include "engine/core/pool.h"

#include <memory_resource>

#if defined(__SANITIZE_ADDRESS__)
#define ENGINE_POOL_OFF 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ENGINE_POOL_OFF 1
#endif
#endif

namespace engine::pool {

namespace {

#if !defined(ENGINE_POOL_OFF)
// The standard library's pools: blocks of one size come from shared chunks and are kept for reuse
// when given back, so that a scene's objects lie side by side and a big unload hands its blocks
// back to the pools instead of merging thousands of small scattered frees in the heap.
// Never destroyed: blocks may still be given back while statics are torn down.
std::pmr::synchronized_pool_resource& pools() {
    static auto* p = new std::pmr::synchronized_pool_resource(
        std::pmr::pool_options{.max_blocks_per_chunk = 4096, .largest_required_pool_block = kLargest},
        std::pmr::new_delete_resource());
    return *p;
}

// Every block keeps the heap's alignment: sizes are asked in whole steps of it, as the pools'
// blocks of such sizes lie on such steps.
constexpr std::size_t kAlign = alignof(std::max_align_t);
std::size_t whole(std::size_t size) { return size ? (size + kAlign - 1) / kAlign * kAlign : kAlign; }
#endif

}  // namespace

void* take(std::size_t size) {
#if defined(ENGINE_POOL_OFF)
    return ::operator new(size);
#else
    if (size > kLargest) return ::operator new(size);
    return pools().allocate(whole(size), kAlign);
#endif
}

void give(void* ptr, std::size_t size) noexcept {
    if (!ptr) return;
#if defined(ENGINE_POOL_OFF)
    heap_delete(ptr, size);
#else
    if (size > kLargest) {
        heap_delete(ptr, size);
        return;
    }
    pools().deallocate(ptr, whole(size), kAlign);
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
