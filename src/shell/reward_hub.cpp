/*
 * Keeps one hub alive across scene loads: the first to awake claims the static reference, and
 * later copies destroy their own object.
 */
#include "shell/reward_hub.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"

namespace game {

engine::Ref<ManageEvent> ManageEvent::evento;

void ManageEvent::awake() {
    if (evento && evento.get() != this) {
        world().destroy(object());
        return;
    }
    evento = this;
    object().dont_destroy_on_load();
}

ENGINE_COMPONENT(ManageEvent, engine::Behaviour, nullptr);

}  // namespace game
