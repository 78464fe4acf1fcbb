/*
 * Runs the Doctor's body: eyes, steering, animator and look rig, together with the small helpers
 * its state routines call. awake gathers the components, and start picks a waypoint and enters
 * "Patrullar", from where states_ switches between the named routines. A walking state sets
 * objetivo and lets "Destino" feed it to the agent and keep Puerta pointed at the first door on
 * the path, while Moverse turns a wanted direction into animator values. The flag haciendo marks
 * an action in progress, and StopDoctor and StopDoctorRutina respect it before they touch the
 * agent.
 */
#include "enemies/doctor.h"

#include "enemies/enemy_motion.h"
#include "enemies/doctor_doors.h"
#include "enemies/enemy_sounds.h"
#include "enemies/fatality.h"
#include "enemies/hiding.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/nav/nav_mesh.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "items/door.h"
#include "player/controller.h"
#include "player/registry.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace vec = engine::vec;

// ---- the look target

void lookTargetFollower::late_update() {
    // Each frame covers a share of the gap that is left, so the motion slows near the target: at
    // velocidad 2 and a 0.02 s frame it is 4 percent. The clamp keeps a long frame from
    // overshooting, since 0.6 s would give 1.2.
    Object* t = target.get();
    if (!Posicionar || !t) return;
    float k = mathf::clamp01(velocidad * engine::Time::delta());
    transform().set_position(vec::lerp(transform().position(), t->transform().position(), k));
}

// A null obj is accepted: late_update then finds no target and the follower stays where it is.
void lookTargetFollower::Ejecutar(Object* obj, float vel) {
    target = Ref<Object>(obj);
    velocidad = vel;
    Posicionar = true;
}

// ---- states

EnemyStates Doctor::make_states() {
    // The states are known only by these strings, so each must match a routine name registered at
    // the end of the file. "Revisar" carries a 1 for its amount parameter.
    return EnemyStates({"Patrullar", "Reposar", "ReposarRelampago", "Perseguir", "Atacar", "Buscar", "Revisar",
                        "Interactuando"},
                       {{1, "Patrullar"}, {2, "Reposar"}, {3, "ReposarRelampago"}, {4, "Perseguir"}, {5, "Atacar"},
                        {6, "Buscar"}, {7, "Revisar", engine::Value(1)}});
}

// ---- creation

void Doctor::awake() {
    if (libreria* l = Libreria.get())
        if (Object* j = l->jugador.get()) control = Ref<controlador>(j->get_component<controlador>());
    anim = Ref<engine::Animator>(get_component<engine::Animator>());
    agente = Ref<engine::NavMeshAgent>(get_component<engine::NavMeshAgent>());
    comandoIk = Ref<engine::LookAtIK>(get_component<engine::LookAtIK>());
}

void Doctor::start() {
    useIkBody = true;
    useIkHead = true;
    velocidadIk = 0.1f;
    if (Object* c = bola_child()) animTargetToLook = Ref<engine::Animator>(c->get_component<engine::Animator>());
    refVelocidadTransicionMove = velocidadTransicionMove;
    refVelocidadTurn = velocidadTurn;
    // Without either component no state is entered, so none of the state routines has to cope with
    // a Doctor that can never move.
    if (!agente || !anim) {
        engine::log::error("Doctor \"{}\": no navigation agent or animator; it stands still", name());
        return;
    }
    // The agent must not turn the body, because root motion and the door positioner set the
    // rotation and would be overridden.
    agente->update_rotation = false;
    objetivo = Ref<Object>(random_waypoint());
    go("Patrullar");
}

// The look-at weights follow their flags; the look rig follows the eye point's position and yaw.
void Doctor::update() {
    const float dt = engine::Time::delta();
    if (engine::LookAtIK* ik = comandoIk.get()) {
        // The weights ramp instead of jumping. At velocidadIk 0.1 the body weight needs about 2.6
        // s to go from 0 to 0.259, and the head, at twice the rate, about 4.7 s to reach 0.949.
        ik->body_weight += (useIkBody ? 1.0f : -1.0f) * velocidadIk * dt;
        ik->head_weight += (useIkHead ? 1.0f : -1.0f) * 2.0f * velocidadIk * dt;
        ik->body_weight = mathf::clamp(ik->body_weight, 0.0f, 0.259f);
        ik->head_weight = mathf::clamp(ik->head_weight, 0.0f, 0.949f);
    }
    Object* b = bolaIk.get();
    Object* p = pivot.get();
    if (b && p) {
        engine::Transform& bt = b->transform();
        bt.set_position(p->transform().position());
        Vec3 e = bt.euler_angles();
        bt.set_euler_angles(Vec3(e.x, p->transform().euler_angles().y, e.z));
    }
}

