#pragma once
// The Doctor and doors: the enemy positioner that walks and turns an enemy onto a door's stand
// point, and the marker on a door's crossing that names the door for the paths through it.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/nav/nav_agent.h"
#include "engine/routine/routine.h"

#include <string>

namespace game {

class Door1;

class PosicionarRotar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<engine::NavMeshAgent> agente;
    bool listo = false;
    bool mirando = false;
    bool detener = false;
    engine::Ref<engine::Object> targetPos;
    engine::Vec3 velocity{0.0f};
    float angle = 0.0f;
    float velocidadPos = 0.0f;
    float velocidadMirar = 0.0f;

    void Parametros(engine::Object* objetivoPos, float timeTakeToPos, float angulo, float velMirar);
    void AjustarPosicion();
    engine::Routine Posicionar();
    engine::Routine Mirar();
};

class DoorCheck : public engine::Behaviour {
public:
    engine::Ref<Door1> Puerta;
    engine::Ref<engine::Object> PuertaObj;
    std::string tagId;

    void on_trigger_exit(engine::Collider& other) override;
};

}  // namespace game
