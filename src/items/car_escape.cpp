/*
 * Plays two scripted interactions at the car: DoorCar seats the player and works the door, key and
 * lever, while hood has the player open the bonnet with an upward swipe. In both, Interactuar
 * starts Interactuar1, which hides the buttons, frees the right hand and lets the positioning
 * service bring the player to a marker. A second routine, EntrarAlAuto or Accion, then plays the
 * timed steps. hood hands control back at its end, whereas DoorCar leaves the player seated.
 * Objects may vanish during a wait, so the routines test their refs before going on.
 */
#include "items/car_escape.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/reflect/registry.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "player/registry.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// ---- getting into the car

void DoorCar::awake() {
    if (jugador) {
        control = Ref<controlador>(jugador->get_component<controlador>());
        cc = Ref<engine::CharacterController>(jugador->get_component<engine::CharacterController>());
    }
    if (camino) animadorPath = Ref<engine::Animator>(camino->get_component<engine::Animator>());
    // Puts the lever in its rear pose at creation, so that Palanca has a forward movement to show
    // later.
    state(0, palancaAtras);
}

// The sound is placed at the registry's camera, or at the player's own camera object when that is
// missing. With neither, nothing plays.
void DoorCar::play(std::size_t clip) {
    if (clip >= Sonido.size() || !Sonido[clip]) return;
    Object* at = Libreria ? Libreria->Camara.get() : nullptr;
    if (!at && control) at = control->camaraObj.get();
    if (at) engine::play_clip_at_point(Sonido[clip], at->transform().position(), 0.5f);
}

// Slots as used here: 0 the lever, 1 the key, 2 the door. An unfilled slot is skipped.
void DoorCar::state(std::size_t a, const std::string& s) {
    if (engine::Animator* an = entry_or(animatorCar, a, Ref<engine::Animator>()).get()) an->play(s, 0, 0.0f);
}

// Unlike hood, this keeps no record of which buttons were active, and nothing here shows them
// again.
void DoorCar::OcultarBotones() {
    for (auto& b : botones)
        if (b) b->set_active(false);
}

void DoorCar::Palanca() {
    state(0, palancaAdelante);
    play(0);
}
void DoorCar::Llave() {
    state(1, llaveOn);
    play(1);
}
void DoorCar::OpenDoorCar() {
    state(2, openDoor);
    play(2);
}
// The closing sound comes 0.5 s after the animation starts, and the ambience event fires with it.
engine::Routine DoorCar::CloseDoorCar() {
    Ref<DoorCar> self(this);
    state(2, closeDoor);
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    play(3);
    sonidoAmbiente.invoke();
}

void DoorCar::Interactuar() { start_routine(Interactuar1(), "Interactuar1"); }

// Prepares the player and brings them to the door marker. A missing controller ends it before
// anything has been changed.
engine::Routine DoorCar::Interactuar1() {
    Ref<DoorCar> self(this);
    if (!control) {
        engine::log::error("DoorCar on \"{}\": jugador has no controlador", name());
        co_return;
    }
    Ref<controlador> c = control;
    VelaInventarioUpdate* vela = Libreria ? Libreria->velaInventario.get() : nullptr;
    if (vela) vela->Guardar();  // the candle's state first, before the hand lets it go
    // Replaced before the first wait, so code that looks for the door's former tag stops finding
    // it while the sequence runs.
    object().set_tag("Untagged");
    if (c->animador) c->animador->set_bool(forceIdle, true);
    if (c->Motor) c->Motor->block();
    comenzar.invoke();
    if (c->boton) c->boton->block = true;
    OcultarBotones();
    // The capsule is off before the service starts moving the player, so the door and car can't
    // block the approach.
    if (cc) cc->set_enabled(false);
    usabaMano = frame_.free_right_hand(*c, vela);
    InteractionFrame::make_stand(*c);
    Ref<PosicionarEstatico> service(Libreria ? Libreria->posicionar.get() : nullptr);
    Object* marker = entry_or(pos, 0, Ref<Object>()).get();
    // Lists that are too short fall back to 1 s for each time.
    if (service && marker) {
        Vec3 ang = InteractionFrame::fill_angles(angulos, 0, *marker, 55.0f);
        service->Parametros(marker, entry_or(tiempoPos, 0, 1.0f), ang, entry_or(tiempoMirar, 0, 1.0f));
        service->AjustarPosicionCompleta(true, false);
        // Polls once a frame. The loop also ends if the service itself disappears, which is why it
        // is held in a Ref.
        while (service && !service->listo) {
            co_await engine::next_frame();
            if (!self) co_return;
        }
    } else {
        // Only logged: the sequence continues, and the player enters from wherever they stand.
        engine::log::error("DoorCar on \"{}\": no positioning service or door marker", name());
    }
    co_await InteractionFrame::wait_hand_free(c, usabaMano);
    if (!self) co_return;
    if (service) service->mirar = false;
    start_routine(EntrarAlAuto(), "EntrarAlAuto");
}

