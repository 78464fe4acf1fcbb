/*
 * Takes the Doctor through a closed door and holds the positioner that slides and turns it onto a
 * marker. PuertaInteractuar chooses to pull, push or kick; the chosen routine stops "Destino",
 * raises haciendo, halts the agent, waits until the door is free, lines the body up and sets the
 * animator's "accion". SegundaParteDoor, given the number of the action, opens the door, and
 * ResetAfterDoor hands the body back to the agent. haciendo stays up from the first step to that
 * last one, which keeps a second door action from starting.
 */
#include "enemies/doctor_doors.h"

#include "enemies/doctor.h"
#include "enemies/enemy_sounds.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"
#include "items/door.h"
#include "items/interaction_frame.h"
#include "player/registry.h"
#include "shell/sound_service.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace vec = engine::vec;

namespace {
float yaw_of(const Object& o) { return o.transform().euler_angles().y; }

// Shortest way round, so 359.95 and 0.02 are aligned.
bool yaw_aligned(const Object& a, float yaw) { return std::fabs(mathf::delta_angle(yaw_of(a), yaw)) < 0.1f; }

// fmod keeps the sign of its input, so negatives need the extra turn: -30 becomes 330, and 725
// becomes 5.
float wrap360(float a) {
    a = std::fmod(a, 360.0f);
    return a < 0.0f ? a + 360.0f : a;
}
}  // namespace

// ---- the enemy positioner

void PosicionarRotar::Parametros(Object* objetivoPos, float timeTakeToPos, float angulo, float velMirar) {
    // Call this before AjustarPosicion, whose routines read the values as they start. Despite its
    // name, timeTakeToPos acts as a speed: Posicionar divides the distance by it.
    targetPos = Ref<Object>(objetivoPos);
    velocidadPos = timeTakeToPos;
    angle = angulo;
    velocidadMirar = velMirar;
}

void PosicionarRotar::AjustarPosicion() {
    Object* t = target.get();
    agente = Ref<engine::NavMeshAgent>(t ? t->get_component<engine::NavMeshAgent>() : nullptr);
    listo = false;
    if (agente) agente->set_is_stopped(true);
    // The old pair is stopped first, or two slides would pull towards different markers. detener
    // must be false before the start, because Posicionar leaves its loop as soon as it sees it
    // set.
    stop_routine("Posicionar");
    stop_routine("Mirar");
    detener = false;
    start_routine("Posicionar");
    start_routine("Mirar");
    engine::log::debug("ajustando");
}

engine::Routine PosicionarRotar::Posicionar() {
    Ref<PosicionarRotar> self(this);
    Object* t0 = target.get();
    Object* p0 = targetPos.get();
    if (!t0 || !p0) {
        // With nothing to move or nowhere to go it reports ready, so a waiting align is not held
        // up by the position.
        listo = true;
        co_return;
    }
    const float start = vec::distance(t0->transform().position(), p0->transform().position());
    // The starting distance over the speed gives the smoothing time: 1.1 units at 2.2 gives 0.5 s.
    // A speed of 0 gives 0 instead of a division by zero.
    const float smooth = velocidadPos > 0.0f ? start / velocidadPos : 0.0f;
    for (;;) {
        if (!self) co_return;
        Object* t = target.get();
        Object* p = targetPos.get();
        if (!t || !p || detener) break;
        const Vec3 at = t->transform().position();
        const Vec3 to = p->transform().position();
        if (vec::distance(at, to) < 0.1f) break;
        t->transform().set_position(vec::smooth_damp(at, to, velocity, smooth, engine::Time::delta()));
        co_await engine::next_frame();
    }
    // listo is raised on arrival within 0.1 units and also when the slide is cut short, so it
    // means finished, not necessarily on the marker.
    if (self) listo = true;
}

engine::Routine PosicionarRotar::Mirar() {
    Ref<PosicionarRotar> self(this);
    mirando = true;
    Object* t0 = target.get();
    if (!t0) co_return;
    // The start angle is shifted by whole turns until it lies within 180 degrees of the goal, so
    // the body takes the short way. From 350 to 10, the start becomes -10 and the turn is 20
    // degrees instead of 340.
    float from = wrap360(yaw_of(*t0));
    const float to = wrap360(angle);
    while (from - to > 180.0f) from -= 360.0f;
    while (to - from > 180.0f) from += 360.0f;
    float share = 0.0f;
    // Reaching the goal does not end this loop. It writes the yaw each frame until mirando is
    // cleared, so whoever starts it must clear the flag or other rotations are overwritten.
    while (self && mirando) {
        Object* t = target.get();
        if (!t) co_return;
        t->transform().set_rotation(engine::quat::euler(Vec3(0.0f, mathf::lerp(from, to, share), 0.0f)));
        share += velocidadMirar * engine::Time::delta();
        co_await engine::next_frame();
    }
}

