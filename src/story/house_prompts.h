#pragma once
// Volumes around the house: the arrival (the player is walked to a viewpoint, the car models swap, a
// message), the two window prompts (the view turns toward a target behind the window once, from
// whichever side comes first) and the spot behind the fridge door.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"

#include <vector>

namespace game {

class controlador;
class GuiBotones;
class myJoystick;
class cam;
class libreria;
class usaVentana;
class heladeraDoor;

class triggerCasa : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> posLook;
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> Control;
    engine::Ref<GuiBotones> boton;
    engine::Ref<myJoystick> joy;
    engine::Ref<engine::Object> mensaje;
    engine::Vec3 anguloMirar{0.0f};
    std::vector<engine::Ref<engine::Object>> autos;  // [0] shown on arrival, [1] removed
    float velocidadPos = 0.19f;

    void awake() override;
    void on_trigger_enter(engine::Collider& other) override;
    engine::Routine Posicionar();
    engine::Routine Evento();
};

// The two window volumes share their steps; they differ in the turn speed and the first wait.
class WindowPrompt : public engine::Behaviour {
public:
    engine::Ref<usaVentana> comando;
    engine::Ref<engine::Object> targetToLook;
    engine::Ref<engine::Object> secondCam;
    engine::Ref<controlador> control;
    engine::Ref<myJoystick> joy;
    engine::Ref<cam> camara;
    engine::Ref<GuiBotones> boton;
    engine::Ref<engine::Object> mensaje;
    bool mirar = true;

    engine::Routine Evento(float espera);
    engine::Routine Rutina();

    // Not busy, not on a ladder, carrying nothing.
    bool player_free() const;

protected:
    void take_over(float velocidadGiro, float espera);
    void aim();
};

class triggerDentro : public WindowPrompt {
public:
    void on_trigger_enter(engine::Collider& other) override;
};

class triggerFuera : public WindowPrompt {
public:
    void on_trigger_enter(engine::Collider& other) override;
};

class triggerFreezer : public engine::Behaviour {
public:
    engine::Ref<heladeraDoor> door;
    void on_trigger_stay(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
};

}  // namespace game
