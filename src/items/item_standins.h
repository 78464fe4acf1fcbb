#pragma once
// Placeholders, under their real class names, for what the doors and furniture reach before
// those classes have code of their own: the car opening drive's button and the day and night lightmap
// switch. Each keeps only what is read or called here.
#include "engine/core/component.h"
#include "engine/core/ref.h"

#include <vector>

namespace game {

// The car opening drive on the player: only the button the van intro hides.
class DriveCar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> botonObj;
};

// The window mission: only the two one-shot flags of the window prompts ([0] inside, [1] outside)
// and its removal.
class usaVentana : public engine::Behaviour {
public:
    std::vector<bool> entro{false, false};
    int destruido = 0;  // "Destruir" received
    void Destruir();
};

// What the tools are used on, each only taking the player's "Interactuar": the boards the axe
// breaks, the barrel and the horn's place, the car's hood and the generator's inlet.
class ToolTarget : public engine::Behaviour {
public:
    int usos = 0;  // "Interactuar" received
    void Interactuar();
};
class BreakWood : public ToolTarget {};
class barril : public ToolTarget {};
class bocina : public ToolTarget {};
class hood : public ToolTarget {};
class GeneradorGas : public ToolTarget {};

}  // namespace game
