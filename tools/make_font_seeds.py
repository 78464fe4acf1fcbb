#!/usr/bin/env python3
"""Writes the font fuzz target's seeds (fuzz/corpus/font/seed-*) and its dictionary
(fuzz/font.dict): small TrueType fonts made here, byte by byte, with the tables the game's font
reader walks (character maps of formats 4 and 12, simple and composite outlines, kern and GPOS
pair kerning, a collection), and a few damaged copies. make_fuzz_corpus.py runs it too.
Run from anywhere: python3 tools/make_font_seeds.py
"""
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUT = ROOT / "fuzz" / "corpus" / "font"

UNITS = 1000


def simple(contours):
    """A simple glyph from contours of (x, y, on_curve) points, every coordinate a word."""
    points = [p for c in contours for p in c]
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    out = struct.pack(">hhhhh", len(contours), min(xs), min(ys), max(xs), max(ys))
    end = -1
    for c in contours:
        end += len(c)
        out += struct.pack(">H", end)
    out += struct.pack(">H", 0)  # no instructions
    out += bytes(1 if p[2] else 0 for p in points)
    x = y = 0
    for p in points:
        out += struct.pack(">h", p[0] - x)
        x = p[0]
    for p in points:
        out += struct.pack(">h", p[1] - y)
        y = p[1]
    return out


def composite(parts, box=(0, 0, 600, 700)):
    """A composite glyph of (glyph, dx, dy, scale or None) parts."""
    out = struct.pack(">hhhhh", -1, *box)
    for i, (glyph, dx, dy, scale) in enumerate(parts):
        flags = 1 | 2  # word arguments, x and y offsets
        if i + 1 < len(parts):
            flags |= 32
        if scale is not None:
            flags |= 8
        out += struct.pack(">HHhh", flags, glyph, dx, dy)
        if scale is not None:
            out += struct.pack(">h", int(scale * 16384))
    return out


def glyphs():
    box = [[(50, 0, 1), (50, 700, 1), (450, 700, 1), (450, 0, 1)],
           [(100, 100, 1), (400, 100, 1), (400, 600, 1), (100, 600, 1)]]
    a = [[(0, 0, 1), (300, 700, 1), (600, 0, 1), (450, 0, 1), (300, 400, 1), (150, 0, 1)]]
    # Off-curve points: two in a row make the reader put an on-curve point between them.
    o = [[(300, 0, 1), (550, 0, 0), (550, 500, 0), (300, 500, 1), (50, 500, 0), (50, 0, 0)]]
    dot = [[(250, 0, 1), (350, 0, 1), (350, 100, 1), (250, 100, 1)]]
    return [
        simple(box),                                    # 0 the missing-glyph box
        simple(a),                                      # 1 A
        simple(o),                                      # 2 o
        composite([(2, 0, 0, None), (4, 0, 550, 0.8)]),  # 3 o with a dot above
        simple(dot),                                    # 4 a dot
        b"",                                            # 5 space: no outline
    ]


CHARS = {ord("A"): 1, ord("V"): 1, ord("o"): 2, ord("a"): 2, 0xE9: 3, ord("."): 4, ord(" "): 5,
         0x416: 1, 0x8721: 2, 0x1F56F: 3}


