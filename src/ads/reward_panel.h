#pragma once
// The rewarded-ad panel, which turns the ad manager's rewards into rewards for one numbered purpose,
// and the item offers paid through it.
#include "engine/core/component.h"
#include "engine/event/event_list.h"
#include "engine/ui/controls.h"
#include "engine/ui/graphic.h"
#include "shell/reward_hub.h"

#include <string>
#include <vector>

namespace game {

class Publicidad;
class menuPausa;

// The pause an opener put on the game, kept so closing gives back exactly what was there before,
// once: the time scale, the listener's pause, the pause menu's `pausa` and the player's "forceIdle".
class PausaTomada {
public:
    // Remembers the state, then pauses. A second take while held keeps the first record.
    void tomar(menuPausa* menu);
    // Gives the remembered state back; false (nothing done) when nothing is held.
    bool devolver();
    bool tomada() const { return tomada_; }

private:
    bool tomada_ = false;
    float escala_ = 1.0f;
    bool oyente_ = false;
    bool pausa_ = false;
    bool idle_ = false;
    engine::Ref<menuPausa> menu_;
};

class RewardAd : public engine::Behaviour {
public:
    engine::Ref<engine::Object> panelVideo;
    engine::Ref<engine::Object> errorInternet;
    engine::Ref<engine::Object> videoCargando;
    engine::Ref<engine::Button> cancel;
    engine::Ref<engine::Text> info;
    engine::Ref<engine::Image> icon;
    engine::Ref<menuPausa> controlPausa;
    int limite = -1;
    int viewAds = 0;
    int idReward = 0;
    engine::EventList OpenPanel;
    engine::EventList ClosePanel;
    engine::Ref<Publicidad> ads;

    void awake() override;
    void on_enable() override;
    void on_disable() override;

    void SetInfo(const std::string& txt);
    void Open(int id);
    void PlayVideo();
    void Cancel();
    void Close();
    void CheckReward();
    engine::Routine LoadingAd();

    bool abierto() const { return abierto_; }

    // Who may answer the next reward: the panel whose watch button showed the ad, with the id of
    // that opening; for an ad the video dialog showed, the first enabled panel, with its own id.
    struct Reclamo {
        engine::Ref<RewardAd> panel;
        int id = 0;
        bool delDialogo = false;
        bool pendiente = false;
    };
    static Reclamo reclamo;
    static void reclamarDesdeDialogo();

private:
    Publicidad* manager();
    HubSubscription recompensa_;
    PausaTomada pausa_;
    bool abierto_ = false;
    bool recompensado_ = false;  // this opening was paid: its close is no refusal
};

// One item offer.
struct ObjectReward {
    std::string name;
    engine::Ref<engine::Text> info;
    int idReward = 0;
    engine::EventList Recompensado;
};

class Store : public engine::Behaviour {
public:
    std::vector<ObjectReward> objectReward;
    engine::Ref<RewardAd> rewardAd;
    engine::Ref<menuPausa> controlPausa;
    // The selected offer, as its index in objectReward; -1 before any.
    int actualSelect = -1;

    void start() override;
    void on_enable() override;
    void on_disable() override;

    void VerPublicidad(const std::string& idName);
    void CatchReward(int id);

private:
    HubSubscription pago_;
};

}  // namespace game
