#include "engine/reflect/json_read.h"

#include <simdjson.h>

#include <cstring>
#include <fstream>

namespace engine {

namespace {

namespace dom = simdjson::dom;

// simdjson reads "-0" as the integer 0 and cannot say it was written signed, where nlohmann
// makes it a signed integer: a text with one is left to nlohmann. A "-0" that only looks like a
// value (in a string, after ": ") just costs the quick path.
bool has_minus_zero_integer(std::string_view text) {
    for (std::size_t at = text.find("-0"); at != std::string_view::npos; at = text.find("-0", at + 2)) {
        std::size_t before = at;
        while (before > 0 && (text[before - 1] == ' ' || text[before - 1] == '\t' || text[before - 1] == '\n' ||
                              text[before - 1] == '\r'))
            --before;
        if (before > 0 && text[before - 1] != ':' && text[before - 1] != '[' && text[before - 1] != ',') continue;
        char next = at + 2 < text.size() ? text[at + 2] : ' ';
        if (next != '.' && next != 'e' && next != 'E') return true;
    }
    return false;
}

// The element as nlohmann's parser builds it: non-negative integers unsigned, negative ones
// signed, the rest doubles; of a duplicated key the last value.
void convert(dom::element e, Json& out) {
    switch (e.type()) {
        case dom::element_type::OBJECT: {
            out = Json(Json::value_t::object);
            auto& object = out.get_ref<Json::object_t&>();
            for (dom::key_value_pair field : dom::object(e)) {
                Json& slot = object[std::string(field.key)];
                convert(field.value, slot);
            }
            return;
        }
        case dom::element_type::ARRAY: {
            out = Json(Json::value_t::array);
            auto& array = out.get_ref<Json::array_t&>();
            dom::array items(e);
            array.reserve(items.size());
            for (dom::element item : items) convert(item, array.emplace_back());
            return;
        }
        case dom::element_type::STRING: out = std::string(std::string_view(e)); return;
        case dom::element_type::INT64: {
            std::int64_t v = std::int64_t(e);
            if (v >= 0) out = static_cast<std::uint64_t>(v);
            else out = v;
            return;
        }
        case dom::element_type::UINT64: out = std::uint64_t(e); return;
        case dom::element_type::DOUBLE: out = double(e); return;
        case dom::element_type::BOOL: out = bool(e); return;
        case dom::element_type::NULL_VALUE: out = nullptr; return;
    }
}

}  // namespace

bool read_json_fast(std::string_view text, Json& out) {
    if (has_minus_zero_integer(text)) return false;
    dom::parser parser;
    dom::element root;
    if (parser.parse(text.data(), text.size()).get(root) != simdjson::SUCCESS) return false;
    convert(root, out);
    return true;
}

struct JsonReading::Fast {
    dom::parser parser;
    dom::element root;
};

JsonReading::JsonReading() = default;
JsonReading::~JsonReading() = default;

bool JsonReading::parse(std::string_view text) {
    if (!has_minus_zero_integer(text)) {
        auto fast = std::make_unique<Fast>();
        if (fast->parser.parse(text.data(), text.size()).get(fast->root) == simdjson::SUCCESS) {
            fast_ = std::move(fast);
            return true;
        }
    }
    slow_ = Json::parse(text.begin(), text.end(), nullptr, false);
    return !slow_.is_discarded();
}

Json JsonReading::build() {
    Json doc;
    if (fast_) {
        convert(fast_->root, doc);
        fast_.reset();
    } else {
        doc = std::move(slow_);
        slow_ = Json();
    }
    return doc;
}

Json read_json(std::string_view text) {
    Json doc;
    if (read_json_fast(text, doc)) return doc;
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
