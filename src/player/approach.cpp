/*
 * Moves things onto markers: the player by a scripted walk, objects by a glide, and others by a
 * direct copy of position or rotation. For the walk and the glide, Parametros must come first,
 * then the routine is started and its end is read from listo. The walk splits into two routines,
 * one moving the body and one aiming the camera, joined by the mirar flag. The placement scripts
 * after them need no such order and skip their work when a reference is empty.
 */
#include "player/approach.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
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

// Degrees read in 0..360 as a signed angle, negative looking up.
float signed_pitch(float degrees) { return mathf::delta_angle(0.0f, degrees); }

}  // namespace

// ---- Posicionar --------------------------------------------------------------------------------

void Posicionar::awake() { bind(); }

// Fetches the player's components once. AjustarPosicion calls it again if control is still empty,
// so jugador may be assigned after awake.
void Posicionar::bind() {
    if (!jugador) return;
    control = Ref<controlador>(jugador->get_component<controlador>());
    step = Ref<stepFoot>(jugador->get_component<stepFoot>());
    Motor = Ref<motor>(jugador->get_component<motor>());
}

// Stores the request without starting anything. rango is how far from targetPos the player should
// stop, measured on the ground.
void Posicionar::Parametros(Object* targetPos, Object* objTargetLook, float rango, float velocidad,
                            float velocidadWatch) {
    pos = Ref<Object>(targetPos);
    objToLook = Ref<Object>(objTargetLook);
    limite = rango;
    velocidadPos = velocidad;
    velocidadMirar = velocidadWatch;
}

// Ends an approach for both listeners: listo releases the poller and clearing mirar ends the loop
// in Mirar. It does not stop a walk under way in FueraDelLimite.
void Posicionar::DentroDelLimite() {
    listo = true;
    mirar = false;
}

// Any of the three forward probes counts. Without a motor the answer is false, so the walk goes on
// unchecked.
bool Posicionar::wall_ahead() const {
    motor* m = Motor.get();
    return m && (m->adelante || m->derechaDelante || m->izquierdaDelante);
}

Routine Posicionar::AjustarPosicion() {
    Ref<Posicionar> self(this);
    if (!jugador || !pos) {
        log::error("Posicionar on \"{}\": an approach needs jugador and pos", name());
        // A failed approach also reports listo, otherwise a caller polling it would wait forever.
        DentroDelLimite();
        co_return;
    }
    if (!control) bind();
    listo = false;
    Vec3 player = jugador->transform().position();
    Vec3 goal = pos->transform().position();
    // Length of the walk: with the marker 5 away and limite 1, it is 4 and the stand point lies 1
    // short of the marker. A player already inside the limit gets a negative length, but the reach
    // test further down then skips the walk.
    distancia = vec::horizontal_distance(player, goal) - limite;
    // Only x and z of the stand point are used, so a marker above or below the player puts it a
    // little farther than `limite` from the marker.
    coordenadas = player + vec::normalized(goal - player) * distancia;
    // The walk interpolates from this fixed start, not from the current position.
    copyPosJugador = player;
    co_await next_frame();
    if (!self || !jugador || !pos) co_return;

    // Measured again after the wait, this time to the marker itself, to be compared with limite.
    // With limite 1, anything up to 1.03 counts as in reach.
    distancia = vec::horizontal_distance(jugador->transform().position(), pos->transform().position());
    if (controlador* c = control.get()) {
        // This class sets haciendo, forceIdle and the joystick lock but does not release them;
        // that is left to the code that asked for the approach.
        c->haciendo = true;
        if (c->animador) c->animador->set_bool("forceIdle", true);
    }
    if (joy) joy->Lock();
    if (camSec && objToLook) {
        camSec->transform().look_at(objToLook->transform());
        Vec3 e = camSec->transform().euler_angles();
        if (camara) camara->GetAngles(e.x, e.y);
    }
    if (camara) camara->reset4 = true;
    start_routine(Mirar(false), "Mirar");
    if (distancia <= limite + slack) {
        DentroDelLimite();
    } else {
        // The first footstep sounds 0.6 seconds into the walk, not on its first frame.
        tiempoPisadas = Time::time() + 0.6f;
        start_routine(FueraDelLimite(), "FueraDelLimite");
    }
}

