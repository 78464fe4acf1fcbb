/*
 * Supplies the steps an object goes through when the player acts on it: hiding buttons, emptying
 * the right hand, walking to a marker and letting go. An InteractionFrame remembers between calls
 * which buttons were shown and whether a hand was being emptied, so show_buttons and
 * wait_freed_hand rely on the earlier call that recorded it. The waiting steps are routines that
 * test their condition once a frame and stop waiting if the controller or service goes away.
 * Markers adds lookup by index over arrays that its owner keeps; it holds references to them and
 * must not outlive them.
 */
#include "items/interaction_frame.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/positioning.h"
#include "items/candle.h"
#include "player/registry.h"
#include "engine/reflect/registry.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

controlador* InteractionFrame::controller_of(Object* jugador, std::string_view who) {
    controlador* c = jugador ? jugador->get_component<controlador>() : nullptr;
    if (!c) engine::log::error("{}: jugador has no controlador", who);
    return c;
}

// Pair each call with show_buttons. A second call in between would record the already hidden
// buttons as not shown, and they would then stay hidden.
void InteractionFrame::hide_buttons(const std::vector<Ref<Object>>& botones) {
    hidden_ = botones;
    // Null entries keep their place as false, so hidden_ and shown_ share one index.
    shown_.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k) {
        if (Object* b = botones[k].get()) {
            shown_[k] = b->active_self();
            b->set_active(false);
        }
    }
}

void InteractionFrame::show_buttons() {
    for (std::size_t k = 0; k < hidden_.size(); ++k)
        if (Object* b = hidden_[k].get(); b && shown_[k]) b->set_active(true);
    // With the lists emptied, a repeated call does nothing and cannot bring back buttons that
    // something else has hidden since.
    hidden_.clear();
    shown_.clear();
}

// Only starts the freeing. The hand is empty once the controller's manoDerechaEnUso goes false, so
// follow a true result with one of the waits below.
bool InteractionFrame::free_right_hand(controlador& c, VelaInventarioUpdate* vela) {
    // Reset on every call, so wait_freed_hand answers for the latest one and not for an earlier
    // action.
    hand_in_use_ = false;
    if (!c.manoDerechaEnUso) return false;
    if (c.velaOn) {
        if (!vela) {
            // Nothing would ever free the hand: the action goes on rather than wait for it.
            engine::log::error("the right hand holds a lit candle but the scene gives no candle service");
            return false;
        }
        vela->soplar = false;
        vela->GuardarVela();
    } else if (GuiBotones* b = c.boton.get()) {
        b->LiberarMano();
    }
    hand_in_use_ = true;
    return true;
}

// Raises a request and returns at once; nothing here waits until the player is upright.
void InteractionFrame::make_stand(controlador& c) {
    if (GuiBotones* b = c.boton.get(); b && b->crouch) b->forceToStand = true;
}

Vec3 InteractionFrame::angles_for(const Object& marker, float pitch) {
    return Vec3(pitch, marker.transform().euler_angles().y, 0.0f);
}

// The result is also stored in the caller's array. Writing entry 2 of an array of one makes it
// three long, with entry 1 left at zero.
Vec3 InteractionFrame::fill_angles(std::vector<Vec3>& angulos, std::size_t k, const Object& marker, float pitch) {
    if (angulos.size() <= k) angulos.resize(k + 1, Vec3(0.0f));
    angulos[k] = angles_for(marker, pitch);
    return angulos[k];
}

// The arguments are taken by value because the routine outlives the call: references to a caller's
// temporaries would dangle after the first wait.
engine::Routine InteractionFrame::approach(Ref<PosicionarEstatico> service, Ref<Object> marker, float walk_speed,
                                           Vec3 angles, float look_speed, Walk walk,
                                           std::function<bool()> stop_early, std::function<void()> after_start) {
    if (!service || !marker) {
        engine::log::error("approach without a positioning service or a marker");
        co_return;
    }
    // The target and speeds are handed over before a walk is started, since the walk calls
    // themselves carry no marker.
    service->Parametros(marker.get(), walk_speed, angles, look_speed);
    switch (walk) {
        case Walk::plain: service->AjustarPosicion(); break;
        case Walk::constant: service->AjustarPosicionConstante(); break;
        case Walk::full: service->AjustarPosicionCompleta(true, false); break;
    }
    if (after_start) after_start();
    while (service && !service->listo && !(stop_early && stop_early())) co_await engine::next_frame();
    if (!service) co_return;
    // Also reached when stop_early ended the wait, so the service may not have reported listo by
    // now.
    service->mirar = false;
}

