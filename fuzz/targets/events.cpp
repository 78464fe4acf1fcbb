// Event lists as scenes write them: the input is the JSON array of bindings (target, component,
// method, argument) of a delayed event list added to the doors room; when the room loads, the
// list is started and its bindings run on the room's objects.
#include "fuzz_support.h"

#include "engine/core/object.h"
#include "engine/scene/scene_manager.h"
#include "shell/event_lists.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::fresh_input();
    static const engine::Json room = engine::Json::parse(fuzz::shipped("scenes/test-doors.json"));
    engine::Json bindings = engine::Json::parse(fuzz::as_text(data, size), nullptr, false);
    if (bindings.is_discarded()) return 0;
    engine::Json doc = room;
    doc["objects"].push_back({{"id", "fuzz-events"},
                              {"name", "fuzz-events"},
                              {"components",
                               {{{"type", "Eventos"},
                                 {"fields", {{"eventos", {{{"tiempo", 0}, {"evento", std::move(bindings)}}}}}}}}}});
    auto world = fuzz::make_world();
    if (!world->scenes().load_scene_from_string("test-doors", doc.dump())) return 0;
    fuzz::step(*world, 1);
    if (engine::Object* o = world->find("fuzz-events"))
        if (auto* e = o->get_component<game::Eventos>()) e->Accion();
    fuzz::step(*world, 5);
    return 0;
}
