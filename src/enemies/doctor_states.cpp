// The Doctor's states and its melee hit.
#include "enemies/doctor.h"

#include "enemies/enemy_sounds.h"
#include "enemies/fatality.h"
#include "enemies/hiding.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "items/door.h"
#include "player/controller.h"
#include "player/motor.h"
#include "player/registry.h"

#include <charconv>
#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace vec = engine::vec;

namespace {
float now() { return engine::Time::time(); }

// Reads the number at the start of the name: "12" and "12 b" both give 12. A null object, a name
// that starts with text and a number too large for int give -1.
int index_from_name(const Object* o) {
    if (!o) return -1;
    int v = -1;
    const std::string& n = o->name();
    auto r = std::from_chars(n.data(), n.data() + n.size(), v);
    return r.ec == std::errc() ? v : -1;
}

// Whole seconds from a to b, both included.
float whole_seconds(int a, int b) { return static_cast<float>(engine::Random::range(a, b + 1)); }
}  // namespace

// Puts the raised marker back where it stood and forgets it, so a second call does nothing. If the
// marker has been destroyed in the meantime, only the record is dropped.
void Doctor::restore_marker() {
    if (Object* m = raised_.get()) m->transform().set_position(raised_from_);
    raised_.reset();
}

// ---- patrol

engine::Routine Doctor::Patrullar() {
    // A tracked reference to itself: the doctor can be destroyed while the routine is suspended,
    // so self is tested after a wait before any member is touched.
    Ref<Doctor> self(this);
    agresivo = false;
    if (ChaseSound* s = sound.get()) {
        s->velocidad = 0.3f;
        s->ControlSound(0.0f);
    }
    restart_destino(false);
    buscandoAlJugador = false;
    agent_stopped(false);
    set_idle_look(0);
    look_at(bola_child(), 2.0f);
    start_manos();
    set_agent(1.2f, 0.5f);
    bool llego = false;
    // Half the straight-line distance to the waypoint, measured once on entry. Starting 10 units
    // away gives 5, so the halfway stop becomes possible once fewer than 5 units remain. Without a
    // target it is 0 and the test in the loop cannot pass.
    const float mitad = objetivo ? vec::distance(transform().position(), objetivo->transform().position()) / 2.0f : 0.0f;
    for (;;) {
        if (!self) co_return;
        // The number says which state was interrupted; Interactuando hands it to states_.resume
        // when the action ends. Patrullar passes 1, Reposar 2, ReposarRelampago 3, Perseguir and
        // Atacar 4, Buscar 6, Revisar 7.
        if (haciendo) {
            go("Interactuando", 1);
            co_return;
        }
        Moverse(agente ? agente->desired_velocity() : Vec3(0.0f));
        const bool ve = canSeeTarget();
        if (ve) {
            go("Perseguir");
            co_return;
        }
        // One halfway stop per permit: ReposarRelampago clears reposoRelampago, and a rest that
        // runs its full time in Reposar sets it again.
        if (objetivo && vec::distance(transform().position(), objetivo->transform().position()) < mitad &&
            path_ready() && reposoRelampago) {
            go("ReposarRelampago");
            co_return;
        }
        if (agente && RemainingDistance() <= agente->stopping_distance && path_ready()) llego = true;
        if (revisar) {
            go("Revisar", 0);
            co_return;
        }
        co_await engine::next_frame();
        if (!self) co_return;
        if (llego) {
            go("Reposar");
            co_return;
        }
    }
}

// ---- rest at a waypoint

engine::Routine Doctor::Reposar() {
    Ref<Doctor> self(this);
    agresivo = false;
    if (ChaseSound* s = sound.get()) {
        s->velocidad = 0.3f;
        s->ControlSound(0.0f);
    }
    buscandoAlJugador = false;
    set_idle_look(1);
    look_at(bola_child(), 2.0f);
    stop_routine("Destino");
    start_manos();
    Moverse(Vec3(0.0f));
    const float fin = now() + engine::Random::range(9.5f, 12.5f);
    float giro = now() + engine::Random::range(3.5f, 4.5f);
    int ultimo = 0;
    for (;;) {
        if (!self) co_return;
        if (now() >= fin) {
            if (!wayPoint.empty())
                objetivo = wayPoint[static_cast<std::size_t>(puntoActual(index_from_name(objetivo.get())))];
            reposoRelampago = true;
            go("Patrullar");
            co_return;
        }
        if (haciendo) {
            go("Interactuando", 2);
            co_return;
        }
        Moverse(Vec3(0.0f));
        if (now() >= giro) {
            start_routine(TurnIdle(randomNumber(ultimo, -4, 4)));
            giro = now() + whole_seconds(4, 5);
        }
        const bool ve = canSeeTarget();
        if (ve) {
            go("Perseguir");
            co_return;
        }
        if (revisar) {
            go("Revisar", 0);
            co_return;
        }
        co_await engine::next_frame();
    }
}

