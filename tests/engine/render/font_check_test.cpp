// Damaged font files: refused with a reason before stb_truetype reads them, glyph by glyph where
// only some outlines are broken, and the font library falls back to the next font or to no text.
#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/render/font.h"
#include "engine/render/font_check.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace engine;

namespace {

namespace fs = std::filesystem;

const char* const kLatin = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
const char* const kChinese = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

using Bytes = std::vector<unsigned char>;

Bytes read(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::uint32_t u32(const Bytes& b, std::size_t at) {
    return std::uint32_t{b[at]} << 24 | std::uint32_t{b[at + 1]} << 16 | std::uint32_t{b[at + 2]} << 8 | b[at + 3];
}
std::uint16_t u16(const Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]); }
void put16(Bytes& b, std::size_t at, unsigned v) {
    b[at] = static_cast<unsigned char>(v >> 8);
    b[at + 1] = static_cast<unsigned char>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v) {
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}

// The directory entry of a table of a single (not collection) font file.
std::size_t record_of(const Bytes& b, const char* tag) {
    for (unsigned i = 0, n = u16(b, 4); i < n; ++i)
        if (std::memcmp(&b[12 + 16 * i], tag, 4) == 0) return 12 + 16 * i;
    throw std::runtime_error(std::string("no table ") + tag);
}
std::size_t table(const Bytes& b, const char* tag) { return u32(b, record_of(b, tag) + 8); }

// Where glyph g's outline lies in the file, by the head's kind of glyph index.
struct Outline {
    std::size_t at, size;
};
Outline outline(const Bytes& b, int g) {
    const bool long_loca = u16(b, table(b, "head") + 50) == 1;
    const std::size_t loca = table(b, "loca"), glyf = table(b, "glyf");
    std::size_t from = long_loca ? u32(b, loca + 4 * g) : 2u * u16(b, loca + 2 * g);
    std::size_t to = long_loca ? u32(b, loca + 4 * g + 4) : 2u * u16(b, loca + 2 * g + 2);
    return {glyf + from, to - from};
}

class FontFiles : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        dir = fs::temp_directory_path() /
              ("candlelight-fonts-" + std::to_string(getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        latin = read(kLatin);
        ASSERT_GT(latin.size(), 100000u) << kLatin;
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string write(const std::string& name, const Bytes& b) {
        fs::path p = dir / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
        return p.string();
    }
    std::string check(const Bytes& b, FontLayout* out = nullptr, std::string* note = nullptr) {
        FontLayout layout;
        std::string why = check_font(b, layout, note);
        if (out) *out = layout;
        return why;
    }

    fs::path dir;
    Bytes latin;
};

// The two damages the game was found to crash on, and others of the header and the tables stb_truetype
// reads first; each refused, and saying what is wrong.
TEST_F(FontFiles, DamagedFilesAreRefusedWithAReason) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
        const char* says;
    };
    const Case cases[] = {
        {"cut to 1 KB", [](Bytes& b) { b.resize(1024); }, "lies outside the 1024-byte file"},
        {"every table offset 0xFFFFFF00",
         [](Bytes& b) {
             for (unsigned i = 0, n = u16(b, 4); i < n; ++i) put32(b, 12 + 16 * i + 8, 0xFFFFFF00);
         },
         "offset 0xFFFFFF00"},
        {"cut inside its header", [](Bytes& b) { b.resize(11); }, "11 bytes is too short"},
        {"no font at all", [](Bytes& b) { std::memcpy(b.data(), "\x89PNG", 4); }, "not a TrueType font"},
        {"a directory longer than the file", [](Bytes& b) { put16(b, 4, 0xFFFF); }, "directory of 65535 tables runs past"},
        {"no units per em", [](Bytes& b) { put16(b, table(b, "head") + 18, 0); }, "0 units per em"},
        {"no horizontal metrics", [](Bytes& b) { put16(b, table(b, "hhea") + 34, 0); }, "no horizontal metrics"},
        {"more glyphs than its index holds", [](Bytes& b) { put16(b, table(b, "maxp") + 4, 0xFFFF); }, "'hmtx' table is shorter"},
        {"a character map beyond its table",
         [](Bytes& b) {
             const std::size_t cmap = table(b, "cmap");
             for (unsigned i = 0, n = u16(b, cmap + 2); i < n; ++i) put32(b, cmap + 4 + 8 * i + 4, 0x7FFFFFF0);
         },
         "character map lies outside"},
        {"character maps longer than their table",
         [](Bytes& b) {
             const std::size_t cmap = table(b, "cmap");
             for (unsigned i = 0, n = u16(b, cmap + 2); i < n; ++i) {
                 const std::size_t sub = cmap + u32(b, cmap + 4 + 8 * i + 4);
                 if (u16(b, sub) == 4) put16(b, sub + 6, 0xFFFE);  // segments
                 if (u16(b, sub) == 12) put32(b, sub + 12, 0x0FFFFFFF);  // groups
             }
         },
         "runs past its table"},
        {"no glyph outlines", [](Bytes& b) { std::memcpy(&b[record_of(b, "glyf")], "gly_", 4); }, "no TrueType outlines"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = latin;
        c.damage(b);
        std::string why = check(b);
        EXPECT_NE(why.find(c.says), std::string::npos) << why;
    }
    // The file as shipped is fine.
    EXPECT_EQ(check(latin), "");
}

