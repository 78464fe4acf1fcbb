#pragma once
// Scripted looks: a character's look-at fading in (`IkLookAtControl`), and the player's camera held
// on an object for a while with the controls taken (`PlayerLookAt`).
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/platform/ik.h"
#include "engine/routine/routine.h"

namespace game {

class IkLookAtControl : public engine::Behaviour {
public:
    engine::Ref<engine::LookAtIK> ikLook;

    void awake() override;
    void HandleMirarHacia(float velocidad);
    engine::Routine MirarHacia(float velocidad);
};

class PlayerLookAt : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> secondCam;
    engine::Ref<engine::Object> targetToLook;
    engine::Ref<engine::Object> mensaje;
    float tiempoMirar = 0.0f;
    bool mirar = true;
    float tiempo = 0.0f;
    float velocidad = 0.07f;

    void Ejecutar(engine::Object* target);
    void Tiempo(float t) { tiempo = t; }
    void Velocidad(float v) { velocidad = v; }
    void Parametro(float t) { tiempoMirar = t; }
    engine::Routine Ejecutar1(engine::Ref<engine::Object> target);
    engine::Routine Seguir();
    engine::Routine Terminar();

private:
    void aim();
};

}  // namespace game
