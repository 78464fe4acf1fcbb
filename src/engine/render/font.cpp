/*
 * Turns text into positioned glyphs and coverage pixels, using stb_truetype on font files that
 * check_font has gone through first. A code point goes through find, which walks a chain of faces
 * and loads them on demand; the resulting face and glyph index then feed advance and kerning for
 * layout, and rasterize for pixels. GlyphAtlas calls rasterize the first time a glyph is asked for
 * at a size and packs the result into shared rows. Glyphs hold face indices, so a slot in the face
 * list must keep its place once handed out. Loading, lookup and drawing fill caches without a
 * lock, so one library serves one thread at a time.
 */
#include "engine/render/font.h"

#include "engine/core/log.h"
#include "engine/core/utf8.h"
#include "engine/core/world.h"
#include "engine/render/font_check.h"

#include <stb_truetype.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <span>

namespace engine {

namespace {

// A font file's bytes, mapped: the fonts are megabytes and a start reads a few of their tables, so
// only the pages read are brought in, from the page cache, not copied into fresh memory.
class FontFile {
public:
    FontFile() = default;
    ~FontFile() { reset(); }
    // The mapping has one owner: a copy would unmap the same pages a second time. Declaring these
    // also leaves the class without a move, so a face's bytes keep their address.
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;

    // False when the file cannot be read or is empty.
    bool open(const std::filesystem::path& p) {
        reset();
        int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return false;
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
            // The mapping outlives the descriptor, which is why the descriptor can be closed at
            // the end of open in either case.
            void* m = ::mmap(nullptr, static_cast<std::size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
            if (m != MAP_FAILED) {
                mapped_ = static_cast<const unsigned char*>(m);
                size_ = static_cast<std::size_t>(st.st_size);
            }
        }
        if (!mapped_) read_all(fd);  // not a file that maps (a pipe, say)
        ::close(fd);
        return size() > 0;
    }
    const unsigned char* data() const { return mapped_ ? mapped_ : copy_.data(); }
    std::size_t size() const { return mapped_ ? size_ : copy_.size(); }

private:
    void read_all(int fd) {
        unsigned char buf[1 << 16];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            // A signal can interrupt a read before it delivers any bytes; that is neither the end
            // of the input nor a failure, so the read is tried again.
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            copy_.insert(copy_.end(), buf, buf + n);
        }
    }
    void reset() {
        // munmap needs the length given to mmap, so size_ is cleared only after this. copy_ keeps
        // its own size and leaves size_ at zero.
        if (mapped_) ::munmap(const_cast<unsigned char*>(mapped_), size_);
        mapped_ = nullptr;
        size_ = 0;
        copy_.clear();
    }

    const unsigned char* mapped_ = nullptr;
    std::size_t size_ = 0;
    std::vector<unsigned char> copy_;
};

}  // namespace

struct FontLibrary::Face {
    std::string name;
    FontFile data;
    // Holds a pointer into data, not a copy of the bytes, so both must live and stay together; the
    // faces are kept behind unique_ptr for this, and their addresses survive the growth of faces_.
    stbtt_fontinfo info{};
    FontLayout layout;
    // Remembers its verdict for each glyph it has looked at, so a face pays for an outline's check
    // once.
    GlyphCheck outlines;

    // Empty when the file is a font stb_truetype may be given; else why it is not.
    std::string open(const std::filesystem::path& p) {
        if (!data.open(p)) return "cannot be read";
        std::span<const unsigned char> bytes(data.data(), data.size());
        std::string note;
        // This goes before stbtt_InitFont because stb_truetype follows the offsets in a file
        // without range checks. It also fills layout, which gives the start of the font inside a
        // collection.
        if (std::string why = check_font(bytes, layout, &note); !why.empty()) return why;
        if (!stbtt_InitFont(&info, data.data(), static_cast<int>(layout.start))) return "is not a font stb_truetype reads";
        if (!note.empty()) log::warn("fonts: {}: {}", p.string(), note);
        // A zero offset is how stb_truetype marks an absent table. With GPOS zeroed its kerning
        // lookup falls back to the kern table, if that one was kept; with both zeroed the kerning
        // is 0.
        if (!layout.gpos) info.gpos = 0;
        if (!layout.kern) info.kern = 0;
        outlines = GlyphCheck(bytes, layout);
        return {};
    }
    // Whether stb_truetype's index names one of this font's glyphs.
    bool has_glyph(int index) const { return index > 0 && index < layout.glyphs; }
};