// A false refusal costs a player the text: every glyph of both system fonts passes, with kerning.
TEST_F(FontFiles, TheSystemFontsAndEveryGlyphInThemPass) {
    for (const char* path : {kLatin, kChinese}) {
        SCOPED_TRACE(path);
        Bytes b = read(path);
        FontLayout layout;
        std::string note = "unset";
        ASSERT_EQ(check(b, &layout, &note), "");
        EXPECT_EQ(note, "");
        GlyphCheck outlines(b, layout);
        int refused = 0;
        for (int g = 0; g < layout.glyphs; ++g) refused += !outlines.drawable(g);
        EXPECT_EQ(refused, 0) << "of " << layout.glyphs;
        EXPECT_GT(layout.glyphs, 1000);
    }
    FontLayout layout;
    check(latin, &layout);
    EXPECT_TRUE(layout.gpos || layout.kern) << "DejaVu Sans kerns";
}

// A broken outline is refused alone: the rest of the font still draws.
TEST_F(FontFiles, ABrokenGlyphIsRefusedAndTheOthersStillDraw) {
    FontLayout layout;
    ASSERT_EQ(check(latin, &layout), "");
    // The first composite glyph and the first simple one with two contours or more.
    int composite = -1, simple = -1;
    for (int g = 1; g < layout.glyphs && (composite < 0 || simple < 0); ++g) {
        Outline o = outline(latin, g);
        if (o.size < 10) continue;
        auto contours = static_cast<std::int16_t>(u16(latin, o.at));
        if (contours < 0 && composite < 0) composite = g;
        if (contours >= 2 && simple < 0) simple = g;
    }
    ASSERT_GT(composite, 0);
    ASSERT_GT(simple, 0);
    struct Case {
        const char* name;
        int glyph;
        std::function<void(Bytes&)> damage;
    };
    const Case cases[] = {
        {"a composite made of itself", composite,
         [&](Bytes& b) { put16(b, outline(b, composite).at + 12, static_cast<unsigned>(composite)); }},
        {"a composite whose parts match points", composite,
         [&](Bytes& b) { put16(b, outline(b, composite).at + 10, u16(b, outline(b, composite).at + 10) & ~2u); }},
        {"contours that end before they start", simple,
         [&](Bytes& b) { put16(b, outline(b, simple).at + 12, 0); put16(b, outline(b, simple).at + 10, 5); }},
        {"an outline of 60,000 points", simple,
         [&](Bytes& b) {
             const Outline o = outline(b, simple);
             const unsigned contours = u16(b, o.at);
             put16(b, o.at + 10 + 2 * (contours - 1), 60000);
         }},
        {"an outline past its table", simple,
         [&](Bytes& b) {
             const bool long_loca = u16(b, table(b, "head") + 50) == 1;
             const std::size_t loca = table(b, "loca");
             if (long_loca) put32(b, loca + 4 * (simple + 1), 0x7FFFFFF0);
             else put16(b, loca + 2 * (simple + 1), 0xFFFF);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes b = latin;
        c.damage(b);
        FontLayout l;
        ASSERT_EQ(check(b, &l), "");
        GlyphCheck outlines(b, l);
        EXPECT_FALSE(outlines.drawable(c.glyph));
        EXPECT_FALSE(outlines.drawable(c.glyph)) << "the verdict is kept";
        EXPECT_TRUE(outlines.drawable(c.glyph == simple ? composite : simple));
    }
}

// Kerning tables that do not read are left out, the font kept.
TEST_F(FontFiles, BrokenKerningIsLeftOutAndTheFontKept) {
    Bytes b = latin;
    bool had_gpos = true;
    try {
        put16(b, table(b, "GPOS") + 8, 0xFFF0);  // its lookup list, past the table
    } catch (const std::runtime_error&) {
        had_gpos = false;
    }
    ASSERT_TRUE(had_gpos) << "DejaVu Sans has a GPOS table";
    // Its pairs, past the table, if it has an old kern table too.
    try {
        put16(b, table(b, "kern") + 10, 0xFFFF);
    } catch (const std::runtime_error&) {
    }
    FontLayout layout;
    std::string note;
    EXPECT_EQ(check(b, &layout, &note), "");
    EXPECT_FALSE(layout.gpos);
    EXPECT_NE(note.find("kerning"), std::string::npos);
    // The library draws with it, unkerned.
    FontLibrary fonts({write("unkerned.ttf", b)});
    ASSERT_TRUE(fonts.available());
    FontLibrary::Glyph a = fonts.find('A'), v = fonts.find('V');
    EXPECT_FLOAT_EQ(fonts.kerning(a, v, 40.0f), 0.0f);
    FontLibrary shipped({kLatin});
    EXPECT_LT(shipped.kerning(shipped.find('A'), shipped.find('V'), 40.0f), 0.0f) << "AV kerns in the font as shipped";
    EXPECT_TRUE(log::contains("its kerning is broken and left out"));
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};
const Damage kDamages[] = {
    {"cut to 1 KB", [](Bytes& b) { b.resize(1024); }},
    {"every table offset 0xFFFFFF00",
     [](Bytes& b) {
         for (unsigned i = 0, n = u16(b, 4); i < n; ++i) put32(b, 12 + 16 * i + 8, 0xFFFFFF00);
     }},
};

// A damaged system font: the next one draws the text, and the log says which file was refused.
TEST_F(FontFiles, ADamagedSystemFontGivesWayToTheNext) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        log::clear_captured();
        Bytes b = latin;
        d.apply(b);
        const std::string bad = write("bad.ttf", b);
        FontLibrary fonts({bad, kChinese});
        ASSERT_TRUE(fonts.available());
        FontLibrary::Glyph g = fonts.find('A');
        EXPECT_EQ(g.face, 1);
        EXPECT_GT(fonts.rasterize(g, 20.0f).width, 0);
        EXPECT_TRUE(log::contains(bad, log::Level::error));
        EXPECT_TRUE(log::contains("it is not used", log::Level::error));
        EXPECT_TRUE(log::contains("text is drawn with"));
    }
}

