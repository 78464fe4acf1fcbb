#pragma once
// Trigger volumes: entries and exits of tagged colliders, renderers turning visible or invisible and
// scene calls become scene-bound events, with delays and one-shot rules; two hint zones show a
// message when the player looks at a boundary or something crosses a line; timed destruction.
// Each class checks its lists at scene load, so a scene with mismatched lists does not load.
#include "engine/core/layers.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"

#include <string>
#include <vector>

namespace game {

class controlador;

// A delayed sequence on the first counted entry (or, with `loop`, one event on every entry).
class TriggerEvent : public engine::Behaviour {
public:
    engine::Ref<engine::Object> thisObj;
    bool loop = false;
    float tiempoMin = 0.0f, tiempoMax = 0.0f;
    float tiempoDestruir = 0.0f;
    float tiempo = 0.0f;  // drawn at creation
    std::vector<float> tiempoIntervalo;
    std::vector<engine::EventList> evento;
    std::string Tag = "Player";
    int cantidad = 0;
    int i = 0;

    void awake() override;
    void on_trigger_enter(engine::Collider& other) override;
    engine::Routine Evento();
};

// A timed list run on a counted entry while it is not already running.
class triggerEventControl : public engine::Behaviour {
public:
    std::vector<engine::EventList> eventos;
    std::vector<float> tiempo;
    bool destruir = false;
    bool desactivar = false;
    std::string tagColider;
    bool ejecutandose = false;

    void on_trigger_enter(engine::Collider& other) override;
    engine::Routine Ejecutar();
};

class TriggerInEvent : public engine::Behaviour {
public:
    engine::EventList evento;
    std::string tagId;
    void on_trigger_enter(engine::Collider& other) override;
};

class TriggerOutEvent : public engine::Behaviour {
public:
    engine::EventList evento;
    std::string tagId;
    void on_trigger_exit(engine::Collider& other) override;
};

// [0] on entry, [1] on exit.
class TriggerInOutEvent : public engine::Behaviour {
public:
    std::string tagId;
    std::vector<engine::EventList> eventos;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
};

class TriggerPos : public engine::Behaviour {
public:
    std::string Tag = "secundario";
    engine::EventList Entro, Salio;
    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
};

class triggerCar : public engine::Behaviour {
public:
    std::string id;
    engine::EventList vel;
    bool destruir = false;
    void on_trigger_enter(engine::Collider& other) override;
};

// Counts the nested volumes of a house the player is in: [0] when the count reaches exactly 1 on
// an entry, [1] when it reaches exactly 0 on an exit.
class TriggerHouse : public engine::Behaviour {
public:
    std::vector<engine::EventList> eventos;
    int cantidad = 0;
    void Entro(int amount);
    void Salir(int amount);
};

// [0] the renderer became visible, [1] invisible.
class OnVisible : public engine::Behaviour {
public:
    std::vector<engine::EventList> eventos;
    void on_became_visible() override;
    void on_became_invisible() override;
};

// Destroys its objects after a delay, at start (`DestruccionAutomatica`) or on every `Destruir`.
class destruir : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> objToDestroy;
    float tiempo = 0.0f;
    bool DestruccionAutomatica = false;
    std::vector<engine::EventList> eventos;  // [0] run starts, [1] run ends; either may be missing
    int i = 0;

    void start() override;
    void Destruir(float value);
    engine::Routine Comenzar();
    engine::Routine Destruir1(float value);

private:
    engine::Routine run(float delay);
};

// While the player is inside, looking at a boundary (1.5 m) shows the hint, at most every 10 s
// unless `constante`.
class limite : public engine::Behaviour {
public:
    engine::Ref<engine::Object> mensaje;
    engine::Ref<controlador> control;
    engine::LayerMask layerView;
    bool constante = false;
    bool dentro = false;
    float tiempo = 0.0f;

    static constexpr float reach = 1.5f;
    static constexpr float pause = 10.0f;

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;
    engine::Routine Mientras();
};

// Shows the hint when something on `layer` crosses the line between its two transforms.
class Limite : public engine::Behaviour {
public:
    engine::Ref<engine::Object> mensaje;
    engine::LayerMask layer;
    float MaxTime = 0.0f;
    float tiempo = 0.0f;
    std::vector<engine::Ref<engine::Transform>> lineCast;

    void Ejecutar();
    void Detener();
    engine::Routine Accion();
};

}  // namespace game