namespace {

// The order is the order of the fallback chain: a later file is asked only for what the earlier
// ones lack.
constexpr const char* kDefaultFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc",
};

// CANDLELIGHT_FONTS, font files separated by ':', replaces the system fonts above.
std::vector<std::string> default_font_paths() {
    std::vector<std::string> out;
    // A variable that is set but empty counts as unset. One that holds only colons does not: it
    // gives an empty list, and so no default fonts.
    if (const char* e = std::getenv("CANDLELIGHT_FONTS"); e && *e) {
        std::string_view list = e;
        while (!list.empty()) {
            std::size_t colon = list.find(':');
            std::string_view one = list.substr(0, colon);
            if (!one.empty()) out.emplace_back(one);
            // Without a colon, substr took the whole rest and the empty view ends the loop. A
            // trailing colon makes substr start exactly at the end, which is allowed and gives an
            // empty view. So "a.ttf::b.ttc" yields two paths.
            list = colon == std::string_view::npos ? std::string_view() : list.substr(colon + 1);
        }
        return out;
    }
    for (const char* p : kDefaultFonts) out.emplace_back(p);
    return out;
}

// Em sizes past this are not drawn, nor glyphs wider or taller than a few ems: a glyph box of a
// damaged font can claim the whole coordinate range, and the atlas takes nothing near that anyway.
constexpr float kLargestSize = 2048.0f;
// The allowance grows with the size, plus a constant for small text: at 12 pixels a side may reach
// 8 * 12 + 16 = 112.
int largest_bitmap(float px) { return static_cast<int>(8.0f * px) + 16; }

// Ideographs, kana, hangul and full-width forms: a line may break before any of them.
bool is_wide(char32_t cp) {
    return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
           (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

}  // namespace

FontLibrary& FontLibrary::get() {
    // Built on the first call, so CANDLELIGHT_FONTS is read at that moment and later changes to it
    // have no effect here.
    static FontLibrary lib;
    return lib;
}

FontLibrary::FontLibrary() : FontLibrary(default_font_paths()) {}

FontLibrary::FontLibrary(const std::vector<std::string>& default_fonts) {
    // One slot per default font on disk; only the first is read now, the others (the CJK one is
    // large) when a glyph is not in the faces before them.
    for (const std::string& path : default_fonts) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            log::warn("fonts: cannot read {}", path);
            continue;
        }
        // The three vectors grow together, so one index names the path, the loaded mark and the
        // face slot. The slot stays null until load_default fills it.
        default_paths_.emplace_back(path);
        loaded_.push_back(false);
        faces_.emplace_back();
    }
    default_count_ = static_cast<int>(faces_.size());
    // Stops at the first font that opens. Those before it were tried and refused, those after it
    // are still unread.
    for (int i = 0; i < default_count_ && primary_ < 0; ++i) {
        load_default(i);
        if (faces_[i]) primary_ = i;
    }
    if (primary_ < 0) {
        log::error("fonts: no font can be used; the game runs without text");
        // The slots left are all null, and available() and find() only test whether faces_ is
        // empty, so the slots must go. With the list empty find returns before face_for_name, so
        // named fonts are not looked for either.
        faces_.clear(), default_paths_.clear(), loaded_.clear(), default_count_ = 0;
    } else if (primary_ > 0) {
        log::warn("fonts: text is drawn with {}", default_paths_[static_cast<std::size_t>(primary_)]);
    }
}

bool FontLibrary::load_default(int i) {
    if (loaded_[i]) return faces_[i] != nullptr;
    // Marked before the attempt, so a refused file is read and logged once; later calls see a null
    // face and return false.
    loaded_[i] = true;
    const std::string& path = default_paths_[i];
    auto face = std::make_unique<Face>();
    face->name = std::filesystem::path(path).stem().string();
    if (std::string why = face->open(path); !why.empty()) {
        log::error("fonts: {}: {}; it is not used", path, why);
        return false;
    }
    faces_[i] = std::move(face);
    return true;
}