// With no usable font at all there is no text, and nothing else goes wrong.
TEST_F(FontFiles, NoUsableFontMeansNoText) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        log::clear_captured();
        Bytes b = latin;
        d.apply(b);
        FontLibrary fonts({write("bad.ttf", b)});
        EXPECT_FALSE(fonts.available());
        TextLayout laid = layout_text(fonts, "SAVING...", 20, {0, 0, 200, 50}, TextAnchor::middle_center, 1.0f, true);
        EXPECT_EQ(laid.lines, 1);
        EXPECT_EQ(fonts.rasterize(fonts.find('S'), 20.0f).width, 0);
        EXPECT_TRUE(log::contains("the game runs without text", log::Level::error));
    }
}

// A font a scene names that is damaged: the default fonts draw its text.
TEST_F(FontFiles, ADamagedNamedFontGivesWayToTheDefaults) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        log::clear_captured();
        Bytes b = latin;
        d.apply(b);
        const std::string bad = write("named.ttf", b);
        FontLibrary fonts({kLatin});
        FontLibrary::Glyph g = fonts.find('A', bad);
        EXPECT_EQ(g.face, 0) << "a default font";
        EXPECT_GT(g.index, 0);
        TextLayout laid = layout_text(fonts, "PLAY", 20, {0, 0, 200, 50}, TextAnchor::middle_center, 1.0f, true, bad);
        EXPECT_EQ(laid.glyphs.size(), 4u);
        EXPECT_GT(laid.width, 20.0f);
        EXPECT_TRUE(log::contains("it is not used", log::Level::error));
        EXPECT_TRUE(log::contains("the default fonts draw its text"));
    }
}

}  // namespace