def cmap4(chars):
    bmp = sorted(c for c in chars if c <= 0xFFFF)
    segments = [(c, c, (chars[c] - c) & 0xFFFF) for c in bmp] + [(0xFFFF, 0xFFFF, 1)]
    n = len(segments)
    search = 2 * (1 << (n.bit_length() - 1))
    selector = (n.bit_length() - 1)
    body = struct.pack(">HHHH", 2 * n, search, selector, 2 * n - search)
    body += b"".join(struct.pack(">H", s[1]) for s in segments) + b"\0\0"
    body += b"".join(struct.pack(">H", s[0]) for s in segments)
    body += b"".join(struct.pack(">H", s[2]) for s in segments)
    body += b"\0\0" * n  # no glyph arrays
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def cmap4_ranges(chars):
    """Format 4 with its Latin-1 glyphs in a glyph array, reached through idRangeOffset."""
    bmp = sorted(c for c in chars if c <= 0xFF)
    first, last = bmp[0], bmp[-1]
    n = 2
    search, selector = 4, 1
    head = struct.pack(">HHHH", 2 * n, search, selector, 2 * n - search)
    ends = struct.pack(">HH", last, 0xFFFF) + b"\0\0"
    starts = struct.pack(">HH", first, 0xFFFF)
    deltas = struct.pack(">HH", 0, 1)
    # The first segment's array starts right after the idRangeOffset array: 4 bytes on.
    ranges = struct.pack(">HH", 4, 0)
    array = b"".join(struct.pack(">H", chars.get(c, 0)) for c in range(first, last + 1))
    body = head + ends + starts + deltas + ranges + array
    return struct.pack(">HHH", 4, 6 + len(body), 0) + body


def cmap12(chars):
    groups = [(c, c, g) for c, g in sorted(chars.items())]
    body = struct.pack(">I", len(groups)) + b"".join(struct.pack(">III", *g) for g in groups)
    return struct.pack(">HHII", 12, 0, 16 + 12 * len(groups), 0) + body


def cmap(subtable, platform=3, encoding=1):
    return struct.pack(">HHHHI", 0, 1, platform, encoding, 12) + subtable


def kern(pairs):
    body = b"".join(struct.pack(">HHh", a, b, v) for a, b, v in sorted(pairs))
    n = len(pairs)
    sub = struct.pack(">HHHHHHH", 0, 14 + len(body), 1, n, 6, 0, 0) + body
    return struct.pack(">HH", 0, 1) + sub


