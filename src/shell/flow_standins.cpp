#include "shell/flow_standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"

namespace game {

void tutorial::HandleTutorialCaminar() {
    caminando = true;
    engine::log::info("tutorial: walking step");
}

void TriggerInEvent::on_trigger_enter(engine::Collider& other) {
    if (other.object().compare_tag(tagId)) evento.invoke();
}

ENGINE_COMPONENT(TriggerInEvent, engine::Behaviour, [](auto& t) {
    t.field("evento", &TriggerInEvent::evento).field("tagId", &TriggerInEvent::tagId);
});

ENGINE_COMPONENT(tutorial, engine::Behaviour, [](auto& t) {
    t.field("caminando", &tutorial::caminando).method("HandleTutorialCaminar", &tutorial::HandleTutorialCaminar);
});

}  // namespace game
