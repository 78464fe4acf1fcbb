/*
 * Plays state-machine controllers on an object. AnimSystem calls evaluate() on each enabled
 * animator once a frame; that advances the layers, takes at most one transition in each, poses the
 * child transforms, applies root motion and finally sends the animation events. Game code steers
 * it through parameters, play() and cross_fade(). The controller is shared and const, so the
 * running state sits in vectors that reset_state() rebuilds and that are indexed by the
 * controller's own positions. Work with unchanged inputs is skipped at three levels: transitions
 * by `params_version_`, poses by their inputs, and whole frames by `steady_`.
 */
#include "engine/anim/animator.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>

namespace engine {

namespace {

const RegisterSystem<AnimSystem> g_anim_system(30);

// One switch for all animators. When off, transitions, poses and root motion are worked out anew
// each frame.
bool g_reuse = true;

// A frame that spans more loops than this (a tiny state, a huge speed) drops the oldest ones.
constexpr double max_loops_per_frame = 1000.0;

const char* param_type_name(AnimParamType t) {
    switch (t) {
        case AnimParamType::float_: return "float";
        case AnimParamType::int_: return "int";
        case AnimParamType::bool_: return "bool";
        case AnimParamType::trigger: return "trigger";
    }
    return "?";
}

// Linear between keys and held at both ends. The list must not be empty and must be in time order.
// With keys of 0 at time 0.2 and 4 at time 0.6, time 0.3 gives a fraction of 0.25 and the value 1.
Vec3 sample(const std::vector<AnimKey>& keys, float t) {
    if (t <= keys.front().time) return keys.front().value;
    if (t >= keys.back().time) return keys.back().value;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        const AnimKey& a = keys[i];
        const AnimKey& b = keys[i + 1];
        // The strict comparison turns two inner keys at the same time into a step: from that time
        // on the later key's value is used.
        if (t < b.time) {
            float span = b.time - a.time;
            float u = span > 0.0f ? (t - a.time) / span : 1.0f;
            return a.value + (b.value - a.value) * u;
        }
    }
    return keys.back().value;
}

const AnimTrack* track_for(const AnimState& s, int path) {
    for (const AnimTrack& t : s.tracks)
        if (t.path == path) return &t;
    return nullptr;
}

// Whether sample() gives the same value bit for bit at every time: one key, or keys all of one
// finite value without a negative zero (a zero difference times the fraction added to it gives
// the value back exactly).
bool constant_keys(const std::vector<AnimKey>& keys) {
    if (keys.size() <= 1) return true;
    const Vec3& v = keys.front().value;
    for (int a = 0; a < 3; ++a)
        if (!std::isfinite(v[a]) || (v[a] == 0.0f && std::signbit(v[a]))) return false;
    // Compares bits because == would take 0 and -0 for equal, and the promise is the same value
    // bit for bit.
    for (const AnimKey& k : keys)
        if (std::memcmp(&k.value, &v, sizeof v) != 0) return false;
    return true;
}

// Where a state's pose is taken from: loops wrap, one-shots hold their ends.
float pose_time(const AnimState& s, double time) {
    // Time counts in state lengths and keeps growing over the loops, so 2.25 poses at 0.25. Played
    // backwards, -0.25 wraps to 0.75.
    if (s.loop) return static_cast<float>(time - std::floor(time));
    return mathf::clamp01(static_cast<float>(time));
}

bool receives_root_motion(const Behaviour* b) {
    return b->alive() && b->is_active_and_enabled() && b->wants_animator_move();
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

}  // namespace

bool Codec<AnimatorUpdateMode>::load(AnimatorUpdateMode& out, const Json& j, LoadContext& ctx) {
    if (j.is_string()) {
        if (j == "normal") {
            out = AnimatorUpdateMode::normal;
            return true;
        }
        if (j == "unscaled_time") {
            out = AnimatorUpdateMode::unscaled_time;
            return true;
        }
    }
    // `out` is left as it was when the value cannot be read.
    ctx.error("expected \"normal\" or \"unscaled_time\", got " + json_show(j));
    return false;
}

// --- controller binding ---------------------------------------------------------------------

void Animator::awake() {
    // A controller object handed over before this runs is kept; the name is loaded only when there
    // is none.
    if (!controller.empty() && !controller_) set_controller(controller);
}

void Animator::on_enable() {
    if (auto* s = world().find_system<AnimSystem>()) s->add(*this);
}

void Animator::on_disable() {
    if (auto* s = world().find_system<AnimSystem>()) s->remove(*this);
}

void Animator::set_controller(std::string_view requested) {
    std::string name(requested);  // `requested` may view `controller` itself, which the next line replaces
    controller = name;
    std::shared_ptr<const AnimatorController> c;
    if (auto* s = world().find_system<AnimSystem>()) c = s->controller(name);
    // The failed load still goes on to the other overload with a null controller, which clears the
    // old run state. evaluate() then returns at once and parameter calls do nothing but warn.
    if (!c)
        log::error("animator on \"{}\": controller \"{}\" is not available; the animator stays idle", object().name(),
                   name);
    set_controller(std::move(c));
}

void Animator::set_controller(std::shared_ptr<const AnimatorController> c) {
    // Indices into parameters, layers and states are meaningless under another controller, so
    // values, set triggers and running fades are all dropped with the old one.
    controller_ = std::move(c);
    reset_state();
}

// Rebuilds what is sized by the controller. The behaviour list is left alone, since it depends on
// the object.
void Animator::reset_state() {
    ++params_version_;
    params_.clear();
    layers_.clear();
    // Dropping the bindings means the rest pose is read again at the next evaluation, from
    // wherever the children stand by then.
    bindings_.clear();
    bindings_ready_ = false;
    exit_timed_.clear();
    root_moves_.clear();
    steady_ = false;
    exit_base_.clear();
    if (!controller_) return;
    // `exit_timed_` is one flat list for all layers, with `exit_base_` giving each layer's start.
    // With 3 states in layer 0, state 1 of layer 1 is entry 4. An any-state transition with an
    // exit time marks each state of its layer, as it can leave from any of them.
    for (const AnimLayer& l : controller_->layers) {
        exit_base_.push_back(exit_timed_.size());
        bool any = std::any_of(l.any_state.begin(), l.any_state.end(), [](const AnimTransition& t) { return t.has_exit_time; });
        for (const AnimState& st : l.states)
            exit_timed_.push_back(any || std::any_of(st.transitions.begin(), st.transitions.end(),
                                                     [](const AnimTransition& t) { return t.has_exit_time; }));
    }
    // Built for layer 0 alone, because only that layer contributes root motion. update_layer()
    // tests `collect_root` before it indexes this list, which keeps other layers' states out of
    // it.
    if (!controller_->layers.empty())
        for (const AnimState& st : controller_->layers.front().states) root_moves_.push_back(st.has_root_motion());
    for (const AnimParameter& p : controller_->parameters) {
        ParamValue v;
        v.f = p.default_float;
        v.i = p.default_int;
        // Only a bool takes its default from the controller; a trigger shares the same field and
        // starts unset.
        v.b = p.type == AnimParamType::bool_ ? p.default_bool : false;
        params_.push_back(v);
    }
    for (const AnimLayer& l : controller_->layers) {
        LayerRun run;
        run.current.state = l.default_state;
        run.weight = l.weight;
        layers_.push_back(run);
    }
}

void Animator::warn_once(const std::string& key, const std::string& message) const {
    // Callers build the key so that one mistake repeated each frame is logged once per animator.
    // The set survives a change of controller, so a key already reported stays silent.
    if (warned_.insert(key).second) log::warn("animator on \"{}\": {}", object().name(), message);
}

// --- parameters -----------------------------------------------------------------------------

[[gnu::always_inline]] inline int Animator::param_index(std::string_view name, AnimParamType type, const char* what) const {
    // The common case returns here without building a string; the messages are left to
    // param_missing(). A parameter of the wrong kind also gives -1, on which setters do nothing
    // and getters return zero or false.
    if (controller_) {
        const int i = controller_->find_parameter(name);
        if (i >= 0 && controller_->parameters[static_cast<std::size_t>(i)].type == type) return i;
    }
    param_missing(name, type, what);
    return -1;
}

void Animator::param_missing(std::string_view name, AnimParamType type, const char* what) const {
    // Tells apart the three reasons for a failed lookup: no controller, an unknown name, or a name
    // of another kind. Each has its own key, so one does not hide the other.
    if (!controller_) {
        warn_once("no-controller", std::string(what) + " \"" + std::string(name) + "\" ignored: no controller");
        return;
    }
    int i = controller_->find_parameter(name);
    if (i < 0) {
        warn_once("param:" + std::string(name), "unknown parameter \"" + std::string(name) + "\" (" + what + ")");
        return;
    }
    AnimParamType actual = controller_->parameters[i].type;
    warn_once("kind:" + std::string(name), std::string(what) + ": parameter \"" + std::string(name) + "\" is of kind " +
                                               param_type_name(actual) + ", not " + param_type_name(type));
}

void Animator::set_float(std::string_view name, float value) {
    int i = param_index(name, AnimParamType::float_, "set_float");
    if (i < 0) return;
    write(params_[i].f, value);
    // A direct set ends any smoothing under way; a later damped call starts from rest instead of
    // carrying on at the old speed.
    params_[i].damp_velocity = 0.0f;
}

void Animator::set_float(std::string_view name, float value, float damp_time, float delta_time) {
    int i = param_index(name, AnimParamType::float_, "set_float");
    if (i < 0) return;
    ParamValue& p = params_[i];
    // Each call goes only part of the way towards `value`, so it has to be repeated every frame.
    // The speed reached is kept in `damp_velocity` between calls.
    write(p.f, mathf::smooth_damp(p.f, value, p.damp_velocity, damp_time, delta_time));
}

float Animator::get_float(std::string_view name) const {
    int i = param_index(name, AnimParamType::float_, "get_float");
    return i < 0 ? 0.0f : params_[i].f;
}

void Animator::set_integer(std::string_view name, int value) {
    int i = param_index(name, AnimParamType::int_, "set_integer");
    if (i >= 0) write(params_[i].i, value);
}

int Animator::get_integer(std::string_view name) const {
    int i = param_index(name, AnimParamType::int_, "get_integer");
    return i < 0 ? 0 : params_[i].i;
}

void Animator::set_bool(std::string_view name, bool value) {
    int i = param_index(name, AnimParamType::bool_, "set_bool");
    if (i >= 0) write(params_[i].b, value);
}

bool Animator::get_bool(std::string_view name) const {
    int i = param_index(name, AnimParamType::bool_, "get_bool");
    return i >= 0 && params_[i].b;
}

void Animator::set_trigger(std::string_view name) {
    int i = param_index(name, AnimParamType::trigger, "set_trigger");
    // Stays set until a transition that names it in its conditions is taken, or until
    // reset_trigger(). It is not dropped at the end of the frame.
    if (i >= 0) write(params_[i].b, true);
}

void Animator::reset_trigger(std::string_view name) {
    int i = param_index(name, AnimParamType::trigger, "reset_trigger");
    if (i >= 0) write(params_[i].b, false);
}

bool Animator::get_trigger(std::string_view name) const {
    int i = param_index(name, AnimParamType::trigger, "get_trigger");
    return i >= 0 && params_[i].b;
}

int Animator::parameter_count() const { return controller_ ? static_cast<int>(controller_->parameters.size()) : 0; }

const AnimParameter* Animator::parameter(int index) const {
    if (!controller_ || index < 0 || index >= parameter_count()) return nullptr;
    return &controller_->parameters[index];
}

void Animator::set_parameter(const std::string& assignment) {
    std::string_view text = assignment;
    // Takes the form "name=value", with spaces allowed around both parts. Without a "=" the whole
    // text is the name and the value is empty, which is enough for a trigger and is reported as
    // unreadable for the other kinds.
    auto eq = text.find('=');
    std::string name(trim(text.substr(0, eq)));
    std::string_view value = eq == std::string_view::npos ? std::string_view{} : trim(text.substr(eq + 1));
    if (!controller_) {
        warn_once("no-controller", "set_parameter \"" + assignment + "\" ignored: no controller");
        return;
    }
    int i = controller_->find_parameter(name);
    if (i < 0) {
        warn_once("param:" + name, "unknown parameter \"" + name + "\" (set_parameter)");
        return;
    }
    auto bad = [&] { warn_once("assign:" + assignment, "set_parameter: cannot read \"" + assignment + "\""); };
    switch (controller_->parameters[i].type) {
        case AnimParamType::trigger: write(params_[i].b, true); return;
        case AnimParamType::bool_:
            if (value == "true" || value == "1") write(params_[i].b, true);
            else if (value == "false" || value == "0") write(params_[i].b, false);
            else bad();
            return;
        case AnimParamType::int_: {
            int v = 0;
            auto r = std::from_chars(value.data(), value.data() + value.size(), v);
            // The number must use up the whole text: "3.5" for an int stops at the dot and is
            // refused, as is "12x". The parameter then keeps its value.
            if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size()) bad();
            else write(params_[i].i, v);
            return;
        }
        case AnimParamType::float_: {
            float v = 0;
            auto r = std::from_chars(value.data(), value.data() + value.size(), v);
            if (value.empty() || r.ec != std::errc() || r.ptr != value.data() + value.size()) {
                bad();
            } else {
                write(params_[i].f, v);
                // Same rule as in set_float(): a direct assignment clears the smoothing speed.
                params_[i].damp_velocity = 0.0f;
            }
            return;
        }
    }
}

