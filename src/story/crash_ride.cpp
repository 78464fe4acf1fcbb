/*
 * Runs a scripted car ride and the player's escape from the wreck as timed coroutines. The first
 * component pins the player to a seat on every late frame, locks the controls and plays the ride's
 * stages as its handlers are called; its last stage hands over to the second component and
 * destroys its own object. The second plays the waking, waits for a meter to fill while the glass
 * breaks, then waits for a tap and moves the player out. Controls blocked in the first part are
 * released at the end of the second, so the sequence has to run through. References are looked up
 * again after waits, as their objects may be gone by then.
 */
#include "story/crash_ride.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "player/registry.h"
#include "shell/fades.h"
#include "shell/save_state.h"
#include "shell/volume_fades.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Routine;
using engine::wait_seconds;

namespace {

// The controller and its animator may both be missing; the call then does nothing, which lets the
// sequences run on without checks of their own.
void set_int(controlador* c, const char* name, int v) {
    if (engine::Animator* a = c ? c->animador.get() : nullptr) a->set_integer(name, v);
}
void set_bool(controlador* c, const char* name, bool v) {
    if (engine::Animator* a = c ? c->animador.get() : nullptr) a->set_bool(name, v);
}
cam* camera_of(controlador* c) { return c ? c->camara.get() : nullptr; }

// The camera drawn back to the middle and held there (cinematic mode).
void hold_camera(cam& m, float speed) {
    // The callers later lift bloqueado and lookMidle themselves, while estabilizar and cinematica
    // stay set until the end of SalirDelAuto.
    m.lookUp = false;
    m.bloqueado = true;
    m.estabilizar = true;
    m.speedEstabilizar = speed;
    m.lookMidle = true;
    m.cinematica = true;
}

// The animator on the first child of `o`.
engine::Animator* child_animator(Object* o) {
    if (!o || o->transform().child_count() == 0) return nullptr;
    return o->transform().child(0)->object().get_component<engine::Animator>();
}

void place_at(Object& who, const Object& at) {
    who.transform().set_position(at.transform().position());
    who.transform().set_euler_angles(at.transform().euler_angles());
}

}  // namespace

// ---- Inicio

void Inicio::fire(std::size_t k) const {
    // An index past the end is ignored, so a shorter list is valid. The ride uses 0 after its
    // first frame, 1 at the crash and 2 at the end.
    if (k < eventos.size()) eventos[k].invoke();
}

void Inicio::awake() {
    // A game past the ride removes both components and leaves their objects in place. The return
    // matters: nothing below may seat the player or switch the capsule off.
    if (SaveLoad::juego > 1) {
        if (WakeUp* w = jugador ? jugador->get_component<WakeUp>() : nullptr) world().destroy(*w);
        world().destroy(*this);
        return;
    }
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    cc = Ref<engine::CharacterController>(jugador ? jugador->get_component<engine::CharacterController>() : nullptr);
    seat();
    // The capsule stays off while the transform is overwritten on every frame. SalirDelAuto
    // switches it on again.
    if (cc) cc->set_enabled(false);
}

void Inicio::seat() {
    if (jugador && pos) place_at(*jugador, *pos);
}

void Inicio::start() { start_routine(Viaje(), "Viaje"); }

// The player rides along with the car.
void Inicio::late_update() { seat(); }

Routine Inicio::Viaje() {
    controlador* c = control.get();
    if (c && c->camaraObj) c->camaraObj->set_active(true);
    if (jugador) jugador->set_active(true);
    set_int(c, "amx", 1);
    if (cam* m = camera_of(c)) hold_camera(*m, 2.0f);
    // Buttons and motor stay blocked for the whole ride and beyond it: SalirDelAuto unblocks the
    // motor and ForceIdle the buttons.
    if (c && c->boton) c->boton->block = true;
    if (c && c->Motor) c->Motor->block();
    co_await engine::next_frame();
    fire(0);
    co_await wait_seconds(2.0f);
    if (Fade) Fade->fadeOut();
    c = control.get();
    if (cam* m = camera_of(c)) {
        // The new angle limits are set while the camera is still locked, and the lock is lifted
        // one frame later, when the player may look around.
        m->child = true;
        m->SendAngleLimit(15.0f, 40.0f);
        m->limitSide(35.0f, 23.0f);
    }
    co_await engine::next_frame();
    if (cam* m = camera_of(control.get())) {
        m->bloqueado = false;
        m->RestaurarAnguloY();
        m->lookMidle = false;
        m->child = false;
    }
}

