#pragma once
// Placeholders for the ad manager, the tutorial and the entry trigger volume until their own code
// exists: only what the menus, the end panel, the checkpoint restore and the level scenes use,
// under the real class names.
#include "engine/core/component.h"
#include "engine/event/event_list.h"

#include <string>

namespace game {

class tutorial : public engine::Behaviour {
public:
    bool caminando = false;  // the walking step has started
    void HandleTutorialCaminar();
};

// Fires its event when a collider with the tag enters.
class TriggerInEvent : public engine::Behaviour {
public:
    engine::EventList evento;
    std::string tagId = "Player";
    void on_trigger_enter(engine::Collider& other) override;
};

}  // namespace game
