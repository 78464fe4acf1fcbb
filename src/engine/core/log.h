#pragma once
// Developer log: spdlog underneath, plus an in-memory capture that tests read.
#include <fmt/format.h>

#include <string>
#include <string_view>
#include <vector>

// Visible by name: log.cpp is built with hidden symbols, so the spdlog inside it stays its own.
namespace engine {
namespace [[gnu::visibility("default")]] log {

enum class Level { debug, info, warn, error };

struct Line {
    Level level;
    std::string text;
};

void write(Level level, std::string_view text);

// While set, the lines this thread writes are kept in `into` instead (null: written again). For
// work run on a thread ahead of time: its lines are written later, where they belong in the log.
void hold_lines(std::vector<Line>* into);

template <class... A> void debug(fmt::format_string<A...> f, A&&... a) { write(Level::debug, fmt::format(f, std::forward<A>(a)...)); }
template <class... A> void info(fmt::format_string<A...> f, A&&... a) { write(Level::info, fmt::format(f, std::forward<A>(a)...)); }
template <class... A> void warn(fmt::format_string<A...> f, A&&... a) { write(Level::warn, fmt::format(f, std::forward<A>(a)...)); }
template <class... A> void error(fmt::format_string<A...> f, A&&... a) { write(Level::error, fmt::format(f, std::forward<A>(a)...)); }

// Lines written since the last clear_captured(); kept at most 10,000 (oldest dropped).
const std::vector<Line>& captured();
void clear_captured();
// True when a captured line at or above `at_least` contains `needle`.
bool contains(std::string_view needle, Level at_least = Level::debug);
// Silences console output (tests and benchmarks); capture still works.
void set_console(bool on);
// The lowest level written to the console: info, unless CANDLELIGHT_LOG names another ("debug",
// "info", "warn", "error"). Every level is captured whatever this says.
Level console_level();

}  // namespace log
}  // namespace engine
