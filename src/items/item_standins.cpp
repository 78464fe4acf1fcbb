#include "items/item_standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"

namespace game {

void LightMapSwitcher::SetToDay() {
    dia = true;
    engine::LightmapSettings::set_active("day");
}

void LightMapSwitcher::SetToNight() {
    dia = false;
    engine::LightmapSettings::set_active("night");
}

void ToolTarget::Interactuar() {
    ++usos;
    engine::log::info("{}: Interactuar", type_name());
}

ENGINE_COMPONENT(LightMapSwitcher, engine::Behaviour, [](auto& t) {
    t.field("dia", &LightMapSwitcher::dia)
        .method("SetToDay", &LightMapSwitcher::SetToDay)
        .method("SetToNight", &LightMapSwitcher::SetToNight);
});
#define TOOL_TARGET(T) \
    ENGINE_COMPONENT(T, engine::Behaviour, [](auto& t) { t.field("usos", &T::usos).method("Interactuar", &T::Interactuar); })
TOOL_TARGET(BreakWood);
TOOL_TARGET(barril);
TOOL_TARGET(bocina);
TOOL_TARGET(GeneradorGas);
#undef TOOL_TARGET

}  // namespace game