// --- states ---------------------------------------------------------------------------------

bool Animator::resolve(std::string_view state, int layer, int& out_layer, int& out_state, const char* what) const {
    if (!controller_) {
        warn_once("no-controller", std::string(what) + " \"" + std::string(state) + "\" ignored: no controller");
        return false;
    }
    const auto& layers = controller_->layers;
    // The outputs are written only on a match, so a caller may use them only after a true result.
    auto try_layer = [&](int li) {
        const AnimLayer& l = layers[li];
        int s = l.find_state(state);
        // The name is tried as it stands first, so a state with a dot in its own name is found
        // before "Layer.State" is taken apart. The length test demands at least one character
        // after the dot.
        if (s < 0 && state.size() > l.name.size() + 1 && state.starts_with(l.name) && state[l.name.size()] == '.')
            s = l.find_state(state.substr(l.name.size() + 1));
        if (s < 0) return false;
        out_layer = li;
        out_state = s;
        return true;
    };
    // -1 is allowed and means all layers, searched in order, with the first match winning.
    if (layer >= static_cast<int>(layers.size()) || layer < -1) {
        warn_once("layer:" + std::to_string(layer), std::string(what) + ": no layer " + std::to_string(layer));
        return false;
    }
    if (layer >= 0) {
        if (try_layer(layer)) return true;
    } else {
        for (int li = 0; li < static_cast<int>(layers.size()); ++li)
            if (try_layer(li)) return true;
    }
    warn_once("state:" + std::string(state) + "@" + std::to_string(layer),
              std::string(what) + ": unknown state \"" + std::string(state) + "\"" +
                  (layer >= 0 ? " in layer " + std::to_string(layer) : std::string()));
    return false;
}

