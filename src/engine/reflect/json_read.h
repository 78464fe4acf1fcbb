#pragma once
// Reading data files: the same documents nlohmann's parser makes, parsed by simdjson, which is
// several times faster on the big scene files.
#include "engine/reflect/codec.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace engine {

// Parses `text` into `out` as Json::parse would (the same values and number kinds, the last of a
// duplicated key kept). False when simdjson does not take the text (errors, a byte-order mark,
// numbers beyond 64 bits or a double's range, very deep nesting, a "-0" integer ...): the caller
// then asks Json::parse, which has the last word on those.
bool read_json_fast(std::string_view text, Json& out);

// Json::parse(text, nullptr, false): the document, or a discarded value when the text is not JSON.
// `error`, when given, then gets why, with the line and column (see json_error).
Json read_json(std::string_view text, std::string* error = nullptr);

// Why `text` is not JSON, in nlohmann's words ("parse error at line 3, column 7: ..."), cut to a
// line's length: the token it quotes can be the rest of a big file. Empty when it is JSON.
std::string json_error(std::string_view text);

// read_json in two steps: parse() checks and indexes the text, and decides whether it is JSON;
// build() then makes the very document read_json makes, on any thread, later. The text need not
// outlive parse().
class JsonReading {
public:
    JsonReading();
    ~JsonReading();
    JsonReading(const JsonReading&) = delete;
    JsonReading& operator=(const JsonReading&) = delete;
    // False when the text is not JSON (read_json would give a discarded value); error() then says why.
    bool parse(std::string_view text);
    bool parse(const std::string& text);
    const std::string& error() const { return error_; }
    // After a parse() that returned true: the document. Once.
    Json build();
    // After a parse() that returned true, before build() or take(): how many levels arrays and
    // objects nest in the text (a scalar is 0, [] is 1), counted on simdjson's index the first time
    // it is asked (alongside a build that start_build() began, say); -1 when nlohmann parsed it.
    // The document is never deeper; it may be shallower where a duplicated key's value is dropped.
    int depth();
    // build() begun now on up to `threads` threads of their own, each converting pieces of the
    // document into their places: the very document build() makes, sooner. `grain` bounds a
    // piece (in simdjson tape slots; 0 picks one from the size of the document).
    void start_build(unsigned threads, std::size_t grain = 0);
    // The document start_build() began: the caller converts pieces still left, then waits for
    // the rest, and rethrows what a thread threw. Once.
    Json take();

private:
    bool parse(std::string_view text, bool padded);
    struct Fast;
    struct Split;
    std::unique_ptr<Fast> fast_;    // simdjson took the text
    std::unique_ptr<Split> split_;  // the build start_build() began; goes before fast_
    Json slow_;                     // else nlohmann's document
    int depth_ = -1;  // -2: not yet counted
    std::string error_;
};

// The whole file in one read; false when it cannot be opened.
bool read_text_file(const std::filesystem::path& p, std::string& out);

}  // namespace engine
