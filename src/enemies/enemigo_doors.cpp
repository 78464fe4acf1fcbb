// Enemigo and doors: the scan of its path for door markers, the walk to a door's stand point, and the
// pull, push and kick that open it.
#include "enemies/doctor_doors.h"
#include "enemies/enemigo.h"
#include "enemies/enemy_motion.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "items/door.h"
#include "items/interaction_frame.h"
#include "player/registry.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace vec = engine::vec;

namespace {
// Takes the enemy through a closed door in two halves that meet at the Animator integer `accion`.
// PuertaReferencia finds the door, and PuertaInteractuar, called again frame after frame, sends
// the enemy to a stand point and then starts a pull, push or kick coroutine. That coroutine waits
// until the door is free, aligns the enemy and sets `accion`, or resets early if the door has
// opened or gone. SegundaParteDoorRutina does the rest and restores the old target from
// `refObjetivo`. From start to ResetAfterAccion `haciendo` stays true, which keeps a second action
// from starting.
float now() { return engine::Time::time(); }
float yaw_of(const Object& o) { return o.transform().euler_angles().y; }
Object* marker(Door1* d, std::size_t k) { return d ? entry_or(d->pos, k, Ref<Object>()).get() : nullptr; }

// Takes position and yaw from the marker but keeps the pitch and roll of `who`.
void put_on(Object& who, const Object& m) {
    engine::Transform& t = who.transform();
    const Vec3 e = t.euler_angles();
    t.set_position(m.transform().position());
    t.set_euler_angles(Vec3(e.x, yaw_of(m), e.z));
}
}  // namespace

// Both references are cleared first, so a path without a door marker leaves them empty, which
// passable() reads as nothing in the way.
void Enemigo::PuertaReferencia(Ref<Door1>& puerta, Ref<Object>& puertaObj) {
    puerta.reset();
    puertaObj.reset();
    if (DoorCheck* m = first_door_on_path(agente.get())) {
        puerta = m->Puerta;
        puertaObj = m->PuertaObj;
        engine::log::debug("golpeoPuerta");
    }
}

void Enemigo::PuertaInteractuar(bool agresivo) {
    Door1* d = Puerta.get();
    // One action at a time; an open or locked door needs none.
    if (haciendo || !d || d->openDoor || d->isLock) return;
    Object* ref = PuertaObj ? PuertaObj.get() : &d->object();
    // The side decides the action: an angle of 90 gives a pull from marker 9, while exactly 0,
    // exactly 180 or anything outside that range gives marker 10, for a push or a kick.
    const float b = angulo(*ref, object());
    const bool pull = b > 0.0f && b < 180.0f;
    Object* m = marker(d, pull ? 9 : 10);
    if (!m) return;
    // Retargets once per stand point; `marca_` remembers it so that doors() can tell this detour
    // from a normal destination.
    if (objetivo.get() != m) {
        objetivo = Ref<Object>(m);
        marca_ = Ref<Object>(m);
    }
    // Must stay below the 0.6 start distance tested next, or the agent could halt before the
    // action may begin.
    if (agente) agente->stopping_distance = 0.4f;
    // The path to the stand point is planned on the next agent step.
    if (!agente || agente->path_pending() || destino_obj_ != m || RemainingDistance() > 0.6f) return;
    haciendo = true;
    if (pull)
        start_routine(PullDoor(), "PullDoor");
    else if (agresivo)
        start_routine(KickDoor(), "KickDoor");
    else
        start_routine(PushDoor(), "PushDoor");
}

