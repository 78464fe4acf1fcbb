/*
 * Ends a failed attempt at the level, either by reviving the player at the respawn point or by
 * reloading the scene. Check and a paid reward both lead to CatchReward, which starts Revivir1; a
 * cancelled reward leads to LoadScene, which starts LoadScene1 unless a revive has already been
 * claimed through reviviendo. With no respawn point, Revivir1 falls back to the restart itself.
 * The saved fog is shared state: remember_fog must run before the fog is changed, and the revive
 * uses up the saved value.
 */
#include "enemies/game_over.h"

#include "ads/hints.h"
#include "ads/reward_panel.h"
#include "enemies/doctor.h"
#include "enemies/enemy_sounds.h"
#include "engine/anim/animator.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "player/registry.h"
#include "shell/fades.h"
#include "shell/messages.h"
#include "shell/sound_service.h"
#include "shell/volume_fades.h"

namespace game {

using engine::Object;

// Both signals carry a reward id, and each handler compares it with idReward, so requests meant
// for other rewards are ignored here.
void ManageDead::on_enable() {
    revivir_.listen(&ManageEvent::RewardWithID, [this](int i) { CatchReward(i); }, *this);
    reiniciar_.listen(&ManageEvent::cancelRewardWithId, [this](int i) { LoadScene(i); }, *this);
}

void ManageDead::on_disable() {
    revivir_.release();
    reiniciar_.release();
}

// The first call wins until a revive clears fog_saved_. If a fatality saves "on" and then switches
// the fog off, the later call from Check must not replace the saved value with "off".
void ManageDead::remember_fog() {
    if (fog_saved_) return;
    fog_before_ = engine::RenderSettings::fog();
    fog_saved_ = true;
}

// Passing its own idReward means the id test in CatchReward cannot turn this call away.
void ManageDead::Check() {
    remember_fog();
    OcultarBotones();
    CatchReward(idReward);
}

void ManageDead::CatchReward(int i) {
    if (i != idReward) return;
    // One revive at a time: a second request would restore the checkpoint again mid-revive.
    if (running_count("Revivir1") > 0) return;
    // Set before the panel is cancelled, so that a cancel signal arriving from here on is refused
    // by LoadScene and cannot reload the scene under the revive.
    reviviendo = true;
    engine::log::info("ManageDead: revive");
    // A paid revive arrives with the ad panel still open and the game paused by it: the revive's
    // timed steps would never run out, so the panel is closed first.
    if (RewardAd* r = rewardAd.get()) r->Cancel();
    start_routine("Revivir1");
}

void ManageDead::LoadScene(int i) {
    if (i != idReward || reviviendo) return;
    start_routine("LoadScene1");
}

void ManageDead::OcultarBotones() {
    for (const auto& b : botones)
        if (Object* o = b.get()) o->set_active(false);
}

void ManageDead::MostrarBotones() {
    for (const auto& b : botonesAparecer)
        if (Object* o = b.get()) o->set_active(true);
    // The candle button depends on stock: a count of 0 with duracion 0.05 hides it, while a count
    // of 0 with 0.1, or one spare candle, shows it. Without an inventory it is hidden.
    libreria* l = Libreria.get();
    VelaInventarioUpdate* v = l ? l->velaInventario.get() : nullptr;
    if (Object* o = botonVela.get()) o->set_active(v && (v->cantidad > 0 || v->duracion >= 0.1f));
}

engine::Routine ManageDead::LoadScene1() {
    engine::Ref<ManageDead> self(this);
    ++reinicios;
    engine::log::info("ManageDead: level restart");
    libreria* l = Libreria.get();
    if (fade* f = l ? l->Fade.get() : nullptr) {
        f->velocidad = 1.0f;
        f->fadeIn();
    }
    // Gives the fade time to run before the scene is replaced. With an empty escena the routine
    // ends here and nothing is loaded.
    co_await engine::wait_seconds(1.8f);
    if (!self || escena.empty()) co_return;
    world().scenes().load_scene(escena);
}

// Works in three stages: fade out and quieten the chase, put the world and the player back during
// the fade, then fade in and return control. The self reference is tested after each wait because
// the object may be gone by then.
engine::Routine ManageDead::Revivir1() {
    engine::Ref<ManageDead> self(this);
    // Starts the restart routine directly, since LoadScene would refuse while reviviendo is set.
    if (!pos) {
        start_routine("LoadScene1");
        co_return;
    }
    libreria* l = Libreria.get();
    Object* docObj = l ? l->Doctor.get() : nullptr;
    if (Doctor* d = docObj ? docObj->get_component<Doctor>() : nullptr)
        if (ChaseSound* cs = d->sound.get(); cs && cs->audioSource)
            if (SetVolume* sv = cs->audioSource->object().get_component<SetVolume>()) {
                sv->velocidad = 10.0f;
                sv->SetVolumeTo(0.0f);
            }
    if (ListenerControl* lc = l ? l->listener.get() : nullptr) {
        lc->velocidad = 6.0f;
        lc->SetVolume(1.0f);
    }
    if (SetFade* f = setFade.get()) {
        f->TimeToReach(0.3f);
        f->StartToReachAmount(1.0f);
    }
    if (Object* sw = l ? l->swipe.get() : nullptr)
        if (swipeControl* s = sw->get_component<swipeControl>()) s->Stop();
    // Slightly longer than the 0.3 fade, so the fade is complete before anything is moved.
    co_await engine::wait_seconds(0.4f);
    if (!self) co_return;

    l = Libreria.get();
    if (RewardAd* r = rewardAd.get()) r->Cancel();
    // With nothing saved the fog is switched on. Clearing the flag lets the next death save a
    // fresh value.
    engine::RenderSettings::set_fog(fog_saved_ ? fog_before_ : true);
    fog_saved_ = false;
    // An id outside the list only logs a warning; the player is still healed, moved and released.
    if (id >= 0 && static_cast<std::size_t>(id) < eventos.size())
        eventos[static_cast<std::size_t>(id)].invoke();
    else
        engine::log::warn("ManageDead: no checkpoint event {} (of {})", id, eventos.size());
    if (MisionManage* m = l ? l->misiones.get() : nullptr) m->Reset();
    if (BotonInventario* bi = l ? l->botonInventario.get() : nullptr; bi && bi->abierto()) bi->Inventario();
    if (CleanText* ct = l ? l->limpiarTexto.get() : nullptr) ct->Clean();
    Object* j = l ? l->jugador.get() : nullptr;
    controlador* c = j ? j->get_component<controlador>() : nullptr;
    // Standing up is forced only if the player died crouched, and the force is lifted again once
    // control returns.
    if (GuiBotones* b = c ? c->boton.get() : nullptr) b->forceToStand = b->crouch;
    if (motor* m = c ? c->Motor.get() : nullptr) {
        m->AplicarBotiquin(100.0f);
        // The heal would go on from the damage it was given: end it before the damage is cleared.
        m->curarse = false;
        m->recuperarse = false;
        m->ResetVida();
        m->noGravedad = false;
    }
    // A revive paid while the fatality still walks the player to its spot ends that walk first, or it
    // would carry the player away from the respawn point.
    if (PosicionarEstatico* s = l ? l->posicionar.get() : nullptr) {
        s->stop_routine("Caminar");
        s->stop_routine("Mirar");
    }
    // Tested again because the wait and the checkpoint events lie between this line and the first
    // test.
    if (j && pos) {
        j->transform().set_position(pos->transform().position());
        j->transform().set_rotation(pos->transform().rotation());
    }
    if (c && c->animador) {
        c->animador->set_integer("accion", 0);
        c->animador->play("Reposo", 0);
    }
    if (cam* k = c ? c->camara.get() : nullptr) k->HandleMoverCamara(k->posCamara1.get(), 0.3f);
    MostrarBotones();
    co_await engine::wait_seconds(0.7f);
    if (!self) co_return;

    if (SetFade* f = setFade.get()) {
        f->TimeToReach(0.4f);
        f->StartToReachAmount(0.0f);
    }
    if (cam* k = c ? c->camara.get() : nullptr) k->estabilizar = false;
    co_await engine::next_frame();
    if (!self) co_return;

    // Looked up afresh after the waits, as the player's objects may have changed meanwhile.
    l = Libreria.get();
    j = l ? l->jugador.get() : nullptr;
    c = j ? j->get_component<controlador>() : nullptr;
    if (cam* k = c ? c->camara.get() : nullptr) {
        k->bloqueado = false;
        k->congelar = false;
        k->mirar = true;
        k->cinematica = false;
        k->lookMoreDown = false;
    }
    if (GuiBotones* b = c ? c->boton.get() : nullptr) {
        b->forceToStand = false;
        b->block = false;
    }
    if (PosicionarEstatico* s = l ? l->posicionar.get() : nullptr) s->mirar = false;
    if (c) c->Reset();
    ++revividos;
    engine::log::info("ManageDead: revived at checkpoint {}", id);
}

// Revivir1 and LoadScene1 are started by these registered names, so a rename has to be made in
// both places.
ENGINE_COMPONENT(ManageDead, engine::Behaviour, [](auto& t) {
    using M = ManageDead;
    t.field("rewardAd", &M::rewardAd)
        .field("escena", &M::escena)
        .field("Libreria", &M::Libreria)
        .field("pos", &M::pos)
        .field("botones", &M::botones)
        .field("botonesAparecer", &M::botonesAparecer)
        .field("botonVela", &M::botonVela)
        .field("reviviendo", &M::reviviendo)
        .field("eventos", &M::eventos)
        .field("id", &M::id)
        .field("idReward", &M::idReward)
        .field("setFade", &M::setFade)
        .method("Check", &M::Check)
        .method("CatchReward", &M::CatchReward)
        .method("LoadScene", &M::LoadScene)
        .method("Posicionar", &M::Posicionar)
        .method("idReset", &M::idReset)
        .method("OcultarBotones", &M::OcultarBotones)
        .method("MostrarBotones", &M::MostrarBotones)
        .routine("Revivir1", &M::Revivir1)
        .routine("LoadScene1", &M::LoadScene1);
});

}  // namespace game
