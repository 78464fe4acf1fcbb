#pragma once
// The Animator component and the system that runs it in the animation phase of each frame.
//
// Semantics worth knowing:
// - play() makes a state current at once; a state query right after it reports the new state.
// - Normalized time is unwrapped: a looping state reports 2.25 a quarter into its third loop, and a
//   non-looping state keeps counting past 1 while its pose, tracks, events and root motion stop at 1.
// - Animation events are messages to the animator's object, once per forward crossing of their
//   time (each loop of a looping state; several loops in one long frame fire once each, in order).
//   A normal animator does not advance while the time scale is 0; an unscaled one does.
// - Transitions: at most one starts per layer per frame; a running blend is not interrupted by
//   other transitions (play and cross_fade interrupt it). Durations are seconds.
// - Transform tracks write the local pose of named children; a channel a state does not animate
//   falls back to the pose the child had when the animator bound it ("rest" pose).
// - Layers above 0 override the ones below by their weight; layer 0 always weighs 1.
// - Root motion comes from layer 0 only (blended during its transitions). Each frame every enabled
//   Behaviour of the object whose wants_animator_move() is true gets on_animator_move(world delta
//   position, world delta rotation); only when none wants it does apply_root_motion move the object.
// - Disabling the animator pauses it; its states and parameters are kept.
#include "engine/anim/animator_controller.h"
#include "engine/core/component.h"
#include "engine/core/system.h"
#include "engine/reflect/codec.h"

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct AnimatorStateInfo {
    std::string name;       // empty when there is no such state (no transition, no controller)
    std::string full_path;  // "Layer.State"
    std::string tag;
    float normalized_time = 0.0f;
    float length = 0.0f;  // seconds at speed 1
    float speed = 0.0f;   // the state's speed times its speed parameter
    bool loop = false;
    bool valid() const { return !name.empty(); }
    // Accepts the state name or "Layer.State".
    bool is_name(std::string_view n) const { return valid() && (n == name || n == full_path); }
    bool is_tag(std::string_view t) const { return valid() && !tag.empty() && t == tag; }
};

enum class AnimatorUpdateMode { normal, unscaled_time };

// "normal" | "unscaled_time" in scene data.
template <> struct Codec<AnimatorUpdateMode> {
    static bool load(AnimatorUpdateMode& out, const Json& j, LoadContext& ctx);
};

class Animator : public Component {
public:
    // Scene fields.
    std::string controller;  // name under assets/animators, without ".json"
    bool apply_root_motion = false;
    float speed = 1.0f;
    AnimatorUpdateMode update_mode = AnimatorUpdateMode::normal;

    // Resolves `controller` (once per name per world) and starts every layer in its default state.
    void set_controller(std::string_view name);
    void set_controller(std::shared_ptr<const AnimatorController> c);
    const std::shared_ptr<const AnimatorController>& controller_data() const { return controller_; }
    bool has_controller() const { return controller_ != nullptr; }

    // Parameters. Unknown names and kind mismatches are logged once per name and ignored.
    void set_float(std::string_view name, float value);
    // Critically damped towards `value` (one smoothing state per parameter); never overshoots.
    void set_float(std::string_view name, float value, float damp_time, float delta_time);
    float get_float(std::string_view name) const;
    void set_integer(std::string_view name, int value);
    int get_integer(std::string_view name) const;
    void set_bool(std::string_view name, bool value);
    bool get_bool(std::string_view name) const;
    void set_trigger(std::string_view name);
    void reset_trigger(std::string_view name);
    bool get_trigger(std::string_view name) const;
    int parameter_count() const;
    const AnimParameter* parameter(int index) const;

    // States. layer -1: the first layer that has the state. Names may be "Layer.State".
    // normalized_time -inf: a state that is already current keeps its time, another starts at 0.
    void play(std::string_view state, int layer = -1, float normalized_time = -std::numeric_limits<float>::infinity());
    // Blends into `state` over `duration` seconds, starting now. Interrupting a blend keeps the
    // state that weighed more as the one blended from.
    void cross_fade(std::string_view state, float duration, int layer = -1,
                    float normalized_time = -std::numeric_limits<float>::infinity());
    AnimatorStateInfo get_current_state_info(int layer) const;
    // get_current_state_info(layer).is_name(state) / .is_tag(tag), without building the info.
    bool current_state_is(int layer, std::string_view state) const;
    bool current_state_tagged(int layer, std::string_view tag) const;
    AnimatorStateInfo get_next_state_info(int layer) const;
    bool is_in_transition(int layer) const;
    // 0..1 progress of the running blend, 0 when none runs.
    float transition_progress(int layer) const;
    bool has_state(int layer, std::string_view state) const;
    int layer_count() const;
    void set_layer_weight(int layer, float weight);
    float get_layer_weight(int layer) const;