// Timeline from the start: door opens at 0.5 s, ikEmpezar at 2.5, door closes at 2.7, ikMedio at
// 3.5, key at 4.0, ikFin at 5.8, lever at 6.2, camera centred at 7.2, ikFinal at 7.7, look limits
// at 8.2, and the camera is freed a frame later. The waits are relative, so changing one shifts
// all that follow.
engine::Routine DoorCar::EntrarAlAuto() {
    Ref<DoorCar> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    // Looks the camera up afresh at each step, so no raw camera pointer is carried across a wait.
    auto k = [&]() { return c ? c->camara.get() : nullptr; };
    auto wait = [&](float s) { return engine::wait_seconds(s); };

    // 1: into the seat along the carrier. The full walk left gravity off; the seated pose needs it
    // off (the capsule is disabled and the player rides the car), so it stays off for good.
    if (jugador && auto_) jugador->transform().set_parent(&auto_->transform(), true);
    carEvent.invoke();
    if (bidon) bidon->set_enabled(false);
    if (service) service->mirar = false;
    if (cam* m = k()) {
        m->timeResetAngle(0.2f);
        Object* marker = entry_or(pos, 0, Ref<Object>()).get();
        m->GetAngles(75.0f, marker ? marker->transform().euler_angles().y : 0.0f);
    }
    if (stepFoot* p = c->pasos.get()) {
        p->sonidos = p->concreto;
        p->forzarPasos = true;
    }
    if (c->animador) c->animador->set_integer(inCar, 2);
    if (animadorPath) animadorPath->play(path, 0, 0.0f);
    if (service) start_routine(service->SeguirCaminoAuto(camino, 2.0f, true), "SeguirCaminoAuto");
    co_await wait(0.3f);
    if (!self || !c) co_return;
    // 2
    if (cam* m = k()) {
        m->reset4 = false;
        m->bloqueado = true;
        m->lookMidle = false;
        m->lookUp = false;
        m->speedEstabilizar = 1.5f;
        m->lookDown = true;
        m->estabilizar = true;
        m->cinematica = true;
    }
    co_await wait(0.2f);
    if (!self || !c) co_return;
    OpenDoorCar();  // 3
    co_await wait(2.0f);
    if (!self || !c) co_return;
    ikEmpezar.invoke();  // 4
    co_await wait(0.2f);
    if (!self || !c) co_return;
    // Started alongside, not awaited: its sound lands 0.5 s later, still ahead of ikMedio at 0.8
    // s.
    start_routine(CloseDoorCar(), "CloseDoorCar");  // 5
    co_await wait(0.8f);
    if (!self || !c) co_return;
    ikMedio.invoke();  // 6
    co_await wait(0.5f);
    if (!self || !c) co_return;
    Llave();  // 7
    co_await wait(1.8f);
    if (!self || !c) co_return;
    ikFin.invoke();  // 8
    co_await wait(0.4f);
    if (!self || !c) co_return;
    Palanca();  // 9
    co_await wait(1.0f);
    if (!self || !c) co_return;
    if (cam* m = k()) {  // 10
        m->lookMidle = true;
        m->lookDown = false;
        m->lookUp = false;
    }
    co_await wait(0.5f);
    if (!self || !c) co_return;
    ikFinal.invoke();  // 11
    co_await wait(0.5f);
    if (!self || !c) co_return;
    // The limits are set a frame before bloqueado is cleared, so free look begins inside them.
    if (cam* m = k()) {  // 12
        m->child = true;
        m->SendAngleLimit(15.0f, 40.0f);
        m->limitSide(45.0f, 15.0f);
    }
    co_await engine::next_frame();
    if (!self || !c) co_return;
    if (cam* m = k()) {  // 13
        m->bloqueado = false;
        m->lookMidle = false;
        m->child = false;
    }
    // The motor and button blocks set in Interactuar1 are not lifted here, because the player
    // stays in the seat.
    c->haciendo = false;
    if (service) service->seguir = false;
}

// ---- the bonnet

