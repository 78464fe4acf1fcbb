#pragma once
// The car of a new game's opening: the player rides seated while the autopilot follows a guide
// run along path nodes ahead of it, parks, steps out, and the checkpoint and the walking tutorial
// follow. On a later checkpoint the ride is skipped at creation.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"

#include <memory>
#include <string>
#include <vector>

namespace engine {
class CharacterController;
class VehicleController;
}  // namespace engine

namespace game {

class controlador;
class libreria;
class tutorial;
class guardarDatos;
class fade;

// On the player object.
class DriveCar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> carAmx;
    engine::Ref<tutorial> Tutorial;
    engine::Ref<guardarDatos> guardar;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> camaraObj;
    engine::Ref<engine::Object> botonObj;  // shown once the player has stepped out
    engine::Ref<engine::Object> auto_;     // "auto" in scene data
    engine::Ref<engine::Object> pos;       // the seat
    std::vector<engine::Ref<engine::Object>> path;  // 1 the carrier out of the car, 2 where the player settles
    std::vector<std::shared_ptr<engine::AudioClip>> Sonido;
    std::vector<engine::Ref<engine::Animator>> animatorCar;  // lever, key, door, clutch, brake
    engine::Ref<engine::CharacterController> cc;
    engine::Ref<engine::Animator> animator;
    engine::Ref<engine::Animator> animatorPath;
    engine::Ref<controlador> control;
    engine::Ref<libreria> Libreria;
    engine::Ref<fade> Fade;
    std::string inCar = "amx";
    std::string mover = "camino";
    std::string forceIdle = "forceIdle";
    std::string palancaAtras = "palancaAtras", llaveOff = "llaveOff", openDoor = "openDoor",
                closeDoor = "closeDoor", embreague = "embreague", frenar = "frenar", desfrenar = "desfrenar";
    bool keep = false;
    engine::EventList empezar, endIkVolanteRight, endIkVolanteLeft, frenarIk, continuarIk, sonido;
    std::vector<engine::Ref<engine::Object>> engineSound;
    std::vector<engine::Ref<engine::Object>> objToActive;
    bool posicionar = true;

    void awake() override;
    void start() override;
    void late_update() override;

    engine::Routine Inicio();
    engine::Routine MotorSonido();
    void HandleEstacionar();
    engine::Routine estacionar();
    engine::Routine Entregar();
    engine::Routine Asentar();

    void Palanca();
    void Llave();
    void OpenDoorCar();
    void CloseDoorCar();
    engine::Routine CloseDoorCar1();
    void Cuerpo();
    void Cuerpo1();
    void HandleFrenarIK();
    engine::Routine FrenarIK();
    void EndIkLeft();

private:
    void gesture(std::size_t animator, const std::string& state, std::size_t clip, float vol);
    void play(std::size_t clip, float vol);
};

// The autopilot: steers the car's vehicle controller toward its guide, eases off near it.
class selfDrive : public engine::Behaviour {
public:
    engine::Ref<engine::VehicleController> target;
    engine::Ref<engine::Object> cubeToFollow;
    engine::Ref<engine::Object> car;
    float maxSteerAngle = 5.0f;
    engine::Vec3 relativeDirection{0.0f};
    float finalDirection = 0.0f;
    float distancia = 0.0f;
    float velocidad = 0.0f;
    float minVelocidad = 0.0f, maxVelocidad = 0.0f;
    float copyMinVel = 0.0f, copyMaxVel = 0.0f;
    std::vector<engine::Ref<engine::Animator>> animator;  // speedometer needles: km/h, mph
    std::string aguja = "aguja";
    bool stop = false;
    bool detener = false;
    bool estatico = false;
    engine::Vec3 posCar{0.0f};
    engine::Quat rotCar{1.0f, 0.0f, 0.0f, 0.0f};

    void awake() override;
    void fixed_update() override;
    void update() override;

    void StopCar();
    void DriveCar();
    void MinVel(float amount) { minVelocidad = amount; }
    void MaxVel(float amount) { maxVelocidad = amount; }
    void SetEstatico(bool b);

    // The steer input toward a guide at `relative` in the car's axes; 0 when it lies at the origin.
    static float steer_toward(engine::Vec3 relative, float gain);
};

// The guide: runs node to node along a path, waiting while the car is far behind.
class DriveCube : public engine::Behaviour {
public:
    engine::Ref<engine::Object> camino;
    std::vector<engine::Ref<engine::Object>> nudos;
    int nudoActual = 1;
    engine::Ref<engine::Object> obj;
    float velocidad = 0.0f;
    engine::Vec3 direccion{0.0f};
    bool stop = false;
    engine::Ref<engine::Object> car;
    bool loop = false;
    float distancia = 10.0f;

    void start() override;
    void update() override;
    void Vel(float amount) { velocidad = amount; }

private:
    bool usable() const { return obj && nudos.size() >= 2; }
    void aim();
};

}  // namespace game
