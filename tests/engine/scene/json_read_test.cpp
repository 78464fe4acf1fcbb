// The simdjson reader against nlohmann's parser: on everything it takes, the very same document
// (kinds of numbers, bits of doubles, key order), and nothing nlohmann refuses.
#include "engine/reflect/json_read.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace engine;

namespace {

// Equal as documents are equal to a reader of them: == would take 1 for 1.0 and -0.0 for 0.0.
bool same(const Json& a, const Json& b, std::string& why, const std::string& at = "$") {
    if (a.type() != b.type()) {
        why = at + ": kinds differ (" + std::string(a.type_name()) + " / " + b.type_name() + ")";
        return false;
    }
    switch (a.type()) {
        case Json::value_t::object: {
            if (a.size() != b.size()) return why = at + ": sizes differ", false;
            for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
                if (i.key() != j.key()) return why = at + ": keys differ", false;
                if (!same(i.value(), j.value(), why, at + "." + i.key())) return false;
            }
            return true;
        }
        case Json::value_t::array: {
            if (a.size() != b.size()) return why = at + ": sizes differ", false;
            for (std::size_t i = 0; i < a.size(); ++i)
                if (!same(a[i], b[i], why, at + "[" + std::to_string(i) + "]")) return false;
            return true;
        }
        case Json::value_t::number_float: {
            double x = a.get<double>(), y = b.get<double>();
            if (std::memcmp(&x, &y, sizeof x) != 0) return why = at + ": doubles differ", false;
            return true;
        }
        default:
            if (a != b) return why = at + ": values differ", false;
            return true;
    }
}

// Levels of arrays and objects, counted on the document: a scalar 0, [] 1.
int depth_of(const Json& j) {
    if (!j.is_structured()) return 0;
    int most = 0;
    for (const Json& e : j) most = std::max(most, depth_of(e));
    return most + 1;
}

// The same counted on the text of a JSON document: brackets outside strings, so also in the
// values of a duplicated key that the document drops.
int text_depth(const std::string& text) {
    int depth = 0, most = 0;
    bool in_string = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (in_string) {
            if (c == '\\') ++i;
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
        } else if (c == '[' || c == '{') {
            most = std::max(most, ++depth);
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return most;
}

// What the reader must do with `text`: take it exactly as nlohmann does, or leave it to nlohmann.
// Returns whether it took the text itself.
bool check(const std::string& text, const std::string& label) {
    Json expected = Json::parse(text, nullptr, false);
    Json got;
    bool took = read_json_fast(text, got);
    if (expected.is_discarded()) {
        EXPECT_FALSE(took) << label << ": took text nlohmann refuses";
    } else if (took) {
        std::string why;
        EXPECT_TRUE(same(got, expected, why)) << label << ": " << why;
    }
    // With the fallback, the answer is always nlohmann's.
    Json full = read_json(text);
    EXPECT_EQ(full.is_discarded(), expected.is_discarded()) << label;
    if (!expected.is_discarded()) {
        std::string why;
        EXPECT_TRUE(same(full, expected, why)) << label << ": " << why;
    }
    // In two steps, the document built on another thread once the text is gone: the same.
    {
        JsonReading reading;
        std::string copy = text;
        copy.reserve(copy.size() + 64);  // parsed where it is
        bool json = reading.parse(copy);
        copy.assign(copy.size(), ' ');
        EXPECT_EQ(json, !expected.is_discarded()) << label;
        // Counted when the reader takes the text itself, else unknown. Never below the document's
        // own depth: loads skip the depth checks on it.
        if (json) {
            EXPECT_EQ(reading.depth(), took ? text_depth(text) : -1) << label;
            if (took) {
                EXPECT_GE(reading.depth(), depth_of(expected)) << label;
            }
        }
        if (json) {
            Json built;
            std::thread([&] { built = reading.build(); }).join();
            std::string why;
            EXPECT_TRUE(same(built, expected, why)) << label << " (in two steps): " << why;
        }
    }
    // Built in pieces on a few threads, cut as fine as it goes (grain 1) or as a load cuts it: the
    // same document. One left untaken goes away without waiting for a document nobody wants.
    for (unsigned threads : {0u, 1u, 3u}) {
        for (std::size_t grain : {std::size_t(1), std::size_t(0)}) {
            JsonReading reading;
            if (!reading.parse(text)) continue;
            reading.start_build(threads, grain);
            Json built = reading.take();
            std::string why;
            EXPECT_TRUE(same(built, expected, why))
                << label << " (" << threads << " threads, grain " << grain << "): " << why;
        }
    }
    {
        JsonReading reading;
        if (reading.parse(text)) reading.start_build(2, 1);
    }
    return took;
}

struct Case {
    const char* name;
    std::string text;
    bool quick;  // the reader takes it itself (false: nlohmann's parser answers)
};

std::string nested(int depth) { return std::string(depth, '[') + "1" + std::string(depth, ']'); }

}  // namespace

