/*
 * Plays out four scripted actions on level objects as coroutines. Interactuar starts a routine
 * that awaits approach, takes the camera with hold, then steps through waits, event lists and
 * animator values until release hands control back. The button states that hide saves on the way
 * in are what restore reads on the way out, so one save must pair with one restore. Pointers to
 * the camera and the service are fetched again after waits, and a missing one just skips its step.
 * The boards split their action over two uses and keep the player held between them. The
 * registrations at the end publish the names used for fields, messages and routines.
 */
#include "items/tool_scenes.h"

#include "engine/anim/animator.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/quick_time.h"
#include "player/registry.h"
#include "shell/event_lists.h"
#include "shell/volume_fades.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;

// ---- the shared frame

controlador* ToolScene::player() const {
    // Null when the registry, its jugador or the controller component is missing; callers test for
    // it instead of assuming a player.
    libreria* l = lib();
    return l && l->jugador ? l->jugador->get_component<controlador>() : nullptr;
}

cam* ToolScene::camera() const {
    controlador* c = player();
    return c ? c->camara.get() : nullptr;
}

PosicionarEstatico* ToolScene::service() const {
    libreria* l = lib();
    return l ? l->posicionar.get() : nullptr;
}

// Null slots keep their false entry, so indexes in both vectors stay aligned. A second call
// without a restore between them would save the already hidden state and lose the first one.
void ToolScene::hide(const std::vector<Ref<Object>>& botones, std::vector<bool>& saved) {
    saved.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* o = botones[k].get()) {
            saved[k] = o->active_self();
            o->set_active(false);
        }
}

// Stops at the shorter vector, so an empty `saved` leaves the buttons untouched; BreakWood::Romper
// relies on that.
void ToolScene::restore(const std::vector<Ref<Object>>& botones, const std::vector<bool>& saved) {
    for (std::size_t k = 0; k < botones.size() && k < saved.size(); ++k)
        if (Object* o = botones[k].get()) o->set_active(saved[k]);
}

engine::Routine ToolScene::approach(Ref<Object> pos, const std::vector<Ref<Object>>& botones, std::vector<bool>& saved,
                                    Approach a, bool& ok, float* yaw_left) {
    ok = false;
    controlador* c = player();
    PosicionarEstatico* s = service();
    // Checked before anything is hidden or moved, so a failed start needs no undoing here. A
    // caller that changed something beforehand must put it back itself, as hacha does with
    // `block`.
    if (!c || !s || !pos) {
        engine::log::error("{} on \"{}\": needs Libreria with jugador and posicionar, and pos", type_name(), name());
        co_return;
    }
    // Means only that the start had what it needed: it stays true even if the turn below times
    // out.
    ok = true;
    // Held as a Ref across the waits, so the turning loop ends if the player is destroyed
    // meanwhile.
    Ref<controlador> control(c);
    hide(botones, saved);
    frame_.free_right_hand(*c, lib()->velaInventario.get());
    if (GuiBotones* b = c->boton.get()) {
        // The plain branch copies `crouch`, so a crouched player is asked to stand and a standing
        // one has any earlier request cleared. release clears the request in the end.
        if (a.stand_only_when_crouched)
            InteractionFrame::make_stand(*c);
        else
            b->forceToStand = b->crouch;
    }
    // Read once before the walk: both the look direction and the tolerance test below aim at this
    // same yaw.
    const float yaw = pos->transform().euler_angles().y;
    co_await InteractionFrame::approach(Ref<PosicionarEstatico>(s), pos, a.walk_speed, Vec3(a.pitch, yaw, 0.0f),
                                        a.look_speed, a.walk);
    if (a.yaw_tolerance > 0.0f) {
        // Once within the tolerance the test stays passed.
        float waited = 0.0f;
        while (control && pos) {
            // The shortest turn is measured, so a player at 350 degrees and a marker at 5 are 15
            // apart, not 345.
            float d = std::abs(mathf::delta_angle(control->object().transform().euler_angles().y, yaw));
            // Written on each pass before the exits, so the caller is left with the last error
            // measured, also after a timeout.
            if (yaw_left) *yaw_left = d;
            if (d <= a.yaw_tolerance) break;
            // A turn that never settles costs at most about yaw_wait_limit seconds; the scene then
            // goes on with the player slightly off instead of hanging with the buttons hidden.
            if (waited >= yaw_wait_limit) {
                engine::log::warn("{}: the player never turned within {} degrees of the marker", type_name(),
                                  a.yaw_tolerance);
                break;
            }
            waited += engine::Time::delta();
            co_await engine::next_frame();
        }
    }
    co_await frame_.wait_freed_hand(control, true);
}