void Animator::play(std::string_view state, int layer, float normalized_time) {
    int li = 0, si = 0;
    if (!resolve(state, layer, li, si, "play")) return;
    LayerRun& run = layers_[li];
    // Negative infinity stands for "keep the time". If the state is already the current or the
    // incoming one, its slot is carried over whole; otherwise it starts at 0, like other values
    // that are not finite.
    bool keep_time = std::isinf(normalized_time) && normalized_time < 0;
    Slot slot;
    slot.state = si;
    if (keep_time && run.current.state == si)
        slot = run.current;
    else if (keep_time && run.in_transition && run.next.state == si)
        slot = run.next;
    else
        slot.time = std::isfinite(normalized_time) ? normalized_time : 0.0;
    // A fade under way is cut short here, whichever of its two states was asked for.
    run.current = slot;
    run.next = Slot{};
    run.in_transition = false;
    run.blend = 0.0f;
}

void Animator::cross_fade(std::string_view state, float duration, int layer, float normalized_time) {
    int li = 0, si = 0;
    if (!resolve(state, layer, li, si, "cross_fade")) return;
    // Written as a negation so that NaN also ends up in play(). The layer found above is passed
    // on, so a search over all layers is not repeated.
    if (!(duration > 0.0f)) {
        play(state, li, std::isfinite(normalized_time) ? normalized_time : 0.0f);
        return;
    }
    LayerRun& run = layers_[li];
    // A layer has room for two states only. A fade begun during another keeps one of them as its
    // source: the incoming one from a blend of 0.5 up, the outgoing one below that. The other is
    // dropped.
    if (run.in_transition && run.blend >= 0.5f) run.current = run.next;
    run.next = Slot{};
    run.next.state = si;
    run.next.time = std::isfinite(normalized_time) ? normalized_time : 0.0;
    run.in_transition = true;
    run.blend = 0.0f;
    run.duration = duration;
}

AnimatorStateInfo Animator::info(int layer, const Slot& slot) const {
    AnimatorStateInfo out;
    const AnimLayer& l = controller_->layers[layer];
    // An index outside the layer's states gives an empty info instead of a read past the list.
    if (slot.state < 0 || slot.state >= static_cast<int>(l.states.size())) return out;
    const AnimState& s = l.states[slot.state];
    // The info holds its own strings, built on each call. current_state_is() and
    // current_state_tagged() answer the usual questions without them.
    out.name = s.name;
    out.full_path = l.name + "." + s.name;
    out.tag = s.tag;
    out.normalized_time = static_cast<float>(slot.time);
    out.length = s.length;
    out.speed = state_rate(s);
    out.loop = s.loop;
    return out;
}

AnimatorStateInfo Animator::get_current_state_info(int layer) const {
    if (layer < 0 || layer >= layer_count()) {
        warn_once("layer:" + std::to_string(layer), "get_current_state_info: no layer " + std::to_string(layer));
        return {};
    }
    // During a fade this is still the outgoing state; the incoming one takes its place when the
    // blend reaches 1. get_next_state_info() gives the other side.
    return info(layer, layers_[layer].current);
}

const AnimState* Animator::current_state(int layer) const {
    if (layer < 0 || layer >= layer_count()) {
        warn_once("layer:" + std::to_string(layer), "get_current_state_info: no layer " + std::to_string(layer));
        return nullptr;
    }
    const AnimLayer& l = controller_->layers[layer];
    const int i = layers_[layer].current.state;
    // A state without a name counts as none, so asking for an empty name never matches.
    if (i < 0 || i >= static_cast<int>(l.states.size()) || l.states[i].name.empty()) return nullptr;
    return &l.states[i];
}

bool Animator::current_state_is(int layer, std::string_view state) const {
    const AnimState* s = current_state(layer);
    if (!s) return false;
    if (state == s->name) return true;
    // "Layer.State"
    const std::string& ln = controller_->layers[layer].name;
    // Checks the full path without putting it together. The length must fit exactly, so
    // "Base.Walk" needs 4 + 1 + 4 characters, and the prefix, dot and ending then leave nothing
    // unchecked.
    return state.size() == ln.size() + 1 + s->name.size() && state.starts_with(ln) && state[ln.size()] == '.' &&
           state.ends_with(s->name);
}