TEST(JsonRead, TrickyTextsReadAsNlohmannReadsThem) {
    const std::vector<Case> cases = {
        {"object", R"({"b": 1, "a": [true, false, null], "c": {"d": "e"}})", true},
        {"duplicate key, last wins", R"({"a": 1, "a": 2})", true},
        {"duplicate key, other kind", R"({"a": {"x": 1}, "b": 0, "a": [2]})", true},
        {"duplicate key deep inside", R"({"o": [{"k": [1, 2], "j": 0, "k": {"z": [3]}}, [4, [5]], {}]})", true},
        {"empty containers", R"({"o": {}, "a": [], "s": ""})", true},
        {"all the spaces", " \t\r\n{ \"a\" \t:\r\n[ 1 ,\n2 ] }\n ", true},
        {"top-level scalar", R"("just a string")", true},
        {"top-level number", "42", true},
        {"top-level null", " null ", true},
        {"zero", "[0]", true},
        {"minus zero integer", "[-0]", false},
        {"minus zero integer as a value", R"({"a": -0})", false},
        {"minus zero in strings", R"({"sensor-0": "a-0", "b": "x -0"})", true},
        {"minus zero fraction and exponent", "[-0.5, -0e1, -0E-2]", true},
        {"minus zero float", "[-0.0]", true},
        {"fraction", "[0.1, 27.700000000000003, 455.0, -8.8]", true},
        {"exponents", "[1e5, 1E+5, 1e-5, 2.5E-3, 1.0e+0, 0e0]", true},
        {"smallest normal and subnormal", "[2.2250738585072014e-308, 4.9e-324]", true},
        {"largest double", "[1.7976931348623157e308]", true},
        {"long mantissa", "[3.14159265358979323846264338327950288]", true},
        {"biggest unsigned", "[18446744073709551615]", true},
        {"smallest signed", "[-9223372036854775808]", true},
        {"unsigned beyond 64 bits", "[18446744073709551616]", false},
        {"signed beyond 64 bits", "[-9223372036854775809]", false},
        {"huge integer", "[123456789012345678901234567890]", false},
        {"overflow", "[1e400]", false},
        {"underflow", "[1e-400, -1e-400]", true},
        {"leading zero", "[01]", false},
        {"point without digits", "[1.]", false},
        {"leading point", "[.5]", false},
        {"lone minus", "[-]", false},
        {"plus sign", "[+1]", false},
        {"empty exponent", "[1.5e]", false},
        {"double minus", "[--1]", false},
        {"hex", "[0x10]", false},
        {"infinity word", "[Infinity]", false},
        {"escapes", R"(["\"\\\/\b\f\n\r\t"])", true},
        {"unicode escapes", R"(["\u00e9\u00E9 \u20ac \u0041"])", true},
        {"escaped nul", R"(["a\u0000b"])", true},
        {"surrogate pair", R"(["\ud83d\ude00"])", true},
        {"high surrogate alone", R"(["\ud83d"])", false},
        {"high surrogate then text", R"(["\ud83dxyz"])", false},
        {"high surrogate then non-low", R"(["\ud83d\u0041"])", false},
        {"low surrogate alone", R"(["\ude00"])", false},
        {"bad hex", R"(["\uZZZZ"])", false},
        {"short hex", R"(["\u12"])", false},
        {"unknown escape", R"(["\x41"])", false},
        {"raw UTF-8", "[\"ni\xC3\xB1o \xE2\x82\xAC \xF0\x9F\x98\x80\"]", true},
        {"bad continuation", "[\"\xC3\x28\"]", false},
        {"overlong two bytes", "[\"\xC0\x80\"]", false},
        {"overlong three bytes", "[\"\xE0\x80\x80\"]", false},
        {"encoded surrogate", "[\"\xED\xA0\x80\"]", false},
        {"above U+10FFFF", "[\"\xF4\x90\x80\x80\"]", false},
        {"cut sequence", "[\"\xE2\x82\"]", false},
        {"lone continuation", "[\"\x80\"]", false},
        {"control character", "[\"a\x01z\"]", false},
        {"raw tab", "[\"a\tz\"]", false},
        {"delete character", "[\"a\x7Fz\"]", true},
        {"unterminated string", R"(["abc)", false},
        {"empty text", "", false},
        {"only space", "  \n", false},
        {"trailing comma in array", "[1,]", false},
        {"trailing comma in object", R"({"a": 1,})", false},
        {"missing value", R"({"a"})", false},
        {"missing comma", "[1 2]", false},
        {"key not a string", "{1: 2}", false},
        {"text after the document", R"({"a": 1} x)", false},
        {"two documents", "true false", false},
        {"cut literal", "[nul]", false},
        {"capital literal", "[True]", false},
        {"form feed is no space", "[1,\f2]", false},
        {"comment", "[1] // no", false},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", false},
        {"nul byte after", std::string("[1]\0", 4), false},
        {"deep but within reach", nested(1000), true},
        {"deeper than the reader goes", nested(1100), false},
    };
    for (const Case& c : cases) {
        bool took = check(c.text, c.name);
        EXPECT_EQ(took, c.quick) << c.name;
    }
}

