/*
 * Polls mouse and touch input from per-frame routines for a swipe, a tap meter and a button in the
 * scene. Swipe, HandleEjecutarBotonEvento and BotonOn each arm one of them by starting a routine
 * that runs until its condition is met and then ends by itself. Results are left in plain member
 * flags that callers and routines share, so the order of setting and clearing them matters. A
 * swipe result has to be cleared with Stop before the next Swipe, while the meter and the button
 * put their own flags back.
 */
#include "player/quick_time.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "player/controller.h"
#include "player/registry.h"

#include <cmath>

namespace game {

using namespace engine;

// ---- swipeControl ------------------------------------------------------------------------------

void swipeControl::awake() {
    clear_flags();
    dragging = false;
}

void swipeControl::clear_flags() {
    tap = false;
    swipeL = swipeR = swipeUp = swipeDown = false;
}

// Forgets the drag only. The tap and direction flags stay, which lets Check call this right after
// it has set a direction.
void swipeControl::Reset() {
    dragging = false;
    swipeDelta = Vec2(0.0f);
    startTouch = Vec2(0.0f);
}

// Does not clear the direction flags: one left from an earlier swipe makes the new Check end on
// its first pass, so call Stop in between.
void swipeControl::Swipe() {
    Reset();
    stop_routine("Check");
    start_routine(Check(), "Check");
}

void swipeControl::Stop() {
    clear_flags();
    stop_routine("Check");
    Reset();
}

// Counts frames, not seconds, so it keeps working while the grab sequence slows time down.
Routine swipeControl::Check() {
    for (;;) {
        // One swipe per arming: the flag stays for the caller until Stop.
        if (any_direction()) {
            Reset();
            co_return;
        }
        clear_flags();

        if (Input::get_mouse_button_down(0)) {
            tap = true;
            dragging = true;
            startTouch = Input::mouse_position();
        } else if (Input::get_mouse_button_up(0)) {
            Reset();
        }

        // Runs after the mouse test, so when both report a press the touch position is the one
        // kept in startTouch. Only the first finger counts.
        if (Input::touch_count() > 0) {
            Touch t = Input::get_touch(0);
            if (t.phase == TouchPhase::began) {
                tap = true;
                dragging = true;
                startTouch = t.position;
            } else if (t.phase == TouchPhase::ended || t.phase == TouchPhase::canceled) {
                Reset();
            }
        }

        swipeDelta = Vec2(0.0f);
        if (dragging) {
            if (Input::touch_count() > 0)
                swipeDelta = Input::get_touch(0).position - startTouch;
            else if (Input::get_mouse_button(0))
                swipeDelta = Input::mouse_position() - startTouch;
        }

        // Whole-number sixth of the screen height.
        const float threshold = static_cast<float>(Input::screen_height() / 6);
        // On a screen 1080 high the threshold is 180: a drag of (200, -50) is about 206 long, its
        // x part is the larger and positive, so swipeR is set. Equal parts count as vertical.
        if (vec::magnitude(swipeDelta) > threshold) {
            float x = swipeDelta.x, y = swipeDelta.y;
            if (std::fabs(x) > std::fabs(y)) {
                if (x > 0) swipeR = true;
                else swipeL = true;
            } else {
                if (y > 0) swipeUp = true;
                else swipeDown = true;
            }
            Reset();
        }
        co_await next_frame();
    }
}

ENGINE_COMPONENT(swipeControl, engine::Behaviour, [](auto& t) {
    t.field("tap", &swipeControl::tap)
        .field("swipeL", &swipeControl::swipeL)
        .field("swipeR", &swipeControl::swipeR)
        .field("swipeUp", &swipeControl::swipeUp)
        .field("swipeDown", &swipeControl::swipeDown)
        .field("startTouch", &swipeControl::startTouch)
        .field("swipeDelta", &swipeControl::swipeDelta)
        .field("dragging", &swipeControl::dragging)
        .method("Swipe", &swipeControl::Swipe)
        .method("Stop", &swipeControl::Stop)
        .method("Reset", &swipeControl::Reset)
        .routine("Check", &swipeControl::Check);
});

// ---- BotonTimeEvents ---------------------------------------------------------------------------

void BotonTimeEvents::start() {
    block = true;
    enEjecucion = false;
}

void BotonTimeEvents::HandleEjecutarBotonEvento() {
    // enEjecucion covers the first frame of a run, when block is still true and would let a second
    // run start.
    if (!block || enEjecucion) return;
    start_routine(Ejecutar(), "Ejecutar");
    enEjecucion = true;
}

void BotonTimeEvents::click() {
    if (block) return;
    // Each accepted tap restarts the 0.1 second window in which the meter rises, so taps closer
    // together than that keep it rising without a gap.
    stop_routine("Corutina");
    ejecutarEvento = true;
    start_routine(Corutina(), "Corutina");
}

Routine BotonTimeEvents::Corutina() {
    co_await wait_seconds(0.1f);
    ejecutarEvento = false;
}

Routine BotonTimeEvents::Ejecutar() {
    Ref<Animator> anim(get_component<Animator>());
    if (anim) {
        anim->set_float("tocar", 0.0f);
        anim->play("on");
    }
    co_await next_frame();
    // Taps count from the second frame of the run on.
    block = false;
    value = anim ? anim->get_float("tocar") : 0.0f;
    // From 0 it takes 5.1 / 3.7, about 1.4 seconds of unbroken tapping, to fill; without taps it
    // sinks by 2.96 per second.
    while (value < full) {
        if (ejecutarEvento)
            value += rise_per_second * Time::delta();
        else
            value -= fall_per_second * Time::delta();
        // The ceiling must not be below full, or the loop could not end; the lower bound keeps a
        // long pause from building up a debt.
        value = mathf::clamp(value, 0.0f, ceiling);
        if (anim) anim->set_float("tocar", value);
        co_await next_frame();
    }
    // A tap window may still be open here; closing it keeps the next run from starting with a
    // rise.
    ejecutarEvento = false;
    block = true;
    enEjecucion = false;
}

ENGINE_COMPONENT(BotonTimeEvents, engine::Behaviour, [](auto& t) {
    t.field("value", &BotonTimeEvents::value)
        .field("ejecutarEvento", &BotonTimeEvents::ejecutarEvento)
        .field("block", &BotonTimeEvents::block)
        .field("enEjecucion", &BotonTimeEvents::enEjecucion)
        .method("HandleEjecutarBotonEvento", &BotonTimeEvents::HandleEjecutarBotonEvento)
        .method("click", &BotonTimeEvents::click)
        .routine("Corutina", &BotonTimeEvents::Corutina);
});

// ---- botonClick --------------------------------------------------------------------------------

void botonClick::run_event(std::size_t i) {
    if (i < eventos.size()) eventos[i].invoke();
}

// Fires eventos[0], then lets one routine wait for the press and another turn the button. presiono
// is cleared first, or an old press would end BotonIdle at once.
void botonClick::BotonOn() {
    if (ejecutandose) return;
    presiono = false;
    run_event(0);
    start_routine(BotonIdle(), "BotonIdle");
    start_routine(MirarHacia(), "MirarHacia");
}

void botonClick::Posicion(Object* pos) {
    if (!pos || !thisObj) return;
    thisObj->transform().set_position(pos->transform().position());
}

Routine botonClick::MirarHacia() {
    // Has no exit of its own; BotonOff stops it by name.
    for (;;) {
        if (thisObj && target) thisObj->transform().look_at(target->transform());
        co_await next_frame();
    }
}

Routine botonClick::BotonIdle() {
    // The camera that draws the view hangs under the controller's camera object.
    Ref<Camera> camera;
    // Looked up once per arming. If a link is missing, camera stays empty and taps are ignored,
    // but presiono set from elsewhere still ends the wait.
    if (Libreria && Libreria->jugador)
        if (auto* control = Libreria->jugador->get_component<controlador>())
            if (control->camaraObj && control->camaraObj->transform().child_count() > 0)
                camera = Ref<Camera>(control->camaraObj->transform().child(0)->object().get_component<Camera>());
    ejecutandose = true;
    for (;;) {
        if (presiono) {
            HandleBotonOff();
            co_return;
        }
        if (Input::get_mouse_button_down(0) && camera) {
            Vec2 m = Input::mouse_position();
            Ray ray = camera->screen_point_to_ray(Vec3(m, 0.0f));
            RaycastHit hit;
            if (Physics::raycast(ray, hit, reach, interactuar) && hit.tag == "boton") presiono = true;
        }
        co_await next_frame();
    }
}

void botonClick::HandleBotonOff() { start_routine(BotonOff()); }

Routine botonClick::BotonOff() {
    // eventos[1] fires at once, but the button goes on facing the target for half a second, and
    // BotonOn is refused until ejecutandose is cleared.
    run_event(1);
    co_await wait_seconds(0.5f);
    stop_routine("MirarHacia");
    presiono = false;
    ejecutandose = false;
}

ENGINE_COMPONENT(botonClick, engine::Behaviour, [](auto& t) {
    t.field("target", &botonClick::target)
        .field("thisObj", &botonClick::thisObj)
        .field("eventos", &botonClick::eventos)
        .field("presiono", &botonClick::presiono)
        .field("ejecutandose", &botonClick::ejecutandose)
        .field("interactuar", &botonClick::interactuar)
        .field("Libreria", &botonClick::Libreria)
        .method("BotonOn", &botonClick::BotonOn)
        .method("HandleBotonOff", &botonClick::HandleBotonOff)
        .method("Posicion", &botonClick::Posicion)
        .routine("MirarHacia", &botonClick::MirarHacia)
        .routine("BotonIdle", &botonClick::BotonIdle);
});

}  // namespace game
