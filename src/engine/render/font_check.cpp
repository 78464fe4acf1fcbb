/*
 * Decides whether a font file can be handed to stb_truetype, which follows a file's offsets
 * without range checks. check_font runs once per file: it bounds the directory and its tables
 * first, then the tables used for metrics, character lookup and kerning, and records in a
 * FontLayout where the outlines are. GlyphCheck later uses that layout to walk a single glyph's
 * outline when it is about to be drawn, and keeps the verdict. The helpers read without checks of
 * their own, so the order matters: a range is tested before anything inside it is read. Faults in
 * kerning only switch kerning off; faults in the other tables examined refuse the font.
 */
#include "engine/render/font_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace engine {

namespace {

// Big-endian reads at offsets the caller has found inside the file.
class Bytes {
public:
    explicit Bytes(std::span<const unsigned char> d) : d_(d) {}
    std::uint64_t size() const { return d_.size(); }
    // Compares by subtraction, so a huge offset plus a length cannot wrap round and pass. An empty
    // range at the very end is accepted.
    bool has(std::uint64_t at, std::uint64_t n) const { return at <= d_.size() && n <= d_.size() - at; }
    std::uint8_t u8(std::uint64_t at) const { return d_[at]; }
    std::uint16_t u16(std::uint64_t at) const { return static_cast<std::uint16_t>(d_[at] << 8 | d_[at + 1]); }
    // The conversion gives the two's-complement value: the bytes FF FE read as -2.
    std::int16_t i16(std::uint64_t at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(std::uint64_t at) const {
        // Widened before shifting: a byte promoted to int and shifted by 24 could reach the sign
        // bit.
        return static_cast<std::uint32_t>(d_[at]) << 24 | static_cast<std::uint32_t>(d_[at + 1]) << 16 |
               static_cast<std::uint32_t>(d_[at + 2]) << 8 | d_[at + 3];
    }
    bool tag(std::uint64_t at, const char* t) const {
        // Compares four bytes one by one rather than as a string, because some tags contain zero
        // bytes. Unlike the plain reads it checks the range itself.
        return has(at, 4) && d_[at] == static_cast<unsigned char>(t[0]) && d_[at + 1] == static_cast<unsigned char>(t[1]) &&
               d_[at + 2] == static_cast<unsigned char>(t[2]) && d_[at + 3] == static_cast<unsigned char>(t[3]);
    }

private:
    std::span<const unsigned char> d_;
};

// A table's bytes: reads inside [at, at + size) only.
struct Table {
    std::uint64_t at = 0, size = 0;
    bool found = false;
    // Offsets here count from the table's start. A table that was not found has size 0, so a read
    // of one byte or more fails.
    bool has(std::uint64_t off, std::uint64_t n) const { return off <= size && n <= size - off; }
};

// The version tags stb_truetype takes for a single font.
bool is_font(const Bytes& b, std::uint64_t at) {
    static const char one[4] = {'1', 0, 0, 0}, open[4] = {0, 1, 0, 0};
    return b.tag(at, one) || b.tag(at, "typ1") || b.tag(at, "OTTO") || b.tag(at, open) || b.tag(at, "true");
}

// The first directory entry with this tag, as stb_truetype looks tables up.
Table find_table(const Bytes& b, std::uint64_t start, const char* tag) {
    // Reads the directory without checks, so check_font must first have bounded it. The file
    // offsets it returns can be used because check_font has also tested each entry's range against
    // the file.
    const unsigned n = b.u16(start + 4);
    for (unsigned i = 0; i < n; ++i) {
        std::uint64_t rec = start + 12 + 16ull * i;
        if (b.tag(rec, tag)) return {b.u32(rec + 8), b.u32(rec + 12), true};
    }
    return {};
}

// The subtable of a character map that stb_truetype will read, and only that: it takes the last
// Unicode encoding listed. Empty when it reads safely.
std::string check_cmap_subtable(const Bytes& b, const Table& cmap, std::uint64_t off) {
    // From here on the checks use room, counted from the subtable's start, while the reads use at,
    // counted from the file's start.
    const std::uint64_t at = cmap.at + off;
    const std::uint64_t room = cmap.size - off;  // off < size
    auto fits = [&](std::uint64_t n) { return n <= room; };
    if (!fits(2)) return "its character map is cut short";
    const unsigned format = b.u16(at);
    switch (format) {
    case 0:
        // The second field is the subtable's own length, which stb_truetype uses as the limit for
        // its lookup, so that length has to lie within the table.
        if (!fits(6) || b.u16(at + 2) > room) return "its character map (format 0) runs past its table";
        return {};
    case 6:
        // A ten-byte header, then two bytes per code point: a count of 100 needs 210 bytes.
        if (!fits(10) || !fits(10 + 2ull * b.u16(at + 8))) return "its character map (format 6) runs past its table";
        return {};
    case 4: {
        if (!fits(14)) return "its character map (format 4) is cut short";
        // Three of these header fields are stored doubled, as byte counts, so halving them gives
        // numbers of segments; the selector is a plain count of search steps.
        const unsigned segments = b.u16(at + 6) >> 1, search = b.u16(at + 8) >> 1, selector = b.u16(at + 10),
                       shift = b.u16(at + 12) >> 1;
        // Four arrays of two bytes per segment plus 16 fixed bytes. With 3 segments that is 40
        // bytes, with the ends at 14, the starts at 22 and the range offsets at 34.
        if (segments == 0 || !fits(16 + 8ull * segments)) return "its character map (format 4) runs past its table";
        // The binary search stays among the segments only when its steps add up to no more of them.
        if (selector > 16 || search + shift > segments) return "its character map (format 4) has a broken search header";
        const std::uint64_t ends = at + 14, starts = at + 16 + 2ull * segments, ranges = at + 16 + 6ull * segments;
        for (unsigned i = 0; i < segments; ++i) {
            const unsigned first = b.u16(starts + 2 * i), last = b.u16(ends + 2 * i), range = b.u16(ranges + 2 * i);
            // A zero offset means the glyph is computed from a delta, with no array to read; a
            // segment whose first code point is above its last contains none.
            if (range == 0 || first > last) continue;
            // The glyph array entry of the segment's last code point, from its idRangeOffset.
            std::uint64_t from = ranges + 2 * i + range, end = from + 2ull * (last - first) + 2;
            if (end > cmap.at + cmap.size) return "its character map (format 4) points past its table";
        }
        return {};
    }
    case 12:
    case 13:
        // The group count is 32 bits wide; the 64-bit product keeps a huge count from wrapping to
        // a small size.
        if (!fits(16) || !fits(16 + 12ull * b.u32(at + 12)))
            return fmt::format("its character map (format {}) runs past its table", format);
        return {};
    default:
        return fmt::format("its Unicode character map is of format {}, which is not read", format);
    }
}

// The kern table's first subtable, as stb_truetype reads it.
bool kern_reads(const Bytes& b, const Table& kern) {
    if (!kern.has(0, 4)) return false;
    if (b.u16(kern.at + 2) < 1) return true;  // no subtable: nothing more is read
    if (!kern.has(0, 12)) return false;
    if (b.u16(kern.at + 8) != 1) return true;  // not horizontal kerning: nothing more is read
    // Pair records of 6 bytes start at offset 18, so 10 pairs need the table to reach byte 78. Any
    // record can be hit by the binary search, so the whole array must fit.
    return kern.has(18, 6ull * b.u16(kern.at + 10));
}

// The pair adjustments of a GPOS table, every read stb_truetype's kerning lookup can make. Work is
// bounded: a table too big to walk is left out like a broken one (its lookups would be walked
// again for every pair of letters).
bool gpos_reads(const Bytes& b, const Table& gpos) {
    auto in = [&](std::uint64_t off, std::uint64_t n) { return gpos.has(off, n); };
    auto u16 = [&](std::uint64_t off) { return b.u16(gpos.at + off); };
    if (!in(0, 4)) return false;
    if (u16(0) != 1 || u16(2) != 0) return true;  // a version it does not read
    if (!in(0, 10)) return false;
    // Offsets in this table are nested: the list's counts from the table, a lookup's from the
    // list, a subtable's from its lookup, and coverage, sets and classes from the subtable. Each
    // is tested before it is followed.
    const std::uint64_t list = u16(8);
    if (!in(list, 2)) return false;
    const unsigned lookups = u16(list);
    if (!in(list + 2, 2ull * lookups)) return false;
    std::uint64_t work = 0;
    constexpr std::uint64_t max_work = 1u << 20;
    for (unsigned i = 0; i < lookups; ++i) {
        const std::uint64_t lookup = list + u16(list + 2 + 2 * i);
        if (!in(lookup, 6)) return false;
        // Only type 2, pair adjustment, is used for kerning; the other lookups are passed over
        // unread.
        if (u16(lookup) != 2) continue;
        const unsigned subtables = u16(lookup + 4);
        if (!in(lookup + 6, 2ull * subtables)) return false;
        for (unsigned s = 0; s < subtables; ++s) {
            // Offsets may repeat, so a small file can list the same subtables many times over.
            // Counting visits rather than bytes is what bounds the time.
            if (++work > max_work) return false;
            const std::uint64_t table = lookup + u16(lookup + 6 + 2 * s);
            if (!in(table, 4)) return false;
            // The coverage indices the table can give, [0, covered).
            const std::uint64_t coverage = table + u16(table + 2);
            if (!in(coverage, 2)) return false;
            std::uint64_t covered = 0;
            const unsigned cformat = u16(coverage);
            if (cformat == 1) {
                if (!in(coverage, 4)) return false;
                covered = u16(coverage + 2);
                if (!in(coverage + 4, 2 * covered)) return false;
            } else if (cformat == 2) {
                if (!in(coverage, 4)) return false;
                const unsigned ranges = u16(coverage + 2);
                if (!in(coverage + 4, 6ull * ranges)) return false;
                for (unsigned r = 0; r < ranges; ++r) {
                    const std::uint64_t rec = coverage + 4 + 6ull * r;
                    const unsigned first = u16(rec), last = u16(rec + 2), index = u16(rec + 4);
                    // A range of glyphs 10 to 19 whose first index is 5 produces indices 5 to 14,
                    // so covered becomes at least 15. The maximum is taken because the ranges need
                    // not be in order.
                    if (first <= last) covered = std::max<std::uint64_t>(covered, index + (last - first) + 1);
                }
            } else {
                continue;  // a coverage it does not read finds nothing
            }
            if (covered == 0) continue;
            if (!in(table, 8)) return false;
            const unsigned format = u16(table), value1 = u16(table + 4), value2 = u16(table + 6);
            // stb_truetype handles just a horizontal advance on the first glyph and nothing on the
            // second. With other value formats it returns no kerning, so the rest of the subtable
            // need not hold.
            if (value1 != 4 || value2 != 0) continue;
            if (format == 1) {
                if (!in(table, 10) || !in(table + 10, 2 * covered)) return false;
                const unsigned sets = u16(table + 8);
                // Charged before the loop, so a subtable that would go over the limit is turned
                // down without being walked.
                work += covered;
                if (work > max_work) return false;
                for (std::uint64_t c = 0; c < covered; ++c) {
                    const std::uint64_t set = table + u16(table + 10 + 2 * c);
                    if (!in(set, 2)) return false;
                    // stb_truetype reads a set's offset and pair count before it compares the
                    // index with the number of sets. So those two are checked for each covered
                    // index, but the 4-byte pair records only below sets.
                    if (c < sets && !in(set + 2, 4ull * u16(set))) return false;
                }
            } else if (format == 2) {
                if (!in(table, 16)) return false;
                // One class table for the first glyph and one for the second; both are read to
                // find a cell in the matrix that follows.
                for (std::uint64_t def : {table + u16(table + 8), table + u16(table + 10)}) {
                    if (!in(def, 2)) return false;
                    const unsigned dformat = u16(def);
                    if (dformat == 1 && !(in(def, 6) && in(def + 6, 2ull * u16(def + 4)))) return false;
                    if (dformat == 2 && !(in(def, 4) && in(def + 4, 6ull * u16(def + 2)))) return false;
                }
                // The matrix holds one 2-byte value per pair of classes: 30 by 40 classes need
                // 2400 bytes after the 16-byte header. The 64-bit factor comes first so the
                // product cannot overflow.
                if (!in(table + 16, 2ull * u16(table + 12) * u16(table + 14))) return false;
            }
        }
    }
    return true;
}

}  // namespace

// Returns an empty string when the font passes, otherwise the reason as the end of a sentence. The
// layout is reset at once and filled only after the last refusal, so a refused file leaves it at
// its defaults.
std::string check_font(std::span<const unsigned char> file, FontLayout& layout, std::string* note) {
    layout = FontLayout{};
    const Bytes b(file);
    const std::uint64_t size = b.size();
    if (size < 12) return fmt::format("{} bytes is too short for a font", size);
    std::uint64_t start = 0;
    if (b.tag(0, "ttcf")) {
        if (!b.has(0, 16)) return "its collection header is cut short";
        const std::uint32_t version = b.u32(4);
        if (version != 0x00010000 && version != 0x00020000) return "its collection header has an unknown version";
        // The count is taken as signed, so one with the top bit set is refused along with zero.
        if (static_cast<std::int32_t>(b.u32(8)) < 1) return "its collection holds no font";
        // A collection is read for its first font only. Table offsets in that font's directory
        // still count from the start of the file, not from here.
        start = b.u32(12);
    }
    if (!b.has(start, 12) || !is_font(b, start)) return "it is not a TrueType font";
    const unsigned tables = b.u16(start + 4);
    if (!b.has(start + 12, 16ull * tables))
        return fmt::format("its directory of {} tables runs past the end of the {}-byte file", tables, size);
    // Goes through the whole directory, including tables that are not used later. That is why a
    // Table can afterwards be read with checks against its own size alone.
    for (unsigned i = 0; i < tables; ++i) {
        const std::uint64_t rec = start + 12 + 16ull * i;
        const std::uint32_t at = b.u32(rec + 8), length = b.u32(rec + 12);
        if (!b.has(at, length)) {
            std::string tag;
            for (int k = 0; k < 4; ++k) {
                char c = static_cast<char>(b.u8(rec + k));
                // The tag comes from the file and goes into a log line, so bytes outside printable
                // ASCII are replaced.
                tag += c >= 0x20 && c < 0x7f ? c : '?';
            }
            return fmt::format("its table '{}' (offset 0x{:X}, {} bytes) lies outside the {}-byte file", tag, at, length,
                               size);
        }
    }

    const Table cmap = find_table(b, start, "cmap"), head = find_table(b, start, "head"),
                hhea = find_table(b, start, "hhea"), hmtx = find_table(b, start, "hmtx"),
                maxp = find_table(b, start, "maxp"), loca = find_table(b, start, "loca"),
                glyf = find_table(b, start, "glyf");
    for (const auto& [t, name] : {std::pair{&cmap, "cmap"}, {&head, "head"}, {&hhea, "hhea"}, {&hmtx, "hmtx"},
                                  {&maxp, "maxp"}})
        if (!t->found) return fmt::format("it has no '{}' table", name);
    if (!glyf.found || !loca.found) return "it has no TrueType outlines (only those are read)";
    if (!head.has(0, 54)) return "its 'head' table is cut short";
    const unsigned units = b.u16(head.at + 18), loca_format = b.u16(head.at + 50);
    // The scale divides by this number, so zero in particular must not get through.
    if (units < 16 || units > 16384) return fmt::format("its {} units per em are out of range", units);
    if (loca_format > 1) return "its glyph index has an unknown format";
    if (!hhea.has(0, 36)) return "its 'hhea' table is cut short";
    const unsigned long_metrics = b.u16(hhea.at + 34);
    // Glyphs past the long metrics reuse the last long entry's advance, so there has to be at
    // least one.
    if (long_metrics == 0) return "it has no horizontal metrics";
    if (!maxp.has(0, 6)) return "its 'maxp' table is cut short";
    const unsigned glyphs = b.u16(maxp.at + 4);
    if (glyphs == 0) return "it has no glyphs";
    // A long entry takes 4 bytes, and glyphs beyond the long ones take 2 each. 500 glyphs with 300
    // long metrics need 1200 + 400 = 1600 bytes.
    const std::uint64_t metrics =
        glyphs <= long_metrics ? 4ull * glyphs : 4ull * long_metrics + 2ull * (glyphs - long_metrics);
    if (!hmtx.has(0, metrics)) return "its 'hmtx' table is shorter than its glyphs need";
    // One entry more than there are glyphs, because a glyph's end is the next one's start.
    // GlyphCheck relies on this when it reads two entries for the last glyph.
    if (!loca.has(0, (glyphs + 1ull) * (loca_format ? 4 : 2))) return "its 'loca' table is shorter than its glyphs need";

    if (!cmap.has(0, 4)) return "its 'cmap' table is cut short";
    const unsigned maps = b.u16(cmap.at + 2);
    if (!cmap.has(4, 8ull * maps)) return "its 'cmap' table lists more maps than it holds";
    // Signed and 64 bits wide, so -1 can mean none while any 32-bit offset still fits.
    std::int64_t chosen = -1;
    for (unsigned i = 0; i < maps; ++i) {
        const std::uint64_t rec = cmap.at + 4 + 8ull * i;
        const unsigned platform = b.u16(rec), encoding = b.u16(rec + 2);
        // No break here: a later match must overwrite an earlier one, or the subtable checked
        // would not be the one stb_truetype picks.
        if (platform == 0 || (platform == 3 && (encoding == 1 || encoding == 10))) chosen = b.u32(rec + 4);
    }
    if (chosen < 0) return "it has no Unicode character map";
    if (static_cast<std::uint64_t>(chosen) >= cmap.size) return "its Unicode character map lies outside its table";
    if (std::string why = check_cmap_subtable(b, cmap, static_cast<std::uint64_t>(chosen)); !why.empty()) return why;

    layout.start = static_cast<std::uint32_t>(start);
    layout.glyf = static_cast<std::uint32_t>(glyf.at);
    layout.glyf_size = static_cast<std::uint32_t>(glyf.size);
    layout.loca = static_cast<std::uint32_t>(loca.at);
    layout.long_loca = loca_format == 1;
    layout.glyphs = static_cast<int>(glyphs);
    const Table kern = find_table(b, start, "kern"), gpos = find_table(b, start, "GPOS");
    // Broken kerning does not refuse the font. The flag stays false, and the caller must then keep
    // stb_truetype away from that table; an absent table gives the same flag but no note.
    layout.kern = kern.found && kern_reads(b, kern);
    layout.gpos = gpos.found && gpos_reads(b, gpos);
    if (note) {
        note->clear();
        if ((kern.found && !layout.kern) || (gpos.found && !layout.gpos)) *note = "its kerning is broken and left out";
    }
    return {};
}

// Starts at level 0, the only level at which a verdict of too deep becomes a lasting refusal.
bool GlyphCheck::drawable(int index) { return check(index, 0) == Verdict::fine; }

// Walks a glyph and, through composite, its parts, recording the result per glyph. State 0 is
// undecided, 1 is being walked, 2 is fine and 3 is refused. The level is the number of composites
// above this glyph on the current path.
GlyphCheck::Verdict GlyphCheck::check(int index, int level) {
    // stb_truetype draws nothing for an index past the font's glyphs.
    if (index < 0 || index >= layout_.glyphs) return Verdict::fine;
    // Sized once, in full, on the first call. The references to entries held across the recursion
    // stay valid because the vector does not grow again.
    if (info_.empty()) info_.resize(static_cast<std::size_t>(layout_.glyphs));
    Info& info = info_[static_cast<std::size_t>(index)];
    // The depth below a glyph is known once it is fine, so nesting is judged without another walk:
    // a glyph of depth 2 asked for at level 3 reaches level 5.
    if (info.state == 2) return level + info.depth > max_depth ? Verdict::too_deep : Verdict::fine;
    if (info.state == 3 || info.state == 1) return Verdict::refused;  // state 1: a glyph made of itself
    // Deeper than any glyph may nest, whatever this one is: its own verdict is left for a call
    // from nearer the top.
    if (level > max_depth) return Verdict::too_deep;
    info.state = 1;
    const Bytes b(file_);
    const std::uint64_t entry = layout_.loca + static_cast<std::uint64_t>(index) * (layout_.long_loca ? 4 : 2);
    std::uint64_t from, to;
    if (layout_.long_loca) {
        from = b.u32(entry);
        to = b.u32(entry + 4);
    } else {
        // The short form stores half the offset: an entry of 50 means byte 100.
        from = 2ull * b.u16(entry);
        to = 2ull * b.u16(entry + 2);
    }
    Verdict v;
    if (from == to) {
        v = Verdict::fine;  // no outline
    } else if (from > to || to > layout_.glyf_size || to - from < 10) {
        v = Verdict::refused;
    } else {
        const std::uint32_t at = layout_.glyf + static_cast<std::uint32_t>(from), length = static_cast<std::uint32_t>(to - from);
        const int contours = b.i16(at);
        if (contours > 0) v = simple(at, length, contours, info) ? Verdict::fine : Verdict::refused;
        else if (contours < 0) v = composite(at, length, level, info);
        else v = Verdict::fine;
    }
    // Too deep from the top is too deep for good; from further down it depends on the way there.
    if (v == Verdict::too_deep && level == 0) v = Verdict::refused;
    // There is no return between setting state 1 and this line, so a finished walk does not leave
    // a glyph marked as in progress. A glyph too deep only on this path goes back to undecided.
    info.state = v == Verdict::fine ? 2 : v == Verdict::refused ? 3 : 0;
    return v;
}

// Follows the glyph's parts in the order they are stored: contour ends, instructions, flags, x
// coordinates, y coordinates. Each part's length is known only after the one before, so pos,
// counted from the glyph's start, is tested at each step.
bool GlyphCheck::simple(std::uint32_t at, std::uint32_t size, int contours, Info& info) {
    const Bytes b(file_);
    std::uint64_t pos = 10;
    // The last 2 is the instruction length, read further down.
    if (pos + 2ull * contours + 2 > size) return false;
    std::vector<unsigned> ends(static_cast<std::size_t>(contours));
    for (int j = 0; j < contours; ++j) {
        ends[static_cast<std::size_t>(j)] = b.u16(at + pos + 2ull * j);
        // Strictly rising ends make the last one the highest point number. That gives the total
        // and keeps the later indexing of flags by contour within bounds.
        if (j > 0 && ends[static_cast<std::size_t>(j)] <= ends[static_cast<std::size_t>(j) - 1]) return false;
    }
    const std::uint64_t points = ends.back() + 1ull;
    // stb_truetype sets aside two extra vertices per contour beyond the points: 8 points in 2
    // contours count as 12.
    const std::uint64_t vertices = points + 2ull * static_cast<unsigned>(contours);
    if (vertices > max_vertices) return false;
    pos += 2ull * contours;
    pos += 2 + b.u16(at + pos);  // the instructions
    if (pos > size) return false;
    std::vector<std::uint8_t> flags(points);
    std::uint8_t flag = 0, repeat = 0;
    for (std::uint64_t i = 0; i < points; ++i) {
        if (repeat == 0) {
            if (pos >= size) return false;
            flag = b.u8(at + pos++);
            // Bit 8 says that a repeat count follows: a count of 3 makes the flag stand for four
            // points in all.
            if (flag & 8) {
                if (pos >= size) return false;
                repeat = b.u8(at + pos++);
            }
        } else {
            --repeat;
        }
        flags[i] = flag;
    }
    // A contour of one point off the curve makes stb_truetype read the point after it, past the
    // last one when it is the last contour.
    for (int j = 0; j < contours; ++j) {
        const unsigned first = j == 0 ? 0 : ends[static_cast<std::size_t>(j) - 1] + 1;
        if (first == ends[static_cast<std::size_t>(j)] && !(flags[first] & 1)) return false;
    }
    // The coordinates, as stb_truetype adds them up.
    int extent = 0;
    // The x values of all points come before the first y value, hence two passes with different
    // flag bits while pos runs on.
    for (int axis = 0; axis < 2; ++axis) {
        const std::uint8_t shortv = axis == 0 ? 2 : 4, same = axis == 0 ? 16 : 32;
        int v = 0;
        for (std::uint64_t i = 0; i < points; ++i) {
            const std::uint8_t f = flags[i];
            if (f & shortv) {
                if (pos >= size) return false;
                const int d = b.u8(at + pos++);
                // A short coordinate is one unsigned byte, and the second flag gives its sign.
                // Without the short flag that same bit means the value is unchanged and nothing is
                // stored, so no branch below handles that case.
                v += (f & same) ? d : -d;
            } else if (!(f & same)) {
                if (pos + 2 > size) return false;
                v += b.i16(at + pos);
                pos += 2;
            }
            // Wraps at 16 bits as a stored short does, so the extent describes the values that
            // will be drawn. It can reach 32768, for -32768, which still fits the unsigned field.
            v = static_cast<std::int16_t>(v);
            extent = std::max(extent, std::abs(v));
        }
    }
    info.vertices = static_cast<std::uint32_t>(vertices);
    info.extent = static_cast<std::uint16_t>(extent);
    info.depth = 0;
    return true;
}

// Adds up what a glyph made of other glyphs would need. Vertices are summed, extent and depth are
// maxima over the parts, and the first part that is not fine ends the walk with its verdict.
GlyphCheck::Verdict GlyphCheck::composite(std::uint32_t at, std::uint32_t size, int level, Info& info) {
    const Bytes b(file_);
    std::uint64_t pos = 10;
    std::uint64_t vertices = 0;
    double extent = 0;
    int depth = 0;
    for (int parts = 1;; ++parts) {
        // The end of the list is marked only by a flag in the data, so the number of parts has a
        // limit of its own.
        if (parts > max_components || pos + 4 > size) return Verdict::refused;
        const unsigned flags = b.u16(at + pos), glyph = b.u16(at + pos + 2);
        pos += 4;
        // Component points matched to each other are not read: stb_truetype only asserts.
        if (!(flags & 2)) return Verdict::refused;
        double e, f;
        if (flags & 1) {
            if (pos + 4 > size) return Verdict::refused;
            e = b.i16(at + pos);
            f = b.i16(at + pos + 2);
            pos += 4;
        } else {
            if (pos + 2 > size) return Verdict::refused;
            // The short form holds signed bytes, so offsets run from -128 to 127.
            e = static_cast<std::int8_t>(b.u8(at + pos));
            f = static_cast<std::int8_t>(b.u8(at + pos + 1));
            pos += 2;
        }
        double m0 = 1, m1 = 0, m2 = 0, m3 = 1;
        // Fixed point with 14 fraction bits: 16384 is 1.0 and 8192 is 0.5.
        auto scale = [&](std::uint64_t off) { return b.i16(at + off) / 16384.0; };
        if (flags & 8) {
            if (pos + 2 > size) return Verdict::refused;
            // One factor for both axes; the next branch has one per axis, and the last a full 2 by
            // 2 matrix. With none of these flags the part keeps its size.
            m0 = m3 = scale(pos);
            pos += 2;
        } else if (flags & 64) {
            if (pos + 4 > size) return Verdict::refused;
            m0 = scale(pos);
            m3 = scale(pos + 2);
            pos += 4;
        } else if (flags & 128) {
            if (pos + 8 > size) return Verdict::refused;
            m0 = scale(pos);
            m1 = scale(pos + 2);
            m2 = scale(pos + 4);
            m3 = scale(pos + 6);
            pos += 8;
        }
        // Comes before the part's numbers are used, since this call is what fills them in. Too
        // deep is passed up unchanged, so the composites on the way stay undecided as well.
        if (Verdict v = check(static_cast<int>(glyph), level + 1); v != Verdict::fine) return v;
        static const Info none{};
        // A part index past the font's glyphs was judged fine because it draws nothing, so it has
        // no entry and counts as empty.
        const Info& part = glyph < info_.size() ? info_[glyph] : none;
        // Where its points can land: stb_truetype stores them as shorts, and a float out of their
        // range is no short.
        const double sx = std::sqrt(m0 * m0 + m1 * m1), sy = std::sqrt(m2 * m2 + m3 * m3), c = part.extent;
        // The offset is scaled too, as stb_truetype applies it. A part of extent 1000 at scale 0.5
        // with offset 100 reaches 0.5 * (0.5 * 1000 + 100) = 300. Absolute values make this an
        // upper bound whatever the signs are.
        const double x = sx * ((std::abs(m0) + std::abs(m2)) * c + std::abs(e));
        const double y = sy * ((std::abs(m1) + std::abs(m3)) * c + std::abs(f));
        // Stops a little below 32767, the largest short, which leaves room for rounding.
        if (x > 32000 || y > 32000) return Verdict::refused;
        extent = std::max({extent, x, y});
        vertices += part.vertices;
        depth = std::max(depth, part.depth + 1);
        if (vertices > max_vertices) return Verdict::refused;
        if (!(flags & 32)) break;
    }
    info.vertices = static_cast<std::uint32_t>(vertices);
    // Rounded up, so a composite that uses this one as a part does not start from too small a
    // bound.
    info.extent = static_cast<std::uint16_t>(std::ceil(extent));
    info.depth = static_cast<std::uint8_t>(depth);
    return Verdict::fine;
}

}  // namespace engine
