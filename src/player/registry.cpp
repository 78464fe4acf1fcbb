#include "player/registry.h"

#include "engine/core/object.h"

namespace game {

void libreria::start() {
    // Cinematics switch the double vision on when they need it.
    dobleVision.reset();
    if (engine::Object* c = Camara.get())
        if (auto* dv = c->get_component<engine::DoubleVision>()) {
            dobleVision = engine::Ref<engine::DoubleVision>(dv);
            dv->set_enabled(false);
        }
}

}  // namespace game
