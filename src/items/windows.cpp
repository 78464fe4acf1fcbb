/*
 * Runs the ladder from pickup to placement, the walk up to a window before a climb, and a counter
 * that opens a mission step. Both ladder classes work in two halves: PickUp1 brings the player to
 * pos and starts the animation, and SegundaParte1 must follow it to release the camera and settle
 * the ladder. Every glide goes through the one mover held by Libreria, so one glide at a time is
 * the rule. The placing side borrows the ladder, the carry anchor and the hidden buttons from the
 * picking component, which therefore has to outlive the carry.
 */
#include "items/windows.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "items/candle.h"
#include "player/approach.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/sound_service.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

namespace {

// Plays at the library's sound point, not at the ladder, and stays silent if the library, its
// sound component, the point or the clip is missing.
void play_at_sound_point(libreria* l, const std::shared_ptr<engine::AudioClip>& clip, float vol) {
    soundGame* s = l ? l->sonidoGame.get() : nullptr;
    Object* at = s ? s->posSound.get() : nullptr;
    if (clip && at) engine::play_clip_at_point(clip, at->transform().position(), vol);
}

// The camera settles on the action while the ladder is lifted or set down.
void steady_camera(controlador& c) {
    cam* k = c.camara.get();
    if (!k) return;
    k->reset4 = false;
    k->bloqueado = true;
    k->lookMidle = false;
    k->lookUp = false;
    k->speedEstabilizar = 2.0f;
    k->lookDown = true;
    k->estabilizar = true;
    k->cinematica = true;
}

// Undoes the lock and the cinematic flag set by steady_camera, but leaves estabilizar alone; both
// SegundaParte1 routines clear that themselves, one frame earlier.
void free_camera(controlador& c) {
    cam* k = c.camara.get();
    if (!k) return;
    k->bloqueado = false;
    k->congelar = false;
    k->mirar = true;
    k->cinematica = false;
}

// The animator value follows the carry: 1 while lifting, 2 while carrying, 3 while setting down
// and 0 once the hands are empty.
void set_escalera(controlador& c, int v) {
    if (c.animador) c.animador->set_integer(c.escalera, v);
}

// Loads the shared mover and hands back its routine without starting it. An absent mover or object
// gives an empty routine, which is why callers test valid() before start_routine.
engine::Routine glide(libreria* l, Object* obj, Object* onto, float vel) {
    PosicionarObjeto* g = l ? l->posicionarObjeto.get() : nullptr;
    if (!g || !obj || !onto) return {};
    g->detener = true;
    g->Parametros(obj, onto, vel);
    return g->Posicionar();
}

}  // namespace

// ---- picking the ladder up

void pickEscalera::awake() { control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr); }

void pickEscalera::OcultarBotones() {
    // Null entries are recorded as false. The states are read before hide_buttons runs, since
    // afterwards they would no longer tell which buttons had been showing.
    botonesBool.assign(botones.size(), false);
    for (i = 0; i < static_cast<int>(botones.size()); ++i)
        botonesBool[static_cast<std::size_t>(i)] = botones[static_cast<std::size_t>(i)] && botones[static_cast<std::size_t>(i)]->active_self();
    frame_.hide_buttons(botones);
}

// Takes no list: frame_ restores what it noted in hide_buttons, so this must be called on the same
// component that hid the buttons.
void pickEscalera::MostrarBotones() { frame_.show_buttons(); }

