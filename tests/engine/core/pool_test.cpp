// Pooled blocks for objects and components: kept apart while held, reused once given back, and
// references to what was freed stay empty when its memory holds something new.
#include "engine/core/pool.h"
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace engine;
using test::WorldTest;

namespace {

struct Tagged : Behaviour {
    int value = 0;
};
ENGINE_COMPONENT(Tagged, Behaviour, [](auto& t) { t.field("value", &Tagged::value); });

// Large enough to go to the heap rather than a pool.
struct Bulky : Component {
    char bytes[pool::kLargest + 64] = {};
};

}  // namespace

TEST(Pool, BlocksOfEverySizeAreAlignedAndKeptApartWhileHeld) {
    struct Held {
        unsigned char* p;
        std::size_t size;
        unsigned char fill;
    };
    std::vector<Held> held;
    for (std::size_t size : {1, 8, 16, 17, 24, 100, 120, 128, 129, 384, 511, 512, 513, 2000})
        for (int i = 0; i < 300; ++i) {
            auto* p = static_cast<unsigned char*>(pool::take(size));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
            auto fill = static_cast<unsigned char>(held.size() * 31 + 7);
            std::memset(p, fill, size);
            held.push_back({p, size, fill});
        }
    // Every block still holds its own bytes: none overlapped another.
    for (const Held& h : held)
        for (std::size_t i = 0; i < h.size; ++i) ASSERT_EQ(h.p[i], h.fill) << h.size;
    std::set<unsigned char*> given;
    for (const Held& h : held) {
        given.insert(h.p);
        pool::give(h.p, h.size);
    }
    pool::give(nullptr, 24);  // as delete of a null pointer
    // The blocks given back are the ones handed out next.
    if (!pool::pooling()) return;
    for (int i = 0; i < 300; ++i) {
        void* p = pool::take(120);
        EXPECT_TRUE(given.count(static_cast<unsigned char*>(p)) > 0);
        pool::give(p, 120);
    }
}

class PoolWorld : public WorldTest {};

TEST_F(PoolWorld, RefsToFreedObjectsStayEmptyWhenTheirMemoryIsReused) {
    std::vector<Ref<Object>> objects;
    std::vector<Ref<Tagged>> parts;
    std::set<const void*> freed;
    for (int i = 0; i < 200; ++i) {
        auto& o = world->create_object("old");
        auto& t = o.add_component<Tagged>();
        t.value = i;
        objects.emplace_back(&o);
        parts.emplace_back(&t);
        freed.insert(&o);
        freed.insert(&t);
    }
    step();
    for (auto& r : objects) destroy(*r);
    step();  // freed at the end of this frame
    int reused = 0;
    std::vector<Tagged*> fresh;
    for (int i = 0; i < 200; ++i) {
        auto& o = world->create_object("new");
        auto& t = o.add_component<Tagged>();
        t.value = 1000 + i;
        reused += freed.count(&o) + freed.count(&t);
        fresh.push_back(&t);
    }
    if (pool::pooling()) { EXPECT_GT(reused, 0); }  // the same memory, handed out again
    for (auto& r : objects) EXPECT_TRUE(r.empty());
    for (auto& r : parts) EXPECT_EQ(r.get(), nullptr);
    step();
    for (int i = 0; i < 200; ++i) EXPECT_EQ(fresh[i]->value, 1000 + i);
    EXPECT_EQ(world->find("old"), nullptr);
    EXPECT_NE(world->find("new"), nullptr);
}

TEST_F(PoolWorld, ComponentsTooLargeForAPoolComeAndGoAsOthers) {
    auto& o = world->create_object("bulky");
    auto& b = o.add_component<Bulky>();
    b.bytes[sizeof(b.bytes) - 1] = 7;
    Ref<Bulky> r(&b);
    EXPECT_EQ(o.get_component<Bulky>(), &b);
    step();
    destroy(b);
    EXPECT_TRUE(r.empty());
    step();
    EXPECT_EQ(o.get_component<Bulky>(), nullptr);
    EXPECT_TRUE(o.components().empty());
}