// ---- door markers

void DoorCheck::on_trigger_exit(engine::Collider& other) {
    if (!other.compare_tag(tagId)) return;
    // Leaving the marker's trigger looks up the first door on the path again, so a door just
    // passed does not stay the current one.
    if (Doctor* d = other.object().get_component<Doctor>()) d->PuertaReferencia(d->Puerta, d->PuertaObj);
}

// ---- the Doctor's door actions

namespace {
PosicionarRotar* positioner_of(const Ref<libreria>& l) { return l ? l->PosicionarEnemigo.get() : nullptr; }
// Markers are picked by position in the door's list: 9 for pulling, 10 for pushing, 12 for
// kicking, and 11 and 13 for waiting before a pull or a kick.
Object* marker(Door1* d, std::size_t k) { return d ? entry_or(d->pos, k, Ref<Object>()).get() : nullptr; }
}  // namespace

engine::Routine Doctor::align(Ref<Object> m, float move, float turn, std::function<void()> each_frame) {
    Ref<Doctor> self(this);
    PosicionarRotar* p = positioner_of(Libreria);
    if (!p || !m) {
        // The caller still goes on after this, so the door action plays from where the Doctor
        // stands.
        engine::log::error("Doctor \"{}\": no enemy positioner or stand point", name());
        co_return;
    }
    const float yaw = yaw_of(*m);
    p->Parametros(m.get(), move, yaw, turn);
    p->AjustarPosicion();
    Ref<PosicionarRotar> pr(p);
    // A turn that never settles (a marker the positioner cannot reach) gives up after a while.
    const float deadline = engine::Time::time() + turn_timeout;
    // Both the yaw and the slide must be done. The yaw goal is read once at the start, while
    // Posicionar follows the marker's position as it goes.
    while (self && pr && !(yaw_aligned(object(), yaw) && pr->listo)) {
        if (engine::Time::time() >= deadline) {
            engine::log::warn("Doctor \"{}\": stand point \"{}\" not reached in time", name(), m ? m->name() : "");
            break;
        }
        if (each_frame) each_frame();
        co_await engine::next_frame();
    }
    // Ends Mirar, which would otherwise keep fixing the yaw while the door clip plays.
    if (pr) pr->mirando = false;
}

engine::Routine Doctor::wait_idle_or_walk(std::function<void()> each_frame) {
    Ref<Doctor> self(this);
    // "accion" is set only after this, so a clip still playing can finish first. There is no time
    // limit here, unlike in align.
    while (self && anim) {
        engine::AnimatorStateInfo s = anim->get_current_state_info(0);
        if (s.is_name(locomotion) || s.is_name(idle)) break;
        if (each_frame) each_frame();
        co_await engine::next_frame();
    }
}

void Doctor::door_off() {
    if (Door1* d = Puerta.get()) d->InteractuarOff();
}

void Doctor::PuertaInteractuar() {
    Door1* d = Puerta.get();
    if (haciendo || !d || d->openDoor || d->isLock) return;
    // The bearing from the door's reference object to the Doctor tells the side: strictly between
    // 0 and 180 means pull, so 90 pulls, while 0 or 270 pushes, or kicks when agresivo is set.
    Object* ref = PuertaObj ? PuertaObj.get() : &d->object();
    const float b = angulo(*ref, object());
    if (b > 0.0f && b < 180.0f)
        start_routine(PullDoor());
    else if (agresivo)
        start_routine(KickDoor());
    else
        start_routine(PushDoor());
}

namespace {
void put_on(Object& who, const Object& m) {
    engine::Transform& t = who.transform();
    Vec3 e = t.euler_angles();
    t.set_position(m.transform().position());
    t.set_euler_angles(Vec3(e.x, m.transform().euler_angles().y, e.z));
}
}  // namespace

