/*
 * Turns animator controller JSON into a shared read-only AnimatorController, and resolves
 * parameter and state names to indices. In parse the text is read, its depth checked, the
 * parameters taken and indexed, and then the layers read in two passes, names first and contents
 * second, because transitions are stored as indices. Problems gather in one Parser along the way,
 * and finish hands out the controller only when none were found. load_file and preload share
 * parse_kept, which holds the last result for a path under a mutex. ControllerWarmup scans a
 * scene's text for controller names and preloads them in a task, so a later load of the same path
 * can skip the parse.
 */
#include "engine/anim/animator_controller.h"

#include "engine/core/log.h"

#include "engine/reflect/codec.h"
#include "engine/reflect/json_read.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <map>
#include <mutex>
#include <sstream>

namespace engine {

using Json = nlohmann::json;

// A linear search that returns the first match or -1. The first parsing pass also calls it on a
// half-filled layer to catch a state name declared twice.
int AnimLayer::find_state(std::string_view n) const {
    for (std::size_t i = 0; i < states.size(); ++i)
        if (states[i].name == n) return static_cast<int>(i);
    return -1;
}

namespace {
// Games ask for parameters by name every frame: the length and three letters pick a slot, and
// one comparison of the whole name, rarely two, settles it.
[[gnu::always_inline]] inline std::uint64_t name_hash(std::string_view n) {
    // The length takes the low bits, with the first, last and middle letters above it. "Speed"
    // gives length 5, 'S' 0x53 at bit 16, 'd' 0x64 at bit 24 and 'e' 0x65 at bit 32, so h is
    // 0x6564530005 before the multiply.
    std::uint64_t h = n.size();
    // An empty name has no letters to pick, and n.size() - 1 would wrap around, so its hash comes
    // from the length alone.
    if (!n.empty()) {
        // Going through unsigned char keeps a byte above 127 from being sign-extended over the
        // other fields.
        const auto c = [&](std::size_t i) { return static_cast<std::uint64_t>(static_cast<unsigned char>(n[i])); };
        h |= c(0) << 16 | c(n.size() - 1) << 24 | c(n.size() / 2) << 32;
    }
    // The multiply carries the letters up into the top bits, which is why callers shift right by
    // slot_shift_ instead of masking: the low bits of the product depend only on the low bits of
    // h, the length.
    return h * 0x9E3779B97F4A7C15ull;
}

}  // namespace

// Gives the index into parameters, or -1. The slot table is a shortcut only, and scan_parameters
// gives the same answer without it.
int AnimatorController::find_parameter(std::string_view n) const {
    // The table is used only while the parameter count is the one it was built for, so a parameter
    // appended later sends lookups to the scan. A rename leaves the count as it was, so it needs
    // index_parameters again.
    if (indexed_count_ == parameters.size() && !param_slots_.empty()) {
        const std::size_t mask = param_slots_.size() - 1;
        // The loop has no bound of its own. It ends because index_parameters leaves at least half
        // the slots at -1, so a probe that wraps around through the mask must meet either the name
        // or a free slot.
        for (std::size_t s = static_cast<std::size_t>(name_hash(n) >> slot_shift_);; s = (s + 1) & mask) {
            const int i = param_slots_[s];
            // Insertion would have used this free slot, so the name cannot be further along.
            if (i < 0) return -1;
            if (parameters[static_cast<std::size_t>(i)].name == n) return i;
        }
    }
    return scan_parameters(n);
}

// The plain search, used while there is no table that fits the current parameters, as during
// parsing when the list is still growing.
int AnimatorController::scan_parameters(std::string_view n) const {
    for (std::size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].name == n) return static_cast<int>(i);
    return -1;
}

// Builds an open-addressing table of parameter indices. Call it once the parameter list is
// complete; a second call rebuilds it from nothing.
void AnimatorController::index_parameters() {
    std::size_t size = 4;
    slot_shift_ = 62;
    // Doubles until the table has at least two slots per parameter, keeping slot_shift_ at 64
    // minus the log2 of the size. Five parameters go from 4 to 8 to 16 slots and the shift from 62
    // to 60, so the top four hash bits pick slot 0 to 15.
    while (size < parameters.size() * 2) {
        size *= 2;
        --slot_shift_;
    }
    param_slots_.assign(size, -1);
    for (std::size_t i = 0; i < parameters.size(); ++i) {
        std::size_t s = static_cast<std::size_t>(name_hash(parameters[i].name) >> slot_shift_);
        // A name given twice keeps its first index, as the scan would find it.
        bool taken = false;
        // Walks on from the hashed slot until it meets a free one or one that already holds this
        // name.
        while (param_slots_[s] >= 0 && !taken) {
            taken = parameters[static_cast<std::size_t>(param_slots_[s])].name == parameters[i].name;
            if (!taken) s = (s + 1) & (size - 1);
        }
        if (!taken) param_slots_[s] = static_cast<int>(i);
    }
    // Records the count the table stands for, which find_parameter compares before using it.
    indexed_count_ = parameters.size();
}

