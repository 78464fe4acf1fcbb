#include "ads/reward_panel.h"

#include "ads/ad_manager.h"
#include "engine/anim/animator.h"
#include "engine/audio/listener.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/routine/routine.h"
#include "player/controller.h"
#include "shell/pause_menu.h"

namespace game {

namespace {

engine::Animator* animador_de(menuPausa* menu) {
    if (!menu) return nullptr;
    controlador* c = menu->control.get();
    return c ? c->animador.get() : nullptr;
}

}  // namespace

void PausaTomada::tomar(menuPausa* menu) {
    if (tomada_) return;
    tomada_ = true;
    menu_ = menu;
    escala_ = engine::Time::time_scale();
    oyente_ = engine::AudioListener::pause();
    pausa_ = menu && menu->pausa;
    engine::Animator* a = animador_de(menu);
    idle_ = a && a->get_bool(menu->forceIdle);

    engine::AudioListener::set_pause(true);
    engine::Time::set_time_scale(0.0f);
    if (menu) menu->pausa = true;
    if (a) a->set_bool(menu->forceIdle, true);
}

bool PausaTomada::devolver() {
    if (!tomada_) return false;
    tomada_ = false;
    engine::Time::set_time_scale(escala_);
    engine::AudioListener::set_pause(oyente_);
    if (menuPausa* menu = menu_.get()) {
        menu->pausa = pausa_;
        // The pause menu's own release lets the player go 0.5 s later.
        if (!idle_) menu->start_routine("ForceIdle");
    }
    menu_.reset();
    return true;
}

RewardAd::Reclamo RewardAd::reclamo;

void RewardAd::reclamarDesdeDialogo() { reclamo = Reclamo{{}, 0, true, true}; }

Publicidad* RewardAd::manager() {
    if (!ads) ads = Publicidad::buscar(world());
    return ads.get();
}

void RewardAd::awake() {
    if (engine::Object* o = world().find_with_tag("publicidad")) ads = o->get_component<Publicidad>();
}

void RewardAd::on_enable() { recompensa_.listen(&ManageEvent::recompensar, [this] { CheckReward(); }, *this); }

void RewardAd::on_disable() { recompensa_.release(); }

void RewardAd::SetInfo(const std::string& txt) {
    if (engine::Text* t = info.get()) t->set_text(txt);
}

void RewardAd::Open(int id) {
    // The opener's pause is taken here, so closing can give back exactly what was before.
    if (!abierto_) pausa_.tomar(controlPausa.get());
    if (!abierto_ || id != idReward) recompensado_ = false;
    abierto_ = true;
    OpenPanel.invoke();
    idReward = id;
    if (engine::Image* i = icon.get()) i->set_fill_amount(0.0f);
    stop_routine("LoadingAd");
    start_routine(LoadingAd(), "LoadingAd");
}

engine::Routine RewardAd::LoadingAd() {
    // Fills over the time a rewarded load takes, in real seconds, whatever the frame rate.
    double antes = engine::Time::realtime_since_startup();
    for (;;) {
        Publicidad* p = manager();
        const double ahora = engine::Time::realtime_since_startup();
        const float paso = static_cast<float>(ahora - antes);
        antes = ahora;
        engine::Image* i = icon.get();
        if (p && p->videoisReady()) {
            if (i) i->set_fill_amount(1.0f);
            co_return;
        }
        const bool online = p ? p->CheckInternet() : false;
        if (i) {
            if (!online)
                i->set_fill_amount(0.0f);
            else if (i->fill_amount < 1.0f)
                i->set_fill_amount(i->fill_amount + paso / (p ? p->tiempoCargaVideo() : 1.0f));
            else
                i->set_fill_amount(0.0f);
        }
        co_await engine::wait_real_seconds(0.1f);
    }
}

void RewardAd::PlayVideo() {
    Publicidad* p = manager();
    if (p && p->videoisReady()) {
        reclamo = Reclamo{engine::Ref<RewardAd>(this), idReward, false, true};
        p->MostrarVideo();
        return;
    }
    const bool online = p && p->CheckInternet();
    if (engine::Object* o = panelVideo.get()) o->set_active(false);
    if (engine::Object* o = videoCargando.get()) o->set_active(online);
    if (engine::Object* o = errorInternet.get()) o->set_active(!online);
}

void RewardAd::CheckReward() {
    const bool mio = reclamo.pendiente && (reclamo.panel.get() == this || (!reclamo.panel && reclamo.delDialogo));
    if (mio) {
        const int id = reclamo.delDialogo ? idReward : reclamo.id;
        reclamo = Reclamo{};
        if (abierto_ && id == idReward) recompensado_ = true;
        engine::log::info("RewardAd \"{}\": reward for id {}", name(), id);
        ManageEvent::raise(&ManageEvent::RewardWithID, id);
    }
    // The manager is loading the next ad.
    if (abierto_) {
        stop_routine("LoadingAd");
        if (engine::Image* i = icon.get()) i->set_fill_amount(0.0f);
        start_routine(LoadingAd(), "LoadingAd");
    }
    if (mio && limite != -1) {
        ++viewAds;
        if (viewAds >= limite) Cancel();
    }
}

void RewardAd::Cancel() {
    if (engine::Button* b = cancel.get()) b->on_click.invoke();
}

void RewardAd::Close() {
    if (!abierto_) return;
    abierto_ = false;
    ClosePanel.invoke();
    stop_routine("LoadingAd");
    pausa_.devolver();
    // A paid opening is not a refusal.
    if (!recompensado_) ManageEvent::raise(&ManageEvent::cancelRewardWithId, idReward);
    recompensado_ = false;
}

void Store::start() {
    // Hidden until the scene opens the offers.
    object().set_active(false);
}

void Store::on_enable() { pago_.listen(&ManageEvent::RewardWithID, [this](int id) { CatchReward(id); }, *this); }

void Store::on_disable() { pago_.release(); }

void Store::VerPublicidad(const std::string& idName) {
    for (std::size_t i = 0; i < objectReward.size(); ++i)
        if (objectReward[i].name == idName) {
            actualSelect = static_cast<int>(i);
            return;
        }
}

void Store::CatchReward(int id) {
    if (actualSelect < 0 || actualSelect >= static_cast<int>(objectReward.size())) return;
    ObjectReward& offer = objectReward[static_cast<std::size_t>(actualSelect)];
    if (id != offer.idReward) return;
    if (RewardAd* r = rewardAd.get()) r->Cancel();
    offer.Recompensado.invoke();
}

ENGINE_COMPONENT(RewardAd, engine::Behaviour, [](auto& t) {
    t.field("panelVideo", &RewardAd::panelVideo)
        .field("errorInternet", &RewardAd::errorInternet)
        .field("videoCargando", &RewardAd::videoCargando)
        .field("cancel", &RewardAd::cancel)
        .field("info", &RewardAd::info)
        .field("icon", &RewardAd::icon)
        .field("controlPausa", &RewardAd::controlPausa)
        .field("limite", &RewardAd::limite)
        .field("viewAds", &RewardAd::viewAds)
        .field("idReward", &RewardAd::idReward)
        .field("OpenPanel", &RewardAd::OpenPanel)
        .field("ClosePanel", &RewardAd::ClosePanel)
        .method("SetInfo", &RewardAd::SetInfo)
        .method("Open", &RewardAd::Open)
        .method("PlayVideo", &RewardAd::PlayVideo)
        .method("Cancel", &RewardAd::Cancel)
        .method("Close", &RewardAd::Close)
        .routine("LoadingAd", &RewardAd::LoadingAd);
});

ENGINE_RECORD(ObjectReward, [](auto& t) {
    t.field("name", &ObjectReward::name)
        .field("info", &ObjectReward::info)
        .field("idReward", &ObjectReward::idReward)
        .field("Recompensado", &ObjectReward::Recompensado);
});

ENGINE_COMPONENT(Store, engine::Behaviour, [](auto& t) {
    t.field("objectReward", &Store::objectReward)
        .field("rewardAd", &Store::rewardAd)
        .field("controlPausa", &Store::controlPausa)
        .method("VerPublicidad", &Store::VerPublicidad)
        .method("CatchReward", &Store::CatchReward);
});

}  // namespace game