// Every data file of the game and every fuzz input of the readers that use it.
TEST(JsonRead, DataFilesAndFuzzInputsReadAsNlohmannReadsThem) {
    const char* env = std::getenv("CANDLELIGHT_ASSETS");
    ASSERT_NE(env, nullptr);
    std::filesystem::path assets(env);
    std::vector<std::filesystem::path> dirs = {assets, assets.parent_path() / "fuzz" / "corpus" / "scene",
                                               assets.parent_path() / "fuzz" / "corpus" / "animator",
                                               assets.parent_path() / "fuzz" / "corpus" / "settings"};
    int files = 0, taken = 0;
    for (const auto& dir : dirs) {
        ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
        for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
            if (!e.is_regular_file()) continue;
            if (dir == assets && e.path().extension() != ".json") continue;
            std::string text;
            ASSERT_TRUE(read_text_file(e.path(), text)) << e.path();
            std::ifstream in(e.path(), std::ios::binary);
            std::ostringstream ss;
            ss << in.rdbuf();
            ASSERT_EQ(text, ss.str()) << e.path();
            ++files;
            if (check(text, e.path().string())) ++taken;
            // Every scene and controller the game ships is plain JSON the reader takes itself.
            Json doc;
            if (dir == assets) {
                EXPECT_TRUE(read_json_fast(text, doc)) << e.path();
            }
        }
    }
    EXPECT_GT(files, 500);
    EXPECT_GT(taken, 100);
}

TEST(JsonRead, MissingFileIsNotRead) {
    std::string text = "kept";
    EXPECT_FALSE(read_text_file("/nonexistent/candlelight/none.json", text));
}

// How deep a value nests, counted without walking past the limit: exactly at it, one past it,
// past it only in a later branch, and far past it.
TEST(JsonRead, DepthLimitCountsEveryLevel) {
    auto chain = [](int levels, bool objects) {
        std::string open, close;
        for (int i = 0; i < levels; ++i) {
            open += objects ? "{\"k\": " : "[";
            close += objects ? "}" : "]";
        }
        return open + "1" + close;
    };
    struct Case {
        std::string text;
        int limit;
        bool deeper;
    } cases[] = {
        {"1", 0, false},
        {"[]", 1, false},
        {"[]", 0, true},
        {chain(64, false), 64, false},
        {chain(65, false), 64, true},
        {chain(64, true), 64, false},
        {chain(65, true), 64, true},
        {"[1, 2, [3], " + chain(10, false) + ", {\"a\": " + chain(62, false) + "}]", 64, false},
        {"[1, 2, [3], " + chain(10, false) + ", {\"a\": " + chain(63, false) + "}]", 64, true},
        {chain(100000, false), 64, true},
    };
    for (const Case& c : cases) {
        Json j = read_json(c.text);
        ASSERT_FALSE(j.is_discarded()) << c.text.substr(0, 40);
        EXPECT_EQ(json_deeper_than(j, c.limit), c.deeper) << c.text.substr(0, 40) << " limit " << c.limit;
        // The depth a parse counts says the same: a load trusts it in place of the walk.
        JsonReading reading;
        ASSERT_TRUE(reading.parse(c.text));
        if (reading.depth() >= 0) {
            EXPECT_EQ(reading.depth() > c.limit, c.deeper) << c.text.substr(0, 40) << " limit " << c.limit;
        }
    }
}
