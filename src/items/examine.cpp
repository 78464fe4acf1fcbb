/*
 * Runs a close look as two coroutine flights with a held view between them. Show moves the listed
 * parts to the viewing layer and starts Posicionar, which gives its id to the shared
 * CloseLookObject, eases the object to the spot and turns on the hold. From then on on_pre_render
 * pins the object to the spot, while drag changes the angles it is held at. The shared Click and
 * Drag find the object through that id, and Click leads by way of Back to Volver, which lands it
 * and restores layers, buttons and control. Both flights use the same t and distancia, so they
 * must not overlap.
 */
#include "items/examine.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/reflect/registry.h"
#include "items/pick.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "shell/languages.h"
#include "shell/sound_service.h"

#include <algorithm>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace mathf = engine::mathf;

namespace {
// An unset or destroyed reference is skipped, so optional scene parts need no check at the call.
void show(const Ref<Object>& o, bool on) {
    if (Object* p = o.get()) p->set_active(on);
}
}  // namespace

// Both ends stay in range: 360 is left as 360, -10 becomes 350 and 730 becomes 10.
float LookObject::wrap360(float a) {
    while (a > 360.0f) a -= 360.0f;
    while (a < 0.0f) a += 360.0f;
    return a;
}

// The result may leave 0..360, which is intended: 350 brought near 10 gives -10, and a lerp from
// there climbs 20 degrees.
float LookObject::near_to(float from, float to) { return to + mathf::delta_angle(to, from); }

// Records the resting pose in world space once. Volver flies back to this pose, so moving the
// object later does not move the place it returns to.
void LookObject::start() {
    if (Object* j = jugador.get()) control = Ref<controlador>(j->get_component<controlador>());
    if (Object* o = thisObj.get()) {
        posPrincipal = o->transform().position();
        angulosPrincipal = o->transform().euler_angles();
    }
}

// Saves each button's own active state before hiding it, so one that was already hidden stays
// hidden after MostrarBotones. Calling this twice in a row would save the hidden states over the
// real ones.
void LookObject::OcultarBotones() {
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) {
            botonesBool[k] = b->active_self();
            b->set_active(false);
        }
}

// The second bound covers a call with nothing saved yet: botonesBool is then shorter and the
// remaining buttons are left as they are.
void LookObject::MostrarBotones() {
    for (std::size_t k = 0; k < botones.size() && k < botonesBool.size(); ++k)
        if (Object* b = botones[k].get()) b->set_active(botonesBool[k]);
}

// Does not hide the buttons itself; OcultarBotones has to be called separately, before Volver
// shows them again.
void LookObject::Show() {
    Object* o = thisObj.get();
    if (!o || !posTarget) {
        engine::log::error("LookObject on \"{}\": needs thisObj and posTarget", name());
        return;
    }
    // Sized to match layerToView, so an empty entry keeps its slot and the indices still pair up
    // in Volver.
    layerToSave.resize(layerToView.size(), 0);
    for (std::size_t k = 0; k < layerToView.size(); ++k)
        if (Object* v = layerToView[k].get()) {
            layerToSave[k] = v->layer();
            v->set_layer(view_layer);
        }
    t = 0.0f;
    // Must be set before the routine starts, since Posicionar flies only while distancia is above
    // 0.001.
    distancia = engine::vec::distance(posTarget->transform().position(), o->transform().position());
    show(camaraSecundaria, true);
    show(lupa, false);
    start_routine(Posicionar(), "Posicionar");
    // A lit candle in the right hand is moved aside. The routine is started on the controller, so
    // it belongs to that component and not to this one.
    if (controlador* c = control.get(); c && c->manoDerechaEnUso && c->velaOn) c->start_routine(c->SideHand(), "SideHand");
}

// Moves by a share t of what is left, not of the whole path, so the flight starts gently and
// speeds up: with 0.8 to go and t at 0.25 it covers 0.2. Once t reaches 1 the step lands exactly
// on p, which ends the caller's loop. The roll in r.z is left alone.
void LookObject::fly_step(Vec3& r, const Vec3& p, const Vec3& e) {
    Object* o = thisObj.get();
    Vec3 at = o->transform().position();
    o->transform().set_position(at + (p - at) * mathf::clamp(t, 0.0f, 1.0f));
    r.x = mathf::lerp(r.x, e.x, t);
    r.y = mathf::lerp(r.y, e.y, t);
    o->transform().set_euler_angles(r);
    t += velocidadPos * engine::Time::delta();
    distancia = engine::vec::distance(p, o->transform().position());
}

