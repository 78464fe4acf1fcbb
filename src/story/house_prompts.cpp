/*
 * Reacts to the player crossing volumes around the house. On arrival the player is held, walked to
 * a viewpoint and shown a message, after which the controller is reset and the volume destroys
 * itself. The window volumes also hold the player: one routine keeps the view aimed while a
 * second, timed one stops the aiming and gives control back. The flags in comando->entro, shared
 * by both sides of a window, keep the turn from happening twice. The fridge volume only sets or
 * clears a flag on the door.
 */
#include "story/house_prompts.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "items/furniture.h"
#include "items/windows.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Routine;

namespace {

bool is_player(const engine::Collider& c) { return c.object().compare_tag("Player"); }

// Zeroes both stick positions as well as blocking the stick, so a direction held at the moment of
// the trigger is not kept. For the windows, WindowPrompt::Evento lifts the block with Unlock.
void lock(myJoystick* j) {
    if (!j) return;
    j->position = engine::Vec2(0.0f);
    j->position1 = engine::Vec2(0.0f);
    j->bloqueado = true;
    j->toqueId = j->amount;
    j->ResetJoy();
}

}  // namespace

// ---- arrival at the house

void triggerCasa::awake() {
    // Components found on jugador replace whatever was assigned to Control and boton; without a
    // jugador the assigned references stay.
    if (jugador) {
        Control = Ref<controlador>(jugador->get_component<controlador>());
        boton = Ref<GuiBotones>(jugador->get_component<GuiBotones>());
    }
}

void triggerCasa::on_trigger_enter(engine::Collider& other) {
    if (!is_player(other)) return;
    if (boton) boton->forceToStand = true;
    if (Control) Control->haciendo = true;
    // Set before Posicionar starts, because that routine hands it to the positioner: a fixed 3 for
    // x and the yaw of posLook, or 0 without one.
    anguloMirar = engine::Vec3(3.0f, posLook ? posLook->transform().euler_angles().y : 0.0f, 0.0f);
    start_routine(Posicionar(), "Posicionar");
    lock(joy.get());
    Object* shown = autos.size() > 0 ? autos[0].get() : nullptr;
    Object* gone = autos.size() > 1 ? autos[1].get() : nullptr;
    // The swap needs both cars and a first one that is still hidden, so a list with one entry
    // changes nothing and a car already shown is not restarted.
    if (shown && !shown->active_self() && gone) {
        shown->set_active(true);
        engine::Transform* c = shown->transform().child_count() > 0 ? shown->transform().child(0) : nullptr;
        if (auto* a = c ? c->object().get_component<engine::Animator>() : nullptr) a->play("idle", 0, 0.0f);
        world().destroy(*gone);
    }
}

Routine triggerCasa::Posicionar() {
    // Looked up again at each use, since the library or its positioner may go away while the
    // routine is suspended. With none, the wait ends at once and Evento still runs, so the arrival
    // always finishes.
    auto S = [this] { return Libreria ? Libreria->posicionar.get() : nullptr; };
    if (PosicionarEstatico* s = S()) {
        s->Parametros(posLook.get(), velocidadPos, anguloMirar, 0.1f);
        s->AjustarPosicion();
    }
    while (S() && !S()->listo) co_await engine::next_frame();
    if (PosicionarEstatico* s = S()) s->mirar = false;
    start_routine(Evento(), "Evento");
}

Routine triggerCasa::Evento() {
    if (mensaje) mensaje->set_active(true);
    co_await engine::wait_seconds(1.0f);
    if (Control) {
        Control->Reset();
        Control->t = 0.0f;
    }
    // Comes last because this routine runs on the object it destroys.
    world().destroy(object());
}

// ---- window prompts

bool WindowPrompt::player_free() const {
    // A missing controller counts as not free, so the view is not taken over; a missing Motor only
    // skips the ladder test.
    const controlador* c = control.get();
    if (!c) return false;
    if (c->haciendo || c->haciendo1 || c->cargando || c->cargandoLigero) return false;
    return !(c->Motor && c->Motor->inLadder);
}

// Uses secondCam as a pointer: it is turned to the target, then its x and y angles are read off
// and passed to camara.
void WindowPrompt::aim() {
    if (!secondCam || !targetToLook) return;
    secondCam->transform().look_at(targetToLook->transform().position());
    if (camara) {
        const engine::Vec3 e = secondCam->transform().euler_angles();
        camara->GetAngles(e.x, e.y);
    }
}

