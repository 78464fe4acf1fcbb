/*
 * Runs two enemies that walk by navigation agent. The first is a set of coroutine states that hand
 * over through go(): a patrol leads to a rest or a chase, a chase to an attack or a search, and a
 * search ends in a rest. Its update() sends the agent to `objetivo` each frame, so a state steers
 * by setting that reference, then feeds the agent's desired velocity to the animator through
 * Moverse(). Each wait in those states is followed by a test of `self`, because the enemy may be
 * destroyed while the coroutine is suspended. The second enemy walks to one target and takes root
 * motion in states tagged "root".
 */
#include "enemies/simple_enemies.h"

#include "enemies/enemy_motion.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace vec = engine::vec;
namespace mathf = engine::mathf;

namespace {
float now() { return engine::Time::time(); }
}  // namespace

// ---- Enemy

Object* Enemy::look_child() const {
    // The IK aims at the rig's first child; `targetToLook` itself only carries it around the
    // pivot. A null result makes ChangeTargetIk() keep the target it had.
    Object* t = targetToLook.get();
    if (!t || t->transform().child_count() == 0) return nullptr;
    return &t->transform().child(0)->object();
}

void Enemy::rig_idle(int v) {
    if (animTargetLook) animTargetLook->set_integer("idle", v);
}

// `stop` is also the distance the arrival tests read back through stopping(), so changing it moves
// the point where states hand over.
void Enemy::set_agent(float stop, float speed) {
    if (!agente) return;
    agente->stopping_distance = stop;
    agente->speed = speed;
}

// The destination is set every frame, so a new path is always under way: arrival is read from the
// path the agent has, not from whether one is pending.
float Enemy::remaining() const { return agente ? agente->remaining_distance() : 0.0f; }

// An index outside the list, such as -1 or 0 with no waypoints, clears `objetivo`, and update()
// then gives the agent no new destination.
void Enemy::target_waypoint(int k) {
    indiceObjetivo = k;
    objetivo = k >= 0 && static_cast<std::size_t>(k) < wayPoint.size() ? wayPoint[static_cast<std::size_t>(k)] : Ref<Object>();
}

// The running fade is stopped first, as two of them would fight over `useIk` and `velocidadIk`. It
// is started by name so that this stop can find it.
void Enemy::change_look(Object* o) {
    stop_routine("ChangeTargetIk");
    start_routine("ChangeTargetIk", engine::Value(Ref<Object>(o)));
}

int Enemy::puntoActual(int puntoAnterior) const {
    const int n = static_cast<int>(wayPoint.size());
    // With fewer than two waypoints there is nothing else to draw.
    if (n < 2) return 0;
    // Draws again until the index differs from the previous one. A previous index of -1 is no
    // waypoint, so the first draw is then accepted.
    int k = puntoAnterior;
    while (k == puntoAnterior) k = engine::Random::range(0, n);
    return k;
}

engine::Routine Enemy::Start() {
    Ref<Enemy> self(this);
    lookIk = Ref<engine::LookAtIK>(get_component<engine::LookAtIK>());
    anim = Ref<engine::Animator>(get_component<engine::Animator>());
    agente = Ref<engine::NavMeshAgent>(get_component<engine::NavMeshAgent>());
    if (Object* c = look_child()) animTargetLook = Ref<engine::Animator>(c->get_component<engine::Animator>());
    // The agent leaves the rotation alone; Moverse() passes the turn to the animator instead.
    if (agente) agente->update_rotation = false;
    reposoRelampago = false;
    // The inner draw serves as the "previous" waypoint and the outer one picks another. With an
    // empty list this becomes -1, then 0, and the objective is cleared.
    target_waypoint(puntoActual(wayPoint.empty() ? -1 : engine::Random::range(0, static_cast<int>(wayPoint.size()))));
    if (lookIk)
        if (Object* c = look_child()) lookIk->target = Ref<engine::Transform>(&c->transform());
    co_await engine::next_frame();
    if (!self) co_return;
    go("Patrullar");
    useIk = true;
    velocidadIk = 0.1f;
}