engine::Routine LookObject::Posicionar() {
    Ref<Object> o = thisObj, target = posTarget;
    if (!o || !target) co_return;
    Vec3 e = target->transform().euler_angles();
    e = Vec3(wrap360(e.x), wrap360(e.y), wrap360(e.z));
    Vec3 r = o->transform().euler_angles();
    // The short way round: an object at 350 flying to 10 turns 20 degrees, not 340.
    r = Vec3(near_to(wrap360(r.x), e.x), near_to(wrap360(r.y), e.y), wrap360(r.z));
    // Click and Drag act on the entry with this number, so id must equal this object's index in
    // the close screen's list.
    if (CloseLookObject* k = comando.get()) k->Recibir(id);
    while (o && target && distancia > 0.001f) {
        // The spot rides on the player's camera, which may still turn: the flight makes for where it is now.
        Vec3 now = target->transform().euler_angles();
        e = Vec3(wrap360(now.x), wrap360(now.y), wrap360(now.z));
        // Redone each frame because the target can cross the 0/360 seam: if it goes from 359 to 1
        // while r is 358, r becomes -2 and the turn stays small.
        r = Vec3(near_to(r.x, e.x), near_to(r.y, e.y), r.z);
        fly_step(r, target->transform().position(), e);
        co_await engine::next_frame();
    }
    if (!o) co_return;
    // Back does not reset t, so the flight home relies on this zero for its gentle start.
    t = 0.0f;
    show(boton, true);
    // The view's reading text is shared: a photograph after the note must not show the note's words.
    if (Object* b = boton.get(); b && b->transform().child_count() > 1) b->transform().child(1)->object().set_active(Read);
    if (Read)
        if (Textos* tx = get_component<Textos>()) tx->Ejecutar(0);
    if (Object* c = comentario.get(); c && !c->active_self()) c->set_active(true);
    // limite stays as the centre of the allowed turn, while angulo is what drag changes.
    limite = angulo = o->transform().euler_angles();
    vista_ = target->transform().rotation();
    en_vista_ = true;
}

void LookObject::on_pre_render() {
    // The viewing spot rides on the player's camera, which can still settle after the arrival: the
    // object keeps to the spot and turns with it, as it would before a camera of its own (set last,
    // once the camera has moved for the frame).
    if (!en_vista_) return;
    Object* o = thisObj.get();
    if (!o || !posTarget) return;
    // The spot's turn since arrival, in world space. It is the identity while the spot has not
    // turned, and the object then shows angulo itself.
    const engine::Quat giro = posTarget->transform().rotation() * engine::quat::inverse(vista_);
    o->transform().set_position_and_rotation(posTarget->transform().position(), giro * engine::quat::euler(angulo));
}

void LookObject::drag() {
    Object* o = thisObj.get();
    if (!o) return;
    // At least 1, so a zero width cannot divide. Both axes use the width, which gives equal
    // movement equal turn.
    float w = static_cast<float>(std::max(1, engine::Input::screen_width()));
    if (engine::Input::is_touch_platform()) {
        for (const engine::Touch& tc : engine::Input::touches()) {
            // With several fingers down the last touch wins. A delta of 54 on a 1080 wide screen
            // gives 5 degrees at sensitivity 1.
            rotX = tc.delta.x / w * 100.0f;
            rotY = tc.delta.y / w * 100.0f;
        }
    } else {
        rotX = engine::Input::get_axis("Mouse X") / w * 500.0f;
        rotY = engine::Input::get_axis("Mouse Y") / w * 500.0f;
    }
    float s = camara ? camara->sensibilidad : 1.0f;
    angulo.x -= rotY * s;
    angulo.y -= rotX * s;
    // Limits are kept unwrapped: arriving at 350 allows 335 to 365, so angulo must not be wrapped
    // either.
    angulo.x = mathf::clamp(angulo.x, limite.x - turn_limit, limite.x + turn_limit);
    angulo.y = mathf::clamp(angulo.y, limite.y - turn_limit, limite.y + turn_limit);
    angulo.z = limite.z;
    o->transform().set_euler_angles(angulo);
}

void LookObject::Back() {
    Object* o = thisObj.get();
    if (!o) return;
    // Cleared first, or on_pre_render would pull the object back to the spot on every frame of the
    // return.
    en_vista_ = false;
    distancia = engine::vec::distance(posPrincipal, o->transform().position());
    start_routine(Volver(), "Volver");
}