engine::Routine InteractionFrame::wait_hand_free(Ref<controlador> c) {
    while (c && c->manoDerechaEnUso) co_await engine::next_frame();
}

// usaba_mano is held by reference across the waits, so the caller's variable has to outlive this
// routine. It stays true until the extra 0.1 s has passed.
engine::Routine InteractionFrame::wait_hand_free(Ref<controlador> c, bool& usaba_mano) {
    while (c && c->manoDerechaEnUso) co_await engine::next_frame();
    if (!usaba_mano) co_return;
    co_await engine::wait_seconds(0.1f);
    usaba_mano = false;
}

engine::Routine InteractionFrame::wait_freed_hand(Ref<controlador> c, bool extra_tenth) const {
    // When nothing was being freed the extra tenth is skipped too, so an action with an empty hand
    // is not delayed.
    if (!hand_in_use_) co_return;
    while (c && c->manoDerechaEnUso) co_await engine::next_frame();
    if (extra_tenth) co_await engine::wait_seconds(0.1f);
}

void InteractionFrame::player_idle(controlador& c, const std::string& parameter) {
    if (engine::Animator* a = c.animador.get()) {
        a->set_integer(parameter, 0);
        a->set_bool("forceIdle", false);
    }
}

// The camera, joystick and animator are each optional; the controller's own busy state is cleared
// whether or not they exist.
void InteractionFrame::own_reset(controlador& c) {
    cam* k = c.camara.get();
    if (k) k->reset4 = false;
    if (myJoystick* j = c.joy.get()) j->Unlock();
    c.restaurarRotacion = false;
    c.haciendo = false;
    c.t = 0.0f;
    if (k) k->RestaurarAngulo();
    if (engine::Animator* a = c.animador.get()) a->set_bool("forceIdle", false);
}

// A result of 0 can mean a missing marker as well as one that faces 0; use at() to tell them
// apart.
float Markers::yaw(std::size_t k) const {
    Object* m = at(k);
    return m ? m->transform().euler_angles().y : 0.0f;
}

// k picks the marker and entry picks its angles and speeds, so one marker can serve several
// actions. A speed the scene left out counts as 1. The angles are written into the owner's array.
engine::Routine Markers::approach(Ref<PosicionarEstatico> service, std::size_t k, std::size_t entry, float pitch,
                                  std::string_view who, std::function<void()> after_start,
                                  std::function<bool()> stop_early) {
    Object* marker = at(k);
    if (!marker) {
        engine::log::error("{}: marker {} is missing", who, k);
        // An empty routine: no walk is started and after_start is not run.
        return {};
    }
    Vec3 ang = InteractionFrame::fill_angles(angulos_, entry, *marker, pitch);
    return InteractionFrame::approach(service, Ref<Object>(marker), entry_or(tiempoPos_, entry, 1.0f), ang,
                                      entry_or(tiempoMirar_, entry, 1.0f), InteractionFrame::Walk::plain,
                                      std::move(stop_early), std::move(after_start));
}

void Markers::turn_camera(controlador* c, float speed, float pitch, std::size_t k) const {
    cam* cm = c ? c->camara.get() : nullptr;
    Object* m = at(k);
    if (!cm || !m) return;
    cm->timeResetAngle(speed);
    cm->GetAngles(pitch, m->transform().euler_angles().y);
}

// The two routines are pure virtual here; registering them through the base still reaches each
// derived object's own version.
ENGINE_COMPONENT(FrameTarget, engine::Behaviour, [](auto& t) {
    t.method("PickUp", &FrameTarget::PickUp)
        .method("SegundaParte", &FrameTarget::SegundaParte)
        .routine("PickUp1", &FrameTarget::PickUp1)
        .routine("SegundaParte1", &FrameTarget::SegundaParte1);
});

}  // namespace game