    // One-argument forms for scene event lists.
    void play_state(const std::string& state) { play(state); }
    void set_trigger_by_name(const std::string& name) { set_trigger(name); }
    void reset_trigger_by_name(const std::string& name) { reset_trigger(name); }
    void set_bool_true(const std::string& name) { set_bool(name, true); }
    void set_bool_false(const std::string& name) { set_bool(name, false); }
    // "name=value": true/false for bools, a number for ints and floats, anything for a trigger.
    void set_parameter(const std::string& assignment);
    void set_speed(float s) { speed = s; }
    void set_apply_root_motion(bool on) { apply_root_motion = on; }

    // Runs one frame: the animation system calls it with the frame's scaled and unscaled deltas.
    void evaluate(float scaled_delta, float unscaled_delta);
    // Off: every animator works each pose and transition out afresh every frame instead of
    // keeping what cannot have changed (for tests that compare the two).
    static void reuse_results(bool on);

    void awake() override;
    void on_enable() override;
    void on_disable() override;

private:
    struct Slot {
        int state = -1;
        double time = 0.0;   // normalized, unwrapped
        bool fresh = true;   // not advanced since it was entered
    };
    struct LayerRun {
        Slot current, next;
        bool in_transition = false;
        float blend = 0.0f;     // 0..1
        float duration = 0.0f;  // seconds
        float weight = 1.0f;
        // No transition without an exit time held in state quiet_state with the parameters at
        // version quiet_params.
        bool quiet = false;
        int quiet_state = -1;
        std::uint64_t quiet_params = 0;
    };
    struct ParamValue {
        float f = 0.0f;
        int i = 0;
        bool b = false;
        float damp_velocity = 0.0f;
    };
    // What one layer gave a path's pose from: the same inputs bit for bit make the same pose. A
    // time the track's values do not depend on is kept as 0.
    struct PoseInput {
        float weight = 0.0f;
        int current = -1, next = -1;  // next: -1 when not blending
        float current_time = 0.0f, next_time = 0.0f, blend = 0.0f;
    };
    struct Binding {
        Ref<Transform> target;
        Vec3 rest_position{0.0f};
        Quat rest_rotation{1, 0, 0, 0};
        bool bound = false;
        bool has_position = false, has_rotation = false;  // the controller's channels for the path
        // The pose last worked out for it and what it came from.
        bool posed = false;
        std::vector<PoseInput> inputs;
        Vec3 pose_position{0.0f};
        Quat pose_rotation{1, 0, 0, 0};
    };
    // A state's track for a path, found once, and whether its values change with time.
    struct TrackRef {
        const AnimTrack* track = nullptr;
        bool timed = false;
    };
    struct Pending {
        const AnimEvent* event;
    };

    int param_index(std::string_view name, AnimParamType type, const char* what) const;
    [[gnu::cold, gnu::noinline]] void param_missing(std::string_view name, AnimParamType type, const char* what) const;
    void warn_once(const std::string& key, const std::string& message) const;
    bool resolve(std::string_view state, int layer, int& out_layer, int& out_state, const char* what) const;
    void reset_state();
    float state_rate(const AnimState& s) const {
        float m = s.speed_parameter >= 0 ? params_[s.speed_parameter].f : 1.0f;
        return s.speed * m;
    }
    bool condition_holds(const AnimCondition& c) const;
    bool exit_reached(const AnimTransition& t, const AnimState& s, double prev, double now, bool fresh) const;
    void enter(LayerRun& run, const AnimTransition& t, int target);
    // collect_root: the state's root motion counts (layer 0, a state that has any).
    void advance(const AnimState& s, Slot& slot, float dt, float weight, bool collect_root, Vec3& root_pos,
                 Vec3& root_rot, std::vector<Pending>& events, double& prev, double& now, bool& was_fresh);
    void collect_events(const AnimState& s, bool inclusive, double prev, double now, std::vector<Pending>& events);
    void update_layer(int index, float dt, std::vector<Pending>& events, Vec3& root_pos, Vec3& root_rot,
                      bool collect_root);
    void apply_tracks();
    void apply_root_motion_delta(const Vec3& local_pos, const Vec3& euler);
    // The part of it for an animator whose root motion goes somewhere.
    void move_by_root_motion(const Vec3& local_pos, const Vec3& euler);
    void dispatch(const std::vector<Pending>& events);
    AnimatorStateInfo info(int layer, const Slot& slot) const;
    // The state current on `layer`, nullptr (warned as get_current_state_info does) when none.
    const AnimState* current_state(int layer) const;