Routine Posicionar::FueraDelLimite() {
    Ref<Posicionar> self(this);
    t = 0.0f;
    if (controlador* c = control.get()) {
        c->CamCamina = true;
        c->forzarCaminar = true;
        c->restaurarRotacion = true;
    }
    for (;;) {
        // A wall ends the walk short of the stand point. The code after the loop still sets listo,
        // so listo means finished, not arrived.
        if (!jugador || wall_ahead()) break;

        float now = Time::time();
        // One step every 0.6 seconds, silenced for the last 0.2 units. distancia still holds the
        // previous frame's value here.
        if (now > tiempoPisadas && distancia > 0.2f) {
            pisadas = true;
            tiempoPisadas = now + 0.6f;
        }
        if (pisadas) {
            if (stepFoot* s = step.get()) s->step1();
            pisadas = false;
        }

        Transform& player = jugador->transform();
        direccion = coordenadas - player.position();
        // Turned into the player's own axes, so the animator gets z as forward and x as sideways
        // whatever way the body faces.
        jugadorDir = vec::normalized(player.inverse_transform_direction(direccion));
        distancia = vec::horizontal_distance(player.position(), coordenadas);
        // Written as a negated comparison so that a NaN distance also ends the walk instead of
        // looping.
        if (!(distancia > stand)) {
            if (controlador* c = control.get()) c->forzarCaminar = false;
            break;
        }

        float s = mathf::smooth_step(0.0f, 1.0f, t);
        Vec3 p = player.position();
        // Only x and z are set; the height stays with whatever else moves the player.
        p.x = copyPosJugador.x + (coordenadas.x - copyPosJugador.x) * s;
        p.z = copyPosJugador.z + (coordenadas.z - copyPosJugador.z) * s;
        player.set_position(p);
        // The fraction grows faster as less is left; a walk that has arrived takes the rest at once.
        float left = vec::horizontal_distance(p, coordenadas);
        // With speed 1 and a frame of 0.02 seconds, t grows by 0.01 when 2 units are left and by
        // 0.04 when 0.5 are left. The threshold avoids dividing by almost zero.
        t += left > 1e-4f ? velocidadPos * Time::delta() / left : 1.0f;
        if (controlador* c = control.get())
            if (Animator* a = c->animador.get()) {
                a->set_float(c->parametro, 0.8f, 0.1f, Time::delta());
                a->set_float(c->vertical, jugadorDir.z);
                a->set_float(c->horizontal, jugadorDir.x);
            }
        co_await next_frame();
        // jugador is tested at the top of the loop, so self is enough here.
        if (!self) co_return;
    }
    if (controlador* c = control.get()) {
        c->CamCamina = false;
        c->restaurarRotacion = false;
    }
    DentroDelLimite();
}

// Re-aims each frame, because both the player and the target may move. With lookY true the yaw
// comes from the player's body, and the target decides the pitch alone.
Routine Posicionar::Mirar(bool lookY) {
    Ref<Posicionar> self(this);
    mirar = true;
    if (camara) camara->timeResetAngle(velocidadMirar);
    // Runs until DentroDelLimite clears mirar. If the target disappears, the loop idles without
    // turning the camera.
    while (self && mirar) {
        if (camSec && objToLook) {
            Transform& aim = camSec->transform();
            aim.look_at(objToLook->transform());
            Vec3 e = aim.euler_angles();
            // The angle must be signed before clamping: 350 becomes -10 and passes, 300 becomes
            // -60 and is held at -44. Unsigned, 350 would be cut to 74 and the view would drop.
            float pitch = mathf::clamp(signed_pitch(e.x), -pitch_up, pitch_down);
            float yaw = lookY && jugador ? jugador->transform().euler_angles().y : e.y;
            aim.set_euler_angles(Vec3(pitch, yaw, e.z));
            if (camara) camara->GetAngles(pitch, yaw);
        }
        co_await next_frame();
    }
}

