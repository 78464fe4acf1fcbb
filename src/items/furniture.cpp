/*
 * Runs the player's use of a cabinet door, drawers and a fridge door, plus a lamp switch that
 * needs no player. Each use comes in two halves: PickUp1 brings the player to a marker and sets a
 * hand animation number, then SegundaParte1 moves the furniture, plays its sound and returns the
 * player to idle. The first half does not start the second, which has to be run after it. Open or
 * closed flags change only at the end of the second half, so both halves read the same state and
 * pick matching branches. Routines hold a Ref to their own component and test it after each wait,
 * because the component can be destroyed while they are suspended.
 */
#include "items/furniture.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/render/renderer.h"
#include "items/candle.h"
#include "story/overlays.h"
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

// A missing controller or animator makes this a no-op, so callers pass Control.get() unchecked.
void set_int(controlador* c, const std::string& parameter, int v) {
    if (c && c->animador) c->animador->set_integer(parameter, v);
}

}  // namespace

// ---- cabinet door

void DoorDrawer::awake() {
    // Control is derived from jugador here and is not a registered field; without a jugador it
    // stays empty and PickUp1 stops right after comienzo.
    Control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    DrawerDown = true;
}

void DoorDrawer::start() {
    // Brings the animator in line with the flag set in the scene: closeDrawer true means still
    // closed, state 0, and false means already open, state 1.
    if (animDrawer) animDrawer->set_integer(estado, closeDrawer ? 0 : 1);
}

// Frees the right hand while the player is already walking up, and only then waits for it. The
// hand is freed and comienzo fires even when the cabinet turns out to be open, since closeDrawer
// is tested after the approach.
engine::Routine DoorDrawer::PickUp1() {
    Ref<DoorDrawer> self(this);
    comienzo.invoke();
    if (!Control) co_return;
    // The cabinet's own way of freeing the hand: a lit candle is forced out (it comes back by
    // itself afterwards), as a routine of the cabinet; anything else is dropped.
    VelaInventarioUpdate* vela = Libreria ? Libreria->velaInventario.get() : nullptr;
    // Remembered before anything is released, because the live flag may change during the
    // approach. It records that a release was requested and has to be waited for.
    bool wait_hand = Control->manoDerechaEnUso;
    if (Control->manoDerechaEnUso) {
        if (!Control->velaOn) {
            if (Control->boton) Control->boton->LiberarMano();
        } else if (vela) {
            start_routine(vela->ForzarApagado1(false));
        } else {
            engine::log::error("DoorDrawer: a lit candle in hand but no candle service in Libreria");
            // Nothing has been started that would free the hand, so waiting for it could hold the
            // routine forever; the opening goes ahead with the candle still in hand.
            wait_hand = false;
        }
    }
    co_await markers().approach(posicionar, 0, 0, 50.0f, "DoorDrawer");
    if (!self) co_return;
    if (!closeDrawer) {
        Reset();  // an open cabinet is not closed again
        co_return;
    }
    // Comes after the approach so that walking and freeing the hand overlap. A hand that was empty
    // at the start skips the wait.
    if (wait_hand) co_await InteractionFrame::wait_hand_free(Control);
    if (!self) co_return;
    DrawerOpen();
}

void DoorDrawer::DrawerOpen() {
    set_int(Control.get(), CajonEstado, 1);
    ikOpenDrawer.invoke();
}

// The door moves at once, the player goes idle after 0.3 s, and closeDrawer turns false after a
// further 0.37 s, about 0.67 s in all. Calling it on an open cabinet only resets the player.
engine::Routine DoorDrawer::SegundaParte1() {
    Ref<DoorDrawer> self(this);
    if (!closeDrawer) {
        Reset();
        co_return;
    }
    openDrawer.invoke();
    // This collider is not enabled again here, in keeping with a door that stays open for good.
    if (objeto) objeto->set_enabled(false);
    if (animDrawer) animDrawer->set_integer(estado, 1);
    if (sonido) sonido->SoundOpenCupRope(0.25f);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    if (Control) InteractionFrame::player_idle(*Control, CajonEstado);
    if (posicionar) start_routine(posicionar->Mirar(Vec3(15.0f, markers().yaw(0), 0.0f), 0.15f));
    co_await engine::wait_seconds(0.37f);
    if (!self) co_return;
    if (posicionar) posicionar->mirar = false;
    closeDrawer = false;
    Reset();
}

void DoorDrawer::Reset() {
    if (Control) InteractionFrame::own_reset(*Control);
}

// ---- drawer