// Walks and turns onto `m` through the enemy positioner; the turn test goes the shortest way round
// (359.9 and 0.05 are aligned) and gives up after a while so an unreachable stand point cannot hang it.
engine::Routine Enemigo::align(Ref<Object> m, float bound) {
    // The enemy can be gone when a coroutine resumes, so `self` is tested after a wait before
    // members are used.
    Ref<Enemigo> self(this);
    libreria* l = Libreria.get();
    PosicionarRotar* p = l ? l->PosicionarEnemigo.get() : nullptr;
    if (!p || !m) {
        engine::log::error("Enemigo \"{}\": no enemy positioner or stand point", name());
        co_return;
    }
    Ref<PosicionarRotar> pr(p);
    // The yaw is read once, while the marker's position is read again on each pass of the loop.
    const float yaw = yaw_of(*m);
    // The level's one positioner serves every enemy: it is ours while we align, then goes back to
    // whom it served (the Doctor leaves it pointed at itself).
    if (p->target.get() != &object()) servido_ = p->target;
    p->target = Ref<Object>(&object());
    p->Parametros(m.get(), 1.5f, yaw, 2.0f);
    p->AjustarPosicion();
    const float deadline = now() + turn_timeout;
    while (self && m) {
        // The difference wraps at 360: 359.95 against 0.05 gives 0.1, within the 0.13 limit. Angle
        // and distance must both pass in the same frame.
        const float dy = std::fabs(mathf::delta_angle(yaw_of(object()), yaw));
        if (dy <= 0.13f && vec::distance(transform().position(), m->transform().position()) <= bound) break;
        if (now() >= deadline) {
            engine::log::warn("Enemigo \"{}\": stand point \"{}\" not reached in time", name(), m->name());
            break;
        }
        co_await engine::next_frame();
    }
    if (pr) {
        pr->mirando = false;
        if (pr->target.get() == &object()) {
            // Its glide ends here: left running, it would carry whom the positioner serves next onto
            // this door's stand point.
            pr->detener = true;
            pr->target = servido_;
        }
    }
}

// Returns when layer 0 is in idle or locomotion, so the door animation starts from a neutral
// state. With `opened` null the door is not watched; otherwise an opening door ends the wait early
// and is reported through the pointer, which must outlive the wait.
engine::Routine Enemigo::wait_idle_or_walk(Ref<Door1> door, bool* opened) {
    Ref<Enemigo> self(this);
    while (self && anim) {
        if (opened && door && door->openDoor) {
            *opened = true;
            co_return;
        }
        const engine::AnimatorStateInfo s = anim->get_current_state_info(0);
        if (s.is_name(locomotion) || s.is_name(idle)) co_return;
        co_await engine::next_frame();
    }
}

namespace {
void stand_still(engine::Animator* a) {
    if (!a) return;
    a->set_float("Forward", 0.0f);
    a->set_float("angulo", 0.0f);
}
}  // namespace

engine::Routine Enemigo::PullDoor() {
    Ref<Enemigo> self(this);
    Ref<Door1> door = Puerta;
    stand_still(anim.get());
    haciendo = true;
    agent_stopped(true);
    bool waited = false;
    while (self && door && door->isUsed) {
        waited = true;
        if (Object* m11 = marker(door.get(), 11)) m11->transform().set_position(pointNav(*m11));
        co_await engine::next_frame();
    }
    if (!self) co_return;
    // Whoever was using the door may have opened it meanwhile. The reset is needed even without an
    // action, since the agent is stopped and `haciendo` is set by now.
    if (!door || door->openDoor) {
        objetivo = refObjetivo;
        co_await engine::wait_seconds(0.1f);
        if (self) ResetAfterAccion();
        co_return;
    }
    Object* m9 = marker(door.get(), 9);
    // Comes before marker 9 is moved to its pointNav position, so the snap uses the marker's old
    // place and align() covers the remainder.
    if (waited && m9) put_on(object(), *m9);
    door->InteractuarOff();
    if (m9) m9->transform().set_position(pointNav(*m9));
    co_await align(Ref<Object>(m9), 0.15f);
    if (!self) co_return;
    co_await wait_idle_or_walk(door, nullptr);
    // The coroutine ends with `haciendo` still true; the second half clears it.
    if (self && anim) anim->set_integer("accion", 1);
}