// `more_down` does not make the camera look further down, it only clears lookMoreDown too.
// lookDown and lookUp are cleared here, so a scene that wants one of them must set it after this
// call.
void ToolScene::hold(bool more_down, bool midle) {
    if (PosicionarEstatico* s = service()) s->mirar = false;
    cam* k = camera();
    if (!k) return;
    k->reset4 = false;
    k->bloqueado = true;
    k->lookDown = k->lookUp = false;
    if (more_down) k->lookMoreDown = false;
    k->speedEstabilizar = 1.5f;
    k->lookMidle = midle;
    k->estabilizar = true;
    k->cinematica = true;
}

// Does not touch estabilizar, lookMidle or lookDown. The scenes switch estabilizar off themselves
// and let one frame pass before calling this. The buttons are restored even when there is no
// player or camera.
void ToolScene::release(const std::vector<Ref<Object>>& botones, const std::vector<bool>& saved) {
    if (cam* k = camera()) {
        k->bloqueado = false;
        k->congelar = false;
        k->mirar = true;
        k->cinematica = false;
    }
    controlador* c = player();
    if (c && c->boton) {
        c->boton->forceToStand = false;
        c->boton->block = false;
    }
    if (PosicionarEstatico* s = service()) s->mirar = false;
    if (c) c->Reset();
    restore(botones, saved);
}

void ToolScene::move_camera(Object* anchor, float speed) {
    if (cam* k = camera()) k->HandleMoverCamara(anchor, speed);
}

// The scenes set their parameter back to 0 before release, so the player's animator is not left in
// the action's state.
void ToolScene::body(const char* parameter, int value) {
    controlador* c = player();
    if (c && c->animador) c->animador->set_integer(parameter, value);
}

// ---- the stuck axe

void hacha::Interactuar() {
    ++usos;
    botonesBool.assign(botones.size(), false);
    start_routine(Acercarse(), "Acercarse");
    if (Object* u = ui.get()) u->set_active(false);
}

engine::Routine hacha::Acercarse() {
    Ref<hacha> self(this);
    bool ok = false;
    // Blocked before the approach begins, so the buttons' component is already held off during the
    // walk. release lifts it at the end.
    if (controlador* c = player(); c && c->boton) c->boton->block = true;
    // Must be read before approach, which frees the right hand and would make the answer
    // meaningless.
    usabaMano = player() && player()->manoDerechaEnUso;
    co_await approach(pos, botones, botonesBool, {tiempoPos, 50.0f, 0.3f, PosicionarEstatico::Walk::plain, 0.0f, true}, ok);
    if (!self) co_return;
    if (!ok) {
        // release is never reached on this path, so the block set above has to be lifted here.
        if (controlador* c = player(); c && c->boton) c->boton->block = false;
        co_return;
    }

    fire(eventos, 3);
    if (PosicionarEstatico* s = service()) s->mirar = false;
    body("hacha", 1);
    if (cam* k = camera()) {
        k->timeResetAngle(0.2f);
        k->GetAngles(75.0f, pos ? pos->transform().euler_angles().y : 0.0f);
    }
    co_await engine::wait_seconds(0.3f);

    hold(false, false);
    // Has to follow hold, which clears lookDown.
    if (cam* k = camera()) k->lookDown = true;
    co_await engine::wait_seconds(0.4f);

    fire(eventos, 0);
    co_await engine::next_frame();

    // The pull: the player taps until the meter is full.
    BotonTimeEvents* meter = Libreria ? Libreria->botonTimeEvent.get() : nullptr;
    // A Ref, so the loop below also ends if the meter is destroyed during the pull.
    Ref<BotonTimeEvents> boton(meter);
    engine::Animator* axe = get_component<engine::Animator>();
    fadeSonidoUpdate* fader = sonidoHacha ? sonidoHacha->get_component<fadeSonidoUpdate>() : nullptr;
    // Starts looping at volume 0; the fader in the loop below brings the sound up and down with
    // the taps.
    if (engine::AudioSource* a = sonidoHacha ? sonidoHacha->get_component<engine::AudioSource>() : nullptr) {
        a->loop = true;
        a->set_volume(0.0f);
        a->play();
    }
    if (!meter) engine::log::error("hacha: the registry gives no quick-time button; the axe comes out at once");
    // The meter's value drives the axe's animation directly, while ejecutarEvento decides whether
    // the sound rises or falls. With no meter the loop is skipped and the axe goes straight to its
    // full position, so the scene can still finish.
    while (boton && boton->value < BotonTimeEvents::full) {
        if (fader) {
            if (boton->ejecutarEvento)
                fader->Subir(1.2f);
            else
                fader->Bajar(0.9f);
        }
        if (axe) axe->set_float("hacha", boton->value);
        co_await engine::next_frame();
    }
    if (fader) fader->Bajar(3.0f);
    // The loop leaves before passing on the final value, so the end position is set explicitly.
    if (axe) axe->set_float("hacha", BotonTimeEvents::full);
    body("hacha", 2);
    fire(eventos, 4);
    co_await engine::wait_seconds(0.2f);

    // Emptied after use because the meter belongs to the registry and would otherwise still read
    // full the next time this value is tested.
    if (boton) boton->value = 0.0f;
    co_await engine::wait_seconds(1.0f);
    // The lists do not fire in index order. Counted from the full meter, list 1 comes at 1.2 s,
    // list 2 at 3.7 s and list 5 one frame after 4.4 s.
    fire(eventos, 1);
    co_await engine::wait_seconds(2.5f);
    fire(eventos, 2);
    co_await engine::wait_seconds(0.7f);
    if (cam* k = camera()) k->estabilizar = false;
    co_await engine::next_frame();

    fire(eventos, 5);
    body("hacha", 0);
    release(botones, botonesBool);
    for (auto& o : objToDestroy)
        if (Object* p = o.get()) world().destroy(*p);
    // Kept last: release still needs this component's button lists and its registry.
    world().destroy(object());
}