// Defined here because Face is complete only in this file, and destroying the unique_ptrs needs
// the complete type.
FontLibrary::~FontLibrary() = default;

int FontLibrary::face_for_name(std::string_view font_name) {
    if (font_name.empty()) return -1;
    // Failures are stored as -1 too, so a name with no usable file costs one search and one log
    // line, not one for each character drawn.
    if (auto it = named_.find(font_name); it != named_.end()) return it->second;
    int index = -1;
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path n(font_name);
    if (n.is_absolute()) {
        candidates.push_back(n);
    } else if (World* w = World::current()) {
        // The name as given goes first, so "title.ttf" is found directly; a bare "title" is then
        // tried with each extension in turn.
        candidates.push_back(w->assets() / "fonts" / n);
        for (const char* ext : {".ttf", ".otf", ".ttc"}) candidates.push_back(w->assets() / "fonts" / (std::string(font_name) + ext));
    }
    bool refused = false;
    for (const auto& p : candidates) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(p, ec)) continue;
        auto face = std::make_unique<Face>();
        if (std::string why = face->open(p); !why.empty()) {
            log::error("fonts: {} (the font \"{}\"): {}; it is not used, the default fonts draw its text", p.string(),
                       font_name, why);
            // Keeps the warning below from claiming that no file exists when one was found and
            // refused. The search goes on, since another extension may still open.
            refused = true;
            continue;
        }
        face->name = std::string(font_name);
        // Appended after the default slots, so indices already handed out in glyphs keep their
        // meaning.
        faces_.push_back(std::move(face));
        index = static_cast<int>(faces_.size()) - 1;
        break;
    }
    if (index < 0 && !refused)
        log::warn("fonts: no font file for \"{}\" under assets/fonts; using the default fonts", font_name);
    named_.emplace(std::string(font_name), index);
    return index;
}

FontLibrary::Glyph FontLibrary::find(char32_t cp, std::string_view font_name) {
    if (faces_.empty()) return {};
    if (cp > 0x10FFFF) cp = 0xFFFD;  // stb_truetype takes an int, and some maps index by it
    int named = face_for_name(font_name);
    if (named >= 0)
        if (int g = stbtt_FindGlyphIndex(&faces_[named]->info, static_cast<int>(cp)); faces_[named]->has_glyph(g))
            return {named, g};
    // Loading happens inside the walk: the first character the earlier faces lack brings in the
    // next file, and that face then stays. A default that cannot be opened is passed over.
    for (int i = 0; i < default_count_; ++i)
        if (load_default(i))
            if (int g = stbtt_FindGlyphIndex(&faces_[i]->info, static_cast<int>(cp)); faces_[i]->has_glyph(g))
                return {i, g};
    // Glyph 0 is the box a font draws for what it lacks. It comes from the named font if there is
    // one, otherwise from the primary default.
    return {named >= 0 ? named : std::max(primary_, 0), 0};
}

float FontLibrary::advance(Glyph g, float px) const {
    if (g.face < 0) return 0.0f;
    const Face& f = *faces_[g.face];
    int adv = 0, lsb = 0;
    stbtt_GetGlyphHMetrics(&f.info, g.index, &adv, &lsb);
    // The metrics are in font units and the scale is px divided by units per em. With 2048 units
    // per em, an advance of 1024 at 20 pixels gives 10.
    return adv * stbtt_ScaleForMappingEmToPixels(&f.info, px);
}

float FontLibrary::kerning(Glyph a, Glyph b, float px) const {
    // Glyph indices mean something only within their own face, so a pair across faces has no
    // kerning. A default Glyph has face -1, which lets callers start a line with an empty previous
    // glyph and get 0.
    if (a.face < 0 || a.face != b.face) return 0.0f;
    const Face& f = *faces_[a.face];
    return stbtt_GetGlyphKernAdvance(&f.info, a.index, b.index) * stbtt_ScaleForMappingEmToPixels(&f.info, px);
}

