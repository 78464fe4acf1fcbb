#pragma once
// Reading data files: the same documents nlohmann's parser makes, parsed by simdjson, which is
// several times faster on the big scene files.
#include "engine/reflect/codec.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Parses `text` into `out` as Json::parse would (the same values and number kinds, the last of a
// duplicated key kept). False when simdjson does not take the text (errors, a byte-order mark,
// numbers beyond 64 bits or a double's range, very deep nesting, a "-0" integer ...): the caller
// then asks Json::parse, which has the last word on those.
bool read_json_fast(std::string_view text, Json& out);

// Json::parse(text, nullptr, false): the document, or a discarded value when the text is not JSON.
Json read_json(std::string_view text);

// The whole file in one read; false when it cannot be opened.
bool read_text_file(const std::filesystem::path& p, std::string& out);

}  // namespace engine
