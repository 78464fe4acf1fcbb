/*
 * Runs scripted frights as timed routines started by a trigger, a call or the player's bearing. In
 * `jumpscare`, entering the trigger starts Asustar, which readies the candle, buttons and player
 * position and then hands over to Accion for the apparition and clean-up, while Luz and Iluminar
 * brighten the scene alongside. `jumpScare`, which differs only in case, is a separate one-shot
 * fall. WindScare borrows a door's animator state and gives it back, demonManage switches a figure
 * by angle and distance, and DemonLook fades in a gaze. Routines recheck their own Ref after
 * waiting, since the component may be destroyed meanwhile.
 */
#include "enemies/scares.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "items/candle.h"
#include "items/door.h"
#include "player/approach.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/joystick.h"
#include "player/registry.h"
#include "shell/pause_menu.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// ---- jumpscare: the demon apparition

void jumpscare::fire(std::size_t k) {
    // Slots beyond the list are ignored. Asustar fires 2 at the start; Accion fires 0 for the
    // apparition and 1 at its end.
    if (k < evento.size()) evento[k].invoke();
}

void jumpscare::on_trigger_enter(engine::Collider& other) {
    // cantidad makes this a one-shot: later entries by the player do nothing.
    if (!other.object().compare_tag("Player") || cantidad != 0) return;
    libreria* l = Libreria.get();
    Object* j = l ? l->jugador.get() : nullptr;
    // Must be set before Asustar starts, as that routine and Accion both read it.
    control = Ref<controlador>(j ? j->get_component<controlador>() : nullptr);
    if (Object* d = demon.get()) {
        d->set_active(true);
        animDemon = Ref<engine::Animator>(d->get_component<engine::Animator>());
    }
    start_routine(Asustar(), "Asustar");
    if (VelaInventarioUpdate* v = l ? l->velaInventario.get() : nullptr) v->stopDuracion = true;
    start_routine("Luz");
    cantidad += 1;
}

engine::Routine jumpscare::Asustar() {
    Ref<jumpscare> self(this);
    libreria* l = Libreria.get();
    VelaInventarioUpdate* v = l ? l->velaInventario.get() : nullptr;
    // Only a candle with no spares and under 0.5 left is topped up: cantidad 0 with duracion 0.3
    // becomes 5, while cantidad 1 is left alone. This comes before the handleVelaBoton calls
    // below.
    if (v && v->cantidad <= 0 && v->duracion < 0.5f) {
        v->duracion = 5.0f;
        if (Object* b = v->velaBoton.get()) b->set_active(true);
    }
    fire(2);
    // Each button's own active flag is saved before hiding it, so Accion does not reveal one that
    // was already hidden.
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) {
            botonesBool[k] = b->active_self();
            b->set_active(false);
        }
    controlador* c = control.get();
    GuiBotones* bt = c ? c->boton.get() : nullptr;
    if (bt && bt->crouch) bt->forceToStand = true;
    // A free right hand gets handleVelaBoton at once. A busy hand without the candle on is
    // released first, and usabaMano postpones the call until the player is in position. A busy
    // hand with the candle on needs neither.
    if (c && !c->manoDerechaEnUso) {
        if (v) v->handleVelaBoton();
    } else if (c && !c->velaOn) {
        if (bt) bt->LiberarMano();
        usabaMano = true;
    }
    start_routine(Iluminar(), "Iluminar");
    Posicionar* p = l ? l->posicionarPick.get() : nullptr;
    if (p) {
        // Parameters go in before the routine starts. Accion is held back until `listo` turns
        // true; without a Posicionar it follows directly.
        p->Parametros(pos.get(), demon.get(), 0.6f, 0.7f, 0.1f);
        start_routine(p->AjustarPosicion(), "AjustarPosicion");
        while (self && !p->listo) co_await engine::next_frame();
        if (!self) co_return;
    }
    if (usabaMano) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
        if (v) v->handleVelaBoton();
        usabaMano = false;
    }
    start_routine(Accion(), "Accion");
}

