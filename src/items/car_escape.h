#pragma once
// The car near the end: getting into the driver's seat through the door (a fixed sequence of door,
// key and gear lever with the hands following), and opening the bonnet with a swipe up.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/physics/collider.h"
#include "engine/routine/routine.h"
#include "items/interaction_frame.h"
#include "shell/event_lists.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class CharacterController;
}

namespace game {

class controlador;
class libreria;

class DoorCar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> auto_;  // "auto" in scene data
    std::vector<engine::Ref<engine::Object>> pos;
    std::vector<float> tiempoPos, tiempoMirar;
    std::vector<engine::Vec3> angulos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<engine::Ref<engine::Animator>> animatorCar;  // lever, key, door
    std::vector<std::shared_ptr<engine::AudioClip>> Sonido;  // lever, key, door open, door close
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> camino;
    engine::Ref<engine::CharacterController> cc;
    engine::Ref<controlador> control;
    engine::Ref<engine::Animator> animadorPath;
    bool usabaMano = false;
    std::string path = "path";
    std::string forceIdle = "forceIdle";
    std::string inCar = "amx";
    std::string palancaAdelante = "palancaAdelante", palancaAtras = "palancaAtras";
    std::string llaveOn = "llaveOn";
    std::string openDoor = "open", closeDoor = "close";
    float tiempo = 0.0f;
    engine::Ref<engine::Collider> bidon;
    engine::EventList comenzar, carEvent, ikEmpezar, ikMedio, ikFin, ikFinal, sonidoAmbiente;

    void awake() override;

    void Interactuar();
    engine::Routine Interactuar1();
    engine::Routine EntrarAlAuto();
    void OcultarBotones();
    void Palanca();
    void Llave();
    void OpenDoorCar();
    engine::Routine CloseDoorCar();

private:
    void play(std::size_t clip);
    void state(std::size_t animator, const std::string& s);
    InteractionFrame frame_;
};

class hood : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<bool> botonesBool;
    engine::Ref<engine::Object> icon;
    std::vector<EventosParte1> eventos;
    std::vector<EventosParte2> eventos1;
    engine::Ref<engine::Object> Manguera;
    engine::EventList mangueraEvento;
    int usos = 0;  // uses begun, for scene scripts and checks

    // Yaw within this of the stand point's counts as facing it.
    static constexpr float facing = 0.08f;

    void Interactuar();
    engine::Routine Interactuar1();
    engine::Routine Accion();
    void OcultarBotones();
    void MostrarBotones();

    // The smallest difference between two yaws, in degrees (0..180).
    static float yaw_gap(float a, float b);

private:
    InteractionFrame frame_;
    bool usabaMano_ = false;
};

}  // namespace game
