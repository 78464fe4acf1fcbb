#pragma once
// Two lighter enemies for where a presence is needed without doors or harm: `Enemy` patrols with
// rests, chases on sight and only turns to face the player once it reached him, and searches where it
// lost him (the states run one at a time, EnemyStates); `simpleEnemy` walks to a target set in the
// scene, feeding its walk animation until it first arrives.
#include "enemies/enemy_states.h"
#include "engine/anim/animator.h"
#include "engine/core/layers.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/nav/nav_agent.h"
#include "engine/platform/ik.h"
#include "engine/routine/routine.h"

#include <string>
#include <vector>

namespace game {

class Enemy : public engine::Behaviour {
public:
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> targetToLook;
    engine::Ref<engine::Object> pivot;
    std::vector<engine::Ref<engine::Object>> wayPoint;
    engine::Ref<engine::Object> objetivo;
    engine::Ref<engine::LookAtIK> lookIk;
    engine::Ref<engine::NavMeshAgent> agente;
    engine::Ref<engine::Animator> anim;
    engine::Ref<engine::Animator> animTargetLook;
    float dis = 0.0f;
    bool reposoRelampago = false;
    bool useIk = true;
    float velocidadIk = 0.1f;
    engine::Ref<engine::Object> lastPositionTarget;
    std::string idle = "idle";
    std::string locomotion = "locomotion";
    engine::Vec3 viewSphereCenter{0.0f, 0.0f, 3.0f};
    float viewSphereRadius = 6.0f;
    engine::LayerMask layer;
    engine::LayerMask hitLayer;
    float anguloIdle = 0.0f;
    // The index of `objetivo` among the waypoints (-1 when it is not one).
    int indiceObjetivo = -1;

    engine::Routine Start();
    void start() override { start_routine(Start()); }
    void update() override;

    bool canSeeTarget() const;
    int puntoActual(int puntoAnterior) const;
    void Moverse(engine::Vec3 move);
    // The turn pulse of the table for the current state; 0 for none.
    int turn_pulse(float forward, float turn) const;
    engine::Routine TurnWalk(int i);
    engine::Routine TurnIdle(int i);
    engine::Routine ChangeTargetIk(engine::Ref<engine::Object> lookTarget);

    engine::Routine Patrullar();
    engine::Routine Reposar();
    engine::Routine ReposarRelampago();
    engine::Routine Perseguir();
    engine::Routine Atacar();
    engine::Routine Buscar();

    EnemyStates& states() { return states_; }
    const EnemyStates& states() const { return states_; }

private:
    void go(std::string_view s) { states_.go(*this, s); }
    float remaining() const;
    float stopping() const { return agente ? agente->stopping_distance : 0.0f; }
    void set_agent(float stopping, float speed);
    void rig_idle(int v);
    void target_waypoint(int k);
    void change_look(engine::Object* o);
    engine::Object* look_child() const;

    EnemyStates states_{{"Patrullar", "Reposar", "ReposarRelampago", "Perseguir", "Atacar", "Buscar"}, {}};
};

class simpleEnemy : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<engine::NavMeshAgent> agente;
    engine::Ref<engine::Animator> anim;
    engine::Vec3 moverse{0.0f};

    void start() override { start_routine(Start()); }
    engine::Routine Start();
    void update() override;
    bool wants_animator_move() const override { return true; }
    void on_animator_move(const engine::Vec3& delta_position, const engine::Quat& delta_rotation) override;
    engine::Routine Patrullar();
    // Summed length of the agent's current path.
    float path_length() const;
};

}  // namespace game
