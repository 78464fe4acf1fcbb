#pragma once
// Placeholders for the ad manager, the tutorial and the entry trigger volume until their own code
// exists: only what the menus, the end panel, the checkpoint restore and the level scenes use,
// under the real class names.
#include "engine/core/component.h"
#include "engine/event/event_list.h"

#include <string>

namespace game {

class Publicidad : public engine::Behaviour {
public:
    int intersticiales = 0;  // interstitials asked for
    void MostrarIntersticial();
};

}  // namespace game