FontLibrary::LineMetrics FontLibrary::line_metrics(float px) const {
    // Without a font a layout still gets a line height of px: 0.8 above the baseline and 0.2 below
    // it.
    if (faces_.empty()) return {px * 0.8f, -px * 0.2f, 0.0f};
    const Face& f = *faces_[primary_ >= 0 ? primary_ : default_count_];
    int a = 0, d = 0, g = 0;
    stbtt_GetFontVMetrics(&f.info, &a, &d, &g);
    float s = stbtt_ScaleForMappingEmToPixels(&f.info, px);
    return {a * s, d * s, g * s};
}

FontLibrary::Bitmap FontLibrary::rasterize(Glyph g, float px) const {
    Bitmap b;
    // Written as a negated range so that a NaN size is refused as well.
    if (g.face < 0 || !(px > 0.0f && px <= kLargestSize)) return b;
    Face& f = *faces_[g.face];
    // Must come before the outline is handed to stb_truetype. The call may record a verdict even
    // though this method is const, because constness does not pass through the unique_ptr.
    if (!f.outlines.drawable(g.index)) return b;
    float s = stbtt_ScaleForMappingEmToPixels(&f.info, px);
    int x0, y0, x1, y1;
    // The box is in whole pixels with y down, so y0 is usually negative: the top lies above the
    // baseline.
    stbtt_GetGlyphBitmapBox(&f.info, g.index, s, s, &x0, &y0, &x1, &y1);
    b.width = x1 - x0;
    b.height = y1 - y0;
    b.x0 = x0;
    b.y0 = y0;
    // A glyph without an outline, such as a space, ends here with zero size. The upper limit
    // bounds the allocation that follows.
    if (b.width <= 0 || b.height <= 0 || b.width > largest_bitmap(px) || b.height > largest_bitmap(px)) {
        b.width = b.height = 0;
        return b;
    }
    b.alpha.resize(static_cast<std::size_t>(b.width) * b.height);
    stbtt_MakeGlyphBitmap(&f.info, b.alpha.data(), b.width, b.height, b.width, s, s, g.index);
    return b;
}

// Adds up kerning and advances as layout_text does, but without wrapping; a trailing space counts
// here, while layout_text leaves it out of a line's width.
float FontLibrary::measure(std::string_view utf8, float px, std::string_view font_name) {
    float widest = 0.0f, x = 0.0f;
    Glyph prev;
    for (char32_t cp : utf8::decode(utf8)) {
        if (cp == '\n') {
            widest = std::max(widest, x);
            x = 0.0f;
            prev = {};
            continue;
        }
        if (cp == '\r') continue;
        // Not const, because looking up a glyph may load a face.
        Glyph g = find(cp, font_name);
        x += kerning(prev, g, px) + advance(g, px);
        prev = g;
    }
    return std::max(widest, x);
}

