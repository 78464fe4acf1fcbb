#pragma once
// The Doctor, the main enemy: sees the player within a sphere ahead of it along a clear line,
// patrols waypoints on the navigation mesh with rests and a halfway stop, chases, strikes with
// damage scaled by difficulty and cut at 80, searches where the player was last seen, inspects
// hiding places, and works the doors on its path. The states are timed routines run one at a
// time (EnemyStates); the door and hiding-place actions run beside them.
#include "enemies/enemy_states.h"
#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/nav/nav_agent.h"
#include "engine/platform/ik.h"
#include "engine/routine/routine.h"

#include <functional>
#include <string>
#include <vector>

namespace game {

class ChaseSound;
class Door1;
class Kill;
class controlador;
class hide;
class libreria;

// Moves its object toward `target` each late frame while `Posicionar` is set.
class lookTargetFollower : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    float velocidad = 2.0f;
    bool Posicionar = true;

    void late_update() override;
    void Ejecutar(engine::Object* obj, float vel);
    void Parar() { Posicionar = false; }
};

class Doctor : public engine::Behaviour {
public:
    engine::Ref<Kill> matanza;
    engine::Ref<engine::Object> jugador;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pivot;
    engine::Vec3 viewSphereCenter{0.0f};
    float viewSphereRadius = 0.0f;
    engine::LayerMask layer;
    engine::LayerMask hitLayer;
    std::vector<engine::Ref<engine::Object>> wayPoint;
    float BrakingDistance = 0.0f;
    engine::Ref<engine::NavMeshAgent> agente;
    engine::Ref<engine::Object> objetivo;
    engine::Ref<engine::Object> lastPositionTarget;
    engine::Ref<engine::Animator> anim;
    bool reposoRelampago = false;
    std::string idle = "idle";
    std::string locomotion = "locomotion";
    std::string atacar = "atacar";
    std::string attack = "attack";
    std::string manos = "manos";
    float velocidadTransicionMove = 0.25f;
    float refVelocidadTransicionMove = 0.0f;
    float velocidadTurn = 0.2f;
    float refVelocidadTurn = 0.0f;
    bool corutinaManos = false;
    bool haciendo = false;
    engine::Ref<Door1> Puerta;
    engine::Ref<engine::Object> PuertaObj;
    std::vector<engine::EventList> eventos;
    bool agresivo = false;
    float tiempoAtaque = 0.0f;
    bool revisar = false;
    engine::Ref<engine::Object> posRevisar;
    bool useIkBody = true;
    bool useIkHead = true;
    float velocidadIk = 0.1f;
    engine::Ref<engine::Object> targetTrackedIK;
    engine::Ref<engine::Object> bolaIk;
    engine::Ref<engine::Animator> animTargetToLook;
    engine::Ref<engine::LookAtIK> comandoIk;
    engine::Ref<controlador> control;
    bool buscandoAlJugador = false;
    engine::Ref<hide> controlRopero;
    bool jugadorInvisible = false;
    engine::Ref<engine::Object> arma;
    engine::Ref<ChaseSound> sound;

    // The longest a 0.1-degree turn onto a marker is waited for before the action goes on.
    static constexpr float turn_timeout = 4.0f;

    // ---- engine hooks
    void awake() override;
    void start() override;
    void update() override;
    bool wants_animator_move() const override { return true; }
    void on_animator_move(const engine::Vec3& delta_position, const engine::Quat& delta_rotation) override;

    // ---- perception and navigation
    bool canSeeTarget() const;
    int puntoActual(int puntoAnterior) const;
    int randomNumber(int& lastNumber, int desde, int hasta) const;
    float RemainingDistance() const;
    float angulo(const engine::Object& origen, const engine::Object& target) const;
    engine::Vec3 pointNav(const engine::Object& origen) const;
    engine::Vec3 FixPoint(const engine::Object& origen, float rango) const;
    bool HayCamino(const engine::Object& target) const;
    void Moverse(engine::Vec3 move);
    void UpdateAnimator(float turnAmount, float forwardAount);
    engine::Routine TurnWalk(int i);
    engine::Routine TurnIdle(int i);
    engine::Routine Attack(int i);
    engine::Routine Manos();
    engine::Routine Destino(bool constante);
    void PuertaReferencia(engine::Ref<Door1>& puerta, engine::Ref<engine::Object>& puertaObj);
    // Stops "Destino" by name and starts it again.
    void restart_destino(bool constante);

    // ---- states
    engine::Routine Patrullar();
    engine::Routine Reposar();
    engine::Routine ReposarRelampago();
    engine::Routine Perseguir();
    engine::Routine Atacar();
    engine::Routine Buscar();
    engine::Routine Revisar(int amount);
    engine::Routine Interactuando(int amount);

    // ---- the hit (animation events of the attack clips)
    void PlayerDamage(float damage);
    engine::Routine PlayerDamageRutina(float damage);
    void PlayerDamage1(float damage);
    // Difficulty scaling of a base damage.
    static float scaled_damage(float damage, int dificultad);
    // The cut: whole steps of 1 while the total would pass 80; true when it cut.
    static bool cut_damage(float& damage, float vida);

    // ---- scene events
    void Reset(engine::Object* pos);
    void StopDoctor(bool b);
    void StopDoctor1(bool b);
    engine::Routine StopDoctorRutina(bool b);

    // ---- doors
    void PuertaInteractuar();
    engine::Routine PullDoor();
    engine::Routine PushDoor();
    engine::Routine KickDoor();
    void SegundaParteDoor(int amount);
    engine::Routine SegundaParteDoorRutina(int amount);
    void ResetAfterDoor();

    // ---- hiding places
    void DebeBuscar(engine::Object* point);
    void RoperoInteractuarGetOutPlayer();
    void RoperoInteractuarHecharVistazo();
    engine::Routine GetOutPlayer();
    engine::Routine HecharVistazo();

    // ---- for tests and tools
    EnemyStates& states() { return states_; }
    const EnemyStates& states() const { return states_; }
    bool fatalidad() const { return fatalidad_; }
    static int difficulty();
    // Straight distance to the player's object (infinity without one).
    float player_distance() const;

private:
    static EnemyStates make_states();
    void go(std::string_view state, const engine::Value& arg = {}) { states_.go(*this, state, arg); }
    void look_at(engine::Object* obj, float vel);
    engine::Object* bola_child() const;
    engine::Object* player_camera() const;
    engine::Object* random_waypoint() const;
    void set_idle_look(int v);
    void start_manos();
    void stop_manos();
    bool path_ready() const;
    bool in_reach(float reach) const;
    bool player_busy() const;
    bool player_hidden() const;
    void set_agent(float stopping, float speed);
    void agent_stopped(bool s);
    // The lethal-or-not landing of a cut hit.
    void land_hit(float damage, bool lethal);
    // Walks and turns onto `marker` through the enemy positioner, then waits for the yaw
    // (wrap-aware, with a time-out) and `listo`; `each_frame` runs every waiting frame.
    engine::Routine align(engine::Ref<engine::Object> marker, float move, float turn, std::function<void()> each_frame);
    engine::Routine wait_idle_or_walk(std::function<void()> each_frame);
    void door_off();
    void restore_marker();

    EnemyStates states_ = make_states();
    bool fatalidad_ = false;
    // The inspection marker raised by "Revisar", and where it stood.
    engine::Ref<engine::Object> raised_;
    engine::Vec3 raised_from_{0.0f};
    bool lethal_music_ = false;  // the immediate hit also turns the chase music down
};

}  // namespace game
