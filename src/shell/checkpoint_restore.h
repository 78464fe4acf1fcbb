#pragma once
// Putting a level into the state of the saved checkpoint when it loads: the data-driven restore
// (`cargarDatos` with its `Ordenar` records), the fixed restores of the second level
// (`CargarDatos`) and the skip of the opening car ride (`controlCargar`).
// `CargarDatos` and `cargarDatos` share this file.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/event/event_list.h"
#include "shell/fades.h"
#include "shell/volume_fades.h"

#include <vector>

namespace game {

class libreria;
class controlador;
class tutorial;

// One checkpoint's restore.
struct Ordenar {
    std::vector<engine::Ref<engine::Object>> objToDestroy;
    std::vector<engine::Ref<engine::Object>> objToActive;
    engine::Ref<engine::Transform> pos;
    engine::Ref<libreria> Libreria;
    engine::Vec2 angulos{0.0f};
    engine::EventList evento;

    void Clean() const;
    void Jugador() const;
};

class cargarDatos : public engine::Behaviour {
public:
    std::vector<Ordenar> control;
    std::vector<int> id;

    void awake() override;
    // The record a checkpoint restores, or -1 for none.
    int record_for(int checkpoint) const;
};

class CargarDatos : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> boton;
    std::vector<engine::Ref<fadeSonidoUpdate>> sonidoSubir;
    std::vector<engine::Ref<engine::Object>> objToDestroy, objToActive;
    std::vector<engine::Ref<engine::Object>> objToDestroy1, objToActive1;
    std::vector<engine::EventList> eventos;  // 0 checkpoints 3 and above, 1 checkpoint 2

    void awake() override;
    void start() override;
    engine::Routine Inicio();

private:
    int checkpoint_ = 0;
};

class controlCargar : public engine::Behaviour {
public:
    engine::Ref<controlador> control;
    engine::Ref<engine::Object> texto;
    std::vector<engine::Ref<engine::Object>> textoToDestroy, objToDestroy, objToActive;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> autoRide;  // scene field "auto"
    engine::Ref<engine::Object> AutoDefinitivo;
    engine::Ref<engine::Object> AutoFinal;
    engine::Ref<engine::Object> camaraJugador;
    engine::Ref<engine::Object> camara;
    engine::Ref<engine::Object> cosas;
    engine::Ref<engine::Object> boton;
    engine::Ref<game::fade> Fade;
    std::vector<engine::EventList> eventos;
    engine::Ref<engine::Object> botonInventario, botonClue;
    engine::Ref<tutorial> Tutorial;
    engine::Ref<libreria> Libreria;

    void awake() override;
    void start() override;
    engine::Routine Inicio();
};

}  // namespace game
