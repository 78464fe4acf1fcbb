// Enemigo's states: patrol, the two rests, chase, strike stance and search.
#include "enemies/enemigo.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "items/door.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace vec = engine::vec;

namespace {
// Runs the enemy's behaviour as coroutines that set up the agent and animation, loop once per
// frame and return right after go() names the next state. Patrol alternates with rests; sight of
// the player leads to the chase, which swaps with the strike stance while the player is in reach
// and falls to the search once sight is lost, and the search ends in a rest. `objetivo` is the
// current walking target and may be a door's stand point, while `refObjetivo` holds the real goal
// to return to. `haciendo` marks a running door action, which most transitions wait for.
float now() { return engine::Time::time(); }
// The 1 is added so that `b` itself can come up: 4 and 5 give 4 or 5 seconds.
float whole_seconds(int a, int b) { return static_cast<float>(engine::Random::range(a, b + 1)); }
}  // namespace

// Called every frame by the walking states. While the player is in view no door action is started,
// but the return from a stand point still works.
void Enemigo::doors(bool agresivo, bool ve) {
    if (Puerta && PuertaObj && !ve) PuertaInteractuar(agresivo);
    // Walking to a door's stand point with the door already open (or no longer on the path): go on.
    if (!haciendo && marca_ && objetivo.get() == marca_.get() && passable()) {
        objetivo = refObjetivo;
        marca_.reset();
    }
}

engine::Routine Enemigo::Patrullar() {
    Ref<Enemigo> self(this);
    engine::log::debug("Patrullando");
    PuertaReferencia(Puerta, PuertaObj);
    agent_stopped(false);
    rig_idle(0);
    start_manos();
    set_agent(1.2f, 0.5f);
    // Saved before any door detour, which changes only `objetivo`.
    refObjetivo = objetivo;
    for (;;) {
        if (!self) co_return;
        walk();
        const bool ve = canSeeTarget();
        if (ve && !haciendo) {
            go("Perseguir");
            co_return;
        }
        // Starts the short rest past the halfway point: with `distancia` 12 it comes within 6 of
        // the waypoint. Reposar arms the flag and the short rest clears it, so it happens once per
        // leg.
        if (objetivo && vec::distance(transform().position(), objetivo->transform().position()) < distancia / 2.0f &&
            reposoRelampago && !haciendo) {
            go("ReposarRelampago");
            co_return;
        }
        doors(false, ve);
        // Judged after doors(), which may have just started an action or changed the target. A
        // closed door keeps a path that ends at it from counting as arrival.
        const bool llego = !haciendo && reached() && passable();
        co_await engine::next_frame();
        if (!self) co_return;
        if (llego) {
            go("Reposar");
            co_return;
        }
    }
}

