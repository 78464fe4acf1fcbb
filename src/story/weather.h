#pragma once
// Mood effects placed in the scenes and driven by scene events: lightning flashes (cloud, bolt and a
// light shaped by curves, with a random thunder clip) at random intervals or on request, a short
// thunder flash with a fog change and a particle burst, flickering lamps, and a fading lens flare.
#include "engine/core/curve.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/render/effects.h"
#include "engine/render/light.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/routine/routine.h"

#include <memory>
#include <vector>

namespace engine {
class AudioClip;
}

namespace game {

// Children: [0] the cloud, [1] the bolt, [2] an aim object, [3] the light. An audio source on the object.
class rayo : public engine::Behaviour {
public:
    engine::AnimationCurve curvaRayo, curvaNube, curvaParpadeo, curvaParpadeoLuz;
    std::vector<std::shared_ptr<engine::Mesh>> mallas;
    std::vector<std::shared_ptr<engine::AudioClip>> sonido;
    std::shared_ptr<engine::Material> rayoMat, nubeMat;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> camara;
    engine::Ref<engine::Object> pos;
    engine::Vec2 tiempo{1.0f, 1.0f};           // progress speed bounds per second
    engine::Vec2 intervaloTiempo{0.0f, 0.0f};  // pause bounds between automatic flashes
    engine::Vec2 minMaxDistance{0.0f, 0.0f};   // behind (x) and ahead (y) of pos along z
    bool ejecutar = false;
    bool detener = false;
    bool detenerRayo = false;
    bool ShowRayo = true;
    bool auto_ = false;
    float volumen = 1.0f;
    bool handlePos = false;
    engine::Ref<engine::Object> posRayo;

    void start() override;

    void HandleEjecutarRayo();
    void HandleRelampago(bool conRayo);
    void HandlePos(engine::Ref<engine::Object> obj);
    void StopRayo(bool nuevoRayo);
    void Vol(float amount) { volumen = amount; }

    engine::Routine EjecutarRayo();
    engine::Routine Relampago(bool conRayo);
    engine::Routine Stop(bool nuevoRayo);

    engine::Object* part(int k) const;
    engine::Light* light() const;

private:
    void hide_all();
    unsigned flash_ = 0;  // the latest flash: an older one cut short does not end the newer's run
};

class trueno : public engine::Behaviour {
public:
    engine::Ref<engine::Light> luz;
    float fogEnd = 0.0f;

    void start() override;
    void HandleThunder();
    engine::Routine EjecutarTrueno();
    engine::Routine Thunder();
};

class Flicker : public engine::Behaviour {
public:
    engine::Ref<engine::Light> luz;
    float rangoRandom = 0.0f;
    float luzIntensityRef = 0.0f;
    float velocidad = 1.0f;

    void start() override;
    void SetIntensity(float intensidad);
    void SetVelocidad(float vel) { velocidad = vel; }
    engine::Routine Parpadear();
    engine::Routine SetIntensidad(float intensidad);
};

class LightFlicker : public engine::Behaviour {
public:
    float minFlickerTime = 0.1f;
    float maxFlickerTime = 0.06f;
    float minIntensity = 0.4f;
    float maxIntensity = 1.0f;
    bool auto_ = false;

    void start() override;
    void HandleParpadear();
    engine::Routine Parpadear();
};

class flare : public engine::Behaviour {
public:
    engine::Ref<engine::LensFlare> Flare;
    float amount = 0.0f;

    void awake() override;
    void Aparecer(float vel);
    void Desaparecer(float vel);
    engine::Routine Sumar(float vel);
    engine::Routine Restar(float vel);
};

}  // namespace game