// ---- the barrel

void barril::start() { id = object().tag(); }

// Both flags must be set, by RecibirBidon and RecibirManguera, before the action runs. Otherwise
// only a message is shown, and the icon stays for a later try.
void barril::Interactuar() {
    ++usos;
    if (b.size() < 2) b.resize(2, false);
    if (!(b[0] && b[1])) {
        start_routine(Mensaje(), "Mensaje");
        return;
    }
    botonesBool.assign(botones.size(), false);
    start_routine(Acercarse(), "Acercarse");
    if (Object* i = icon.get()) i->set_active(false);
}

// Picks the text by what is there: neither gives 0, only the hose gives 1, only the fuel can gives
// 2. So b = {true, false} shows texto[2].
engine::Routine barril::Mensaje() {
    // Untagged while the message is up, so a lookup by tag does not find the barrel again. The tag
    // read in start comes back once something else hides the message, or at once when that text is
    // missing.
    object().set_tag("Untagged");
    std::size_t k = !b[0] && !b[1] ? 0 : (b[1] ? 1 : 2);
    Ref<Object> m = k < texto.size() ? texto[k] : Ref<Object>();
    if (m) m->set_active(true);
    fire(eventos, 0);
    while (m && m->active_self()) co_await engine::next_frame();
    object().set_tag(id);
    fire(eventos, 1);
}

engine::Routine barril::Acercarse() {
    Ref<barril> self(this);
    bool ok = false;
    co_await approach(pos, botones, botonesBool, {0.4f, 45.0f, 0.4f, PosicionarEstatico::Walk::constant, 0.08f}, ok);
    if (!ok || !self) co_return;
    // Started by name, so it depends on the "Accion" routine registered at the end of the file;
    // renaming one without the other breaks the scene.
    start_routine("Accion");
}

// Runs about 10.5 s: the camera moves back at 0.5 s, looks down from 4.5 s, the body returns to 0
// at 8.5 s and the camera starts home at 10.2 s.
engine::Routine barril::Accion() {
    if (Eventos* e = get_component<Eventos>()) e->Accion();
    hold(true);
    body("accion", 15);
    co_await engine::wait_seconds(0.5f);
    if (cam* k = camera()) move_camera(k->posMiddleBack.get(), 0.3f);
    co_await engine::wait_seconds(4.0f);
    if (cam* k = camera()) {
        k->lookMidle = false;
        k->lookDown = true;
    }
    co_await engine::wait_seconds(4.0f);
    if (cam* k = camera()) {
        k->lookMoreDown = false;
        k->lookDown = true;
    }
    body("accion", 0);
    co_await engine::wait_seconds(1.7f);
    if (cam* k = camera()) move_camera(k->posCamara1.get(), 0.25f);
    if (PosicionarEstatico* s = service()) s->forzar = true;
    if (cam* k = camera()) k->estabilizar = false;
    co_await engine::next_frame();
    // The view is given back 0.3 s before the buttons and the controller's Reset. release later
    // writes the same first four flags again, while the look angle and reset flags are set only
    // here.
    if (cam* k = camera()) {
        k->bloqueado = false;
        k->congelar = false;
        k->mirar = true;
        k->cinematica = false;
        k->lookDown = false;
        k->lookY = 35.0f;
        k->reset = false;
        k->reset1 = true;
        k->timeResetAngle(0.1f);
    }
    co_await engine::wait_seconds(0.3f);
    release(botones, botonesBool);
}

