#pragma once
// The one-time demon cutscene: the first time the player's view ray meets the demon's view objects,
// the player is aligned at a marker and, after the scene's signal, led along a path while the
// ambient light changes, the candle goes out, the view doubles and fades to black; the player is
// moved on and the view comes back slowly before control returns.
#include "engine/core/layers.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/render/effects.h"
#include "engine/routine/routine.h"

#include <vector>

namespace engine {
class Animator;
}

namespace game {

class controlador;
class libreria;

class Cinematica : public engine::Behaviour {
public:
    engine::Ref<engine::Object> demon;
    engine::Ref<engine::Object> camino;
    engine::Ref<engine::Animator> animDemon;
    engine::LayerMask layerView;
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> control;
    engine::Ref<engine::Object> pos;
    engine::Ref<engine::Object> posFinal;
    float tiempoPos = 0.3f;
    float tiempoMirar = 0.07f;
    bool ejecutar = false;
    bool continuar = false;
    bool listo = false;
    engine::Ref<engine::Object> bloquear;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    std::vector<engine::EventList> eventos;  // ten, [0] to [9]
    engine::Ref<engine::DoubleVision> dobleVision;
    std::vector<engine::Ref<engine::Object>> objDestroy;

    static constexpr float view_reach = 20.0f;

    void awake() override;
    void update() override;

    void Ready();
    void OcultarBotones();
    void MostrarBotones();
    void Destruir();

    engine::Routine Accion();
    engine::Routine EfectoPantalla(float velocidad, bool b);
    engine::Routine Iluminacion();

private:
    void fire(std::size_t k) const;
};

}  // namespace game
