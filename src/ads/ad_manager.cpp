/*
 * Keeps an interstitial, a rewarded video and a banner supplied from the ad service through one
 * manager object that survives scene loads. Start-up waits for a connection and, while online, for
 * the stored consent answer, then hands both key and consent to the service. Once the service
 * reports it is ready, the manager subscribes to its callbacks and requests the first ads.
 * Callbacks carry a unit identifier, which picks the interstitial or video path; failures reload
 * through named routines, so a pending retry can be cancelled by name.
 */
#include "ads/ad_manager.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/platform/app.h"
#include "engine/platform/settings.h"
#include "engine/platform/system.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "shell/reward_hub.h"

#include <algorithm>

namespace game {

// Log lines here name the kind of ad, never the key or a unit identifier.

engine::Ref<Publicidad> Publicidad::instacia;

namespace {
engine::AdService* g_service = nullptr;
}

// The pointer is borrowed, and null brings back the engine's own service. Set it before start():
// initialisation and subscription happen once, on whichever service is current then, and are not
// repeated on a later one.
void Publicidad::use_service(engine::AdService* service) { g_service = service; }

engine::AdService& Publicidad::service() { return g_service ? *g_service : engine::ad_service(); }

Publicidad* Publicidad::buscar(engine::World& world) {
    // The registered instance wins; the tag search covers a manager whose awake() has not run yet.
    // Callers must handle null.
    if (Publicidad* p = instacia.get()) return p;
    if (engine::Object* o = world.find_with_tag("publicidad")) return o->get_component<Publicidad>();
    return nullptr;
}

void Publicidad::awake() {
    if (instacia && instacia.get() != this) {
        // Removed at the end of the frame; the live one keeps its state.
        world().destroy(object());
        return;
    }
    instacia = this;
    object().dont_destroy_on_load();
    const engine::AdSettings s = engine::load_ad_settings(world().assets());
    mediationKey = s.key;
    bannerId = s.banner_id;
    intersticialId = s.interstitial_id;
    videoId = s.rewarded_id;
    // Seeds the state that update() compares against, so being online from the beginning does not
    // count as a reconnection.
    online_ = CheckInternet();
}

void Publicidad::on_destroy() {
    // A duplicate discarded in awake() also ends up here, and must not clear the callbacks of the
    // live manager.
    if (instacia.get() != this || !suscrito_) return;
    // The service outlives scenes; its callbacks must not reach a manager that is gone.
    service().set_callbacks({});
}

void Publicidad::start() {
    engine::Store& store = engine::Store::current();
    // Three ways in: answer stored and online starts at once; online without an answer waits for
    // the answer; offline waits for the connection, whether or not there is an answer.
    if (store.has_key("concentimiento") && CheckInternet()) {
        concentimiento = store.get_int("concentimiento", 0) != 0;
        Inicializar();
    } else if (CheckInternet()) {
        start_routine(CheckConcentimiento(), "CheckConcentimiento");
    } else {
        start_routine(CheckInternetConection(), "CheckInternetConection");
    }
}

engine::Routine Publicidad::CheckConcentimiento() {
    while (!engine::Store::current().has_key("concentimiento")) co_await engine::wait_real_seconds(0.05f);
    co_await engine::wait_real_seconds(0.05f);
    concentimiento = engine::Store::current().get_int("concentimiento", 0) != 0;
    if (CheckInternet()) {
        Inicializar();
    } else {
        // Stopped before starting, so only one connection wait runs under this name.
        stop_routine("CheckInternetConection");
        start_routine(CheckInternetConection(), "CheckInternetConection");
    }
}

engine::Routine Publicidad::CheckInternetConection() {
    while (!CheckInternet()) co_await engine::wait_real_seconds(0.5f);
    // A question never answered counts as declined.
    concentimiento = engine::Store::current().get_int("concentimiento", 0) != 0;
    Inicializar();
}

void Publicidad::Inicializar() {
    // Several start-up paths lead here. The flag is set when initialisation is requested, not when
    // it completes, so a second caller cannot repeat it while the service is still working.
    if (inicializado) return;
    engine::AdService& s = service();
    engine::Ref<Publicidad> self(this);
    s.set_key(mediationKey);
    s.set_consent(concentimiento);
    // The callback holds a Ref and checks it, since the service may answer after this manager has
    // been destroyed.
    s.initialize([self] {
        if (Publicidad* p = self.get()) p->OnInitialized();
    });
    inicializado = true;
    engine::log::info("Publicidad: ad service initialising, consent {}", concentimiento ? "given" : "declined");
}

void Publicidad::OnInitialized() {
    IniciarIntersticial();
    IniciarReward();
    IniciarBanner();
}

void Publicidad::suscribir() {
    // The interstitial and the video both call this before their first load, so no result arrives
    // without a handler; the flag keeps the second call from installing them again.
    if (suscrito_) return;
    suscrito_ = true;
    engine::Ref<Publicidad> self(this);
    engine::AdCallbacks& cb = service().callbacks();
    cb.on_loaded = [self](const std::string& unit) {
        if (Publicidad* p = self.get()) p->OnLoaded(unit);
    };
    cb.on_load_failed = [self](const std::string& unit, const std::string&) {
        if (Publicidad* p = self.get()) p->OnLoadFailed(unit);
    };
    cb.on_hidden = [self](const std::string& unit) {
        if (Publicidad* p = self.get()) p->OnHidden(unit);
    };
    cb.on_display_failed = [self](const std::string& unit, const std::string&) {
        if (Publicidad* p = self.get()) p->OnDisplayFailed(unit);
    };
    cb.on_reward_received = [self](const std::string& unit, const std::string&, int) {
        if (Publicidad* p = self.get()) p->OnReward(unit);
    };
}

void Publicidad::IniciarIntersticial() {
    suscribir();
    CargarIntersticial();
}

void Publicidad::IniciarReward() {
    suscribir();
    CargarVideo();
}

void Publicidad::IniciarBanner() { service().load_banner(bannerId); }

void Publicidad::CargarIntersticial() { service().load_interstitial(intersticialId); }

void Publicidad::CargarVideo() {
    // Restarted on each request, so the measured time covers the last attempt alone, without
    // earlier failures or pauses.
    inicioCargaVideo_ = engine::Time::realtime_since_startup();
    service().load_rewarded(videoId);
}

void Publicidad::OnLoaded(const std::string& unit) {
    if (unit == intersticialId) {
        // A success puts the back-off at 1 s again and drops a retry that would load a second
        // time.
        esperaIntersticial_ = 1.0f;
        stop_routine("ReintentarIntersticial");
    } else if (unit == videoId) {
        esperaVideo_ = 1.0f;
        stop_routine("ReintentarVideo");
        if (inicioCargaVideo_ >= 0.0) {
            tiempoCargaVideo_ = std::max(0.1f, static_cast<float>(engine::Time::realtime_since_startup() - inicioCargaVideo_));
            // Negative means no load is being timed, so a repeated loaded report leaves the
            // measurement alone.
            inicioCargaVideo_ = -1.0;
        }
    }
}

void Publicidad::OnLoadFailed(const std::string& unit) {
    // Retried after a pause that doubles each time, so a dead network is not hammered.
    if (unit == intersticialId) {
        stop_routine("WaitToLoadIntersticial");
        stop_routine("ReintentarIntersticial");
        // This failure uses the current wait and the doubled one is kept for the next: from 1 s
        // the pauses run 1, 2, 4 and so on, up to esperaMaxima.
        const float espera = esperaIntersticial_;
        esperaIntersticial_ = std::min(esperaIntersticial_ * 2.0f, esperaMaxima);
        engine::log::info("Publicidad: interstitial failed to load; retrying in {} s", espera);
        start_routine(Reintentar(false, espera), "ReintentarIntersticial");
    } else if (unit == videoId) {
        stop_routine("ReintentarVideo");
        const float espera = esperaVideo_;
        esperaVideo_ = std::min(esperaVideo_ * 2.0f, esperaMaxima);
        engine::log::info("Publicidad: rewarded ad failed to load; retrying in {} s", espera);
        start_routine(Reintentar(true, espera), "ReintentarVideo");
    }
}

engine::Routine Publicidad::Reintentar(bool video, float espera) {
    co_await engine::wait_real_seconds(espera);
    if (video)
        CargarVideo();
    else
        CargarIntersticial();
}

void Publicidad::OnHidden(const std::string& unit) {
    if (unit == intersticialId) {
        // The reload below replaces any delayed one still waiting, which would otherwise request
        // the interstitial twice.
        stop_routine("WaitToLoadIntersticial");
        CargarIntersticial();
    } else if (unit == videoId) {
        CargarVideo();
    }
}

void Publicidad::OnDisplayFailed(const std::string& unit) {
    if (unit == intersticialId) {
        stop_routine("WaitToLoadIntersticial");
        // Unlike the video, which reloads at once, the interstitial waits a second and then for a
        // connection.
        start_routine(WaitToLoadIntersticial(), "WaitToLoadIntersticial");
    } else if (unit == videoId) {
        CargarVideo();
    }
}

engine::Routine Publicidad::WaitToLoadIntersticial() {
    co_await engine::wait_real_seconds(1.0f);
    while (!CheckInternet()) co_await engine::wait_real_seconds(0.5f);
    CargarIntersticial();
}

void Publicidad::OnReward(const std::string& unit) {
    // Only the rewarded unit pays out. The reward itself is left to the listeners of recompensar.
    if (unit != videoId) return;
    ManageEvent::raise(&ManageEvent::recompensar);
}

void Publicidad::update() {
    // The connection coming back ends the back-off: what waits loads now, and the next wait is short.
    const bool online = CheckInternet();
    // Acts only on the change from offline to online, not on every connected frame.
    if (online && !online_) {
        esperaIntersticial_ = 1.0f;
        esperaVideo_ = 1.0f;
        // A running retry routine means a load is still owed. It is stopped first so it cannot
        // fire again after the immediate load.
        if (running_count("ReintentarIntersticial") > 0) {
            stop_routine("ReintentarIntersticial");
            CargarIntersticial();
        }
        if (running_count("ReintentarVideo") > 0) {
            stop_routine("ReintentarVideo");
            CargarVideo();
        }
    }
    online_ = online;
}

void Publicidad::MostrarIntersticial() {
    // Does nothing when no ad is ready, so callers that depend on an ad appearing should ask
    // intersticialIsReady() first.
    if (intersticialIsReady()) service().show_interstitial(intersticialId);
}

void Publicidad::MostrarVideo() {
    if (videoisReady()) service().show_rewarded(videoId);
}

// The flag is tested first, so the service is not queried before Inicializar() has set it up.
bool Publicidad::videoisReady() const { return inicializado && service().is_rewarded_ready(videoId); }

bool Publicidad::intersticialIsReady() const { return inicializado && service().is_interstitial_ready(intersticialId); }

bool Publicidad::CheckInternet() const { return engine::internet_reachable(); }

void Publicidad::MostrarBanner() {
    service().show_banner(bannerId);
    // Raised right after the request, so listeners learn what was asked of the service, not what
    // is on screen.
    ManageEvent::raise(&ManageEvent::BannerShow, true);
}

void Publicidad::OcultarBanner() {
    service().hide_banner(bannerId);
    ManageEvent::raise(&ManageEvent::BannerShow, false);
}

// These names are strings separate from the C++ members: renaming a member does not change them,
// and whatever looks one up by name depends on the exact spelling.
ENGINE_COMPONENT(Publicidad, engine::Behaviour, [](auto& t) {
    t.field("concentimiento", &Publicidad::concentimiento)
        .field("inicializado", &Publicidad::inicializado)
        .method("MostrarIntersticial", &Publicidad::MostrarIntersticial)
        .method("MostrarVideo", &Publicidad::MostrarVideo)
        .method("MostrarBanner", &Publicidad::MostrarBanner)
        .method("OcultarBanner", &Publicidad::OcultarBanner)
        .routine("CheckConcentimiento", &Publicidad::CheckConcentimiento)
        .routine("CheckInternetConection", &Publicidad::CheckInternetConection)
        .routine("WaitToLoadIntersticial", &Publicidad::WaitToLoadIntersticial);
});

}  // namespace game
