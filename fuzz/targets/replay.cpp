// A replay file: parsed, and when it parses, played into a headless world for a second.
#include "fuzz_support.h"

#include "engine/input/replay.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    engine::ReplayScript script = engine::parse_replay(fuzz::as_text(data, size));
    if (!script.ok()) return 0;
    auto world = fuzz::make_world();
    world->system<engine::ReplayPlayer>().play(std::move(script));
    fuzz::step(*world, 60);
    return 0;
}
