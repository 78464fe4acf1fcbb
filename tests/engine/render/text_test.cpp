// Fonts, text layout and mesh files (no GL needed).
#include "engine/core/utf8.h"
#include "engine/render/font.h"
#include "engine/render/mesh.h"
#include "engine/render/render_system.h"
#include "engine/ui/graphic.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

TEST(Fonts, EachScriptFindsAFaceThatHasIt) {
    FontLibrary& f = FontLibrary::get();
    ASSERT_TRUE(f.available());
    struct Case {
        const char* text;
        int face;  // 0 DejaVu Sans, 1 WenQuanYi Micro Hei
    } cases[] = {{"Candle", 0}, {"Свеча", 0}, {"ñáü", 0}, {"蜡烛", 1}, {"ろうそく", 1}};
    for (const Case& c : cases)
        for (char32_t cp : utf8::decode(c.text)) {
            FontLibrary::Glyph g = f.find(cp);
            EXPECT_EQ(g.face, c.face) << c.text;
            EXPECT_NE(g.index, 0) << c.text;
            EXPECT_GT(f.advance(g, 20.0f), 0.0f);
            FontLibrary::Bitmap b = f.rasterize(g, 20.0f);
            EXPECT_GT(b.width * b.height, 0) << c.text;
        }
}

TEST(Fonts, LayoutWrapsAndAligns) {
    FontLibrary& f = FontLibrary::get();
    Rect box{100, 100, 120, 200};
    TextLayout one = layout_text(f, "PLAY", 20, box, TextAnchor::middle_center, 1.0f, true);
    EXPECT_EQ(one.lines, 1);
    ASSERT_EQ(one.glyphs.size(), 4u);
    // Centred: as much room left of the first glyph as right of the last advance.
    float left = one.glyphs.front().pen.x - box.x;
    EXPECT_NEAR(left, box.width - one.width - left, 0.5f);

    TextLayout wrapped = layout_text(f, "THE DOOR IS LOCKED FROM THE OTHER SIDE", 20, box, TextAnchor::upper_left, 1.0f, true);
    EXPECT_GT(wrapped.lines, 2);
    EXPECT_LE(wrapped.width, box.width + 0.5f);
    float first_baseline = wrapped.glyphs.front().pen.y;
    EXPECT_LT(first_baseline, box.y + box.height);
    EXPECT_GT(first_baseline, box.y + box.height - 25.0f);
    EXPECT_FLOAT_EQ(wrapped.glyphs.front().pen.x, box.x);

    TextLayout cjk = layout_text(f, "这扇门从另一边锁上了没有钥匙打不开", 20, box, TextAnchor::upper_left, 1.0f, true);
    EXPECT_GT(cjk.lines, 1);  // no spaces, still wraps
    TextLayout nowrap = layout_text(f, "THE DOOR IS LOCKED", 20, box, TextAnchor::upper_left, 1.0f, false);
    EXPECT_EQ(nowrap.lines, 1);
    TextLayout lines = layout_text(f, "a\nb\nc", 20, box, TextAnchor::lower_right, 1.5f, true);
    EXPECT_EQ(lines.lines, 3);
    EXPECT_NEAR(lines.glyphs[0].pen.y - lines.glyphs[1].pen.y, f.line_metrics(20).height() * 1.5f, 1e-3f);
}