engine::Routine Doctor::PullDoor() {
    Ref<Doctor> self(this);
    // The door is kept in a local because Puerta can be changed by PuertaReferencia during the
    // waits.
    Ref<Door1> door = Puerta;
    // "Destino" has to stop before the agent is halted, since it releases the agent once its path
    // is ready.
    stop_routine("Destino");
    haciendo = true;
    Moverse(Vec3(0.0f));
    if (anim) {
        anim->set_float("angulo", 0.0f);
        anim->set_integer("Turn", 0);
    }
    agent_stopped(true);
    bool waited = false;
    while (self && door && door->isUsed) {
        if (PosicionarRotar* p = positioner_of(Libreria); p && marker(door.get(), 11)) {
            p->Parametros(marker(door.get(), 11), 3.2f, yaw_of(*marker(door.get(), 11)), 2.0f);
            p->AjustarPosicion();
        }
        waited = true;
        co_await engine::next_frame();
    }
    if (!self) co_return;
    if (PosicionarRotar* p = positioner_of(Libreria)) {
        p->detener = true;
        p->mirando = false;
    }
    // The wait may have changed things: if the door is gone or open, or the player is in sight,
    // the action is dropped and the Doctor released.
    if (!door || door->openDoor || canSeeTarget()) {
        ResetAfterDoor();
        co_return;
    }
    Object* m9 = marker(door.get(), 9);
    // After waiting at marker 11 the body is put straight onto marker 9, so the align below has
    // little left to do.
    if (waited && m9) {
        m9->transform().set_position(pointNav(*m9));
        put_on(object(), *m9);
    }
    door->InteractuarOff();
    if (m9) m9->transform().set_position(pointNav(*m9));
    // Run on every waiting frame, so the door's interaction stays off even if something turns it
    // on again. The copied Ref goes null if the door is destroyed.
    auto off = [door] { if (door) door->InteractuarOff(); };
    co_await align(Ref<Object>(m9), 2.2f, 2.0f, off);
    if (!self) co_return;
    co_await wait_idle_or_walk(off);
    if (self && anim) anim->set_integer("accion", 1);
}

engine::Routine Doctor::PushDoor() {
    Ref<Doctor> self(this);
    Ref<Door1> door = Puerta;
    stop_routine("Destino");
    haciendo = true;
    agent_stopped(true);
    Moverse(Vec3(0.0f));
    while (self && door && door->isUsed) co_await engine::next_frame();
    if (!self) co_return;
    // Unlike the pull and the kick, a push is not dropped when the player comes into sight.
    if (!door || door->openDoor) {
        ResetAfterDoor();
        co_return;
    }
    door->InteractuarOff();
    Object* m10 = marker(door.get(), 10);
    if (m10) m10->transform().set_position(pointNav(*m10));
    auto off = [door] { if (door) door->InteractuarOff(); };
    co_await align(Ref<Object>(m10), 2.2f, 2.0f, off);
    if (!self) co_return;
    co_await wait_idle_or_walk(off);
    if (self && anim) anim->set_integer("accion", 2);
}