bool Animator::current_state_tagged(int layer, std::string_view tag) const {
    const AnimState* s = current_state(layer);
    // An untagged state matches nothing, not even an empty tag.
    return s && !s->tag.empty() && tag == s->tag;
}

AnimatorStateInfo Animator::get_next_state_info(int layer) const {
    if (layer < 0 || layer >= layer_count()) {
        warn_once("layer:" + std::to_string(layer), "get_next_state_info: no layer " + std::to_string(layer));
        return {};
    }
    // Outside a fade the result is an empty info, not the current state.
    if (!layers_[layer].in_transition) return {};
    return info(layer, layers_[layer].next);
}

bool Animator::is_in_transition(int layer) const {
    return layer >= 0 && layer < layer_count() && layers_[layer].in_transition;
}

float Animator::transition_progress(int layer) const {
    return is_in_transition(layer) ? layers_[layer].blend : 0.0f;
}

bool Animator::has_state(int layer, std::string_view state) const {
    if (!controller_) return false;
    if (layer < 0) {
        // Asks find_state() alone: unlike play(), it does not split off a layer name, and it logs
        // nothing when the state is missing.
        for (const AnimLayer& l : controller_->layers)
            if (l.find_state(state) >= 0) return true;
        return false;
    }
    return layer < layer_count() && controller_->layers[layer].find_state(state) >= 0;
}

int Animator::layer_count() const { return static_cast<int>(layers_.size()); }

void Animator::set_layer_weight(int layer, float weight) {
    if (layer < 0 || layer >= layer_count()) {
        warn_once("layer:" + std::to_string(layer), "set_layer_weight: no layer " + std::to_string(layer));
        return;
    }
    // Layer 0 is the base the others blend over and stays at full weight; a request to change it
    // is ignored without a warning.
    if (layer > 0) layers_[layer].weight = mathf::clamp01(weight);
}

float Animator::get_layer_weight(int layer) const {
    if (layer < 0 || layer >= layer_count()) return 0.0f;
    return layer == 0 ? 1.0f : layers_[layer].weight;
}

// --- evaluation -----------------------------------------------------------------------------

namespace {
// static_cast<int>(std::lround(x)) without the library call, for the thresholds that fit.
int rounded(float x) {
    // The negated test sends NaN to the library call as well as large values. Below the limit the
    // conversion to long cannot overflow.
    if (!(std::fabs(x) < 1.0e9f)) return static_cast<int>(std::lround(x));
    long i = static_cast<long>(x);          // towards zero
    float frac = x - static_cast<float>(i);  // exact at these magnitudes
    // Halves go away from zero, as lround() does: 2.5 becomes 3 and -2.5 becomes -3.
    if (frac >= 0.5f) ++i;
    else if (frac <= -0.5f) --i;
    return static_cast<int>(i);
}
}  // namespace

bool Animator::condition_holds(const AnimCondition& c) const {
    const ParamValue& p = params_[c.parameter];
    auto value = [&] {
        bool is_int = controller_->parameters[c.parameter].type == AnimParamType::int_;
        return is_int ? static_cast<float>(p.i) : p.f;
    };
    switch (c.mode) {
        case AnimConditionMode::greater: return value() > c.threshold;
        case AnimConditionMode::less: return value() < c.threshold;
        // Equality is tested between integers, with the threshold rounded first: 2.6 is compared
        // as 3. The ordered tests above use the threshold as it is.
        case AnimConditionMode::equals: return p.i == rounded(c.threshold);
        case AnimConditionMode::not_equals: return p.i != rounded(c.threshold);
        case AnimConditionMode::if_true:
        case AnimConditionMode::trigger: return p.b;
        case AnimConditionMode::if_false: return !p.b;
    }
    return false;
}

bool Animator::exit_reached(const AnimTransition& t, const AnimState& s, double prev, double now, bool fresh) const {
    if (!t.has_exit_time) return true;
    const double e = t.exit_time;
    // A one-shot's time does not wrap, so once past its exit time it stays ready to leave. A
    // looping state is ready only in the frame that crosses an exit point.
    if (!s.loop) return now >= e;
    if (now < e) return false;
    // A step of a whole loop or more is sure to cross an exit point, wherever in the loop it lies.
    if (now - prev >= 1.0) return true;
    // The first exit point (e, e + 1, e + 2, ...) not behind us.
    double p = e + std::max(0.0, std::ceil(prev - e));
    // A point exactly at `prev` was dealt with last frame, unless the state is only just entered.
    // With an exit time of 0.75, a step from 2.7 to 2.8 crosses 2.75 and holds; the next step,
    // from 2.8, waits for 3.75.
    if (p < prev || (p == prev && !fresh)) p += 1.0;
    return p <= now;
}

void Animator::enter(LayerRun& run, const AnimTransition& t, int target) {
    // note_steady() compares this count with the one from before the frame to learn whether a
    // transition was taken.
    ++entered_;
    Slot slot;
    slot.state = target;
    slot.time = t.offset;
    // With a duration the old state stays current and the target waits in `next`; without one the
    // target replaces it at once. update_layer() calls this only outside a fade, so a fade is cut
    // short by play() or cross_fade(), not by a condition.
    if (t.duration > 0.0f) {
        run.next = slot;
        run.in_transition = true;
        run.blend = 0.0f;
        run.duration = t.duration;
    } else {
        run.current = slot;
        run.next = Slot{};
        run.in_transition = false;
    }
}

void Animator::collect_events(const AnimState& s, bool inclusive, double prev, double now,
                              std::vector<Pending>& events) {
    // The interval leaves out its start and includes its end, so an event that falls on a frame
    // boundary fires once. In a freshly entered state the start counts too; without that an event
    // at time 0 would be lost on entry.
    auto crosses = [&](double t) { return (inclusive ? t >= prev : t > prev) && t <= now; };
    if (!s.loop) {
        for (const AnimEvent& e : s.events)
            if (e.time <= 1.0 && crosses(e.time)) events.push_back({&e});
        return;
    }
    // Goes through each loop the step touches. With events at 0.1 and 0.9, a step from 1.8 to 2.2
    // visits loops 1 and 2 and fires 1.9 and then 2.1. The order within a loop is that of the
    // event list.
    double k0 = std::floor(prev), k1 = std::floor(now);
    if (k1 - k0 > max_loops_per_frame) {
        warn_once("loops:" + s.name, "state \"" + s.name + "\" looped too often in one frame; "
                                     "some animation events were skipped");
        k0 = k1 - max_loops_per_frame;
    }
    for (double k = k0; k <= k1; k += 1.0)
        for (const AnimEvent& e : s.events)
            if (crosses(k + e.time)) events.push_back({&e});
}