ENGINE_COMPONENT(Posicionar, engine::Behaviour, [](auto& t) {
    using P = Posicionar;
    // Working values such as t and coordenadas are bound too, but each approach overwrites them.
    // DentroDelLimite is bound so an event can end the look.
    t.field("jugador", &P::jugador)
        .field("camSec", &P::camSec)
        .field("camara", &P::camara)
        .field("joy", &P::joy)
        .field("objToLook", &P::objToLook)
        .field("pos", &P::pos)
        .field("tiempoPisadas", &P::tiempoPisadas)
        .field("pisadas", &P::pisadas)
        .field("control", &P::control)
        .field("step", &P::step)
        .field("Motor", &P::Motor)
        .field("listo", &P::listo)
        .field("mirar", &P::mirar)
        .field("distancia", &P::distancia)
        .field("direccion", &P::direccion)
        .field("jugadorDir", &P::jugadorDir)
        .field("velocidadPos", &P::velocidadPos)
        .field("velocidadMirar", &P::velocidadMirar)
        .field("limite", &P::limite)
        .field("coordenadas", &P::coordenadas)
        .field("t", &P::t)
        .field("copyPosJugador", &P::copyPosJugador)
        .method("DentroDelLimite", &P::DentroDelLimite);
});

// ---- PosicionarObjeto --------------------------------------------------------------------------

void PosicionarObjeto::Parametros(Object* Obj, Object* TargetObj, float vel) {
    // Replaces the pair at once, so a glide still running continues with the new object and
    // marker.
    obj = Ref<Object>(Obj);
    targetObj = Ref<Object>(TargetObj);
    velocidad = vel;
}

void PosicionarObjeto::paso(float k, bool move) {
    if (!obj || !targetObj) return;
    Transform& o = obj->transform();
    const Transform& m = targetObj->transform();
    k = mathf::clamp01(k);
    // At the full fraction the object sits exactly on the marker, even while the marker moves.
    if (k >= 1.0f) {
        if (move) o.set_position(m.position());
        o.set_rotation(m.rotation());
        return;
    }
    // k is a share of the distance left, not of the whole path: after steps of 0.25 and 0.5, 0.75
    // and then 0.375 of the start distance remain. The object therefore arrives sooner than k
    // suggests.
    if (move) o.set_position(o.position() + (m.position() - o.position()) * k);
    o.set_rotation(quat::lerp(o.rotation(), m.rotation(), k));
}

Routine PosicionarObjeto::Posicionar() { return acercar(true); }

// Turns the object to match the marker and leaves its position alone.
Routine PosicionarObjeto::AjustarRotacion() { return acercar(false); }

// Setting detener from outside also ends the loop, and listo is set then too, so it does not prove
// arrival.
Routine PosicionarObjeto::acercar(bool move) {
    Ref<PosicionarObjeto> self(this);
    detener = false;
    listo = false;
    t = 0.0f;
    while (!detener) {
        paso(t, move);
        t += velocidad * Time::delta();
        // With speed 1 and frames of 0.25 seconds, t is 0, 0.25, 0.5, 0.75 and 1. The value 1 is
        // still applied and snaps onto the marker; 1.25 ends the loop.
        if (t > 1.0f) {
            detener = true;
            break;
        }
        co_await next_frame();
        if (!self) co_return;
    }
    listo = true;
}

// Holds the object on the marker: t stops at 1, where paso snaps exactly, and the loop lasts until
// detener is set. It leaves listo untouched, so do not poll that here.
Routine PosicionarObjeto::PosicionarConstante() {
    Ref<PosicionarObjeto> self(this);
    detener = false;
    t = 0.0f;
    while (!detener) {
        paso(t, true);
        t = std::min(t + velocidad * Time::delta(), 1.0f);
        co_await next_frame();
        if (!self) co_return;
    }
}

ENGINE_COMPONENT(PosicionarObjeto, engine::Behaviour, [](auto& t) {
    t.field("targetObj", &PosicionarObjeto::targetObj)
        .field("obj", &PosicionarObjeto::obj)
        .field("velocidad", &PosicionarObjeto::velocidad)
        .field("listo", &PosicionarObjeto::listo)
        .field("t", &PosicionarObjeto::t)
        .field("detener", &PosicionarObjeto::detener);
});

