// OBJ text read vertex for vertex: the corner forms, number forms, line ends and comments a
// parser can get wrong, and the errors it names.
#include "engine/render/mesh.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// The mesh a case must give: its vertices in the order they first appear, and the triangles.
struct Expect {
    // The three vertex lists run in parallel: entry i of each belongs to vertex i. A vertex is one
    // distinct position/uv/normal corner, so a position can occur more than once.
    std::vector<Vec3> positions;
    std::vector<Vec2> uvs;
    std::vector<Vec3> normals;  // empty: made from the faces, checked for length only
    // Three to a triangle, counted from 0, unlike the 1-based indices in the text.
    std::vector<std::uint32_t> indices;
};

// Stricter than ==, which takes -0 for 0 and so would miss a lost sign.
bool same_bits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// In the fan case, corners 1 2 3 4 become triangles 0 1 2 and 0 2 3. The next face ends in 2/2, a
// position seen before but with another uv, so it gets the new vertex 4. In the last case four
// positions are known when "f 4 -3 1" is read, so -3 means 4 - 3 = 1 and the triangle is 3 1 0.
TEST(ObjFiles, CornersAndNumbersAreReadExactly) {
    const char* tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string label, text;
        Expect want;
    } cases[] = {
        {"negative indices count back", std::string(tri) + "vt 0 0\nvt 1 0\nvt 0 1\nvn 0 0 1\nf -3/-3/-1 -2/-2/-1 -1/-1/-1\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {1, 0}, {0, 1}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {0, 1, 2}}},
        {"positions only", std::string(tri) + "f 1 2 3\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2}}},
        {"uvs without normals", std::string(tri) + "vt 0.25 0.5\nvt 1 1\nf 1/2 2/1 3/2\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1}, {0.25f, 0.5f}, {1, 1}}, {}, {0, 1, 2}}},
        {"normals without uvs, normalised", std::string(tri) + "vn 0 0 2\nf 1//1 2//1 3//1\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}}, {0, 1, 2}}},
        {"one corner without a normal drops them all", std::string(tri) + "vn 0 0 1\nf 1//1 2//1 3\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2}}},
        {"exponents, signs and bare points", "v 1e2 -2.5E-1 +3\nv .5 -.25 1E+1\nv 0 1 0\nf 1 2 3\n",
         {{{100, -0.25f, 3}, {0.5f, -0.25f, 10}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2}}},
        {"more digits than a float holds round to nearest",
         "v 0.1 0.3333333333333333333 16777217\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         {{{0.1f, 0.3333333333333333333f, 16777216.0f}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2}}},
        {"CRLF line ends, tabs and trailing space", "v 0 0 0\r\nv\t1 0 0\r\nv 0 1 0 \r\nf 1\t2 3 \r\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2}}},
        {"comments whole and after data, no last line end",
         "# a triangle\nv 0 0 0 # first\nv 1 0 0\n  # indented\nv 0 1 0\no tri\ns 1\nf 1 2 3 # 4 5 6",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2}}},
        {"a polygon fans and shared corners share a vertex",
         "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nvt 0 0\nvt 1 1\nf 1/1 2/1 3/1 4/1\nf 1/1 3/1 2/2\n",
         {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {1, 0, 0}},
          {{0, 0}, {0, 0}, {0, 0}, {0, 0}, {1, 1}},
          {},
          {0, 1, 2, 0, 2, 3, 0, 2, 4}}},
        {"one position with several uvs and normals",
         "v 0 0 0\nv 1 0 0\nv 0 1 0\nvt 0 0\nvt 1 0\nvn 0 0 1\nvn 0 1 0\n"
         "f 1/1/1 2/1/1 3/1/1\nf 1/2/1 2/1/1 3/1/2\nf 1/1/2 2/1/1 3/1/1\nf 1/2/1 3/1/2 1/1/1\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}},
          {{0, 0}, {0, 0}, {0, 0}, {1, 0}, {0, 0}, {0, 0}},
          {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 1, 0}, {0, 1, 0}},
          {0, 1, 2, 3, 1, 4, 5, 1, 2, 3, 4, 0}}},
        {"faces may come before later vertices", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\nv 0 0 1\nf 4 -3 1\n",
         {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {}, {0, 1, 2, 3, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Fresh for each case, so the text shown on a failure belongs to this parse.
        std::string err;
        auto m = Mesh::parse_obj(c.text, "case", &err);
        ASSERT_NE(m, nullptr) << err;
        // The sizes must stop the test when they differ, because the loops below index the mesh by
        // the expected lengths.
        ASSERT_EQ(m->positions.size(), c.want.positions.size());
        ASSERT_EQ(m->uvs.size(), c.want.uvs.size());
        // A mesh has one normal per vertex even when the text gives none or only some corners name
        // one.
        ASSERT_EQ(m->normals.size(), m->positions.size());
        // Compared in order, so a triangle with its corners turned round or started elsewhere
        // fails too.
        EXPECT_EQ(m->indices, c.want.indices);
        // Positions must match to the bit, since this is where rounding shows: 16777217 lies
        // halfway between the floats 16777216 and 16777218 and must become the even one, 16777216.
        for (std::size_t i = 0; i < c.want.positions.size(); ++i)
            for (int k = 0; k < 3; ++k)
                EXPECT_TRUE(same_bits(m->positions[i][k], c.want.positions[i][k]))
                    << "vertex " << i << " axis " << k << ": " << m->positions[i][k] << " vs " << c.want.positions[i][k];
        for (std::size_t i = 0; i < c.want.uvs.size(); ++i) EXPECT_EQ(m->uvs[i], c.want.uvs[i]) << "uv " << i;
        // Normals made from the faces are only held to unit length; their direction is not checked
        // here. Normals from the text are compared exactly, after scaling: "vn 0 0 2" must give
        // (0, 0, 1).
        if (c.want.normals.empty()) {
            for (const Vec3& n : m->normals) EXPECT_NEAR(glm::length(n), 1.0f, 1e-5f);
        } else {
            for (std::size_t i = 0; i < c.want.normals.size(); ++i) EXPECT_EQ(m->normals[i], c.want.normals[i]) << "normal " << i;
        }
    }
}

// With three positions the valid indices are 1 to 3 and -1 to -3, so 0, 4 and -4 fail. A plus sign
// is refused in a face index though a vertex number may have one. The message quotes the whole
// corner, not just the bad slot: "1//2" when normal 2 does not exist.
TEST(ObjFiles, BadTextNamesTheLineAndTheCorner) {
    const char* tri = "v 0 0 0\nv 1 0 0\nv 0 1 0\n";
    struct Case {
        std::string text;
        const char* why;
    } cases[] = {
        {std::string(tri) + "f 1 2 0\n", "line 4: bad face vertex \"0\""},
        {std::string(tri) + "f 1 2 -4\n", "line 4: bad face vertex \"-4\""},
        {std::string(tri) + "f 1 2 4\n", "line 4: bad face vertex \"4\""},
        {std::string(tri) + "f 1 2 +3\n", "line 4: bad face vertex \"+3\""},
        {std::string(tri) + "f 1/1 2 3\n", "line 4: bad face uv \"1/1\""},
        {std::string(tri) + "vn 0 0 1\nf 1//2 2 3\n", "line 5: bad face normal \"1//2\""},
        {"v 0 0 0\r\nv 1 0 0\r\nf 1 2 3\r\n", "line 3: bad face vertex \"3\""},
        {"v 0 0 nan\n", "line 1: bad vertex"},
        {"v 0 0 inf\n", "line 1: bad vertex"},
        {"v 0 0 1e99\n", "line 1: bad vertex"},
        {"v 0 0 -\n", "line 1: bad vertex"},
        {"vt 0\n", "line 1: bad texture coordinate"},
        {"vn 0 0\n", "line 1: bad normal"},
        {std::string(tri) + "f 1 2\n", "line 4: a face needs at least three corners"},
        {"# nothing\n" + std::string(tri), "no faces"},
    };
    for (const Case& c : cases) {
        // Emptied for each case, so a message left from the one before cannot pass for this one.
        std::string err;
        EXPECT_EQ(Mesh::parse_obj(c.text, "bad", &err), nullptr) << c.text;
        // A substring search, so the parser may put other words, such as the mesh's name, around
        // the expected part.
        EXPECT_NE(err.find(c.why), std::string::npos) << c.text << " gave: " << err;
    }
}

}  // namespace
