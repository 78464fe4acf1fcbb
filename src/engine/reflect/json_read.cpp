#include "engine/reflect/json_read.h"

#include <array>
#include <bit>
#include <cstring>
#include <charconv>
#include <cstdint>
#include <fstream>

namespace engine {

namespace {

// The bytes a string cannot simply copy: the quote, the backslash, control characters and UTF-8.
constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (int c = 0; c < 256; ++c) t[c] = c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
    return t;
}();

// Deeper documents go to nlohmann's parser, which keeps its own stack instead of recursing.
constexpr int kMaxDepth = 200;

class Reader {
public:
    Reader(const char* p, const char* end) : p_(p), end_(end) {}

    bool document(Json& out) {
        if (!value(out, 0)) return false;
        space();
        return p_ == end_;
    }

private:
    const char* p_;
    const char* end_;

    static bool is_space(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; }

    // Data files are indented: runs of spaces are stepped over eight bytes at a time. A local
    // pointer, stored once: the text is chars, which may alias the member.
    void space() {
        const char* p = p_;
        if (p != end_ && static_cast<unsigned char>(*p) > ' ') return;  // most calls: no space at all
        for (;;) {
            if (end_ - p >= 8) {
                std::uint64_t w;
                std::memcpy(&w, p, 8);
                std::uint64_t other = w ^ 0x2020202020202020ull;
                if (other == 0) {
                    p += 8;
                    continue;
                }
                if constexpr (std::endian::native == std::endian::little) p += std::countr_zero(other) >> 3;
            }
            if (p == end_ || !is_space(*p)) break;
            ++p;
        }
        p_ = p;
    }

    bool literal(std::string_view word) {
        if (static_cast<std::size_t>(end_ - p_) < word.size() || std::string_view(p_, word.size()) != word) return false;
        p_ += word.size();
        return true;
    }

    bool value(Json& out, int depth) {
        space();
        if (p_ == end_) return false;
        switch (*p_) {
            case '{': return object(out, depth + 1);
            case '[': return array(out, depth + 1);
            case '"':
                out = Json(Json::value_t::string);
                return string(out.get_ref<Json::string_t&>());
            case 't':
                if (!literal("true")) return false;
                out = true;
                return true;
            case 'f':
                if (!literal("false")) return false;
                out = false;
                return true;
            case 'n':
                if (!literal("null")) return false;
                out = nullptr;
                return true;
            default: return number(out);
        }
    }

    bool object(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '{'
        out = Json(Json::value_t::object);
        auto& members = out.get_ref<Json::object_t&>();
        space();
        if (p_ != end_ && *p_ == '}') {
            ++p_;
            return true;
        }
        std::string key;
        for (;;) {
            space();
            if (p_ == end_ || *p_ != '"') return false;
            key.clear();
            if (!string(key)) return false;
            space();
            if (p_ == end_ || *p_ != ':') return false;
            ++p_;
            // A repeated key reads into the slot it already has: the last value stays, as in nlohmann.
            if (!value(members[std::move(key)], depth)) return false;
            space();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != '}') return false;
            ++p_;
            return true;
        }
    }

    bool array(Json& out, int depth) {
        if (depth > kMaxDepth) return false;
        ++p_;  // '['
        out = Json(Json::value_t::array);
        auto& items = out.get_ref<Json::array_t&>();
        space();
        if (p_ != end_ && *p_ == ']') {
            ++p_;
            return true;
        }
        items.reserve(4);  // most arrays are vectors of three numbers: one allocation, not three
        for (;;) {
            items.emplace_back();
            if (!value(items.back(), depth)) return false;
            space();
            if (p_ == end_) return false;
            if (*p_ == ',') {
                ++p_;
                continue;
            }
            if (*p_ != ']') return false;
            ++p_;
            return true;
        }
    }