// ---- PosRot, RotAndPos, PocisionarXYZ ----------------------------------------------------------

void PosRot::Pos(Object* target) {
    if (target) transform().set_position(target->transform().position());
}

void PosRot::Rot(Object* target) {
    if (target) transform().set_rotation(target->transform().rotation());
}

void PosRot::handleDestruir(float tiempo) { start_routine(Destruir(tiempo), "Destruir"); }

// A delay of zero or less skips the wait and destroys the object as soon as the routine runs.
Routine PosRot::Destruir(float tiempo) {
    float end = Time::time() + tiempo;
    while (Time::time() < end) co_await next_frame();
    world().destroy(object());
}

ENGINE_COMPONENT(PosRot, engine::Behaviour, [](auto& t) {
    t.method("Pos", &PosRot::Pos)
        .method("Rot", &PosRot::Rot)
        .method("handleDestruir", &PosRot::handleDestruir)
        .routine("Destruir", &PosRot::Destruir);
});

// pos and rot are switches here, not values; with both off the object is left alone.
void RotAndPos::late_update() {
    if (!thisObj || !target) return;
    if (pos) thisObj->transform().set_position(target->transform().position());
    if (rot) thisObj->transform().set_rotation(target->transform().rotation());
}

ENGINE_COMPONENT(RotAndPos, engine::Behaviour, [](auto& t) {
    t.field("pos", &RotAndPos::pos)
        .field("rot", &RotAndPos::rot)
        .field("target", &RotAndPos::target)
        .field("thisObj", &RotAndPos::thisObj);
});

void PocisionarXYZ::late_update() {
    if (!thisObj || !target) return;
    // Reloaded every frame so that unchosen axes keep their current value: an object at (1, 2, 3)
    // following (7, 8, 9) on y alone goes to (1, 8, 3).
    pos = thisObj->transform().position();
    Vec3 m = target->transform().position();
    if (x) pos.x = m.x;
    if (y) pos.y = m.y;
    if (z) pos.z = m.z;
    thisObj->transform().set_position(pos);
}

ENGINE_COMPONENT(PocisionarXYZ, engine::Behaviour, [](auto& t) {
    t.field("target", &PocisionarXYZ::target)
        .field("thisObj", &PocisionarXYZ::thisObj)
        .field("pos", &PocisionarXYZ::pos)
        .field("x", &PocisionarXYZ::x)
        .field("y", &PocisionarXYZ::y)
        .field("z", &PocisionarXYZ::z);
});

// ---- RandomPosition ----------------------------------------------------------------------------

void PosicionarRotar1::PosAndRot() const {
    // An empty list is ruled out first, since a draw from it would have no valid index.
    if (target.empty() || !thisObj) return;
    const Ref<Object>& spot = target[static_cast<std::size_t>(Random::range(0, static_cast<int>(target.size())))];
    // Drawing an empty entry leaves the object where it is; there is no second draw.
    if (!spot) return;
    thisObj->transform().set_position(spot->transform().position());
    if (useRotation) thisObj->transform().set_euler_angles(spot->transform().euler_angles());
    // The offset is along world y, so a tilted spot does not tip the icon sideways.
    if (icon) icon->transform().set_position(spot->transform().position() + Vec3(0.0f, upDistance, 0.0f));
}

ENGINE_RECORD(PosicionarRotar1, [](auto& t) {
    t.field("useRotation", &PosicionarRotar1::useRotation)
        .field("target", &PosicionarRotar1::target)
        .field("thisObj", &PosicionarRotar1::thisObj)
        .field("icon", &PosicionarRotar1::icon)
        .field("upDistance", &PosicionarRotar1::upDistance);
});

void RandomPosition::awake() {
    // Each record draws on its own, so two records that list the same spot can end up on it
    // together.
    for (const PosicionarRotar1& p : pos) p.PosAndRot();
    // Destroys this component, not its object, which stays in the level.
    world().destroy(*this);
}

ENGINE_COMPONENT(RandomPosition, engine::Behaviour, [](auto& t) { t.field("pos", &RandomPosition::pos); });

}  // namespace game