void Inicio::HandleBrake() { start_routine(Brake(), "Brake"); }
void Inicio::HandleBrakeCar() { start_routine(BrakeCar(), "BrakeCar"); }
void Inicio::HandleCrash() { start_routine(Crash(), "Crash"); }
// Registered under this spelling, so a lookup by name needs it as it stands.
void Inicio::HanldeEnd(float amount) { start_routine(End(amount), "End"); }

Routine Inicio::Brake() {
    if (cam* m = camera_of(control.get())) {
        m->bloqueado = true;
        m->lookMidle = true;
        m->speedEstabilizar = 1.5f;
    }
    // Nothing is awaited here, so this statement is what makes the function a coroutine.
    co_return;
}

Routine Inicio::BrakeCar() {
    co_await wait_seconds(0.5f);
    set_int(control.get(), "amx", 3);
    co_await wait_seconds(1.0f);
    // The camera starts moving 1.5 s after the call, in a routine of its own that isn't waited
    // for.
    if (cam* m = camera_of(control.get())) start_routine(m->MoverCamara(m->posMiddleBack.get(), 0.4f));
}

Routine Inicio::Crash() {
    set_int(control.get(), "amx", 4);
    co_await wait_seconds(0.52f);
    fire(1);
}

// With amount 2, event 2 fires after 2 s, the objects are swapped at 5 s and the waking starts at
// 10 s. Terminar is awaited inside this routine and not started separately.
Routine Inicio::End(float amount) {
    co_await wait_seconds(amount);
    fire(2);
    co_await Terminar(3.0f);
}

Routine Inicio::Terminar(float t) {
    co_await wait_seconds(t);
    for (auto& o : objToDestroy)
        if (o) world().destroy(*o);
    for (auto& o : objToActive)
        if (o) o->set_active(true);
    co_await wait_seconds(5.0f);
    // The waking has to be started before this object is destroyed, since this routine belongs to
    // it. Once the object is gone, late_update no longer pulls the player back to the seat.
    if (WakeUp* w = jugador ? jugador->get_component<WakeUp>() : nullptr) w->JugadorPos();
    world().destroy(object());
}

// ---- WakeUp

controlador* WakeUp::ctl() const { return jugador ? jugador->get_component<controlador>() : nullptr; }

// The index isn't the order in time: the sequence fires 2, 0, 3, 1, 4 and 5.
void WakeUp::fire(std::size_t k) const {
    if (k < eventos.size()) eventos[k].invoke();
}

void WakeUp::late_update() {
    // Remembers where the glass is in the world on each frame, so that Evento1 can put it back
    // there after detaching it from its parent.
    if (vidrio) {
        pos = vidrio->transform().position();
        rot = vidrio->transform().rotation();
    }
    // A press counts whenever it comes, also before the prompt shows.
    if (!engine::Input::get_mouse_button_down(0)) return;
    controlador* c = ctl();
    Object* eye = c ? c->camaraObj.get() : nullptr;
    engine::Camera* camera = eye ? eye->get_component_in_children<engine::Camera>() : nullptr;
    if (!camera) return;
    const engine::Ray ray = camera->screen_point_to_ray(engine::Vec3(engine::Input::mouse_position(), 0.0f));
    engine::RaycastHit hit;
    // The press has to hit something tagged PickUp, within tap_reach and on the layers in
    // interactuar. Nothing here sets salir back to false.
    if (engine::Physics::raycast(ray, hit, tap_reach, interactuar) && hit.tag == "PickUp") salir = true;
}