namespace {

std::string in_quotes(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The words carry their article so they can follow "got" in a message. Binary and discarded values
// fall to the default.
const char* kind_of(const Json& j) {
    switch (j.type()) {
        case Json::value_t::null: return "null";
        case Json::value_t::boolean: return "a bool";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
        case Json::value_t::number_float: return "a number";
        case Json::value_t::string: return "a string";
        case Json::value_t::array: return "an array";
        case Json::value_t::object: return "an object";
        default: return "something else";
    }
}

// Collects every problem of one file; each names where it is (layer, state, key).
class Parser {
public:
    explicit Parser(std::string source) : source_(std::move(source)) {}

    // In the order found. An empty list is what finish takes as success, so anything that must
    // reject the file has to be added here.
    std::vector<std::string> errors;

    // Builds one full line, for example: animator controller "hero.json": layer "Base", key
    // "weight": expected a number, got a string. An empty `where` drops the middle part, for
    // problems of the whole file.
    void error(const std::string& where, const std::string& message) {
        errors.push_back("animator controller " + in_quotes(source_) + (where.empty() ? "" : ": " + where) + ": " +
                         message);
    }

    // Rejects keys outside `allowed`; false when `j` is not an object at all.
    bool object(const Json& j, const std::string& where, std::initializer_list<std::string_view> allowed) {
        if (!j.is_object()) {
            error(where, std::string("expected an object, got ") + kind_of(j));
            return false;
        }
        // Unknown keys are reported but the result stays true, so the caller goes on to read the
        // known keys and one pass can report more of the file's mistakes.
        for (auto it = j.begin(); it != j.end(); ++it)
            if (std::find(allowed.begin(), allowed.end(), it.key()) == allowed.end())
                error(at(where, it.key()), "unknown key");
        return true;
    }

    // Extends a location by a key: layer "Base" and weight become layer "Base", key "weight". At
    // the root only the key part is left.
    static std::string at(const std::string& where, std::string_view key) {
        return (where.empty() ? "" : where + ", ") + "key " + in_quotes(key);
    }

    // Returns false both for an absent key and for a wrong type, but reports only the wrong type.
    // `out` is untouched in both cases, so the field's default stands. Callers for whom the key is
    // required test contains() to report absence themselves; the readers below follow the same
    // contract.
    bool number(const Json& j, std::string_view key, const std::string& where, float& out) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        if (!it->is_number()) {
            error(at(where, key), std::string("expected a number, got ") + kind_of(*it));
            return false;
        }
        out = it->get<float>();
        return true;
    }

    // Only true and false pass; 0 and 1 are numbers and are reported.
    bool boolean(const Json& j, std::string_view key, const std::string& where, bool& out) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        if (!it->is_boolean()) {
            error(at(where, key), std::string("expected a bool, got ") + kind_of(*it));
            return false;
        }
        out = it->get<bool>();
        return true;
    }

    // An empty string counts as read and returns true, so callers that need text check for
    // emptiness themselves.
    bool string(const Json& j, std::string_view key, const std::string& where, std::string& out) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        if (!it->is_string()) {
            error(at(where, key), std::string("expected a string, got ") + kind_of(*it));
            return false;
        }
        out = it->get<std::string>();
        return true;
    }

    // All or nothing: the three elements are checked before `out` is written, so a bad third
    // number does not leave a half-filled vector.
    bool vec3(const Json& j, std::string_view key, const std::string& where, Vec3& out) {
        auto it = j.find(key);
        if (it == j.end()) return false;
        if (!it->is_array() || it->size() != 3 || !(*it)[0].is_number() || !(*it)[1].is_number() ||
            !(*it)[2].is_number()) {
            error(at(where, key), "expected an array of 3 numbers");
            return false;
        }
        out = Vec3((*it)[0].get<float>(), (*it)[1].get<float>(), (*it)[2].get<float>());
        return true;
    }

    // The pointer refers into `j` and is valid only as long as the document it came from. Null
    // means absent or already reported as the wrong type.
    const Json* array(const Json& j, std::string_view key, const std::string& where) {
        auto it = j.find(key);
        if (it == j.end()) return nullptr;
        if (!it->is_array()) {
            error(at(where, key), std::string("expected an array, got ") + kind_of(*it));
            return nullptr;
        }
        return &*it;
    }

private:
    std::string source_;
};

// Matches the exact, case-sensitive spelling and leaves `out` alone for an unknown one. "if" and
// "true" are the same mode, as are "if_not" and "false".
bool parse_mode(std::string_view s, AnimConditionMode& out) {
    static const std::pair<std::string_view, AnimConditionMode> modes[] = {
        {"greater", AnimConditionMode::greater},     {"less", AnimConditionMode::less},
        {"equals", AnimConditionMode::equals},       {"not_equals", AnimConditionMode::not_equals},
        {"if", AnimConditionMode::if_true},          {"true", AnimConditionMode::if_true},
        {"if_not", AnimConditionMode::if_false},     {"false", AnimConditionMode::if_false},
        {"trigger", AnimConditionMode::trigger},
    };
    for (auto& [name, mode] : modes)
        if (name == s) {
            out = mode;
            return true;
        }
    return false;
}

