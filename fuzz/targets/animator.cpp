// An animator controller file: parsed, and when it parses, played by an animator for a few
// frames with every parameter set.
#include "fuzz_support.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    std::vector<std::string> errors;
    auto controller = engine::AnimatorController::from_json(fuzz::as_text(data, size), "fuzz", &errors);
    if (!controller) return 0;
    auto world = fuzz::make_world();
    engine::Object& o = world->create_object("animated");
    for (const std::string& path : controller->track_paths) {
        // Tracks name child paths ("a/b"); give the first level a child so some tracks bind.
        std::string first = path.substr(0, path.find('/'));
        if (!first.empty()) world->create_object(first, &o.transform());
    }
    auto& an = o.add_component<engine::Animator>();
    an.set_controller(controller);
    fuzz::step(*world, 2);
    for (const auto& p : controller->parameters) {
        an.set_float(p.name, 0.75f);
        an.set_integer(p.name, 1);
        an.set_bool(p.name, true);
        an.set_trigger(p.name);
    }
    fuzz::step(*world, 20);
    return 0;
}
