/*
 * Captures log lines in memory and passes them to a stderr spdlog logger when the console is on
 * and the level is high enough. A thread can divert its own lines into a vector, and write then
 * touches neither the capture nor the console. The capture, console switch and logger share one
 * state object built on first use, which is when the environment variables are read.
 */
#include "engine/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>
#include <string_view>

// Reopened with the visibility log.h gives it: under -fvisibility=hidden clang would otherwise
// hide these definitions.
namespace engine {
namespace [[gnu::visibility("default")]] log {
namespace {

// Developer lines stay out of a player's log unless asked for.
Level level_from_env() {
    const char* e = std::getenv("CANDLELIGHT_LOG");
    if (!e) return Level::info;
    std::string_view v(e);
    if (v == "debug") return Level::debug;
    if (v == "warn") return Level::warn;
    if (v == "error") return Level::error;
    // Matching is exact, so "DEBUG" in capitals also ends up here.
    return Level::info;
}

spdlog::level::level_enum spdlog_level(Level l) {
    switch (l) {
        case Level::debug: return spdlog::level::debug;
        case Level::info: return spdlog::level::info;
        case Level::warn: return spdlog::level::warn;
        case Level::error: return spdlog::level::err;
    }
    return spdlog::level::info;
}

struct State {
    std::vector<Line> lines;
    // Only presence counts: CANDLELIGHT_QUIET=0 silences the console too.
    bool console = std::getenv("CANDLELIGHT_QUIET") == nullptr;
    Level console_level = level_from_env();
    std::shared_ptr<spdlog::logger> logger;
    State() {
        logger = spdlog::stderr_color_mt("candlelight");
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        // spdlog loggers start at info, which would drop debug lines that write lets through.
        logger->set_level(spdlog_level(console_level));
    }
};

// Not owned: the vector must outlive the hold, until hold_lines(nullptr) on the same thread.
thread_local std::vector<Line>* t_held = nullptr;

State& state() {
    static State s;
    return s;
}

}  // namespace

void write(Level level, std::string_view text) {
    if (t_held) {
        t_held->push_back({level, std::string(text)});
        return;
    }
    State& s = state();
    // Dropping 1000 at once means the costly shift of the remaining lines happens once per 1000
    // writes, not on each one.
    if (s.lines.size() >= 10000) s.lines.erase(s.lines.begin(), s.lines.begin() + 1000);
    s.lines.push_back({level, std::string(text)});
    if (!s.console || level < s.console_level) return;
    // The text is passed as an argument to "{}", so braces inside it are not parsed as format
    // fields.
    switch (level) {
        case Level::debug: s.logger->debug("{}", text); break;
        case Level::info: s.logger->info("{}", text); break;
        case Level::warn: s.logger->warn("{}", text); break;
        case Level::error: s.logger->error("{}", text); break;
    }
}

void hold_lines(std::vector<Line>* into) { t_held = into; }

// Refers to the live vector, so a later write can invalidate iterators into it.
const std::vector<Line>& captured() { return state().lines; }
void clear_captured() { state().lines.clear(); }

bool contains(std::string_view needle, Level at_least) {
    for (const Line& l : state().lines)
        if (l.level >= at_least && l.text.find(needle) != std::string::npos) return true;
    return false;
}

void set_console(bool on) { state().console = on; }

Level console_level() { return state().console_level; }

}  // namespace log
}  // namespace engine
