/*
 * Turns a text script of timed commands into input events, as if a person were at the controls,
 * and checks scenes, texts and positions along the way. Each line passes through tokenize and
 * parse_arguments into a command, and one bad line empties the whole list. The input system calls
 * feed(), which sends last frame's releases, carries on an unfinished hold, then starts commands
 * as they fall due. Plain commands finish inside run(); waits, looks and walks return to hold()
 * frame after frame, and later commands wait for them. A failure stops playback and requests a
 * quit with a nonzero code.
 */
#include "engine/input/replay.h"

#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/render/camera.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
// Order 1 puts this after the input system, which the constructor looks up just once; without it
// there, no feed would be added and no script would play.
RegisterSystem<ReplayPlayer> reg_replay(1);

// Commands become due a hair early so float clocks that land just short of a time still fire.
constexpr double kTimeSlack = 1e-4;
// Fingers the player lifts by itself (tap, click-text, look drags) come from here, clear of script ids.
constexpr int kFirstSyntheticFinger = 100;
// Look drags: pixels (on a 1280 wide screen) per degree still to turn, at most this share of
// the screen's width a frame; on target within this many degrees, and still when the view
// turned less than this in the last frame.
constexpr float kDragPixelsPerDegree = 0.8f;
// On a 1280 wide screen this is 38.4 pixels. At 0.8 pixels per degree and full gain the cap starts
// to bite at 48 degrees still to turn.
constexpr float kMostDragPerFrame = 0.03f;
// Both conditions are needed to end a look: a view sweeping past the target is within tolerance
// for a moment but is still turning.
constexpr float kLookTolerance = 3.0f;
constexpr float kSettledTurn = 0.25f;
// An error that changed sign by more than this many degrees was an overshoot; the gain is
// halved for it, down to this share.
constexpr float kOvershoot = 0.5f, kWalkOvershoot = 2.0f;
// The floors keep repeated halving from stalling the turn. A look's gain goes 1, 0.5, 0.25, 0.125,
// 0.0625 and then stays at 0.05; a walk's stops at 0.25.
constexpr float kLeastGainScale = 0.05f, kLeastWalkGainScale = 0.25f;

float degrees(float radians) { return radians * 57.29577951f; }

// Brings an angle into -180 up to but not including 180, so a turn takes the short way round: 350
// gives fmod(530, 360) = 170, then -10. fmod keeps the sign of its input, so a negative rest needs
// the extra 360: -190 gives -10, then 350, then 170.
float wrap_degrees(float a) {
    a = std::fmod(a + 180.0f, 360.0f);
    if (a < 0) a += 360.0f;
    return a - 180.0f;
}

// Neither vector needs unit length, as the dot product is divided by both lengths. The floor on
// the divisor avoids dividing by zero, and the clamp matters because rounding can push the cosine
// just past 1, where acos returns NaN.
float angle_between(const Vec3& a, const Vec3& b) {
    float c = (a.x * b.x + a.y * b.y + a.z * b.z) / std::max(1e-6f, std::sqrt((a.x * a.x + a.y * a.y + a.z * a.z) * (b.x * b.x + b.y * b.y + b.z * b.z)));
    return degrees(std::acos(std::clamp(c, -1.0f, 1.0f)));
}

// Degrees the view at `eye` looking along `forward` must still turn to face `target`: yaw (about
// +y, 0 along +z, 90 along +x; positive turns right) and pitch (positive turns down), toward
// level instead when `level`.
Vec2 aim_error(const Vec3& eye, const Vec3& forward, const Vec3& target, bool level) {
    // For a target 3 ahead and 3 below, d is (0, -3, 3), so the wanted pitch is atan2(3, 3) = 45
    // degrees down. The current pitch comes from forward.y alone, which needs `forward` to have
    // unit length.
    Vec3 d = target - eye;
    float flat = std::sqrt(d.x * d.x + d.z * d.z);
    float yaw = degrees(std::atan2(forward.x, forward.z));
    float pitch = degrees(std::asin(std::clamp(-forward.y, -1.0f, 1.0f)));
    // Straight above or below the eye there is no heading to aim for, so the present yaw is kept
    // and the yaw error is 0.
    float want_yaw = flat > 1e-3f ? degrees(std::atan2(d.x, d.z)) : yaw;
    float want_pitch = level ? 0.0f : degrees(std::atan2(-d.y, flat));
    // Yaw can cross the seam at 180 degrees and is wrapped; both pitches lie within 90 degrees of
    // level, so their difference needs no wrapping.
    return Vec2(wrap_degrees(want_yaw - yaw), want_pitch - pitch);
}

