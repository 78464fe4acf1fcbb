/*
 * Fades a look-at rig in by ramping its weights, and runs a scripted look that points the player's
 * camera at an object before handing the controls back. Ejecutar1 waits, takes over, then starts
 * Seguir and Terminar side by side. Those two share `mirar`: Terminar clears it to end the
 * per-frame aiming half a second before the controls return. A routine holds a Ref to its own
 * component and tests it after a wait, so it stops if the component was destroyed meanwhile.
 */
#include "enemies/look_at.h"

#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"

namespace game {

using engine::Object;
using engine::Ref;

void IkLookAtControl::awake() { ikLook = Ref<engine::LookAtIK>(get_component<engine::LookAtIK>()); }

void IkLookAtControl::HandleMirarHacia(float velocidad) { start_routine("MirarHacia", engine::Value(velocidad)); }

engine::Routine IkLookAtControl::MirarHacia(float velocidad) {
    Ref<IkLookAtControl> self(this);
    float t = 0.0f;
    // velocidad is the share of the fade done per second, so it must be above zero for the loop to
    // end. Weights are written before t advances: at velocidad 2 with 0.125 s frames the head gets
    // 0, 0.25, 0.5 and 0.75, the body half of that.
    while (self && t < 1.0f) {
        if (ikLook) {
            ikLook->body_weight = 0.5f * t;
            ikLook->head_weight = t;
            ikLook->eyes_weight = t;
        }
        t += velocidad * engine::Time::delta();
        co_await engine::next_frame();
    }
}

namespace {
// An unset player and a player without the component both come out as null, so callers need one
// check.
controlador* control_of(const Ref<Object>& j) { return j ? j->get_component<controlador>() : nullptr; }
}  // namespace

// Measures the direction from secondCam, then passes pitch and yaw to the player's camera; roll is
// dropped. With either object gone, the last angles stay.
void PlayerLookAt::aim() {
    Object* s = secondCam.get();
    Object* t = targetToLook.get();
    if (!s || !t) return;
    s->transform().look_at(t->transform());
    const engine::Vec3 e = s->transform().euler_angles();
    if (cam* k = control_of(jugador) ? control_of(jugador)->camara.get() : nullptr) k->GetAngles(e.x, e.y);
}

// The raw pointer becomes a Ref here because the routine keeps it across the initial wait.
void PlayerLookAt::Ejecutar(Object* target) { start_routine(Ejecutar1(Ref<Object>(target)), "Ejecutar"); }

engine::Routine PlayerLookAt::Ejecutar1(Ref<Object> target) {
    Ref<PlayerLookAt> self(this);
    co_await engine::wait_seconds(tiempo);
    if (!self) co_return;
    targetToLook = target;
    controlador* c = control_of(jugador);
    // What is taken from here on (forceToStand, haciendo, reset4, the joystick lock) is released
    // in Terminar, so an addition here needs its counterpart there.
    if (GuiBotones* b = c ? c->boton.get() : nullptr) b->forceToStand = true;
    if (c) c->haciendo = true;
    aim();
    if (cam* k = c ? c->camara.get() : nullptr) {
        k->timeResetAngle(velocidad);
        k->reset4 = true;
    }
    if (myJoystick* j = c ? c->joy.get() : nullptr) j->Lock();
    start_routine(Seguir(), "Seguir");
    start_routine(Terminar(), "Terminar");
    // The delay serves a single run; the next one starts without it unless Tiempo is called again.
    tiempo = 0.0f;
}

engine::Routine PlayerLookAt::Seguir() {
    Ref<PlayerLookAt> self(this);
    while (self && mirar) {
        aim();
        co_await engine::next_frame();
    }
}

engine::Routine PlayerLookAt::Terminar() {
    Ref<PlayerLookAt> self(this);
    if (Object* m = mensaje.get()) m->set_active(true);
    co_await engine::wait_seconds(tiempoMirar);
    if (!self) co_return;
    // Seguir ends at its next frame. With tiempoMirar at 3, the target is tracked for 3 s and the
    // controls come back at 3.5 s.
    mirar = false;
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    // Looked up again because the player may have gone during the waits.
    controlador* c = control_of(jugador);
    if (cam* k = c ? c->camara.get() : nullptr) k->reset4 = false;
    if (c) c->haciendo = false;
    if (GuiBotones* b = c ? c->boton.get() : nullptr) b->forceToStand = false;
    if (myJoystick* j = c ? c->joy.get() : nullptr) j->Unlock();
}

// HandleMirarHacia starts its routine by this string, so the two names must match.
ENGINE_COMPONENT(IkLookAtControl, engine::Behaviour, [](auto& t) {
    t.field("ikLook", &IkLookAtControl::ikLook)
        .method("HandleMirarHacia", &IkLookAtControl::HandleMirarHacia)
        .routine("MirarHacia", &IkLookAtControl::MirarHacia);
});

ENGINE_COMPONENT(PlayerLookAt, engine::Behaviour, [](auto& t) {
    using P = PlayerLookAt;
    t.field("jugador", &P::jugador)
        .field("secondCam", &P::secondCam)
        .field("targetToLook", &P::targetToLook)
        .field("mensaje", &P::mensaje)
        .field("tiempoMirar", &P::tiempoMirar)
        .field("mirar", &P::mirar)
        .field("tiempo", &P::tiempo)
        .field("velocidad", &P::velocidad)
        .method("Ejecutar", &P::Ejecutar)
        .method("Tiempo", &P::Tiempo)
        .method("Velocidad", &P::Velocidad)
        .method("Parametro", &P::Parametro);
});

}  // namespace game
