/*
 * Plays the two van intros and hands over to the tutorial. InicioUpdate waits a moment, fires its
 * event lists by index as its named methods are called, and ends in Terminar. inicio shows a skip
 * button for a limited time and ends in terminar, guarded by terminando so that the ending runs
 * once. Both endings are timed routines that remove the intro's objects, switch on those of the
 * game, call clean_and_teach and destroy their own object last.
 */
#include "story/intros.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "items/car.h"
#include "player/registry.h"
#include "shell/fades.h"
#include "shell/messages.h"
#include "shell/volume_fades.h"
#include "story/tutorial.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Routine;
using engine::Time;

namespace {

// Shows the van and plays its intro on the animator of its first child.
void play_van(Object* v) {
    // A van without children is still shown; only the animation is skipped. The last argument, 0,
    // starts the clip from its beginning even if it has already played.
    if (!v) return;
    v->set_active(true);
    if (v->transform().child_count() == 0) return;
    if (auto* a = v->transform().child(0)->object().get_component<engine::Animator>()) a->play("introduccion", 0, 0.0f);
}

// The shared last step of both intros. The text is cleared before the tutorial is asked to start,
// and either part is skipped when its reference is missing.
void clean_and_teach(libreria* lib, tutorial* t) {
    if (lib && lib->limpiarTexto) lib->limpiarTexto->Clean();
    // A tutorial that was done is gone; the intro ends all the same.
    if (t) t->HandleTutorialCamara(InicioUpdate::tutorial_delay);
}

}  // namespace

// ---- InicioUpdate

void InicioUpdate::fire(std::size_t k) const {
    // A scene that fills in fewer event lists simply gets no reaction for the higher indices.
    if (k < eventos.size()) eventos[k].invoke();
}

void InicioUpdate::start() { start_routine(Comienzo()); }

// Its 0.2 s and the 1.0 s in Click add up to the 1.2 s before list 6 fires. Click is also
// registered by name, and started that way it waits only its own second.
Routine InicioUpdate::Comienzo() {
    co_await engine::wait_seconds(0.2f);
    start_routine(Click(), "Click");
}

Routine InicioUpdate::Click() {
    co_await engine::wait_seconds(1.0f);
    fire(6);
}

void InicioUpdate::CamStart() { fire(5); }
void InicioUpdate::Van() { play_van(autoVan.get()); }
void InicioUpdate::sonidoVan() { fire(3); }
void InicioUpdate::terminar() { start_routine(Terminar(), "terminar"); }

// Objects go 1.7 s after the end event and the new ones appear 1.0 s later, at 2.7 s. With the
// tutorial's delay of 3 s, its look step comes about 5.7 s after the call.
Routine InicioUpdate::Terminar() {
    fire(4);
    co_await engine::wait_seconds(1.7f);
    for (auto& o : objToDestroy)
        if (o) world().destroy(*o);
    co_await engine::wait_seconds(1.0f);
    for (auto& o : objToActive)
        if (o) o->set_active(true);
    // Runs after objToActive, so the driving button ends up hidden even if that list has just
    // switched it on.
    if (Libreria && Libreria->jugador)
        if (auto* drive = Libreria->jugador->get_component<DriveCar>(); drive && drive->botonObj)
            drive->botonObj->set_active(false);
    clean_and_teach(Libreria.get(), Tutorial.get());
    world().destroy(object());
}

// ---- inicio

void inicio::awake() {
    // Overwrites any assigned FadeBoton, with null when there is no skip button; later uses
    // therefore test it.
    FadeBoton = Ref<fadeBoton>(botonSaltar ? botonSaltar->get_component<fadeBoton>() : nullptr);
    disponible = true;
}

void inicio::comenzar() {
    if (Fade) Fade->fadeOut();
}
void inicio::sonido() {
    if (sound) sound->set_active(true);
}
void inicio::Van() { play_van(van.get()); }
void inicio::sonidoVan() {
    if (soundVan) soundVan->set_active(true);
}

void inicio::HandleActivarBoton(float t) {
    if (terminando) return;
    start_routine(ActivarBoton(t), "ActivarBoton");
}