void WakeUp::JugadorPos() {
    controlador* c = ctl();
    if (c && c->Motor) c->Motor->AplicarBotiquin(15.0f);
    if (Libreria && Libreria->Fade) Libreria->Fade->fadeOut();
    if (jugador && camino) place_at(*jugador, *camino);
    if (c && c->animador) c->animador->play("wakeUp", 0, 0.0f);
    fire(2);
    start_routine(Evento1(), "Evento1");
}

Routine WakeUp::Evento1() {
    co_await wait_seconds(7.0f);
    if (cam* m = camera_of(ctl())) start_routine(m->MoverCamara(m->posCamara1.get(), 0.15f));
    co_await wait_seconds(2.0f);
    fire(0);
    // Without a meter the loop is skipped and the sequence goes on as if the glass were full. The
    // meter is fetched again after each frame because it may disappear during the wait.
    BotonTimeEvents* meter = Libreria ? Libreria->botonTimeEvent.get() : nullptr;
    // The moan follows the taps and the crack follows the meter, from this frame on.
    while (meter && meter->value < glass_full) {
        if (quejarse) {
            if (meter->ejecutarEvento)
                quejarse->Subir(0.7f);
            else
                quejarse->Bajar(0.5f);
        }
        if (engine::Animator* g = child_animator(vidrio.get())) g->set_float("vidrio", meter->value);
        co_await engine::next_frame();
        meter = Libreria ? Libreria->botonTimeEvent.get() : nullptr;
    }
    // Sets the exact end value, since the meter may jump past it between two frames or be missing.
    if (engine::Animator* g = child_animator(vidrio.get())) g->set_float("vidrio", glass_full);
    if (quejarse) quejarse->Bajar(3.0f);
    if (vidrio) {
        vidrio->transform().set_parent(nullptr);
        // Writes back the last recorded pose, so the glass stays where it was seen whatever the
        // detaching does to its transform.
        vidrio->transform().set_position(pos);
        vidrio->transform().set_rotation(rot);
    }
    co_await engine::next_frame();
    // Reset only now, because the loop above reads this value and would not have ended on 0.
    if (Libreria && Libreria->botonTimeEvent) Libreria->botonTimeEvent->value = 0.0f;
    set_int(ctl(), "vidrio", 1);
    co_await wait_seconds(0.3f);
    if (engine::Animator* g = child_animator(vidrio.get())) g->set_bool("sacar", true);
    fire(3);
    co_await wait_seconds(0.5f);
    fire(1);
}

void WakeUp::HandleSalirDelAuto() {
    // The glass goes first; late_update and the animator lookups test the reference before using
    // it.
    if (vidrio) world().destroy(*vidrio);
    start_routine(SalirDelAuto(), "SalirDelAuto");
}

Routine WakeUp::SalirDelAuto() {
    if (cam* m = camera_of(ctl())) hold_camera(*m, 2.0f);
    co_await wait_seconds(2.0f);
    if (cam* m = camera_of(ctl())) {
        m->child = true;
        m->SendAngleLimit(-35.0f, 70.0f);
        m->limitSide(35.0f, 23.0f);
    }
    co_await engine::next_frame();
    if (cam* m = camera_of(ctl())) {
        m->bloqueado = false;
        m->RestaurarAnguloY();
        m->lookMidle = false;
        m->child = false;
    }
    co_await engine::next_frame();
    if (botonTouch) botonTouch->set_active(true);
    while (!salir) co_await engine::next_frame();
    if (engine::Animator* p = child_animator(botonTouch.get())) p->set_bool("end", true);
    if (cam* m = camera_of(ctl())) {
        m->bloqueado = true;
        m->lookDown = true;
        m->speedEstabilizar = 1.5f;
    }
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    // Started without waiting: the path animation on camino runs beside it, and the six seconds
    // below cover both before the player is set down.
    if (service) start_routine(service->SeguirCaminoAuto(camino, 2.0f, false));
    if (engine::Animator* a = camino ? camino->get_component<engine::Animator>() : nullptr) a->play("path", 0, 0.0f);
    set_int(ctl(), "vidrio", 2);
    fire(4);
    co_await wait_seconds(6.0f);

    // Runs beside the steps below and destroys this component after half a second. Those steps
    // take two frames and have to be finished by then, so a longer wait must not be added among
    // them.
    start_routine(ForceIdle(), "ForceIdle");
    if (cam* m = camera_of(ctl())) m->SendAngleLimit(45.0f, 75.0f);
    start_routine(PosJugador(camino), "PosJugador");
    service = Libreria ? Libreria->posicionar.get() : nullptr;
    if (service) service->seguir = false;
    controlador* c = ctl();
    if (auto* capsule = jugador ? jugador->get_component<engine::CharacterController>() : nullptr) capsule->set_enabled(true);
    if (c && c->Motor) c->Motor->unblock();
    co_await engine::next_frame();
    if (cam* m = camera_of(ctl())) m->estabilizar = false;
    if (jugador) jugador->transform().set_parent(nullptr);
    co_await engine::next_frame();
    // Ends the loop in PosJugador, which has been calling OnGround on each frame while the
    // capsule, the motor and the parent were changed.
    keep = false;
    c = ctl();
    if (cam* m = camera_of(c)) {
        m->bloqueado = false;
        m->congelar = false;
        m->mirar = true;
        m->cinematica = false;
    }
    if (botonObj) botonObj->set_active(true);
    if (c && c->pasos) c->pasos->forzarPasos = false;
}

