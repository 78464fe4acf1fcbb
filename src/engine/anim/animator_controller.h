#pragma once
// Animator controllers: the data an Animator plays. Loaded once per name from
// assets/animators/NAME.json and shared by every animator that names it.
//
// File format (every key is checked; an unknown key is an error):
//
// {
//   "name": "door",                                   optional, informational
//   "parameters": [
//     {"name": "estado", "type": "int", "default": 0}, type: "float" | "int" | "bool" | "trigger"
//     {"name": "speed", "type": "float", "default": 1.1} default: number, or bool for bool;
//   ],                                                 triggers start unset
//   "layers": [                                        layer 0 is the base layer (weight always 1)
//     {
//       "name": "Base",
//       "weight": 1,                                   0..1, default 1 (upper layers override by weight)
//       "default_state": "comenzar",                   default: the first state
//       "states": [
//         {
//           "name": "open",
//           "tag": "",                                 optional
//           "length": 0.8,                             seconds at speed 1, > 0, default 1
//           "speed": 1,                                default 1 (negative plays backwards)
//           "speed_parameter": "speed",                optional float parameter multiplying speed
//           "loop": false,                             default false
//           "root_motion": {"velocity": [0, 0, 1.4],   metres per second of state time, object space
//                           "angular": [0, 90, 0]},    degrees per second (Euler, Z then X then Y)
//           "tracks": [                                optional: poses of children of the animator's object
//             {"path": "Hinge/Leaf",                   a child path below the animator's object
//              "position": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 0.4]}],
//              "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 95, 0]}]}
//           ],                                         key times are normalized 0..1; values interpolate
//                                                      linearly (rotations as Euler degrees, per axis)
//           "events": [                                optional: messages to the animator's object
//             {"time": 0.6, "method": "SegundaParte"},
//             {"time": 0.2, "method": "Step", "int": 2}     argument: at most one of
//           ],                                         "int", "float", "string", or "object" (a child
//                                                      path of the animator's object, "" for itself,
//                                                      else the name of an active object in the world)
//           "transitions": [ TRANSITION, ... ]         tried in order; the first that holds is taken
//         }
//       ],
//       "any_state": [ TRANSITION, ... ]               tried before the current state's own transitions
//     }
//   ]
// }
//
// TRANSITION:
// {
//   "to": "closed",                                    a state of the same layer
//   "conditions": [{"parameter": "estado", "mode": "equals", "value": 0}],
//       mode: "greater" | "less" (float, int), "equals" | "not_equals" (int), "if" | "true" (bool),
//             "if_not" | "false" (bool), "trigger" (trigger; "if" on a trigger means the same).
//       All conditions must hold. The triggers a transition tests are consumed when it is taken.
//   "has_exit_time": true,                             default: true when "exit_time" is given
//   "exit_time": 0.9,                                  normalized; default 1. A looping state offers
//                                                      the exit every loop (at k + exit_time); a
//                                                      non-looping one from exit_time on.
//   "duration": 0.25,                                  blend time in SECONDS, default 0 (instant)
//   "offset": 0,                                       normalized start time in the target, default 0
//   "can_transition_to_self": false                    any-state transitions only, default false
// }
// A transition needs at least one condition or an exit time.
#include "engine/core/alongside.h"
#include "engine/core/mathf.h"

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class AnimParamType { float_, int_, bool_, trigger };

struct AnimParameter {
    std::string name;
    AnimParamType type = AnimParamType::float_;
    float default_float = 0.0f;
    int default_int = 0;
    bool default_bool = false;
};

enum class AnimConditionMode { greater, less, equals, not_equals, if_true, if_false, trigger };

struct AnimCondition {
    int parameter = -1;  // index into AnimatorController::parameters
    AnimConditionMode mode = AnimConditionMode::if_true;
    float threshold = 0.0f;
};

