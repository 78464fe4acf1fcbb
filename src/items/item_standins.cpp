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

ENGINE_COMPONENT(LightMapSwitcher, engine::Behaviour, [](auto& t) {
    t.field("dia", &LightMapSwitcher::dia)
        .method("SetToDay", &LightMapSwitcher::SetToDay)
        .method("SetToNight", &LightMapSwitcher::SetToNight);
});

}  // namespace game
