#pragma once
// The player's feet and voice: footsteps chosen by the ground under the legs, jump, landing, hurt
// and fright sounds, splashes while wading; and the small bank of the player's own sounds.
#include "engine/anim/animator.h"
#include "engine/audio/clip.h"
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"

#include <memory>
#include <string>
#include <vector>

namespace game {

class myJoystick;
class GuiBotones;
class libreria;
class controlador;

using ClipSet = std::vector<std::shared_ptr<engine::AudioClip>>;

// A random clip of `set` once at `at`; nothing for an empty set. The index drawn goes to `index`.
void play_random_at(const ClipSet& set, const engine::Vec3& at, float volume, int& index);

class stepFoot : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> animator;
    std::string correrTrotar = "correrTrotar";
    std::string parametro = "RotarCaminarCorrer";
    float distancia = 10.0f;
    engine::RaycastHit hit;
    engine::Ref<myJoystick> joy;
    engine::Ref<GuiBotones> boton;
    engine::LayerMask suelo;
    engine::Ref<engine::Object> legs;
    engine::Ref<engine::CharacterController> cc;
    engine::Ref<engine::Object> camara;
    ClipSet tierra, tierraRun;
    ClipSet concreto, concretoRun;
    ClipSet wood, woodRun;
    ClipSet water, waterRun;
    // Gravel (the track, the barn) and carpet (the house's rugs): land grounds like earth and wood.
    ClipSet grava, gravaRun;
    ClipSet alfombra, alfombraRun;
    ClipSet jumpSound, hurtSound;
    ClipSet fallSound;
    ClipSet fallSoundWater, fallSoundWaterSmall;
    ClipSet ScareSound;
    ClipSet sonidos, sonidos1;
    ClipSet fallSoundRef, fallSoundSmallRef;
    int clip = 0;
    float volume = 1.0f;
    float duracion = 0.4f;
    float lastTime = 0.0f;
    bool forzarPasos = false;
    engine::Ref<engine::Object> Agua;
    bool enAgua = false;
    bool inWater = false;
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> control;
    bool emitiendo = false;

    // Footstep gaps after a walking and a running step.
    static constexpr float walk_gap = 0.4f;
    static constexpr float run_gap = 0.3f;

    void start() override;
    void update() override;

    void step();
    void step1();
    void run(int i);
    void saltar();
    void hurt();
    void aterrizar();
    void aterrizarDespacio();
    void Asustado(float vol);
    void ReproducirSonido(const ClipSet& sound, float f);
    void EmitirParticulaAgua();
    engine::Routine Particula();

    bool grounded() const;
    bool crouched() const;

private:
    void suelo_bajo_los_pies();
    bool moving_in_water() const;
    bool stick_pushed() const;
    float blend() const;
    engine::Vec3 at(const engine::Ref<engine::Object>& o) const;
};

class soundJugador : public engine::Behaviour {
public:
    ClipSet lastimado, curandose, tomarAgua, EnEscalera;
    std::shared_ptr<engine::AudioClip> encendedor;
    int clip = 0;
    engine::Ref<engine::Object> pos;

    void SonidoLastimado(float vol);
    void SonidoCurandose(float vol);
    void SonidoAgua(float vol);
    void ReproducirSonido(const ClipSet& s, float vol);
};

}  // namespace game
