#pragma once
// Faders of one audio source each, and the ambience switch with its trigger zones.
#include "engine/audio/source.h"
#include "engine/core/component.h"

#include <string>
#include <vector>

namespace game {

// Tween of the own object's source towards a volume, with a lock.
class SetVolume : public engine::Behaviour {
public:
    float velocidad = 1.0f;
    float volume = 1.0f;
    bool destruir = false;
    bool autoSetVol = false;
    bool block = false;

    void awake() override;
    void SetVolumeTo(float volume);
    void SetVelocidad(float vel) { velocidad = vel; }
    void Block(bool b) { block = b; }
    engine::Routine SetVolumeTo1(float target);
};

// Per-frame raise or lowering between two limits, and a tween to any value.
class fadeSonidoUpdate : public engine::Behaviour {
public:
    float volMin = 0.0f;
    float volMax = 1.0f;
    float velocidad = 1.0f;
    bool autoSubir = false;
    int cantidad = 0;
    bool ejecutandoSubir = false;
    bool ejecutandoBajar = false;
    bool destruir = false;

    void awake() override;
    void on_enable() override;
    void Subir(float vel);
    void Bajar(float vel);
    void SetVolumeTo(float amount);
    void Velocidad(float v) { velocidad = v; }
    void MaxVol(float v);
    void MinVol(float v);
    engine::Routine SubirVolume();
    engine::Routine BajarVolume();
    engine::Routine SetVolume1(float target);
};

// Raise or lowering in 0.1 s steps; silent, it deactivates its object, and re-activation raises it.
class fadeSonido : public engine::Behaviour {
public:
    float volMin = 0.0f;
    float volMax = 1.0f;
    float velocidad = 1.0f;
    float vel = 1.0f;
    engine::Ref<engine::AudioSource> source;
    bool autoSubir = false;
    bool bajar = false;
    bool subir = false;
    int cantidad = 0;

    void awake() override;
    void on_enable() override;
    void Subir(float velocity);
    void Bajar(float velocity);
    void MaxVol(float volumeMaximo);
    engine::Routine SubirVolume();
    engine::Routine BajarVolume();
};

// Constant-rate raise or lowering; a newer request ends an older one after its next step.
class fadeVolume : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> sonido;
    float velocidad = 1.0f;
    float MaxVolume = 1.0f;
    float MinVolume = 0.0f;
    engine::Ref<engine::Object> DestroyObj;
    bool In = false;
    bool detener = false;
    bool autoDestroy = false;

    void awake() override;
    void start() override;
    void fadeIn();
    void fadeOut();
    void destroy();
    void Velocidad() { velocidad = 1.0f; }
    engine::Routine Sumar();
    engine::Routine Restar();
};

// An ambience switch: one set faded up while the player is inside any of its zones, another down.
class triggerSoundChange : public engine::Behaviour {
public:
    std::vector<bool> ocupadoTrigger = std::vector<bool>(3, false);
    std::vector<engine::Ref<engine::Object>> sonidoSubir;
    std::vector<engine::Ref<fadeSonido>> soundUp;
    std::vector<engine::Ref<engine::Object>> sonidoBajar;
    std::vector<engine::Ref<fadeSonido>> soundDown;
    std::vector<float> velocidad = {1.0f, 1.0f};
    int cantidad = 0;

    void awake() override;
    void Secuencia();
    void CambiarSonido();
    void VolverSonido();

private:
    float rate(std::size_t i) const { return i < velocidad.size() ? velocidad[i] : 1.0f; }
};

// One zone of a switch.
class triggerSound : public engine::Behaviour {
public:
    engine::Ref<triggerSoundChange> control;
    int i = 0;
    int id = 0;

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    bool player_inside() const { return inside_; }

private:
    bool inside_ = false;  // an exit without a counted entry is ignored
};

// A named ambience switch nothing calls.
class ControlSonido : public engine::Behaviour {
public:
    std::vector<engine::Ref<engine::Object>> sonidos;
    std::vector<engine::Ref<fadeSonido>> sonidoComando;
    std::vector<float> Velocidad;

    void SonidoRecibir(const std::string& nombre, bool subir);
};

}  // namespace game
