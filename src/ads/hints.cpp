#include "ads/hints.h"

#include "ads/reward_panel.h"
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/routine/routine.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/pointer.h"
#include "player/registry.h"
#include "shell/languages.h"

namespace game {

// ---- MisionManage ------------------------------------------------------------------------------

void MisionManage::awake() {
    misionID = 1;
    if (libreria* l = Libreria.get())
        if (engine::Object* j = l->jugador.get()) control = engine::Ref<controlador>(j->get_component<controlador>());
}

void MisionManage::on_enable() { pago_.listen(&ManageEvent::RewardWithID, [this](int id) { CatchReward(id); }, *this); }

void MisionManage::on_disable() { pago_.release(); }

engine::Object* MisionManage::vista() const {
    return transform().child_count() > 1 ? &transform().child(1)->object() : nullptr;
}

void MisionManage::VerPublicidad() {
    controlador* c = control.get();
    if (c) {
        const motor* m = c->Motor.get();
        const bool enEscalera = m && m->inLadder;
        const cam* camara = Libreria ? Libreria->CamaraComando.get() : nullptr;
        // Refused while a scripted action, a cinematic or an item use owns the player; a refusal
        // leaves the player's animator as it was.
        if ((c->haciendo && !enEscalera) || (camara && camara->cinematica) || c->mascara) return;
        if (engine::Animator* a = c->animador.get()) a->set_bool("forceIdle", true);
    }
    MostrarConsejo();
}

void MisionManage::MostrarConsejo() {
    if (misionID < 0 || misionID >= static_cast<int>(eventos.size())) return;
    eventos[static_cast<std::size_t>(misionID)].invoke();
}

void MisionManage::CatchReward(int id) {
    if (id != idReward) return;
    if (RewardAd* r = rewardAd.get()) r->Cancel();
    MostrarConsejo();
}

void MisionManage::MisionID(int id) { misionID = id; }

void MisionManage::MostrarUbicacion(engine::Object* target) {
    if (engine::Object* v = vista()) v->set_active(false);
    if (transform().child_count() < 3) return;
    if (pointer* p = transform().child(2)->object().get_component<pointer>()) {
        p->target = engine::Ref<engine::Object>(target);
        p->StartTargetPointer();
    }
}

void MisionManage::Reset() {
    if (engine::Object* v = vista()) v->set_active(false);
    if (transform().child_count() < 3) return;
    if (pointer* p = transform().child(2)->object().get_component<pointer>()) p->StopTargetPointer();
}

// ---- Consejo -----------------------------------------------------------------------------------

void Consejo::on_trigger_enter(engine::Collider& other) {
    if (!other.object().compare_tag("Player")) return;
    dentro = true;
    // One look at a time: a quick exit and re-entry must not leave two routines toggling the paper.
    stop_routine("Mirar");
    start_routine(Mirar(), "Mirar");
}

void Consejo::on_trigger_exit(engine::Collider& other) {
    if (other.object().compare_tag("Player")) dentro = false;
}

engine::Routine Consejo::Mirar() {
    controlador* c = jugador ? jugador->get_component<controlador>() : nullptr;
    engine::Animator* anim = papel ? papel->get_component<engine::Animator>() : nullptr;
    mostrado_ = false;
    if (engine::Object* p = papel.get()) {
        engine::Transform& t = p->transform();
        if (t.child_count() > 0 && t.child(0)->child_count() > 0)
            if (auto* txt = t.child(0)->child(0)->object().get_component<engine::Text>()) {
                const std::size_t i = static_cast<std::size_t>(language_index());
                txt->set_text(i < texto.size() ? texto[i] : std::string());
            }
    }
    while (dentro && !terminar) {
        bool visto = false;
        if (c && c->camaraObj) {
            engine::Transform& ojo = c->camaraObj->transform();
            visto = engine::Physics::raycast(ojo.position(), ojo.forward(), distancia, layerView);
        }
        if (visto && !mostrado_) {
            if (anim) anim->play("on");
            mostrado_ = true;
        } else if (!visto && mostrado_) {
            if (anim) anim->play("off");
            mostrado_ = false;
        }
        co_await engine::next_frame();
    }
    if (mostrado_) {
        if (anim) anim->play("off");
        mostrado_ = false;
    }
}

void Consejo::HandleDestruir() { start_routine(Destruir()); }

engine::Routine Consejo::Destruir() {
    terminar = true;
    co_await engine::next_frame();
    for (auto& o : objToDestroy)
        if (engine::Object* g = o.get()) world().destroy(*g);
}

ENGINE_COMPONENT(MisionManage, engine::Behaviour, [](auto& t) {
    t.field("rewardAd", &MisionManage::rewardAd)
        .field("eventos", &MisionManage::eventos)
        .field("misionID", &MisionManage::misionID)
        .field("Libreria", &MisionManage::Libreria)
        .field("control", &MisionManage::control)
        .field("infoToShow", &MisionManage::infoToShow)
        .field("idReward", &MisionManage::idReward)
        .method("VerPublicidad", &MisionManage::VerPublicidad)
        .method("MostrarConsejo", &MisionManage::MostrarConsejo)
        .method("CatchReward", &MisionManage::CatchReward)
        .method("MisionID", &MisionManage::MisionID)
        .method("MostrarUbicacion", &MisionManage::MostrarUbicacion)
        .method("Reset", &MisionManage::Reset);
});

ENGINE_COMPONENT(Consejo, engine::Behaviour, [](auto& t) {
    t.field("texto", &Consejo::texto)
        .field("papel", &Consejo::papel)
        .field("jugador", &Consejo::jugador)
        .field("layerView", &Consejo::layerView)
        .field("distancia", &Consejo::distancia)
        .field("dentro", &Consejo::dentro)
        .field("terminar", &Consejo::terminar)
        .field("objToDestroy", &Consejo::objToDestroy)
        .method("HandleDestruir", &Consejo::HandleDestruir)
        .routine("Mirar", &Consejo::Mirar);
});

}  // namespace game