// Moves one slot forward and gathers its events and root motion. The times before and after, and
// whether the slot was fresh, go back to the caller for its exit-time test, since the slot itself
// is already updated by then.
[[gnu::always_inline]] inline void Animator::advance(const AnimState& s, Slot& slot, float dt, float weight, bool collect_root,
                              Vec3& root_pos, Vec3& root_rot, std::vector<Pending>& events, double& prev,
                              double& now, bool& was_fresh) {
    // Converts seconds to state lengths: 0.1 s at rate 2 in a state 0.5 s long is a step of 0.4.
    const double dn = static_cast<double>(dt) * state_rate(s) / s.length;
    prev = slot.time;
    now = prev + dn;
    // Played backwards, a one-shot stops at its start. Forwards it counts on past 1, so an exit
    // time above 1 can still be reached.
    if (!s.loop && now < 0.0) now = 0.0;
    was_fresh = slot.fresh;

    // Events fire only while time moves forward. A slot that stands still stays fresh, and its
    // event at time 0 waits for the first real step.
    if (dn > 0.0) {
        if (!s.events.empty()) collect_events(s, slot.fresh, prev, now, events);
        slot.fresh = false;
    }

    if (collect_root && weight > 0.0f) {
        // A one-shot moves the object only while it is actually playing. A step from 0.9 to 1.3 in
        // a state 2 s long counts as 0.2 s of motion.
        double seconds = s.loop ? dn * s.length
                                : (std::clamp(now, 0.0, 1.0) - std::clamp(prev, 0.0, 1.0)) * s.length;
        // During a fade the two states contribute in proportion to their share, so the summed
        // motion shifts gradually from one to the other.
        float w = static_cast<float>(seconds) * weight;
        root_pos += s.root_velocity * w;
        root_rot += s.root_angular * w;
    }
    slot.time = now;
}

// Brings one layer a frame further. While a fade runs, both its states advance and no transition
// is looked at; otherwise the current state advances first and the transitions are then judged on
// its new time.
[[gnu::always_inline]] inline void Animator::update_layer(int index, float dt, std::vector<Pending>& events, Vec3& root_pos, Vec3& root_rot,
                                   bool collect_root) {
    LayerRun& run = layers_[index];
    const AnimLayer& layer = controller_->layers[index];
    double prev = 0, now = 0;
    bool fresh = false;

    if (run.in_transition) {
        // Both states are weighted with the blend as it stood at the start of the frame, so the
        // two weights add up to 1.
        const float b = run.blend;
        advance(layer.states[run.current.state], run.current, dt, 1.0f - b, collect_root && root_moves_[run.current.state], root_pos, root_rot, events,
                prev, now, fresh);
        advance(layer.states[run.next.state], run.next, dt, b, collect_root && root_moves_[run.next.state], root_pos, root_rot, events, prev, now,
                fresh);
        // Fade durations are in seconds: with 0.25 s, a step of 0.05 s adds 0.2. The absolute
        // value lets a fade finish even when the animator runs backwards.
        run.blend += std::fabs(dt) / run.duration;
        if (run.blend >= 1.0f) {
            // The incoming state keeps the time it gathered during the fade. Its own transitions
            // are first examined in the next frame.
            run.current = run.next;
            run.next = Slot{};
            run.in_transition = false;
            run.blend = 0.0f;
        }
        return;
    }

    const AnimState& state = layer.states[run.current.state];
    advance(state, run.current, dt, 1.0f, collect_root && root_moves_[run.current.state], root_pos, root_rot, events,
            prev, now, fresh);

    // A transition without an exit time depends on the parameters and the state alone: one that
    // did not hold last time, with both as they were, does not hold now.
    const bool settled = g_reuse && run.quiet && run.quiet_state == run.current.state && run.quiet_params == params_version_;
    // Settled with no transition that waits for an exit time: none holds, as last time.
    if (settled && !exit_timed_[exit_base_[index] + static_cast<std::size_t>(run.current.state)]) return;
    auto holds = [&](const AnimTransition& t) {
        if (settled && !t.has_exit_time) return false;
        if (!exit_reached(t, state, prev, now, fresh)) return false;
        for (const AnimCondition& c : t.conditions)
            if (!condition_holds(c)) return false;
        return true;
    };
    const AnimTransition* chosen = nullptr;
    // Any-state transitions come before the state's own, and within each list the first that holds
    // wins, so list order is priority.
    for (const AnimTransition& t : layer.any_state) {
        // Without this, a condition that stays true would restart the state in every frame.
        if (t.to == run.current.state && !t.can_transition_to_self) continue;
        if (holds(t)) {
            chosen = &t;
            break;
        }
    }
    if (!chosen)
        for (const AnimTransition& t : state.transitions)
            if (holds(t)) {
                chosen = &t;
                break;
            }
    if (!chosen) {
        // Noted even if transitions with exit times were among those that failed: `holds` judges
        // those afresh, because they also depend on time.
        run.quiet = true;
        run.quiet_state = run.current.state;
        run.quiet_params = params_version_;
        return;
    }
    // Only the triggers of the transition taken are used up; others stay set. Layers share the
    // parameters and run in order, so a later layer no longer sees a trigger consumed here.
    for (const AnimCondition& c : chosen->conditions)
        if (c.mode == AnimConditionMode::trigger) write(params_[c.parameter].b, false);
    enter(run, *chosen, chosen->to);
}

