/*
 * Drives an enemy that walks between waypoints: setup, steering, gaze, sight and distance tests,
 * the strike's feedback and the reset. Whatever writes objetivo picks the target; update turns it
 * into an agent destination, Moverse turns the agent's desired velocity into turn and forward
 * values for the animator, and on_animator_move applies the resulting root motion. The gaze works
 * in the same way: routines set the useIk flags and velocidadIk, and update fades the weights.
 * Start must find the agent and animator before the patrol begins, and Reset stops states and door
 * actions before it leads back to the patrol.
 */
#include "enemies/enemigo.h"

#include "enemies/enemy_motion.h"
#include "enemies/doctor_doors.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "items/door.h"
#include "items/interaction_frame.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/motor.h"
#include "player/registry.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace vec = engine::vec;

namespace {
float now() { return engine::Time::time(); }
float whole_seconds(int a, int b) { return static_cast<float>(engine::Random::range(a, b + 1)); }
float yaw_of(const Object& o) { return o.transform().euler_angles().y; }
}  // namespace

// ---- creation and start

void Enemigo::awake() {
    comandoIk = Ref<engine::LookAtIK>(get_component<engine::LookAtIK>());
    useIkBody = true;
    useIkHead = true;
    velocidadIk = 0.1f;
    if (Object* c = look_child()) {
        animTargetToLook = Ref<engine::Animator>(c->get_component<engine::Animator>());
        if (comandoIk) comandoIk->target = Ref<engine::Transform>(&c->transform());
    }
}

engine::Routine Enemigo::Start() {
    Ref<Enemigo> self(this);
    agente = Ref<engine::NavMeshAgent>(get_component<engine::NavMeshAgent>());
    anim = Ref<engine::Animator>(get_component<engine::Animator>());
    if (!agente || !anim) {
        engine::log::error("Enemigo \"{}\": no navigation agent or animator; it stands still", name());
        co_return;
    }
    agente->update_rotation = true;
    reposoRelampago = false;
    // With an empty waypoint list puntoActual gives 0 and target_waypoint rejects it, so objetivo
    // keeps the value it had.
    target_waypoint(puntoActual(engine::Random::range(0, static_cast<int>(wayPoint.size()))));
    refVelocidadTransicionMove = velocidadTransicionMove;
    refVelocidadTurn = velocidadTurn;
    co_await engine::wait_seconds(0.1f);
    if (self) go("Patrullar");
}

void Enemigo::update() {
    if (engine::Input::get_key_down("s")) PuertaReferencia(Puerta, PuertaObj);
    // A new destination only when the target moved: a path asked for every frame would never be ready.
    if (Object* o = objetivo.get(); o && agente && agente->is_active_and_enabled()) {
        const Vec3 p = o->transform().position();
        // The distance is measured from the last accepted destination, not from the last frame: a
        // target drifting 0.02 a frame triggers a new request on the third frame, at 0.06.
        // destino_ changes only when set_destination succeeds, so a refused request is tried again
        // next frame.
        if (o != destino_obj_ || vec::distance(p, destino_) > 0.05f || !agente->has_path()) {
            if (agente->set_destination(p)) {
                destino_ = p;
                destino_obj_ = o;
            }
        }
    }
    const float dt = engine::Time::delta();
    if (engine::LookAtIK* ik = comandoIk.get()) {
        // The weights climb or fall by velocidadIk a second for the body and twice that for the
        // head. At awake's 0.1 the body needs about 2.6 seconds to reach 0.259 and the head about
        // 4.7 to reach 0.949. The clamp to exactly 0 is what lets ChangeTargetIk end its wait.
        ik->body_weight += (useIkBody ? 1.0f : -1.0f) * velocidadIk * dt;
        ik->head_weight += (useIkHead ? 1.0f : -1.0f) * 2.0f * velocidadIk * dt;
        ik->body_weight = mathf::clamp(ik->body_weight, 0.0f, 0.259f);
        ik->head_weight = mathf::clamp(ik->head_weight, 0.0f, 0.949f);
    }
    if (Object* t = targetToLook.get(); t && pivot) {
        const Vec3 e = t->transform().euler_angles();
        t->transform().set_position(pivot->transform().position());
        t->transform().set_euler_angles(Vec3(e.x, yaw_of(*pivot), e.z));
    }
}

void Enemigo::on_animator_move(const Vec3& delta_position, const engine::Quat& delta_rotation) {
    // Root motion is applied only in states tagged root; in others the animation does not move the
    // body from here. The rotation is multiplied from the left, so the step turns about world
    // axes.
    if (!anim || !anim->get_current_state_info(0).is_tag("root")) return;
    engine::Transform& t = transform();
    t.set_position(t.position() + delta_position);
    t.set_rotation(delta_rotation * t.rotation());
}

