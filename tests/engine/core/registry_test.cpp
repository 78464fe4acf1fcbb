// The class registry: a class finds its base, and the base's fields, whichever registered first.
#include "engine/reflect/registry.h"

#include "engine/core/log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace engine;

namespace {

struct LateBase {};

// Registered at start like any class; its build function counts its runs.
struct LazyRecord {
    int speed = 0;
    int size = 0;
};
std::atomic<int> g_lazy_builds{0};
ENGINE_RECORD(LazyRecord, [](auto& t) {
    ++g_lazy_builds;
    t.field("speed", &LazyRecord::speed).field("size", &LazyRecord::size);
});
struct EarlyDerived {};
struct Unrelated {};

TEST(Registry, AClassRegisteredBeforeItsBaseFindsItOnceTheBaseIsThere) {
    Registry& r = Registry::get();
    TypeInfo& derived = r.add("RegistryTestEarlyDerived", typeid(EarlyDerived), typeid(LateBase));
    TypeInfo& other = r.add("RegistryTestUnrelated", typeid(Unrelated), typeid(void));
    // Asked before the base exists: no base yet, and that answer must not stick.
    EXPECT_EQ(derived.base_type(), nullptr);
    EXPECT_EQ(derived.find_field("speed"), nullptr);

    TypeInfo& base = r.add("RegistryTestLateBase", typeid(LateBase), typeid(void));
    base.fields["speed"] = FieldInfo{"speed", {}};
    for (int ask = 0; ask < 2; ++ask) {  // found, then found again from what was kept
        EXPECT_EQ(derived.base_type(), &base);
        EXPECT_EQ(derived.find_field("speed"), &base.fields.at("speed"));
        EXPECT_TRUE(derived.is_a(base));
        EXPECT_FALSE(base.is_a(derived));
        EXPECT_FALSE(derived.is_a(other));
        EXPECT_EQ(base.base_type(), nullptr);
        EXPECT_EQ(other.base_type(), nullptr);
    }
}

// The fields are filled when the class is first handed out, once, whichever thread asks first.
TEST(Registry, AClassIsCompletedOnceWhenFirstHandedOut) {
    Registry& r = Registry::get();
    EXPECT_EQ(g_lazy_builds.load(), 0);  // nothing has asked for it yet
    std::vector<const TypeInfo*> seen(8, nullptr);
    std::vector<const FieldInfo*> speed(seen.size(), nullptr);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&, i] {
            while (!go.load()) std::this_thread::yield();
            seen[i] = i % 2 ? r.find("LazyRecord") : r.find(typeid(LazyRecord));
            speed[i] = seen[i] ? seen[i]->find_field("speed") : nullptr;
        });
    go = true;
    for (auto& t : threads) t.join();
    EXPECT_EQ(g_lazy_builds.load(), 1);
    for (std::size_t i = 0; i < seen.size(); ++i) {
        ASSERT_NE(seen[i], nullptr);
        EXPECT_EQ(seen[i], seen[0]);
        EXPECT_NE(speed[i], nullptr);
        EXPECT_EQ(speed[i], speed[0]);
    }
    EXPECT_EQ(seen[0]->fields.size(), 2u);
    EXPECT_NE(seen[0]->find_field("size"), nullptr);
    EXPECT_EQ(r.find("LazyRecord"), seen[0]);
    EXPECT_EQ(g_lazy_builds.load(), 1);
}

// A class registered a second time (an error) keeps what both registrations add, in their order,
// whether or not it had been handed out in between.
struct TwiceA {
    int a = 0, shared = 0;
};
struct TwiceB {
    int b = 0, pad = 0, shared = 0;  // `shared` further in than TwiceA's
};
struct NoScene : LoadContext {
    Object* resolve(std::string_view) override { return nullptr; }
    void error(std::string) override {}
    const std::filesystem::path& assets() const override { return none; }
    std::filesystem::path none;
};
TEST(Registry, AClassRegisteredTwiceGetsBothRegistrationsInOrder) {
    log::set_console(false);
    for (bool asked_between : {false, true}) {
        SCOPED_TRACE(asked_between);
        log::clear_captured();
        std::string name = asked_between ? "RegistryTestTwiceAsked" : "RegistryTestTwice";
        static std::vector<std::string> order;
        order.clear();
        RegisterRecord<TwiceA> first(name, [](TypeBuilder<TwiceA>& t) {
            order.push_back("first");
            t.field("a", &TwiceA::a).field("shared", &TwiceA::shared);
        });
        EXPECT_TRUE(order.empty());
        if (asked_between) {
            ASSERT_NE(Registry::get().find(name), nullptr);
            EXPECT_EQ(order, std::vector<std::string>{"first"});
        }
        RegisterRecord<TwiceB> second(name, [](TypeBuilder<TwiceB>& t) {
            order.push_back("second");
            t.field("b", &TwiceB::b).field("shared", &TwiceB::shared);
        });
        EXPECT_TRUE(log::contains("registered twice", log::Level::error));
        const TypeInfo* t = Registry::get().find(name);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));
        EXPECT_EQ(t->fields.size(), 3u);
        ASSERT_NE(t->find_field("a"), nullptr);
        ASSERT_NE(t->find_field("b"), nullptr);
        // The later registration's field of the same name is the one kept: it writes TwiceB's.
        TwiceB loaded;
        NoScene ctx;
        const FieldInfo* shared = t->find_field("shared");
        ASSERT_NE(shared, nullptr);
        EXPECT_TRUE(shared->load(&loaded, Json(7), ctx));
        EXPECT_EQ(loaded.shared, 7);
        EXPECT_EQ(loaded.pad, 0);
    }
}

}  // namespace