// Needs the parameters indexed and the names of the layer's states in place, since both are
// resolved to indices here. The callers append the transition even after an error; that is
// harmless because finish then withholds the whole controller.
void parse_transition(Parser& p, const Json& j, const std::string& where, const AnimatorController& c,
                      const AnimLayer& layer, bool any_state, AnimTransition& t) {
    if (!p.object(j, where, {"to", "conditions", "has_exit_time", "exit_time", "duration", "offset",
                             "can_transition_to_self"}))
        return;
    std::string to;
    if (!p.string(j, "to", where, to)) {
        // A "to" of the wrong type was reported by p.string, so only real absence is added here.
        // The same test recurs below for the other required keys.
        if (!j.contains("to")) p.error(Parser::at(where, "to"), "missing target state");
    } else {
        // The search covers this layer only, so a transition cannot lead into a state of another
        // layer.
        t.to = layer.find_state(to);
        if (t.to < 0) p.error(Parser::at(where, "to"), "unknown target state " + in_quotes(to));
    }
    bool exit_given = p.number(j, "exit_time", where, t.exit_time);
    // Giving an exit time switches it on, and an explicit has_exit_time read afterwards overrides
    // that. "exit_time": 0.8 alone yields true; with "has_exit_time": false beside it the flag is
    // false while 0.8 stays stored. The order of these reads matters.
    t.has_exit_time = exit_given;
    p.boolean(j, "has_exit_time", where, t.has_exit_time);
    if (p.number(j, "duration", where, t.duration) && t.duration < 0)
        p.error(Parser::at(where, "duration"), "must not be negative");
    p.number(j, "offset", where, t.offset);
    // The place is checked before the type, so on an ordinary transition the key is rejected
    // whatever its value.
    if (j.contains("can_transition_to_self")) {
        if (!any_state)
            p.error(Parser::at(where, "can_transition_to_self"), "only any-state transitions take this key");
        else
            p.boolean(j, "can_transition_to_self", where, t.can_transition_to_self);
    }
    if (const Json* conds = p.array(j, "conditions", where)) {
        for (std::size_t i = 0; i < conds->size(); ++i) {
            const Json& cj = (*conds)[i];
            std::string cw = where + ", condition " + std::to_string(i);
            if (!p.object(cj, cw, {"parameter", "mode", "value"})) continue;
            AnimCondition cond;
            std::string param, mode;
            if (!p.string(cj, "parameter", cw, param)) {
                if (!cj.contains("parameter")) p.error(Parser::at(cw, "parameter"), "missing parameter name");
                continue;
            }
            // Conditions keep the parameter's index, not its name, so the order of c.parameters
            // must not change once transitions have been parsed.
            cond.parameter = c.find_parameter(param);
            if (cond.parameter < 0) {
                p.error(Parser::at(cw, "parameter"), "unknown parameter " + in_quotes(param));
                continue;
            }
            const AnimParamType type = c.parameters[cond.parameter].type;
            if (!p.string(cj, "mode", cw, mode)) {
                if (!cj.contains("mode")) p.error(Parser::at(cw, "mode"), "missing mode");
                continue;
            }
            if (!parse_mode(mode, cond.mode)) {
                p.error(Parser::at(cw, "mode"), "unknown mode " + in_quotes(mode));
                continue;
            }
            // Lets a file write "if" for a trigger as well as for a bool. It must come before the
            // check below, where if_true fits bools only.
            if (type == AnimParamType::trigger && cond.mode == AnimConditionMode::if_true)
                cond.mode = AnimConditionMode::trigger;
            // Greater and less take floats and ints, the two equality modes ints only, if and
            // if_not bools only, and trigger triggers only. So "equals" on a float is an error,
            // and so is "if_not" on a trigger.
            bool fits = false;
            switch (cond.mode) {
                case AnimConditionMode::greater:
                case AnimConditionMode::less:
                    fits = type == AnimParamType::float_ || type == AnimParamType::int_;
                    break;
                case AnimConditionMode::equals:
                case AnimConditionMode::not_equals: fits = type == AnimParamType::int_; break;
                case AnimConditionMode::if_true:
                case AnimConditionMode::if_false: fits = type == AnimParamType::bool_; break;
                case AnimConditionMode::trigger: fits = type == AnimParamType::trigger; break;
            }
            if (!fits) {
                p.error(Parser::at(cw, "mode"), "mode " + in_quotes(mode) + " does not apply to parameter " +
                                                    in_quotes(param));
                continue;
            }
            bool needs_value = cond.mode == AnimConditionMode::greater || cond.mode == AnimConditionMode::less ||
                               cond.mode == AnimConditionMode::equals ||
                               cond.mode == AnimConditionMode::not_equals;
            // A comparison must have a value and the other modes must not, so a stray "value"
            // beside "if" is reported instead of ignored.
            if (needs_value) {
                if (!p.number(cj, "value", cw, cond.threshold) && !cj.contains("value"))
                    p.error(Parser::at(cw, "value"), "missing value");
            } else if (cj.contains("value")) {
                p.error(Parser::at(cw, "value"), "mode " + in_quotes(mode) + " takes no value");
            }
            t.conditions.push_back(cond);
        }
    }
    // Looks at the JSON, not at t.conditions. A transition whose only condition names an unknown
    // parameter ends with an empty t.conditions, and would otherwise also be blamed for having no
    // conditions.
    auto conds_it = j.find("conditions");
    bool no_conditions = conds_it == j.end() || (conds_it->is_array() && conds_it->empty());
    if (no_conditions && !t.has_exit_time) p.error(where, "a transition needs conditions or an exit time");
}

