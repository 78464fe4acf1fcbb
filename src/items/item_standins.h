#pragma once
// Placeholders, under their real class names, for what the doors and furniture reach before
// those classes have code of their own: the day and night lightmap switch. Each keeps only what is read or called here.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// Day and night lightmap sets of the scene ("day", "night").
class LightMapSwitcher : public engine::Behaviour {
public:
    bool dia = true;  // the day set is active
    void SetToDay();
    void SetToNight();
};

}  // namespace game