void Enemy::update() {
    if (agente && objetivo) agente->set_destination(objetivo->transform().position());
    (void)canSeeTarget();
    // Weights ramp instead of jumping, the head at twice the body's rate. At 0.1 the head needs 5
    // s to go from 0 to 1; at 0.8 it needs about 0.6 s.
    if (engine::LookAtIK* ik = lookIk.get()) {
        const float dt = engine::Time::delta();
        const float s = useIk ? 1.0f : -1.0f;
        ik->body_weight = mathf::clamp(ik->body_weight + s * velocidadIk * dt, 0.0f, 0.259f);
        ik->head_weight = mathf::clamp(ik->head_weight + s * 2.0f * velocidadIk * dt, 0.0f, 1.0f);
    }
    if (Object* t = targetToLook.get(); t && pivot) {
        // Only the yaw is copied from the pivot. The rig keeps its own pitch and roll while its
        // child, the look point, swings round with it.
        const Vec3 e = t->transform().euler_angles();
        t->transform().set_position(pivot->transform().position());
        t->transform().set_euler_angles(Vec3(e.x, pivot->transform().euler_angles().y, e.z));
    }
}

bool Enemy::canSeeTarget() const {
    Object* j = jugador.get();
    if (!j) return false;
    // The sphere centre is given in local space, so the sensed area turns with the enemy: by
    // default it lies 3 units ahead with a radius of 6.
    return sees_player(transform().transform_point(viewSphereCenter), viewSphereRadius, layer, transform().position(),
                       j->transform().position(), hitLayer);
}

// States other than idle and locomotion give 0, so no new pulse starts while another animation,
// such as a turn, is the current state.
int Enemy::turn_pulse(float forward, float turn) const {
    if (!anim) return 0;
    const engine::AnimatorStateInfo s = anim->get_current_state_info(0);
    if (s.is_name(idle)) return idle_turn_pulse(turn);
    if (s.is_name(locomotion)) {
        if (forward >= 0.75f) return fast_walk_turn_pulse(turn);
        // Its own slow walk turns sooner than the Doctor's.
        if (turn >= 1.0f && turn < 1.5f) return 2;
        // Turns are radians, 1.5 being about 86 degrees. In a slow walk a turn of 1.7 gives 4,
        // -1.2 gives -2, and anything between -1 and 1 gives no pulse.
        if (turn >= 1.5f) return 4;
        if (turn <= -1.0f && turn > -1.5f) return -2;
        if (turn <= -1.5f) return -4;
    }
    return 0;
}

void Enemy::Moverse(Vec3 move) {
    // Only speeds above 1 are shortened; slower ones keep their size, so `forward` stays within -1
    // to 1 and still tells a slow walk from a fast one.
    if (vec::magnitude(move) > 1.0f) move = vec::normalized(move);
    const Vec3 local = transform().inverse_transform_direction(move);
    const float forward = local.z;
    // Angle from the facing direction, positive to the right: a move straight right gives about
    // 1.57. A zero move gives 0, which is how the states ask for standing still.
    const float turn = std::atan2(local.x, local.z);
    if (!anim) return;
    drive_locomotion(anim.get(), turn, forward, 0.25f, 0.2f);
    if (const int i = turn_pulse(forward, turn)) start_routine(TurnWalk(i));
}

engine::Routine Enemy::TurnWalk(int i) { co_await pulse_integer(anim, "angle", i); }

engine::Routine Enemy::TurnIdle(int i) { co_await pulse_integer(anim, "Turn", i); }

engine::Routine Enemy::ChangeTargetIk(Ref<Object> lookTarget) {
    Ref<Enemy> self(this);
    velocidadIk = 0.6f;
    // Fades the gaze out before the target is swapped, since a swap at full weight would snap the
    // head round. From full weight at 0.6 this takes about 0.83 s.
    while (self && lookIk && lookIk->head_weight > 0.0f) {
        useIk = false;
        co_await engine::next_frame();
    }
    if (!self) co_return;
    if (lookIk && lookTarget) lookIk->target = Ref<engine::Transform>(&lookTarget->transform());
    useIk = true;
    velocidadIk = 0.8f;
}

engine::Routine Enemy::Patrullar() {
    Ref<Enemy> self(this);
    engine::log::debug("Patrullando");
    set_agent(1.2f, 0.5f);
    rig_idle(0);
    for (;;) {
        co_await engine::next_frame();
        if (!self) co_return;
        // Without a path the enemy has not arrived, so has_path() must hold before the distance
        // counts.
        if (agente && agente->has_path() && remaining() <= stopping()) {
            go("Reposar");
            co_return;
        }
        Moverse(agente ? agente->desired_velocity() : Vec3(0.0f));
        if (canSeeTarget()) {
            go("Perseguir");
            co_return;
        }
        // Allows one short rest per leg, in its second half: with `dis` at 20 it comes within 10
        // units of the waypoint. Being tested last, it yields to arrival and to sight of the
        // player.
        if (objetivo && reposoRelampago &&
            vec::distance(transform().position(), objetivo->transform().position()) < dis * 0.5f) {
            go("ReposarRelampago");
            co_return;
        }
    }
}