[[gnu::always_inline]] inline void Animator::apply_tracks() {
    const AnimatorController& c = *controller_;
    if (c.track_paths.empty()) return;
    const std::size_t paths = c.track_paths.size();
    const std::size_t nlayers = layers_.size();
    // The tables are built once per controller, at the first evaluation. An entry is found at the
    // layer's base plus state times `paths` plus path: with 5 paths and 3 states in layer 0, state
    // 2 and path 4 of layer 1 is 15 + 10 + 4 = 29.
    if (!bindings_ready_) {
        bindings_.assign(paths, Binding{});
        track_refs_.clear();
        state_base_.clear();
        for (const AnimLayer& layer : c.layers) {
            state_base_.push_back(track_refs_.size());
            for (const AnimState& st : layer.states)
                for (std::size_t p = 0; p < paths; ++p) {
                    TrackRef r;
                    r.track = track_for(st, static_cast<int>(p));
                    // A missing track or one with constant keys is not timed, so the passing of
                    // time alone does not call for a new pose.
                    r.timed = r.track && !(constant_keys(r.track->position) && constant_keys(r.track->rotation));
                    track_refs_.push_back(r);
                }
        }
        bindings_ready_ = true;
    }
    for (std::size_t i = 0; i < paths; ++i) {
        Binding& b = bindings_[i];
        if (!b.bound) {
            Transform* t = transform().find(c.track_paths[i]);
            // The path stays unbound and is looked up again each frame, so a child that appears
            // later is still picked up. The warning comes once.
            if (!t) {
                warn_once("path:" + c.track_paths[i], "no child \"" + c.track_paths[i] + "\" for its tracks");
                continue;
            }
            b.target = Ref<Transform>(t);
            // The pose at the moment of binding becomes the base that layers blend over, and it
            // shows through where a state has no track.
            b.rest_position = t->local_position();
            b.rest_rotation = t->local_rotation();
            b.has_position = c.path_has_position[i];
            b.has_rotation = c.path_has_rotation[i];
            b.bound = true;
        }
        Transform* t = b.target.get();
        // A target that is gone is skipped. The binding stays marked as bound, so the path is not
        // searched for again until the next reset.
        if (!t) continue;

        // What each layer poses this path from; the same as last time, the same pose.
        if (b.inputs.size() != nlayers) {
            b.inputs.assign(nlayers, PoseInput{});
            b.posed = false;
        }
        bool same = g_reuse && b.posed;
        for (std::size_t li = 0; li < nlayers; ++li) {
            const LayerRun& run = layers_[li];
            PoseInput p;
            p.weight = li == 0 ? 1.0f : run.weight;
            // Fields that cannot affect the pose keep their defaults: everything but the weight
            // for a layer without weight, and the time of an untimed track. Otherwise the
            // comparison below would see a change in every frame.
            if (p.weight > 0.0f) {
                const std::size_t base = state_base_[li];
                const TrackRef& cr = track_refs_[base + static_cast<std::size_t>(run.current.state) * paths + i];
                p.current = run.current.state;
                if (cr.timed) p.current_time = pose_time(c.layers[li].states[run.current.state], run.current.time);
                if (run.in_transition) {
                    const TrackRef& nr = track_refs_[base + static_cast<std::size_t>(run.next.state) * paths + i];
                    p.next = run.next.state;
                    p.blend = run.blend;
                    if (nr.timed) p.next_time = pose_time(c.layers[li].states[run.next.state], run.next.time);
                }
            }
            PoseInput& kept = b.inputs[li];
            if (std::memcmp(&kept, &p, sizeof p) != 0) {
                kept = p;
                same = false;
            }
        }
        if (!same) {
            Vec3 pos = b.rest_position;
            Quat rot = b.rest_rotation;
            // Each layer blends over the result of those beneath it. If layer 0 gives 2 and layer
            // 1 gives 6 at weight 0.5, the result is 4.
            for (std::size_t li = 0; li < nlayers; ++li) {
                const LayerRun& run = layers_[li];
                const float w = li == 0 ? 1.0f : run.weight;
                if (w <= 0.0f) continue;
                const AnimLayer& layer = c.layers[li];
                const std::size_t base = state_base_[li];
                const AnimState& cur = layer.states[run.current.state];
                const AnimTrack* ct = track_refs_[base + static_cast<std::size_t>(run.current.state) * paths + i].track;
                const AnimTrack* nt = nullptr;
                float blend = 0.0f, ctime = pose_time(cur, run.current.time), ntime = 0.0f;
                if (run.in_transition) {
                    const AnimState& next = layer.states[run.next.state];
                    nt = track_refs_[base + static_cast<std::size_t>(run.next.state) * paths + i].track;
                    blend = run.blend;
                    ntime = pose_time(next, run.next.time);
                }
                // A layer with no track for this path on either side leaves the result beneath it
                // untouched.
                if (!ct && !nt) continue;
                // A state without this channel blends against what lies beneath it.
                if (c.path_has_position[i]) {
                    bool has_c = ct && !ct->position.empty(), has_n = nt && !nt->position.empty();
                    if (has_c || has_n) {
                        Vec3 a = has_c ? sample(ct->position, ctime) : pos;
                        Vec3 bv = has_n ? sample(nt->position, ntime) : pos;
                        Vec3 layer_pos = run.in_transition ? vec::lerp(a, bv, blend) : a;
                        pos = vec::lerp(pos, layer_pos, w);
                    }
                }
                if (c.path_has_rotation[i]) {
                    bool has_c = ct && !ct->rotation.empty(), has_n = nt && !nt->rotation.empty();
                    if (has_c || has_n) {
                        // Keys within a track are interpolated as Euler angles and only then
                        // turned into a rotation; between states and between layers the blend is a
                        // slerp.
                        Quat a = has_c ? quat::euler(sample(ct->rotation, ctime)) : rot;
                        Quat bq = has_n ? quat::euler(sample(nt->rotation, ntime)) : rot;
                        Quat layer_rot = run.in_transition ? quat::slerp(a, bq, blend) : a;
                        rot = quat::slerp(rot, layer_rot, w);
                    }
                }
            }
            b.pose_position = pos;
            b.pose_rotation = rot;
            b.posed = true;
        }
        // Written even when the pose was reused, so that whatever moved the child since last frame
        // is overridden. A channel without tracks is not written and stays free for other code.
        if (b.has_position) t->set_local_position(b.pose_position);
        if (b.has_rotation) t->set_local_rotation(b.pose_rotation);
    }
}

// Passes on the frame's root motion, either to behaviours that ask for it or to the object itself.
// The steps are still in the object's local space here.
[[gnu::always_inline]] inline void Animator::apply_root_motion_delta(const Vec3& local_pos, const Vec3& euler) {
    // Any change to components, enabling or activation bumps the structure version, so the
    // behaviours found last time are the ones a fresh look would find.
    const Object& o = object();
    if (behaviours_version_ != structure_version()) {
        // These are raw pointers, valid only while the structure version stands still, so the list
        // is rebuilt as soon as it moves on.
        behaviours_.clear();
        for (const auto& c : o.components())
            if (c->alive())
                if (auto* b = dynamic_cast<Behaviour*>(c.get())) behaviours_.push_back(b);
        behaviours_version_ = structure_version();
    }
    // Most animated objects take no root motion: find that out without gathering anything.
    if (!apply_root_motion && std::none_of(behaviours_.begin(), behaviours_.end(), receives_root_motion)) return;
    move_by_root_motion(local_pos, euler);
}

