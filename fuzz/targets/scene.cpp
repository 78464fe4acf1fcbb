// A scene file: the scene check on the parsed document, then the loader on the text, and a
// world that runs a few frames of what loaded.
#include "fuzz_support.h"

#include "engine/scene/scene_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    const std::string text = fuzz::as_text(data, size);
    auto world = fuzz::make_world();
    engine::Json doc = engine::Json::parse(text, nullptr, false);
    if (!doc.is_discarded()) world->scenes().check_document("fuzz.json", doc);
    if (world->scenes().load_scene_from_string("fuzz", text)) fuzz::step(*world, 5);
    return 0;
}