engine::Routine Enemy::Reposar() {
    Ref<Enemy> self(this);
    engine::log::debug("Reposando");
    Moverse(Vec3(0.0f));
    const float fin = now() + engine::Random::range(9.5f, 12.5f);
    float mirar = now() + engine::Random::range(3.5f, 4.5f);
    rig_idle(1);
    while (now() < fin) {
        co_await engine::next_frame();
        if (!self) co_return;
        Moverse(Vec3(0.0f));
        if (now() >= mirar) {
            start_routine(TurnIdle(engine::Random::range(-4, 4)));
            mirar = now() + static_cast<float>(engine::Random::range(4, 6));
        }
        if (canSeeTarget()) {
            go("Perseguir");
            co_return;
        }
    }
    target_waypoint(puntoActual(indiceObjetivo));
    // Length of the coming leg in a straight line; Patrullar() measures its halfway rest against
    // it.
    dis = objetivo ? vec::distance(transform().position(), objetivo->transform().position()) : 0.0f;
    reposoRelampago = true;
    rig_idle(0);
    // Gives update() time to send the agent to the new waypoint, so the patrol does not take the
    // finished path for an arrival.
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    go("Patrullar");
}

engine::Routine Enemy::ReposarRelampago() {
    Ref<Enemy> self(this);
    engine::log::debug("ReposandoRelampago");
    // Cleared at once, because the patrol resumes within the same half of the leg and would
    // otherwise rest again.
    reposoRelampago = false;
    // The agent is halted, not redirected, so both ways out of this state must release it.
    if (agente) agente->set_is_stopped(true);
    const float fin = now() + engine::Random::range(6.0f, 7.5f);
    float mirar = now() + engine::Random::range(1.0f, 1.5f);
    rig_idle(1);
    for (;;) {
        co_await engine::next_frame();
        if (!self) co_return;
        if (now() >= fin) {
            if (agente) agente->set_is_stopped(false);
            rig_idle(0);
            go("Patrullar");
            co_return;
        }
        Moverse(Vec3(0.0f));
        if (now() >= mirar) {
            start_routine(TurnIdle(engine::Random::range(-4, 4)));
            mirar = now() + static_cast<float>(engine::Random::range(10, 15));
        }
        if (canSeeTarget()) {
            if (agente) agente->set_is_stopped(false);
            go("Perseguir");
            co_return;
        }
    }
}

engine::Routine Enemy::Perseguir() {
    Ref<Enemy> self(this);
    engine::log::debug("Perseguir");
    if (agente) agente->set_is_stopped(false);
    set_agent(1.6f, 0.8f);
    controlador* c = jugador ? jugador->get_component<controlador>() : nullptr;
    // The gaze goes to the player's camera object when there is a controller, else to the player
    // object.
    change_look(c ? c->camaraObj.get() : jugador.get());
    objetivo = jugador;
    indiceObjetivo = -1;
    bool first = true;
    for (;;) {
        co_await engine::next_frame();
        if (!self) co_return;
        // On the first pass the path may still be the one to the previous goal, with almost
        // nothing left of it, so arrival is not read until the next frame.
        if (!first && agente && agente->has_path() && remaining() < stopping()) {
            engine::log::debug("llego");
            go("Atacar");
            co_return;
        }
        first = false;
        if (!canSeeTarget()) {
            // Buscar() walks to this mark, which therefore has to be placed before the handover.
            if (lastPositionTarget && jugador) lastPositionTarget->transform().set_position(jugador->transform().position());
            go("Buscar");
            co_return;
        }
        Moverse(agente ? agente->desired_velocity() : Vec3(0.0f));
    }
}

engine::Routine Enemy::Atacar() {
    Ref<Enemy> self(this);
    engine::log::debug("Atacar");
    for (;;) {
        co_await engine::next_frame();
        if (!self) co_return;
        // `objetivo` is still the player here, so the distance follows him as he moves and the
        // chase resumes once he is beyond the stopping distance.
        if (remaining() > stopping()) {
            go("Perseguir");
            co_return;
        }
        // Stand first, then turn: the stand would otherwise damp "angulo" back to 0 every frame.
        Moverse(Vec3(0.0f));
        if (jugador) {
            const Vec3 d = transform().inverse_transform_direction(jugador->transform().position() - transform().position());
            anguloIdle = std::atan2(d.x, d.z);
        }
        // Within 0.1 radians, about 6 degrees, the enemy counts as facing the player and no longer
        // corrects.
        if (std::fabs(anguloIdle) > 0.1f && anim) {
            if (anim->get_current_state_info(0).is_name(idle))
                if (const int i = turn_pulse(0.0f, anguloIdle)) start_routine(TurnWalk(i));
            anim->set_float("angulo", anguloIdle, 0.2f, engine::Time::delta());
        }
    }
}