float hood::yaw_gap(float a, float b) {
    // Smallest angle between two headings, from 0 to 180. For 350 and 10 the plain difference is
    // 340, which becomes 20, so a turn across north isn't mistaken for a large one.
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

void hood::OcultarBotones() {
    // The active states are read before the frame hides the buttons; afterwards they would all
    // read as inactive. An empty slot counts as inactive.
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k) botonesBool[k] = botones[k] && botones[k]->active_self();
    frame_.hide_buttons(botones);
}

void hood::MostrarBotones() { frame_.show_buttons(); }

void hood::Interactuar() {
    // Counts calls, including ones where Interactuar1 then stops early.
    ++usos;
    botonesBool.assign(botones.size(), false);
    start_routine(Interactuar1(), "Interactuar1");
    if (icon) icon->set_active(false);
}

// Finds the controller through the registry on each use, and returns before hiding anything if
// there is none.
engine::Routine hood::Interactuar1() {
    Ref<hood> self(this);
    controlador* c0 = Libreria && Libreria->jugador ? InteractionFrame::controller_of(Libreria->jugador.get(), "hood") : nullptr;
    if (!c0) co_return;
    Ref<controlador> c(c0);
    OcultarBotones();
    usabaMano_ = frame_.free_right_hand(*c, Libreria->velaInventario.get());
    // Asks for standing only if the player is crouching now; Accion clears the request at its end.
    if (c->boton) c->boton->forceToStand = c->boton->crouch;
    Ref<PosicionarEstatico> service(Libreria->posicionar.get());
    if (!service || !pos) {
        engine::log::error("hood on \"{}\": no positioning service or stand point", name());
        co_return;
    }
    const float yaw = pos->transform().euler_angles().y;
    // Look 45 degrees down along the stand point's heading, with 0.4 s for the move and 0.4 s for
    // the turn.
    service->Parametros(pos.get(), 0.4f, Vec3(45.0f, yaw, 0.0f), 0.4f);
    service->AjustarPosicionConstante();
    // Facing the stand point within a hair, but never longer than the walk itself may take: a
    // turn that cannot settle must not hold the player for ever.
    const float until = engine::Time::time() + PosicionarEstatico::plain_timeout;
    // Reads the player's heading anew on each call. With no player it stays false, and then the
    // deadline is what lets the loop end.
    auto facing_it = [&] {
        Object* j = Libreria ? Libreria->jugador.get() : nullptr;
        return j && yaw_gap(j->transform().euler_angles().y, yaw) <= facing;
    };
    // listo is required in either case; the deadline excuses only the facing test, not the walk.
    while (service && !(service->listo && (facing_it() || engine::Time::time() >= until))) {
        co_await engine::next_frame();
        if (!self) co_return;
    }
    if (usabaMano_) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
    }
    start_routine(Accion(), "Accion");
}

