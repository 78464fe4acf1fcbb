// The class registry: a class finds its base, and the base's fields, whichever registered first.
#include "engine/reflect/registry.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

struct LateBase {};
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

}  // namespace