void Doctor::on_animator_move(const Vec3& delta_position, const engine::Quat& delta_rotation) {
    // Clip motion moves the body only in states tagged "root"; in other states the deltas are
    // dropped, so they do not add to the agent's own movement.
    if (!anim || !anim->get_current_state_info(0).is_tag("root")) return;
    engine::Transform& t = transform();
    t.set_position(t.position() + delta_position);
    t.set_rotation(delta_rotation * t.rotation());
}

// ---- small helpers

int Doctor::difficulty() {
    engine::Store& s = engine::Store::current();
    return s.has_key("dificultad") ? s.get_int("dificultad", 0) : 0;
}

// With no player the result is infinity, so a test such as the one in in_reach fails without a
// null check of its own.
float Doctor::player_distance() const {
    Object* j = jugador.get();
    return j ? vec::distance(transform().position(), j->transform().position()) : mathf::infinity;
}

Object* Doctor::bola_child() const {
    Object* b = bolaIk.get();
    return b && b->transform().child_count() > 0 ? &b->transform().child(0)->object() : nullptr;
}

Object* Doctor::player_camera() const {
    controlador* c = control.get();
    return c ? c->camaraObj.get() : nullptr;
}

Object* Doctor::random_waypoint() const {
    // puntoActual answers 0 for an empty list, which would index past the end here, so the empty
    // case has to leave first.
    if (wayPoint.empty()) return nullptr;
    int n = static_cast<int>(wayPoint.size());
    return wayPoint[static_cast<std::size_t>(puntoActual(engine::Random::range(0, n)))].get();
}

void Doctor::look_at(Object* obj, float vel) {
    Object* t = targetTrackedIK.get();
    auto* f = t ? t->get_component<lookTargetFollower>() : nullptr;
    if (!f) return;
    f->Parar();
    f->Ejecutar(obj, vel);
}

void Doctor::set_idle_look(int v) {
    if (engine::Animator* a = animTargetToLook.get()) a->set_integer("idle", v);
}

// The flag keeps a second "Manos" from running beside the first, as both would write the same
// animator integer.
void Doctor::start_manos() {
    if (!corutinaManos) start_routine(Manos(), "Manos");
}

// A stopped routine cannot clear its own flag, so it is cleared here; otherwise start_manos would
// refuse to start again.
void Doctor::stop_manos() {
    stop_routine("Manos");
    corutinaManos = false;
    if (anim) anim->set_integer(manos, 2);
}

bool Doctor::path_ready() const { return agente && !agente->path_pending(); }

// Both lengths must fit: the path still to walk and the straight line to the player. A player one
// step away behind a wall fails when the way round is long.
bool Doctor::in_reach(float reach) const { return RemainingDistance() <= reach && player_distance() <= reach; }

bool Doctor::player_busy() const { return control && control->haciendo; }
bool Doctor::player_hidden() const { return control && control->escondido; }

void Doctor::set_agent(float stopping, float speed) {
    if (!agente) return;
    agente->stopping_distance = stopping;
    agente->speed = speed;
}

void Doctor::agent_stopped(bool s) {
    if (agente) agente->set_is_stopped(s);
}

// ---- sight

bool Doctor::canSeeTarget() const {
    if (player_hidden() || jugadorInvisible) return false;
    Object* j = jugador.get();
    Object* p = pivot.get();
    if (!j || !p) return false;
    const int d = difficulty();
    // Difficulty scales the sphere: a radius of 10 becomes 5 at difficulty 0, 15 at 2, and stays
    // 10 otherwise. A missing setting reads as 0, so it also gives the half radius.
    const float factor = d == 0 ? 0.5f : d == 2 ? 1.5f : 1.0f;
    return sees_player(transform().transform_point(viewSphereCenter), viewSphereRadius * factor, layer,
                       p->transform().position(), j->transform().position(), hitLayer);
}

// ---- random picks

int Doctor::puntoActual(int puntoAnterior) const {
    const int n = static_cast<int>(wayPoint.size());
    if (n < 2) return 0;  // nothing else to pick
    int i = engine::Random::range(0, n);
    // Redraws until the index differs from the previous one, but at most 32 times so that bad luck
    // cannot hang the frame. After that it takes the next index, wrapping round: with 4 waypoints
    // and 3 as the previous one, the result is 0.
    for (int tries = 0; i == puntoAnterior && tries < 32; ++tries) i = engine::Random::range(0, n);
    if (i == puntoAnterior) i = (puntoAnterior + 1) % n;
    return i;
}