// ---- the halfway stop

engine::Routine Doctor::ReposarRelampago() {
    Ref<Doctor> self(this);
    agresivo = false;
    set_idle_look(1);
    stop_routine("Destino");
    start_manos();
    // Cleared before Patrullar can start again. Patrullar measures a new half distance on entry,
    // so with the flag still set it could stop again and again on the same leg.
    reposoRelampago = false;
    agent_stopped(true);
    // The stop lasts 6 to 7.5 seconds. The first turn is due after 1 to 1.5 seconds and the next
    // at least 10 seconds later, so a stop has at most one turn.
    const float fin = now() + engine::Random::range(6.0f, 7.5f);
    float giro = now() + engine::Random::range(1.0f, 1.5f);
    int ultimo = 0;
    for (;;) {
        if (!self) co_return;
        if (now() >= fin) {
            agent_stopped(false);
            go("Patrullar");
            co_return;
        }
        if (haciendo) {
            go("Interactuando", 3);
            co_return;
        }
        Moverse(Vec3(0.0f));
        if (now() >= giro) {
            start_routine(TurnIdle(randomNumber(ultimo, -4, 4)));
            giro = now() + whole_seconds(10, 14);
        }
        const bool ve = canSeeTarget();
        if (ve) {
            go("Perseguir");
            co_return;
        }
        if (revisar) {
            go("Revisar", 0);
            co_return;
        }
        co_await engine::next_frame();
    }
}

// ---- chase

engine::Routine Doctor::Perseguir() {
    Ref<Doctor> self(this);
    stop_routine("Manos");
    look_at(player_camera(), 1.7f);
    agresivo = true;
    corutinaManos = false;
    if (anim) anim->set_integer(manos, 2);
    agent_stopped(false);
    set_agent(2.0f, 0.9f);
    objetivo = jugador;
    restart_destino(true);
    float rampa = 0.0f;
    // Grace time for a lost player. Each frame with sight moves the limit 2 seconds ahead, so
    // Buscar needs 2 unbroken seconds without sight.
    float sinVer = now() + 2.0f;
    bool visible = true;
    const float guardada = velocidadTransicionMove;
    if (ChaseSound* s = sound.get()) {
        s->velocidad = 1.0f;
        s->StartSound(0.75f);
    }
    for (;;) {
        if (!self) co_return;
        if (!visible) {
            velocidadTransicionMove = refVelocidadTransicionMove;
            go("Buscar");
            co_return;
        }
        if (haciendo) {
            go("Interactuando", 4);
            co_return;
        }
        const bool ve = canSeeTarget();
        const float parada = agente ? agente->stopping_distance : 2.0f;
        if (RemainingDistance() < parada && path_ready() && ve && player_distance() < parada) {
            Door1* d = Puerta.get();
            if (!d || (d->openDoor && !d->isUsed)) {
                go("Atacar");
                co_return;
            }
            // A closed or held door between them: the door action opens the way.
        } else {
            Moverse(agente ? agente->desired_velocity() : Vec3(0.0f));
            // Inside 1.2 times the stopping distance, 2.4 units for the 2.0 set above, the
            // transition speed blends from its value on entry towards 0.08. rampa grows by 3 a
            // second and so reaches 1 after about a third of a second; stepping back out starts
            // the blend afresh.
            if (RemainingDistance() <= 1.2f * parada) {
                velocidadTransicionMove = mathf::lerp(guardada, 0.08f, rampa);
                rampa += 3.0f * engine::Time::delta();
            } else {
                rampa = 0.0f;
                velocidadTransicionMove = refVelocidadTransicionMove;
            }
        }
        if (ve || haciendo) {
            buscandoAlJugador = false;
            sinVer = now() + 2.0f;
            co_await engine::next_frame();
            continue;
        }
        if (!player_hidden()) {
            if (now() >= sinVer) visible = false;
            buscandoAlJugador = true;
            co_await engine::next_frame();
            continue;
        }
        go("Revisar", 0);
        co_return;
    }
}