engine::Routine LookObject::Volver() {
    Ref<Object> o = thisObj;
    if (!o) co_return;
    show(boton, false);
    if (soundGame* s = sonido.get()) s->SoundLookPicture1(0.6f);
    Vec3 e(wrap360(angulosPrincipal.x), wrap360(angulosPrincipal.y), wrap360(angulosPrincipal.z));
    Vec3 r = o->transform().euler_angles();
    // Once is enough here, as the resting pose does not move during the flight.
    r = Vec3(near_to(wrap360(r.x), e.x), near_to(wrap360(r.y), e.y), wrap360(r.z));
    while (o && distancia > 0.001f) {
        fly_step(r, posPrincipal, e);
        co_await engine::next_frame();
    }
    if (!o) co_return;
    t = 0.0f;
    if (Pick* p = pick.get()) p->ContinuarIk();
    if (controlador* c = control.get()) c->Reset();
    // Layers go back only after landing, so the parts stay on the viewing layer for the whole
    // flight.
    for (std::size_t k = 0; k < layerToView.size() && k < layerToSave.size(); ++k)
        if (Object* v = layerToView[k].get()) v->set_layer(layerToSave[k]);
    MostrarBotones();
    show(camaraSecundaria, false);
    show(lupa, true);
}

// The sign is tested before the cast, since a negative i would turn into a huge index. Callers get
// null for a bad index or an empty slot and do nothing.
LookObject* CloseLookObject::current() const {
    if (i < 0 || static_cast<std::size_t>(i) >= comando.size() || !comando[static_cast<std::size_t>(i)]) {
        engine::log::error("CloseLookObject: no examined object {}", i);
        return nullptr;
    }
    return comando[static_cast<std::size_t>(i)].get();
}

void CloseLookObject::Click() {
    if (LookObject* l = current()) l->Back();
}

void CloseLookObject::Drag() {
    if (LookObject* l = current()) l->drag();
}

void InteractuarObjeto::start() {
    if (Object* o = thisObj.get()) id = o->tag();
}

void InteractuarObjeto::Interactuar() {
    show(texto, true);
    if (!evento.empty()) evento[0].invoke();
    start_routine(Esperar(), "Esperar");
}

// Removes the tag while the text is up and waits for something else to deactivate the text. With
// no text it goes on after one frame.
engine::Routine InteractuarObjeto::Esperar() {
    if (Object* o = thisObj.get()) o->set_tag("Untagged");
    co_await engine::next_frame();
    while (texto && texto->active_self()) co_await engine::next_frame();
    // A destroyed object gets neither its tag back nor the second event.
    if (Destruir) {
        world().destroy(object());
        co_return;
    }
    if (Object* o = thisObj.get()) o->set_tag(id);
    if (evento.size() > 1) evento[1].invoke();
}

ENGINE_COMPONENT(LookObject, engine::Behaviour, [](auto& t) {
    using L = LookObject;
    // botonesBool and the on-view state are left out: they are working values filled in at run
    // time.
    t.field("Read", &L::Read)
        .field("posTarget", &L::posTarget)
        .field("thisObj", &L::thisObj)
        .field("jugador", &L::jugador)
        .field("camara", &L::camara)
        .field("control", &L::control)
        .field("comando", &L::comando)
        .field("camaraSecundaria", &L::camaraSecundaria)
        .field("id", &L::id)
        .field("lupa", &L::lupa)
        .field("velocidadPos", &L::velocidadPos)
        .field("distancia", &L::distancia)
        .field("t", &L::t)
        .field("posPrincipal", &L::posPrincipal)
        .field("angulosPrincipal", &L::angulosPrincipal)
        .field("boton", &L::boton)
        .field("rotX", &L::rotX)
        .field("rotY", &L::rotY)
        .field("limite", &L::limite)
        .field("angulo", &L::angulo)
        .field("comentario", &L::comentario)
        .field("pick", &L::pick)
        .field("sonido", &L::sonido)
        .field("layerToView", &L::layerToView)
        .field("layerToSave", &L::layerToSave)
        .field("botones", &L::botones)
        .method("OcultarBotones", &L::OcultarBotones)
        .method("MostrarBotones", &L::MostrarBotones)
        .method("Show", &L::Show)
        .method("Back", &L::Back)
        .method("drag", &L::drag)
        .routine("Posicionar", &L::Posicionar)
        .routine("Volver", &L::Volver);
});

ENGINE_COMPONENT(CloseLookObject, engine::Behaviour, [](auto& t) {
    t.field("comando", &CloseLookObject::comando)
        .field("i", &CloseLookObject::i)
        .method("Recibir", &CloseLookObject::Recibir)
        .method("Click", &CloseLookObject::Click)
        .method("Drag", &CloseLookObject::Drag);
});

ENGINE_COMPONENT(InteractuarObjeto, engine::Behaviour, [](auto& t) {
    t.field("texto", &InteractuarObjeto::texto)
        .field("thisObj", &InteractuarObjeto::thisObj)
        .field("evento", &InteractuarObjeto::evento)
        .field("id", &InteractuarObjeto::id)
        .field("Destruir", &InteractuarObjeto::Destruir)
        .method("Interactuar", &InteractuarObjeto::Interactuar)
        .routine("Esperar", &InteractuarObjeto::Esperar);
});

}  // namespace game
