#pragma once
// The staged scares of the levels: the demon apparition on a trigger (`jumpscare`), a falling object
// (`jumpScare`), a door shaken by the wind (`WindScare`), a demon figure shown or hidden by the
// player's distance and bearing (`demonManage`) and the demon's look-at fade (`DemonLook`).
// `jumpscare` and `jumpScare` share this file.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/platform/ik.h"
#include "engine/render/light.h"
#include "engine/routine/routine.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class Door1;
class controlador;
class libreria;
class stepFoot;

class jumpscare : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> control;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    bool usabaMano = false;
    std::vector<engine::EventList> evento;
    engine::Ref<engine::Object> demon;
    engine::Ref<engine::Animator> animDemon;
    engine::Ref<engine::Light> luz;
    int cantidad = 0;
    std::vector<engine::Ref<engine::Object>> objToDestroy;
    engine::Color color{0.0f, 0.0f, 0.0f, 1.0f};

    void on_trigger_enter(engine::Collider& other) override;
    engine::Routine Asustar();
    engine::Routine Accion();
    engine::Routine Luz();
    engine::Routine Iluminar();

private:
    void fire(std::size_t k);
};

class jumpScare : public engine::Behaviour {
public:
    std::shared_ptr<engine::AudioClip> sonido, sonido1;
    float volume = 0.5f, volume1 = 0.5f;
    engine::Ref<engine::Object> posAudio;
    engine::Ref<engine::Animator> anim;
    engine::Ref<stepFoot> step;
    std::string caer = "caer";
    int cantidad = 0;

    void Intermediario();
    engine::Routine Caer();
};

class WindScare : public engine::Behaviour {
public:
    engine::Ref<engine::Object> door;
    std::vector<engine::Ref<engine::Object>> objToActive;
    engine::Ref<engine::Animator> animatorDoor;
    engine::Ref<Door1> comandoPuerta;
    std::string estado = "estado";
    int numero = 0;
    float tiempo = 0.0f;

    void awake() override;
    // Ignored while a timeline runs: a second one beside it would put the door back to the wind state.
    void HandleEjecutar(float t);
    engine::Routine Ejecutar();

private:
    void activate(std::size_t k);
};

class demonManage : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Vec2 angulos{0.0f};
    float distancia = 0.0f;
    std::vector<engine::EventList> eventos;
    bool forceHide = false, esconder = false, mostrarse = false;

    void update() override;
    void Mostrarse() {
        forceHide = false;
        esconder = false;
        mostrarse = true;
    }
    void Esconder() { forceHide = true; }
    // Bearing of the player from the demon, 0 to 360 degrees.
    float bearing() const;

private:
    void fire(std::size_t k);
};

class DemonLook : public engine::Behaviour {
public:
    engine::Ref<engine::LookAtIK> ik;

    void awake() override;
    void HandleLookAt(float velocidad);
    engine::Routine lookAt(float velocidad);
};

}  // namespace game
