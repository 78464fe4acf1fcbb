#pragma once
// Smaller movers beside the positioning service: the approach that walks the player into reach of
// an object while the camera looks at another, the glide of any object onto a marker, and the
// little placement scripts scenes bind (copy a marker once, follow one late each frame, random spots).
#include "engine/core/component.h"
#include "engine/core/mathf.h"

#include <vector>

namespace game {

class controlador;
class stepFoot;
class motor;
class cam;
class myJoystick;

class Posicionar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> camSec;
    engine::Ref<cam> camara;
    engine::Ref<myJoystick> joy;
    engine::Ref<engine::Object> objToLook;
    engine::Ref<engine::Object> pos;
    float tiempoPisadas = 0.0f;
    bool pisadas = false;
    engine::Ref<controlador> control;
    engine::Ref<stepFoot> step;
    engine::Ref<motor> Motor;
    bool listo = false;
    bool mirar = false;
    float distancia = 0.0f;
    engine::Vec3 direccion{0.0f};
    engine::Vec3 jugadorDir{0.0f};
    float velocidadPos = 0.0f;
    float velocidadMirar = 0.0f;
    float limite = 0.0f;
    engine::Vec3 coordenadas{0.0f};
    float t = 0.0f;
    engine::Vec3 copyPosJugador{0.0f};

    static constexpr float slack = 0.03f;     // already in reach within limite + this
    static constexpr float stand = 0.1f;      // the walk ends this close to the stand point
    static constexpr float pitch_up = 44.0f;  // the look's pitch limits
    static constexpr float pitch_down = 74.0f;

    void awake() override;

    void Parametros(engine::Object* targetPos, engine::Object* objTargetLook, float rango, float velocidad,
                    float velocidadWatch);
    // The caller runs it as its own routine and polls `listo`.
    engine::Routine AjustarPosicion();
    engine::Routine Mirar(bool lookY);
    engine::Routine FueraDelLimite();
    void DentroDelLimite();

private:
    void bind();
    bool wall_ahead() const;
};

class PosicionarObjeto : public engine::Behaviour {
public:
    engine::Ref<engine::Object> targetObj;
    engine::Ref<engine::Object> obj;
    float velocidad = 1.0f;
    bool listo = false;
    float t = 0.0f;
    bool detener = false;

    void Parametros(engine::Object* Obj, engine::Object* TargetObj, float vel);
    // Routines the caller runs as its own.
    engine::Routine Posicionar();
    engine::Routine PosicionarConstante();
    engine::Routine AjustarRotacion();

private:
    // One glide step at fraction k (clamped); with `move` false only the rotation follows.
    void paso(float k, bool move);
    // Glides until the fraction passes 1, then sets `listo`.
    engine::Routine acercar(bool move);
};

// Copies a marker's position or rotation once when told; can remove its own object later.
class PosRot : public engine::Behaviour {
public:
    void Pos(engine::Object* target);
    void Rot(engine::Object* target);
    void handleDestruir(float tiempo);
    engine::Routine Destruir(float tiempo);
};

// Keeps `thisObj` on `target`, late in every frame.
class RotAndPos : public engine::Behaviour {
public:
    bool pos = false;
    bool rot = false;
    engine::Ref<engine::Object> target;
    engine::Ref<engine::Object> thisObj;

    void late_update() override;
};

// Like RotAndPos for the chosen axes of the position only.
class PocisionarXYZ : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<engine::Object> thisObj;
    engine::Vec3 pos{0.0f};
    bool x = false, y = false, z = false;

    void late_update() override;
};

// One object put on one of several spots, chosen at random.
struct PosicionarRotar1 {
    bool useRotation = false;
    std::vector<engine::Ref<engine::Object>> target;
    engine::Ref<engine::Object> thisObj;
    engine::Ref<engine::Object> icon;
    float upDistance = 0.0f;

    void PosAndRot() const;
};

// Places every record once when the level loads, then removes itself.
class RandomPosition : public engine::Behaviour {
public:
    std::vector<PosicionarRotar1> pos;

    void awake() override;
};

}  // namespace game