// Reads the keys of one channel of a track. `key` is "position" or "rotation" and also appears in
// the error text. An absent channel leaves `out` empty.
void parse_keys(Parser& p, const Json& j, std::string_view key, const std::string& where,
                std::vector<AnimKey>& out) {
    const Json* keys = p.array(j, key, where);
    if (!keys) return;
    for (std::size_t i = 0; i < keys->size(); ++i) {
        std::string kw = where + ", " + std::string(key) + " key " + std::to_string(i);
        const Json& kj = (*keys)[i];
        if (!p.object(kj, kw, {"time", "value"})) continue;
        AnimKey k;
        if (!p.number(kj, "time", kw, k.time) && !kj.contains("time")) p.error(Parser::at(kw, "time"), "missing");
        if (!p.vec3(kj, "value", kw, k.value) && !kj.contains("value")) p.error(Parser::at(kw, "value"), "missing");
        // Key times are fractions from 0 to 1, both ends included, not seconds.
        if (k.time < 0.0f || k.time > 1.0f) p.error(Parser::at(kw, "time"), "must be within 0..1");
        out.push_back(k);
    }
    // The keys end up ordered by time however the file lists them, and the stable sort leaves keys
    // with equal times in file order.
    std::stable_sort(out.begin(), out.end(), [](const AnimKey& a, const AnimKey& b) { return a.time < b.time; });
}

// Gives each distinct path one index for the whole controller, shared by its layers and states.
// Entries are only appended, so indices already handed out stay valid, and the three vectors must
// grow together because one index serves them all.
int path_index(AnimatorController& c, const std::string& path) {
    for (std::size_t i = 0; i < c.track_paths.size(); ++i)
        if (c.track_paths[i] == path) return static_cast<int>(i);
    c.track_paths.push_back(path);
    c.path_has_position.push_back(false);
    c.path_has_rotation.push_back(false);
    return static_cast<int>(c.track_paths.size()) - 1;
}

