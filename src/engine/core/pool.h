#pragma once
// Objects, components and their anchors come from here: the standard library's pools of blocks of
// a few sizes, kept for the next scene when freed. A scene of thousands unloads without the heap
// merging and sorting thousands of small scattered frees, and what one scene builds lies side by side.
#include <cstddef>
#include <new>

namespace engine {

namespace pool {
// Blocks up to this size are pooled; larger ones go to the heap.
inline constexpr std::size_t kLargest = 512;
void* take(std::size_t size);
void give(void* p, std::size_t size) noexcept;
// False in sanitizer builds, where every block is the heap's own so that misuse is caught.
bool pooling();

// The heap's own delete, told the size where the compiler has sized deallocation (clang leaves
// it off unless asked; the sanitizers then check the size too).
inline void heap_delete(void* p, [[maybe_unused]] std::size_t n) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, n);
#else
    ::operator delete(p);
#endif
}
inline void heap_delete(void* p, [[maybe_unused]] std::size_t n, std::align_val_t a) noexcept {
#if defined(__cpp_sized_deallocation)
    ::operator delete(p, n, a);
#else
    ::operator delete(p, a);
#endif
}
}  // namespace pool

// For std::allocate_shared and the like.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U> PoolAllocator(const PoolAllocator<U>&) noexcept {}
    T* allocate(std::size_t n) { return static_cast<T*>(pool::take(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { pool::give(p, n * sizeof(T)); }
    template <class U> bool operator==(const PoolAllocator<U>&) const noexcept { return true; }
};

// Class-wide new and delete that draw on the pool (the over-aligned kinds go to the heap).
#define ENGINE_POOLED_NEW                                                                               \
    static void* operator new(std::size_t n) { return ::engine::pool::take(n); }                       \
    static void operator delete(void* p, std::size_t n) noexcept { ::engine::pool::give(p, n); }       \
    static void* operator new(std::size_t n, std::align_val_t a) { return ::operator new(n, a); }      \
    static void operator delete(void* p, std::size_t n, std::align_val_t a) noexcept {                 \
        ::engine::pool::heap_delete(p, n, a);                                                           \
    }

}  // namespace engine