void WindowPrompt::take_over(float velocidadGiro, float espera) {
    if (boton) boton->forceToStand = true;
    if (secondCam && targetToLook) secondCam->transform().look_at(targetToLook->transform().position());
    // Set whichever side calls. After a takeover from outside both flags are true, so neither
    // volume reacts again.
    if (comando && !comando->entro.empty()) comando->entro[0] = true;
    if (control) control->haciendo = true;
    if (camara) {
        aim();
        camara->timeResetAngle(velocidadGiro);
        camara->RestaurarAngulo();
        camara->reset4 = true;
    }
    lock(joy.get());
    start_routine(Evento(espera), "Evento");
    start_routine(Rutina(), "Rutina");
}

Routine WindowPrompt::Evento(float espera) {
    if (mensaje) mensaje->set_active(true);
    co_await engine::wait_seconds(espera);
    mirar = false;
    co_await engine::wait_seconds(0.5f);
    if (camara) camara->reset4 = false;
    if (control) control->haciendo = false;
    if (boton) boton->forceToStand = false;
    if (joy) joy->Unlock();
}

Routine WindowPrompt::Rutina() {
    while (mirar) {
        aim();
        co_await engine::next_frame();
    }
}

void triggerDentro::on_trigger_enter(engine::Collider& other) {
    if (!is_player(other) || !comando || comando->entro.size() < 2 || comando->entro[0]) return;
    // A busy, climbing or carrying player is not taken over; the prompt waits for a later entry.
    if (!player_free()) return;
    take_over(0.08f, 2.0f);
}

void triggerFuera::on_trigger_enter(engine::Collider& other) {
    if (!is_player(other) || !comando || comando->entro.size() < 2 || comando->entro[1]) return;
    // The inside volume has already had its turn: the flags go from {true, false} to {true, true}
    // and no second turn follows. This stands before the player_free test, so a busy player does
    // not hold it up.
    if (comando->entro[0]) {
        comando->entro[1] = true;
        comando->Destruir();
        return;
    }
    if (!player_free()) return;
    // Marked only once the player is known to be free, so a refused entry leaves the flags
    // untouched.
    comando->entro[1] = true;
    take_over(0.07f, 1.5f);
}

// ---- behind the fridge door

void triggerFreezer::on_trigger_stay(engine::Collider& other) {
    // While the door is open, only the player's collider raises closeBack and others leave it
    // alone. Once the door is shut, whatever is still inside clears it.
    heladeraDoor* d = door.get();
    if (!d) return;
    if (is_player(other) && d->openDoor)
        d->closeBack = true;
    else if (!d->openDoor)
        d->closeBack = false;
}

void triggerFreezer::on_trigger_exit(engine::Collider& other) {
    if (is_player(other) && door) door->closeBack = false;
}

// auto is a C++ keyword, so the data name "auto" is bound to the member autos.
ENGINE_COMPONENT(triggerCasa, engine::Behaviour, [](auto& t) {
    t.field("jugador", &triggerCasa::jugador)
        .field("posLook", &triggerCasa::posLook)
        .field("Libreria", &triggerCasa::Libreria)
        .field("Control", &triggerCasa::Control)
        .field("boton", &triggerCasa::boton)
        .field("joy", &triggerCasa::joy)
        .field("mensaje", &triggerCasa::mensaje)
        .field("anguloMirar", &triggerCasa::anguloMirar)
        .field("auto", &triggerCasa::autos)
        .field("velocidadPos", &triggerCasa::velocidadPos)
        .routine("Posicionar", &triggerCasa::Posicionar)
        .routine("Evento", &triggerCasa::Evento);
});

// Both window classes expose the same inherited members, so one list serves them; a field added to
// WindowPrompt needs an entry here to be visible by name.
#define WINDOW_PROMPT(T)                                   \
    ENGINE_COMPONENT(T, engine::Behaviour, [](auto& t) {   \
        t.field("comando", &T::comando)                    \
            .field("control", &T::control)                 \
            .field("boton", &T::boton)                     \
            .field("joy", &T::joy)                         \
            .field("camara", &T::camara)                   \
            .field("secondCam", &T::secondCam)             \
            .field("targetToLook", &T::targetToLook)       \
            .field("mensaje", &T::mensaje)                 \
            .field("mirar", &T::mirar)                     \
            .routine("Rutina", &T::Rutina);                \
    })
WINDOW_PROMPT(triggerDentro);
WINDOW_PROMPT(triggerFuera);
#undef WINDOW_PROMPT

ENGINE_COMPONENT(triggerFreezer, engine::Behaviour, [](auto& t) { t.field("door", &triggerFreezer::door); });

}  // namespace game