// ---- small helpers

Object* Enemigo::look_child() const {
    Object* t = targetToLook.get();
    return t && t->transform().child_count() > 0 ? &t->transform().child(0)->object() : nullptr;
}

// The registry's player comes first, and jugador is used only when there is no registry: a
// registry with an empty player gives null, with no fallback.
Object* Enemigo::player_camera() const {
    libreria* l = Libreria.get();
    Object* j = l ? l->jugador.get() : jugador.get();
    controlador* c = j ? j->get_component<controlador>() : nullptr;
    return c ? c->camaraObj.get() : nullptr;
}

bool Enemigo::player_busy() const {
    libreria* l = Libreria.get();
    Object* j = l ? l->jugador.get() : jugador.get();
    controlador* c = j ? j->get_component<controlador>() : nullptr;
    return c && c->haciendo;
}

void Enemigo::set_agent(float stopping, float speed) {
    if (!agente) return;
    agente->stopping_distance = stopping;
    agente->speed = speed;
}

void Enemigo::agent_stopped(bool s) {
    if (agente) agente->set_is_stopped(s);
}

void Enemigo::rig_idle(int v) {
    if (engine::Animator* a = animTargetToLook.get()) a->set_integer("idle", v);
}

// corutianaManos keeps a second loop from starting. Manos sets it and stop_manos clears it, so
// stopping the routine by name alone would leave it set and block the next start.
void Enemigo::start_manos() {
    if (!corutianaManos) start_routine(Manos(), "Manos");
}

void Enemigo::stop_manos() {
    stop_routine("Manos");
    corutianaManos = false;
    if (anim) anim->set_integer(manos, 2);
}

void Enemigo::change_look(Object* o) {
    stop_routine("ChangeTargetIk");
    start_routine("ChangeTargetIk", engine::Value(Ref<Object>(o)));
}

void Enemigo::target_waypoint(int k) {
    if (k < 0 || static_cast<std::size_t>(k) >= wayPoint.size()) return;
    indiceObjetivo = k;
    objetivo = wayPoint[static_cast<std::size_t>(k)];
}

// A path not planned yet reads as length 0: arrival needs the path itself.
bool Enemigo::reached() const {
    return agente && !agente->path_pending() && agente->has_path() && RemainingDistance() <= agente->stopping_distance;
}

// Both measures must fit. A player 1 unit away behind a wall fails by the length of the path, and
// an unplanned path, which reads as 0, still fails by the straight distance if the player is far.
bool Enemigo::in_reach(float reach) const {
    Object* j = jugador.get();
    return j && RemainingDistance() <= reach && vec::distance(transform().position(), j->transform().position()) <= reach;
}

bool Enemigo::passable() const { return !Puerta || Puerta->openDoor; }

void Enemigo::walk() { Moverse(agente ? agente->desired_velocity() : Vec3(0.0f)); }

// ---- sight

bool Enemigo::canSeeTarget() const {
    Object* j = jugador.get();
    Object* p = pivot.get();
    if (!j || !p) return false;
    return sees_player(transform().transform_point(viewSphereCenter), viewSphereRadius, layer, p->transform().position(),
                       j->transform().position(), hitLayer);
}

// ---- random picks

int Enemigo::puntoActual(int puntoAnterior) const {
    const int n = static_cast<int>(wayPoint.size());
    if (n < 2) return 0;  // a single waypoint: nothing else to give
    // A draw equal to the previous index moves to a neighbour, so with two or more waypoints the
    // previous one is never returned. With five, a repeated 0 gives 1, a repeated 4 gives 3, and a
    // repeated 2 gives 1 or 3. A previous value outside the list, such as -1, never matches, and
    // any index may come.
    const int r = engine::Random::range(0, n);
    if (r != puntoAnterior) return r;
    if (puntoAnterior == 0) return 1;
    if (puntoAnterior == n - 1) return n - 2;
    return engine::Random::range(0, 2) == 1 ? puntoAnterior + 1 : puntoAnterior - 1;
}

int Enemigo::randomNumber(int& lastNumber, int desde, int hasta) const { return random_other(lastNumber, desde, hasta); }

// ---- navigation

float Enemigo::RemainingDistance() const { return game::path_length(agente.get()); }

float Enemigo::angulo(const Object& origen, const Object& target) const { return game::bearing(origen, target); }