// Counted from its start: joystick lock and event 0 at 0 s, the walk at 0.2 s, buttons, control
// Reset and event 1 at 4.2 s, and the listed objects destroyed at 5.7 s.
engine::Routine jumpscare::Accion() {
    Ref<jumpscare> self(this);
    controlador* c = control.get();
    if (myJoystick* j = c ? c->joy.get() : nullptr) j->Lock();
    libreria* l = Libreria.get();
    Posicionar* p = l ? l->posicionarPick.get() : nullptr;
    if (p) p->mirar = false;
    fire(0);
    if (p) {
        // Any running Mirar is stopped by name first, so two copies do not run together.
        p->stop_routine("Mirar");
        p->start_routine(p->Mirar(false), "Mirar");
    }
    co_await engine::wait_seconds(0.2f);
    if (!self) co_return;
    if (animDemon) animDemon->set_bool("walk", true);
    co_await engine::wait_seconds(4.0f);
    if (!self) co_return;
    for (std::size_t k = 0; k < botones.size() && k < botonesBool.size(); ++k)
        if (Object* b = botones[k].get()) b->set_active(botonesBool[k]);
    if (p) p->mirar = false;
    // Read again from the Ref because the player may have been destroyed during the 4.2 s of
    // waiting.
    if ((c = control.get())) c->Reset();
    fire(1);
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    for (const auto& o : objToDestroy)
        if (Object* x = o.get()) world().destroy(*x);
}

engine::Routine jumpscare::Luz() {
    Ref<jumpscare> self(this);
    // Grows the range by 2 a second, so from 0 it takes about 1.13 s. The clamp sits just above
    // the loop limit and caps the last step at 2.27; a light already at 2.26 or more is left
    // unchanged.
    while (self && luz && luz->range < 2.26f) {
        luz->range = engine::mathf::clamp(luz->range + 2.0f * engine::Time::delta(), 0.0f, 2.27f);
        co_await engine::next_frame();
    }
}

engine::Routine jumpscare::Iluminar() {
    Ref<jumpscare> self(this);
    // The starting colour is taken once, so the half-second blend runs between two fixed ends.
    const engine::Color from = engine::RenderSettings::ambient_light();
    float t = 0.0f;
    while (self && t < 1.0f) {
        engine::RenderSettings::set_ambient_light(from + (color - from) * t);
        t += 2.0f * engine::Time::delta();
        co_await engine::next_frame();
    }
    if (!self) co_return;
    libreria* l = Libreria.get();
    // Copies the light actually reached into the pause menu's colours, which may be one step short
    // of `color`.
    if (menuPausa* m = l ? l->MenuPausa.get() : nullptr)
        for (engine::Color& c : m->colorAmbiente) c = engine::RenderSettings::ambient_light();
}

// ---- jumpScare: the falling object

void jumpScare::Intermediario() {
    // Marked before the routine starts, so repeated calls cannot drop the object twice.
    if (cantidad != 0) return;
    cantidad = 1;
    start_routine(Caer(), "Caer");
}

engine::Routine jumpScare::Caer() {
    Ref<jumpScare> self(this);
    if (anim) anim->set_bool(caer, true);
    // Both clips play at posAudio when it is set, otherwise at this object.
    const Vec3 at = posAudio ? posAudio->transform().position() : transform().position();
    if (sonido) engine::play_clip_at_point(sonido, at, volume);
    if (sonido1) engine::play_clip_at_point(sonido1, at, volume1);
    co_await engine::wait_seconds(1.0f);
    if (!self) co_return;
    if (anim) anim->set_bool(caer, false);
    co_await engine::wait_seconds(0.7f);
    if (!self) co_return;
    if (stepFoot* s = step.get()) s->Asustado(1.0f);
    // Passes this component, where WindScare passes its whole object. It comes 1.7 s after the
    // fall began, once the footsteps have been told.
    world().destroy(*this);
}

