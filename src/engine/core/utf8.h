#pragma once
// UTF-8 text counted and cut by code point (typewriters, labels).
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine::utf8 {

// Code points in s; a malformed byte counts as one.
std::size_t length(std::string_view s);
// The first n code points of s.
std::string prefix(std::string_view s, std::size_t n);
// Code points [start, start + n).
std::string substr(std::string_view s, std::size_t start, std::size_t n = std::string::npos);
// s whole when it has at most max_bytes bytes; else its first bytes up to that many, cut between
// code points, and "..." (log lines that quote what they were given).
std::string shorten(std::string_view s, std::size_t max_bytes);
// Decoded code points (malformed bytes become U+FFFD).
std::vector<char32_t> decode(std::string_view s);
std::string encode(char32_t cp);

}  // namespace engine::utf8