    std::shared_ptr<const AnimatorController> controller_;
    std::vector<ParamValue> params_;
    std::uint64_t params_version_ = 0;  // counts the changes to any parameter's value
    // Every change to a parameter's value goes through here, so that the version tells.
    template <class T>
    void write(T& field, T value) {
        if (std::memcmp(&field, &value, sizeof(T)) != 0) ++params_version_;
        field = value;
    }
    std::vector<LayerRun> layers_;
    std::vector<Binding> bindings_;
    bool bindings_ready_ = false;
    // By layer, state and path: track_refs_[state_base_[layer] + state * paths + path].
    std::vector<TrackRef> track_refs_;
    std::vector<std::size_t> state_base_;
    // By layer and state, exit_timed_[exit_base_[layer] + state]: whether any transition the
    // state can take (its own or the layer's from any state) waits for an exit time.
    std::vector<std::uint8_t> exit_timed_;
    // By state of layer 0, the only one root motion comes from: whether the state has any.
    std::vector<std::uint8_t> root_moves_;
    std::vector<std::size_t> exit_base_;
    mutable std::set<std::string, std::less<>> warned_;
    // The object's live behaviours, gathered again whenever components, enabling or activation
    // change anywhere (structure_version), so that root motion needs no cast each frame.
    // Steady: as the last frame ended no transition could be taken, no event or root motion come,
    // and no pose change with time; it holds while the parameters, and each layer's state and
    // weight, stay as they were then (and no blend starts).
    struct SteadyLayer {
        int state = -1;
        float weight = 0.0f;
    };
    bool steady_ = false;
    std::uint64_t steady_params_ = 0;
    std::vector<SteadyLayer> steady_layers_;
    std::uint64_t entered_ = 0;  // counts the transitions taken
    bool steady_now() const;
    void note_steady(std::uint64_t entered_before);
    std::vector<Behaviour*> behaviours_;
    std::uint64_t behaviours_version_ = 0;
    std::vector<Behaviour*> receivers_;  // reused each frame
    // The last root motion turned into a world step and turn, and what it was worked out from:
    // the same rotation and deltas bit for bit give the same step and turn.
    struct MotionKey {
        Quat rotation{0, 0, 0, 0};
        Vec3 position{0.0f}, euler{0.0f};
    };
    MotionKey motion_key_;
    Vec3 motion_step_{0.0f};
    Quat motion_turn_{1, 0, 0, 0};
    bool motion_known_ = false;
    // The root motion last applied to the object itself, when it left the pose as it was: with the
    // same deltas and the object's pose version unchanged it would again.
    bool still_known_ = false;
    std::uint64_t still_version_ = 0;
    Vec3 still_position_{0.0f}, still_euler_{0.0f};
};

class AnimSystem : public System {
public:
    explicit AnimSystem(World& w) : System(w) {}
    void animation(float dt) override;

    void add(Animator& a);
    void remove(Animator& a);
    // The controller of this name from assets/animators, parsed once; nullptr (logged once) on errors.
    std::shared_ptr<const AnimatorController> controller(std::string_view name);

private:
    std::vector<Ref<Animator>> animators_;
    // The list as the running frame began, copied only when add or remove changes it mid-frame.
    std::vector<Ref<Animator>> snapshot_;
    bool running_ = false, snapshot_taken_ = false;
    void keep_snapshot();
    std::vector<std::pair<std::string, std::shared_ptr<const AnimatorController>>> cache_;
};

}  // namespace engine