// ---- the boards

void BreakWood::Interactuar() {
    ++usos;
    if (Cantidad == 0)
        start_routine(PrimeraParte(), "PrimeraParte");
    else if (Cantidad == 1)
        SegundaParte();
    ++Cantidad;
}

void BreakWood::SegundaParte() {
    // Turns back a call that arrives before the first strike has finished. Clearing the flag next
    // means two calls in a row, say from a use and from the animation, start Romper once.
    if (!waiting_second_) return;
    waiting_second_ = false;
    // Whichever route brought the second strike (the action button clears it itself, the axe's USE
    // does not), no later pick-up may slip through while the player is still busy.
    if (controlador* c = player()) c->forzarPickUp = false;
    start_routine(Romper(), "Romper");
}

// Drives the animator on the first child of `madera`: 1 after the first strike, 2 after the
// second. Without a child or an animator nothing happens.
void BreakWood::boards(int v) {
    Object* m = madera.get();
    engine::Animator* a = m && m->transform().child_count() > 0
                              ? m->transform().child(0)->object().get_component<engine::Animator>()
                              : nullptr;
    if (a) a->set_integer("madera", v);
}

// Ends without release on purpose of the sequence: the camera stays held and the buttons hidden
// until Romper. The states saved by approach in botonesBool must therefore survive until then.
engine::Routine BreakWood::PrimeraParte() {
    Ref<BreakWood> self(this);
    // Fires before the approach, so its listeners run even when the approach then fails.
    fire(eventos, 2);
    bool ok = false;
    co_await approach(pos, botones, botonesBool, {0.35f, 20.0f, 0.3f, PosicionarEstatico::Walk::plain, 0.0f}, ok);
    if (!ok || !self) co_return;
    fire(eventos, 0);
    if (cam* k = camera()) move_camera(k->posBack.get(), 0.7f);
    hold();
    body("hacha", 3);
    co_await engine::wait_seconds(1.5f);
    boards(1);
    fire(eventos, 3);
    co_await engine::wait_seconds(1.6f);
    // The player stays in place, still busy; the next use goes through.
    if (controlador* c = player()) c->forzarPickUp = true;
    // Opened last, 3.1 s after the strike begins (1.5 + 1.6), so that Romper cannot overlap this
    // routine.
    waiting_second_ = true;
}

// Relies on PrimeraParte having placed the player and taken the camera, so it has no approach or
// hold of its own. The boards give way after 1.0 s and control returns about 1.1 s later.
engine::Routine BreakWood::Romper() {
    fire(eventos, 4);
    body("hacha", 4);
    co_await engine::wait_seconds(1.0f);
    boards(2);
    fire(eventos, 3);
    if (cam* k = camera()) move_camera(k->posCamara1.get(), 0.3f);
    co_await engine::wait_seconds(1.1f);
    if (cam* k = camera()) k->estabilizar = false;
    fire(eventos, 1);
    co_await engine::next_frame();
    body("hacha", 0);
    release(botones, {});  // the buttons come back through MostrarBotones, which says so
    engine::log::debug("end hacha");
    MostrarBotones();
}

void BreakWood::MostrarBotones() {
    restore(botones, botonesBool);
    engine::log::debug("mostrar botones");
}

// ---- the horn's place

void bocina::Interactuar() {
    ++usos;
    botonesBool.assign(botones.size(), false);
    start_routine(Acercarse(), "Acercarse");
    if (Object* i = icon.get()) i->set_active(false);
}