// Height is ignored, so a camera at eye level directly over an object's origin is 0 away from it.
// walk-to and expect-near both measure with this, so they agree on what a radius means.
float horizontal_distance(const Vec3& a, const Vec3& b) {
    float dx = a.x - b.x, dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Two decimals, for messages.
std::string two_places(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// `quoted` is kept because it changes meaning: a quoted \"5\" is text and not a number, and a
// quoted word is never taken as a command.
struct Token {
    std::string text;
    bool quoted = false;
};

// Splits a line into tokens; a '#' outside quotes starts a comment. Empty on success, else why not.
std::string tokenize(std::string_view line, std::vector<Token>& out, std::string& source) {
    std::size_t i = 0, end = line.size();
    auto space = [](char c) { return c == ' ' || c == '\t'; };
    while (i < end) {
        while (i < end && space(line[i])) ++i;
        if (i >= end) break;
        if (line[i] == '#') {
            // Pulling `end` in ends the outer loop and also cuts the comment from `source` below.
            end = i;
            break;
        }
        Token t;
        if (line[i] == '"') {
            t.quoted = true;
            ++i;
            bool closed = false;
            while (i < end) {
                char c = line[i++];
                if (c == '\\' && i < end && (line[i] == '"' || line[i] == '\\')) {
                    t.text += line[i++];
                } else if (c == '"') {
                    closed = true;
                    break;
                } else {
                    t.text += c;
                }
            }
            if (!closed) return "missing closing quote";
            // Without this, \"a\"b would silently become two tokens. A '#' may follow directly,
            // since it starts a comment.
            if (i < end && !space(line[i]) && line[i] != '#') return "text after a closing quote";
        } else {
            while (i < end && !space(line[i]) && line[i] != '#') {
                if (line[i] == '"') return "stray quote";
                t.text += line[i++];
            }
        }
        out.push_back(std::move(t));
    }
    std::string_view kept = line.substr(0, end);
    while (!kept.empty() && space(kept.front())) kept.remove_prefix(1);
    while (!kept.empty() && space(kept.back())) kept.remove_suffix(1);
    source = std::string(kept);
    return {};
}

// The whole token must be a number: 1.5s stops from_chars before the end and is refused.
// from_chars ignores the locale and accepts no leading '+'. It does accept inf and nan, which the
// last test turns away so that they never reach a time or a coordinate.
bool parse_double(const Token& t, double& v) {
    if (t.quoted || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

// Follows the same rules for whole numbers; a value too large for an int fails through the error
// code instead of wrapping.
bool parse_int(const Token& t, int& v) {
    if (t.quoted || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

std::string lower(std::string s) {
    // tolower is undefined for negative values other than EOF, which a plain char can hold for
    // bytes above 127, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct CommandForm {
    const char* name;
    ReplayCommand::Kind kind;
};

// The words a script may use, matched exactly and with case. A new entry also needs its arguments
// read in parse_arguments and its action in run(), or in hold() together with a place in holds().
constexpr CommandForm kCommands[] = {
    {"tap", ReplayCommand::Kind::tap},
    {"touch-down", ReplayCommand::Kind::touch_down},
    {"touch-move", ReplayCommand::Kind::touch_move},
    {"touch-up", ReplayCommand::Kind::touch_up},
    {"mouse-move", ReplayCommand::Kind::mouse_move},
    {"mouse-down", ReplayCommand::Kind::mouse_down},
    {"mouse-up", ReplayCommand::Kind::mouse_up},
    {"key-down", ReplayCommand::Kind::key_down},
    {"key-up", ReplayCommand::Kind::key_up},
    {"click-text", ReplayCommand::Kind::click_text},
    {"expect-scene", ReplayCommand::Kind::expect_scene},
    {"expect-text", ReplayCommand::Kind::expect_text},
    {"screenshot", ReplayCommand::Kind::screenshot},
    {"quit", ReplayCommand::Kind::quit},
    {"wait-text", ReplayCommand::Kind::wait_text},
    {"wait-scene", ReplayCommand::Kind::wait_scene},
    {"look-at", ReplayCommand::Kind::look_at},
    {"walk-to", ReplayCommand::Kind::walk_to},
    {"expect-near", ReplayCommand::Kind::expect_near},
    {"seed", ReplayCommand::Kind::seed},
};

// Decides which route feed() takes: these four go to hold() every frame until done, the others to
// run() once. It has to agree with the cases those two functions handle.
bool holds(ReplayCommand::Kind k) {
    using K = ReplayCommand::Kind;
    return k == K::wait_text || k == K::wait_scene || k == K::look_at || k == K::walk_to;
}

// Fills `c` from the arguments after the command word. Empty on success, else why not.
std::string parse_arguments(const std::string& name, const std::vector<Token>& a, ReplayCommand& c) {
    using K = ReplayCommand::Kind;
    // The helpers below return an empty string on success, like the function itself. Those that
    // index `a` do not check its size, so the argument count has to be tested before they are
    // called.
    auto count = [&](std::size_t n, const char* usage) -> std::string {
        if (a.size() != n) return name + " takes " + usage;
        return {};
    };
    auto point = [&](std::size_t at) -> std::string {
        double x, y;
        if (!parse_double(a[at], x) || !parse_double(a[at + 1], y))
            return "bad coordinates \"" + a[at].text + " " + a[at + 1].text + "\"";
        c.position = Vec2(static_cast<float>(x), static_cast<float>(y));
        return {};
    };
    // The id field serves several commands: a finger, a mouse button or a random seed, depending
    // on the kind.
    auto finger = [&]() -> std::string {
        if (!parse_int(a[0], c.id) || c.id < 0) return "bad finger id \"" + a[0].text + "\"";
        return {};
    };
    auto button = [&]() -> std::string {
        if (!parse_int(a[0], c.id) || c.id < 0 || c.id > 2) return "bad mouse button \"" + a[0].text + "\" (0, 1 or 2)";
        return {};
    };
    auto quoted = [&]() -> std::string {
        if (a.size() != 1 || !a[0].quoted) return name + " takes one quoted string";
        c.text = a[0].text;
        return {};
    };
    auto word = [&](const char* what) -> std::string {
        if (a.size() != 1 || a[0].text.empty()) return name + " takes " + what;
        c.text = a[0].text;
        return {};
    };
    // An object or scene name: a word, or quoted when it holds spaces.
    auto name_at = [&](std::size_t at) -> std::string {
        if (a[at].text.empty()) return name + " takes a name";
        c.text = a[at].text;
        return {};
    };
    // Zero is allowed: hold() tests its condition before the deadline, so a wait of 0 seconds
    // still gets one look.
    auto seconds_at = [&](std::size_t at) -> std::string {
        if (!parse_double(a[at], c.timeout) || c.timeout < 0)
            return "bad seconds \"" + a[at].text + "\" (not negative)";
        return {};
    };
    auto radius_at = [&](std::size_t at) -> std::string {
        double r;
        if (!parse_double(a[at], r) || r <= 0) return "bad radius \"" + a[at].text + "\" (metres, above 0)";
        c.radius = static_cast<float>(r);
        return {};
    };
    std::string err;
    switch (c.kind) {
        case K::tap:
        case K::mouse_move:
            if (!(err = count(2, "X Y")).empty()) return err;
            return point(0);
        case K::touch_down:
        case K::touch_move:
            if (!(err = count(3, "FINGER X Y")).empty()) return err;
            if (!(err = finger()).empty()) return err;
            return point(1);
        case K::touch_up:
            if (!(err = count(1, "FINGER")).empty()) return err;
            return finger();
        case K::mouse_down:
        case K::mouse_up:
            if (!(err = count(1, "BUTTON")).empty()) return err;
            return button();
        case K::key_down:
        case K::key_up:
            if (a.empty()) return name + " takes a key name";
            if (a.size() == 1) {
                c.text = lower(a[0].text);
            } else {
                // Key names of several words need no quotes: key-down Left Shift becomes \"left
                // shift\", with single spaces however wide the gaps were. A single token may be
                // quoted, but mixing quoted tokens with others is refused.
                for (const Token& t : a) {
                    if (t.quoted) return name + " takes one key name";
                    if (!c.text.empty()) c.text += ' ';
                    c.text += lower(t.text);
                }
            }
            // Catches a lone pair of empty quotes, which does count as one argument.
            if (c.text.empty()) return name + " takes a key name";
            return {};
        case K::click_text:
        case K::expect_text:
            return quoted();
        case K::expect_scene:
            return word("a scene name");
        case K::screenshot:
            return word("a file path");
        case K::quit:
            return count(0, "no arguments");
        case K::wait_text:
            if (a.size() != 2 || !a[0].quoted) return name + " takes \"TEXT\" SECONDS";
            c.text = a[0].text;
            return seconds_at(1);
        case K::wait_scene:
        case K::look_at:
            if (!(err = count(2, "NAME SECONDS")).empty()) return err;
            if (!(err = name_at(0)).empty()) return err;
            return seconds_at(1);
        case K::walk_to:
            if (a.size() < 3 || a.size() > 4) return name + " takes NAME RADIUS SECONDS [run]";
            if (!(err = name_at(0)).empty()) return err;
            if (!(err = radius_at(1)).empty()) return err;
            if (!(err = seconds_at(2)).empty()) return err;
            if (a.size() == 4) {
                // The option has to be the bare word run; any other fourth argument is an error,
                // so a misspelling does not turn into a plain walk.
                if (a[3].quoted || a[3].text != "run") return "unknown option \"" + a[3].text + "\" (only run)";
                c.run = true;
            }
            return {};
        case K::expect_near:
            if (!(err = count(2, "NAME RADIUS")).empty()) return err;
            if (!(err = name_at(0)).empty()) return err;
            return radius_at(1);
        case K::seed:
            if (!(err = count(1, "N")).empty()) return err;
            if (!parse_int(a[0], c.id) || c.id < 0) return "bad seed \"" + a[0].text + "\"";
            return {};
    }
    return {};
}

}  // namespace

// Returned by reference so that the code which knows the UI can install its function here. Callers
// must test it first, as it is empty until then. A static inside the function is built on first
// use, so it can be set even while other globals are still being constructed.
UiTextLocator& ui_text_locator() {
    static UiTextLocator f;
    return f;
}

// Works the same way for the renderer; when it stays empty, run() treats a screenshot as a logged
// no-op and not as a failure.
ScreenshotHook& screenshot_hook() {
    static ScreenshotHook f;
    return f;
}

ReplayScript parse_replay(std::string_view text) {
    ReplayScript script;
    // Dropping the commands read so far makes parsing all or nothing: a script with an error has
    // no first half that could be played.
    auto bad = [&](int line, std::string why) {
        script.commands.clear();
        script.error = std::move(why);
        script.error_line = line;
        return script;
    };
    double last = 0;
    int line_no = 0;
    std::size_t pos = 0;
    // The bound includes text.size(), so text ending in a newline gives one last empty line, which
    // is skipped. When no newline is left, pos is set past the end to stop the loop.
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        // Takes off the carriage return of a CRLF line end, which would otherwise stick to the
        // last token.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::vector<Token> tokens;
        ReplayCommand c;
        if (std::string err = tokenize(line, tokens, c.source); !err.empty()) return bad(line_no, err);
        // Blank and comment lines are skipped only after line_no was raised, so reported numbers
        // match an editor's.
        if (tokens.empty()) continue;
        c.line = line_no;
        // A copy, because the '+' is cut off below while the error message shows the token as
        // written.
        Token when = tokens[0];
        if (!when.quoted && when.text.starts_with('+')) {
            c.relative = true;
            when.text.erase(0, 1);
        }
        // Only one '+' is accepted, so ++1 is refused after the first was removed. A quoted time
        // fails inside parse_double.
        if (when.text.starts_with('+') || !parse_double(when, c.time) || c.time < 0)
            return bad(line_no, "bad time \"" + tokens[0].text + "\" (seconds, not negative, or +seconds)");
        if (!c.relative) {
            // Only absolute times are compared: a +T one lands wherever the holds before it end.
            if (c.time < last) return bad(line_no, "time goes backwards");
            last = c.time;
        }
        if (tokens.size() < 2) return bad(line_no, "missing command after the time");
        const Token& cmd = tokens[1];
        const CommandForm* form = nullptr;
        for (const CommandForm& f : kCommands)
            if (!cmd.quoted && cmd.text == f.name) form = &f;
        if (!form) return bad(line_no, "unknown command \"" + cmd.text + "\"");
        c.kind = form->kind;
        std::vector<Token> args(tokens.begin() + 2, tokens.end());
        if (std::string err = parse_arguments(cmd.text, args, c); !err.empty()) return bad(line_no, err);
        script.commands.push_back(std::move(c));
    }
    return script;
}

ReplayScript load_replay_file(const std::filesystem::path& file) {
    // The errors set here carry no line number; play() then logs them without one.
    ReplayScript s;
    // A device or a pipe could be endless (/dev/zero): only a regular file, of a bounded size.
    std::error_code ec;
    // With an error code given, status() reports trouble there and does not throw. It follows
    // links, so a link to a regular file is accepted.
    auto st = std::filesystem::status(file, ec);
    if (ec || !std::filesystem::exists(st)) {
        s.error = "cannot read " + file.string();
        return s;
    }
    if (!std::filesystem::is_regular_file(st)) {
        s.error = "cannot read " + file.string() + ": not a regular file";
        return s;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        s.error = "cannot read " + file.string();
        return s;
    }
    // Read one byte past the limit, so a file that grew after the check is caught too.
    // In chunks, so a short script does not pay for the whole limit up front.
    std::string text;
    char chunk[1 << 16];
    // A last chunk shorter than the buffer puts the stream in a failed state although it delivered
    // bytes, so the loop goes by gcount(). The next read on the failed stream counts 0 and ends
    // it.
    while (text.size() <= max_replay_bytes && in.read(chunk, sizeof chunk).gcount() > 0) {
        std::size_t room = max_replay_bytes + 1 - text.size();
        text.append(chunk, std::min(room, static_cast<std::size_t>(in.gcount())));
    }
    if (text.size() > max_replay_bytes) {
        s.error = "cannot read " + file.string() + ": larger than " + std::to_string(max_replay_bytes >> 20) + " MB";
        return s;
    }
    return parse_replay(text);
}

// ---- ReplayPlayer ----------------------------------------------------------------------------

ReplayPlayer::ReplayPlayer(World& w) : System(w) {
    // Input is made first (order 0), so it is there to feed.
    if (auto* in = w.find_system<InputSystem>()) in->add_feed([this] { feed(); });
}

// Starts over completely: every field that feed() and the steering carry from frame to frame is
// reset, so a second script inherits nothing from the first. A script that failed to parse is
// reported here and ends the program with code 2, against 3 for a failed command and 0 for quit.
void ReplayPlayer::play(ReplayScript script) {
    script_ = std::move(script);
    next_ = 0;
    next_frame_.clear();
    reserved_fingers_.clear();
    stopped_ = false;
    playing_ = true;
    // A +T first line counts from when the script starts playing.
    clock_ = Time::unscaled_time();
    holding_ = false;
    target_ = {};
    drag_ = Drag::none;
    drag_finger_ = -1;
    walking_ = running_ = false;
    stick_finger_ = -1;
    stick_frames_ = 0;
    last_forward_.reset();
    if (!script_.ok()) {
        if (script_.error_line > 0)
            log::error("replay: line {}: {}", script_.error_line, script_.error);
        else
            log::error("replay: {}", script_.error);
        stopped_ = true;
        world().request_quit(2);
    }
}

// Gives the lowest id from 100 up that is neither reserved by the player nor among the current
// touches. With a look drag on 100, the walking stick gets 101. The caller has to add the id to
// reserved_fingers_ and erase it again on release.
int ReplayPlayer::free_finger(const InputSystem& in) const {
    for (int id = kFirstSyntheticFinger;; ++id) {
        bool used = std::find(reserved_fingers_.begin(), reserved_fingers_.end(), id) != reserved_fingers_.end();
        for (const Touch& t : in.state().touches) used = used || t.finger_id == id;
        if (!used) return id;
    }
}

// Ends playback for good. The keys and fingers of the steering are let go here because feed() does
// nothing once stopped_ is set, so no later frame would do it. Callers must return right after
// this call.
void ReplayPlayer::fail(const ReplayCommand& c, const std::string& why) {
    log::error("replay: line {}: \"{}\" failed: {}", c.line, c.source, why);
    stopped_ = true;
    holding_ = false;
    if (auto* in = world().find_system<InputSystem>()) release(*in);
    world().request_quit(3);
}

// Plays a command that finishes at once. False means that playback must stop, which covers both a
// failure, already reported through fail(), and a successful quit.
bool ReplayPlayer::run(const ReplayCommand& c, InputSystem& in) {
    using K = ReplayCommand::Kind;
    auto press_at = [&](Vec2 p) {
        if (in.state().touch_platform) {
            int f = free_finger(in);
            reserved_fingers_.push_back(f);
            in.touch_down(f, p);
            // The release waits for the next frame so that press and release are not fed in the
            // same one. The id stays reserved until then, so a second tap in this frame gets a
            // different finger.
            next_frame_.push_back([this, f](InputSystem& i) {
                i.touch_up(f);
                std::erase(reserved_fingers_, f);
            });
        } else {
            // The pointer moves first, so the press lands on the text and not where the pointer
            // was before.
            in.mouse_move(p);
            in.mouse_button_event(0, true);
            next_frame_.push_back([](InputSystem& i) { i.mouse_button_event(0, false); });
        }
    };
    auto locate = [&](const char* what) -> std::optional<Vec2> {
        auto& locator = ui_text_locator();
        if (!locator) {
            fail(c, std::string(what) + " needs the UI system (no UI text locator is set)");
            return std::nullopt;
        }
        auto at = locator(c.text);
        if (!at) fail(c, "no visible, active UI text shows \"" + c.text + "\"");
        return at;
    };

    switch (c.kind) {
        case K::tap: {
            // A tap is a touch on every platform; only click-text chooses between finger and
            // mouse.
            int f = free_finger(in);
            reserved_fingers_.push_back(f);
            in.touch_down(f, c.position);
            next_frame_.push_back([this, f](InputSystem& i) {
                i.touch_up(f);
                std::erase(reserved_fingers_, f);
            });
            return true;
        }
        case K::touch_down: in.touch_down(c.id, c.position); return true;
        case K::touch_move: in.touch_move(c.id, c.position); return true;
        case K::touch_up: in.touch_up(c.id); return true;
        case K::mouse_move: in.mouse_move(c.position); return true;
        case K::mouse_down: in.mouse_button_event(c.id, true); return true;
        case K::mouse_up: in.mouse_button_event(c.id, false); return true;
        case K::key_down: in.key_event(c.text, true); return true;
        case K::key_up: in.key_event(c.text, false); return true;
        case K::click_text: {
            auto at = locate("click-text");
            if (!at) return false;
            press_at(*at);
            return true;
        }
        case K::expect_text:
            return locate("expect-text").has_value();
        case K::expect_scene: {
            std::string active = world().scenes().active_scene_name();
            if (active != c.text) {
                fail(c, "the active scene is \"" + active + "\"");
                return false;
            }
            return true;
        }
        case K::screenshot: {
            auto& hook = screenshot_hook();
            if (!hook) {
                // A missing hook passes, so the same script also runs without a renderer; a hook
                // that reports failure does not.
                log::info("replay: line {}: screenshot {}: no renderer, nothing written (headless)", c.line, c.text);
            } else if (!hook(c.text)) {
                fail(c, "could not write " + c.text);
                return false;
            }
            return true;
        }
        case K::seed:
            Random::seed(static_cast<std::uint64_t>(c.id));
            return true;
        case K::quit:
            log::info("replay: line {}: quit", c.line);
            world().request_quit(0);
            return false;
        case K::expect_near: {
            target_ = {};  // the object a walk or a look held is not this one's
            Object* o = target(c);
            if (!o) return false;
            Camera* cam = Camera::main();
            if (!cam) {
                fail(c, "there is no main camera");
                return false;
            }
            float d = horizontal_distance(cam->transform().position(), o->transform().position());
            // A camera exactly at the radius passes, matching the `<=` with which walk-to ends.
            if (d > c.radius) {
                fail(c, "the main camera is " + two_places(d) + " m from \"" + c.text + "\"");
                return false;
            }
            return true;
        }
        case K::wait_text:
        case K::wait_scene:
        case K::look_at:
        case K::walk_to:
            break;  // played frame by frame by hold()
    }
    return true;
}

// Finds the object a command names and keeps it in target_, so a hold follows one object from
// frame to frame. It searches again when that object is gone or inactive, which lets a walk pick
// up a replacement. On null the failure has already been reported.
Object* ReplayPlayer::target(const ReplayCommand& c) {
    Object* found = target_.get();
    if (!found || !found->active_in_hierarchy()) {
        // An id names one object; a name may be shared, so an id wins over the first name.
        found = nullptr;
        for (const auto& o : world().objects()) {
            if (!o->alive() || !o->active_in_hierarchy()) continue;
            if (o->scene_id() == c.text) {
                found = o.get();
                break;
            }
            // A name match does not end the search, because a later object may carry the text as
            // its id: with an object named door followed by one whose id is door, the second is
            // chosen.
            if (!found && o->name() == c.text) found = o.get();
        }
        target_ = found ? Ref<Object>(found) : Ref<Object>();
    }
    if (!found) fail(c, "no active object has the id or name \"" + c.text + "\"");
    return found;
}

// Advances the look drag by one step per call. A finger goes down on the first call and moves from
// the second on; a mouse is placed, then pressed, then moved. The delta of a starting step is
// dropped, which loses nothing, since steer() works out the remaining error anew each frame.
void ReplayPlayer::drag(InputSystem& in, Vec2 delta) {
    const float w = static_cast<float>(in.state().width), h = static_cast<float>(in.state().height);
    // The look area is the right part of the screen.
    const Vec2 start(w * 0.7f, h * 0.5f);
    const bool touch = in.state().touch_platform;
    switch (drag_) {
        case Drag::none:
            pointer_ = start;
            if (touch) {
                drag_finger_ = free_finger(in);
                reserved_fingers_.push_back(drag_finger_);
                in.touch_down(drag_finger_, start);
                drag_ = Drag::pressed;
            } else {
                // Moved there a frame before the press, so the jump is not read as a drag.
                in.mouse_move(start);
                drag_ = Drag::placed;
            }
            return;
        case Drag::placed:
            in.mouse_button_event(0, true);
            drag_ = Drag::pressed;
            return;
        case Drag::pressed: {
            pointer_ += delta;
            // Kept off the edges and the corner buttons, where a pointer passing over would count.
            bool inside = pointer_.x > w * 0.55f && pointer_.x < w * 0.85f && pointer_.y > h * 0.2f && pointer_.y < h * 0.8f;
            if (!inside) {
                lift(in);  // and start again from the middle next frame
                return;
            }
            if (touch) in.touch_move(drag_finger_, pointer_);
            else in.mouse_move(pointer_);
            return;
        }
    }
}

// Lets go of all that steering can hold down: the look drag, the walk key with its stick, and the
// run key. Each part checks its own state, so calling it with nothing held sends no events.
void ReplayPlayer::release(InputSystem& in) {
    lift(in);
    walk(in, false);
    if (running_) in.key_event("r", false);
    running_ = false;
}

// Called when a look or walk succeeds, to keep held what the next command goes on using. A walk
// followed by +0 walk-to keeps w down and does not stutter; followed by +1 walk-to it lets go,
// since no hold would be steering during that second.
void ReplayPlayer::hand_over(InputSystem& in, double now) {
    using K = ReplayCommand::Kind;
    // feed() has already moved next_ past the running command, so this is the one after it.
    const ReplayCommand* next = next_ < script_.commands.size() ? &script_.commands[next_] : nullptr;
    // The clock moves to now when this hold ends; the next command starts at once if it is due.
    if (next && (next->relative ? now + next->time : next->time) > now + kTimeSlack) next = nullptr;
    const bool steers = next && (next->kind == K::look_at || next->kind == K::walk_to);
    const bool walks = next && next->kind == K::walk_to;
    if (!steers) lift(in);
    if (!walks) walk(in, false);
    if (running_ && !(walks && next->run)) {
        in.key_event("r", false);
        running_ = false;
    }
}

// Call it every frame while walking: the key is sent only on a change, but the stick advances one
// stage per call. On a touch platform both the key and the stick are used. Switching off when
// already off does nothing.
void ReplayPlayer::walk(InputSystem& in, bool on) {
    if (on != walking_) in.key_event("w", on);
    walking_ = on;
    if (!on) {
        if (stick_finger_ >= 0) {
            in.touch_up(stick_finger_);
            std::erase(reserved_fingers_, stick_finger_);
        }
        stick_finger_ = -1;
        stick_frames_ = 0;
        return;
    }
    if (!in.state().touch_platform) return;
    // The floating stick: a finger down on the left part of the screen, then pushed up in two
    // moves, as a thumb does.
    const float w = static_cast<float>(in.state().width), h = static_cast<float>(in.state().height);
    const Vec2 base(w * 0.23f, h * 0.42f);
    if (stick_finger_ < 0) {
        stick_finger_ = free_finger(in);
        reserved_fingers_.push_back(stick_finger_);
        in.touch_down(stick_finger_, base);
    } else if (stick_frames_ == 1) {
        in.touch_move(stick_finger_, base + Vec2(0.0f, h * 0.06f));
    } else if (stick_frames_ == 2) {
        in.touch_move(stick_finger_, base + Vec2(0.0f, h * 0.17f));
    }
    ++stick_frames_;
}

void ReplayPlayer::lift(InputSystem& in) {
    // Only a pressed drag has something to release; a mouse that was merely placed has no button
    // down. The finger id tells touch from mouse, as it is -1 for a mouse drag.
    if (drag_ == Drag::pressed) {
        if (drag_finger_ >= 0) {
            in.touch_up(drag_finger_);
            std::erase(reserved_fingers_, drag_finger_);
        } else {
            in.mouse_button_event(0, false);
        }
    }
    drag_ = Drag::none;
    drag_finger_ = -1;
}

void ReplayPlayer::steer(InputSystem& in, Vec2 error, bool walking) {
    // Pixels per degree still to turn, scaled with the screen as drags are read. The look's own
    // smoothing lags, so at a high sensitivity this overshoots: each overshoot (the error
    // changing sign) lowers that axis's gain until it settles. A walk keeps more of it: the
    // heading wanders as the body moves, and a weak turn would circle the mark.
    const float overshoot = walking ? kWalkOvershoot : kOvershoot;
    const float least = walking ? kLeastWalkGainScale : kLeastGainScale;
    for (int axis = 0; axis < 2; ++axis) {
        float e = error[axis], was = last_error_[axis];
        // Both errors must lie beyond the threshold, so jitter around zero does not count. For a
        // look, going from 4 to -3 degrees halves the gain. last_error_ starts at 0 for each hold,
        // so its first frame never looks like an overshoot.
        if (std::fabs(e) > overshoot && std::fabs(was) > overshoot && (e > 0) != (was > 0))
            gain_scale_[axis] = std::max(least, gain_scale_[axis] * 0.5f);
        last_error_[axis] = e;
    }
    const float w = static_cast<float>(in.state().width);
    // On a 1280 wide screen 10 degrees asks for 8 pixels, and on a 2560 wide one for 16. An error
    // of 90 degrees would ask for 72 and is cut to 38.4 on the narrower screen.
    const float gain = kDragPixelsPerDegree * w / 1280.0f, most = kMostDragPerFrame * w;
    Vec2 delta(error.x * gain * gain_scale_.x, error.y * gain * gain_scale_.y);
    // Moving the pointer up looks up.
    drag(in, Vec2(std::clamp(delta.x, -most, most), std::clamp(-delta.y, -most, most)));
}

// Plays one frame of a waiting command. True means it is done; false means either that it needs
// another frame or that it failed, in which case fail() has set stopped_. Success is tested before
// lateness, so a condition met on the very frame the time runs out still passes.
bool ReplayPlayer::hold(const ReplayCommand& c, InputSystem& in, double now) {
    using K = ReplayCommand::Kind;
    // Measured from when the command was due, not from the frame that noticed it, so the allowed
    // time does not depend on the frame rate.
    const bool late = now - hold_start_ > c.timeout + kTimeSlack;
    auto within = [&] { return two_places(static_cast<float>(c.timeout)) + " s"; };
    switch (c.kind) {
        case K::wait_text: {
            auto& locator = ui_text_locator();
            if (!locator) {
                fail(c, "wait-text needs the UI system (no UI text locator is set)");
                return false;
            }
            if (locator(c.text)) return true;
            if (late) fail(c, "no visible, active UI text showed \"" + c.text + "\" within " + within());
            return false;
        }
        case K::wait_scene: {
            std::string active = world().scenes().active_scene_name();
            if (active == c.text) return true;
            if (late) fail(c, "the active scene was still \"" + active + "\" after " + within());
            return false;
        }
        case K::look_at:
        case K::walk_to: {
            Object* o = target(c);
            if (!o) return false;
            Camera* cam = Camera::main();
            if (!cam) {
                // Between scenes there may be none for a while.
                lift(in);
                walk(in, false);
                if (late) fail(c, "there was no main camera within " + within());
                return false;
            }
            Vec3 at = o->transform().position();
            Vec3 eye = cam->transform().position();
            Vec3 forward = cam->transform().forward();
            // The first frame has no earlier view to compare with, so 180 stands for still
            // turning. A look therefore needs at least two frames, even when it begins on target.
            float turned = last_forward_ ? angle_between(*last_forward_, forward) : 180.0f;
            last_forward_ = forward;
            if (c.kind == K::walk_to) {
                float d = horizontal_distance(eye, at);
                if (d <= c.radius) {
                    hand_over(in, now);
                    return true;
                }
                if (late) {
                    fail(c, "the main camera is still " + two_places(d) + " m from \"" + c.text + "\" after " + within());
                    return false;
                }
                // Aims level, so a target high up or on the ground does not tilt the view as the
                // walk comes close to it.
                Vec2 error = aim_error(eye, forward, at, true);
                steer(in, error, true);
                // Turn on the spot first when the object is well off to the side.
                bool facing = std::fabs(error.x) < (walking_ ? 90.0f : 45.0f);
                walk(in, facing);
                // The run key follows the walk: it is let go while turning on the spot and pressed
                // again once facing the object.
                if (c.run && facing != running_) {
                    in.key_event("r", facing);
                    running_ = facing;
                }
                return false;
            }
            Vec2 error = aim_error(eye, forward, at, false);
            float yaw_off = std::fabs(error.x), pitch_off = std::fabs(error.y);
            // Done once on target and nearly still, so what the smoothing still turns stays small.
            if (yaw_off <= kLookTolerance && pitch_off <= kLookTolerance && turned < kSettledTurn) {
                hand_over(in, now);
                return true;
            }
            if (late) {
                fail(c, "the view did not turn toward \"" + c.text + "\" within " + within() + " (yaw " + two_places(yaw_off) +
                            " and pitch " + two_places(pitch_off) + " degrees off)");
                return false;
            }
            steer(in, error, false);
            return false;
        }
        default:
            return true;
    }
}

// Runs once per input update. It stays active after the last command, so the release of a final
// tap still goes out on the next frame.
void ReplayPlayer::feed() {
    if (!playing_ || stopped_) return;
    auto* in = world().find_system<InputSystem>();
    if (!in) return;
    // Releases due from last frame's taps and clicks go first.
    auto due = std::move(next_frame_);
    next_frame_.clear();
    for (auto& f : due) f(*in);

    double now = Time::unscaled_time();
    if (holding_) {
        // next_ was raised when the hold began, so the command in progress is the one before it.
        const ReplayCommand& c = script_.commands[next_ - 1];
        if (!hold(c, *in, now)) return;
        holding_ = false;
        // Later +T lines count from the end of the hold: one that ends at 4.5 puts a following +1
        // at 5.5. An absolute time of 3 that was passed meanwhile runs at once and leaves the
        // clock at 4.5.
        clock_ = std::max(clock_, now);
    }
    // Several commands can run in one frame, in script order, until one is not yet due, holds or
    // stops playback.
    while (next_ < script_.commands.size()) {
        const ReplayCommand& c = script_.commands[next_];
        // Relative times build on the time the last command was due, not on the frame that ran it,
        // so a chain of +0.1 lines does not drift by a part of a frame each time.
        double due = c.relative ? clock_ + c.time : c.time;
        if (due > now + kTimeSlack) break;
        ++next_;
        // Late after a hold: it runs now, and what follows counts from here.
        clock_ = std::max(clock_, due);
        if (holds(c.kind)) {
            holding_ = true;
            hold_start_ = clock_;
            // Steering memory belongs to a single hold: a new one looks up its own object, needs a
            // fresh view to compare with and starts at full gain. A drag or key kept by
            // hand_over() is not touched here.
            target_ = {};
            last_forward_.reset();
            gain_scale_ = Vec2(1.0f);
            last_error_ = Vec2(0.0f);
            // Tried in the frame it starts, so a condition that already holds lets the next
            // command run in that frame too.
            if (!hold(c, *in, now)) return;
            holding_ = false;  // done at once: it took no time
            continue;
        }
        if (!run(c, *in)) {
            stopped_ = true;
            return;
        }
    }
}

}  // namespace engine
