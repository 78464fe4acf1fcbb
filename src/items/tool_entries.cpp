/*
 * Runs the inventory entries of tools and keys: restoring them at start, describing them on a
 * click, using them on what the camera faces, saving them and removing them. ToolEntry does the
 * common work from the data in kind_, and the derived classes replace single steps. casilla, the
 * slot number, links the steps: pick-up or restore sets it, Guardar writes it and leave gives the
 * slot back. An active icon is the sign that the tool is held.
 */
#include "items/tool_entries.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "items/inventory.h"
#include "player/buttons.h"
#include "player/controller.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Store;

// The three keys are built from kind_.store: a store of "Foo" gives casillaFoo, posFooX and
// posFooY. They are the save format, so a changed spelling loses existing saves. Callers test
// kind_.store first.
std::string ToolEntry::key_slot() const { return std::string("casilla") + kind_.store; }
std::string ToolEntry::key_x() const { return std::string("pos") + kind_.store + "X"; }
std::string ToolEntry::key_y() const { return std::string("pos") + kind_.store + "Y"; }

// These accessors give null, or an empty string, when parametros is not set, so callers test the
// result and not parametros itself.
controlador* ToolEntry::ctl() const { return parametros ? parametros->control.get() : nullptr; }
ControlInventario* ToolEntry::model() const { return parametros ? parametros->inventario.get() : nullptr; }
engine::Text* ToolEntry::descripcion() const { return parametros ? parametros->textoDescripcion.get() : nullptr; }
std::string ToolEntry::empty_item() const { return parametros ? parametros->emptyItem : std::string(); }
engine::Image* ToolEntry::big() const { return parametros ? parametros->BigItem.get() : nullptr; }
BotonInventario* ToolEntry::toggle() const { return parametros ? parametros->botInventario.get() : nullptr; }

bool ToolEntry::held() {
    Object* o = icon();
    return o && o->active_self();
}

// The language flag is applied before use_label picks the text by lenguaje.
void ToolEntry::label() {
    apply_language_flag(lenguaje);
    set_label(botones.get(), use_label(lenguaje));
}

void ToolEntry::restore() {
    Store& s = Store::current();
    ControlInventario* inv = model();
    // The X key stands for the whole record, since Guardar writes the three keys together and
    // leave deletes them together. With no record the icon is parked and its rect returns to the
    // local origin.
    if (!kind_.store || !s.has_key(key_x()) || !inv) {
        slots::park(icon());
        if (Object* r = rect()) r->transform().set_local_position(engine::Vec3(0.0f));
        return;
    }
    int stored = s.get_int(key_slot());
    int i = slots::restore(*inv, stored, icon());
    if (i < 0) {
        engine::log::warn("{}: no free slot for the saved tool", type_name());
        slots::park(icon());
        return;
    }
    // The slot obtained can differ from the stored one. With 2 stored and 2 obtained, the saved x
    // and y apply; with 4 obtained, casilla becomes 4 and the saved spot is skipped. z stays as it
    // is in either case.
    casilla = i;
    // On its own saved spot when it kept its slot; on the new slot's anchor otherwise.
    if (i == stored)
        if (Object* r = rect()) {
            engine::Vec3 p = r->transform().local_position();
            r->transform().set_local_position(engine::Vec3(s.get_float(key_x()), s.get_float(key_y()), p.z));
        }
}

void ToolEntry::start() {
    if (kind_.label_at_start) label();
    restore();
}

// Shows the tool's text and large picture, and sets the button label here too, which covers the
// kinds that do not label at start.
void ToolEntry::Click() {
    engine::Text* d = descripcion();
    if (d) {
        d->set_text("");
        d->set_text(row(mensaje, first_language(lenguaje)));
    }
    if (engine::Image* b = big()) b->set_sprite(item);
    set_label(botones.get(), use_label(lenguaje));
}

// Shows the kind's own refusal message, if it has one. The flag makes no difference here;
// BocinaInventario uses it.
void ToolEntry::refuse(bool) {
    if (Ref<Object>* no = parts().no) show(*no, true);
}