// After the approach the lists fire as 0 at the start, 1 at 2.9 s, 4 at 4.6 s, 2 at 5.1 s, 5 at
// 7.2 s and 3 at 8.9 s; release follows at about 9.5 s. Changing one wait shifts all the later
// steps.
engine::Routine bocina::Acercarse() {
    Ref<bocina> self(this);
    fire(eventos, 6);
    bool ok = false;
    // Waits for the turn to come within 0.18 degrees; `distancia` keeps the last error measured,
    // in degrees despite its name.
    co_await approach(pos, botones, botonesBool, {0.35f, 50.0f, 0.4f, PosicionarEstatico::Walk::plain, 0.18f}, ok,
                      &distancia);
    if (!ok || !self) co_return;
    // Shown only once the player has arrived, so a failed approach never leaves a horn in place.
    if (Object* h = Bocina.get()) {
        h->set_active(true);
        if (engine::Animator* a = h->get_component<engine::Animator>()) a->play("put", -1, 0.0f);
    }
    if (Eventos* e = get_component<Eventos>()) e->Accion();
    hold();
    body("accion", 3);
    fire(eventos, 0);
    co_await engine::wait_seconds(1.7f);
    if (cam* k = camera()) move_camera(k->posBack.get(), 0.4f);
    co_await engine::wait_seconds(1.2f);
    fire(eventos, 1);
    co_await engine::wait_seconds(1.7f);
    fire(eventos, 4);
    co_await engine::wait_seconds(0.5f);
    fire(eventos, 2);
    co_await engine::wait_seconds(2.1f);
    fire(eventos, 5);
    co_await engine::wait_seconds(1.4f);
    if (cam* k = camera()) {
        k->lookMidle = false;
        k->lookDown = true;
    }
    co_await engine::wait_seconds(0.3f);
    fire(eventos, 3);
    body("accion", 0);
    if (cam* k = camera()) move_camera(k->posCamara1.get(), 0.15f);
    co_await engine::wait_seconds(0.6f);
    if (cam* k = camera()) k->estabilizar = false;
    co_await engine::next_frame();
    release(botones, botonesBool);
    // Set during the scene and not cleared by release, so it is cleared here.
    if (cam* k = camera()) k->lookDown = false;
}

// The strings are the names by which fields and methods are reached, so they must stay in step
// with whatever uses them. The scenes below name ToolScene as their base.
ENGINE_COMPONENT(ToolScene, engine::Behaviour, [](auto& t) {
    t.field("usos", &ToolScene::usos).method("Armar", &ToolScene::Armar);
});

ENGINE_COMPONENT(hacha, ToolScene, [](auto& t) {
    t.field("jugador", &hacha::jugador)
        .field("Libreria", &hacha::Libreria)
        .field("pos", &hacha::pos)
        .field("tiempoPos", &hacha::tiempoPos)
        .field("eventos", &hacha::eventos)
        .field("usabaMano", &hacha::usabaMano)
        .field("botones", &hacha::botones)
        .field("sonidoHacha", &hacha::sonidoHacha)
        .field("ui", &hacha::ui)
        .field("objToDestroy", &hacha::objToDestroy)
        .method("Interactuar", &hacha::Interactuar)
        .method("OcultarBotones", &hacha::OcultarBotones)
        .method("MostrarBotones", &hacha::MostrarBotones);
});

// The flags in `b` are not registered as fields; they change through the two Recibir methods.
// Mensaje and Accion are registered as routines, which starting by name needs.
ENGINE_COMPONENT(barril, ToolScene, [](auto& t) {
    t.field("texto", &barril::texto)
        .field("eventos", &barril::eventos)
        .field("id", &barril::id)
        .field("Libreria", &barril::Libreria)
        .field("pos", &barril::pos)
        .field("botones", &barril::botones)
        .field("icon", &barril::icon)
        .method("Interactuar", &barril::Interactuar)
        .method("RecibirBidon", &barril::RecibirBidon)
        .method("RecibirManguera", &barril::RecibirManguera)
        .method("OcultarBotones", &barril::OcultarBotones)
        .method("MostrarBotones", &barril::MostrarBotones)
        .routine("Mensaje", &barril::Mensaje)
        .routine("Accion", &barril::Accion);
});

// SegundaParte is registered because the player's strike animation sends it by name, besides the
// call from Interactuar.
ENGINE_COMPONENT(BreakWood, ToolScene, [](auto& t) {
    t.field("madera", &BreakWood::madera)
        .field("Libreria", &BreakWood::Libreria)
        .field("pos", &BreakWood::pos)
        .field("eventos", &BreakWood::eventos)
        .field("botones", &BreakWood::botones)
        .field("Cantidad", &BreakWood::Cantidad)
        .method("Interactuar", &BreakWood::Interactuar)
        .method("SegundaParte", &BreakWood::SegundaParte)
        .method("OcultarBotones", &BreakWood::OcultarBotones)
        .method("MostrarBotones", &BreakWood::MostrarBotones);
});

ENGINE_COMPONENT(bocina, ToolScene, [](auto& t) {
    t.field("Libreria", &bocina::Libreria)
        .field("Bocina", &bocina::Bocina)
        .field("pos", &bocina::pos)
        .field("botones", &bocina::botones)
        .field("eventos", &bocina::eventos)
        .field("distancia", &bocina::distancia)
        .field("icon", &bocina::icon)
        .method("Interactuar", &bocina::Interactuar)
        .method("OcultarBotones", &bocina::OcultarBotones)
        .method("MostrarBotones", &bocina::MostrarBotones);
});

}  // namespace game