engine::Routine pickEscalera::PickUp1() {
    // The routine spans many frames, in which the component or the player may be destroyed, so
    // self and c are tested after a wait before members are used again.
    Ref<pickEscalera> self(this);
    if (!control) {
        engine::log::error("pickEscalera on \"{}\": jugador has no controlador", name());
        co_return;
    }
    Ref<controlador> c = control;
    OcultarBotones();
    comienzo.invoke();
    InteractionFrame::make_stand(*c);
    // The result is kept because wait_hand_free needs it further down, once the approach is over.
    usabaMano = frame_.free_right_hand(*c, Libreria ? Libreria->velaInventario.get() : nullptr);
    // Stays true for the whole carry; dropEscalera::SegundaParte1 clears it when the ladder
    // stands.
    c->cargando = true;
    Ref<PosicionarEstatico> service(Libreria ? Libreria->posicionar.get() : nullptr);
    // Without a stand point the approach is skipped and the ladder is lifted from wherever the
    // player is.
    if (pos) {
        angulo = InteractionFrame::angles_for(*pos, 50.0f);
        co_await InteractionFrame::approach(service, pos, tiempoPos, angulo, tiempoMirar);
        if (!self || !c) co_return;
    }
    // The ladder hangs from the anchor before the glide starts, so it travels with the player
    // while it closes the remaining gap.
    if (escalera && jugadorEscalera) escalera->transform().set_parent(&jugadorEscalera->transform(), true);
    co_await InteractionFrame::wait_hand_free(c, usabaMano);
    // Testing self is enough here, because RecogerEscalera checks control on its own.
    if (!self) co_return;
    RecogerEscalera();
}

// Also bound by name for scenes, so it can run without PickUp1 and repeats the control check.
void pickEscalera::RecogerEscalera() {
    if (!control) return;
    play_at_sound_point(Libreria.get(), sonido, 0.7f);
    // The collider is destroyed, not switched off, so the loose ladder has none for the rest of
    // its life.
    if (colider) world().destroy(*colider);
    set_escalera(*control, 1);
    steady_camera(*control);
    // At speed 1 the glide lasts about one second.
    if (engine::Routine r = glide(Libreria.get(), escalera.get(), jugadorEscalera.get(), 1.0f); r.valid())
        start_routine(std::move(r), "PosicionarObjeto");
}

engine::Routine pickEscalera::SegundaParte1() {
    Ref<pickEscalera> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    fin.invoke();
    set_escalera(*c, 2);
    if (cam* k = c->camara.get()) k->estabilizar = false;
    // The parent changes from the anchor to the player, while the glide below still aims at the
    // anchor. The ladder is thus pulled back into the carry pose after the lift animation.
    if (escalera && jugador) escalera->transform().set_parent(&jugador->transform(), true);
    co_await engine::next_frame();
    if (!self || !c) co_return;
    free_camera(*c);
    if (c->boton) c->boton->forceToStand = false;
    co_await engine::wait_seconds(0.1f);
    if (!self || !c) co_return;
    if (engine::Routine r = glide(Libreria.get(), escalera.get(), jugadorEscalera.get(), 1.0f); r.valid())
        start_routine(std::move(r), "PosicionarObjeto");
    // Control returns to the player, but cargando stays true because the ladder is still in hand.
    c->Reset();
}

// ---- setting it down

void dropEscalera::awake() {
    // The standing ladder is hidden until the carried one has been moved onto it in SegundaParte1.
    if (escalera) escalera->set_active(false);
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
}

engine::Routine dropEscalera::PickUp1() {
    Ref<dropEscalera> self(this);
    Ref<controlador> c = control;
    // Unlike the pickup, placing needs a stand point: without pos nothing happens and the player
    // keeps the ladder.
    if (!c || !pos) co_return;
    Ref<PosicionarEstatico> service(Libreria ? Libreria->posicionar.get() : nullptr);
    angulo = InteractionFrame::angles_for(*pos, 25.0f);
    co_await InteractionFrame::approach(service, pos, tiempoPos, angulo, tiempoMirar);
    if (!self || !c) co_return;
    pickEscalera* p = PickEscalera.get();
    // Moves the ladder from the player back under the anchor, reversing the change made in
    // pickEscalera::SegundaParte1, so it follows the anchor while being set down.
    if (p && p->escalera && p->jugadorEscalera) p->escalera->transform().set_parent(&p->jugadorEscalera->transform(), true);
    SoltarEscalera();
}

// The event and the sound come before the control check, so they happen even without a controller.
// Without PickEscalera the animation and camera still run, but no ladder glides.
void dropEscalera::SoltarEscalera() {
    comienzo.invoke();
    play_at_sound_point(Libreria.get(), sonido, 0.7f);
    if (!control) return;
    set_escalera(*control, 3);
    steady_camera(*control);
    pickEscalera* p = PickEscalera.get();
    if (!p) return;
    if (engine::Routine r = glide(Libreria.get(), p->escalera.get(), p->jugadorEscalera.get(), 1.0f); r.valid())
        start_routine(std::move(r), "PosicionarObjeto");
}

