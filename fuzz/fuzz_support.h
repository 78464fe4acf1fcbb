#pragma once
// Shared by the fuzz targets and their corpus replays: a quiet log, the shipped assets, and a
// fresh headless world per input so no input leaks state into the next.
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/store/store.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace fuzz {

inline std::string as_text(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// Called at the top of every input: no console output, no lines kept from the last input, an
// empty in-memory store and normal time.
inline void fresh_input() {
    static const bool once = [] {
        engine::log::set_console(false);
        return true;
    }();
    (void)once;
    engine::log::clear_captured();
    engine::Store::set_current(nullptr);
    engine::Time::set_time_scale(1.0f);
}

inline std::unique_ptr<engine::World> make_world() { return std::make_unique<engine::World>(); }

inline void step(engine::World& w, int frames) {
    for (int i = 0; i < frames && !w.quit_requested(); ++i) w.step(1.0f / 60.0f);
}

// A shipped file under assets/, read once per process.
inline std::filesystem::path assets() {
    if (const char* e = std::getenv("CANDLELIGHT_ASSETS")) return e;
    return CANDLELIGHT_SOURCE_ASSETS;
}
inline std::string shipped(const std::string& relative) {
    std::ifstream in(assets() / relative, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace fuzz
