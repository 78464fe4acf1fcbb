#pragma once
// Scripted input: a file of timed touches, clicks, keys and checks, played into the InputSystem
// so a run can be driven and judged from outside. One command a line:
//   TIME COMMAND ARGS...   # comment
// TIME is seconds of unscaled time since the run started and never goes backwards, or +T: T
// seconds after the previous command finished (the first: after the script started playing).
// Waits, look-at and walk-to hold the script until they are done; an absolute time the
// script's clock has passed by then runs at once.
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/system.h"

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class InputSystem;

struct ReplayCommand {
    enum class Kind {
        tap,           // X Y: touch down, and up on the next frame
        touch_down,    // FINGER X Y
        touch_move,    // FINGER X Y
        touch_up,      // FINGER
        mouse_move,    // X Y
        mouse_down,    // BUTTON
        mouse_up,      // BUTTON
        key_down,      // KEY (SDL name, lower case; may hold spaces: "left shift")
        key_up,        // KEY
        click_text,    // "TEXT": press and release the centre of that UI text
        expect_scene,  // NAME
        expect_text,   // "TEXT"
        screenshot,    // PATH
        quit,
        wait_text,     // "TEXT" SECONDS: holds until that UI text shows
        wait_scene,    // NAME SECONDS: holds until that scene is active
        look_at,       // NAME SECONDS: drags the look until the main camera faces the object
        walk_to,       // NAME RADIUS SECONDS [run]: steers and holds w until that near it
        expect_near,   // NAME RADIUS
        seed,          // N: reseeds the random generator, so a part of a longer run replays as it does alone
    };
    Kind kind = Kind::quit;
    double time = 0;
    bool relative = false;  // time counts from the end of the previous command
    int line = 0;
    int id = 0;            // finger or button
    Vec2 position{0.0f};   // pixels, origin bottom-left
    std::string text;      // key, UI text, scene or object name, or path
    std::string source;    // the line as written, without its comment
    double timeout = 0;    // seconds a holding command may take
    float radius = 0;      // metres, horizontal
    bool run = false;      // walk-to also holds r
};

struct ReplayScript {
    std::vector<ReplayCommand> commands;
    // Empty when every line parsed; else why the first bad line did not.
    std::string error;
    int error_line = 0;  // 0 when the file itself could not be read
    bool ok() const { return error.empty(); }
};

// The whole script at once: the first malformed line (unknown command, wrong arguments,
// bad number, missing quote, time going backwards) makes the script unusable.
ReplayScript parse_replay(std::string_view text);
// Only a regular file of at most max_replay_bytes is read.
constexpr std::size_t max_replay_bytes = std::size_t{16} << 20;
ReplayScript load_replay_file(const std::filesystem::path& file);

// Finds the screen centre (pixels, origin bottom-left) of a visible, active UI text showing
// exactly this string. Set by the UI system; click-text and expect-text fail while it is unset.
using UiTextLocator = std::function<std::optional<Vec2>(std::string_view text)>;
UiTextLocator& ui_text_locator();

// Writes the current frame to an image file; false when it could not. Set by the renderer;
// unset in headless runs.
using ScreenshotHook = std::function<bool(const std::string& path)>;
ScreenshotHook& screenshot_hook();

// Plays a script into the world's InputSystem. Its commands are fed from the start of the
// InputSystem's begin_frame, so they land in the input of the frame whose unscaled time
// reaches them. A failed check ends the run with exit code 3; a script that did not parse,
// with exit code 2 before the first frame.
class ReplayPlayer : public System {
public:
    explicit ReplayPlayer(World& w);

    void play(ReplayScript script);
    bool playing() const { return playing_; }
    // Every command has run (or the run was ended by one).
    bool finished() const { return !playing_ || stopped_ || (next_ >= script_.commands.size() && !holding_); }
    std::size_t commands_run() const { return next_; }

private:
    void feed();
    // False when the run must stop here.
    bool run(const ReplayCommand& c, InputSystem& in);
    void fail(const ReplayCommand& c, const std::string& why);
    int free_finger(const InputSystem& in) const;
    // One frame of the holding command; false while it still holds (or it failed).
    bool hold(const ReplayCommand& c, InputSystem& in, double now);
    // Drags the look by the yaw and pitch (degrees) still to turn.
    void steer(InputSystem& in, Vec2 error, bool walking);
    void drag(InputSystem& in, Vec2 delta);
    // Ends the drag and lets go of the walking keys.
    void release(InputSystem& in);
    void lift(InputSystem& in);
    // A look-at or walk-to is done: lets go of what the next command, when it follows at once,
    // does not go on with, so a path of walk-tos is walked without stopping.
    void hand_over(InputSystem& in, double now);
    // Walks forward (w; on a touch screen also a finger pushing the stick up) or stops.
    void walk(InputSystem& in, bool on);
    Object* target(const ReplayCommand& c);

    // Where the look drag is: the pointer placed, then pressed, then moving.
    enum class Drag { none, placed, pressed };

    ReplayScript script_;
    std::size_t next_ = 0;
    bool playing_ = false;
    bool stopped_ = false;
    std::vector<std::function<void(InputSystem&)>> next_frame_;
    std::vector<int> reserved_fingers_;
    // When the previous command finished: +T counts from here.
    double clock_ = 0;
    bool holding_ = false;
    double hold_start_ = 0;
    Ref<Object> target_;
    Drag drag_ = Drag::none;
    Vec2 pointer_{0.0f};
    int drag_finger_ = -1;
    bool walking_ = false, running_ = false;
    int stick_finger_ = -1;
    int stick_frames_ = 0;  // frames the stick finger has been down
    std::optional<Vec3> last_forward_;
    Vec2 gain_scale_{1.0f}, last_error_{0.0f};  // per axis: yaw, pitch
};

}  // namespace engine