engine::Routine dropEscalera::SegundaParte1() {
    Ref<dropEscalera> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    // The second half of placing: empty the hands, free the camera, look up, move the carried
    // ladder onto the standing one and swap them.
    set_escalera(*c, 0);
    if (cam* k = c->camara.get()) k->estabilizar = false;
    co_await engine::next_frame();
    if (!self || !c) co_return;
    free_camera(*c);
    if (c->boton) c->boton->forceToStand = false;
    co_await engine::wait_seconds(0.1f);
    if (!self || !c) co_return;
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    // Aims 30 degrees above the horizon, as negative pitch looks up, with the yaw of the stand
    // point.
    if (service && pos) start_routine(service->Mirar(Vec3(-30.0f, pos->transform().euler_angles().y, 0.0f), tiempoMirar));
    co_await engine::wait_seconds(0.1f);
    if (!self || !c) co_return;
    Ref<Object> carried(PickEscalera ? PickEscalera->escalera.get() : nullptr);
    PosicionarObjeto* g = Libreria ? Libreria->posicionarObjeto.get() : nullptr;
    if (carried) {
        // Detached first, so that the player's movement no longer drags the ladder while it glides
        // to its fixed place.
        carried->transform().set_parent(nullptr, true);
        stop_routine("PosicionarObjeto");
        // The target is still inactive; just its transform is used. At speed 2 the fraction passes
        // 1 after about half a second, then acercar sets listo and the wait below ends.
        if (engine::Routine r = glide(Libreria.get(), carried.get(), escalera.get(), 2.0f); r.valid())
            start_routine(std::move(r), "PosicionarObjeto");
        while (self && g && !g->listo) co_await engine::next_frame();
        if (!self || !c) co_return;
    }
    // The buttons come back through the carried ladder's own record, so before it goes.
    if (PickEscalera) PickEscalera->MostrarBotones();
    // The carried ladder goes and the standing one appears in the same frame, at the place where
    // the glide ended, so the swap looks like one object.
    if (carried) world().destroy(*carried);
    if (escalera) escalera->set_active(true);
    co_await engine::wait_seconds(0.2f);
    if (!self || !c) co_return;
    if (service) service->mirar = false;
    c->cargando = false;
    c->Reset();
    // Placing works once: the object holding this component is removed last, after the player has
    // been released.
    world().destroy(object());
}

// ---- the window

void climbWindow::Interactuar() { start_routine(Interactuar1(), "Interactuar1"); }

engine::Routine climbWindow::Interactuar1() {
    Ref<climbWindow> self(this);
    controlador* c0 = Libreria && Libreria->jugador ? InteractionFrame::controller_of(Libreria->jugador.get(), "climbWindow") : nullptr;
    if (!c0) co_return;
    Ref<controlador> c(c0);
    // Forces standing just when the player is crouching; otherwise the flag becomes false.
    if (c->boton) c->boton->forceToStand = c->boton->crouch;
    // The side picks the stand point: index 0 when outSide is true, else 1. A list that is too
    // short yields the empty fallback, so it ends in the same error as an empty entry.
    Ref<Object> stand = entry_or(pos, outSide ? 0 : 1, Ref<Object>());
    if (!stand) {
        engine::log::error("climbWindow on \"{}\": stand point {} is missing", name(), outSide ? 0 : 1);
        co_return;
    }
    // Libreria needs no test here, since c0 could not have been found without it and nothing has
    // suspended since.
    Ref<PosicionarEstatico> service(Libreria->posicionar.get());
    co_await InteractionFrame::approach(service, stand, 0.35f, InteractionFrame::angles_for(*stand, 35.0f), 0.3f);
    if (!self || !c) co_return;
    c->Reset();
    // The climb itself belongs to the controller, which receives the window's object.
    c->SaltarWindows(&object());
}

// ---- the window mission

void usaVentana::awake() {
    for (auto& o : trigger)
        if (o) o->set_active(false);
    // Guarantees that index 2 exists. Growing the list keeps flags already in it and adds false
    // ones.
    if (entro.size() < 3) entro.resize(3, false);
}