int Doctor::randomNumber(int& lastNumber, int desde, int hasta) const { return random_other(lastNumber, desde, hasta); }

// ---- navigation

float Doctor::RemainingDistance() const { return game::path_length(agente.get()); }

float Doctor::angulo(const Object& origen, const Object& target) const { return game::bearing(origen, target); }

// The mesh point under `origen`, raised by the Doctor's own height above the mesh.
Vec3 Doctor::pointNav(const Object& origen) const { return game::nav_point(transform().position(), origen, 15.0f, 1.0f); }

Vec3 Doctor::FixPoint(const Object& origen, float rango) const {
    const Vec3 o = origen.transform().position();
    for (int tries = 0; tries < 40; ++tries) {
        // Points are drawn in a cube and kept only inside the unit sphere, which spreads them
        // evenly without favouring the corners. About half the draws pass.
        Vec3 u;
        do {
            u = Vec3(engine::Random::range(-1.0f, 1.0f), engine::Random::range(-1.0f, 1.0f),
                     engine::Random::range(-1.0f, 1.0f));
        } while (vec::sqr_magnitude(u) > 1.0f);
        engine::NavMeshHit hit;
        // The mesh may lie up to 5 units from the drawn point, so the result can be farther from
        // the origin than rango. After 40 misses the origin's own position is returned, whether or
        // not it is on the mesh.
        if (engine::NavMesh::sample_position(o + u * rango, hit, 5.0f, 1)) return hit.position;
    }
    return o;
}

bool Doctor::HayCamino(const Object& target) const {
    if (!agente) return false;
    engine::NavMeshPath path;
    // A partial path, which ends short of the target, counts as no path.
    return agente->calculate_path(target.transform().position(), path) &&
           path.status == engine::NavMeshPathStatus::complete;
}

// ---- locomotion

void Doctor::Moverse(Vec3 move) {
    // Longer vectors are cut to length 1 while shorter ones keep their length, so a caller can ask
    // for a slow walk. A zero vector gives turn 0 and forward 0, which is how the door routines
    // bring the Doctor to a stand.
    if (vec::magnitude(move) > 1.0f) move = vec::normalized(move);
    const Vec3 local = transform().inverse_transform_direction(move);
    float forward = local.z;
    // The angle is in radians, measured from straight ahead: a local direction of (1, 0, 0) gives
    // about 1.57, with forward at 0.
    const float turn = std::atan2(local.x, local.z);
    if (RemainingDistance() < BrakingDistance && forward > 0.5f) forward = 0.5f;
    UpdateAnimator(turn, forward);
    if (!anim) return;
    // The turn pulse depends on the clip playing now, so standing and walking use different rules;
    // in any other state i stays 0 and no pulse starts.
    const engine::AnimatorStateInfo s = anim->get_current_state_info(0);
    int i = 0;
    if (s.is_name(idle))
        i = idle_turn_pulse(turn);
    else if (s.is_name(locomotion))
        i = slow_walk_turn_pulse(turn);
    if (i != 0) start_routine(TurnWalk(i));
}

void Doctor::UpdateAnimator(float turnAmount, float forwardAount) {
    drive_locomotion(anim.get(), turnAmount, forwardAount, velocidadTransicionMove, velocidadTurn);
}

engine::Routine Doctor::TurnWalk(int i) { co_await pulse_integer(anim, "angle", i); }

engine::Routine Doctor::TurnIdle(int i) { co_await pulse_integer(anim, "Turn", i); }

engine::Routine Doctor::Attack(int i) { co_await pulse_integer(anim, attack, i); }

engine::Routine Doctor::Manos() {
    // The Doctor can be destroyed during a wait, so self is tested after each one before a member
    // is touched.
    Ref<Doctor> self(this);
    corutinaManos = true;
    float next = engine::Time::time() + static_cast<float>(engine::Random::range(6, 12));
    if (anim) anim->set_integer(manos, 0);
    for (;;) {
        if (!self) co_return;
        // The integer rests at 0 and goes to 1 for 0.2 s, long enough for the animator to see it,
        // before the next random pause is drawn.
        if (engine::Time::time() >= next) {
            if (anim) anim->set_integer(manos, 1);
            co_await engine::wait_seconds(0.2f);
            if (!self) co_return;
            if (anim) anim->set_integer(manos, 0);
            next = engine::Time::time() + static_cast<float>(engine::Random::range(6, 12));
        }
        co_await engine::next_frame();
    }
}

// Stopping first leaves a single "Destino"; two of them would both write the agent's destination.
void Doctor::restart_destino(bool constante) {
    stop_routine("Destino");
    start_routine("Destino", engine::Value(constante));
}