struct AnimTransition {
    int to = -1;  // state index in the layer
    std::vector<AnimCondition> conditions;
    bool has_exit_time = false;
    float exit_time = 1.0f;
    float duration = 0.0f;  // seconds
    float offset = 0.0f;    // normalized
    bool can_transition_to_self = false;
};

struct AnimKey {
    float time = 0.0f;  // normalized
    Vec3 value{0.0f};
};

struct AnimTrack {
    int path = -1;                  // index into AnimatorController::track_paths
    std::vector<AnimKey> position;  // local position
    std::vector<AnimKey> rotation;  // local Euler degrees
};

enum class AnimEventArg { none, integer, real, string, object };

struct AnimEvent {
    float time = 0.0f;  // normalized
    std::string method;
    AnimEventArg arg = AnimEventArg::none;
    int int_value = 0;
    float float_value = 0.0f;
    std::string string_value;  // the string, or the object path / name
};

struct AnimState {
    std::string name;
    std::string tag;
    float length = 1.0f;
    float speed = 1.0f;
    int speed_parameter = -1;  // float parameter index, or -1
    bool loop = false;
    Vec3 root_velocity{0.0f};  // object space, per second of state time
    Vec3 root_angular{0.0f};   // Euler degrees per second of state time
    std::vector<AnimTrack> tracks;
    std::vector<AnimEvent> events;  // sorted by time
    std::vector<AnimTransition> transitions;
    bool has_root_motion() const { return root_velocity != Vec3(0.0f) || root_angular != Vec3(0.0f); }
};

struct AnimLayer {
    std::string name;
    float weight = 1.0f;
    int default_state = 0;
    std::vector<AnimState> states;
    std::vector<AnimTransition> any_state;
    int find_state(std::string_view name) const;
};

class AnimatorController {
public:
    std::string name;  // the file stem, or the inline source name
    std::vector<AnimParameter> parameters;
    std::vector<AnimLayer> layers;
    // Every child path some track animates, and whether any state animates its position / rotation.
    std::vector<std::string> track_paths;
    std::vector<bool> path_has_position, path_has_rotation;

    int find_parameter(std::string_view name) const;
    // Builds the table find_parameter looks names up in (the parser does, once the parameters are
    // read); without it, or once the parameters change in number, it scans them.
    void index_parameters();

    // Parses a controller; on any error logs each problem (naming `source`, the state and the key)
    // and returns nullptr. `errors`, when given, receives the same lines.
    static std::shared_ptr<const AnimatorController> from_json(std::string_view json,
                                                               std::string_view source = "inline",
                                                               std::vector<std::string>* errors = nullptr);
    // Reads a file; a missing or unreadable file is an error like any other (logged, nullptr).
    // A file read again with the same text gives the same shared controller (or the same errors,
    // logged again) without being parsed again.
    static std::shared_ptr<const AnimatorController> load_file(const std::filesystem::path& path,
                                                               std::vector<std::string>* errors = nullptr);
    // Parses a file ahead of its load, logging nothing: the load then finds it parsed.
    static void preload(const std::filesystem::path& path);

private:
    [[gnu::noinline]] int scan_parameters(std::string_view name) const;
    // Open addressing over parameter indices (-1: empty); a power of two in size, at most half full.
    std::vector<int> param_slots_;
    int slot_shift_ = 62;  // a name's first slot: the top bits of its hash
    std::size_t indexed_count_ = 0;
};

// The controllers a scene text names, parsed on a thread of their own while the scene is parsed
// and built: its animators then find them parsed. Joined by finish() or the destructor.
class ControllerWarmup {
public:
    ControllerWarmup(std::filesystem::path assets, std::string_view scene_text);
    ~ControllerWarmup();
    ControllerWarmup(const ControllerWarmup&) = delete;
    ControllerWarmup& operator=(const ControllerWarmup&) = delete;
    void finish();

private:
    Alongside task_;
};

}  // namespace engine
