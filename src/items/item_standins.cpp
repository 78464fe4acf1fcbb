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

void IkInteractionControl::ObjetoInteractuar(const engine::Value& v) {
    engine::Object* obj = v.as_object();
    if (!obj && v.kind() == engine::Value::Kind::string) obj = world().find(v.as_string());
    if (!obj) engine::log::error("IkInteractionControl: nothing to reach for");
    Obj = engine::Ref<engine::Object>(obj);
    interactionObject = engine::Ref<engine::InteractionObject>(obj ? obj->get_component<engine::InteractionObject>() : nullptr);
}

void IkInteractionControl::AplicarIk(int i) {
    engine::InteractionSystem* s = interactionSystem.get();
    if (!s || i < 0 || i >= static_cast<int>(effectors.size())) return;
    s->start_interaction(static_cast<engine::Effector>(effectors[static_cast<std::size_t>(i)]), interactionObject.get(), true);
}

void IkInteractionControl::Continuar(int i) {
    engine::InteractionSystem* s = interactionSystem.get();
    if (!s || i < 0 || i >= static_cast<int>(effectors.size())) return;
    if (s->is_paused(static_cast<engine::Effector>(effectors[static_cast<std::size_t>(i)]))) s->resume_all();
}

ENGINE_COMPONENT(LightMapSwitcher, engine::Behaviour, [](auto& t) {
    t.field("dia", &LightMapSwitcher::dia)
        .method("SetToDay", &LightMapSwitcher::SetToDay)
        .method("SetToNight", &LightMapSwitcher::SetToNight);
});
ENGINE_COMPONENT(IkInteractionControl, engine::Behaviour, [](auto& t) {
    t.field("interactionObject", &IkInteractionControl::interactionObject)
        .field("effectors", &IkInteractionControl::effectors)
        .field("interactionSystem", &IkInteractionControl::interactionSystem)
        .method("ObjetoInteractuar", &IkInteractionControl::ObjetoInteractuar)
        .method("AplicarIk", &IkInteractionControl::AplicarIk)
        .method("Continuar", &IkInteractionControl::Continuar);
});

}  // namespace game