void Drawers::awake() {
    control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr);
    // Unlike the cabinet's flag, cajonCerrado true means closed, yet the numbers agree: 0 closed,
    // 1 open.
    if (animCajon) animCajon->set_integer(estado, cajonCerrado ? 0 : 1);
    apply_preset();
}

// Overwrites the registered angles, times and animation numbers, so values set in the scene
// survive only when no height flag is set. If several flags are set, top wins over middle and
// middle over bottom.
void Drawers::apply_preset() {
    struct Preset {
        float ang[5];
        float t[4];
        int anim[2];
    };
    static constexpr Preset arriba{{40, 70, 76, 45, 45}, {0.3f, 0.37f, 0.4f, 0.5f}, {2, 3}};
    static constexpr Preset medio{{50, 70, 76, 55, 55}, {0.2f, 0.5f, 0.2f, 0.5f}, {4, 5}};
    static constexpr Preset abajo{{50, 70, 76, 55, 55}, {0.3f, 0.33f, 0.3f, 0.5f}, {6, 7}};
    const Preset* p = cajonArriba ? &arriba : cajonMedio ? &medio : cajonAbajo ? &abajo : nullptr;
    if (!p) return;
    // In order, the pitches are for the approach, the opening pull, the closing push, after
    // opening and after closing. A middle drawer, for example, is approached at 50, pulled at 70
    // with hand animation 4, and viewed at 55 once open; closing it uses pitch 76 and animation 5.
    AngX = p->ang[0], AngX1 = p->ang[1], AngX2 = p->ang[2], AngX3 = p->ang[3], AngX4 = p->ang[4];
    // The first two times belong to opening and the last two to closing. A top drawer takes 0.3 +
    // 0.37 = 0.67 s to open and 0.4 + 0.5 = 0.9 s to close, counted from the start of
    // SegundaParte1.
    tiempo = p->t[0], tiempo1 = p->t[1], tiempo2 = p->t[2], tiempo3 = p->t[3];
    animNumero = p->anim[0], animNumero1 = p->anim[1];
}

void Drawers::enable_mesh(bool on) {
    // The counter is the member i, so it holds mesh.size() after the loop. Empty entries are
    // skipped.
    for (i = 0; i < static_cast<int>(mesh.size()); ++i)
        if (engine::Collider* c = mesh[static_cast<std::size_t>(i)].get()) c->set_enabled(on);
}

engine::Routine Drawers::PickUp1() {
    Ref<Drawers> self(this);
    // The colliders stay off through the approach and the hand's reach; SegundaParte1 turns them
    // back on, so it must follow every PickUp1 that gets this far.
    enable_mesh(false);
    comienzo.invoke();
    // Only the top drawer sets this. SegundaParte1 clears it for any drawer, which is harmless for
    // the lower two as they never set it here.
    if (cajonArriba && control && control->boton) control->boton->forceToStand = true;
    co_await markers().approach(posicionar, 0, 0, AngX, "Drawers");
    if (!self) co_return;
    if (cajonCerrado)
        AbrirCajon();
    else
        CerrarCajon();
}

void Drawers::AbrirCajon() {
    set_int(control.get(), CajonEstado, animNumero);
    if (posicionar) start_routine(posicionar->Mirar(Vec3(AngX1, markers().yaw(0), 0.0f), 0.15f));
    ikOpenDrawer.invoke();
}

void Drawers::CerrarCajon() {
    set_int(control.get(), CajonEstado, animNumero1);
    if (posicionar) start_routine(posicionar->Mirar(Vec3(AngX2, markers().yaw(0), 0.0f), 0.15f));
    ikCloseDrawer.invoke();
}

// ObjToLook takes precedence over the pitch, so with a target assigned AngX3 and AngX4 have no
// effect.
void Drawers::look_after_move(float pitch) {
    if (!posicionar) return;
    if (ObjToLook)
        start_routine(posicionar->MirarHacia(0.4f, ObjToLook));
    else
        start_routine(posicionar->Mirar(Vec3(pitch, markers().yaw(0), 0.0f), 0.15f));
}