// The mesh point under `origen`, lowered by Enemigo's own height above the mesh.
Vec3 Enemigo::pointNav(const Object& origen) const { return game::nav_point(transform().position(), origen, 10.0f, -1.0f); }

// ---- locomotion

int Enemigo::turn_pulse(float forward, float turn) const {
    // 0 means no pulse. Moverse passes the forward value after braking, so within BrakingDistance
    // the cap of 0.5 keeps it under 0.75 and the slow-walk pulse is used.
    if (!anim) return 0;
    const engine::AnimatorStateInfo s = anim->get_current_state_info(0);
    if (s.is_name(idle)) return idle_turn_pulse(turn);
    if (s.is_name(locomotion)) return forward >= 0.75f ? fast_walk_turn_pulse(turn) : slow_walk_turn_pulse(turn);
    return 0;
}

void Enemigo::Moverse(Vec3 move) {
    if (vec::magnitude(move) > 1.0f) move = vec::normalized(move);
    const Vec3 local = transform().inverse_transform_direction(move);
    float forward = local.z;
    // The turn is the angle of the move in local axes: x of 1 with z of 0 gives about 1.57 and
    // forward 0, so the enemy turns before it walks. A zero move gives 0 for both.
    const float turn = std::atan2(local.x, local.z);
    if (RemainingDistance() < BrakingDistance && forward > 0.5f) forward = 0.5f;
    UpdateAnimator(turn, forward);
    if (const int i = turn_pulse(forward, turn); i != 0) start_routine(TurnWalk(i));
}

void Enemigo::UpdateAnimator(float turnAmount, float forwardAmount) {
    drive_locomotion(anim.get(), turnAmount, forwardAmount, velocidadTransicionMove, velocidadTurn);
}

engine::Routine Enemigo::TurnWalk(int i) { co_await pulse_integer(anim, "angle", i); }

engine::Routine Enemigo::TurnIdle(int i) { co_await pulse_integer(anim, "Turn", i); }

engine::Routine Enemigo::Attack(int i) { co_await pulse_integer(anim, attack, i); }

engine::Routine Enemigo::Manos() {
    Ref<Enemigo> self(this);
    corutianaManos = true;
    float next = now() + whole_seconds(6, 11);
    if (anim) anim->set_integer(manos, 0);
    for (;;) {
        if (!self) co_return;
        if (now() >= next) {
            if (anim) anim->set_integer(manos, 1);
            // The value 1 lasts 0.2 seconds and then returns to 0; the next one comes 6 to 11
            // whole seconds later. The loop has no end of its own while the enemy exists, so it
            // must be stopped from outside.
            co_await engine::wait_seconds(0.2f);
            if (!self) co_return;
            if (anim) anim->set_integer(manos, 0);
            next = now() + whole_seconds(6, 11);
        }
        co_await engine::next_frame();
    }
}

engine::Routine Enemigo::ChangeTargetIk(Ref<Object> lookTarget) {
    Ref<Enemigo> self(this);
    velocidadIk = 0.6f;
    // The target is swapped at weight 0, so the head does not jump. At 0.6 the head falls by 1.2 a
    // second, about 0.8 seconds from 0.949, and the body's smaller weight is gone before that, so
    // only the head is tested. The flags are cleared every frame in case another routine raises
    // them.
    while (self && comandoIk && comandoIk->head_weight > 0.0f) {
        useIkBody = false;
        useIkHead = false;
        co_await engine::next_frame();
    }
    if (!self) co_return;
    if (comandoIk && lookTarget) comandoIk->target = Ref<engine::Transform>(&lookTarget->transform());
    useIkBody = true;
    useIkHead = true;
    velocidadIk = 0.8f;
}

// ---- the strike: the hurt feedback only

void Enemigo::PlayerDamage(float /*damage*/) {
    const float a = anim ? anim->get_float("angulo") : 0.0f;
    const float reach = (agente ? agente->stopping_distance : 0.0f) + 0.3f;
    if (in_reach(reach) && a > -1.1f && a < 1.1f) start_routine(Hurt(), "Hurt");
}

// The camera flinch and the cry of a hit, without touching the damage or its recovery.
engine::Routine Enemigo::Hurt() {
    Ref<Enemigo> self(this);
    libreria* l = Libreria.get();
    Object* j = l ? l->jugador.get() : jugador.get();
    controlador* c = j ? j->get_component<controlador>() : nullptr;
    motor* m = c ? c->Motor.get() : nullptr;
    if (!c || !m) co_return;
    Ref<engine::Animator> cam = c->animadorCam;
    if (cam) cam->set_bool("lastimado", true);
    if (m->sonido) m->sonido->SonidoLastimado(1.0f);
    co_await engine::wait_seconds(0.2f);
    if (cam) cam->set_bool("lastimado", false);
}