def gpos(first, second, advance):
    """One pair-adjustment lookup with a format 1 subtable (a pair) and a format 2 one (classes)."""
    coverage = struct.pack(">HHH", 1, 1, first)
    pair_set = struct.pack(">HHh", 1, second, advance)
    fmt1 = struct.pack(">HHHHHH", 1, 12, 4, 0, 1, 12 + len(coverage))
    fmt1 += coverage + pair_set
    class_def1 = struct.pack(">HHHH", 1, first, 1, 1)
    class_def2 = struct.pack(">HHHH", 1, second, 1, 1)
    records = struct.pack(">hhhh", 0, 0, 0, advance // 2)  # 2 x 2 classes
    head2 = 16
    cov2_at = head2 + len(records)
    cd1_at = cov2_at + len(coverage)
    cd2_at = cd1_at + len(class_def1)
    fmt2 = struct.pack(">HHHHHHHH", 2, cov2_at, 4, 0, cd1_at, cd2_at, 2, 2) + records + coverage + class_def1 + class_def2
    lookup_head = 6 + 2 * 2
    lookup = struct.pack(">HHHHH", 2, 0, 2, lookup_head, lookup_head + len(fmt1)) + fmt1 + fmt2
    lookup_list = struct.pack(">HH", 1, 4) + lookup
    empty_list = struct.pack(">H", 0)
    return struct.pack(">HHHHH", 1, 0, 10, 12, 14) + empty_list + empty_list + lookup_list


def font(cmap_table, extra=None, outlines=None):
    outlines = glyphs() if outlines is None else outlines
    glyf, loca = b"", []
    for g in outlines:
        loca.append(len(glyf))
        glyf += g + b"\0" * (len(g) % 2)
    loca.append(len(glyf))
    n = len(outlines)
    tables = {
        "cmap": cmap_table,
        "glyf": glyf,
        "head": struct.pack(">IIIIHHqqhhhhHHhhh", 0x00010000, 0x00010000, 0, 0x5F0F3CF5, 0, UNITS, 0, 0,
                            0, -200, 600, 800, 0, 8, 2, 1, 0),
        "hhea": struct.pack(">IhhhHhhhhhhhhhhhH", 0x00010000, 800, -200, 0, 600, 0, 0, 600, 1, 0, 0,
                            0, 0, 0, 0, 0, n - 1),
        "hmtx": b"".join(struct.pack(">Hh", 600, 50) for _ in range(n - 1)) + struct.pack(">h", 50),
        "loca": b"".join(struct.pack(">I", o) for o in loca),
        "maxp": struct.pack(">IH", 0x00005000, n),
    }
    tables.update(extra or {})
    return sfnt(tables)


def sfnt(tables, base=0):
    tags = sorted(tables)
    n = len(tags)
    head = struct.pack(">IHHHH", 0x00010000, n, 16 * (1 << (n.bit_length() - 1)), n.bit_length() - 1,
                       16 * n - 16 * (1 << (n.bit_length() - 1)))
    at = base + 12 + 16 * n
    directory, data = b"", b""
    for t in tags:
        body = tables[t]
        directory += t.encode() + struct.pack(">III", 0, at + len(data), len(body))
        data += body + b"\0" * (-len(body) % 4)
    return head + directory + data


def collection(face):
    """A collection of one font: its tables' offsets are from the start of the file."""
    return b"ttcf" + struct.pack(">IiI", 0x00010000, 1, 16) + relocated(face, 16)


def relocated(face, by):
    n = struct.unpack(">H", face[4:6])[0]
    out = bytearray(face)
    for i in range(n):
        at = 12 + 16 * i + 8
        out[at:at + 4] = struct.pack(">I", struct.unpack(">I", face[at:at + 4])[0] + by)
    return bytes(out)


def every_offset(face, value):
    n = struct.unpack(">H", face[4:6])[0]
    out = bytearray(face)
    for i in range(n):
        at = 12 + 16 * i + 8
        out[at:at + 4] = struct.pack(">I", value)
    return bytes(out)


def main():
    OUT.mkdir(parents=True, exist_ok=True)
    for old in OUT.glob("seed-*"):
        old.unlink()
    pairs = [(1, 1, -80), (1, 2, -40), (2, 1, -30)]
    plain = font(cmap(cmap4(CHARS)), {"kern": kern(pairs)})
    seeds = {
        "format4-kern.ttf": plain,
        "format4-ranges.ttf": font(cmap(cmap4_ranges(CHARS), 0, 3)),
        "format12-gpos.ttf": font(cmap(cmap12(CHARS), 3, 10), {"GPOS": gpos(1, 2, -60)}),
        "kern-and-gpos.ttf": font(cmap(cmap4(CHARS)), {"kern": kern(pairs), "GPOS": gpos(1, 1, -90)}),
        "collection.ttc": collection(font(cmap(cmap12(CHARS), 0, 4))),
        # Damaged as the game met them: a file cut short, and a directory pointing off the end.
        "cut.ttf": plain[: len(plain) // 2],
        "offsets-ffffff00.ttf": every_offset(plain, 0xFFFFFF00),
        # A glyph made of itself.
        "composite-loop.ttf": font(cmap(cmap4(CHARS)), outlines=glyphs()[:3] + [composite([(3, 0, 0, None)])]
                                   + glyphs()[4:]),
    }
    for name, data in seeds.items():
        (OUT / ("seed-" + name)).write_bytes(data)
    words = ["cmap", "glyf", "loca", "head", "hhea", "hmtx", "maxp", "kern", "GPOS", "ttcf", "OTTO", "true"]
    lines = ["# Table tags and versions of TrueType fonts."]
    lines += [f'f{i}="{w}"' for i, w in enumerate(words)]
    lines += ['v1="\\x00\\x01\\x00\\x00"', 'v2="\\xff\\xff\\xff\\x00"', 'v3="\\x00\\x00"', 'v4="\\xff\\xff"']
    (ROOT / "fuzz" / "font.dict").write_text("\n".join(lines) + "\n", encoding="utf-8")
    print(f"{len(seeds)} font seeds under {OUT}")


if __name__ == "__main__":
    main()