engine::Routine Drawers::SegundaParte1() {
    Ref<Drawers> self(this);
    enable_mesh(true);
    // Clears the aim begun by AbrirCajon or CerrarCajon before look_after_move starts the next
    // one.
    if (posicionar) posicionar->mirar = false;
    if (cajonCerrado) {
        if (animCajon) animCajon->set_integer(estado, 1);
        if (sonido) sonido->SoundOpenDrawer(0.35f);
        co_await engine::wait_seconds(tiempo);
        if (!self) co_return;
        if (control) InteractionFrame::player_idle(*control, CajonEstado);
        look_after_move(AngX3);
        co_await engine::wait_seconds(tiempo1);
        if (!self) co_return;
        // Flipped only after both waits, so the drawer counts as closed until the action is over.
        // The closing branch mirrors this.
        cajonCerrado = false;
    } else {
        if (animCajon) animCajon->set_integer(estado, 0);
        if (sonido) sonido->SoundCloseDrawer(0.35f);
        co_await engine::wait_seconds(tiempo2);
        if (!self) co_return;
        if (control) InteractionFrame::player_idle(*control, CajonEstado);
        look_after_move(AngX4);
        co_await engine::wait_seconds(tiempo3);
        if (!self) co_return;
        cajonCerrado = true;
    }
    if (control && control->boton) control->boton->forceToStand = false;
    if (posicionar) {
        posicionar->mirar = false;
        // The aim at ObjToLook ends with the action, so the camera is free again.
        posicionar->mirar1 = false;
    }
    if (control) control->Reset();
}

// Closes without sound, waits or any change to the player, and does nothing if the drawer is
// already closed. It changes the flag that both halves of a use read, so it belongs outside a use
// in progress.
void Drawers::ForzarCerrar() {
    if (cajonCerrado) return;
    if (animCajon) animCajon->set_integer(estado, 0);
    cajonCerrado = true;
}

// ---- fridge

void heladeraDoor::awake() { Control = Ref<controlador>(jugador ? jugador->get_component<controlador>() : nullptr); }

void heladeraDoor::start() {
    // closeDoor is always the opposite of openDoor from here on, whatever the scene gave it, and
    // SegundaParte1 keeps the pair opposed.
    closeDoor = !openDoor;
    if (animDoor) animDoor->set_integer(estadoPuerta, openDoor ? 1 : 0);
}

engine::Routine heladeraDoor::approach(std::size_t k, float pitch) {
    return markers().approach(posicionar, k, k, pitch, "heladeraDoor");
}

void heladeraDoor::look(float speed, float pitch, std::size_t marker) {
    markers().turn_camera(Control.get(), speed, pitch, marker);
}

void heladeraDoor::player_reset() {
    if (Control) InteractionFrame::player_idle(*Control, doorHeladera);
}

// Chooses one of three actions and records it in openfront, closefront or closeback for
// SegundaParte1. These lower-case flags mean a pending action, while closeBack with a capital is
// an input telling that an open door is to be closed from behind. The same index picks the marker:
// 0 to open, 1 to close from the front, 2 from behind.
engine::Routine heladeraDoor::PickUp1() {
    Ref<heladeraDoor> self(this);
    comienzo.invoke();
    if (closeDoor && !openDoor) {
        co_await approach(0, 50.0f);
        if (!self) co_return;
        OpenDoor();
        openfront = true;
    } else if (openDoor && !closeDoor && !closeBack) {
        co_await approach(1, 50.0f);
        if (!self) co_return;
        closefront = true;
        CloseFront();
    } else if (openDoor && !closeDoor && closeBack) {
        co_await approach(2, 30.0f);
        if (!self) co_return;
        CloseBack();
        closeback = true;
    } else {
        // Reached only when openDoor and closeDoor are equal, which start and SegundaParte1 never
        // leave behind, so it takes an outside change to the fields.
        Reset();
    }
}

void heladeraDoor::OpenDoor() {
    // As a trigger the door's collider does not block the player while it swings; SegundaParte1
    // makes it solid again at the end.
    if (puerta) puerta->set_is_trigger(true);
    set_int(Control.get(), doorHeladera, 6);
}

void heladeraDoor::CloseFront() {
    if (puerta) puerta->set_is_trigger(true);
    set_int(Control.get(), doorHeladera, 4);
}

// Leaves the collider solid, unlike the other two actions.
void heladeraDoor::CloseBack() { set_int(Control.get(), doorHeladera, 5); }