void Animator::move_by_root_motion(const Vec3& local_pos, const Vec3& euler) {
    // A handler could run this animator again: the list in use is a local one.
    std::vector<Behaviour*> receivers;
    // Taking the member's buffer and giving it back at the end keeps its capacity from frame to
    // frame. Each way out therefore has to swap it back.
    receivers.swap(receivers_);
    receivers.clear();
    for (Behaviour* b : behaviours_)
        if (receives_root_motion(b)) receivers.push_back(b);
    Transform& tr = transform();
    // The very step that last moved nothing, on a pose nothing has touched since, moves nothing
    // again; it still counts as the two writes it stands for.
    if (g_reuse && receivers.empty() && still_known_ && std::memcmp(&still_position_, &local_pos, sizeof(Vec3)) == 0 &&
        std::memcmp(&still_euler_, &euler, sizeof(Vec3)) == 0 && tr.pose_version() == still_version_) {
        tr.set_local_position(tr.local_position());
        tr.set_local_position(tr.local_position());
        receivers_.swap(receivers);
        return;
    }
    const Quat r = tr.rotation();
    MotionKey key;
    key.rotation = r;
    key.position = local_pos;
    key.euler = euler;
    // The world-space step depends only on the rotation and the two deltas, so it is kept while
    // these are bit for bit the same, as for an object moving in a straight line at a steady frame
    // time.
    if (!g_reuse || !motion_known_ || std::memcmp(&key, &motion_key_, sizeof key) != 0) {
        motion_step_ = r * local_pos;
        // Restates the local turn in world space. Since r * q * inverse(r) * r is r * q, putting
        // it in front of the present rotation turns the object about its own axes.
        motion_turn_ = quat::normalize(r * quat::euler(euler) * quat::inverse(r));
        motion_key_ = key;
        motion_known_ = true;
    }
    const Vec3 dp = motion_step_;
    const Quat dq = motion_turn_;
    if (receivers.empty()) {
        // If the pose version is the same after both writes, they changed nothing. The step is
        // then remembered as still, and the check at the top can skip the arithmetic next time.
        const std::uint64_t before = g_reuse ? tr.pose_version() : 0;
        tr.set_position(tr.position() + dp);
        tr.set_rotation(dq * r);
        if (g_reuse) {
            const std::uint64_t after = tr.pose_version();
            still_known_ = before == after;
            still_version_ = after;
            still_position_ = local_pos;
            still_euler_ = euler;
        }
    } else {
        // With receivers present the object is not moved here, whatever `apply_root_motion` says;
        // each handler decides what to do with the deltas. One handler may destroy the next, hence
        // the test before each call.
        for (Behaviour* b : receivers)
            if (b->alive()) b->on_animator_move(dp, dq);
    }
    receivers_.swap(receivers);
}

void Animator::dispatch(const std::vector<Pending>& events) {
    Object& o = object();
    for (const Pending& p : events) {
        // A handler may have switched us or our object off: the rest of this frame's events lapse.
        if (!alive() || !o.alive() || !o.active_in_hierarchy()) return;
        const AnimEvent& e = *p.event;
        Value arg;
        switch (e.arg) {
            case AnimEventArg::none: break;
            case AnimEventArg::integer: arg = Value(e.int_value); break;
            case AnimEventArg::real: arg = Value(e.float_value); break;
            case AnimEventArg::string: arg = Value(e.string_value); break;
            // An empty name means this object. Otherwise a child path below this object is tried
            // before a search of the whole world, so a local object wins over another of the same
            // name.
            case AnimEventArg::object: {
                Object* target = nullptr;
                if (e.string_value.empty()) target = &o;
                else if (Transform* t = transform().find(e.string_value)) target = &t->object();
                else target = world().find(e.string_value);
                if (!target) log::warn("animation event \"{}\" on \"{}\": no object \"{}\"", e.method, o.name(),
                                       e.string_value);
                // The message is sent even when nothing was found; the handler then receives an
                // empty reference.
                arg = Value(Ref<Object>(target));
                break;
            }
        }
        o.send_message(e.method, arg);
    }
}

void Animator::reuse_results(bool on) { g_reuse = on; }

bool Animator::steady_now() const {
    // Parameters are covered by their version. The loop below checks what play(), cross_fade() and
    // set_layer_weight() can change without touching it. A jump in time within the same state
    // needs no check, since none of the poses depends on time.
    if (!g_reuse || !steady_ || params_version_ != steady_params_) return false;
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        const LayerRun& run = layers_[li];
        const SteadyLayer& k = steady_layers_[li];
        if (run.in_transition || run.current.state != k.state || std::memcmp(&run.weight, &k.weight, sizeof(float)) != 0)
            return false;
    }
    return true;
}

void Animator::note_steady(std::uint64_t entered_before) {
    steady_ = false;
    // If a transition was taken this frame, the new state's own transitions have not been examined
    // yet, so nothing can be said about it.
    if (!g_reuse || entered_ != entered_before) return;
    const AnimatorController& c = *controller_;
    const std::size_t paths = c.track_paths.size();
    if (paths > 0 && !bindings_ready_) return;
    steady_layers_.resize(layers_.size());
    for (std::size_t li = 0; li < layers_.size(); ++li) {
        const LayerRun& run = layers_[li];
        const std::size_t st = static_cast<std::size_t>(run.current.state);
        // A layer is steady only if its last look found no transition for these parameters, none
        // of them waits for an exit time, and the state has no events and, in layer 0, no root
        // motion.
        if (run.in_transition || !run.quiet || run.quiet_state != run.current.state || run.quiet_params != params_version_ ||
            exit_timed_[exit_base_[li] + st] || !c.layers[li].states[st].events.empty() || (li == 0 && root_moves_[st]))
            return;
        const float w = li == 0 ? 1.0f : run.weight;
        // One timed track in a layer that has weight is enough to make the pose change from frame
        // to frame. In a layer without weight it does not matter.
        if (w > 0.0f)
            for (std::size_t p = 0; p < paths; ++p)
                if (track_refs_[state_base_[li] + st * paths + p].timed) return;
        steady_layers_[li] = SteadyLayer{run.current.state, run.weight};
    }
    // An unbound path rules out the shortcut, because apply_tracks() has to go on looking for the
    // missing child.
    for (const Binding& b : bindings_)
        if (!b.bound || (!b.posed && b.target.get())) return;
    steady_params_ = params_version_;
    steady_ = true;
}

