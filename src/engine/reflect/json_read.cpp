#include "engine/reflect/json_read.h"

#include "engine/core/utf8.h"

#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <fstream>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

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

// A tape slot or so a value, counted no further than `limit`: an array knows its slots, an
// object is the sum of its values.
std::size_t weight(dom::element e, std::size_t limit) {
    switch (e.type()) {
        case dom::element_type::ARRAY: return dom::array(e).number_of_slots();
        case dom::element_type::OBJECT: {
            std::size_t w = 2;
            for (dom::key_value_pair field : dom::object(e)) {
                w += 1 + weight(field.value, limit - std::min(w, limit));
                if (w > limit) break;
            }
            return w;
        }
        default: return 1;
    }
}

// The values to convert and where each goes; a piece is a run of them about `grain` heavy.
struct Item {
    dom::element e;
    Json* out;
};
struct Plan {
    std::size_t grain;
    std::vector<Item> items;
    std::vector<std::size_t> ends;  // where each piece ends in items
    std::size_t open = 0;           // the weight of the piece being filled

    void add(dom::element e, Json& out, std::size_t w) {
        items.push_back({e, &out});
        open += w;
        if (open >= grain) close();
    }
    void close() {
        if (ends.empty() ? !items.empty() : ends.back() != items.size()) ends.push_back(items.size());
        open = 0;
    }
    // Containers heavier than a piece are made here, empty, their values left in place as nulls
    // for the pieces; an object naming a key twice is one piece (convert keeps the last value).
    void lay_out(dom::element e, Json& out) {
        std::size_t w = weight(e, grain);
        dom::element_type type = e.type();
        if (w < grain || (type != dom::element_type::ARRAY && type != dom::element_type::OBJECT))
            return add(e, out, w);
        if (type == dom::element_type::ARRAY) {
            dom::array items_in(e);
            std::size_t n = items_in.size();
            if (n >= 0xFFFFFF) return add(e, out, w);  // the count saturates there
            out = Json(Json::value_t::array);
            auto& array = out.get_ref<Json::array_t&>();
            array.resize(n);
            std::size_t i = 0;
            for (dom::element item : items_in) lay_out(item, array[i++]);
            return;
        }
        out = Json(Json::value_t::object);
        auto& object = out.get_ref<Json::object_t&>();
        std::vector<Json*> slots;
        for (dom::key_value_pair field : dom::object(e)) {
            auto [it, fresh] = object.try_emplace(std::string(field.key));
            if (!fresh) {
                out = Json();
                return add(e, out, w);
            }
            slots.push_back(&it->second);
        }
        std::size_t i = 0;
        for (dom::key_value_pair field : dom::object(e)) lay_out(field.value, *slots[i++]);
    }
};