// Follows the same course as PullDoor, but at marker 10, without the snap after a wait, and with
// `accion` 2.
engine::Routine Enemigo::PushDoor() {
    Ref<Enemigo> self(this);
    Ref<Door1> door = Puerta;
    stand_still(anim.get());
    haciendo = true;
    agent_stopped(true);
    while (self && door && door->isUsed) co_await engine::next_frame();
    if (!self) co_return;
    if (!door || door->openDoor) {
        objetivo = refObjetivo;
        co_await engine::wait_seconds(0.1f);
        if (self) ResetAfterAccion();
        co_return;
    }
    door->InteractuarOff();
    Object* m10 = marker(door.get(), 10);
    if (m10) m10->transform().set_position(pointNav(*m10));
    co_await align(Ref<Object>(m10), 0.14f);
    if (!self) co_return;
    co_await wait_idle_or_walk(door, nullptr);
    if (self && anim) anim->set_integer("accion", 2);
}

// The approach ended at marker 10, but the kicks are given from marker 12. Opening the door at any
// point before the last step skips `accion` 3.
engine::Routine Enemigo::KickDoor() {
    Ref<Enemigo> self(this);
    Ref<Door1> door = Puerta;
    int patadas = 0;
    haciendo = true;
    stand_still(anim.get());
    auto opened_end = [this] { objetivo = refObjetivo; };
    while (self && door && door->isUsed) co_await engine::next_frame();
    if (!self) co_return;
    if (!door || door->openDoor) {
        opened_end();
        co_await engine::wait_seconds(0.1f);
        if (self) ResetAfterAccion();
        co_return;
    }
    Object* m12 = marker(door.get(), 12);
    if (m12) m12->transform().set_position(pointNav(*m12));
    co_await align(Ref<Object>(m12), 0.14f);
    if (!self) co_return;
    float patada = now();
    bool abierta = false;
    while (self && door && patadas < 3) {
        if (door->openDoor) {
            abierta = true;
            break;
        }
        // The third round only counts, giving the second kick its 2.5 seconds to work. With the
        // door unused throughout, kicks fall at 0 and 2.5 s and the loop ends at 5 s with
        // `patadas` at 3.
        if (now() >= patada && !door->isUsed) {
            if (patadas <= 1) door->PatearPuerta();
            ++patadas;
            patada = now() + 2.5f;
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    // The door can still open during this wait, so `abierta` is passed in and tested again below.
    if (!abierta) co_await wait_idle_or_walk(door, &abierta);
    if (!self) co_return;
    if (abierta || !door) {
        opened_end();
        co_await engine::wait_seconds(0.1f);
        if (self) ResetAfterAccion();
        co_return;
    }
    if (anim) anim->set_integer("accion", 3);
}

// Takes the same codes as `accion`: 1 pull, 2 push, 3 kick. Other values start nothing.
void Enemigo::SegundaParteDoor(int amount) {
    if (amount >= 1 && amount <= 3) start_routine(SegundaParteDoorRutina(amount), "SegundaParteDoor");
}

engine::Routine Enemigo::SegundaParteDoorRutina(int amount) {
    Ref<Enemigo> self(this);
    Ref<Door1> door = Puerta;
    if (amount == 2) {
        if (door) door->AbrirPuerta(2, 0.7f);
        co_await engine::wait_seconds(0.6f);
        if (!self) co_return;
    } else {
        if (door) door->AbrirPuerta(0, amount == 1 ? 0.9f : 1.0f);
    }
    // The old target returns before the waits, so that the door scan further down can work on the
    // new path rather than the one to the stand point.
    objetivo = refObjetivo;
    marca_.reset();
    co_await engine::wait_seconds(0.4f);
    if (!self) co_return;
    // Back to 0 so that the Animator no longer holds a door action request.
    if (anim) anim->set_integer("accion", 0);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    // The kicked door stays known (and open); after a pull or a push the next door on the new path is.
    if (amount != 3) PuertaReferencia(Puerta, PuertaObj);
    while (self && agente && agente->path_pending()) co_await engine::next_frame();
    if (self) ResetAfterAccion();
}

void Enemigo::ResetAfterAccion() {
    agent_stopped(false);
    if (agente) agente->stopping_distance = 1.2f;
    if (!Puerta) PuertaReferencia(Puerta, PuertaObj);
    marca_.reset();
    haciendo = false;
}

}  // namespace game