TextLayout layout_text(FontLibrary& fonts, std::string_view utf8, float px, const Rect& rect, TextAnchor alignment,
                       float line_spacing, bool wrap, std::string_view font_name) {
    struct Item {
        FontLibrary::Glyph g;
        char32_t cp;
        float x, adv;
    };
    struct Line {
        std::vector<Item> items;
        float width = 0;
    };
    std::vector<Line> lines(1);
    // Walks back to the last item that is not a space; a line of spaces alone has width 0.
    auto width_of = [](const std::vector<Item>& items) {
        // Trailing spaces do not count for alignment.
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (it->cp != ' ') return it->x + it->adv;
        return 0.0f;
    };
    // The line keeps the items before line_end and the next line takes those from next_start on.
    // They differ by one at a space, which is dropped, and are equal before a wide character,
    // which moves down.
    std::size_t line_end = 0, next_start = 0;  // the last break opportunity in the current line
    bool has_break = false;
    float x = 0.0f;
    FontLibrary::Glyph prev;
    // Closes the current line and opens one that begins with rest, moved left so its first glyph
    // sits at 0. The pen x continues from the end of those items, so it must be set before rest is
    // moved away.
    auto finish = [&](std::vector<Item> rest) {
        lines.back().width = width_of(lines.back().items);
        float shift = rest.empty() ? 0.0f : rest.front().x;
        for (Item& i : rest) i.x -= shift;
        x = rest.empty() ? 0.0f : rest.back().x + rest.back().adv;
        lines.push_back(Line{std::move(rest), 0});
        has_break = false;
    };
    for (char32_t cp : utf8::decode(utf8)) {
        if (cp == '\r') continue;
        if (cp == '\n') {
            finish({});
            prev = {};
            continue;
        }
        FontLibrary::Glyph g = fonts.find(cp, font_name);
        float adv = fonts.advance(g, px);
        float kern = fonts.kerning(prev, g, px);
        auto& items = lines.back().items;
        // The small slack absorbs float rounding, so text measured to exactly the rectangle's
        // width stays on one line. A space never starts a wrap: it hangs past the edge and is not
        // counted in the width.
        if (wrap && rect.width > 0 && !items.empty() && x + kern + adv > rect.width + 0.01f && cp != ' ') {
            if (is_wide(cp)) {
                finish({});
            } else if (has_break) {
                // For "ab cd" overflowing at d, the space set line_end to 2 and next_start to 3.
                // So c is carried over, the old line shrinks to "ab", and d follows c on the new
                // line.
                std::vector<Item> rest(items.begin() + static_cast<long>(next_start), items.end());
                items.resize(line_end);
                finish(std::move(rest));
            } else {
                finish({});  // a word longer than the line breaks where it overflows
            }
            kern = 0.0f;
        }
        // Fetched again because finish appends to lines, which can move the vectors that the
        // earlier reference pointed into.
        auto& cur = lines.back().items;
        if (cp == ' ') {
            line_end = cur.size();
            next_start = cur.size() + 1;
            has_break = true;
        } else if (is_wide(cp) && !cur.empty()) {
            // The break is recorded before this character is added. The first one on a line gives
            // no break, as breaking there would leave an empty line.
            line_end = next_start = cur.size();
            has_break = true;
        }
        cur.push_back(Item{g, cp, x + kern, adv});
        x += kern + adv;
        prev = g;
    }
    lines.back().width = width_of(lines.back().items);

    FontLibrary::LineMetrics lm = fonts.line_metrics(px);
    float line_h = lm.height() * line_spacing;
    TextLayout out;
    out.lines = static_cast<int>(lines.size());
    // The first line takes ascent minus descent and each further one adds the spaced line height,
    // so line_spacing does not affect a single line.
    out.height = lm.ascent - lm.descent + line_h * (out.lines - 1);
    // The anchor's number is read as a grid in rows of three from the top left: 5 gives column 2
    // and row 1, right-aligned at middle height.
    int col = static_cast<int>(alignment) % 3, row = static_cast<int>(alignment) / 3;
    // y points up, so the block hangs down from top. In a rectangle at y 0 with height 100, a
    // block of height 40 in the middle row starts at 70.
    float top = row == 0 ? rect.y + rect.height
              : row == 1 ? rect.y + rect.height * 0.5f + out.height * 0.5f
                         : rect.y + out.height;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const Line& l = lines[i];
        out.width = std::max(out.width, l.width);
        float left = col == 0 ? rect.x : col == 1 ? rect.x + (rect.width - l.width) * 0.5f : rect.x + rect.width - l.width;
        float baseline = top - lm.ascent - line_h * static_cast<float>(i);
        for (const Item& it : l.items) out.glyphs.push_back({it.g, it.cp, Vec2(left + it.x, baseline)});
    }
    return out;
}

