// Vertex numbers in OBJ text: whatever path the reader takes for a number, the float is the one
// from_chars makes of it, bit for bit, and the line goes on where from_chars stopped.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cstring>
#include <random>
#include <string>
#include <vector>

using namespace engine;

namespace {

// What a stream-like read of `word` gives: from_chars after an optional plus sign.
bool reference(const std::string& word, float& out) {
    std::size_t at = !word.empty() && word[0] == '+' ? 1 : 0;
    auto r = std::from_chars(word.data() + at, word.data() + word.size(), out);
    return r.ec == std::errc() && r.ptr == word.data() + word.size();
}

// The x of the first vertex of a triangle whose first vertex is `x 0 0`.
bool read_x(const std::string& x, float& out) {
    std::string text = "v " + x + " 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
    std::string why;
    auto m = Mesh::parse_obj(text, "n", &why);
    if (!m) return false;
    out = m->positions[0].x;
    return m->positions[0].y == 0.0f && m->positions[0].z == 0.0f;
}

void expect_as_from_chars(const std::string& x) {
    float want = 0, got = 0;
    ASSERT_TRUE(reference(x, want)) << x;
    ASSERT_TRUE(read_x(x, got)) << x;
    EXPECT_EQ(std::memcmp(&want, &got, sizeof want), 0) << x << ": " << got << " instead of " << want;
}

}  // namespace

TEST(MeshNumbers, EdgeFormsReadAsFromChars) {
    for (const char* x : {"0", "-0", "-0.0", "+0.5", "5.", "-5.", ".5", "-.25", "+.125", "0.1", "-0.8600", "1.2000",
                          "16777216", "16777217", "16777215.5", "1677721.7", "0.16777216", "0.16777217",
                          "0.0000000001", "0.00000000001", "1.0000000001", "123456.7890123", "3.4028235e38",
                          "1e-45", "1.5e3", "2E-2", "0000000000000000000000001", "00.5", "99999999999999999999",
                          "0.3333333333333333333", "1.00000000000000000000000001"})
        expect_as_from_chars(x);
}

// Where a number stops: the rest of the line is what from_chars left (a second point starts the next
// number, an "e" without digits is not part of this one).
TEST(MeshNumbers, NumbersStopWhereFromCharsStops) {
    std::string why;
    auto m = Mesh::parse_obj("v 1.5.25 2e\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "n", &why);
    ASSERT_NE(m, nullptr) << why;
    EXPECT_EQ(m->positions[0], Vec3(1.5f, 0.25f, 2.0f));
    m = Mesh::parse_obj("v 1.5 e5 2\nv 1 0 0\nv 0 1 0\nf 1 2 3\n", "n", &why);
    EXPECT_EQ(m, nullptr);
    for (const char* bad : {".", "-", "+", "-.", "+-1", "e5", "inf", "nan", "-inf", "x1"}) {
        float got = 0;
        EXPECT_FALSE(read_x(bad, got)) << bad;
    }
}

// Many short decimals of the form the generated meshes use, and longer ones around the limits.
TEST(MeshNumbers, ManyDecimalsReadAsFromChars) {
    std::mt19937 rng(20261219);
    for (int i = 0; i < 20000; ++i) {
        int whole_digits = static_cast<int>(rng() % 9);
        int fraction_digits = static_cast<int>(rng() % 12);
        std::string x;
        if (rng() % 2) x += '-';
        for (int d = 0; d < whole_digits; ++d) x += static_cast<char>('0' + rng() % 10);
        if (fraction_digits || whole_digits == 0) {
            x += '.';
            for (int d = 0; d < fraction_digits; ++d) x += static_cast<char>('0' + rng() % 10);
        }
        if (x == "." || x == "-." || x == "-") x += '7';
        expect_as_from_chars(x);
        if (HasFatalFailure()) return;
    }
}

namespace {
// Face indices as from_chars reads them: 1-based, negative counting back, anything after the
// digits ignored.
bool reference_index(std::string_view s, std::size_t count, int& out) {
    int v = 0;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || v == 0) return false;
    long idx = v > 0 ? v - 1 : static_cast<long>(count) + v;
    if (idx < 0 || idx >= static_cast<long>(count)) return false;
    out = static_cast<int>(idx);
    return true;
}
}  // namespace

TEST(MeshNumbers, FaceIndicesReadAsFromChars) {
    const std::vector<Vec3> v = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const char* index : {"1", "4", "5", "-1", "-4", "-5", "0", "-0", "+1", "1a", "1.5", "01", "000000001",
                              "0000000001", "00000000004", "--1", "-", "a1", "2147483647", "2147483648",
                              "-2147483648", "-2147483649", "99999999999", "4294967297", "123456789", "1234567890",
                              "-000000001", "-0000000001"}) {
        std::string text = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nf " + std::string(index) + " 2 3\n";
        std::string why;
        auto m = Mesh::parse_obj(text, "n", &why);
        int want = -1;
        if (reference_index(index, v.size(), want)) {
            ASSERT_NE(m, nullptr) << index << ": " << why;
            EXPECT_EQ(m->positions[0], v[want]) << index;
        } else {
            EXPECT_EQ(m, nullptr) << index;
            EXPECT_EQ(why, "line 5: bad face vertex \"" + std::string(index) + "\"") << index;
        }
        // The same index as a uv and a normal slot.
        std::string with_slots = "v 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\nvt 0 0\nvt 1 0\nvt 0 1\nvt 1 1\n"
                                 "vn 0 0 1\nvn 0 1 0\nvn 1 0 0\nvn 0 0 -1\nf 1/" + std::string(index) + "/" +
                                 std::string(index) + " 2/1/1 3/1/1\n";
        m = Mesh::parse_obj(with_slots, "n", &why);
        if (reference_index(index, v.size(), want)) {
            ASSERT_NE(m, nullptr) << index << ": " << why;
        } else {
            EXPECT_EQ(m, nullptr) << index;
            EXPECT_EQ(why, "line 13: bad face uv \"1/" + std::string(index) + "/" + std::string(index) + "\"") << index;
        }
    }
}
