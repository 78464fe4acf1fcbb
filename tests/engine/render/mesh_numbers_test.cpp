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