engine::Routine Doctor::Destino(bool constante) {
    Ref<Doctor> self(this);
    if (!agente || !objetivo) co_return;
    agente->set_destination(objetivo->transform().position());
    // The agent is held while its path is being worked out, and the door lookup comes after the
    // wait because it reads that path.
    while (self && agente && agente->path_pending()) {
        agente->set_is_stopped(true);
        co_await engine::next_frame();
    }
    if (!self || !agente) co_return;
    PuertaReferencia(Puerta, PuertaObj);
    agente->set_is_stopped(false);
    if (!constante) co_return;
    for (;;) {
        co_await engine::next_frame();
        if (!self || !agente || !object().active_in_hierarchy()) co_return;
        // With constante set, objetivo is read again every frame, so a moving target, or a new one
        // put in the field, is followed. Without it the routine has already ended after one
        // destination.
        if (Object* o = objetivo.get()) agente->set_destination(o->transform().position());
        PuertaReferencia(Puerta, PuertaObj);
    }
}

void Doctor::PuertaReferencia(Ref<Door1>& puerta, Ref<Object>& puertaObj) {
    // Both references are cleared first, so a path without doors leaves them null instead of
    // keeping a door already passed.
    puerta.reset();
    puertaObj.reset();
    if (DoorCheck* m = first_door_on_path(agente.get())) {
        puerta = m->Puerta;
        puertaObj = m->PuertaObj;
    }
}

// ---- scene events

void Doctor::Reset(Object* pos) {
    if (Kill* k = matanza.get()) {
        if (Object* b = k->blood.get()) b->set_active(false);
        if (engine::GrounderIK* g = k->groundIK.get()) g->weight = 0.75f;
    }
    if (libreria* l = Libreria.get())
        if (PosicionarRotar* p = l->PosicionarEnemigo.get()) {
            // The positioner is told to stop before the body is moved, or it would go on pulling
            // the Doctor towards its old marker.
            p->detener = true;
            p->mirando = false;
        }
    // The door being worked takes the player's ray back; the drag-out gives the body back.
    if (Door1* d = Puerta.get()) d->InteractuarOn();
    if (auto* c = get_component<engine::CapsuleCollider>()) c->set_is_trigger(false);
    if (Object* a = arma.get()) a->set_active(true);
    restore_marker();
    controlRopero.reset();
    // This must come after InteractuarOn above, which still needs the reference.
    Puerta.reset();
    PuertaObj.reset();
    if (Kill* k = matanza.get())
        if (engine::GrounderIK* g = k->groundIK.get()) g->weight = 0.75f;
    object().set_active(false);
    // The jump happens while the object is inactive. A null pos restarts the Doctor where it
    // stands.
    if (pos) transform().set_position(pos->transform().position());
    object().set_active(true);
    if (!eventos.empty()) eventos[0].invoke();
    if (anim) {
        anim->set_bool("forzarIdle", false);
        anim->set_bool(atacar, false);
        anim->set_integer("angle", 0);
        anim->set_integer("Turn", 0);
        anim->set_integer("accion", 0);
        anim->play(idle, 0);
    }
    reposoRelampago = false;
    objetivo = Ref<Object>(random_waypoint());
    // The configured damping comes back, whatever a chase or an attack left in the working values.
    velocidadTransicionMove = refVelocidadTransicionMove;
    velocidadTurn = refVelocidadTurn;
    agresivo = false;
    // Cleared by hand so that start_manos can start the routine again after the restart.
    corutinaManos = false;
    useIkBody = true;
    useIkHead = true;
    velocidadIk = 0.1f;
    haciendo = false;
    revisar = false;
    buscandoAlJugador = false;
    fatalidad_ = false;
    if (agente) agente->set_is_stopped(false);
    go("Patrullar");
}

// True also hides the player from canSeeTarget through jugadorInvisible. On false the agent stays
// stopped if an action is running, since a door action needs it still and releases it in
// ResetAfterDoor.
void Doctor::StopDoctor(bool b) {
    if (!object().active_in_hierarchy()) return;
    if (b) {
        jugadorInvisible = true;
        agent_stopped(true);
    } else {
        jugadorInvisible = false;
        if (!haciendo) agent_stopped(false);
    }
}

void Doctor::StopDoctor1(bool b) { start_routine(StopDoctorRutina(b)); }

