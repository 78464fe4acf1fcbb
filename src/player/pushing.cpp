/*
 * Walks the player to a piece of furniture, runs the push and hands control back. Interactuar
 * starts Acercarse, which frees the right hand, lets the positioning service walk the player to
 * `pos`, waits for the rest state and starts Push. Push raises the motor's `empujar` flag and
 * waits until it falls, as Destruir makes it do. The animator's own `empujar` value goes to 1 on
 * taking hold, 2 on letting go and 0 at the end.
 */
#include "player/pushing.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "items/candle.h"

namespace game {

using namespace engine;

namespace {

controlador* player_controller(const Ref<libreria>& lib) {
    if (!lib || !lib->jugador) return nullptr;
    return lib->jugador->get_component<controlador>();
}

}  // namespace

// An index past the end is ignored, so an object with a single list simply has nothing to run for
// 1 and 2.
void Empujar::run_event(std::size_t i) {
    if (i < eventos.size()) eventos[i].invoke();
}

void Empujar::Interactuar() {
    if (ui) ui->set_active(false);
    start_routine(Acercarse(), "Acercarse");
}

void Empujar::Destruir(bool b) {
    // Dropping the flag lets Push leave its loop and finish normally. Nothing is destroyed here:
    // Push reads `destruir` as its last step, after the player has been let go.
    if (controlador* c = player_controller(Libreria))
        if (c->Motor) c->Motor->empujar = false;
    destruir = b;
}

Routine Empujar::Acercarse() {
    controlador* c = player_controller(Libreria);
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    if (!c || !service || !pos) {
        log::error("Empujar on \"{}\": needs Libreria with jugador and posicionar, and pos", name());
        co_return;
    }
    // The waits below can outlast both objects, so after the first wait they are reached only
    // through these references.
    Ref<controlador> control(c);
    Ref<PosicionarEstatico> posicionar(service);

    // Free the right hand: a lit candle is put away, anything else dropped.
    bool hand_was_used = c->manoDerechaEnUso;
    if (hand_was_used) {
        VelaInventarioUpdate* vela = Libreria->velaInventario.get();
        if (c->velaOn && vela) {
            vela->soplar = false;
            vela->handleVelaBoton();
        } else if (c->boton) {
            c->boton->LiberarMano();
        }
    }
    if (c->boton) c->boton->forceToStand = c->boton->crouch;

    // Pitch is fixed and yaw comes from the marker: a marker at yaw 90 gives (35, 90, 0). Push
    // receives the same angles for the view on letting go.
    Vec3 ang(approach_pitch, pos->transform().euler_angles().y, 0.0f);
    service->Parametros(pos.get(), 0.35f, ang, 0.5f);
    service->AjustarPosicion();

    while (posicionar && !posicionar->listo) co_await next_frame();
    if (hand_was_used) co_await wait_seconds(0.1f);
    auto at_rest = [&control] {
        controlador* k = control.get();
        // A missing controller or animator counts as at rest, so the wait cannot hang on it.
        return !k || !k->animador || k->animador->current_state_is(0, k->Reposo);
    };
    while (!at_rest()) co_await next_frame();
    start_routine(Push(ang), "Push");
}

Routine Empujar::Push(Vec3 ang) {
    controlador* c0 = player_controller(Libreria);
    if (!c0 || !mueble) co_return;
    Ref<controlador> control(c0);
    Ref<PosicionarEstatico> posicionar(Libreria->posicionar);
    // These look their part up afresh on each use, because any of them may disappear during a
    // wait.
    auto body = [&control]() -> Animator* { return control ? control->animador.get() : nullptr; };
    auto camera = [&control]() -> cam* { return control ? control->camara.get() : nullptr; };
    auto engine_of = [&control]() -> motor* { return control ? control->Motor.get() : nullptr; };
    auto hold = [this](const Vec3& e) {
        if (mueble) mueble->transform().set_euler_angles(e);
    };

    const Vec3 saved = mueble->transform().euler_angles();
    if (Animator* a = body()) a->set_integer("empujar", 1);
    co_await wait_seconds(0.2f);

    run_event(1);
    co_await wait_seconds(0.1f);

    // Must be up before the loop below, which would otherwise end at once. List 1 has run by now,
    // and list 0 runs with the flag already set.
    if (motor* m = engine_of()) m->empujar = true;
    run_event(0);
    hold(saved);
    if (control && control->joy) control->joy->Unlock();
    if (cam* k = camera()) {
        k->forceToLook = true;
        k->SendAngleLimit(push_up, push_down);
        k->limitSide(push_side, push_side);
    }
    // Ends the view hold that began with the approach. Mirar leaves `reset4` set, so it is cleared
    // here by hand.
    if (posicionar) posicionar->mirar = false;
    if (cam* k = camera()) k->reset4 = false;

    // The furniture never turns while it moves.
    while (engine_of() && engine_of()->empujar) {
        // Written every frame because a turning parent would turn the furniture too. Only the
        // angles are fixed; the position stays free to follow.
        hold(saved);
        co_await next_frame();
    }

    if (mueble) mueble->transform().set_parent(nullptr, true);
    // Comes after the detachment, so the final angles are set with no parent.
    hold(saved);
    if (Animator* a = body()) a->set_integer("empujar", 2);
    run_event(2);
    if (cam* k = camera()) {
        k->rotarCuerpo = true;
        k->forceToLook = false;
    }
    // Looks along the approach angles again while the hands let go. The hold ends when `mirar` is
    // cleared after the half-second wait.
    if (posicionar) start_routine(posicionar->Mirar(ang, 0.5f), "Mirar");
    if (cam* k = camera()) k->SendAngleLimit(stand_up, stand_down);
    co_await wait_seconds(0.5f);

    if (posicionar) posicionar->mirar = false;
    if (Animator* a = body()) a->set_integer("empujar", 0);
    if (cam* k = camera()) {
        k->mirar = true;
        k->rotarCuerpo = false;
    }
    if (control) control->Reset();
    // Left to the very end because this object owns the running routine. The prompt returns only
    // if the furniture stays.
    if (destruir)
        world().destroy(object());
    else if (ui)
        ui->set_active(true);
}

ENGINE_COMPONENT(Empujar, engine::Behaviour, [](auto& t) {
    t.field("mueble", &Empujar::mueble)
        .field("Libreria", &Empujar::Libreria)
        .field("pos", &Empujar::pos)
        .field("eventos", &Empujar::eventos)
        .field("ui", &Empujar::ui)
        .field("destruir", &Empujar::destruir)
        .method("Interactuar", &Empujar::Interactuar)
        .method("Destruir", &Empujar::Destruir)
        .routine("Push", &Empujar::Push);
});

}  // namespace game
