#pragma once
// Placeholders, under their real class names, for what the doors and furniture reach before
// those classes have code of their own: the car opening drive's button and the day and night lightmap
// switch. Each keeps only what is read or called here.
#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace game {

// The car opening drive on the player: only the button the van intro hides.
class DriveCar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> botonObj;
};

// Day and night lightmap sets of the scene ("day", "night").
class LightMapSwitcher : public engine::Behaviour {
public:
    bool dia = true;  // the day set is active
    void SetToDay();
    void SetToNight();
};

// What a tool is used on, only taking the player's "Interactuar": the car's hood.
class ToolTarget : public engine::Behaviour {
public:
    int usos = 0;  // "Interactuar" received
    void Interactuar();
};
class hood : public ToolTarget {};

}  // namespace game