// How deep arrays and objects nest, read off the tape in one pass: a word a value (numbers take
// two), brackets marking the levels.
int tape_depth(const dom::document& doc) {
    const std::uint64_t* tape = doc.tape.get();
    std::size_t end = static_cast<std::size_t>(tape[0] & simdjson::internal::JSON_VALUE_MASK);  // the closing root
    int depth = 0, most = 0;
    for (std::size_t i = 1; i < end; ++i) {
        switch (static_cast<char>(tape[i] >> 56)) {
            case '[':
            case '{':
                most = std::max(most, ++depth);
                break;
            case ']':
            case '}': --depth; break;
            case 'l':
            case 'u':
            case 'd': ++i; break;
            default: break;
        }
    }
    return most;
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

// The pieces are taken in turn by whichever thread is free. Whoever comes first lays the document
// out, a thread of the build or the one that asks for the document: a thread may be slow to get
// going, and the asking one converts what is still left.
struct JsonReading::Split {
    dom::element root;
    Json doc;
    Plan plan;
    std::atomic<bool> claimed{false};  // someone lays the document out
    std::atomic<bool> laid{false};     // the plan is ready to be read
    std::atomic<bool> failed{false};
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> threads;
    std::mutex error_mutex;
    std::exception_ptr error;

    void fail() noexcept {
        std::lock_guard lock(error_mutex);
        if (!error) error = std::current_exception();
        failed.store(true, std::memory_order_relaxed);
    }
    void work() noexcept {
        if (!claimed.exchange(true, std::memory_order_acq_rel)) {
            try {
                plan.lay_out(root, doc);
                plan.close();
            } catch (...) {
                fail();
            }
            laid.store(true, std::memory_order_release);
            laid.notify_all();
        } else {
            laid.wait(false, std::memory_order_acquire);
        }
        while (!failed.load(std::memory_order_relaxed)) {
            std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
            if (k >= plan.ends.size()) return;
            try {
                for (std::size_t i = k ? plan.ends[k - 1] : 0; i < plan.ends[k]; ++i)
                    convert(plan.items[i].e, *plan.items[i].out);
            } catch (...) {
                fail();
            }
        }
    }
    void finish() noexcept {
        work();
        for (std::thread& t : threads) t.join();
        threads.clear();
    }
    // Left untaken (the load went away): what is under way stops, and nothing more starts.
    ~Split() {
        failed.store(true, std::memory_order_relaxed);
        if (!claimed.exchange(true, std::memory_order_acq_rel)) {
            laid.store(true, std::memory_order_release);
            laid.notify_all();
        }
        for (std::thread& t : threads) t.join();
    }
};

JsonReading::JsonReading() = default;
JsonReading::~JsonReading() { split_.reset(); }

bool JsonReading::parse(std::string_view text) { return parse(text, false); }

// A string with room for simdjson's padding behind it is parsed where it is, not copied first.
bool JsonReading::parse(const std::string& text) {
    return parse(text, text.capacity() - text.size() >= simdjson::SIMDJSON_PADDING);
}

bool JsonReading::parse(std::string_view text, bool padded) {
    if (!has_minus_zero_integer(text)) {
        auto fast = std::make_unique<Fast>();
        if (fast->parser.parse(text.data(), text.size(), !padded).get(fast->root) == simdjson::SUCCESS) {
            depth_ = -2;
            fast_ = std::move(fast);
            return true;
        }
    }
    depth_ = -1;
    error_.clear();
    slow_ = Json::parse(text.begin(), text.end(), nullptr, false);
    if (slow_.is_discarded()) error_ = json_error(text);
    return !slow_.is_discarded();
}

int JsonReading::depth() {
    if (depth_ == -2 && fast_) depth_ = tape_depth(fast_->parser.doc);
    return depth_ == -2 ? -1 : depth_;  // asked too late: not known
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

void JsonReading::start_build(unsigned threads, std::size_t grain) {
    if (!fast_ || split_) return;
    auto split = std::make_unique<Split>();
    split->root = fast_->root;
    std::size_t total = weight(fast_->root, std::numeric_limits<std::size_t>::max());
    // A thread for every few thousand slots at most: a small document is no work to share.
    threads = static_cast<unsigned>(std::min<std::size_t>(threads, total / 4096 + 1));
    // Many small pieces: a thread late to start, or a big piece taken last, keeps no one waiting long.
    if (grain == 0) grain = std::max<std::size_t>(total / (16 * std::max(threads, 1u)), 64);
    split->plan.grain = grain;
    Split* s = split.get();
    try {
        split->threads.reserve(threads);
        for (unsigned t = 0; t < threads; ++t) split->threads.emplace_back([s] { s->work(); });
    } catch (...) {
        // Fewer threads, or none: take() does what they leave.
    }
    split_ = std::move(split);
}

Json JsonReading::take() {
    if (!split_) return build();
    split_->finish();
    std::exception_ptr error = split_->error;
    Json doc = std::move(split_->doc);
    split_.reset();
    fast_.reset();
    if (error) std::rethrow_exception(error);
    return doc;
}

Json read_json(std::string_view text, std::string* error) {
    Json doc;
    if (read_json_fast(text, doc)) return doc;
    doc = Json::parse(text.begin(), text.end(), nullptr, false);
    if (error) *error = doc.is_discarded() ? json_error(text) : std::string();
    return doc;
}

std::string json_error(std::string_view text) {
    std::string why;
    try {
        Json parsed = Json::parse(text.begin(), text.end());
        return why;
    } catch (const Json::exception& e) {
        why = e.what();
    }
    // "[json.exception.parse_error.101] parse error at line 1, column 2: ..." without its tag.
    if (!why.empty() && why.front() == '[')
        if (auto close = why.find("] "); close != std::string::npos) why.erase(0, close + 2);
    return utf8::shorten(why, 200);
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
    if (auto size = std::filesystem::file_size(p, ec); !ec) {
        want = static_cast<std::size_t>(size) + 1;
        out.reserve(want + simdjson::SIMDJSON_PADDING);  // room for a parse in place
    }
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
