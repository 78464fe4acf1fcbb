#pragma once
// Text on screen: system fonts through stb_truetype (Latin and Cyrillic from DejaVu Sans, Chinese
// from WenQuanYi Micro Hei, chosen per glyph), line layout inside a rectangle, and a glyph atlas
// filled on demand.
#include "engine/core/mathf.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace engine {

class FontLibrary {
public:
    // The process's fonts: the system ones, then any named font file found under assets/fonts.
    static FontLibrary& get();
    // The system fonts, or those CANDLELIGHT_FONTS names (files separated by ':').
    FontLibrary();
    // These files as the default fonts, in order. A file that is no usable font is logged and
    // left out; with none usable there is no text.
    explicit FontLibrary(const std::vector<std::string>& default_fonts);
    ~FontLibrary();

    bool available() const { return !faces_.empty(); }

    struct Glyph {
        int face = -1;   // -1: nothing to draw (no font has it and there is no fallback box)
        int index = 0;
        friend bool operator==(const Glyph&, const Glyph&) = default;
    };
    // The first face of the chain (the named font, then the defaults) that has the code point;
    // the first face's missing-glyph box when none has it.
    Glyph find(char32_t cp, std::string_view font_name = {});
    // Advance in pixels at an em size of `px`.
    float advance(Glyph g, float px) const;
    float kerning(Glyph a, Glyph b, float px) const;

    struct LineMetrics {
        float ascent = 0, descent = 0, line_gap = 0;  // pixels; descent negative
        float height() const { return ascent - descent + line_gap; }
    };
    LineMetrics line_metrics(float px) const;

    struct Bitmap {
        int width = 0, height = 0;
        int x0 = 0, y0 = 0;  // top-left corner relative to the pen, y down
        std::vector<std::uint8_t> alpha;
    };
    Bitmap rasterize(Glyph g, float px) const;

    // Width of the widest line (no wrapping) at em size px.
    float measure(std::string_view utf8, float px, std::string_view font_name = {});

private:
    struct Face;
    int face_for_name(std::string_view font_name);
    bool load_default(int i);
    std::vector<std::unique_ptr<Face>> faces_;  // defaults first (empty until read), named fonts appended
    std::vector<std::string> default_paths_;
    std::vector<bool> loaded_;
    int default_count_ = 0;
    int primary_ = -1;  // the first default that could be read
    std::map<std::string, int, std::less<>> named_;
};

struct PlacedGlyph {
    FontLibrary::Glyph glyph;
    char32_t code_point = 0;
    Vec2 pen{0.0f};  // baseline origin, screen pixels, y up
};

struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    int lines = 0;
    float width = 0.0f;  // widest line
    float height = 0.0f;
};

// Lays text out in `rect` (screen pixels, bottom-left origin) at em size px: lines break at "\n"
// and, when `wrap`, at spaces (or between wide characters) where a line would get wider than the
// rectangle. Lines may run past the rectangle's top and bottom.
TextLayout layout_text(FontLibrary& fonts, std::string_view utf8, float px, const Rect& rect, TextAnchor alignment,
                       float line_spacing, bool wrap, std::string_view font_name = {});

// The em size, at most px, at which the widest word of `utf8` fits `width`: a word is a run between
// spaces and line breaks, and a wide (CJK) character stands alone, as layout_text breaks them. A
// text whose words all fit keeps px; so a long word is made smaller rather than cut.
float fit_words(FontLibrary& fonts, std::string_view utf8, float px, float width, std::string_view font_name = {});

// An 8-bit coverage atlas; glyphs are rasterized the first time they are asked for at a size.
class GlyphAtlas {
public:
    explicit GlyphAtlas(int size = 1024);

    struct Entry {
        Vec2 uv_min{0.0f}, uv_max{0.0f};  // v down (row 0 is the top of the atlas)
        int width = 0, height = 0, x0 = 0, y0 = 0;
    };
    // Nothing when the glyph is empty (a space) or too large for the atlas. A full atlas starts
    // over, which makes entries handed out before stale: callers compare generation() before and
    // after gathering a text and gather it again when it changed.
    std::optional<Entry> get(FontLibrary& fonts, FontLibrary::Glyph g, int px);

    int size() const { return size_; }
    const std::vector<std::uint8_t>& pixels() const { return pixels_; }
    // Rows changed since the last mark_clean(), [dirty_min, dirty_max).
    bool dirty() const { return dirty_min_ < dirty_max_; }
    int dirty_min() const { return dirty_min_; }
    int dirty_max() const { return dirty_max_; }
    void mark_clean() { dirty_min_ = size_, dirty_max_ = 0; }
    int generation() const { return generation_; }

private:
    void reset();
    int size_;
    std::vector<std::uint8_t> pixels_;
    std::map<std::tuple<int, int, int>, Entry> entries_;
    std::map<std::tuple<int, int, int>, bool> empty_;
    int shelf_x_ = 1, shelf_y_ = 1, shelf_h_ = 0;
    int dirty_min_ = 0, dirty_max_ = 0;
    int generation_ = 0;
};

}  // namespace engine
