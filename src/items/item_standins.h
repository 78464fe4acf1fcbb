#pragma once
// Placeholders, under their real class names, for what the doors and furniture reach before
// those classes have code of their own: the day and night lightmap switch and what the tools are
// used on. Each keeps only what is read or called here.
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

// What the tools are used on, each only taking the player's "Interactuar": the boards the axe
// breaks, the barrel and the horn's place and the generator's inlet.
class ToolTarget : public engine::Behaviour {
public:
    int usos = 0;  // "Interactuar" received
    void Interactuar();
};
class BreakWood : public ToolTarget {};
class barril : public ToolTarget {};
class bocina : public ToolTarget {};
class GeneradorGas : public ToolTarget {};

}  // namespace game