void Animator::evaluate(float scaled_delta, float unscaled_delta) {
    if (!controller_) return;
    // The update mode picks the clock, and `speed` then scales all layers alike, fades included. A
    // negative speed plays backwards.
    const float dt = (update_mode == AnimatorUpdateMode::unscaled_time ? unscaled_delta : scaled_delta) * speed;
    if (steady_now()) {
        // Nothing but time moves: no transition can be taken, no event or root motion comes, and
        // every pose is the one last worked out.
        for (std::size_t li = 0; li < layers_.size(); ++li) {
            // Time still has to advance here just as advance() would move it, since callers read
            // it as the normalized time and a later full frame carries on from it.
            Slot& slot = layers_[li].current;
            const AnimState& s = controller_->layers[li].states[slot.state];
            const double dn = static_cast<double>(dt) * state_rate(s) / s.length;
            double now = slot.time + dn;
            if (!s.loop && now < 0.0) now = 0.0;
            if (dn > 0.0) slot.fresh = false;
            slot.time = now;
        }
        for (Binding& b : bindings_) {
            Transform* t = b.target.get();
            if (!t) continue;
            if (b.has_position) t->set_local_position(b.pose_position);
            if (b.has_rotation) t->set_local_rotation(b.pose_rotation);
        }
        // Zero deltas are still passed on, so behaviours that take root motion get their call in
        // steady frames too.
        apply_root_motion_delta(Vec3(0.0f), Vec3(0.0f));
        return;
    }
    // Event and root motion handlers may swap the controller; the events point into this one,
    // so keep it alive until they are done.
    std::shared_ptr<const AnimatorController> keep;
    std::vector<Pending> events;
    Vec3 root_pos(0.0f), root_rot(0.0f);
    const std::uint64_t entered = entered_;
    // Cleared first, so the shortcut holds only if this frame earns it again in note_steady().
    steady_ = false;
    for (std::size_t li = 0; li < layers_.size(); ++li)
        update_layer(static_cast<int>(li), dt, events, root_pos, root_rot, li == 0);
    // Runs after the transitions, so a state entered this frame without a fade is already the one
    // posed.
    apply_tracks();
    // Runs before the handlers: whatever they change afterwards is caught by steady_now() next
    // frame. A frame with events is not noted as steady at all.
    if (events.empty()) note_steady(entered);
    else keep = controller_;
    apply_root_motion_delta(root_pos, root_rot);
    // Events go last, when the poses and the object's position are up to date, because a handler
    // may read them or switch the animator off.
    if (!events.empty()) dispatch(events);
}

// --- system ---------------------------------------------------------------------------------

void AnimSystem::keep_snapshot() {
    // Has to be called before the list changes. The copy keeps each animator at the index the
    // running loop expects, and later changes in the same frame leave it alone.
    if (running_ && !snapshot_taken_) {
        snapshot_ = animators_;
        snapshot_taken_ = true;
    }
}

void AnimSystem::add(Animator& a) {
    for (auto& r : animators_)
        if (r.get() == &a) return;
    // Reached only for a newcomer, so adding an animator twice neither lists it twice nor causes a
    // copy.
    keep_snapshot();
    animators_.emplace_back(&a);
}

void AnimSystem::remove(Animator& a) {
    auto it = std::find_if(animators_.begin(), animators_.end(), [&](const Ref<Animator>& r) { return r.get() == &a; });
    if (it == animators_.end()) return;
    // Erasing shifts the entries behind it, and without the copy the running loop would skip an
    // animator.
    keep_snapshot();
    std::erase_if(animators_, [&](const Ref<Animator>& r) { return r.get() == &a; });
}

void AnimSystem::animation(float) {
    const float scaled = Time::delta();
    const float unscaled = Time::unscaled_delta();
    // Animators run as the list stood when the frame began: one added by an event waits for the
    // next frame. The list is copied only if it changes on the way.
    const std::size_t n = animators_.size();
    running_ = true;
    snapshot_taken_ = false;
    for (std::size_t i = 0; i < n; ++i) {
        // Looked up anew on each turn because the copy may come into being halfway. The reference
        // is not used after evaluate(), which may reallocate the list it points into.
        const Ref<Animator>& r = snapshot_taken_ ? snapshot_[i] : animators_[i];
        if (Animator* a = r.get())
            if (a->is_active_and_enabled()) a->evaluate(scaled, unscaled);
    }
    running_ = false;
    if (snapshot_taken_) {
        snapshot_.clear();
        snapshot_taken_ = false;
    }
    // Clears out references left empty; doing it after the loop keeps the indices stable while
    // animators run.
    std::erase_if(animators_, [](const Ref<Animator>& r) { return r.empty(); });
}

std::shared_ptr<const AnimatorController> AnimSystem::controller(std::string_view name) {
    std::string key(name);
    // "guard" and "guard.json" thus share one cache entry.
    if (key.ends_with(".json")) key.resize(key.size() - 5);
    for (auto& [n, c] : cache_)
        if (n == key) return c;
    auto c = AnimatorController::load_file(world().assets() / "animators" / (key + ".json"));
    // Whatever the load returned is kept, a null included, so a controller that failed is not read
    // from disk again for each animator that names it. Animators with the same name share one
    // object.
    cache_.emplace_back(key, c);
    return c;
}

// Three of the methods are listed under two spellings that lead to the same function, so data may
// use either. The names are what scenes and events refer to and must outlive a rename in the code.
ENGINE_COMPONENT(Animator, Component, [](auto& t) {
    t.field("controller", &Animator::controller)
        .field("apply_root_motion", &Animator::apply_root_motion)
        .field("speed", &Animator::speed)
        .field("update_mode", &Animator::update_mode)
        .method("play", &Animator::play_state)
        .method("Play", &Animator::play_state)
        .method("set_trigger", &Animator::set_trigger_by_name)
        .method("SetTrigger", &Animator::set_trigger_by_name)
        .method("reset_trigger", &Animator::reset_trigger_by_name)
        .method("ResetTrigger", &Animator::reset_trigger_by_name)
        .method("set_bool_true", &Animator::set_bool_true)
        .method("set_bool_false", &Animator::set_bool_false)
        .method("set_parameter", &Animator::set_parameter)
        .method("set_speed", &Animator::set_speed)
        .method("set_apply_root_motion", &Animator::set_apply_root_motion);
});

}  // namespace engine
