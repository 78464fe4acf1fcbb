/*
 * Moves the player and turns the view on behalf of scripted actions. Parametros stores a marker,
 * speeds and angles; an Ajustar call then passes begin_start and starts two routines side by side,
 * Mirar holding the camera angles until `mirar` falls and Caminar stepping the controller toward
 * the marker until `listo` rises. The follow routines skip the controller's walk and place the
 * player from a marker the caller moves, until `seguir` falls. They share `t` with the curve
 * chain, so one of them may run at a time.
 */
#include "player/positioning.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"

namespace game {

using namespace engine;

namespace {

// A missing controller and a missing camera both come back as null, so callers need a single test.
cam* camera_of(controlador* c) { return c ? c->camara.get() : nullptr; }

}  // namespace

void PosicionarEstatico::awake() { bind(); }

// Without a player the cached references stay as they are. begin_start calls this again while
// `control` is empty.
void PosicionarEstatico::bind() {
    if (!jugador) return;
    control = Ref<controlador>(jugador->get_component<controlador>());
    step = Ref<stepFoot>(jugador->get_component<stepFoot>());
}

controlador* PosicionarEstatico::ctl() const { return control.get(); }

// A path follower in the horizontal plane hands its point to the physics step.
void PosicionarEstatico::fixed_update() {
    if (posicionar && jugador) jugador->transform().set_position(posRef);
}

// Mirar gets its angles and speed as copies when it starts, but Caminar reads `pos` and
// `velocidadPos` every frame. A call during a walk therefore redirects the walk at once and leaves
// the view alone.
void PosicionarEstatico::Parametros(Object* targetPos, float velPos, Vec3 angulos, float velMirar) {
    pos = Ref<Object>(targetPos);
    velocidadPos = velPos;
    angulo = angulos;
    velocidadMirar = velMirar;
}

bool PosicionarEstatico::begin_start() {
    // A player given after creation (objects built in code) is looked up now.
    if (!control) bind();
    controlador* c = ctl();
    if (!c) {
        log::error("PosicionarEstatico on \"{}\": no controlador on jugador", name());
        return false;
    }
    // Cleared before the routines start, so a caller that polls `listo` right after the call
    // cannot mistake the previous walk's result for this one.
    listo = false;
    if (c->animador) c->animador->set_bool("forceIdle", true);
    c->haciendo = true;
    return true;
}

void PosicionarEstatico::AjustarPosicion() {
    if (!begin_start()) return;
    // The end of the walk does not unlock the stick. The caller gives it back, as Empujar::Push
    // does.
    if (ctl()->joy) ctl()->joy->Lock();
    start_routine(Mirar(angulo, velocidadMirar), "Mirar");
    start_routine(Caminar(Walk::plain, false), "Caminar");
}

void PosicionarEstatico::AjustarPosicionConstante() {
    if (!begin_start()) return;
    if (ctl()->joy) ctl()->joy->Lock();
    start_routine(Mirar(angulo, velocidadMirar), "Mirar");
    // The hold lasts until the caller sets `forzar`: a caller that is stopped first never will, so a
    // start from a routine holds the player as that routine's owner's own routine, and ends with it.
    Behaviour* caller = world().routines().current_owner();
    // With no calling routine, or one of this object's own, the walk stays here. Mirar runs on the
    // service in either case, and the walk's release guard ends it by clearing `mirar`.
    Behaviour& runner = caller && caller != this ? *caller : *this;
    runner.start_routine(Caminar(Walk::constant, false), "Caminar");
}

void PosicionarEstatico::AjustarPosicionCompleta(bool forceBlockJoy, bool sinPisadas) {
    if (!begin_start()) return;
    controlador* c = ctl();
    if (c->Motor) c->Motor->noGravedad = true;
    if (c->joy) {
        // False actively unlocks, so a stick locked by an earlier action becomes free during this
        // walk.
        if (forceBlockJoy)
            c->joy->Lock();
        else
            c->joy->Unlock();
    }
    start_routine(Mirar(angulo, velocidadMirar), "Mirar");
    start_routine(Caminar(Walk::full, sinPisadas), "Caminar");
}

// Height counts only for the full walk. With the marker 0.5 straight above the player, a plain
// walk measures 0 and has arrived, while a full walk still has 0.5 to go.
float PosicionarEstatico::measure(Walk kind) const {
    if (!jugador || !pos) return 0.0f;
    Vec3 a = jugador->transform().position(), b = pos->transform().position();
    return kind == Walk::full ? vec::distance(a, b) : vec::horizontal_distance(a, b);
}

// Takes one controller step per frame. A plain or full walk ends on arrival, on `forzar`, on
// timeout or when a reference is lost; the constant walk ignores arrival and time, and keeps
// pulling the player back to the marker.
Routine PosicionarEstatico::Caminar(Walk kind, bool sinPisadas) {
    // The walk may run on another behaviour and outlive the service, so this reference is tested
    // after each wait before any member is touched.
    Ref<PosicionarEstatico> self(this);
    controlador* c = ctl();
    if (!c || !jugador || !pos) {
        log::error("PosicionarEstatico on \"{}\": a walk needs jugador, its controlador and a marker", name());
        // Raised on failure too, or a caller waiting for `listo` would wait forever.
        listo = true;
        co_return;
    }
    // Stopped from outside (its runner disabled or stopped): the player is let go.
    struct Release {
        Ref<PosicionarEstatico> service;
        bool ended = false;
        // Runs when the routine's frame is destroyed. It goes through its own reference because
        // the service may already be gone by then.
        ~Release() {
            PosicionarEstatico* s = service.get();
            if (ended || !s) return;
            log::info("PosicionarEstatico on \"{}\": the walk's caller stopped; the player is let go", s->name());
            if (controlador* e = s->ctl()) {
                e->forzarCaminar = false;
                e->CamCamina = false;
            }
            s->mirar = false;
            s->listo = true;
        }
    } release{self};
    const float timeout = kind == Walk::full ? full_timeout : plain_timeout;
    // Footsteps and the walk animation stop short of the marker, each at its own distance. At 1.2
    // away a full walk is already silent but still animated; a plain walk keeps both until 0.2.
    const float step_threshold = kind == Walk::full ? 2.0f : 0.2f;
    const float blend_cut = kind == Walk::full ? 0.5f : 0.2f;
    const bool steps_on = !(kind == Walk::full && sinPisadas);

    // Both leftovers must go before the loop: a `c->t` above 1 would end a plain or full walk
    // after one step, and the `forzar` that a timed-out walk leaves set would end this one before
    // its first.
    c->t = 0.0f;
    forzar = false;
    tiempo = Time::time() + timeout;
    c->forzarCaminar = true;
    c->restaurarRotacion = true;
    if (kind != Walk::full) c->CamCamina = true;
    // Measured ahead of the loop because the loop tests before it steps: a player already on the
    // marker takes no step.
    distancia = measure(kind);

    for (;;) {
        c = ctl();
        if (!c || !jugador || !pos) break;
        if (forzar || (kind != Walk::constant && distancia <= arrived)) break;

        float now = Time::time();
        // Arms one footstep per cadence: armed at 10.0 s, the next comes on the first frame past
        // 10.6 s. A step that is not played stays armed until the distance test lets it through.
        if (now > tiempoPisadas) {
            pisadas = true;
            tiempoPisadas = now + step_cadence;
        }
        if (steps_on && pisadas && distancia > step_threshold) {
            if (stepFoot* s = step.get()) s->step1();
            pisadas = false;
        }

        Transform& player = jugador->transform();
        direccion = pos->transform().position() - player.position();
        // The animator needs the direction in the player's own axes, not the world's. A marker
        // straight along the player's z axis gives z 1 and x 0, whichever way the player faces.
        jugadorDir = vec::normalized(player.inverse_transform_direction(direccion));

        if (kind == Walk::full)
            c->OnPosComplete(pos.get(), velocidadPos);
        else
            c->OnPos(pos.get(), velocidadPos);
        // Measured again after the step, so the checks below and the arrival test of the next pass
        // use the new distance.
        distancia = measure(kind);

        if (distancia < blend_cut) {
            c->forzarCaminar = false;
        } else if (Animator* a = c->animador.get()) {
            a->set_float(c->parametro, 1.0f, 0.05f, Time::delta());
            a->set_float(c->vertical, jugadorDir.z);
            a->set_float(c->horizontal, jugadorDir.x);
        }

        if (kind == Walk::constant) {
            // The constant walk reports here and carries on; `listo` then means the player is
            // being held, not that the routine is over.
            if (distancia < held) {
                c->CamCamina = false;
                listo = true;
            }
        } else if (c->t > 1.0f || Time::time() > tiempo) {
            // A walk that cannot arrive still ends. Begun at 20 s, a plain one gives up after 23 s
            // and a full one after 23.5 s. `listo` rises just as on arrival, so it does not prove
            // that the marker was reached.
            c->forzarCaminar = false;
            forzar = true;
            break;
        }
        co_await next_frame();
        if (!self) co_return;
    }
    // Disarms the guard. On a normal end `mirar` must stay set, because the view is held past the
    // walk until the caller clears it.
    release.ended = true;
    if (controlador* e = ctl()) e->CamCamina = false;
    listo = true;
}

// `reset4` outlasts Mirar and MirarHacia, which do not clear it; the caller does. SeguirCamino and
// SeguirCaminoXZ clear it themselves.
void PosicionarEstatico::camera_hold(float vel) {
    if (cam* k = camera_of(ctl())) {
        k->timeResetAngle(vel);
        k->RestaurarAngulo();
        k->reset4 = true;
    }
}

Routine PosicionarEstatico::Mirar(Vec3 ang, float vel) {
    Ref<PosicionarEstatico> self(this);
    mirar = true;
    mirar1 = false;
    camera_hold(vel);
    // `mirar` alone cannot tell two holds apart, since the newer one sets it again. If this hold
    // took number 4 and another takes 5, this one sees the mismatch on its next pass and quits.
    const unsigned mine = ++hold_;
    while (self && mirar && hold_ == mine) {
        if (cam* k = camera_of(ctl())) k->GetAngles(ang.x, ang.y);
        co_await next_frame();
    }
}

// Turns `camSec` toward the object and passes the resulting pitch and yaw to the player's camera,
// so a moving object is tracked. While either object is missing it sends nothing but keeps waiting
// for `mirar1` to fall.
Routine PosicionarEstatico::MirarHacia(float vel, Ref<Object> objToLook) {
    Ref<PosicionarEstatico> self(this);
    mirar = false;
    mirar1 = true;
    camera_hold(vel);
    const unsigned mine = ++hold_;
    while (self && mirar1 && hold_ == mine) {
        if (camSec && objToLook) {
            camSec->transform().look_at(objToLook->transform());
            Vec3 e = camSec->transform().euler_angles();
            if (cam* k = camera_of(ctl())) k->GetAngles(e.x, e.y);
        }
        co_await next_frame();
    }
}

Routine PosicionarEstatico::SeguirCamino(Ref<Object> path, float vel) {
    Ref<PosicionarEstatico> self(this);
    t = 0.0f;
    camera_hold(vel);
    seguir = true;
    velocidad = vel;
    while (self && seguir) {
        if (jugador && path) {
            Transform& p = jugador->transform();
            Vec3 marker = path->transform().position();
            // Blends from where the player is now, not from where it began, so the gap closes
            // faster and faster: 4 units away at t 0.25, this frame leaves 3. From t 1 on the
            // player sits exactly on the marker and moves with it.
            p.set_position(p.position() + (marker - p.position()) * mathf::clamp01(t));
            Vec3 e = path->transform().euler_angles();
            if (cam* k = camera_of(ctl())) k->GetAngles(e.x, e.y);
        }
        // Read from the field, so a caller can change the pace midway. At 0.5 the player is fully
        // seated after 2 seconds.
        t += velocidad * Time::delta();
        co_await next_frame();
    }
    if (!self) co_return;
    t = 0.0f;
    if (cam* k = camera_of(ctl())) k->reset4 = false;
}

Routine PosicionarEstatico::SeguirCaminoXZ(Ref<Object> path, float vel) {
    Ref<PosicionarEstatico> self(this);
    // However this routine ends (its caller stopped or gone too), the physics step lets go.
    struct Release {
        Ref<PosicionarEstatico> service;
        ~Release() {
            if (PosicionarEstatico* s = service.get()) s->posicionar = false;
        }
    } release{self};

    t = 0.0f;
    camera_hold(vel);
    seguir = true;
    velocidad = vel;
    posicionar = true;
    // Seeds the point with the player's own place. With no path the loop never writes `posRef`,
    // and the physics step would otherwise carry the player to an old point.
    if (jugador) posRef = jugador->transform().position();
    while (self && seguir) {
        if (jugador && path) {
            Vec3 p = jugador->transform().position(), m = path->transform().position();
            float k = mathf::clamp01(t);
            // Height stays the player's own: from (0, 1, 0) toward (4, 3, 8) at k 0.5 the point is
            // (2, 1, 4).
            posRef = Vec3(p.x + (m.x - p.x) * k, p.y, p.z + (m.z - p.z) * k);
            Vec3 e = path->transform().euler_angles();
            if (cam* c = camera_of(ctl())) c->GetAngles(e.x, e.y);
        }
        t += velocidad * Time::delta();
        co_await next_frame();
    }
    if (!self) co_return;
    posicionar = false;
    t = 0.0f;
    if (cam* k = camera_of(ctl())) k->reset4 = false;
}

// Turns the player's own transform and leaves the camera alone, unlike the other two followers.
// `completo` takes over the marker's whole rotation; otherwise only yaw follows, and pitch and
// roll stay the player's.
Routine PosicionarEstatico::SeguirCaminoAuto(Ref<Object> path, float vel, bool completo) {
    Ref<PosicionarEstatico> self(this);
    seguir = true;
    velocidad = vel;
    t = 0.0f;
    while (self && seguir) {
        if (jugador && path) {
            Transform& p = jugador->transform();
            Transform& m = path->transform();
            float k = mathf::clamp01(t);
            p.set_position(p.position() + (m.position() - p.position()) * k);
            if (completo) {
                p.set_rotation(quat::slerp(p.rotation(), m.rotation(), k));
            } else {
                // Plain interpolation of the two yaws as read (0..360), so it may turn the long way.
                Vec3 e = jugador_euler_.of(p.rotation());
                // From 350 to 10 degrees at k 0.5 this gives 180.
                e.y = mathf::lerp(e.y, camino_euler_.of(m.rotation()).y, k);
                p.set_euler_angles(e);
            }
        }
        t += velocidad * Time::delta();
        co_await next_frame();
    }
    if (!self) co_return;
    t = 0.0f;
}

// The weights sum to 1 for every u. At 0 the result is p0, at 1 it is p5, and the four points
// between only pull on the curve.
Vec3 PosicionarEstatico::bezier(float u) const {
    float v = 1.0f - u;
    return p0 * (v * v * v * v * v) + p1 * (5.0f * u * v * v * v * v) + p2 * (10.0f * u * u * v * v * v) +
           p3 * (10.0f * u * u * u * v * v) + p4 * (5.0f * u * u * u * u * v) + p5 * (u * u * u * u * u);
}

// Each curve takes 1 / `vel` seconds whatever its length, so 0.5 means 2 seconds. `listoCurvas`
// rises at the end even if the list was empty or every curve was skipped.
Routine PosicionarEstatico::UsarCurvas(std::vector<Ref<Object>> curvas, float vel) {
    Ref<PosicionarEstatico> self(this);
    listoCurvas = false;
    t = 0.0f;
    for (const Ref<Object>& curva : curvas) {
        if (!curva || curva->transform().child_count() < 6) {
            log::warn("PosicionarEstatico on \"{}\": a curve needs six control points; skipped", name());
            continue;
        }
        Transform& ct = curva->transform();
        Vec3* points[] = {&p0, &p1, &p2, &p3, &p4, &p5};
        // Copies the first six children once per curve, so moving them later does not bend a curve
        // already under way.
        for (int i = 0; i < 6; ++i) *points[i] = ct.child(i)->position();
        while (t < 1.0f) {
            t += vel * Time::delta();
            objPos = bezier(t);
            if (jugador) jugador->transform().set_position(objPos);
            co_await next_frame();
            if (!self) co_return;
        }
        // Without this the next curve would find `t` at 1 or more and be passed over.
        t = 0.0f;
        co_await next_frame();
        if (!self) co_return;
    }
    listoCurvas = true;
}

ENGINE_COMPONENT(PosicionarEstatico, engine::Behaviour, [](auto& t) {
    using P = PosicionarEstatico;
    // The two starts registered below take no arguments and work from whatever these fields hold,
    // so they can run without Parametros.
    t.field("jugador", &P::jugador)
        .field("camSec", &P::camSec)
        .field("angulo", &P::angulo)
        .field("velocidadMirar", &P::velocidadMirar)
        .field("pos", &P::pos)
        .field("velocidadPos", &P::velocidadPos)
        .field("tiempoPisadas", &P::tiempoPisadas)
        .field("pisadas", &P::pisadas)
        .field("control", &P::control)
        .field("step", &P::step)
        .field("listo", &P::listo)
        .field("listoCurvas", &P::listoCurvas)
        .field("mirar", &P::mirar)
        .field("mirar1", &P::mirar1)
        .field("distancia", &P::distancia)
        .field("forzar", &P::forzar)
        .field("tiempo", &P::tiempo)
        .field("jugadorDir", &P::jugadorDir)
        .field("direccion", &P::direccion)
        .field("seguir", &P::seguir)
        .field("velocidad", &P::velocidad)
        .field("t", &P::t)
        .field("objPos", &P::objPos)
        .field("p0", &P::p0)
        .field("p1", &P::p1)
        .field("p2", &P::p2)
        .field("p3", &P::p3)
        .field("p4", &P::p4)
        .field("p5", &P::p5)
        .field("posicionar", &P::posicionar)
        .field("posRef", &P::posRef)
        .method("AjustarPosicion", &P::AjustarPosicion)
        .method("AjustarPosicionConstante", &P::AjustarPosicionConstante);
});

}  // namespace game