// ---- attack

engine::Routine Doctor::Atacar() {
    Ref<Doctor> self(this);
    look_at(player_camera(), 2.0f);
    agent_stopped(true);
    agresivo = true;
    if (agente) agente->speed = 0.0f;
    if (anim) {
        anim->set_bool("forzarIdle", true);
        anim->set_bool(atacar, true);
    }
    velocidadTurn = 0.07f;
    int ultimo = 0;
    for (;;) {
        if (!self) co_return;
        // The reach is 0.3 beyond the distance at which Perseguir attacks: with a stopping
        // distance of 2.0 the chase hands over below 2.0 and the attack holds to 2.3. Without this
        // margin small steps of the player would flip the two states back and forth.
        const float alcance = (agente ? agente->stopping_distance : 2.0f) + 0.3f;
        Object* j = jugador.get();
        if (!haciendo && in_reach(alcance) && canSeeTarget() && j) {
            if (anim) anim->set_bool(atacar, true);
            if (agente) agente->set_velocity(Vec3(0.0f));
            const Vec3 dir = transform().inverse_transform_direction(
                vec::normalized(j->transform().position() - transform().position()));
            const float giro = std::atan2(dir.x, dir.z);
            Moverse(Vec3(0.0f));
            UpdateAnimator(giro, 0.0f);
            if (anim && !player_busy() && tiempoAtaque < now()) {
                const float a = anim->get_float("angulo");
                if (a > -0.6f && a < 0.6f && anim->get_current_state_info(0).is_name("Reposo")) {
                    start_routine(Attack(randomNumber(ultimo, 1, 3)));
                    // A provisional 3 seconds. When the strike reaches land_hit, tiempoAtaque is
                    // rewritten to 2 seconds from that moment, hit or miss.
                    tiempoAtaque = now() + 3.0f;
                }
            }
            co_await engine::next_frame();
            continue;
        }
        if (anim) {
            anim->set_bool("forzarIdle", false);
            anim->set_bool(atacar, false);
        }
        velocidadTurn = refVelocidadTurn;
        if (haciendo)
            go("Interactuando", 4);
        else
            go("Perseguir");
        co_return;
    }
}

// ---- search where the player was last seen

engine::Routine Doctor::Buscar() {
    Ref<Doctor> self(this);
    controlRopero.reset();
    agresivo = false;
    stop_routine("Manos");
    corutinaManos = false;
    buscandoAlJugador = true;
    if (anim) anim->set_integer(manos, 2);
    velocidadTransicionMove = refVelocidadTransicionMove;
    if (Object* m = lastPositionTarget.get()) {
        // The marker takes the player's position at the moment the search begins. The path check
        // and the correction come before the marker goes up 2 units, since a raised marker would
        // be tested at the wrong height.
        if (Object* j = jugador.get()) m->transform().set_position(j->transform().position());
        if (!HayCamino(*m)) m->transform().set_position(FixPoint(*m, 4.0f));
        m->transform().set_position(m->transform().position() + Vec3(0.0f, 2.0f, 0.0f));
        look_at(m, 2.0f);
        objetivo = lastPositionTarget;
        restart_destino(false);
    }
    agent_stopped(false);
    set_agent(1.7f, 0.73f);
    bool buscando = true;
    if (ChaseSound* s = sound.get()) {
        s->velocidad = 0.4f;
        s->ControlSound(0.27f);
    }
    for (;;) {
        if (!self) co_return;
        if (!buscando) {
            buscandoAlJugador = false;
            if (!wayPoint.empty())
                objetivo = wayPoint[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(wayPoint.size())))];
            go("Reposar");
            co_return;
        }
        if (haciendo) {
            buscandoAlJugador = false;
            go("Interactuando", 6);
            co_return;
        }
        Moverse(agente ? agente->desired_velocity() : Vec3(0.0f));
        const bool ve = canSeeTarget();
        if (ve) {
            buscandoAlJugador = false;
            go("Perseguir");
            co_return;
        }
        if (revisar) {
            buscandoAlJugador = false;
            go("Revisar", 0);
            co_return;
        }
        // On arrival the hiding-place check runs, and the state ends one frame later at the top of
        // the loop. A revisar request raised by then is still served, since Reposar tests it too.
        if (agente && RemainingDistance() <= agente->stopping_distance && path_ready()) {
            buscandoAlJugador = false;
            if (auto* c = get_component<CheckHidePlace>()) c->ShouldSearch();
            buscando = false;
        }
        co_await engine::next_frame();
    }
}