engine::Routine Enemigo::Reposar() {
    Ref<Enemigo> self(this);
    engine::log::debug("Reposar");
    rig_idle(1);
    start_manos();
    // It rests where it stands, even when its next waypoint is already chosen (after a search).
    agent_stopped(true);
    Moverse(Vec3(0.0f));
    // A rest of 10 s with the first turn at 4 s and gaps of 4 s turns at 4 and 8, and ends before
    // the third.
    const float fin = now() + engine::Random::range(9.5f, 12.5f);
    float giro = now() + engine::Random::range(3.5f, 4.5f);
    while (self && now() < fin) {
        Moverse(Vec3(0.0f));
        if (now() >= giro) {
            start_routine(TurnIdle(engine::Random::range(-4, 5)));
            giro = now() + whole_seconds(4, 5);
        }
        if (canSeeTarget()) {
            agent_stopped(false);
            go("Perseguir");
            co_return;
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    rig_idle(0);
    agent_stopped(false);
    // Picks onward from the current index, which after a search is the random one Buscar set.
    target_waypoint(puntoActual(indiceObjetivo));
    // Length of the new leg, for the halfway test in Patrullar. Without a target it is 0 and that
    // test cannot pass.
    distancia = objetivo ? vec::distance(transform().position(), objetivo->transform().position()) : 0.0f;
    reposoRelampago = true;
    co_await engine::wait_seconds(0.1f);
    if (self) go("Patrullar");
}

engine::Routine Enemigo::ReposarRelampago() {
    Ref<Enemigo> self(this);
    engine::log::debug("ReposandoRelampago");
    rig_idle(1);
    start_manos();
    // Cleared before patrol resumes; the enemy is still past halfway and would otherwise rest
    // again at once.
    reposoRelampago = false;
    agent_stopped(true);
    const float fin = now() + engine::Random::range(6.0f, 7.5f);
    float giro = now() + engine::Random::range(1.0f, 1.5f);
    while (self && now() < fin) {
        Moverse(Vec3(0.0f));
        if (now() >= giro) {
            start_routine(TurnIdle(engine::Random::range(-4, 5)));
            // Longer than the whole rest of at most 7.5 s, so only the first turn takes place.
            giro = now() + whole_seconds(10, 14);
        }
        if (canSeeTarget()) {
            agent_stopped(false);
            go("Perseguir");
            co_return;
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    rig_idle(0);
    agent_stopped(false);
    // Resumes the same leg; no new waypoint is chosen.
    objetivo = refObjetivo;
    co_await engine::wait_seconds(0.1f);
    if (self) go("Patrullar");
}

engine::Routine Enemigo::Perseguir() {
    Ref<Enemigo> self(this);
    engine::log::debug("Perseguir");
    change_look(player_camera());
    stop_manos();
    agent_stopped(false);
    set_agent(2.0f, 0.8f);
    objetivo = jugador;
    float perdido = now() + 2.0f;
    refObjetivo = jugador;
    PuertaReferencia(Puerta, PuertaObj);
    // Starting value for the easing near the player. `rampa` grows by 2 per second, so 0.25 falls
    // to 0.165 after a quarter second and to 0.08 after half; it is not reset when the distance
    // grows again.
    const float guardada = velocidadTransicionMove;
    float rampa = 0.0f;
    for (;;) {
        if (!self) co_return;
        const bool ve = canSeeTarget();
        if (!ve) {
            doors(true, ve);
        } else {
            // Door work lowers this to 0.4 or 1.2, so it is restored whenever the player is in
            // view, and the stand point is dropped unless an action is running.
            if (agente) agente->stopping_distance = 2.0f;
            if (!haciendo) objetivo = jugador;
            PuertaReferencia(Puerta, PuertaObj);
        }
        if (ve && reached() && in_reach(agente->stopping_distance)) {
            Door1* d = Puerta.get();
            // A closed or used door holds the strike back even with the player in reach.
            if (!haciendo && (!d || (d->openDoor && !d->isUsed))) {
                go("Atacar");
                co_return;
            }
        } else {
            walk();
            if (agente && RemainingDistance() <= 1.2f * agente->stopping_distance) {
                velocidadTransicionMove = mathf::lerp(guardada, 0.08f, rampa);
                rampa += 2.0f * engine::Time::delta();
            } else {
                velocidadTransicionMove = refVelocidadTransicionMove;
            }
        }
        // Each sighting renews two seconds of grace: last seen at 10 s, the chase can end at 12 s,
        // and later still if a closed door is in the way. Until then the player stays the goal.
        if (ve)
            perdido = now() + 2.0f;
        else if (now() >= perdido && passable())
            break;
        co_await engine::next_frame();
    }
    velocidadTransicionMove = refVelocidadTransicionMove;
    // Records where the player is as the chase ends, not where it was last seen.
    if (Object* m = lastPositionTarget.get())
        if (Object* j = jugador.get()) m->transform().set_position(j->transform().position());
    go("Buscar");
}

engine::Routine Enemigo::Atacar() {
    Ref<Enemigo> self(this);
    engine::log::debug("Atacar");
    agent_stopped(true);
    if (agente) agente->speed = 0.0f;
    float golpe = now();
    if (anim) {
        anim->set_bool("forzarIdle", true);
        const float a = anim->get_float("angulo");
        // An enemy already roughly facing the player waits 3 s before the first strike. With
        // `angulo` at 2.5 there is no delay, but the strike must still wait until the turn brings
        // it within 1.
        if (a > -1.99f && a < 1.99f) golpe = now() + 3.0f;
        anim->set_bool(atacar, true);
    }
    velocidadTurn = 0.07f;
    bool primero = true;
    for (;;) {
        if (!self) co_return;
        // The extra 0.3 keeps the stance from flickering: entered at 2.0, it is left only beyond
        // 2.3.
        const float reach = (agente ? agente->stopping_distance : 2.0f) + 0.3f;
        Object* j = jugador.get();
        if (!j || !in_reach(reach) || !canSeeTarget()) {
            // Never hand straight back in the frame it came: the two states would start each other forever.
            if (primero) co_await engine::next_frame();
            if (!self) co_return;
            break;
        }
        primero = false;
        if (agente) agente->set_velocity(Vec3(0.0f));
        Moverse(Vec3(0.0f));
        const Vec3 dir = transform().inverse_transform_direction(j->transform().position() - transform().position());
        // Angle in radians in the enemy's own space: 0 is straight ahead, and equal x and z give
        // about 0.785. Zero forward makes it turn on the spot.
        UpdateAnimator(std::atan2(dir.x, dir.z), 0.0f);
        if (anim && !player_busy() && now() >= golpe) {
            const float a = anim->get_float("angulo");
            if (a > -1.0f && a < 1.0f) {
                start_routine(Attack(randomNumber(numeroAnterior, 1, 3)));
                golpe = now() + 3.0f;
            }
        }
        co_await engine::next_frame();
    }
    if (anim) {
        // Both flags and the turn speed must be undone before the chase, or the Animator would
        // stay in the stance.
        anim->set_bool("forzarIdle", false);
        anim->set_bool(atacar, false);
    }
    velocidadTurn = refVelocidadTurn;
    go("Perseguir");
}

engine::Routine Enemigo::Buscar() {
    Ref<Enemigo> self(this);
    engine::log::debug("Buscar");
    PuertaReferencia(Puerta, PuertaObj);
    change_look(lastPositionTarget.get());
    stop_manos();
    velocidadTransicionMove = refVelocidadTransicionMove;
    // Set before `refObjetivo` is copied, so a door detour returns to the search point and not to
    // the player.
    objetivo = lastPositionTarget;
    agent_stopped(false);
    set_agent(1.7f, 0.73f);
    refObjetivo = objetivo;
    PuertaReferencia(Puerta, PuertaObj);
    for (;;) {
        if (!self) co_return;
        walk();
        const bool ve = canSeeTarget();
        doors(false, ve);
        if (ve && !haciendo) {
            go("Perseguir");
            co_return;
        }
        const bool fin = !haciendo && reached() && passable();
        co_await engine::next_frame();
        if (!self) co_return;
        if (fin) break;
    }
    // Rest where the search ended, then walk to any waypoint.
    if (!wayPoint.empty()) target_waypoint(engine::Random::range(0, static_cast<int>(wayPoint.size())));
    change_look(look_child());
    go("Reposar");
}

}  // namespace game
