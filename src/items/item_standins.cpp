/*
 * Counts and logs each call these components receive, and registers the types so that Destruir and
 * Interactuar can be reached by name and the counters read back.
 */
#include "items/item_standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"

namespace game {

void usaVentana::Destruir() {
    ++destruido;
    engine::log::info("usaVentana: Destruir");
}

void ToolTarget::Interactuar() {
    ++usos;
    engine::log::info("{}: Interactuar", type_name());
}

ENGINE_COMPONENT(usaVentana, engine::Behaviour, [](auto& t) {
    t.field("destruido", &usaVentana::destruido).method("Destruir", &usaVentana::Destruir);
});
ENGINE_COMPONENT(DriveCar, engine::Behaviour, [](auto& t) { t.field("botonObj", &DriveCar::botonObj); });
// Every concrete type is registered on its own; usos and Interactuar come from ToolTarget, so one
// macro body serves all five.
#define TOOL_TARGET(T) \
    ENGINE_COMPONENT(T, engine::Behaviour, [](auto& t) { t.field("usos", &T::usos).method("Interactuar", &T::Interactuar); })
TOOL_TARGET(BreakWood);
TOOL_TARGET(barril);
TOOL_TARGET(bocina);
TOOL_TARGET(hood);
TOOL_TARGET(GeneradorGas);
#undef TOOL_TARGET

}  // namespace game