// Uses the tool on what the camera faces within 1.5. The object hit must carry both the tag and
// the name given by kind_; a kind without a target ends in the refusal.
void ToolEntry::Usar() {
    controlador* c = ctl();
    if (!c || !c->camaraObj) {
        engine::log::error("{}: needs the controller and its camera object", type_name());
        return;
    }
    const engine::Transform& cam = c->camaraObj->transform();
    engine::RaycastHit hit;
    bool hay = engine::Physics::raycast(cam.position(), cam.forward(), hit, 1.5f, c->layerPickUp);
    // Stored on a miss as well, so ray1 matches this attempt and not an earlier one.
    c->ray1 = hit;
    engine::CharacterController* cc = c->capsula();
    bool grounded = cc && cc->is_grounded();
    bool ocupado = c->haciendo || c->haciendo1 || c->mascara;
    // Normally the player must stand on the ground, be free and carry nothing. forzarPickUp waives
    // all of that but still needs a hit: in mid-air a hit gives false without it and true with it.
    bool puede = hay && ((grounded && !ocupado && !c->cargando) || c->forzarPickUp);
    engine::Collider* col = hit.collider_ref.get();
    Object* obj = col ? &col->object() : nullptr;
    if (puede && obj && kind_.target && obj->compare_tag(kind_.tag) && obj->name() == kind_.target) {
        if (BotonInventario* b = toggle()) b->Inventario();
        // What this ray hit, not whatever the controller's own rays last saw.
        if (c->boton) c->boton->accion = false;
        // objeto is set before the message, so the target's handler already finds itself there.
        c->objeto = Ref<Object>(obj);
        obj->send_message("Interactuar");
        if (c->boton) c->boton->forceToStand = true;
        // Done after the target has been told. Leaving frees the slot and keeps the entry object;
        // destroying removes that as well. With any other value of after, the tool stays in the
        // inventory.
        if (kind_.after == Kind::leaves) leave();
        else if (kind_.after == Kind::destroyed) Destruir();
        return;
    }
    // A busy player gets no refusal message.
    if (!ocupado) refuse(puede);
}

// Writes nothing for a kind without a store name or a tool not held. Old keys are not cleared
// here; leave does that.
void ToolEntry::Guardar() {
    if (!kind_.store || !held()) return;
    Object* r = rect();
    engine::Vec3 p = r ? r->transform().local_position() : engine::Vec3(0.0f);
    Store& s = Store::current();
    s.set_int(key_slot(), casilla);
    s.set_float(key_x(), p.x);
    s.set_float(key_y(), p.y);
    s.save();
}

// Takes the tool out of the inventory but keeps the entry object. casilla must still be the slot
// in use, as it is the one released; without an inventory the icon is just hidden.
void ToolEntry::leave() {
    show(botones, false);
    if (ControlInventario* inv = model())
        slots::release(*inv, casilla, icon());
    else
        if (Object* o = icon()) o->set_active(false);
    if (engine::Image* b = big()) b->set_sprite(empty_item());
    if (engine::Text* d = descripcion()) d->set_text("");
    if (kind_.store) {
        // A tool that left is not restored at the next load.
        Store& s = Store::current();
        bool had = false;
        for (const std::string& k : {key_slot(), key_x(), key_y()})
            if (s.has_key(k)) {
                s.delete_key(k);
                had = true;
            }
        // The store is written out only if a key was really deleted, so a tool that was not saved
        // costs no write.
        if (had) s.save();
    }
}

void ToolEntry::Destruir() {
    // The slot, icon and saved keys are dealt with first, while the entry still exists.
    leave();
    world().destroy(object());
}

// Reads the language index directly and not lenguaje. Index 0 takes row 0 and "USE"; any other,
// say 2, takes row 1 and "USAR".
void MartilloInventario::Click() {
    int idioma = language_index();
    engine::Text* d = descripcion();
    if (d) {
        d->set_text("");
        d->set_text(row(mensaje, idioma == 0 ? 0 : 1));
    }
    if (engine::Image* b = big()) b->set_sprite(item);
    set_label(botones.get(), idioma == 0 ? "USE" : "USAR");
}

void CuchilloInventario::Destruir() {
    // The knife outlasts its first uses: with cantidadUso at 1 or 2 the call does nothing, at 3
    // the entry is released and destroyed.
    if (cantidadUso > 2) ToolEntry::Destruir();
}

// The two debug texts differ in their first letter, which tells in the log whether the ray had
// found something usable.
void BocinaInventario::refuse(bool ray_usable) {
    if (ray_usable)
        engine::log::debug("No puedo usar este objeto");
    else
        engine::log::debug("no puedo usar este objeto");
    ToolEntry::refuse(ray_usable);
}

void llaveInventario::start() {
    // The key objects are hidden before the common start, whether or not a saved key is then
    // restored.
    for (auto& a : LlaveAnim) show(a, false);
    ToolEntry::start();
}

// Like the common click, but the button's label is left as it is.
void llaveInventario::Click() {
    engine::Text* d = descripcion();
    if (d) {
        d->set_text("");
        d->set_text(row(mensaje, first_language(lenguaje)));
    }
    if (engine::Image* b = big()) b->set_sprite(item);
}