    static int hex(char c) {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    // Four hex digits after "\u".
    bool code_unit(unsigned& out) {
        if (end_ - p_ < 4) return false;
        out = 0;
        for (int i = 0; i < 4; ++i) {
            int h = hex(p_[i]);
            if (h < 0) return false;
            out = out * 16 + static_cast<unsigned>(h);
        }
        p_ += 4;
        return true;
    }

    static void put_utf8(std::string& s, unsigned cp) {
        if (cp < 0x80) {
            s += static_cast<char>(cp);
        } else if (cp < 0x800) {
            s += static_cast<char>(0xC0 | (cp >> 6));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            s += static_cast<char>(0xE0 | (cp >> 12));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            s += static_cast<char>(0xF0 | (cp >> 18));
            s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            s += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }

    bool escape(std::string& s) {
        ++p_;  // '\\'
        if (p_ == end_) return false;
        char c = *p_++;
        switch (c) {
            case '"': s += '"'; return true;
            case '\\': s += '\\'; return true;
            case '/': s += '/'; return true;
            case 'b': s += '\b'; return true;
            case 'f': s += '\f'; return true;
            case 'n': s += '\n'; return true;
            case 'r': s += '\r'; return true;
            case 't': s += '\t'; return true;
            case 'u': break;
            default: return false;
        }
        unsigned cp = 0;
        if (!code_unit(cp)) return false;
        if (cp >= 0xDC00 && cp <= 0xDFFF) return false;  // a low surrogate alone
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') return false;
            p_ += 2;
            if (!code_unit(low) || low < 0xDC00 || low > 0xDFFF) return false;
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        }
        put_utf8(s, cp);
        return true;
    }

    // One well-formed UTF-8 sequence starting at p_ (a byte of 0x80 or more), as nlohmann accepts them.
    bool utf8() {
        auto at = [&](int i) { return static_cast<unsigned char>(p_[i]); };
        auto in = [](unsigned char b, unsigned lo, unsigned hi) { return b >= lo && b <= hi; };
        unsigned char b = at(0);
        std::ptrdiff_t left = end_ - p_;
        int n = 0;
        unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
        if (in(b, 0xC2, 0xDF)) n = 2;
        else if (b == 0xE0) n = 3, lo = 0xA0;
        else if (in(b, 0xE1, 0xEC) || in(b, 0xEE, 0xEF)) n = 3;
        else if (b == 0xED) n = 3, hi = 0x9F;
        else if (b == 0xF0) n = 4, lo = 0x90;
        else if (in(b, 0xF1, 0xF3)) n = 4;
        else if (b == 0xF4) n = 4, hi = 0x8F;
        else return false;
        if (left < n || !in(at(1), lo, hi)) return false;
        for (int i = 2; i < n; ++i)
            if (!in(at(i), 0x80, 0xBF)) return false;
        p_ += n;
        return true;
    }

    bool string(std::string& s) {
        ++p_;  // '"'
        const char* run = p_;
        while (p_ != end_) {
            unsigned char c = static_cast<unsigned char>(*p_);
            if (!kSpecial[c]) {
                ++p_;
                continue;
            }
            if (c == '"') {
                s.append(run, static_cast<std::size_t>(p_ - run));
                ++p_;
                return true;
            }
            if (c == '\\') {
                s.append(run, static_cast<std::size_t>(p_ - run));
                if (!escape(s)) return false;
                run = p_;
            } else if (c < 0x20) {
                return false;
            } else {
                if (!utf8()) return false;
            }
        }
        return false;
    }

    static bool digit(char c) { return c >= '0' && c <= '9'; }

    // The JSON number grammar; integers as unsigned (or signed when negative) 64-bit values like
    // nlohmann's, everything else a double rounded as strtod rounds it.
    bool number(Json& out) {
        const char* start = p_;
        bool negative = *p_ == '-';
        if (negative) ++p_;
        if (p_ == end_) return false;
        if (*p_ == '0') {
            ++p_;
        } else if (digit(*p_)) {
            while (p_ != end_ && digit(*p_)) ++p_;
        } else {
            return false;
        }
        bool integer = true;
        if (p_ != end_ && *p_ == '.') {
            ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
            integer = false;
        }
        if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
            ++p_;
            if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
            if (p_ == end_ || !digit(*p_)) return false;
            while (p_ != end_ && digit(*p_)) ++p_;
            integer = false;
        }
        if (integer) {
            if (negative) {
                std::int64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec != std::errc() || r.ptr != p_) return false;  // beyond 64 bits: nlohmann's call
                out = v;
            } else {
                std::uint64_t v = 0;
                auto r = std::from_chars(start, p_, v);
                if (r.ec != std::errc() || r.ptr != p_) return false;
                out = v;
            }
            return true;
        }
        double d = 0.0;
        auto r = std::from_chars(start, p_, d);
        // Out of range either way (overflow, or underflow where strtod and from_chars part): nlohmann decides.
        if (r.ec != std::errc() || r.ptr != p_) return false;
        out = d;
        return true;
    }
};

}  // namespace

bool read_json_fast(std::string_view text, Json& out) {
    Reader r(text.data(), text.data() + text.size());
    return r.document(out);
}

Json read_json(std::string_view text) {
    Json doc;
    if (read_json_fast(text, doc)) return doc;
    doc = Json();  // whatever was half read goes before the full parse
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

bool read_text_file(const std::filesystem::path& p, std::string& out) {
    std::ifstream in(p, std::ios::binary);
    if (!in) return false;
    out.clear();
    // The size is only a guess (a file may grow, or be no regular file): read on to the end. One
    // byte more than the size lets the first read see the end.
    constexpr std::size_t chunk = 1 << 16;
    std::size_t want = chunk;
    std::error_code ec;
    if (auto size = std::filesystem::file_size(p, ec); !ec) want = static_cast<std::size_t>(size) + 1;
    for (;;) {
        std::size_t had = out.size();
        out.resize(had + want);
        in.read(out.data() + had, static_cast<std::streamsize>(want));
        out.resize(had + static_cast<std::size_t>(in.gcount()));
        if (!in) return true;
        want = chunk;
    }
}

}  // namespace engine