engine::Routine Doctor::StopDoctorRutina(bool b) {
    // Both directions wait for a running action to end, so an animation at a door is not cut off
    // halfway.
    Ref<Doctor> self(this);
    while (self && haciendo) co_await engine::next_frame();
    if (!self) co_return;
    if (b) {
        agent_stopped(true);
        if (anim) {
            anim->set_bool("forzarIdle", true);
            anim->set_bool(atacar, false);
            anim->set_float("Forward", 0.0f);
            anim->set_float("angulo", 0.0f);
        }
        Moverse(Vec3(0.0f));
        co_return;
    }
    // The states are stopped before the flags and the target change, so an old routine cannot act
    // on the new values; the Doctor then starts over from a rest.
    states_.stop_all(*this);
    if (anim) anim->set_bool("forzarIdle", false);
    agent_stopped(false);
    buscandoAlJugador = false;
    objetivo = Ref<Object>(random_waypoint());
    go("Reposar");
}

// ---- registration

ENGINE_COMPONENT(lookTargetFollower, engine::Behaviour, [](auto& t) {
    t.field("target", &lookTargetFollower::target)
        .field("velocidad", &lookTargetFollower::velocidad)
        .field("Posicionar", &lookTargetFollower::Posicionar)
        .method("Parar", &lookTargetFollower::Parar);
});

// The routine names are used as strings elsewhere: by make_states, and by restart_destino and
// stop_manos. Renaming one here means renaming it there. References found in awake and start, such
// as agente, anim and control, are not registered.
ENGINE_COMPONENT(Doctor, engine::Behaviour, [](auto& t) {
    using D = Doctor;
    t.field("matanza", &D::matanza)
        .field("jugador", &D::jugador)
        .field("Libreria", &D::Libreria)
        .field("pivot", &D::pivot)
        .field("viewSphereCenter", &D::viewSphereCenter)
        .field("viewSphereRadius", &D::viewSphereRadius)
        .field("layer", &D::layer)
        .field("hitLayer", &D::hitLayer)
        .field("wayPoint", &D::wayPoint)
        .field("BrakingDistance", &D::BrakingDistance)
        .field("objetivo", &D::objetivo)
        .field("lastPositionTarget", &D::lastPositionTarget)
        .field("reposoRelampago", &D::reposoRelampago)
        .field("idle", &D::idle)
        .field("locomotion", &D::locomotion)
        .field("atacar", &D::atacar)
        .field("attack", &D::attack)
        .field("manos", &D::manos)
        .field("velocidadTransicionMove", &D::velocidadTransicionMove)
        .field("velocidadTurn", &D::velocidadTurn)
        .field("corutinaManos", &D::corutinaManos)
        .field("haciendo", &D::haciendo)
        .field("Puerta", &D::Puerta)
        .field("PuertaObj", &D::PuertaObj)
        .field("eventos", &D::eventos)
        .field("agresivo", &D::agresivo)
        .field("tiempoAtaque", &D::tiempoAtaque)
        .field("revisar", &D::revisar)
        .field("posRevisar", &D::posRevisar)
        .field("useIkBody", &D::useIkBody)
        .field("useIkHead", &D::useIkHead)
        .field("velocidadIk", &D::velocidadIk)
        .field("targetTrackedIK", &D::targetTrackedIK)
        .field("bolaIk", &D::bolaIk)
        .field("buscandoAlJugador", &D::buscandoAlJugador)
        .field("controlRopero", &D::controlRopero)
        .field("jugadorInvisible", &D::jugadorInvisible)
        .field("arma", &D::arma)
        .field("sound", &D::sound)
        .method("PlayerDamage", &D::PlayerDamage)
        .method("PlayerDamage1", &D::PlayerDamage1)
        .method("Reset", &D::Reset)
        .method("StopDoctor", &D::StopDoctor)
        .method("StopDoctor1", &D::StopDoctor1)
        .method("PuertaInteractuar", &D::PuertaInteractuar)
        .method("SegundaParteDoor", &D::SegundaParteDoor)
        .method("ResetAfterDoor", &D::ResetAfterDoor)
        .method("RoperoInteractuarGetOutPlayer", &D::RoperoInteractuarGetOutPlayer)
        .method("RoperoInteractuarHecharVistazo", &D::RoperoInteractuarHecharVistazo)
        .routine("Patrullar", &D::Patrullar)
        .routine("Reposar", &D::Reposar)
        .routine("ReposarRelampago", &D::ReposarRelampago)
        .routine("Perseguir", &D::Perseguir)
        .routine("Atacar", &D::Atacar)
        .routine("Buscar", &D::Buscar)
        .routine("Revisar", &D::Revisar)
        .routine("Interactuando", &D::Interactuando)
        .routine("Manos", &D::Manos)
        .routine("Destino", &D::Destino);
});

}  // namespace game
