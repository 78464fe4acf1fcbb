#include "engine/core/log.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <cstdlib>

// Reopened with the visibility log.h gives it: under -fvisibility=hidden clang would otherwise
// hide these definitions.
namespace engine {
namespace [[gnu::visibility("default")]] log {
namespace {

struct State {
    std::vector<Line> lines;
    bool console = std::getenv("CANDLELIGHT_QUIET") == nullptr;
    std::shared_ptr<spdlog::logger> logger;
    State() {
        logger = spdlog::stderr_color_mt("candlelight");
        logger->set_pattern("[%H:%M:%S.%e] [%^%l%$] %v");
        logger->set_level(spdlog::level::debug);
    }
};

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
    if (s.lines.size() >= 10000) s.lines.erase(s.lines.begin(), s.lines.begin() + 1000);
    s.lines.push_back({level, std::string(text)});
    if (!s.console) return;
    switch (level) {
        case Level::debug: s.logger->debug("{}", text); break;
        case Level::info: s.logger->info("{}", text); break;
        case Level::warn: s.logger->warn("{}", text); break;
        case Level::error: s.logger->error("{}", text); break;
    }
}

void hold_lines(std::vector<Line>* into) { t_held = into; }

const std::vector<Line>& captured() { return state().lines; }
void clear_captured() { state().lines.clear(); }

bool contains(std::string_view needle, Level at_least) {
    for (const Line& l : state().lines)
        if (l.level >= at_least && l.text.find(needle) != std::string::npos) return true;
    return false;
}

void set_console(bool on) { state().console = on; }

}  // namespace log
}  // namespace engine
