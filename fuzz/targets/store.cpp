// The store's values as the game reads them: any key with a value of any type (one line each,
// "KEY i|f|s VALUE"), then the menu, a loading scene and the first level run a few frames over it.
#include "fuzz_support.h"

#include "engine/scene/scene_manager.h"

#include <cerrno>
#include <cstdlib>
#include <string_view>

namespace {

void put(engine::Store& s, std::string_view line) {
    const auto a = line.find(' ');
    if (a == std::string_view::npos || a + 2 > line.size()) return;
    const std::string key(line.substr(0, a));
    const char type = line[a + 1];
    const std::string value(a + 3 <= line.size() ? line.substr(a + 3) : std::string_view());
    if (type == 'i') {
        errno = 0;
        long long v = std::strtoll(value.c_str(), nullptr, 10);
        // The store holds 32-bit integers; wrap what is beyond them, as a foreign writer might.
        s.set_int(key, static_cast<int>(static_cast<unsigned long long>(v)));
    } else if (type == 'f') {
        s.set_float(key, std::strtof(value.c_str(), nullptr));
    } else if (type == 's') {
        s.set_string(key, value);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    const std::string text = fuzz::as_text(data, size);
    engine::Store store(":memory:");
    engine::Store::set_current(&store);
    std::string_view rest = text;
    while (!rest.empty()) {
        const auto nl = rest.find('\n');
        put(store, rest.substr(0, nl));
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
    }
    for (const char* scene : {"menu", "Cargando-1", "nivel-1"}) {
        auto world = fuzz::make_world();
        if (world->scenes().load_scene_now(scene)) fuzz::step(*world, 3);
    }
    engine::Store::set_current(nullptr);
    return 0;
}