// ---- WindScare: the door the wind shakes

void WindScare::awake() {
    Object* d = door.get();
    // Without a door both refs stay empty, and Ejecutar skips the door steps but keeps its timing.
    if (!d) return;
    // A door's animator may sit on its hinge above the leaf, and its command on the leaf below.
    engine::Animator* a = d->get_component<engine::Animator>();
    if (!a && d->transform().parent()) a = d->transform().parent()->object().get_component<engine::Animator>();
    animatorDoor = Ref<engine::Animator>(a);
    comandoPuerta = Ref<Door1>(d->get_component_in_children<Door1>());
}

// A short list or an empty slot is skipped. Slots 0 to 3 are switched on over the run; slot 4 is
// destroyed instead.
void WindScare::activate(std::size_t k) {
    if (Object* o = k < objToActive.size() ? objToActive[k].get() : nullptr) o->set_active(true);
}

void WindScare::HandleEjecutar(float t) {
    // Refused before tiempo is written, so the running delay stays intact. A second run could also
    // read the temporary state 5 and save it as the one to restore.
    if (running_count("Ejecutar") > 0) {
        engine::log::debug("WindScare \"{}\": the wind already blows; ignored", name());
        return;
    }
    tiempo = t;
    start_routine("Ejecutar");
}

// Counted from the end of the `tiempo` wait: slot 0 at 0 s, door state 5 and slot 2 at 2.5 s, door
// restored and slot 4 destroyed at 5 s, slot 1 at 6.5 s, slot 3 at 10.4 s, and this object
// destroyed at 14.4 s.
engine::Routine WindScare::Ejecutar() {
    Ref<WindScare> self(this);
    co_await engine::wait_seconds(tiempo);
    if (!self) co_return;
    if (Door1* d = comandoPuerta.get()) d->InteractuarOff();
    activate(0);
    // Kept so the door returns to the state it had; InteractuarOff comes before this read and
    // InteractuarOn after the restore.
    numero = animatorDoor ? animatorDoor->get_integer(estado) : 0;
    co_await engine::wait_seconds(2.5f);
    if (!self) co_return;
    if (animatorDoor) animatorDoor->set_integer(estado, 5);
    activate(2);
    co_await engine::wait_seconds(2.5f);
    if (!self) co_return;
    if (animatorDoor) animatorDoor->set_integer(estado, numero);
    if (Object* o = objToActive.size() > 4 ? objToActive[4].get() : nullptr) world().destroy(*o);
    if (Door1* d = comandoPuerta.get()) d->InteractuarOn();
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    activate(1);
    co_await engine::wait_seconds(3.9f);
    if (!self) co_return;
    activate(3);
    co_await engine::wait_seconds(4.0f);
    if (!self) co_return;
    world().destroy(object());
}

// ---- demonManage: the demon figure shown from afar

void demonManage::fire(std::size_t k) {
    if (k < eventos.size()) eventos[k].invoke();
}

