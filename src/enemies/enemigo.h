#pragma once
// Enemigo, the second stalker: patrols waypoints with rests, chases on sight, strikes when in reach
// (only the hurt feedback: no damage, no fatality), searches where it lost the player, and opens the
// closed doors on its path by pulling, pushing or kicking them. The states run one at a time
// (EnemyStates); a door action runs beside them and owns the enemy through `haciendo`.
#include "enemies/enemy_states.h"
#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/nav/nav_agent.h"
#include "engine/platform/ik.h"
#include "engine/routine/routine.h"

#include <string>
#include <vector>

namespace game {

class Door1;
class PosicionarRotar;
class libreria;

class Enemigo : public engine::Behaviour {
public:
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> pivot;
    engine::Vec3 viewSphereCenter{0.0f};
    float viewSphereRadius = 0.0f;
    engine::LayerMask layer;
    engine::LayerMask hitLayer;
    std::vector<engine::Ref<engine::Object>> wayPoint;
    float BrakingDistance = 0.0f;
    engine::Ref<engine::NavMeshAgent> agente;
    engine::Ref<engine::Object> objetivo;
    engine::Ref<engine::Animator> anim;
    std::string idle = "idle";
    std::string locomotion = "locomotion";
    std::string atacar = "atacar";
    std::string attack = "attack";
    std::string manos = "manos";
    bool corutianaManos = false;
    bool reposoRelampago = false;
    float distancia = 0.0f;
    engine::Ref<engine::Object> lastPositionTarget;
    int numeroAnterior = 0;
    float velocidadTransicionMove = 0.25f;
    float refVelocidadTransicionMove = 0.0f;
    float velocidadTurn = 0.2f;
    float refVelocidadTurn = 0.0f;
    engine::Ref<engine::LookAtIK> comandoIk;
    float velocidadIk = 0.1f;
    bool useIkBody = true;
    bool useIkHead = true;
    engine::Ref<engine::Object> targetToLook;
    engine::Ref<engine::Animator> animTargetToLook;
    std::vector<engine::EventList> eventos;
    engine::Ref<Door1> Puerta;
    engine::Ref<engine::Object> PuertaObj;
    engine::Ref<engine::Object> refObjetivo;
    bool haciendo = false;
    // The index of `objetivo` among the waypoints (-1 when it is not one): kept, never read from names.
    int indiceObjetivo = -1;

    // The longest an alignment onto a door's stand point is waited for.
    static constexpr float turn_timeout = 4.0f;

    // ---- engine hooks
    void awake() override;
    void start() override { start_routine(Start()); }
    engine::Routine Start();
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
    void Moverse(engine::Vec3 move);
    void UpdateAnimator(float turnAmount, float forwardAmount);
    // The walking turn pulse of the table for the current state; 0 for none.
    int turn_pulse(float forward, float turn) const;
    engine::Routine TurnWalk(int i);
    engine::Routine TurnIdle(int i);
    engine::Routine Attack(int i);
    engine::Routine Manos();
    engine::Routine ChangeTargetIk(engine::Ref<engine::Object> lookTarget);

    // ---- states
    engine::Routine Patrullar();
    engine::Routine Reposar();
    engine::Routine ReposarRelampago();
    engine::Routine Perseguir();
    engine::Routine Atacar();
    engine::Routine Buscar();

    // ---- animation and scene events
    void PlayerDamage(float damage);
    void Reset(engine::Object* pos);
    engine::Routine ResetRutina(engine::Ref<engine::Object> pos);

    // ---- doors
    void PuertaReferencia(engine::Ref<Door1>& puerta, engine::Ref<engine::Object>& puertaObj);
    void PuertaInteractuar(bool agresivo);
    engine::Routine PullDoor();
    engine::Routine PushDoor();
    engine::Routine KickDoor();
    void SegundaParteDoor(int amount);
    engine::Routine SegundaParteDoorRutina(int amount);
    void ResetAfterAccion();

    EnemyStates& states() { return states_; }
    const EnemyStates& states() const { return states_; }
    // Reached: the path is no longer than the stopping distance and none is pending.
    bool reached() const;
    // No door in the way: none known, or the known one open.
    bool passable() const;
    // Within `reach` of the player both along the path and straight (an empty path reads 0).
    bool in_reach(float reach) const;

private:
    void go(std::string_view s) { states_.go(*this, s); }
    void set_agent(float stopping, float speed);
    void agent_stopped(bool s);
    void rig_idle(int v);
    void start_manos();
    void stop_manos();
    void change_look(engine::Object* o);
    engine::Object* look_child() const;
    engine::Object* player_camera() const;
    bool player_busy() const;
    void target_waypoint(int k);
    void walk();
    // The door on the path while the player is unseen: work it; a door found open (or gone) sends the
    // enemy back from its stand point to where it was going.
    void doors(bool agresivo, bool ve);
    engine::Routine align(engine::Ref<engine::Object> marker, float bound);
    engine::Routine wait_idle_or_walk(engine::Ref<Door1> door, bool* opened);
    PosicionarRotar* positioner();
    void stop_door_actions();
    engine::Routine Hurt();

    EnemyStates states_{{"Patrullar", "Reposar", "ReposarRelampago", "Perseguir", "Atacar", "Buscar"}, {}};
    engine::Vec3 destino_{0.0f};
    engine::Object* destino_obj_ = nullptr;
    // The stand point the approach walks to, so an open door can send the enemy back.
    engine::Ref<engine::Object> marca_;
    // Its own enemy positioner, made at the first door action: the level's one belongs to the
    // Doctor (the wardrobe finds the Doctor through it), and a shared one would move whichever
    // enemy last claimed it.
    engine::Ref<PosicionarRotar> posicionador_;
};

}  // namespace game
