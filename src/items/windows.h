#pragma once
// The loose ladder the player carries in both hands and sets up at a fixed spot (where a standing
// ladder is then shown), the window climbed through from either side, and the window-watching
// mission's count.
#include "engine/audio/clip.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class controlador;
class libreria;

class pickEscalera : public FrameTarget {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> jugadorEscalera;  // the carry anchor
    engine::Ref<engine::Object> escalera;         // the loose ladder
    engine::Ref<controlador> control;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    float tiempoPos = 0.3f;
    engine::Vec3 angulo{0.0f};
    float tiempoMirar = 0.5f;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    int i = 0;
    engine::Ref<engine::Collider> colider;
    bool usabaMano = false;
    std::shared_ptr<engine::AudioClip> sonido;
    engine::EventList comienzo, fin;

    void awake() override;
    engine::Routine PickUp1() override;
    engine::Routine SegundaParte1() override;
    void RecogerEscalera();
    void OcultarBotones();
    void MostrarBotones();

private:
    InteractionFrame frame_;
};

class dropEscalera : public FrameTarget {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<pickEscalera> PickEscalera;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> escalera;  // the standing ladder shown here
    engine::Ref<controlador> control;
    engine::Ref<engine::Object> pos;
    float tiempoPos = 0.12f;
    engine::Vec3 angulo{0.0f};
    float tiempoMirar = 0.2f;
    std::shared_ptr<engine::AudioClip> sonido;
    engine::EventList comienzo;

    void awake() override;
    engine::Routine PickUp1() override;
    engine::Routine SegundaParte1() override;
    void SoltarEscalera();
};

class climbWindow : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    std::vector<engine::Ref<engine::Object>> pos;  // 0 outside, 1 inside
    bool outSide = false;

    void Interactuar();
    engine::Routine Interactuar1();
    void Detectar(bool b) { outSide = b; }
};

class usaVentana : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> trigger;
    std::vector<bool> entro;  // 0 view shown, 1 outside prompt run, 2 complete
    engine::Ref<engine::Object> dialogoObservar;
    int cantidad = 0;
    engine::EventList evento;

    void awake() override;
    void MisionObservar(int i);
    engine::Routine Observar();
    void MisionCompleta();
    void Activar();
    void Destruir();
};

}  // namespace game