void usaVentana::MisionObservar(int i) {
    // The argument is an amount, not an index: 1, 1, 1 or 2, 1 reaches 3 and fires. A further 1
    // makes 4 and does nothing, but adding 0 while the count is 3 would fire again.
    cantidad += i;
    if (cantidad != 3) return;  // a count that jumps past 3 never fires
    start_routine(Observar(), "Observar");
    // The triggers come on at once, while the dialogue and the event wait 0.2 seconds in Observar.
    Activar();
}

engine::Routine usaVentana::Observar() {
    Ref<usaVentana> self(this);
    co_await engine::wait_seconds(0.2f);
    if (!self) co_return;
    if (dialogoObservar) dialogoObservar->set_active(true);
    evento.invoke();
}

void usaVentana::Activar() {
    for (auto& o : trigger)
        if (o) o->set_active(true);
}

void usaVentana::Destruir() {
    for (auto& o : trigger)
        if (o) world().destroy(*o);
}

void usaVentana::MisionCompleta() {
    // Repeats the sizing from awake, so the write below is valid even if this is called first.
    if (entro.size() < 3) entro.resize(3, false);
    entro[2] = true;
    // Removes the mission's own object; the trigger objects are separate and go through Destruir.
    world().destroy(object());
}

ENGINE_COMPONENT(pickEscalera, FrameTarget, [](auto& t) {
    using P = pickEscalera;
    // Scenes refer to these strings, so they must survive a renamed member. Members filled at run
    // time, such as control, angulo and usabaMano, are left out.
    t.field("jugador", &P::jugador)
        .field("jugadorEscalera", &P::jugadorEscalera)
        .field("escalera", &P::escalera)
        .field("Libreria", &P::Libreria)
        .field("pos", &P::pos)
        .field("tiempoPos", &P::tiempoPos)
        .field("tiempoMirar", &P::tiempoMirar)
        .field("botones", &P::botones)
        .field("colider", &P::colider)
        .field("sonido", &P::sonido)
        .field("comienzo", &P::comienzo)
        .field("fin", &P::fin)
        .method("RecogerEscalera", &P::RecogerEscalera)
        .method("OcultarBotones", &P::OcultarBotones)
        .method("MostrarBotones", &P::MostrarBotones);
});
ENGINE_COMPONENT(dropEscalera, FrameTarget, [](auto& t) {
    using D = dropEscalera;
    t.field("Libreria", &D::Libreria)
        .field("PickEscalera", &D::PickEscalera)
        .field("jugador", &D::jugador)
        .field("escalera", &D::escalera)
        .field("pos", &D::pos)
        .field("tiempoPos", &D::tiempoPos)
        .field("tiempoMirar", &D::tiempoMirar)
        .field("sonido", &D::sonido)
        .field("comienzo", &D::comienzo)
        .method("SoltarEscalera", &D::SoltarEscalera);
});
ENGINE_COMPONENT(climbWindow, engine::Behaviour, [](auto& t) {
    // Detectar takes a bool, so an event can tell the window which side the player is on before
    // Interactuar reads it.
    t.field("Libreria", &climbWindow::Libreria)
        .field("pos", &climbWindow::pos)
        .field("outSide", &climbWindow::outSide)
        .method("Interactuar", &climbWindow::Interactuar)
        .method("Detectar", &climbWindow::Detectar);
});
ENGINE_COMPONENT(usaVentana, engine::Behaviour, [](auto& t) {
    // cantidad is bound, so a scene may start the count above zero; entro is not, and gets its
    // flags in awake.
    t.field("trigger", &usaVentana::trigger)
        .field("dialogoObservar", &usaVentana::dialogoObservar)
        .field("cantidad", &usaVentana::cantidad)
        .field("evento", &usaVentana::evento)
        .method("MisionObservar", &usaVentana::MisionObservar)
        .method("MisionCompleta", &usaVentana::MisionCompleta)
        .method("Activar", &usaVentana::Activar)
        .method("Destruir", &usaVentana::Destruir);
});

}  // namespace game