// Gives the player's direction in this object's own frame, in degrees from 0 up to but not
// including 360: 0 ahead, 90 to the right. A player directly left gives -90, which becomes 270.
// Without a player it is 0.
float demonManage::bearing() const {
    if (!jugador) return 0.0f;
    const Vec3 d = transform().inverse_transform_direction(jugador->transform().position() - transform().position());
    float a = std::atan2(d.x, d.z) * engine::mathf::rad2deg;
    if (a < 0.0f) a += 360.0f;
    // Adding 360 to a tiny negative angle can round to exactly 360, which has to wrap to 0.
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

void demonManage::update() {
    // While set, event 0 fires every frame and the two flags below stay as they were.
    if (forceHide) {
        fire(0);
        return;
    }
    if (!jugador) return;
    const float a = bearing();
    const float dist = engine::vec::distance(transform().position(), jugador->transform().position());
    // The flags let each event fire once per crossing. Showing needs distance and angle, hiding
    // only the angle: with angulos 90 to 270 and distancia 20, a player at 180 degrees and 25 away
    // fires event 1, coming within 10 changes nothing, and reaching 280 degrees fires event 0.
    // angulos.x must be below angulos.y, so the range cannot span 0.
    if (dist > distancia && mostrarse && a > angulos.x && a < angulos.y) {
        fire(1);
        esconder = true;
        mostrarse = false;
    } else if (esconder && (a < angulos.x || a > angulos.y)) {
        fire(0);
        esconder = false;
        mostrarse = true;
    }
}

// ---- DemonLook

void DemonLook::awake() { ik = Ref<engine::LookAtIK>(get_component<engine::LookAtIK>()); }

void DemonLook::HandleLookAt(float velocidad) { start_routine("lookAt", engine::Value(velocidad)); }

engine::Routine DemonLook::lookAt(float velocidad) {
    Ref<DemonLook> self(this);
    float t = 0.0f;
    // The head follows t and the body half of it; the eye weight is left untouched. velocidad must
    // be above zero for the loop to finish.
    while (self && t < 1.0f) {
        if (ik) {
            ik->body_weight = 0.5f * t;
            ik->head_weight = t;
        }
        t += velocidad * engine::Time::delta();
        co_await engine::next_frame();
    }
}

// Luz is registered because the trigger starts it by name; the other routines are started from
// routine objects.
ENGINE_COMPONENT(jumpscare, engine::Behaviour, [](auto& t) {
    using J = jumpscare;
    t.field("Libreria", &J::Libreria)
        .field("control", &J::control)
        .field("pos", &J::pos)
        .field("botones", &J::botones)
        .field("usabaMano", &J::usabaMano)
        .field("evento", &J::evento)
        .field("demon", &J::demon)
        .field("animDemon", &J::animDemon)
        .field("luz", &J::luz)
        .field("cantidad", &J::cantidad)
        .field("objToDestroy", &J::objToDestroy)
        .field("color", &J::color)
        .routine("Luz", &J::Luz);
});

ENGINE_COMPONENT(jumpScare, engine::Behaviour, [](auto& t) {
    using J = jumpScare;
    t.field("sonido", &J::sonido)
        .field("sonido1", &J::sonido1)
        .field("volume", &J::volume)
        .field("volume1", &J::volume1)
        .field("posAudio", &J::posAudio)
        .field("anim", &J::anim)
        .field("step", &J::step)
        .field("caer", &J::caer)
        .field("cantidad", &J::cantidad)
        .method("Intermediario", &J::Intermediario);
});

// Ejecutar is started by this name too, and HandleEjecutar counts running copies under the same
// string.
ENGINE_COMPONENT(WindScare, engine::Behaviour, [](auto& t) {
    using W = WindScare;
    t.field("door", &W::door)
        .field("objToActive", &W::objToActive)
        .field("estado", &W::estado)
        .field("numero", &W::numero)
        .field("tiempo", &W::tiempo)
        .method("HandleEjecutar", &W::HandleEjecutar)
        .routine("Ejecutar", &W::Ejecutar);
});

ENGINE_COMPONENT(demonManage, engine::Behaviour, [](auto& t) {
    using D = demonManage;
    t.field("jugador", &D::jugador)
        .field("angulos", &D::angulos)
        .field("distancia", &D::distancia)
        .field("eventos", &D::eventos)
        .field("forceHide", &D::forceHide)
        .field("esconder", &D::esconder)
        .field("mostrarse", &D::mostrarse)
        .method("Mostrarse", &D::Mostrarse)
        .method("Esconder", &D::Esconder);
});

// The string "lookAt" must match the one HandleLookAt passes.
ENGINE_COMPONENT(DemonLook, engine::Behaviour, [](auto& t) {
    t.field("ik", &DemonLook::ik).method("HandleLookAt", &DemonLook::HandleLookAt).routine("lookAt", &DemonLook::lookAt);
});

}  // namespace game