// Plays the bonnet action: 3.5 s of animation, an open-ended wait for an upward swipe, 2.3 s to
// finish, then the release. eventos run at the start and eventos1 once the swipe succeeds.
engine::Routine hood::Accion() {
    Ref<hood> self(this);
    for (const auto& e : eventos) e.Ejecutar(*this);
    Object* sw = Libreria ? Libreria->swipe.get() : nullptr;
    // The prompt, the swipe reader and the service are used on both sides of waits, so they are
    // held as Refs.
    Ref<swipeControl> swipe(sw ? sw->get_component<swipeControl>() : nullptr);
    Ref<engine::Animator> prompt(sw ? sw->get_component<engine::Animator>() : nullptr);
    Ref<PosicionarEstatico> service(Libreria ? Libreria->posicionar.get() : nullptr);
    Ref<controlador> c(Libreria && Libreria->jugador ? Libreria->jugador->get_component<controlador>() : nullptr);
    if (!c) co_return;
    if (service) service->mirar = false;
    if (cam* m = c->camara.get()) {
        m->reset4 = false;
        m->bloqueado = true;
        m->lookMidle = false;
        m->lookMoreDown = false;
        m->lookUp = false;
        m->speedEstabilizar = 1.5f;
        m->lookDown = true;
        m->estabilizar = true;
        m->cinematica = true;
    }
    if (c->animador) c->animador->set_integer("accion", 14);
    co_await engine::wait_seconds(3.5f);
    if (!self || !c) co_return;
    if (!swipe) {
        engine::log::error("hood on \"{}\": the registry's swipe has no swipeControl", name());
        co_return;
    }
    swipe->Stop();
    if (prompt) prompt->play("Up", 0, 0.0f);
    swipe->Swipe();
    for (;;) {
        co_await engine::next_frame();
        if (!self || !c || !swipe) co_return;
        // Tested first, so an upward swipe wins if another direction is flagged in the same frame.
        if (swipe->swipeUp) break;
        // A wrong direction costs nothing but a retry: detection is restarted and the prompt
        // replayed from its beginning.
        if (swipe->swipeDown || swipe->swipeL || swipe->swipeR) {
            swipe->Stop();
            swipe->Swipe();
            if (prompt) {
                prompt->play("raiz", 0, 0.0f);
                prompt->play("Up", 0, 0.0f);
            }
            engine::log::debug("fallaste");
        }
    }
    for (const auto& e : eventos1) e.Ejecutar(*this);
    // The hose event needs the hose within 2 units of this object, 2 included. The distance is
    // measured after eventos1 has run, so a move made there counts.
    if (Manguera && glm::length(Manguera->transform().position() - object().transform().position()) <= 2.0f)
        mangueraEvento.invoke();
    if (c->animador) c->animador->set_integer("accion", 0);
    co_await engine::wait_seconds(2.3f);
    if (!self || !c) co_return;
    if (service) service->forzar = true;
    // Stabilising ends a frame before the camera lock is lifted below.
    if (cam* m = c->camara.get()) m->estabilizar = false;
    co_await engine::next_frame();
    if (!self || !c) co_return;
    if (cam* m = c->camara.get()) {
        m->bloqueado = false;
        m->congelar = false;
        m->mirar = true;
        m->cinematica = false;
        m->lookDown = false;
    }
    // Undoes the stand request made in Interactuar1 along with the button block.
    if (c->boton) {
        c->boton->forceToStand = false;
        c->boton->block = false;
    }
    if (service) service->mirar = false;
    c->Reset();
    // Comes last, so the buttons return only after the camera and controller have been released.
    MostrarBotones();
}

// The keys must match scene data. control, cc and animadorPath are left out because awake() finds
// them.
ENGINE_COMPONENT(DoorCar, engine::Behaviour, [](auto& t) {
    using D = DoorCar;
    t.field("jugador", &D::jugador)
        .field("auto", &D::auto_)
        .field("pos", &D::pos)
        .field("tiempoPos", &D::tiempoPos)
        .field("tiempoMirar", &D::tiempoMirar)
        .field("angulos", &D::angulos)
        .field("botones", &D::botones)
        .field("animatorCar", &D::animatorCar)
        .field("Sonido", &D::Sonido)
        .field("Libreria", &D::Libreria)
        .field("camino", &D::camino)
        .field("path", &D::path)
        .field("forceIdle", &D::forceIdle)
        .field("inCar", &D::inCar)
        .field("palancaAdelante", &D::palancaAdelante)
        .field("palancaAtras", &D::palancaAtras)
        .field("llaveOn", &D::llaveOn)
        .field("openDoor", &D::openDoor)
        .field("closeDoor", &D::closeDoor)
        .field("tiempo", &D::tiempo)
        .field("bidon", &D::bidon)
        .field("comenzar", &D::comenzar)
        .field("carEvent", &D::carEvent)
        .field("ikEmpezar", &D::ikEmpezar)
        .field("ikMedio", &D::ikMedio)
        .field("ikFin", &D::ikFin)
        .field("ikFinal", &D::ikFinal)
        .field("sonidoAmbiente", &D::sonidoAmbiente)
        .method("Interactuar", &D::Interactuar)
        .method("OcultarBotones", &D::OcultarBotones)
        .method("Palanca", &D::Palanca)
        .method("Llave", &D::Llave)
        .method("OpenDoorCar", &D::OpenDoorCar);
});
// eventos and eventos1 are filled from scene data, which decides what raising the bonnet sets off.
ENGINE_COMPONENT(hood, engine::Behaviour, [](auto& t) {
    t.field("Libreria", &hood::Libreria)
        .field("pos", &hood::pos)
        .field("botones", &hood::botones)
        .field("icon", &hood::icon)
        .field("eventos", &hood::eventos)
        .field("eventos1", &hood::eventos1)
        .field("Manguera", &hood::Manguera)
        .field("mangueraEvento", &hood::mangueraEvento)
        .field("usos", &hood::usos)
        .method("Interactuar", &hood::Interactuar)
        .method("OcultarBotones", &hood::OcultarBotones)
        .method("MostrarBotones", &hood::MostrarBotones);
});

}  // namespace game
