/*
 * Walks UTF-8 text one code point at a time, with width_at deciding how many bytes each step
 * takes. length, substr, prefix and decode all advance by it, so they agree on positions even in
 * malformed text, where each bad byte is a step of its own. shorten counts bytes instead and only
 * looks for a lead byte to cut at, while encode turns a single code point back into bytes.
 */
#include "engine/core/utf8.h"

namespace engine::utf8 {
namespace {
// Bytes of the code point starting at s[i] (1 for a malformed lead or truncated sequence).
std::size_t width_at(std::string_view s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 1;
    // Checked before the continuation bytes are read, so the loop below stays inside s.
    if (i + n > s.size()) return 1;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}
}  // namespace

std::size_t length(std::string_view s) {
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); i += width_at(s, i)) ++n;
    return n;
}

std::string substr(std::string_view s, std::size_t start, std::size_t n) {
    std::size_t i = 0, cp = 0;
    while (i < s.size() && cp < start) {
        i += width_at(s, i);
        ++cp;
    }
    // A start past the end leaves from at s.size(), giving an empty string. With n as npos the
    // second loop stops only at the end of s.
    std::size_t from = i;
    cp = 0;
    while (i < s.size() && cp < n) {
        i += width_at(s, i);
        ++cp;
    }
    return std::string(s.substr(from, i - from));
}

std::string prefix(std::string_view s, std::size_t n) { return substr(s, 0, n); }

std::string shorten(std::string_view s, std::size_t max_bytes) {
    if (s.size() <= max_bytes) return std::string(s);
    // s[n] is the first byte dropped, readable because s is longer than max_bytes. If it is a
    // continuation byte the cut would split a code point, so n backs up to the lead: bytes 61 C3
    // A9 with a limit of 2 give "a...". The dots come on top of max_bytes.
    std::size_t n = max_bytes;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return std::string(s.substr(0, n)) + "...";
}

std::vector<char32_t> decode(std::string_view s) {
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        std::size_t w = width_at(s, i);
        unsigned char c = static_cast<unsigned char>(s[i]);
        char32_t cp;
        if (w == 1) cp = c < 0x80 ? c : 0xFFFD;
        else {
            // The mask keeps the lead's payload bits: for E2 82 AC, w is 3, the mask 0x0F, and the
            // result 0x20AC.
            cp = c & (0xFF >> (w + 1));
            for (std::size_t k = 1; k < w; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        }
        out.push_back(cp);
        i += w;
    }
    return out;
}

std::string encode(char32_t cp) {
    std::string r;
    if (cp < 0x80) r += static_cast<char>(cp);
    else if (cp < 0x800) {
        r += static_cast<char>(0xC0 | (cp >> 6));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        r += static_cast<char>(0xE0 | (cp >> 12));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        r += static_cast<char>(0xF0 | (cp >> 18));
        r += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        r += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        r += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return r;
}

}  // namespace engine::utf8