// ---- reset (scene event)

void Enemigo::stop_door_actions() {
    for (const char* r : {"PullDoor", "PushDoor", "KickDoor", "SegundaParteDoor"}) stop_routine(r);
    // The positioner's routines are not in the list above, so it is told to stop through detener.
    if (PosicionarRotar* p = posicionador_.get()) {
        p->detener = true;
        p->mirando = false;
    }
    if (anim) anim->set_integer("accion", 0);
    haciendo = false;
    marca_.reset();
}

void Enemigo::Reset(Object* pos) {
    // States and door actions stop before the routine starts, so that they do not undo the new
    // position or the cleared parameters.
    states_.stop_all(*this);
    stop_door_actions();
    start_routine(ResetRutina(Ref<Object>(pos)), "Reset");
}

engine::Routine Enemigo::ResetRutina(Ref<Object> pos) {
    Ref<Enemigo> self(this);
    if (pos) {
        // An active agent is moved with warp, which takes agent and body along together; the
        // transform is set directly only when no active agent holds it.
        if (agente && agente->is_active_and_enabled())
            agente->warp(pos->transform().position());
        else
            transform().set_position(pos->transform().position());
    }
    if (!eventos.empty()) eventos[0].invoke();
    // The event can run other code that destroys this enemy, so self is tested even without a
    // wait.
    if (!self) co_return;
    if (anim) {
        anim->set_bool("forzarIdle", false);
        anim->set_bool(atacar, false);
        anim->set_integer("angle", 0);
        anim->set_integer("Turn", 0);
    }
    reposoRelampago = false;
    target_waypoint(puntoActual(engine::Random::range(0, static_cast<int>(wayPoint.size()))));
    refVelocidadTransicionMove = velocidadTransicionMove;
    refVelocidadTurn = velocidadTurn;
    agent_stopped(false);
    co_await engine::next_frame();
    if (self) go("Patrullar");
}

// ---- registration

ENGINE_COMPONENT(Enemigo, engine::Behaviour, [](auto& t) {
    using E = Enemigo;
    // The strings are the names by which members are looked up: change_look starts ChangeTargetIk
    // by its string, so renaming one here breaks the callers that use it.
    t.field("Libreria", &E::Libreria)
        .field("jugador", &E::jugador)
        .field("pivot", &E::pivot)
        .field("viewSphereCenter", &E::viewSphereCenter)
        .field("viewSphereRadius", &E::viewSphereRadius)
        .field("layer", &E::layer)
        .field("hitLayer", &E::hitLayer)
        .field("wayPoint", &E::wayPoint)
        .field("BrakingDistance", &E::BrakingDistance)
        .field("objetivo", &E::objetivo)
        .field("idle", &E::idle)
        .field("locomotion", &E::locomotion)
        .field("atacar", &E::atacar)
        .field("attack", &E::attack)
        .field("manos", &E::manos)
        .field("corutianaManos", &E::corutianaManos)
        .field("reposoRelampago", &E::reposoRelampago)
        .field("distancia", &E::distancia)
        .field("lastPositionTarget", &E::lastPositionTarget)
        .field("numeroAnterior", &E::numeroAnterior)
        .field("velocidadTransicionMove", &E::velocidadTransicionMove)
        .field("velocidadTurn", &E::velocidadTurn)
        .field("velocidadIk", &E::velocidadIk)
        .field("useIkBody", &E::useIkBody)
        .field("useIkHead", &E::useIkHead)
        .field("targetToLook", &E::targetToLook)
        .field("eventos", &E::eventos)
        .field("Puerta", &E::Puerta)
        .field("PuertaObj", &E::PuertaObj)
        .field("refObjetivo", &E::refObjetivo)
        .field("haciendo", &E::haciendo)
        .method("PlayerDamage", &E::PlayerDamage)
        .method("SegundaParteDoor", &E::SegundaParteDoor)
        .method("Reset", &E::Reset)
        .method("ResetAfterAccion", &E::ResetAfterAccion)
        .routine("Patrullar", &E::Patrullar)
        .routine("Reposar", &E::Reposar)
        .routine("ReposarRelampago", &E::ReposarRelampago)
        .routine("Perseguir", &E::Perseguir)
        .routine("Atacar", &E::Atacar)
        .routine("Buscar", &E::Buscar)
        .routine("Manos", &E::Manos)
        .routine("ChangeTargetIk", &E::ChangeTargetIk);
});

}  // namespace game
