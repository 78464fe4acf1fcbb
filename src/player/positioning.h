#pragma once
// The service every scripted action uses to take the player over: walks onto a marker while the
// camera turns to fixed angles, holds the player on a marker, carries the player along a marker the
// caller moves, and runs chains of curves. The caller decides when an action ends (`listo`, `mirar`,
// `seguir`, `forzar`, then `Reset` of the controller).
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "player/euler_memo.h"

#include <vector>

namespace game {

class controlador;
class stepFoot;

class PosicionarEstatico : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> camSec;
    engine::Vec3 angulo{0.0f};
    float velocidadMirar = 0.0f;
    engine::Ref<engine::Object> pos;
    float velocidadPos = 0.0f;
    float tiempoPisadas = 0.0f;
    bool pisadas = false;
    engine::Ref<controlador> control;
    engine::Ref<stepFoot> step;
    bool listo = false;
    bool listoCurvas = false;
    bool mirar = false;
    bool mirar1 = false;
    float distancia = 0.0f;
    bool forzar = false;
    float tiempo = 0.0f;
    engine::Vec3 jugadorDir{0.0f};
    engine::Vec3 direccion{0.0f};
    bool seguir = false;
    float velocidad = 0.0f;
    float t = 0.0f;
    engine::Vec3 objPos{0.0f};
    engine::Vec3 p0{0.0f}, p1{0.0f}, p2{0.0f}, p3{0.0f}, p4{0.0f}, p5{0.0f};
    bool posicionar = false;
    engine::Vec3 posRef{0.0f};

    enum class Walk { plain, constant, full };
    static constexpr float arrived = 0.01f;          // a walk within this is over
    static constexpr float held = 0.02f;             // the constant walk reports `listo` within this
    static constexpr float step_cadence = 0.6f;      // seconds between armed footsteps
    static constexpr float plain_timeout = 3.0f;
    static constexpr float full_timeout = 3.5f;

    void awake() override;
    void fixed_update() override;

    void Parametros(engine::Object* targetPos, float velPos, engine::Vec3 angulos, float velMirar);
    void AjustarPosicion();
    void AjustarPosicionConstante();
    void AjustarPosicionCompleta(bool forceBlockJoy, bool sinPisadas);

    // Routines the caller runs as its own (start_routine on the caller).
    engine::Routine Mirar(engine::Vec3 ang, float vel);
    engine::Routine MirarHacia(float vel, engine::Ref<engine::Object> objToLook);
    engine::Routine SeguirCamino(engine::Ref<engine::Object> path, float vel);
    engine::Routine SeguirCaminoXZ(engine::Ref<engine::Object> path, float vel);
    engine::Routine SeguirCaminoAuto(engine::Ref<engine::Object> path, float vel, bool completo);
    engine::Routine UsarCurvas(std::vector<engine::Ref<engine::Object>> curvas, float vel);

    // The walk itself, on the service's own object.
    engine::Routine Caminar(Walk kind, bool sinPisadas);

    // The quintic Bezier point of p0..p5 at u.
    engine::Vec3 bezier(float u) const;

private:
    // A newer camera hold ends the older ones, wherever they run.
    unsigned hold_ = 0;
    // The rider's and the path's angles on the yaw-only follow, where neither turns once seated.
    EulerMemo jugador_euler_, camino_euler_;
    void bind();
    bool begin_start();
    void camera_hold(float vel);
    float measure(Walk kind) const;
    controlador* ctl() const;
};

}  // namespace game
