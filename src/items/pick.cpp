/*
 * Walks the player up to an item, reaches for it with a hand and enters it in the inventory.
 * Interactuar1 tests for room, locks the player and turns the view; if the item is out of reach
 * FueraDelLimite does the walk, and both ways end in DentroDelLimite, which picks the hand and
 * sends AplicarIk to the reach component. What follows is a set of methods registered by name,
 * such as PickUp, AfterPick and Destruir. The routines share mirar: Mirar keeps turning the view
 * until DentroDelLimite clears it.
 */
#include "items/pick.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "items/tool_entries.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "shell/sound_service.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Time;
using engine::Vec3;

namespace {
// Ground distance, with height left out, so an item on a shelf or on the floor is judged by how
// far the player has to walk.
float horizontal(const Vec3& a, const Vec3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
bool stackable(int id) { return id == id_agua || id == id_venda || id == id_vela; }
}  // namespace

// ---- Pick

void Pick::awake() {
    // limite is rewritten at each pick-up, so the scene's value is kept in copyLimite and the
    // crouched reach is worked out from that, not from an already shortened one.
    if (jugador) control = Ref<controlador>(jugador->get_component<controlador>());
    copyLimite = limite;
}

void Pick::Interactuar() { start_routine(Interactuar1(), "Interactuar1"); }

// With no inventory found, neither on the controller nor through its Libreria, the answer is yes
// and the pick-up goes ahead.
bool Pick::cabe() {
    controlador* c = control.get();
    ControlInventario* inv = c ? c->inventario.get() : nullptr;
    if (!inv && c && c->Libreria) inv = c->Libreria->controlInventario.get();
    if (!inv) return true;
    int id = idInventario;
    if (inv->held(id)) {
        // A reach that would add nothing is refused before anything moves.
        int tope = std::min(inv->limite(id), stack_limit);
        // tope is the lower of the inventory's own limit and stack_limit. With tope 3, a stack of
        // 2 takes one more and a stack of 3 is refused; a held item that does not stack is refused
        // whatever its count.
        if (!stackable(id) || inv->cantidad(id) >= tope) {
            MostrarMensajeObjeto();
            return false;
        }
    } else if (inv->full()) {
        MostrarMensaje();
        return false;
    }
    return true;
}

// camSecundaria serves as a pointer: it is turned to the item, and the x and y of its angles go to
// the player's cam. It needs a fresh call each frame while the player moves, which Mirar gives it.
void Pick::aim() {
    controlador* c = control.get();
    Object* cs = camSecundaria.get();
    if (!c || !cs) return;
    cs->transform().look_at(transform());
    Vec3 e = cs->transform().euler_angles();
    if (cam* k = c->camara.get()) k->GetAngles(e.x, e.y);
}

engine::Routine Pick::Interactuar1() {
    // The item or the player can be destroyed while the routine waits, so both are held by Ref and
    // tested after the co_await before any member is touched.
    Ref<Pick> self(this);
    controlador* c = control.get();
    if (!c) {
        engine::log::error("Pick on \"{}\": jugador has no controlador", name());
        co_return;
    }
    Ref<controlador> rc(c);
    // The item is announced before the room test and well before AplicarIk, which works on the
    // interaction object stored by this message.
    if (Object* k = ik.get()) k->send_message("ObjetoInteractuar", engine::Value(Ref<Object>(&object())));
    // An item with LookObject set does not go into the inventory by this path, so the room test is
    // skipped and the buttons of pos are hidden instead.
    if (LookObject) {
        if (Object* p = pos.get()) p->send_message("OcultarBotones");
    } else if (!cabe()) {
        co_return;
    }

    // From here the player is locked. The refusals above return before this point and so have
    // nothing to undo.
    c->haciendo = true;
    if (c->joy) c->joy->Lock();
    if (c->animador) c->animador->set_bool("forceIdle", true);
    // Crouching shortens the reach: a limite of 0.8 becomes 0.5, and the player has to come
    // closer.
    limite = c->boton && c->boton->crouch ? copyLimite / 1.6f : copyLimite;

    aim();
    if (cam* k = c->camara.get()) {
        k->timeResetAngle(0.5f);
        k->RestaurarAngulo();
    }

    Vec3 p = c->transform().position();
    Vec3 item = transform().position();
    float d = horizontal(p, item) - limite;
    Vec3 dir = item - p;
    float len = engine::vec::magnitude(dir);
    // The stopping point lies on the line to the item, limite short of it. On level ground, with
    // the item 2 away and limite 0.5, d is 1.5 and the point is 1.5 / 2 = 0.75 of the way. The
    // test on len avoids a division by zero when both stand on the same spot.
    coordenadas = len > 0.0f ? p + dir * (d / len) : p;
    copyPosJugador = p;

    // Set before Mirar starts, since its loop tests this flag on the first pass.
    mirar = true;
    if (cam* k = c->camara.get()) k->reset4 = true;
    start_routine(Mirar(), "Mirar");
    co_await engine::next_frame();
    if (!self || !rc) co_return;

    // Measured again after the frame's wait. The 0.03 of slack spares a tiny walk: with limite
    // 0.5, a player at 0.52 reaches out from where he stands.
    distancia = horizontal(rc->transform().position(), transform().position());
    if (distancia <= limite + 0.03f) {
        DentroDelLimite();
    } else {
        // The first footstep comes with the first stride, the next ones every 0.6 s.
        tiempoPisadas = Time::time() + 0.6f;
        pisadas = true;
        start_routine(FueraDelLimite(), "FueraDelLimite");
    }
}

engine::Routine Pick::Mirar() {
    Ref<Pick> self(this);
    if (controlador* c = control.get())
        if (cam* k = c->camara.get()) {
            k->timeResetAngle(0.5f);
            k->RestaurarAngulo();
        }
    while (self && mirar) {
        aim();
        co_await engine::next_frame();
    }
}

// Moves the player from copyPosJugador to coordenadas by x and z, with t as the progress from 0 to
// 1. Interactuar1 must have set both points, distancia and the footstep fields first.
engine::Routine Pick::FueraDelLimite() {
    Ref<Pick> self(this);
    Ref<controlador> c = control;
    if (!c) co_return;
    t = 0.0f;
    c->CamCamina = true;
    c->restaurarRotacion = true;
    tiempoLimite = Time::time() + 4.0f;
    while (self && c) {
        motor* m = c->Motor.get();
        // Forward or a front diagonal on the motor ends the walk early but not the pick-up:
        // DentroDelLimite still runs below, from the place reached.
        if (m && (m->adelante || m->derechaDelante || m->izquierdaDelante)) break;
        float now = Time::time();
        if (now > tiempoPisadas) {
            pisadas = true;
            tiempoPisadas = now + 0.6f;
        }
        // distancia is the value taken before the walk and is not updated here, so a walk that
        // begins within 0.15 of the item is silent throughout.
        if (pisadas && distancia > 0.15f) {
            if (stepFoot* f = c->pasos.get()) f->step1();
            pisadas = false;
        }
        // t turns into NaN when a frame of zero length meets a remaining distance of zero, 0 / 0.
        // A comparison with NaN is false, so the t >= 1 test could not end the loop, and the
        // position below would be spoiled too.
        if (std::isnan(t)) {
            // Never a number again: the 4 s limit ends the walk.
            if (now > tiempoLimite) break;
            co_await engine::next_frame();
            continue;
        }
        if (t >= 1.0f) break;
        float s = engine::mathf::smooth_step(0.0f, 1.0f, t);
        engine::Transform& tr = c->transform();
        Vec3 here = tr.position();
        // The current height is kept, so the walk does not pull the player to the item's level.
        tr.set_position(Vec3(engine::mathf::lerp(copyPosJugador.x, coordenadas.x, s), here.y,
                             engine::mathf::lerp(copyPosJugador.z, coordenadas.z, s)));
        // The step is divided by the distance still left, so t speeds up on the way. At 0.18 and a
        // 0.02 s frame it grows by 0.0024 with 1.5 left and by 0.036 with 0.1 left. At exactly
        // zero the sum is infinite and the next pass ends the loop.
        t += velocidadPos * Time::delta() / horizontal(tr.position(), coordenadas);
        co_await engine::next_frame();
        // tiempoLimite is already 4 s after the start, so an ordinary walk is cut off after 8 s;
        // the 4 s limit applies to the NaN case above.
        if (Time::time() > tiempoLimite + 4.0f) break;  // a walk that never ends is a scene fault
    }
    if (!self) co_return;
    if (c) c->restaurarRotacion = false;
    DentroDelLimite();
}

// Both ways of approach meet here.
void Pick::DentroDelLimite() {
    controlador* c = control.get();
    if (!c) return;
    Vec3 item = transform().position();
    c->disManoIz = engine::vec::magnitude(item - c->posManoIz);
    c->disManoDe = engine::vec::magnitude(item - c->posManoDe);
    // The right hand is taken if it is strictly nearer and not in use; a tie gives the left. With
    // the left at 0.6 and the right at 0.4 the result is 1, or 0 if manoDerechaEnUso is set. The
    // numbers are indexes into the effectors of IkInteractionControl.
    int hand = c->disManoDe < c->disManoIz && !c->manoDerechaEnUso ? 1 : 0;
    effectorsIk = hand;
    derecha = hand == 1;
    if (Object* k = ik.get()) {
        k->send_message("AplicarIk", hand);
    } else {
        // No hand reach to play the timeline that would release the player.
        engine::log::error("Pick on \"{}\": no ik object; the player is let go", name());
        c->Reset();
    }
    if (Object* u = ui.get()) world().destroy(*u);
    if (!LookObject) object().set_layer(layerToChange);
    c->CamCamina = false;
    if (cam* k = c->camara.get()) k->reset4 = false;
    // Ends the Mirar routine at its next test.
    mirar = false;
}

void Pick::AfterPick() {
    // Started on the controller, not on this item, because Destruir removes the item's object.
    // derecha still holds the hand chosen in DentroDelLimite.
    if (controlador* c = control.get()) c->start_routine(c->DespuesDeRecoger(derecha));
}

void Pick::CorregirAfterPick() {
    // Puts the animator integer of the hand that was used back to 0.
    controlador* c = control.get();
    if (c && c->animador) c->animador->set_integer(derecha ? c->UsarManoDerecha : c->UsarManoIzquierda, 0);
}

void Pick::ContinuarIk() {
    // Sends the same hand index that AplicarIk got, so the reach that goes on is the one this item
    // started.
    if (Object* k = ik.get()) k->send_message("Continuar", effectorsIk);
}

void Pick::Destruir() { world().destroy(object()); }

void Pick::MostrarMensaje() { show(mensajeInventarioLleno, true); }
void Pick::MostrarMensajeObjeto() { show(mensajeObjeto, true); }

// ---- pick-up components

void PickUpEntry::PickUp() {
    ControlInventario* inv = inventario.get();
    if (!inv) {
        engine::log::error("{} on \"{}\": no inventario", type_name(), name());
        return;
    }
    if (shown(objetoImage)) {
        // Held already: one more on a stack below 5; a single item is never held twice.
        int n = count();
        if (n >= 0 && n < stack_limit) {
            if (Object* o = objeto.get()) o->send_message("SumarCantidad", 1);
            if (sonido) sonido->SoundPick(0.4f);
        }
        return;
    }
    int i = slots::place(*inv, objetoImage.get(), sonido.get());
    if (i >= 0) give(i);
}

void PickUpEntry::give(int slot) {
    if (Object* o = objeto.get()) o->send_message("SetActive", slot);
}

void PickUpEntry::Destruir() { world().destroy(object()); }

// A missing reference counts as 0, which PickUp reads as a stack with room, not as a single item.
int PickAgua::count() const { return maxAgua ? maxAgua->cantidad : 0; }
int PickVenda::count() const { return maxVenda ? maxVenda->cantidad : 0; }
int PickVela::count() const {
    VelaInventarioUpdate* v = Libreria ? Libreria->velaInventario.get() : nullptr;
    return v ? v->cantidad : 0;
}

void PickHacha::give(int slot) {
    // Writes casilla straight into the entry in place of the SetActive message. That number is
    // what the entry later saves and gives back when the tool leaves.
    HachaInventario* h = objeto ? objeto->get_component<HachaInventario>() : nullptr;
    if (h)
        h->casilla = slot;
    else
        engine::log::error("PickHacha on \"{}\": objeto carries no HachaInventario", name());
}

void PickMartillo::give(int slot) {
    MartilloInventario* h = objeto ? objeto->get_component<MartilloInventario>() : nullptr;
    if (h)
        h->casilla = slot;
    else
        engine::log::error("PickMartillo on \"{}\": objeto carries no MartilloInventario", name());
}

// ---- hand reach

engine::Effector IkInteractionControl::effector(int i) const {
    // No range check here: callers test valid(i) first or keep the index below effectors.size().
    return static_cast<engine::Effector>(effectors[static_cast<std::size_t>(i)]);
}

// Both references are overwritten even when nothing is found. A later AplicarIk then sees no
// interaction object and lets the player go, and does not reach for the previous item.
void IkInteractionControl::ObjetoInteractuar(const engine::Value& v) {
    Object* obj = v.as_object();
    if (!obj && v.kind() == engine::Value::Kind::string) obj = world().find(v.as_string());
    if (!obj) engine::log::error("IkInteractionControl: nothing to reach for");
    Obj = Ref<Object>(obj);
    interactionObject = Ref<engine::InteractionObject>(obj ? obj->get_component<engine::InteractionObject>() : nullptr);
}

void IkInteractionControl::release_player(const char* why) {
    engine::log::error("IkInteractionControl: {}; the player is let go", why);
    // Looks on its own object first, then in the whole world.
    controlador* c = get_component<controlador>();
    if (!c) c = world().find_object_of_type<controlador>();
    if (c) c->Reset();
}

// Every failure goes through release_player, because Pick has locked the player by now and no
// timeline would start to free him.
void IkInteractionControl::AplicarIk(int i) {
    engine::InteractionSystem* s = interactionSystem.get();
    if (!s) return release_player("no interaction system");
    if (!interactionObject) return release_player("the item has no interaction object");
    if (!valid(i)) return release_player("no such hand");
    s->start_interaction(effector(i), interactionObject.get(), true);
}

void IkInteractionControl::Continuar(int i) {
    engine::InteractionSystem* s = interactionSystem.get();
    if (!s || !valid(i)) return;
    // The paused test is on one hand but the resume is for all: if hand 0 is paused, a hand 1
    // paused with it goes on too. ContinuarEspecificoIK resumes the given hand alone.
    if (s->is_paused(effector(i))) s->resume_all();
}

void IkInteractionControl::ContinuarEspecificoIK(int i) {
    engine::InteractionSystem* s = interactionSystem.get();
    if (!s || !valid(i)) return;
    if (s->is_paused(effector(i))) s->resume(effector(i));
}

// limite is a number of hands, not an index: 1 moves the first effector, and 5 with two effectors
// moves both.
void IkInteractionControl::MultipleIk(int limite) {
    engine::InteractionSystem* s = interactionSystem.get();
    if (!s || limite < 1) return;
    int n = std::min(limite, static_cast<int>(effectors.size()));
    for (int k = 0; k < n; ++k) s->start_interaction(effector(k), interactionObject.get(), true);
}

// Pick and the reach component call each other's methods by these strings through send_message, so
// renaming one means changing the senders as well.
ENGINE_COMPONENT(Pick, engine::Behaviour, [](auto& t) {
    t.field("LookObject", &Pick::LookObject)
        .field("pos", &Pick::pos)
        .field("ui", &Pick::ui)
        .field("mensajeObjeto", &Pick::mensajeObjeto)
        .field("mensajeInventarioLleno", &Pick::mensajeInventarioLleno)
        .field("camSecundaria", &Pick::camSecundaria)
        .field("jugador", &Pick::jugador)
        .field("control", &Pick::control)
        .field("pisadas", &Pick::pisadas)
        .field("ik", &Pick::ik)
        .field("idInventario", &Pick::idInventario)
        .field("velocidadPos", &Pick::velocidadPos)
        .field("limite", &Pick::limite)
        .field("layerToChange", &Pick::layerToChange)
        .method("Interactuar", &Pick::Interactuar)
        .method("AfterPick", &Pick::AfterPick)
        .method("CorregirAfterPick", &Pick::CorregirAfterPick)
        .method("ContinuarIk", &Pick::ContinuarIk)
        .method("Destruir", &Pick::Destruir)
        .method("MostrarMensaje", &Pick::MostrarMensaje)
        .method("MostrarMensajeObjeto", &Pick::MostrarMensajeObjeto)
        .routine("Interactuar1", &Pick::Interactuar1);
});

// Registers the shared members under each concrete type. T is the derived class, so one template
// serves all the kinds; those with a count add their own reference first.
template <class T, class Builder>
void pick_up_fields(Builder& t) {
    t.field("inventario", &T::inventario)
        .field("objeto", &T::objeto)
        .field("objetoImage", &T::objetoImage)
        .field("sonido", &T::sonido)
        .method("PickUp", &T::PickUp)
        .method("Destruir", &T::Destruir);
}

ENGINE_COMPONENT(PickAgua, engine::Behaviour, [](auto& t) {
    t.field("maxAgua", &PickAgua::maxAgua);
    pick_up_fields<PickAgua>(t);
});
ENGINE_COMPONENT(PickVela, engine::Behaviour, [](auto& t) {
    t.field("Libreria", &PickVela::Libreria);
    pick_up_fields<PickVela>(t);
});
ENGINE_COMPONENT(PickVenda, engine::Behaviour, [](auto& t) {
    t.field("maxVenda", &PickVenda::maxVenda);
    pick_up_fields<PickVenda>(t);
});
ENGINE_COMPONENT(PickHacha, engine::Behaviour, [](auto& t) { pick_up_fields<PickHacha>(t); });
ENGINE_COMPONENT(PickMartillo, engine::Behaviour, [](auto& t) { pick_up_fields<PickMartillo>(t); });
ENGINE_COMPONENT(pick, engine::Behaviour, [](auto& t) { pick_up_fields<pick>(t); });
ENGINE_COMPONENT(pickLlave, engine::Behaviour, [](auto& t) { pick_up_fields<pickLlave>(t); });

ENGINE_COMPONENT(IkInteractionControl, engine::Behaviour, [](auto& t) {
    t.field("interactionObject", &IkInteractionControl::interactionObject)
        .field("effectors", &IkInteractionControl::effectors)
        .field("interactionSystem", &IkInteractionControl::interactionSystem)
        .method("ObjetoInteractuar", &IkInteractionControl::ObjetoInteractuar)
        .method("AplicarIk", &IkInteractionControl::AplicarIk)
        .method("Continuar", &IkInteractionControl::Continuar)
        .method("ContinuarEspecificoIK", &IkInteractionControl::ContinuarEspecificoIK)
        .method("MultipleIk", &IkInteractionControl::MultipleIk);
});

}  // namespace game
