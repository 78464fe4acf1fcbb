/*
 * Keeps the player's inventory: which slots are taken, the panel that shows them, and the water
 * and bandage stacks. ControlInventario holds flags by slot, and icons and counts by item id; the
 * functions in `slots` change a slot's flag and its icon together. Each consumable entry has its
 * own count and slot number and copies the count to the model when it changes. A stack is read
 * from SaveLoad in start, grows through Recargar, shrinks through Usar, gives up its slot in leave
 * and is written back by Guardar.
 */
#include "items/inventory.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "shell/pause_menu.h"
#include "shell/save_state.h"
#include "shell/sound_service.h"

#include <algorithm>
#include <array>

namespace game {

using engine::Object;
using engine::Ref;

// ---- model

void ControlInventario::awake() {
    // Derived from isFull, replacing any number stored in the scene that might disagree with the
    // flags.
    CantidadCasillas = taken();
}

// An item counts as held while its icon is active, whatever its count says. Ids outside the list
// are simply not held.
bool ControlInventario::held(int id) const {
    if (id < 0 || id >= static_cast<int>(objeto.size())) return false;
    Object* o = objeto[static_cast<std::size_t>(id)].get();
    return o && o->active_self();
}

int ControlInventario::cantidad(int id) const {
    return id >= 0 && id < static_cast<int>(Cantidad.size()) ? Cantidad[static_cast<std::size_t>(id)] : 0;
}

// Items the scene gave no limit of their own fall back to the common stack_limit.
int ControlInventario::limite(int id) const {
    return id >= 0 && id < static_cast<int>(CantidadLimite.size()) ? CantidadLimite[static_cast<std::size_t>(id)]
                                                                   : stack_limit;
}

// Grows the list on demand: id 5 in a list of three makes it six long, the new gaps holding 0.
// Negative ids are ignored, and no limit is applied to n.
void ControlInventario::set_cantidad(int id, int n) {
    if (id < 0) return;
    if (static_cast<int>(Cantidad.size()) <= id) Cantidad.resize(static_cast<std::size_t>(id) + 1, 0);
    Cantidad[static_cast<std::size_t>(id)] = n;
}

int ControlInventario::taken() const {
    return static_cast<int>(std::count(isFull.begin(), isFull.end(), true));
}

namespace slots {

namespace {
// The caller must pass a valid index that is free. The slot is marked even without an icon, and
// the total is recounted at once so that it matches the flags.
void take(ControlInventario& inv, int i, Object* icon) {
    inv.isFull[static_cast<std::size_t>(i)] = true;
    inv.CantidadCasillas = inv.taken();
    if (!icon) return;
    icon->set_active(true);
    if (i < static_cast<int>(inv.slot.size()))
        if (Object* anchor = inv.slot[static_cast<std::size_t>(i)].get())
            icon->transform().set_local_position(anchor->transform().local_position());
}

// The lowest free index, so gaps left by used-up items are filled first; -1 when there is none.
int first_free(const ControlInventario& inv) {
    for (std::size_t i = 0; i < inv.isFull.size(); ++i)
        if (!inv.isFull[i]) return static_cast<int>(i);
    return -1;
}
}  // namespace

// Returns the slot taken, which the caller has to keep in order to release it later. On -1 nothing
// has changed and no sound is played.
int place(ControlInventario& inv, Object* icon, soundGame* sound) {
    if (inv.full()) return -1;
    int i = first_free(inv);
    if (i < 0) return -1;
    take(inv, i, icon);
    if (sound) sound->SoundPick(0.4f);
    return i;
}

// Puts a saved item back in its old slot when that is still possible. If two saved items both name
// slot 2, the first one restored keeps it and the second goes to the lowest free slot with a
// warning, so use the returned slot and not the stored one.
int restore(ControlInventario& inv, int stored, Object* icon) {
    if (stored >= 0 && stored < inventory_slots && !inv.isFull[static_cast<std::size_t>(stored)]) {
        take(inv, stored, icon);
        return stored;
    }
    engine::log::warn("inventory: stored slot {} is out of range or taken; placed in the first free one", stored);
    if (inv.full()) return -1;
    int i = first_free(inv);
    if (i >= 0) take(inv, i, icon);
    return i;
}

// The active icon is the proof that the item still owns its slot. After a first release the icon
// is hidden, so a repeated call leaves the flag alone, even if another item has taken that slot
// meanwhile.
void release(ControlInventario& inv, int slot, Object* icon) {
    bool held = icon && icon->alive() && icon->active_self();
    if (held && slot >= 0 && slot < static_cast<int>(inv.isFull.size()) && inv.isFull[static_cast<std::size_t>(slot)]) {
        inv.isFull[static_cast<std::size_t>(slot)] = false;
        inv.CantidadCasillas = inv.taken();
    }
    if (icon && icon->alive()) icon->set_active(false);
}

// For an item that has no slot: the icon is hidden and moved to the origin, and isFull is not
// touched.
void park(Object* icon) {
    if (!icon) return;
    icon->set_active(false);
    icon->transform().set_local_position(engine::Vec3(0.0f));
}

}  // namespace slots

// ---- shared helpers of the entries

const std::string& use_label(const LanguageFlags& flags) {
    // The order must match that of the language flags: flag 4 gives "NEHMEN". The first flag set
    // wins, and with none set the first label is used. The array is static, so the returned
    // reference stays valid.
    static const std::array<std::string, language_count> labels{"USE",    "USAR", "БРАТЬ",    "USAR",       "NEHMEN",
                                                                "USO",    "UTILISER", "用", "MENGGUNAKAN"};
    for (int i = 0; i < language_count; ++i)
        if (flags[static_cast<std::size_t>(i)]) return labels[static_cast<std::size_t>(i)];
    return labels[0];
}

engine::Text* button_label(Object* botones) {
    // The text is expected on the first child of the first child; any other layout yields nullptr,
    // and set_label then does nothing.
    if (!botones || botones->transform().child_count() < 1) return nullptr;
    engine::Transform* a = botones->transform().child(0);
    if (a->child_count() < 1) return nullptr;
    return a->child(0)->object().get_component<engine::Text>();
}

void set_label(Object* botones, const std::string& s) {
    if (engine::Text* t = button_label(botones)) t->set_text(s);
}

void set_text(const Ref<engine::Text>& t, const std::string& s) {
    if (engine::Text* p = t.get()) p->set_text(s);
}

void show(const Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->set_active(on);
}

bool shown(const Ref<Object>& o) {
    Object* p = o.get();
    return p && p->active_self();
}

const std::string& row(const std::vector<std::string>& mensaje, int language) {
    // Static because a reference is returned. A language without a row falls back to row 0, and an
    // empty list to this string.
    static const std::string empty;
    if (language >= 0 && language < static_cast<int>(mensaje.size())) return mensaje[static_cast<std::size_t>(language)];
    return mensaje.empty() ? empty : mensaje[0];
}

// ---- panel toggle

void BotonInventario::awake() { show(inventario, false); }

// Toggles the panel. While the game is paused, an action or cutscene runs, something is being
// carried or the mask is on, the press is refused.
void BotonInventario::Inventario() {
    controlador* c = control.get();
    bool pausa = Pausa && Pausa->pausa;
    bool ocupado = c && (c->haciendo || c->haciendo1);
    bool cine = camara && camara->cinematica;
    bool mascara = c && c->mascara;
    bool cargando = c && c->cargando;
    if (pausa || ocupado || cine || mascara || cargando) {
        // The mask is the one blocker that also closes a panel already open; the others leave it
        // as it is.
        if (mascara && abierto()) cerrar();
        return;
    }
    if (abierto())
        cerrar();
    else
        abrir();
}

// Locks the movement and action controls while the panel is up. cerrar undoes this, though not
// unconditionally.
void BotonInventario::abrir() {
    show(inventario, true);
    if (joy) joy->Lock();
    if (boton) boton->Lock();
    for (std::size_t k = 0; k < 3 && k < Obj.size(); ++k) show(Obj[k], false);
}

void BotonInventario::cerrar() {
    show(inventario, false);
    controlador* c = control.get();
    bool ocupado = c && (c->haciendo || c->haciendo1);
    // Closing during an action or a cutscene leaves the joystick locked, since unlocking it would
    // let the player move in the middle of it.
    if (joy && !ocupado && !(camara && camara->cinematica)) joy->Unlock();
    if (boton) boton->Unlock();
    VelaInventarioUpdate* v = Libreria ? Libreria->velaInventario.get() : nullptr;
    // The first object returns only if there is a candle to use: one in stock, or at least 0.1 of
    // duracion left. With cantidad 0 and duracion 0.05 it stays hidden, while the other two come
    // back regardless.
    if (!Obj.empty() && v && (v->cantidad > 0 || v->duracion >= 0.1f)) show(Obj[0], true);
    for (std::size_t k = 1; k < 3 && k < Obj.size(); ++k) show(Obj[k], true);
}

// ---- consumables

ControlInventario* ConsumableEntry::model() const {
    // The entry's own reference comes first and the one in Libreria is the fallback; the result
    // can be null, so callers test it.
    if (ControlInventario* i = inventario.get()) return i;
    return Libreria ? Libreria->controlInventario.get() : nullptr;
}

void ConsumableEntry::label() { set_text(showCantidad, std::to_string(cantidad)); }

// Rebuilds the stack from a save. The entry ends either with a slot and a count of at least 1, or
// parked with a count of 0.
void ConsumableEntry::restore(int saved_count, int saved_slot) {
    apply_language_flag(lenguaje);
    set_label(botones.get(), use_label(lenguaje));
    ControlInventario* inv = model();
    int n = std::min(saved_count, stack_limit);
    // An empty stack never reaches slots::restore, so it claims no slot and logs no warning.
    int i = n >= 1 && inv ? slots::restore(*inv, saved_slot, icon()) : -1;
    if (i < 0) {
        slots::park(icon());
        cantidad = 0;
    } else {
        casilla = i;
        cantidad = n;
    }
    label();
    if (inv) inv->set_cantidad(id(), cantidad);
}

void ConsumableEntry::Click() {
    int lang = first_language(lenguaje);
    set_text(textoDescripcion, "");
    set_text(textoDescripcion, row(mensaje, lang));
    if (BigItem) BigItem->set_sprite(item);
    if (ControlInventario* inv = model()) inv->set_cantidad(id(), cantidad);
}

// For a stack that has just been given its slot: from 0 the count becomes 1. Adding to a stack
// that already has one goes through SumarCantidad.
void ConsumableEntry::SetActive(int slot) {
    casilla = slot;
    cantidad += 1;
    if (ControlInventario* inv = model()) inv->set_cantidad(id(), cantidad);
    label();
}

// Does not check the limit; Recargar tests it beforehand, and any other caller has to keep the
// total in range itself.
void ConsumableEntry::SumarCantidad(int valor) {
    cantidad += valor;
    label();
    if (ControlInventario* inv = model()) inv->set_cantidad(id(), cantidad);
}

void ConsumableEntry::Recargar() {
    soundGame* sound = Libreria ? Libreria->sonidoGame.get() : nullptr;
    // An active icon means the stack already has a slot, so only the count grows. At the limit the
    // pickup changes nothing and stays silent.
    if (Object* o = icon(); o && o->active_self()) {
        if (cantidad < stack_limit) {
            SumarCantidad(1);
            if (sound) sound->SoundPick(0.4f);
        }
        return;
    }
    ControlInventario* inv = Libreria && Libreria->controlInventario ? Libreria->controlInventario.get() : model();
    if (!inv) return;
    int i = slots::place(*inv, icon(), sound);
    // With no slot free the count stays as it was, and the icon stays hidden.
    if (i >= 0) SetActive(i);
}

void ConsumableEntry::leave() {
    show(botones, false);
    if (ControlInventario* inv = model()) {
        inv->set_cantidad(id(), 0);
        // release frees the slot only while the icon is active, so the icon must not be hidden
        // before this call; release hides it itself.
        slots::release(*inv, casilla, icon());
    } else {
        if (Object* o = icon()) o->set_active(false);
    }
    if (BigItem) BigItem->set_sprite(emptyItem);
    set_text(textoDescripcion, "");
}

void ConsumableEntry::Guardar() {
    // A used-up stack is written as 0, or the last saved count would come back at the next load.
    if (cantidad > 0)
        save(cantidad, casilla);
    else
        save(0, 0);
}

void AguaInventario::start() {
    for (auto& a : aguaAnim) show(a, false);
    restore(SaveLoad::agua, SaveLoad::slotAgua);
}

void AguaInventario::Usar() {
    controlador* c = control.get();
    motor* m = objetivo.get();
    if (!c || !m) {
        engine::log::error("AguaInventario: needs control and objetivo");
        return;
    }
    // The bar for drinking is the full value divided by 1.2: with valorResistencia at 120 it is
    // 100. Below 100 a unit is used, above it the entry refuses, and at exactly 100 neither
    // happens.
    float umbral = m->valorResistencia / 1.2f;
    if (cantidad > 0 && m->resistencia < umbral && !c->haciendo && !c->haciendo1 && !c->mascara) {
        // The routine runs on the controller, so it does not depend on this entry, whose panel is
        // toggled just below.
        c->start_routine(c->BeberAgua());
        cantidad -= 1;
        label();
        if (ControlInventario* inv = model()) inv->set_cantidad(id_agua, cantidad);
        if (inventory) inventory->Inventario();
        m->AcelerarResistencia();
    } else if (m->resistencia > umbral && !c->haciendo && !c->haciendo1) {
        refuse();
    }
    // Tested after both branches, so using the last unit gives up the slot in the same call.
    if (cantidad == 0) leave();
}

void AguaInventario::save(int count, int slot) {
    SaveLoad::agua = count;
    SaveLoad::slotAgua = slot;
    SaveLoad::SaveAgua();
}

void VendaInventario::start() {
    show(vendaAnim, false);
    restore(SaveLoad::venda, SaveLoad::slotVenda);
}

// The healing amount by stored difficulty: 60 stays 60 at 0, becomes 40 at 1 and 20 at 2. An unset
// or any other value gives the full amount.
float VendaInventario::curacion() const {
    int d = engine::Store::current().get_int("dificultad", 0);
    if (d == 1) return cantidadQueAumenta / 1.5f;
    if (d == 2) return cantidadQueAumenta / 3.0f;
    return cantidadQueAumenta;
}

void VendaInventario::Usar() {
    controlador* c = control.get();
    motor* m = objetivo.get();
    if (!c || !m) {
        engine::log::error("VendaInventario: needs control and objetivo");
        return;
    }
    // Worked out at each use, so a changed difficulty applies from the next one.
    float cura = curacion();
    // Follows the same pattern as water, but the test is on vida: above 0 a unit is spent, at 0 or
    // below the entry refuses. An action in progress blocks both outcomes.
    if (cantidad > 0 && m->vida > 0.0f && !c->haciendo && !c->haciendo1 && !c->mascara) {
        c->start_routine(c->Vendarse(vendaAnim.get()));
        cantidad -= 1;
        label();
        if (ControlInventario* inv = model()) inv->set_cantidad(id_venda, cantidad);
        if (inventory) inventory->Inventario();
        m->AplicarBotiquin(cura);
    } else if (m->vida <= 0.0f && !c->haciendo && !c->haciendo1) {
        refuse();
    }
    if (cantidad == 0) leave();
}

void VendaInventario::save(int count, int slot) {
    SaveLoad::venda = count;
    SaveLoad::slotVenda = slot;
    SaveLoad::SaveVenda();
}

ENGINE_COMPONENT(ControlInventario, engine::Behaviour, [](auto& t) {
    t.field("isFull", &ControlInventario::isFull)
        .field("slot", &ControlInventario::slot)
        .field("objeto", &ControlInventario::objeto)
        .field("CantidadCasillas", &ControlInventario::CantidadCasillas)
        .field("Cantidad", &ControlInventario::Cantidad)
        .field("CantidadLimite", &ControlInventario::CantidadLimite);
});
ENGINE_COMPONENT(InventarioParametros, engine::Behaviour, [](auto& t) {
    t.field("control", &InventarioParametros::control)
        .field("inventario", &InventarioParametros::inventario)
        .field("textoDescripcion", &InventarioParametros::textoDescripcion)
        .field("emptyItem", &InventarioParametros::emptyItem)
        .field("BigItem", &InventarioParametros::BigItem)
        .field("botInventario", &InventarioParametros::botInventario);
});
ENGINE_COMPONENT(BotonInventario, engine::Behaviour, [](auto& t) {
    t.field("inventario", &BotonInventario::inventario)
        .field("Pausa", &BotonInventario::Pausa)
        .field("joy", &BotonInventario::joy)
        .field("boton", &BotonInventario::boton)
        .field("control", &BotonInventario::control)
        .field("Libreria", &BotonInventario::Libreria)
        .field("Obj", &BotonInventario::Obj)
        .field("camara", &BotonInventario::camara)
        .method("Inventario", &BotonInventario::Inventario);
});

// The scene names of the two entries' fields.
template <class T, class Builder>
void consumable_fields(Builder& t) {
    // Both entries register their shared members here, so a new one in the common base needs only
    // one line to reach both. The names are what the scene data refers to, so renaming one breaks
    // the scenes that use it.
    t.field("control", &T::control)
        .field("objetivo", &T::objetivo)
        .field("inventario", &T::inventario)
        .field("textoDescripcion", &T::textoDescripcion)
        .field("mensaje", &T::mensaje)
        .field("item", &T::item)
        .field("emptyItem", &T::emptyItem)
        .field("BigItem", &T::BigItem)
        .field("cantidad", &T::cantidad)
        .field("showCantidad", &T::showCantidad)
        .field("botones", &T::botones)
        .field("inventory", &T::inventory)
        .field("casilla", &T::casilla)
        .field("Libreria", &T::Libreria)
        .field("lenguaje", &T::lenguaje)
        .method("Click", &T::Click)
        .method("Usar", &T::Usar)
        .method("SetActive", &T::SetActive)
        .method("SumarCantidad", &T::SumarCantidad)
        .method("Guardar", &T::Guardar);
}

ENGINE_COMPONENT(AguaInventario, engine::Behaviour, [](auto& t) {
    t.field("aguaAnim", &AguaInventario::aguaAnim)
        .field("agua", &AguaInventario::agua)
        .field("AguaImage", &AguaInventario::AguaImage)
        .field("textoNoAgua", &AguaInventario::textoNoAgua)
        .method("RecargarAgua", &AguaInventario::RecargarAgua);
    consumable_fields<AguaInventario>(t);
});
ENGINE_COMPONENT(VendaInventario, engine::Behaviour, [](auto& t) {
    t.field("vendaAnim", &VendaInventario::vendaAnim)
        .field("cantidadQueAumenta", &VendaInventario::cantidadQueAumenta)
        .field("venda", &VendaInventario::venda)
        .field("VendaImage", &VendaInventario::VendaImage)
        .field("textoNoVenda", &VendaInventario::textoNoVenda)
        .method("RecargarVendas", &VendaInventario::RecargarVendas);
    consumable_fields<VendaInventario>(t);
});

}  // namespace game