// The key's own version: a shorter ray of 1.2 on the door layer, with the door's name compared to
// idPuerta. Being grounded, carrying and forzarPickUp play no part, and the door is sent PickUp,
// not Interactuar.
void llaveInventario::Usar() {
    controlador* c = ctl();
    if (!c || !c->camaraObj) {
        engine::log::error("llaveInventario: needs control and its camera object");
        return;
    }
    const engine::Transform& cam = c->camaraObj->transform();
    engine::RaycastHit hit;
    bool hay = engine::Physics::raycast(cam.position(), cam.forward(), hit, 1.2f, c->layerDoor);
    c->ray1 = hit;
    bool ocupado = c->haciendo || c->haciendo1 || c->mascara;
    engine::Collider* col = hit.collider_ref.get();
    Object* obj = col ? &col->object() : nullptr;
    if (hay && obj && !ocupado && obj->compare_tag(c->Puerta) && obj->name() == idPuerta) {
        if (BotonInventario* b = toggle()) b->Inventario();
        if (c->boton) c->boton->accion = false;
        c->objeto = Ref<Object>(obj);
        obj->send_message("PickUp");
        if (c->boton) c->boton->forceToStand = true;
        // A matching door uses up the key: its slot is freed and its saved keys are deleted, while
        // the entry object stays.
        leave();
        return;
    }
    if (!ocupado) refuse(hay);
}

// The members shared by all the tools. SetActive must keep this name, as the pick-up components
// send it with the slot number.
template <class T, class Builder>
void tool_fields(Builder& t) {
    t.field("mensaje", &T::mensaje)
        .field("item", &T::item)
        .field("botones", &T::botones)
        .field("casilla", &T::casilla)
        .field("lenguaje", &T::lenguaje)
        .method("Click", &T::Click)
        .method("Usar", &T::Usar)
        .method("SetActive", &T::SetActive)
        .method("Guardar", &T::Guardar)
        .method("Destruir", &T::Destruir);
}

ENGINE_COMPONENT(HachaInventario, engine::Behaviour, [](auto& t) {
    t.field("parametros", &HachaInventario::parametros)
        .field("Hacha", &HachaInventario::Hacha)
        .field("HachaImage", &HachaInventario::HachaImage)
        .field("textoNoHacha", &HachaInventario::textoNoHacha);
    tool_fields<HachaInventario>(t);
});
ENGINE_COMPONENT(MangueraInventario, engine::Behaviour, [](auto& t) {
    t.field("parametros", &MangueraInventario::parametros)
        .field("Manguera", &MangueraInventario::Manguera)
        .field("MangueraImage", &MangueraInventario::MangueraImage)
        .field("textoNoManguera", &MangueraInventario::textoNoManguera);
    tool_fields<MangueraInventario>(t);
});
ENGINE_COMPONENT(MartilloInventario, engine::Behaviour, [](auto& t) {
    t.field("parametros", &MartilloInventario::parametros)
        .field("Martillo", &MartilloInventario::Martillo)
        .field("MartilloImage", &MartilloInventario::MartilloImage);
    tool_fields<MartilloInventario>(t);
});
// ContadorUso is registered so that it can be called by name; cantidadUso decides when Destruir
// takes effect.
ENGINE_COMPONENT(CuchilloInventario, engine::Behaviour, [](auto& t) {
    t.field("parametros", &CuchilloInventario::parametros)
        .field("cantidadUso", &CuchilloInventario::cantidadUso)
        .method("ContadorUso", &CuchilloInventario::ContadorUso)
        .field("Cuchillo", &CuchilloInventario::Cuchillo)
        .field("CuchilloImage", &CuchilloInventario::CuchilloImage)
        .field("textoNoCuchillo", &CuchilloInventario::textoNoCuchillo);
    tool_fields<CuchilloInventario>(t);
});
ENGINE_COMPONENT(BidonInventario, engine::Behaviour, [](auto& t) {
    t.field("parametros", &BidonInventario::parametros)
        .field("Bidon", &BidonInventario::Bidon)
        .field("BidonImage", &BidonInventario::BidonImage)
        .field("textoNoBidon", &BidonInventario::textoNoBidon);
    tool_fields<BidonInventario>(t);
});
ENGINE_COMPONENT(BocinaInventario, engine::Behaviour, [](auto& t) {
    t.field("parametros", &BocinaInventario::parametros)
        .field("Bocina", &BocinaInventario::Bocina)
        .field("BocinaImage", &BocinaInventario::BocinaImage)
        .field("textoNoBocina", &BocinaInventario::textoNoBocina);
    tool_fields<BocinaInventario>(t);
});
// Registers the controller, inventory, description and picture references as fields of its own,
// where the other tools register parametros.
ENGINE_COMPONENT(llaveInventario, engine::Behaviour, [](auto& t) {
    t.field("LlaveAnim", &llaveInventario::LlaveAnim)
        .field("control", &llaveInventario::control)
        .field("inventario", &llaveInventario::inventario)
        .field("textoDescripcion", &llaveInventario::textoDescripcion)
        .field("emptyItem", &llaveInventario::emptyItem)
        .field("BigItem", &llaveInventario::BigItem)
        .field("inventory", &llaveInventario::inventory)
        .field("idPuerta", &llaveInventario::idPuerta)
        .field("LlaveGasolinera", &llaveInventario::LlaveGasolinera)
        .field("LlaveImage", &llaveInventario::LlaveImage)
        .field("textoNoLlave", &llaveInventario::textoNoLlave);
    tool_fields<llaveInventario>(t);
});

}  // namespace game