// Plays the action PickUp1 recorded. Opening fires jumpScare at 0.1 s, frees the player at 0.435 s
// and counts as open at 0.835 s. Closing counts as done after 0.6 s from the front and 0.75 s from
// behind, with the closing sound held back 0.3 s behind the animation in both.
engine::Routine heladeraDoor::SegundaParte1() {
    Ref<heladeraDoor> self(this);
    constexpr float vol = 0.8f;
    // Captures this, so after a wait it may be called only once self has been checked.
    auto estado = [this](int v) {
        if (animDoor) animDoor->set_integer(estadoPuerta, v);
    };
    if (openfront) {
        estado(1);
        if (sonido) sonido->SoundOpenFridge(vol);
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
        jumpScare.invoke();
        co_await engine::wait_seconds(0.335f);
        if (!self) co_return;
        player_reset();
        look(0.15f, 25.0f, 0);
        co_await engine::wait_seconds(0.4f);
        if (!self) co_return;
        openDoor = true;
        closeDoor = false;
    } else if (closefront) {
        player_reset();
        estado(0);
        co_await engine::wait_seconds(0.3f);
        if (!self) co_return;
        if (sonido) sonido->SoundCloseFridge(vol);
        look(0.2f, 10.0f, 1);
        co_await engine::wait_seconds(0.3f);
        if (!self) co_return;
        openDoor = false;
        closeDoor = true;
    } else if (closeback) {
        estado(0);
        player_reset();
        co_await engine::wait_seconds(0.3f);
        if (!self) co_return;
        if (sonido) sonido->SoundCloseFridge(vol);
        co_await engine::wait_seconds(0.45f);
        if (!self) co_return;
        openDoor = false;
        closeDoor = true;
    } else {
        // No action is pending, for instance on a second call after Reset cleared the flags; the
        // door and its collider are left alone.
        Reset();
        co_return;
    }
    if (puerta) puerta->set_is_trigger(false);
    Reset();
}

void heladeraDoor::Reset() {
    // Clearing all three together keeps a finished action from being replayed and ensures the next
    // PickUp1 leaves just one set.
    openfront = closefront = closeback = false;
    if (Control) InteractionFrame::own_reset(*Control);
}

// ---- lamp switch

void lightSwitch::set(bool lit) {
    // entry_or supplies an empty reference when the list is too short, so a lamp with fewer
    // objects or materials just skips those parts.
    if (Object* on = entry_or(luz, 0, Ref<Object>()).get()) on->set_active(lit);
    if (Object* off = entry_or(luz, 1, Ref<Object>()).get()) off->set_active(!lit);
    if (LightMapSwitcher* m = controlMap.get()) {
        if (lit)
            m->SetToDay();
        else
            m->SetToNight();
    }
    Object* shade = entry_or(luz, 2, Ref<Object>()).get();
    engine::Renderer* r = shade ? shade->get_component<engine::Renderer>() : nullptr;
    if (r) {
        std::shared_ptr<engine::Material> m = entry_or(matChange, lit ? 0 : 1, std::shared_ptr<engine::Material>());
        // With no material for this state the shade keeps its current one.
        if (m) r->set_shared_material(m);
    }
}

void lightSwitch::LightOn() { set(true); }
void lightSwitch::LightOff() { set(false); }

void lightSwitch::ApagarLuz() {
    // Stopping the named routine first restarts the flicker from its beginning; two running at
    // once would interleave their switching and could disagree on the lamp's state.
    stop_routine("Apagar");
    start_routine(Apagar(), "Apagar");
}

engine::Routine lightSwitch::Apagar() {
    Ref<lightSwitch> self(this);
    for (int k = 0; k < 5; ++k) {
        // The first switch is immediate and the other four follow at 0.2 s steps, so the last, at
        // k = 4, comes at 0.8 s and leaves the lamp off.
        if (k > 0) {
            co_await engine::wait_seconds(0.2f);
            if (!self) co_return;
        }
        set(k % 2 == 1);  // off, on, off, on, off
    }
}

// ---- registration