Routine WakeUp::ForceIdle() {
    set_bool(ctl(), "forceIdle", true);
    co_await wait_seconds(0.5f);
    // The saved candle comes back into the inventory.
    if (Libreria && Libreria->velaInventario) Libreria->velaInventario->CargarDatos();
    controlador* c = ctl();
    if (c && c->boton) c->boton->block = false;
    set_bool(c, "forceIdle", false);
    fire(5);
    // Comes last, after the buttons are released and the final event has fired, because it removes
    // the component this routine runs on.
    world().destroy(*this);
}

Routine WakeUp::PosJugador(Ref<Object> obj) {
    if (Libreria && Libreria->posicionar) Libreria->posicionar->seguir = false;
    // Set here and not by the caller, so the loop runs at least once each time the routine is
    // started. SalirDelAuto clears it two frames later.
    keep = true;
    while (keep) {
        if (controlador* c = ctl()) c->OnGround(obj.get(), 0.2f, 0.1f);
        co_await engine::next_frame();
    }
}

ENGINE_COMPONENT(Inicio, engine::Behaviour, [](auto& t) {
    t.field("Fade", &Inicio::Fade)
        .field("jugador", &Inicio::jugador)
        .field("pos", &Inicio::pos)
        .field("control", &Inicio::control)
        .field("cc", &Inicio::cc)
        .field("eventos", &Inicio::eventos)
        .field("objToDestroy", &Inicio::objToDestroy)
        .field("objToActive", &Inicio::objToActive)
        .method("HandleBrake", &Inicio::HandleBrake)
        .method("HandleBrakeCar", &Inicio::HandleBrakeCar)
        .method("HandleCrash", &Inicio::HandleCrash)
        .method("HanldeEnd", &Inicio::HanldeEnd);
});

// pos and rot are left out because late_update rewrites them as long as the glass exists.
ENGINE_COMPONENT(WakeUp, engine::Behaviour, [](auto& t) {
    t.field("jugador", &WakeUp::jugador)
        .field("camino", &WakeUp::camino)
        .field("eventos", &WakeUp::eventos)
        .field("vidrio", &WakeUp::vidrio)
        .field("botonObj", &WakeUp::botonObj)
        .field("botonTouch", &WakeUp::botonTouch)
        .field("interactuar", &WakeUp::interactuar)
        .field("keep", &WakeUp::keep)
        .field("salir", &WakeUp::salir)
        .field("quejarse", &WakeUp::quejarse)
        .field("Libreria", &WakeUp::Libreria)
        .method("JugadorPos", &WakeUp::JugadorPos)
        .method("HandleSalirDelAuto", &WakeUp::HandleSalirDelAuto)
        .routine("Evento1", &WakeUp::Evento1)
        .routine("SalirDelAuto", &WakeUp::SalirDelAuto)
        .routine("ForceIdle", &WakeUp::ForceIdle);
});

}  // namespace game
