#pragma once
// What of a font file stb_truetype may be handed. It follows every offset and count in the file
// without looking at the file's size, so a damaged font makes it read far outside the file: these
// checks walk the structures it will read, against the file's bounds, before it sees them.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

// Where the checked font's tables are, as the glyph checks need them.
struct FontLayout {
    std::uint32_t start = 0;  // the font's table directory (the first font of a collection)
    std::uint32_t glyf = 0, glyf_size = 0;
    std::uint32_t loca = 0;
    bool long_loca = false;
    int glyphs = 0;  // maxp's count: indices at or past it are no glyph of this font
    // Kerning tables that read safely; a font whose tables do not is drawn without them.
    bool kern = false;
    bool gpos = false;
};

// Empty when stb_truetype may read the font's header, tables, character map, metrics and (where
// `layout` says so) kerning; else why not, in a few words. `note` gets what was left out of a font
// that is otherwise fine (its kerning).
std::string check_font(std::span<const unsigned char> file, FontLayout& layout, std::string* note = nullptr);

// Glyph outlines, checked one glyph at a time the first time each is drawn: a font holds tens of
// thousands, a run draws a few hundred.
class GlyphCheck {
public:
    GlyphCheck() = default;
    GlyphCheck(std::span<const unsigned char> file, const FontLayout& layout) : file_(file), layout_(layout) {}

    // Whether glyph `index`, and every glyph it is made of, can be outlined and rasterized.
    bool drawable(int index);

    // Limits on one glyph's outline; past them it is refused (a real glyph is far below).
    static constexpr std::uint32_t max_vertices = 8192;
    static constexpr int max_components = 64;
    static constexpr int max_depth = 8;

private:
    struct Info {
        std::uint8_t state = 0;  // 0 unknown, 1 being checked, 2 fine, 3 refused
        std::uint8_t depth = 0;  // composite levels below it
        std::uint16_t extent = 0;  // the largest coordinate of its outline, either axis, either sign
        std::uint32_t vertices = 0;  // stb_truetype's vertices for it, at most
    };
    enum class Verdict { fine, refused, too_deep };
    // `level`: how many composites up the glyph is being asked about from.
    Verdict check(int index, int level);
    bool simple(std::uint32_t at, std::uint32_t size, int contours, Info& info);
    Verdict composite(std::uint32_t at, std::uint32_t size, int level, Info& info);

    std::span<const unsigned char> file_;
    FontLayout layout_;
    std::vector<Info> info_;  // by glyph, made (once, at its full size) on first use
};

}  // namespace engine