// A word too wide for its box is drawn smaller and whole; a text whose words fit keeps its size and
// wraps at its spaces (between characters in Chinese), every word on one line.
TEST(Fonts, AWordWiderThanItsBoxShrinksToFitInsteadOfBreaking) {
    FontLibrary& f = FontLibrary::get();
    Rect box{0, 0, 300, 60};
    const float px = 28;
    struct Case {
        const char* text;
        bool shrinks;
    } cases[] = {{"КОНФИДЕНЦИАЛЬНОСТЬ", true},
                 {"DATENSCHUTZERKLÄRUNGSEINSTELLUNGEN", true},
                 {"НАСТРОЙКИ КОНФИДЕНЦИАЛЬНОСТИ", true},
                 {"PRIVACY", false},
                 {"THE DOOR IS LOCKED FROM THE OTHER SIDE", false},
                 {"这扇门从另一边锁上了没有钥匙打不开", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        float fit = fit_words(f, c.text, px, box.width);
        if (c.shrinks)
            EXPECT_LT(fit, px);
        else
            EXPECT_EQ(fit, px);
        TextLayout l = layout_text(f, c.text, std::floor(fit), box, TextAnchor::middle_center, 1.0f, true);
        EXPECT_LE(l.width, box.width + 0.5f);
        // Every line begins a word: the glyph before each line's first is a space (or there is none).
        std::vector<char32_t> cps = utf8::decode(c.text);
        std::size_t k = 0;
        float baseline = l.glyphs.empty() ? 0 : l.glyphs.front().pen.y;
        for (const PlacedGlyph& g : l.glyphs) {
            while (k < cps.size() && cps[k] != g.code_point) ++k;
            ASSERT_LT(k, cps.size());
            if (g.pen.y != baseline) {
                baseline = g.pen.y;
                bool wide = g.code_point >= 0x3000;
                EXPECT_TRUE(wide || k == 0 || cps[k - 1] == U' ') << "a line starts inside a word at " << k;
            }
            ++k;
        }
    }
    EXPECT_EQ(fit_words(f, "", px, box.width), px);
    EXPECT_EQ(fit_words(f, "КОНФИДЕНЦИАЛЬНОСТЬ", px, 0), px) << "no box to fit";
}

TEST(Fonts, AtlasHandsOutEachGlyphOnce) {
    FontLibrary& f = FontLibrary::get();
    GlyphAtlas atlas(256);
    auto a = atlas.get(f, f.find(U'Ж'), 24);
    ASSERT_TRUE(a.has_value());
    EXPECT_TRUE(atlas.dirty());
    atlas.mark_clean();
    auto again = atlas.get(f, f.find(U'Ж'), 24);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->uv_min, a->uv_min);
    EXPECT_FALSE(atlas.dirty());
    EXPECT_FALSE(atlas.get(f, f.find(U' '), 24).has_value());
    // Filling it up starts over rather than failing.
    int gen = atlas.generation();
    for (char32_t cp = 0x4E00; cp < 0x4E00 + 400; ++cp) EXPECT_TRUE(atlas.get(f, f.find(cp), 24).has_value());
    EXPECT_GT(atlas.generation(), gen);
}

class TextMeasure : public test::WorldTest {};

TEST_F(TextMeasure, TheUiMeasuresWithTheRenderersFonts) {
    Text t;
    t.text = "Привет";
    t.font_size = 30;
    EXPECT_FLOAT_EQ(t.preferred_width(), FontLibrary::get().measure("Привет", 30));
    t.text = "iiii";
    float narrow = t.preferred_width();
    t.text = "WWWW";
    EXPECT_GT(t.preferred_width(), narrow * 2);  // real metrics, not an estimate per code point
}