engine::Routine Doctor::KickDoor() {
    Ref<Doctor> self(this);
    Ref<Door1> door = Puerta;
    stop_routine("Destino");
    haciendo = true;
    int patadas = 0;
    agent_stopped(true);
    Moverse(Vec3(0.0f));
    bool first = true;
    while (self && door && door->isUsed) {
        // The waiting position is set up once: the Doctor slides to marker 13 but faces the way
        // marker 12 does, ready for the kick.
        if (first) {
            first = false;
            Object* m13 = marker(door.get(), 13);
            Object* m12 = marker(door.get(), 12);
            if (PosicionarRotar* p = positioner_of(Libreria); p && m13 && m12) {
                p->Parametros(m13, 2.5f, yaw_of(*m12), 2.0f);
                p->AjustarPosicion();
            }
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    if (PosicionarRotar* p = positioner_of(Libreria)) {
        p->detener = true;
        p->mirando = false;
    }
    if (!door || door->openDoor || canSeeTarget()) {
        ResetAfterDoor();
        co_return;
    }
    door->InteractuarOff();
    Object* m12 = marker(door.get(), 12);
    if (m12) m12->transform().set_position(pointNav(*m12));
    auto off = [door] { if (door) door->InteractuarOff(); };
    co_await align(Ref<Object>(m12), 2.0f, 2.0f, off);
    if (!self) co_return;
    float bang = engine::Time::time() + 1.0f;
    // The first pass, 1 s after lining up, kicks the door and plays the hit. The second, 1.5 s
    // later, only counts and ends the loop, so there is one bang and a 2.5 s wait before "accion"
    // is set.
    while (self && patadas <= 1) {
        off();
        if (engine::Time::time() >= bang) {
            if (patadas == 0 && door) {
                door->PatearPuerta();
                libreria* l = Libreria.get();
                if (SonidoEnemigo* s = l ? l->sonidoEnemigo.get() : nullptr)
                    s->GeneralSound(s->DoorHit, transform(), get_component<engine::AudioSource>(), 1.0f);
            }
            ++patadas;
            bang = engine::Time::time() + 1.5f;
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    co_await wait_idle_or_walk(off);
    if (self && anim) anim->set_integer("accion", 3);
}

void Doctor::SegundaParteDoor(int amount) { start_routine(SegundaParteDoorRutina(amount)); }

engine::Routine Doctor::SegundaParteDoorRutina(int amount) {
    Ref<Doctor> self(this);
    Ref<Door1> door = Puerta;
    libreria* l = Libreria.get();
    // The lambda and the raw pointer l are used only before the first wait; after it l could point
    // at a destroyed object.
    auto open_sound = [&] {
        if (soundGame* g = l ? l->sonidoGame.get() : nullptr) g->GeneralSound(g->OpenSound, 0.5f, Ref<Object>(&object()), true);
    };
    float before = 0.0f, after = 0.0f;
    switch (amount) {
        case 1:
            open_sound();
            if (door) door->AbrirPuerta(0, 0.9f);
            before = 0.5f;
            after = 0.4f;
            break;
        case 2:
            open_sound();
            if (door) door->AbrirPuerta(2, 0.7f);
            before = 1.0f;
            after = 0.3f;
            break;
        case 3:
            if (door) door->AbrirPuerta(0, 1.3f);
            if (SonidoEnemigo* s = l ? l->sonidoEnemigo.get() : nullptr)
                s->GeneralSoundOneClip(s->DoorOpenHit, 1.0f, transform(), get_component<engine::AudioSource>());
            before = 0.5f;
            after = 0.5f;
            break;
        default:
            co_return;
    }
    // "accion" returns to 0 between the two waits, and the Doctor is released after 0.9 s for a
    // pull, 1.3 s for a push and 1 s for a kick.
    co_await engine::wait_seconds(before);
    if (!self) co_return;
    if (anim) anim->set_integer("accion", 0);
    co_await engine::wait_seconds(after);
    if (!self) co_return;
    // The next door is looked up before the agent is released, so Puerta is up to date when it
    // walks on.
    PuertaReferencia(Puerta, PuertaObj);
    ResetAfterDoor();
}

// Also the way out for a dropped action. haciendo falls last, after the positioner has been told
// to stop and the agent freed, because StopDoctorRutina waits for it. "Destino" is not restarted
// here.
void Doctor::ResetAfterDoor() {
    if (PosicionarRotar* p = positioner_of(Libreria)) {
        p->detener = true;
        p->mirando = false;
    }
    agent_stopped(false);
    if (anim) {
        anim->set_float("Forward", 0.0f);
        anim->set_float("angulo", 0.0f);
    }
    haciendo = false;
}

// ---- registration

ENGINE_COMPONENT(PosicionarRotar, engine::Behaviour, [](auto& t) {
    // AjustarPosicion starts and stops "Posicionar" and "Mirar" by these names, so the strings
    // must stay the same in both places.
    t.field("target", &PosicionarRotar::target)
        .field("listo", &PosicionarRotar::listo)
        .field("mirando", &PosicionarRotar::mirando)
        .field("detener", &PosicionarRotar::detener)
        .field("targetPos", &PosicionarRotar::targetPos)
        .field("angle", &PosicionarRotar::angle)
        .field("velocidadPos", &PosicionarRotar::velocidadPos)
        .field("velocidadMirar", &PosicionarRotar::velocidadMirar)
        .method("AjustarPosicion", &PosicionarRotar::AjustarPosicion)
        .routine("Posicionar", &PosicionarRotar::Posicionar)
        .routine("Mirar", &PosicionarRotar::Mirar);
});
ENGINE_COMPONENT(DoorCheck, engine::Behaviour, [](auto& t) {
    t.field("Puerta", &DoorCheck::Puerta).field("PuertaObj", &DoorCheck::PuertaObj).field("tagId", &DoorCheck::tagId);
});

}  // namespace game
