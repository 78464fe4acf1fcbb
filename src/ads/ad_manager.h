#pragma once
// The game's one ad manager: waits for the consent answer and a connection, starts the ad-mediation
// service with that answer, and keeps one interstitial and one rewarded ad loaded. It speaks only to
// the AdService interface, so a network service can take the offline one's place.
#include "engine/core/component.h"
#include "engine/platform/ads.h"

#include <string>

namespace game {

class Publicidad : public engine::Behaviour {
public:
    static engine::Ref<Publicidad> instacia;

    // From assets/settings.json at creation; never shown, never logged, not scene fields.
    std::string mediationKey;
    std::string bannerId;
    std::string intersticialId;
    std::string videoId;
    bool concentimiento = false;
    bool inicializado = false;

    // Longest wait between retries of a failed load, real seconds.
    static constexpr float esperaMaxima = 60.0f;

    void awake() override;
    void start() override;
    void update() override;
    void on_destroy() override;

    void MostrarIntersticial();
    void MostrarVideo();
    bool videoisReady() const;
    bool intersticialIsReady() const;
    bool CheckInternet() const;
    bool isInit() const { return inicializado; }
    void MostrarBanner();
    void OcultarBanner();

    void Inicializar();
    void IniciarIntersticial();
    void IniciarReward();
    void IniciarBanner();
    void CargarIntersticial();
    void CargarVideo();

    engine::Routine CheckConcentimiento();
    engine::Routine CheckInternetConection();
    engine::Routine WaitToLoadIntersticial();

    // Seconds the next retry of a failed load waits, per kind.
    float esperaIntersticial() const { return esperaIntersticial_; }
    float esperaVideo() const { return esperaVideo_; }
    // Real seconds a rewarded load takes: the last one measured, else a guess.
    float tiempoCargaVideo() const { return tiempoCargaVideo_; }

    // The manager of the live instance, else of the object tagged "publicidad".
    static Publicidad* buscar(engine::World& world);

    // The service managers talk to: the process's own unless a test put another in (nullptr: back).
    static void use_service(engine::AdService* service);
    static engine::AdService& service();

private:
    void suscribir();
    void OnInitialized();
    void OnLoaded(const std::string& unit);
    void OnLoadFailed(const std::string& unit);
    void OnHidden(const std::string& unit);
    void OnDisplayFailed(const std::string& unit);
    void OnReward(const std::string& unit);
    engine::Routine Reintentar(bool video, float espera);

    float esperaIntersticial_ = 1.0f;
    float esperaVideo_ = 1.0f;
    float tiempoCargaVideo_ = 1.0f;
    double inicioCargaVideo_ = -1.0;
    bool online_ = true;
    bool suscrito_ = false;
};

}  // namespace game