ENGINE_COMPONENT(DoorDrawer, FrameTarget, [](auto& t) {
    // DrawerClose is callable by name but only resets the player; it does not close the cabinet.
    t.field("posicionar", &DoorDrawer::posicionar)
        .field("objeto", &DoorDrawer::objeto)
        .field("jugador", &DoorDrawer::jugador)
        .field("pos", &DoorDrawer::pos)
        .field("tiempoPos", &DoorDrawer::tiempoPos)
        .field("tiempoMirar", &DoorDrawer::tiempoMirar)
        .field("angulos", &DoorDrawer::angulos)
        .field("animDrawer", &DoorDrawer::animDrawer)
        .field("sonido", &DoorDrawer::sonido)
        .field("isLock", &DoorDrawer::isLock)
        .field("Lock", &DoorDrawer::Lock)
        .field("DrawerDown", &DoorDrawer::DrawerDown)
        .field("closeDrawer", &DoorDrawer::closeDrawer)
        .field("estado", &DoorDrawer::estado)
        .field("CajonEstado", &DoorDrawer::CajonEstado)
        .field("Libreria", &DoorDrawer::Libreria)
        .field("openDrawer", &DoorDrawer::openDrawer)
        .field("ikOpenDrawer", &DoorDrawer::ikOpenDrawer)
        .field("ikCloseDrawer", &DoorDrawer::ikCloseDrawer)
        .field("comienzo", &DoorDrawer::comienzo)
        .method("DrawerOpen", &DoorDrawer::DrawerOpen)
        .method("DrawerClose", &DoorDrawer::DrawerClose)
        .method("Reset", &DoorDrawer::Reset);
});
ENGINE_COMPONENT(Drawers, FrameTarget, [](auto& t) {
    // The angle, time and animation fields here take effect only for a drawer with no height flag,
    // as awake otherwise replaces them with a preset.
    t.field("mesh", &Drawers::mesh)
        .field("posicionar", &Drawers::posicionar)
        .field("jugador", &Drawers::jugador)
        .field("ObjToLook", &Drawers::ObjToLook)
        .field("pos", &Drawers::pos)
        .field("tiempoPos", &Drawers::tiempoPos)
        .field("angulos", &Drawers::angulos)
        .field("tiempoMirar", &Drawers::tiempoMirar)
        .field("animCajon", &Drawers::animCajon)
        .field("sonido", &Drawers::sonido)
        .field("isLock", &Drawers::isLock)
        .field("cajonCerrado", &Drawers::cajonCerrado)
        .field("cajonArriba", &Drawers::cajonArriba)
        .field("cajonMedio", &Drawers::cajonMedio)
        .field("cajonAbajo", &Drawers::cajonAbajo)
        .field("estado", &Drawers::estado)
        .field("CajonEstado", &Drawers::CajonEstado)
        .field("comienzo", &Drawers::comienzo)
        .field("ikOpenDrawer", &Drawers::ikOpenDrawer)
        .field("ikCloseDrawer", &Drawers::ikCloseDrawer)
        .field("AngX", &Drawers::AngX)
        .field("AngX1", &Drawers::AngX1)
        .field("AngX2", &Drawers::AngX2)
        .field("AngX3", &Drawers::AngX3)
        .field("AngX4", &Drawers::AngX4)
        .field("tiempo", &Drawers::tiempo)
        .field("tiempo1", &Drawers::tiempo1)
        .field("tiempo2", &Drawers::tiempo2)
        .field("tiempo3", &Drawers::tiempo3)
        .field("animNumero", &Drawers::animNumero)
        .field("animNumero1", &Drawers::animNumero1)
        .method("AbrirCajon", &Drawers::AbrirCajon)
        .method("CerrarCajon", &Drawers::CerrarCajon)
        .method("ForzarCerrar", &Drawers::ForzarCerrar);
});
ENGINE_COMPONENT(heladeraDoor, FrameTarget, [](auto& t) {
    // The pending-action flags openfront, closefront and closeback are left out as they live only
    // within one use. The field closeFront and the method CloseFront differ only in their first
    // letter, so the case of these names matters.
    t.field("posicionar", &heladeraDoor::posicionar)
        .field("puerta", &heladeraDoor::puerta)
        .field("jugador", &heladeraDoor::jugador)
        .field("sonido", &heladeraDoor::sonido)
        .field("animDoor", &heladeraDoor::animDoor)
        .field("openDoor", &heladeraDoor::openDoor)
        .field("closeDoor", &heladeraDoor::closeDoor)
        .field("closeBack", &heladeraDoor::closeBack)
        .field("closeFront", &heladeraDoor::closeFront)
        .field("estadoPuerta", &heladeraDoor::estadoPuerta)
        .field("doorHeladera", &heladeraDoor::doorHeladera)
        .field("pos", &heladeraDoor::pos)
        .field("tiempoPos", &heladeraDoor::tiempoPos)
        .field("tiempoMirar", &heladeraDoor::tiempoMirar)
        .field("angulos", &heladeraDoor::angulos)
        .field("jumpScare", &heladeraDoor::jumpScare)
        .field("comienzo", &heladeraDoor::comienzo)
        .method("OpenDoor", &heladeraDoor::OpenDoor)
        .method("CloseFront", &heladeraDoor::CloseFront)
        .method("CloseBack", &heladeraDoor::CloseBack)
        .method("Reset", &heladeraDoor::Reset);
});
ENGINE_COMPONENT(lightSwitch, engine::Behaviour, [](auto& t) {
    // Apagar is also exposed as a routine; started that way it does not pass through ApagarLuz,
    // which is what stops a flicker already running.
    t.field("controlMap", &lightSwitch::controlMap)
        .field("luz", &lightSwitch::luz)
        .field("matChange", &lightSwitch::matChange)
        .method("LightOn", &lightSwitch::LightOn)
        .method("LightOff", &lightSwitch::LightOff)
        .method("ApagarLuz", &lightSwitch::ApagarLuz)
        .routine("Apagar", &lightSwitch::Apagar);
});

}  // namespace game
