#include "engine/input/replay.h"

#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/scene/scene_manager.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

namespace engine {

namespace {
RegisterSystem<ReplayPlayer> reg_replay(1);

// Commands become due a hair early so float clocks that land just short of a time still fire.
constexpr double kTimeSlack = 1e-4;
// Fingers the player lifts by itself (tap, click-text) come from here, clear of script ids.
constexpr int kFirstSyntheticFinger = 100;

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

bool parse_double(const Token& t, double& v) {
    if (t.quoted || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e && std::isfinite(v);
}

bool parse_int(const Token& t, int& v) {
    if (t.quoted || t.text.empty()) return false;
    const char* b = t.text.data();
    const char* e = b + t.text.size();
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e;
}

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct CommandForm {
    const char* name;
    ReplayCommand::Kind kind;
};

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
};

// Fills `c` from the arguments after the command word. Empty on success, else why not.
std::string parse_arguments(const std::string& name, const std::vector<Token>& a, ReplayCommand& c) {
    using K = ReplayCommand::Kind;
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
                for (const Token& t : a) {
                    if (t.quoted) return name + " takes one key name";
                    if (!c.text.empty()) c.text += ' ';
                    c.text += lower(t.text);
                }
            }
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
    }
    return {};
}

}  // namespace

UiTextLocator& ui_text_locator() {
    static UiTextLocator f;
    return f;
}

ScreenshotHook& screenshot_hook() {
    static ScreenshotHook f;
    return f;
}

ReplayScript parse_replay(std::string_view text) {
    ReplayScript script;
    auto bad = [&](int line, std::string why) {
        script.commands.clear();
        script.error = std::move(why);
        script.error_line = line;
        return script;
    };
    double last = 0;
    int line_no = 0;
    std::size_t pos = 0;
    while (pos <= text.size()) {
        std::size_t nl = text.find('\n', pos);
        std::string_view line = text.substr(pos, nl == std::string_view::npos ? std::string_view::npos : nl - pos);
        pos = nl == std::string_view::npos ? text.size() + 1 : nl + 1;
        ++line_no;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        std::vector<Token> tokens;
        ReplayCommand c;
        if (std::string err = tokenize(line, tokens, c.source); !err.empty()) return bad(line_no, err);
        if (tokens.empty()) continue;
        c.line = line_no;
        if (!parse_double(tokens[0], c.time) || c.time < 0)
            return bad(line_no, "bad time \"" + tokens[0].text + "\" (seconds, not negative)");
        if (c.time < last) return bad(line_no, "time goes backwards");
        last = c.time;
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
    ReplayScript s;
    // A device or a pipe could be endless (/dev/zero): only a regular file, of a bounded size.
    std::error_code ec;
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

void ReplayPlayer::play(ReplayScript script) {
    script_ = std::move(script);
    next_ = 0;
    next_frame_.clear();
    reserved_fingers_.clear();
    stopped_ = false;
    playing_ = true;
    if (!script_.ok()) {
        if (script_.error_line > 0)
            log::error("replay: line {}: {}", script_.error_line, script_.error);
        else
            log::error("replay: {}", script_.error);
        stopped_ = true;
        world().request_quit(2);
    }
}

int ReplayPlayer::free_finger(const InputSystem& in) const {
    for (int id = kFirstSyntheticFinger;; ++id) {
        bool used = std::find(reserved_fingers_.begin(), reserved_fingers_.end(), id) != reserved_fingers_.end();
        for (const Touch& t : in.state().touches) used = used || t.finger_id == id;
        if (!used) return id;
    }
}

void ReplayPlayer::fail(const ReplayCommand& c, const std::string& why) {
    log::error("replay: line {}: \"{}\" failed: {}", c.line, c.source, why);
    stopped_ = true;
    world().request_quit(3);
}

bool ReplayPlayer::run(const ReplayCommand& c, InputSystem& in) {
    using K = ReplayCommand::Kind;
    auto press_at = [&](Vec2 p) {
        if (in.state().touch_platform) {
            int f = free_finger(in);
            reserved_fingers_.push_back(f);
            in.touch_down(f, p);
            next_frame_.push_back([this, f](InputSystem& i) {
                i.touch_up(f);
                std::erase(reserved_fingers_, f);
            });
        } else {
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
                log::info("replay: line {}: screenshot {}: no renderer, nothing written (headless)", c.line, c.text);
            } else if (!hook(c.text)) {
                fail(c, "could not write " + c.text);
                return false;
            }
            return true;
        }
        case K::quit:
            log::info("replay: line {}: quit", c.line);
            world().request_quit(0);
            return false;
    }
    return true;
}

void ReplayPlayer::feed() {
    if (!playing_ || stopped_) return;
    auto* in = world().find_system<InputSystem>();
    if (!in) return;
    // Releases due from last frame's taps and clicks go first.
    auto due = std::move(next_frame_);
    next_frame_.clear();
    for (auto& f : due) f(*in);

    double now = Time::unscaled_time();
    while (next_ < script_.commands.size() && script_.commands[next_].time <= now + kTimeSlack) {
        const ReplayCommand& c = script_.commands[next_++];
        if (!run(c, *in)) {
            stopped_ = true;
            return;
        }
    }
}

}  // namespace engine