// disponible is false for as long as the button is up, so further taps are ignored and do not
// extend the time. terminando is tested here too because the routine can be started by name, past
// HandleActivarBoton.
Routine inicio::ActivarBoton(float t) {
    if (!disponible || terminando) co_return;
    // A fixed end time, copied into the wait's lambda: called with t = 4 at time 10, the button
    // starts to fade at 14.
    const float until = Time::time() + t;
    disponible = false;
    if (botonSaltar) botonSaltar->set_active(true);
    if (FadeBoton) FadeBoton->HandleSumar();
    co_await engine::wait_until([until] { return Time::time() >= until; });
    // After a skip the button is gone: nothing to fade.
    if (botonSaltar && FadeBoton && !terminando) FadeBoton->HandleRestar();
    disponible = true;
}

void inicio::HandleTerminar() {
    // The skip button and the intro's own end both land here; the first one ends the intro.
    if (terminando) return;
    // Set before the routine starts, so a second call, or an ActivarBoton still waiting, already
    // sees that the end has begun.
    terminando = true;
    start_routine(terminar(), "terminar");
}

// The fades start at once and get 1.75 s before sonidoBack is destroyed. The player, camera and
// second van appear 0.5 s after that, 2.25 s in all, and only then are the objects in Destruir
// removed.
Routine inicio::terminar() {
    if (botonSaltar) world().destroy(*botonSaltar);
    if (Fade) Fade->fadeIn();
    if (fadeVolume* v = sound ? sound->get_component<fadeVolume>() : nullptr) v->fadeOut();
    if (sonidoBack) sonidoBack->fadeOut();
    if (van) world().destroy(*van);
    if (cosas) world().destroy(*cosas);
    co_await engine::wait_seconds(1.75f);
    if (sonidoBack) sonidoBack->destroy();
    co_await engine::wait_seconds(0.5f);
    for (Object* o : {van1.get(), camara1.get(), personaje.get()})
        if (o) o->set_active(true);
    if (boton) boton->set_active(false);
    for (auto& o : Destruir)
        if (o) world().destroy(*o);
    clean_and_teach(Libreria.get(), Tutorial.get());
    world().destroy(object());
}

// HandleClick has an empty body and is registered so that a call by that name finds a method.
// "terminar" names both the plain method and the routine it starts.
ENGINE_COMPONENT(InicioUpdate, engine::Behaviour, [](auto& t) {
    t.field("Libreria", &InicioUpdate::Libreria)
        .field("Tutorial", &InicioUpdate::Tutorial)
        .field("auto", &InicioUpdate::autoVan)
        .field("eventos", &InicioUpdate::eventos)
        .field("objToDestroy", &InicioUpdate::objToDestroy)
        .field("objToActive", &InicioUpdate::objToActive)
        .method("CamStart", &InicioUpdate::CamStart)
        .method("Van", &InicioUpdate::Van)
        .method("sonidoVan", &InicioUpdate::sonidoVan)
        .method("terminar", &InicioUpdate::terminar)
        .method("HandleClick", &InicioUpdate::HandleClick)
        .routine("Click", &InicioUpdate::Click)
        .routine("terminar", &InicioUpdate::Terminar);
});

ENGINE_COMPONENT(inicio, engine::Behaviour, [](auto& t) {
    t.field("botonSaltar", &inicio::botonSaltar)
        .field("FadeBoton", &inicio::FadeBoton)
        .field("van", &inicio::van)
        .field("Fade", &inicio::Fade)
        .field("sound", &inicio::sound)
        .field("soundVan", &inicio::soundVan)
        .field("cosas", &inicio::cosas)
        .field("sonidoBack", &inicio::sonidoBack)
        .field("personaje", &inicio::personaje)
        .field("camara1", &inicio::camara1)
        .field("van1", &inicio::van1)
        .field("boton", &inicio::boton)
        .field("Destruir", &inicio::Destruir)
        .field("disponible", &inicio::disponible)
        .field("terminando", &inicio::terminando)
        .field("Libreria", &inicio::Libreria)
        .field("Tutorial", &inicio::Tutorial)
        .method("comenzar", &inicio::comenzar)
        .method("sonido", &inicio::sonido)
        .method("Van", &inicio::Van)
        .method("sonidoVan", &inicio::sonidoVan)
        .method("HandleActivarBoton", &inicio::HandleActivarBoton)
        .method("HandleTerminar", &inicio::HandleTerminar)
        .routine("ActivarBoton", &inicio::ActivarBoton)
        .routine("terminar", &inicio::terminar);
});

}  // namespace game
