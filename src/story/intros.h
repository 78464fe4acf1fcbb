#pragma once
// The two van intros that come before the tutorial: one driven by its animations' events, one the
// player can skip with a button that a tap shows for a while. Both end by clearing the message
// panel and starting the tutorial's look step 3 s later.
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"

#include <vector>

namespace game {

class fade;
class fadeBoton;
class fadeVolume;
class libreria;
class tutorial;

class InicioUpdate : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<tutorial> Tutorial;
    engine::Ref<engine::Object> autoVan;  // "auto" in the scene data
    // [3] the van's sound, [4] the end, [5] the camera starts, [6] 1.2 s after start.
    std::vector<engine::EventList> eventos;
    std::vector<engine::Ref<engine::Object>> objToDestroy, objToActive;

    static constexpr float tutorial_delay = 3.0f;

    void start() override;
    void CamStart();
    void Van();
    void sonidoVan();
    void terminar();
    void HandleClick() {}

    engine::Routine Comienzo();
    engine::Routine Click();
    engine::Routine Terminar();

private:
    void fire(std::size_t k) const;
};

class inicio : public engine::Behaviour {
public:
    engine::Ref<engine::Object> botonSaltar;
    engine::Ref<fadeBoton> FadeBoton;
    engine::Ref<engine::Object> van;
    engine::Ref<fade> Fade;
    engine::Ref<engine::Object> sound;
    engine::Ref<engine::Object> soundVan;
    engine::Ref<engine::Object> cosas;
    engine::Ref<fadeVolume> sonidoBack;
    engine::Ref<engine::Object> personaje, camara1, van1;
    engine::Ref<engine::Object> boton;
    std::vector<engine::Ref<engine::Object>> Destruir;
    bool disponible = true;
    // Set once the skip has begun: the skip button is gone and taps no longer bring it back.
    bool terminando = false;
    engine::Ref<libreria> Libreria;
    engine::Ref<tutorial> Tutorial;

    void awake() override;
    void comenzar();
    void sonido();
    void Van();
    void sonidoVan();
    void HandleActivarBoton(float t);
    void HandleTerminar();

    engine::Routine ActivarBoton(float t);
    engine::Routine terminar();
};

}  // namespace game