// A font file under assets/fonts is used by its name; one that cannot be read as a font falls back
// to the defaults. What was read stays usable after the file goes.
TEST_F(TextMeasure, NamedFontFilesUnderTheAssets) {
    namespace fs = std::filesystem;
    fs::path dir = fs::temp_directory_path() / ("candlelight-fonts-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir / "fonts" / "folder.ttf");
    fs::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "fonts" / "copy.ttf");
    std::ofstream(dir / "fonts" / "empty.ttf").close();
    std::ofstream(dir / "fonts" / "junk.ttf") << "not a font at all, only some words";
    WorldConfig cfg;
    cfg.assets = dir;
    world.reset();
    world = std::make_unique<World>(cfg);

    FontLibrary lib;
    ASSERT_TRUE(lib.available());
    const float plain = lib.measure("Candle", 30);
    struct Case {
        const char* name;
        bool used;
    } cases[] = {{"copy", true}, {"empty", false}, {"junk", false}, {"folder", false}, {"missing", false}};
    for (const Case& c : cases) {
        log::clear_captured();
        FontLibrary::Glyph g = lib.find(U'C', c.name);
        EXPECT_EQ(g.face > 1, c.used) << c.name;  // faces 0 and 1 are the defaults
        EXPECT_NE(g.index, 0) << c.name;
        // Absent, or there and refused: either way the log says the defaults draw it.
        EXPECT_EQ(log::contains("no font file for", log::Level::warn) ||
                      log::contains("it is not used, the default fonts draw its text", log::Level::error),
                  !c.used)
            << c.name;
        EXPECT_FLOAT_EQ(lib.measure("Candle", 30, c.name), plain) << c.name;
    }
    fs::remove_all(dir);
    FontLibrary::Glyph w = lib.find(U'W', "copy");
    EXPECT_GT(w.face, 1);
    FontLibrary::Bitmap b = lib.rasterize(w, 40.0f);
    EXPECT_GT(b.width * b.height, 0);
    EXPECT_EQ(lib.rasterize(lib.find(U'W'), 40.0f).alpha, b.alpha);
}

TEST(Meshes, PrimitivesHaveTheirSizes) {
    struct Case {
        const char* name;
        Vec3 size;
    } cases[] = {{"box", {1, 1, 1}},    {"sphere", {1, 1, 1}},   {"capsule", {1, 2, 1}},
                 {"cylinder", {1, 2, 1}}, {"plane", {10, 0, 10}}, {"quad", {1, 1, 0}}};
    for (const Case& c : cases) {
        auto m = Mesh::primitive(c.name);
        ASSERT_NE(m, nullptr) << c.name;
        EXPECT_NEAR(vec::distance(m->bounds().size(), c.size), 0.0f, 1e-3f) << c.name;
        EXPECT_EQ(m->normals.size(), m->positions.size());
        EXPECT_EQ(m->indices.size() % 3, 0u);
        EXPECT_EQ(Mesh::primitive(c.name), m);  // shared
    }
    EXPECT_EQ(Mesh::primitive("teapot"), nullptr);
}

TEST(Meshes, ObjFacesBecomeTriangles) {
    std::string err;
    auto m = Mesh::parse_obj(R"(# a quad and a triangle
v 0 0 0
v 1 0 0
v 1 1 0
v 0 1 0
vt 0 0
vt 1 0
vt 1 1
vt 0 1
vn 0 0 -1
f 1/1/1 2/2/1 3/3/1 4/4/1
f -4//1 -3//1 -2//1
)",
                             "quad", &err);
    ASSERT_NE(m, nullptr) << err;
    EXPECT_EQ(m->indices.size(), 9u);
    EXPECT_EQ(m->positions.size(), 7u);  // a corner without uv is a vertex of its own
    EXPECT_EQ(m->uvs[2], Vec2(1, 1));
    EXPECT_EQ(m->bounds().max, Vec3(1, 1, 0));

    auto flat = Mesh::parse_obj("v 0 0 0\nv 1 0 0\nv 0 0 1\nf 1 2 3\n", "tri", &err);
    ASSERT_NE(flat, nullptr);
    EXPECT_NEAR(std::fabs(flat->normals[0].y), 1.0f, 1e-5f);  // made from the face

    struct Bad {
        const char* text;
        const char* why;
    } bad[] = {{"v 0 0 0\nf 1 2 3\n", "line 2"}, {"v 0 0\n", "bad vertex"}, {"v 0 0 0\n", "no faces"},
               {"v 0 0 0\nv 1 0 0\nf 1 2\n", "three corners"}};
    for (const Bad& b : bad) {
        err.clear();
        EXPECT_EQ(Mesh::parse_obj(b.text, "bad", &err), nullptr) << b.text;
        EXPECT_NE(err.find(b.why), std::string::npos) << err;
    }
}

}  // namespace