float fit_words(FontLibrary& fonts, std::string_view utf8, float px, float width, std::string_view font_name) {
    if (width <= 0.0f || px <= 0.0f) return px;
    float widest = 0.0f, word = 0.0f;
    FontLibrary::Glyph prev;
    // Clearing prev stops kerning from reaching across a break, where the two glyphs may land on
    // different lines.
    auto end_word = [&] {
        widest = std::max(widest, word);
        word = 0.0f;
        prev = {};
    };
    for (char32_t cp : utf8::decode(utf8)) {
        if (cp == '\r') continue;
        if (cp == ' ' || cp == '\n') {
            end_word();
            continue;
        }
        FontLibrary::Glyph g = fonts.find(cp, font_name);
        if (is_wide(cp)) {
            end_word();
            widest = std::max(widest, fonts.advance(g, px));
            continue;
        }
        word += fonts.kerning(prev, g, px) + fonts.advance(g, px);
        prev = g;
    }
    end_word();
    // For instance, at 40 pixels with a widest word of 125 and a width of 100, the result is 40 *
    // 100 / 125 * 0.995 = 31.84.
    if (widest <= width) return px;
    // Advances and kerning scale with the size; the margin keeps rounding from breaking the word.
    return px * width / widest * 0.995f;
}

GlyphAtlas::GlyphAtlas(int size) : size_(size), pixels_(static_cast<std::size_t>(size) * size, 0) {
    // The whole atlas starts out dirty, so the first upload covers the zeroed rows as well.
    dirty_min_ = 0;
    dirty_max_ = size_;
}

void GlyphAtlas::reset() {
    std::fill(pixels_.begin(), pixels_.end(), 0);
    entries_.clear();
    empty_.clear();
    // Packing starts at 1 and leaves one empty pixel between glyphs, so filtered sampling at a
    // glyph's edge does not pick up its neighbour.
    shelf_x_ = shelf_y_ = 1;
    shelf_h_ = 0;
    dirty_min_ = 0;
    dirty_max_ = size_;
    // Tells holders of older entries that their coordinates now point at other glyphs' pixels.
    ++generation_;
}

std::optional<GlyphAtlas::Entry> GlyphAtlas::get(FontLibrary& fonts, FontLibrary::Glyph g, int px) {
    auto key = std::make_tuple(g.face, g.index, px);
    if (auto it = entries_.find(key); it != entries_.end()) return it->second;
    // Glyphs with nothing to store are remembered apart, so a space is not rasterized again each
    // time it appears.
    if (g.face < 0 || empty_.count(key)) return std::nullopt;
    FontLibrary::Bitmap b = fonts.rasterize(g, static_cast<float>(px));
    // The 2 is one pixel of margin on each side: an atlas of 1024 takes glyphs up to 1022. This
    // also guarantees that the glyph fits once the atlas has been started over.
    if (b.width == 0 || b.width + 2 > size_ || b.height + 2 > size_) {
        empty_[key] = true;
        return std::nullopt;
    }
    // Shelves fill from left to right. The next one starts below the tallest glyph of this one, so
    // shelf_h_ must be added before it is cleared.
    if (shelf_x_ + b.width + 1 > size_) {
        shelf_y_ += shelf_h_ + 1;
        shelf_x_ = 1;
        shelf_h_ = 0;
    }
    // Glyphs are not evicted singly; running out of rows empties the whole atlas, and this glyph
    // becomes the first in it. The position is read after this, since the reset moves it.
    if (shelf_y_ + b.height + 1 > size_) reset();
    int x = shelf_x_, y = shelf_y_;
    for (int r = 0; r < b.height; ++r)
        std::memcpy(&pixels_[static_cast<std::size_t>(y + r) * size_ + x], &b.alpha[static_cast<std::size_t>(r) * b.width],
                    static_cast<std::size_t>(b.width));
    shelf_x_ += b.width + 1;
    shelf_h_ = std::max(shelf_h_, b.height);
    // Widens the dirty rows to take in this glyph. After mark_clean the range is inverted (size_
    // to 0), so the next glyph sets both ends exactly.
    dirty_min_ = std::min(dirty_min_, y);
    dirty_max_ = std::max(dirty_max_, y + b.height);
    Entry e;
    float inv = 1.0f / static_cast<float>(size_);
    e.uv_min = Vec2(x * inv, y * inv);
    e.uv_max = Vec2((x + b.width) * inv, (y + b.height) * inv);
    e.width = b.width;
    e.height = b.height;
    e.x0 = b.x0;
    e.y0 = b.y0;
    entries_[key] = e;
    return e;
}

}  // namespace engine
