#pragma once
// Placeholders, under their real class names, for what the doors and furniture reach before
// those classes have code of their own: the day and night lightmap switch and the hand reach on
// the player. Each keeps only what is read or called here.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/platform/ik.h"

#include <vector>

namespace game {

// Day and night lightmap sets of the scene ("day", "night").
class LightMapSwitcher : public engine::Behaviour {
public:
    bool dia = true;  // the day set is active
    void SetToDay();
    void SetToNight();
};

// The hand reach on the player: moves a hand to an object through the interaction system, whose
// timeline (scene data) calls back at its moments.
class IkInteractionControl : public engine::Behaviour {
public:
    engine::Ref<engine::InteractionObject> interactionObject;
    std::vector<int> effectors{0, 1};  // 0 left hand, 1 right hand
    engine::Ref<engine::Object> Obj;
    engine::Ref<engine::InteractionSystem> interactionSystem;

    // The object to reach for; scene lists may also name it (an active object of that name).
    void ObjetoInteractuar(const engine::Value& obj);
    void AplicarIk(int i);
    void Continuar(int i);
};

}  // namespace game