// Fills in a state whose name is already set. `s` is an element of layer.states, so that vector
// must not grow while this runs.
void parse_state(Parser& p, const Json& j, const std::string& where, AnimatorController& c, const AnimLayer& layer,
                 AnimState& s) {
    // The object check and the name ran in the first pass.
    if (p.number(j, "length", where, s.length) && !(s.length > 0.0f)) {
        // Zero is refused along with negative lengths.
        p.error(Parser::at(where, "length"), "must be greater than 0");
        s.length = 1.0f;
    }
    p.number(j, "speed", where, s.speed);
    p.boolean(j, "loop", where, s.loop);
    p.string(j, "tag", where, s.tag);
    std::string sp;
    if (p.string(j, "speed_parameter", where, sp)) {
        // Stored as an index, with -1 for an unknown name. A known parameter must also be a float;
        // an int is reported, not converted.
        s.speed_parameter = c.find_parameter(sp);
        if (s.speed_parameter < 0)
            p.error(Parser::at(where, "speed_parameter"), "unknown parameter " + in_quotes(sp));
        else if (c.parameters[s.speed_parameter].type != AnimParamType::float_)
            p.error(Parser::at(where, "speed_parameter"), "parameter " + in_quotes(sp) + " is not a float");
    }
    if (auto it = j.find("root_motion"); it != j.end()) {
        std::string rw = Parser::at(where, "root_motion");
        if (p.object(*it, rw, {"velocity", "angular"})) {
            p.vec3(*it, "velocity", rw, s.root_velocity);
            p.vec3(*it, "angular", rw, s.root_angular);
        }
    }
    if (const Json* tracks = p.array(j, "tracks", where)) {
        for (std::size_t i = 0; i < tracks->size(); ++i) {
            const Json& tj = (*tracks)[i];
            std::string tw = where + ", track " + std::to_string(i);
            if (!p.object(tj, tw, {"path", "position", "rotation"})) continue;
            std::string path;
            if (!p.string(tj, "path", tw, path) && !tj.contains("path")) {
                p.error(Parser::at(tw, "path"), "missing child path");
                continue;
            }
            AnimTrack t;
            t.path = path_index(c, path);
            parse_keys(p, tj, "position", tw, t.position);
            parse_keys(p, tj, "rotation", tw, t.rotation);
            // The flags are only ever switched on, so they say whether some state in the
            // controller has keys for that path. A track with no keys in a channel leaves that
            // channel's flag as it was.
            if (!t.position.empty()) c.path_has_position[t.path] = true;
            if (!t.rotation.empty()) c.path_has_rotation[t.path] = true;
            // Runs before the track is appended, so a track is not compared with itself. Paths are
            // compared by index, and the same path in two different states is fine.
            for (const AnimTrack& other : s.tracks)
                if (other.path == t.path) p.error(Parser::at(tw, "path"), "path " + in_quotes(path) + " appears twice");
            s.tracks.push_back(std::move(t));
        }
    }
    if (const Json* events = p.array(j, "events", where)) {
        for (std::size_t i = 0; i < events->size(); ++i) {
            const Json& ej = (*events)[i];
            std::string ew = where + ", event " + std::to_string(i);
            if (!p.object(ej, ew, {"time", "method", "int", "float", "string", "object"})) continue;
            AnimEvent e;
            if (!p.number(ej, "time", ew, e.time) && !ej.contains("time")) p.error(Parser::at(ew, "time"), "missing");
            if (e.time < 0.0f || e.time > 1.0f) p.error(Parser::at(ew, "time"), "must be within 0..1");
            if (!p.string(ej, "method", ew, e.method) && !ej.contains("method"))
                p.error(Parser::at(ew, "method"), "missing");
            else if (e.method.empty() && ej.contains("method"))
                p.error(Parser::at(ew, "method"), "must not be empty");
            // Counts the argument keys present. Each one sets e.arg, so with two of them the last
            // would win; the check after them turns that case into an error.
            int args = 0;
            if (auto it = ej.find("int"); it != ej.end()) {
                ++args;
                e.arg = AnimEventArg::integer;
                long long v = 0;
                // The limits passed to json_integer turn 3000000000, above the int maximum of
                // 2147483647, into an error, so the cast to int cannot wrap.
                if (!it->is_number_integer()) p.error(Parser::at(ew, "int"), "expected an integer");
                else if (!json_integer(*it, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
                    p.error(Parser::at(ew, "int"), "out of the integer range");
                else e.int_value = static_cast<int>(v);
            }
            if (ej.contains("float")) {
                ++args;
                e.arg = AnimEventArg::real;
                p.number(ej, "float", ew, e.float_value);
            }
            if (ej.contains("string")) {
                ++args;
                e.arg = AnimEventArg::string;
                p.string(ej, "string", ew, e.string_value);
            }
            if (ej.contains("object")) {
                ++args;
                e.arg = AnimEventArg::object;
                // Shares string_value with the "string" argument, so e.arg is what tells the two
                // apart.
                p.string(ej, "object", ew, e.string_value);
            }
            if (args > 1) p.error(ew, "an event takes at most one argument");
            s.events.push_back(std::move(e));
        }
        // Events are put in time order, and those at the same time keep the order of the file.
        std::stable_sort(s.events.begin(), s.events.end(),
                         [](const AnimEvent& a, const AnimEvent& b) { return a.time < b.time; });
    }
    if (const Json* ts = p.array(j, "transitions", where)) {
        for (std::size_t i = 0; i < ts->size(); ++i) {
            AnimTransition t;
            parse_transition(p, (*ts)[i], where + ", transition " + std::to_string(i), c, layer, false, t);
            s.transitions.push_back(std::move(t));
        }
    }
}

// Runs before index_parameters, so the duplicate check below goes by the names accepted so far.
// Parameters keep file order, but a rejected entry takes no index.
void parse_parameters(Parser& p, const Json& root, AnimatorController& c) {
    const Json* params = p.array(root, "parameters", "");
    if (!params) return;
    for (std::size_t i = 0; i < params->size(); ++i) {
        const Json& pj = (*params)[i];
        std::string where = "parameter " + std::to_string(i);
        if (!p.object(pj, where, {"name", "type", "default"})) continue;
        AnimParameter param;
        if (!p.string(pj, "name", where, param.name) || param.name.empty()) {
            p.error(Parser::at(where, "name"), "missing parameter name");
            continue;
        }
        where = "parameter " + in_quotes(param.name);
        if (c.find_parameter(param.name) >= 0) {
            p.error(Parser::at(where, "name"), "declared twice");
            continue;
        }
        std::string type;
        if (!p.string(pj, "type", where, type)) {
            if (!pj.contains("type")) p.error(Parser::at(where, "type"), "missing type");
            continue;
        }
        if (type == "float") param.type = AnimParamType::float_;
        else if (type == "int") param.type = AnimParamType::int_;
        else if (type == "bool") param.type = AnimParamType::bool_;
        else if (type == "trigger") param.type = AnimParamType::trigger;
        else {
            p.error(Parser::at(where, "type"), "unknown type " + in_quotes(type) + " (float, int, bool, trigger)");
            // A skipped parameter never reaches c.parameters, so conditions that name it will
            // report an unknown parameter as well.
            continue;
        }
        if (auto it = pj.find("default"); it != pj.end()) {
            const Json& d = *it;
            // Each type has a default field of its own and takes only a value of its own kind: 1
            // is no default for a bool, nor is true for an int.
            switch (param.type) {
                case AnimParamType::float_:
                    if (d.is_number()) param.default_float = d.get<float>();
                    else p.error(Parser::at(where, "default"), "expected a number");
                    break;
                case AnimParamType::int_:
                {
                    long long v = 0;
                    if (d.is_number_integer() &&
                        json_integer(d, std::numeric_limits<int>::min(), std::numeric_limits<int>::max(), v))
                        param.default_int = static_cast<int>(v);
                    else p.error(Parser::at(where, "default"), "expected an integer in the int range");
                }
                    break;
                case AnimParamType::bool_:
                    if (d.is_boolean()) param.default_bool = d.get<bool>();
                    else p.error(Parser::at(where, "default"), "expected a bool");
                    break;
                case AnimParamType::trigger: p.error(Parser::at(where, "default"), "a trigger has no default"); break;
            }
        }
        c.parameters.push_back(std::move(param));
    }
}

// The single way out of parse. `errors`, when given, is overwritten even on success, so old
// entries do not linger. The controller is returned only if nothing was reported; `quiet` holds
// back the logging for callers that log themselves.
std::shared_ptr<const AnimatorController> finish(Parser& p, std::shared_ptr<AnimatorController> c,
                                                 std::vector<std::string>* errors, bool quiet = false) {
    if (errors) *errors = p.errors;
    if (p.errors.empty()) return c;
    if (!quiet)
        for (const std::string& e : p.errors) log::error("{}", e);
    return nullptr;
}

// `source` names the file in messages and `name` becomes the controller's own name. Failures that
// leave nothing to read return early; later ones accumulate until the end.
std::shared_ptr<const AnimatorController> parse(std::string_view text, std::string_view source, std::string name,
                                                std::vector<std::string>* errors, bool quiet = false) {
    Parser p{std::string(source)};
    auto c = std::make_shared<AnimatorController>();
    c->name = std::move(name);
    Json root;
    try {
        // nlohmann's parser only for what the quick reader leaves to it: it words the errors.
        if (!read_json_fast(text, root)) {
            // Drops whatever the quick reader left behind before the full parse starts over from
            // the same text.
            root = Json();
            root = Json::parse(text.begin(), text.end());
        }
    } catch (const Json::exception& e) {
        // Not only syntax: a number too large for a double ("1e309") is an out_of_range error.
        p.error("", std::string("bad JSON: ") + e.what());
        return finish(p, nullptr, errors, quiet);
    }
    // Checked on the finished tree, so the same limit holds whichever of the two readers built it.
    if (json_deeper_than(root, max_json_depth)) {
        p.error("", "nests deeper than " + std::to_string(max_json_depth) + " levels");
        return finish(p, nullptr, errors, quiet);
    }
    if (!p.object(root, "", {"name", "parameters", "layers"})) return finish(p, nullptr, errors, quiet);
    // Only checked to be a string; c->name keeps the name passed in by the caller.
    std::string display;
    p.string(root, "name", "", display);

    parse_parameters(p, root, *c);
    // Must come after the last parameter and before the layers, whose conditions and speed
    // parameters are looked up through it.
    c->index_parameters();

    const Json* layers = p.array(root, "layers", "");
    if (!layers) {
        if (!root.contains("layers")) p.error("", "a controller needs at least one layer");
        return finish(p, nullptr, errors, quiet);
    }
    if (layers->empty()) {
        p.error(Parser::at("", "layers"), "a controller needs at least one layer");
        return finish(p, nullptr, errors, quiet);
    }
    // First pass: layer and state names, so transitions may name states declared after them.
    c->layers.resize(layers->size());
    // The layers were resized to match the JSON beforehand, so a rejected layer still holds its
    // place and li means the same layer in both passes.
    for (std::size_t li = 0; li < layers->size(); ++li) {
        const Json& lj = (*layers)[li];
        AnimLayer& layer = c->layers[li];
        std::string where = "layer " + std::to_string(li);
        if (!p.object(lj, where, {"name", "weight", "default_state", "states", "any_state"})) continue;
        if (p.string(lj, "name", where, layer.name) && !layer.name.empty()) where = "layer " + in_quotes(layer.name);
        // A weight outside 0 to 1 is clamped without an error: 1.5 becomes 1.
        if (p.number(lj, "weight", where, layer.weight)) layer.weight = mathf::clamp01(layer.weight);
        const Json* states = p.array(lj, "states", where);
        if (!states || states->empty()) {
            p.error(where, "a layer needs at least one state");
            // Leaves layer.states empty, which is how the second pass knows to skip this layer.
            continue;
        }
        for (std::size_t si = 0; si < states->size(); ++si) {
            const Json& sj = (*states)[si];
            std::string sw = where + ", state " + std::to_string(si);
            AnimState s;
            // The name first, so every later error can say which state it is about.
            if (sj.is_object() && p.string(sj, "name", sw, s.name) && !s.name.empty())
                sw = where + ", state " + in_quotes(s.name);
            if (p.object(sj, sw, {"name", "tag", "length", "speed", "speed_parameter", "loop", "root_motion", "tracks",
                                  "events", "transitions"})) {
                // A name of the wrong type was already reported, so only an absent or empty one is
                // reported here. contains() must be tested first, because operator[] on a const
                // object requires the key to exist.
                if (s.name.empty() && !(sj.contains("name") && !sj["name"].is_string()))
                    p.error(Parser::at(sw, "name"), "missing state name");
                else if (!s.name.empty() && layer.find_state(s.name) >= 0)
                    p.error(Parser::at(sw, "name"), "declared twice");
            }
            // Appended even after an error, so layer.states[si] and the JSON's states[si] stay in
            // step for the second pass. Coming after the duplicate check, it also keeps a state
            // from matching itself.
            layer.states.push_back(std::move(s));
        }
    }
    // Second pass: state contents and transitions.
    for (std::size_t li = 0; li < layers->size(); ++li) {
        const Json& lj = (*layers)[li];
        AnimLayer& layer = c->layers[li];
        if (!lj.is_object() || layer.states.empty()) continue;
        std::string where = layer.name.empty() ? "layer " + std::to_string(li) : "layer " + in_quotes(layer.name);
        // The const lookup needs the key to exist. It does, because layer.states can only be
        // non-empty if the first pass read this array.
        const Json& states = lj["states"];
        for (std::size_t si = 0; si < layer.states.size(); ++si) {
            if (!states[si].is_object()) continue;
            std::string sw = where + ", state " +
                             (layer.states[si].name.empty() ? std::to_string(si) : in_quotes(layer.states[si].name));
            parse_state(p, states[si], sw, *c, layer, layer.states[si]);
        }
        // These go through the same reader as a state's own transitions; passing true is what
        // permits can_transition_to_self.
        if (const Json* any = p.array(lj, "any_state", where)) {
            for (std::size_t i = 0; i < any->size(); ++i) {
                AnimTransition t;
                parse_transition(p, (*any)[i], where + ", any-state transition " + std::to_string(i), *c, layer, true,
                                 t);
                layer.any_state.push_back(std::move(t));
            }
        }
        std::string def;
        if (p.string(lj, "default_state", where, def)) {
            layer.default_state = layer.find_state(def);
            if (layer.default_state < 0) {
                p.error(Parser::at(where, "default_state"), "unknown state " + in_quotes(def));
                // Index 0 exists, since layers without states were skipped above.
                layer.default_state = 0;
            }
        }
    }
    // The first layer has full weight whatever the file says: a "weight" of 0.3 there is read and
    // then replaced by 1.
    if (!c->layers.empty()) c->layers[0].weight = 1.0f;
    return finish(p, c, errors, quiet);
}

}  // namespace

// Parses afresh on each call, without the kept results, and logs the errors. `source` serves both
// as the name in messages and as the controller's name.
std::shared_ptr<const AnimatorController> AnimatorController::from_json(std::string_view text, std::string_view source,
                                                                        std::vector<std::string>* errors) {
    return parse(text, source, std::string(source), errors);
}

namespace {

// Every animator of a scene names one of a few files, in every world that loads it: a file whose
// text is what it was last time yields what it yielded then, without parsing again. Errors are
// kept too, so a bad file logs the same lines each time it is asked for.
struct Parsed {
    // The whole text is kept and compared, so an edited file is noticed by its content.
    std::string text;
    // Null when the text had errors; that outcome is kept as well.
    std::shared_ptr<const AnimatorController> controller;
    std::vector<std::string> errors;
};
// Guards the map behind parsed_files; hold it for any use of the map or of a reference into it.
std::mutex g_parsed_mutex;
std::map<std::string, Parsed, std::less<>>& parsed_files() {
    static std::map<std::string, Parsed, std::less<>> m;
    return m;
}

// Parses `text` read from `path`, or finds it parsed; logs nothing.
std::shared_ptr<const AnimatorController> parse_kept(const std::filesystem::path& path, std::string text,
                                                     std::vector<std::string>& errors, bool& kept) {
    // The path as spelled is the key, so two spellings of one file have separate entries. A
    // preload helps a load only if both use the same spelling.
    std::string key = path.string();
    {
        // Held for the lookup alone. Parsing happens outside the lock, so one large file does not
        // hold up the loading of others.
        std::lock_guard lock(g_parsed_mutex);
        auto& m = parsed_files();
        if (auto it = m.find(key); it != m.end() && it->second.text == text) {
            errors = it->second.errors;
            kept = true;
            return it->second.controller;
        }
    }
    kept = false;
    // For animators/hero.json, messages say "hero.json" and the controller is named "hero".
    // Logging is held back because load_file does it and preload must stay silent.
    auto c = parse(text, path.filename().string(), path.stem().string(), &errors, true);
    std::lock_guard lock(g_parsed_mutex);
    // Creates a blank slot for a new path. An empty file's text would equal that slot's text, so
    // the test below also asks for a controller or errors, as proof that the slot was really
    // filled.
    auto& slot = parsed_files()[std::move(key)];
    // Parsed twice at once (a warm-up and a load): the first one in is the one everybody shares.
    if (slot.text == text && (slot.controller || !slot.errors.empty())) {
        errors = slot.errors;
        return slot.controller;
    }
    // Replaces the result for an older text. Whoever still holds the earlier controller keeps it
    // alive through its own shared_ptr.
    slot = Parsed{std::move(text), c, errors};
    return c;
}

}  // namespace

// Reads the file on each call, since the text decides whether the kept result still applies; only
// the parse is saved. Returns null on failure, with the reasons in `errors` if given.
std::shared_ptr<const AnimatorController> AnimatorController::load_file(const std::filesystem::path& path,
                                                                        std::vector<std::string>* errors) {
    std::string text;
    if (!read_text_file(path, text)) {
        std::string e = "animator controller " + in_quotes(path.string()) + ": cannot read the file";
        log::error("{}", e);
        // An unreadable file is not remembered, so the next call tries the disk again.
        if (errors) *errors = {e};
        return nullptr;
    }
    std::vector<std::string> found;
    bool kept = false;
    auto c = parse_kept(path, std::move(text), found, kept);
    // Must precede the move of `found` into `errors` below.
    for (const std::string& e : found) log::error("{}", e);
    if (errors) *errors = std::move(found);
    return c;
}

// Leaves its result, good or bad, in the kept files and reports nothing; the errors are logged by
// the load that later asks for this path.
void AnimatorController::preload(const std::filesystem::path& path) {
    std::string text;
    if (!read_text_file(path, text)) return;  // the load says so, when it is asked for
    std::vector<std::string> errors;
    bool kept = false;
    parse_kept(path, std::move(text), errors, kept);
}

namespace {
// The names a scene text gives its animators: every "controller": "NAME" pair, each name once.
// One with an escape is left out (its text is not the name it stands for); the load reads it.
std::vector<std::string> controller_names(std::string_view text) {
    // A text scan, not a JSON parse, so it can miss a name or pick up an extra one. A missed name
    // is parsed at load time instead.
    std::vector<std::string> out;
    constexpr std::string_view key = "\"controller\"";
    // memmem skips along: a quote, the first of the key, starts every key and string of the scene.
    auto find = [&](std::size_t from) {
        // Returns positions from the start of `text`, not from `from`. The bound check keeps the
        // subtraction below from wrapping.
        if (from >= text.size()) return std::string_view::npos;
        const void* hit = memmem(text.data() + from, text.size() - from, key.data(), key.size());
        return hit ? static_cast<std::size_t>(static_cast<const char*>(hit) - text.data()) : std::string_view::npos;
    };
    for (std::size_t at = find(0); at != std::string_view::npos; at = find(at + key.size())) {
        std::size_t i = at + key.size();
        auto blank = [&] {
            while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) ++i;
        };
        blank();
        // Without a colon this is "controller" as a value, as in "type": "controller", and not a
        // key.
        if (i >= text.size() || text[i] != ':') continue;
        ++i;
        blank();
        if (i >= text.size() || text[i] != '"') continue;
        // Takes the first quote, even an escaped one. The piece cut from "a\"b" then ends in a
        // backslash, and the check below drops it.
        std::size_t close = text.find('"', i + 1);
        // With no closing quote left in the text, no later pair can be complete either.
        if (close == std::string_view::npos) break;
        std::string_view name = text.substr(i + 1, close - i - 1);
        if (name.empty() || name.size() > 256 || name.find_first_of("\\\n") != std::string_view::npos) continue;
        // "hero.json" and "hero" name the same file, and ControllerWarmup adds the extension back.
        if (name.ends_with(".json")) name.remove_suffix(5);
        bool seen = false;
        for (const std::string& n : out) seen = seen || n == name;
        if (!seen) out.emplace_back(name);
    }
    return out;
}
}  // namespace

ControllerWarmup::ControllerWarmup(std::filesystem::path assets, std::string_view scene_text) {
    // The names are copied out as strings, so the task does not depend on scene_text staying alive
    // after the constructor returns.
    std::vector<std::string> names = controller_names(scene_text);
    if (names.empty()) return;
    // With no thread to be had, the animators load their controllers themselves.
    task_.try_start([assets = std::move(assets), names = std::move(names)] {
        for (const std::string& n : names) {
            // Inside the loop, so one name that throws does not keep the rest from being
            // preloaded, and nothing escapes from the task.
            try {
                // The very path the animator system asks for, so the load finds it.
                AnimatorController::preload(assets / "animators" / (n + ".json"));
            } catch (...) {
                // Left to the load, which says what is wrong.
            }
        }
    });
}

ControllerWarmup::~ControllerWarmup() = default;

// Waits for the preloads. Loads give right results without it, since parse_kept settles two parses
// of the same text on one result; skipping the wait can only cost a repeated parse.
void ControllerWarmup::finish() { task_.wait(); }

}  // namespace engine