engine::Routine Enemy::Buscar() {
    Ref<Enemy> self(this);
    engine::log::debug("Buscar");
    change_look(lastPositionTarget.get());
    objetivo = lastPositionTarget;
    indiceObjetivo = -1;
    set_agent(1.7f, 0.65f);
    for (;;) {
        co_await engine::next_frame();
        if (!self) co_return;
        // A missing path counts as still under way here, so a path not yet computed does not end
        // the search. Without an agent the search ends at once.
        if (agente && (!agente->has_path() || remaining() > stopping())) {
            Moverse(agente->desired_velocity());
            if (canSeeTarget()) {
                go("Perseguir");
                co_return;
            }
            continue;
        }
        break;
    }
    change_look(look_child());
    target_waypoint(wayPoint.empty() ? -1 : engine::Random::range(0, static_cast<int>(wayPoint.size())));
    go("Reposar");
}

// ---- simpleEnemy

engine::Routine simpleEnemy::Start() {
    Ref<simpleEnemy> self(this);
    agente = Ref<engine::NavMeshAgent>(get_component<engine::NavMeshAgent>());
    anim = Ref<engine::Animator>(get_component<engine::Animator>());
    // Lets update() set a destination first: Patrullar() ends as soon as the path is 0.2 or
    // shorter.
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    start_routine("Patrullar");
}

void simpleEnemy::update() {
    if (agente && target) agente->set_destination(target->transform().position());
}

float simpleEnemy::path_length() const { return game::path_length(agente.get()); }

engine::Routine simpleEnemy::Patrullar() {
    Ref<simpleEnemy> self(this);
    // `self` is tested before path_length(), which reads a member.
    while (self && path_length() > 0.2f) {
        Vec3 v = agente->desired_velocity();
        if (vec::magnitude(v) > 1.0f) v = vec::normalized(v);
        moverse = transform().inverse_transform_direction(v);
        if (anim) anim->set_float("Forward", moverse.z);
        co_await engine::next_frame();
    }
    if (!self) co_return;
    // Arrived: the walk stops with it rather than keep its last speed.
    if (anim) anim->set_float("Forward", 0.0f);
    engine::log::debug("Patrullar");
    co_await engine::next_frame();
}

void simpleEnemy::on_animator_move(const Vec3& delta_position, const engine::Quat& delta_rotation) {
    // Handling the move here means the animator does not move the object itself, so outside "root"
    // states the deltas are dropped.
    if (!anim || !anim->get_current_state_info(0).is_tag("root")) return;
    engine::Transform& t = transform();
    t.set_position(t.position() + delta_position);
    // The delta is a world-space turn, hence its place on the left.
    t.set_rotation(delta_rotation * t.rotation());
}

// The routine names are the strings the states are started by, so a rename has to be made in both
// places.
ENGINE_COMPONENT(Enemy, engine::Behaviour, [](auto& t) {
    using E = Enemy;
    t.field("jugador", &E::jugador)
        .field("targetToLook", &E::targetToLook)
        .field("pivot", &E::pivot)
        .field("wayPoint", &E::wayPoint)
        .field("objetivo", &E::objetivo)
        .field("dis", &E::dis)
        .field("reposoRelampago", &E::reposoRelampago)
        .field("useIk", &E::useIk)
        .field("velocidadIk", &E::velocidadIk)
        .field("lastPositionTarget", &E::lastPositionTarget)
        .field("idle", &E::idle)
        .field("locomotion", &E::locomotion)
        .field("viewSphereCenter", &E::viewSphereCenter)
        .field("viewSphereRadius", &E::viewSphereRadius)
        .field("layer", &E::layer)
        .field("hitLayer", &E::hitLayer)
        .field("anguloIdle", &E::anguloIdle)
        .routine("Patrullar", &E::Patrullar)
        .routine("Reposar", &E::Reposar)
        .routine("ReposarRelampago", &E::ReposarRelampago)
        .routine("Perseguir", &E::Perseguir)
        .routine("Atacar", &E::Atacar)
        .routine("Buscar", &E::Buscar)
        .routine("ChangeTargetIk", &E::ChangeTargetIk);
});

ENGINE_COMPONENT(simpleEnemy, engine::Behaviour, [](auto& t) {
    t.field("target", &simpleEnemy::target)
        .field("moverse", &simpleEnemy::moverse)
        .routine("Patrullar", &simpleEnemy::Patrullar);
});

}  // namespace game