// ---- inspect a point

engine::Routine Doctor::Revisar(int amount) {
    Ref<Doctor> self(this);
    revisar = false;  // the request is taken
    Ref<Object> punto = posRevisar;
    agresivo = false;
    if (!punto) {
        if (Object* w = random_waypoint()) objetivo = Ref<Object>(w);
        go("Patrullar");
        co_return;
    }
    // However this inspection ends, a marker it raised goes back, and the point is let go unless an
    // action only holds it up (the resume after a door walks on to the same point).
    struct MarkerBack {
        Ref<Doctor> d;
        Ref<Object> punto;
        bool resumes = false;
        // As the destructor of a coroutine local this also runs when the routine is destroyed
        // while suspended, not just at co_return. posRevisar is dropped only if it still names
        // this point, so a newer request for another point survives.
        ~MarkerBack() {
            Doctor* p = d.get();
            if (!p) return;
            p->restore_marker();
            if (!resumes && p->posRevisar.get() == punto.get()) p->posRevisar.reset();
        }
    } back{self, punto};
    objetivo = punto;
    restart_destino(false);
    agent_stopped(false);
    if (Object* t = targetTrackedIK.get())
        if (auto* f = t->get_component<lookTargetFollower>()) f->Parar();
    // Amount 0 is a fresh inspection and raises the marker by 2 units; other amounts leave it
    // where it is. restore_marker must come first: otherwise raised_from_ would be overwritten and
    // an earlier marker would stay up. For the same marker it also stops the height from adding up
    // to 4.
    if (amount == 0) {
        restore_marker();
        raised_ = punto;
        raised_from_ = punto->transform().position();
        punto->transform().set_position(raised_from_ + Vec3(0.0f, 2.0f, 0.0f));
        look_at(punto.get(), 2.0f);
    }
    start_manos();
    set_agent(0.5f, 0.5f);
    bool llego = false;
    float quedarse = now() + 3.0f;
    for (;;) {
        if (!self) co_return;
        if (haciendo) {
            back.resumes = true;
            go("Interactuando", 7);
            co_return;
        }
        Moverse(agente ? agente->desired_velocity() : Vec3(0.0f));
        if (canSeeTarget()) {
            go("Perseguir");
            co_return;
        }
        const float parada = agente ? agente->stopping_distance : 0.5f;
        // While controlRopero is set and the point is not reached, the limit is pushed ahead each
        // frame, so the 3 seconds count from arrival and not from the start of the walk. Amount 1
        // skips that stay and ends on arrival.
        if (controlRopero && (RemainingDistance() > parada || !path_ready())) {
            quedarse = now() + 3.0f;
            co_await engine::next_frame();
            continue;
        }
        if (now() >= quedarse || amount == 1 || !controlRopero) llego = true;
        co_await engine::next_frame();
        if (!self) co_return;
        if (llego) {
            if (Object* w = random_waypoint()) objetivo = Ref<Object>(w);
            reposoRelampago = false;
            go("Patrullar");
            co_return;
        }
    }
}

// ---- hold while an action runs

engine::Routine Doctor::Interactuando(int amount) {
    Ref<Doctor> self(this);
    stop_routine("Destino");
    agent_stopped(true);
    if (anim) {
        anim->set_bool("forzarIdle", true);
        anim->set_bool(atacar, false);
    }
    Moverse(Vec3(0.0f));
    velocidadIk = 0.5f;
    useIkBody = false;
    useIkHead = false;
    // An inspection held up here ends with the hold when the hold is cut short (a reset, a lethal hit).
    struct HeldInspection {
        Ref<Doctor> d;
        bool held;
        ~HeldInspection() {
            if (Doctor* p = d.get(); p && held) p->posRevisar.reset();
        }
    } inspection{self, amount == 7};
    while (self && haciendo) {
        agent_stopped(true);
        UpdateAnimator(0.0f, 0.0f);
        co_await engine::next_frame();
    }
    if (!self) co_return;
    agent_stopped(false);
    velocidadIk = 0.2f;
    useIkBody = true;
    useIkHead = true;
    if (anim) anim->set_bool("forzarIdle", false);
    // Must come before resume: the resumed inspection still needs posRevisar, and this routine's
    // own end would otherwise clear it through the destructor.
    inspection.held = false;
    states_.resume(*this, amount);
}

