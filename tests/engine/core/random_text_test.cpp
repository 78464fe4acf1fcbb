/*
 * Checks two small helpers: random ranges at their bounds, and text counted and cut by code point
 * instead of by byte. The random tests seed the generator first, so each run draws the same
 * numbers.
 */
#include "engine/core/random.h"
#include "engine/core/utf8.h"

#include <gtest/gtest.h>

#include <set>

using namespace engine;

TEST(RandomRanges, IntExcludesTheUpperBoundFloatIncludesBothInEitherOrder) {
    Random::seed(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) seen.insert(Random::range(0, 3));
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
    EXPECT_EQ(Random::range(5, 5), 5);
    // Reversed int bounds give back the first one, as an empty range does. Floats below accept
    // either order.
    EXPECT_EQ(Random::range(7, 3), 7);
    for (int i = 0; i < 2000; ++i) {
        float f = Random::range(2.0f, -1.0f);
        ASSERT_GE(f, -1.0f);
        ASSERT_LE(f, 2.0f);
    }
    EXPECT_EQ(Random::range(1.5f, 1.5f), 1.5f);
    // Seeding repeats the sequence.
    Random::seed(7);
    int a = Random::range(0, 1000000);
    Random::seed(7);
    EXPECT_EQ(Random::range(0, 1000000), a);
}

TEST(Utf8, CountsAndCutsByCodePoint) {
    struct Case {
        std::string text;
        std::size_t length;
        std::string first3;
    };
    // The emoji takes four bytes, so "a😀b" is six bytes but three code points, and a prefix of 3
    // keeps it whole.
    for (const Case& c : {Case{"SAVING...", 9, "SAV"}, Case{"Сохранение", 10, "Сох"}, Case{"正在保存", 4, "正在保"},
                          Case{"a😀b", 3, "a😀b"}, Case{"", 0, ""}, Case{"ab", 2, "ab"}}) {
        EXPECT_EQ(utf8::length(c.text), c.length) << c.text;
        EXPECT_EQ(utf8::prefix(c.text, 3), c.first3) << c.text;
    }
    EXPECT_EQ(utf8::substr("Привет", 2, 2), "ив");
    EXPECT_EQ(utf8::length("\xff\xfe"), 2u);  // malformed bytes count one each
    EXPECT_EQ(utf8::decode("你")[0], U'你');
    EXPECT_EQ(utf8::encode(U'ж'), "ж");
}