// ---- the hit

float Doctor::scaled_damage(float damage, int dificultad) {
    // Difficulty 1 and 2 scale by 1.5 and 3, so 20 becomes 30 or 60; any other value leaves the
    // damage as it is.
    if (dificultad == 1) return damage * 1.5f;
    if (dificultad == 2) return damage * 3.0f;
    return damage;
}

// Trims damage in steps of 1 until vida plus damage is at most 80, and returns true if it had to,
// which the callers treat as lethal. With vida 60 and damage 30, ten steps leave 20 and the result
// is true; damage 20 reaches exactly 80 and is not cut.
bool Doctor::cut_damage(float& damage, float vida) {
    bool cut = false;
    while (damage > 0.0f && vida + damage > 80.0f) {
        damage -= 1.0f;
        cut = true;
    }
    return cut;
}

// Applies a hit that is already scaled and cut. Distance and angle are judged here, at the moment
// of impact, so the player can still step away; a lethal hit that misses has no effect beyond the
// cooldown.
void Doctor::land_hit(float damage, bool lethal) {
    const float alcance = (agente ? agente->stopping_distance : 0.0f) + 0.3f;
    const float a = anim ? anim->get_float("angulo") : 0.0f;
    motor* m = control ? control->Motor.get() : nullptr;
    if (in_reach(alcance) && a > -1.1f && a < 1.1f) {
        if (m) m->Damage(damage);
        if (lethal) {
            // The flag goes up before the states are stopped and Kill starts, so strikes still
            // waiting in PlayerDamageRutina end without a second hit.
            fatalidad_ = true;
            states_.stop_all(*this);
            velocidadIk = 0.5f;
            useIkBody = false;
            if (anim) anim->set_float("angulo", 0.0f);
            if (Kill* k = matanza.get()) k->Killer();
            if (ChaseSound* s = sound.get(); s && s->audioSource && s->audioSource->is_playing() && lethal_music_) {
                s->velocidad = 0.6f;
                s->ControlSound(0.13f);
            }
        }
    }
    tiempoAtaque = now() + 2.0f;
}

// The delayed strike: its damage lands about 0.3 seconds after the call, after waits of 0.1 and
// 0.2. PlayerDamage1 lands at once.
void Doctor::PlayerDamage(float damage) { start_routine(PlayerDamageRutina(damage)); }

engine::Routine Doctor::PlayerDamageRutina(float damage) {
    Ref<Doctor> self(this);
    if (fatalidad_) co_return;  // a fatality is already running
    damage = scaled_damage(damage, difficulty());
    libreria* l = Libreria.get();
    SonidoEnemigo* se = l ? l->sonidoEnemigo.get() : nullptr;
    Object* camara = player_camera();
    if (anim && anim->get_bool(atacar) && se && camara)
        se->GeneralSound(se->Whoosh, camara->transform(), get_component<engine::AudioSource>(), 0.8f);
    if (player_busy()) {
        tiempoAtaque = now() + 2.0f;
        co_return;
    }
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    const float parada = agente ? agente->stopping_distance : 0.0f;
    if (anim && anim->get_bool(atacar) && in_reach(parada + 0.06f)) {
        const float a = anim->get_float("angulo");
        if (a > -1.1f && a < 1.1f && se && (camara = player_camera()))
            se->AudioClickAtPoint(se->HitPlayer, 1.0f, camara->transform(), 20.0f, 60.0f);
    }
    co_await engine::wait_seconds(0.2f);
    if (!self || fatalidad_) co_return;
    motor* m = control ? control->Motor.get() : nullptr;
    // vida is read after the waits, so a change in between counts. With no motor it is taken as 0.
    const bool lethal = cut_damage(damage, m ? m->vida : 0.0f);
    lethal_music_ = false;
    land_hit(damage, lethal);
}

void Doctor::PlayerDamage1(float damage) {
    if (fatalidad_) return;
    damage = scaled_damage(damage, difficulty());
    if (player_busy()) {
        tiempoAtaque = now() + 2.0f;
        return;
    }
    motor* m = control ? control->Motor.get() : nullptr;
    const bool lethal = cut_damage(damage, m ? m->vida : 0.0f);
    // Allows the music change inside land_hit for this call alone; the delayed strike switches it
    // off.
    lethal_music_ = true;
    land_hit(damage, lethal);
    lethal_music_ = false;
}

}  // namespace game
