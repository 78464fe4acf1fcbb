#pragma once
// Help for the player: the hint button that shows the current mission's hint and can point the
// objective arrow, and the tip notes in the world that show a paper while looked at.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/event/event_list.h"
#include "engine/ui/graphic.h"
#include "shell/reward_hub.h"

#include <string>
#include <vector>

namespace game {

class RewardAd;
class libreria;
class controlador;

class MisionManage : public engine::Behaviour {
public:
    engine::Ref<RewardAd> rewardAd;
    std::vector<engine::EventList> eventos;  // entry N shows the hint of mission N
    int misionID = 1;
    engine::Ref<libreria> Libreria;
    engine::Ref<controlador> control;
    engine::Ref<engine::Text> infoToShow;
    int idReward = 0;

    void awake() override;
    void on_enable() override;
    void on_disable() override;

    void VerPublicidad();
    void MostrarConsejo();
    void CatchReward(int id);
    void MisionID(int id);
    void MostrarUbicacion(engine::Object* target);
    void Reset();

    // Child 1 of the object: the hint view; child 2 carries the objective arrow.
    engine::Object* vista() const;

private:
    HubSubscription pago_;
};

class Consejo : public engine::Behaviour {
public:
    std::vector<std::string> texto;  // in the order of the language index
    engine::Ref<engine::Object> papel;
    engine::Ref<engine::Object> jugador;
    engine::LayerMask layerView;
    float distancia = 1.5f;
    bool dentro = false;
    bool terminar = false;
    std::vector<engine::Ref<engine::Object>> objToDestroy;

    void on_trigger_enter(engine::Collider& other) override;
    void on_trigger_exit(engine::Collider& other) override;

    void HandleDestruir();
    engine::Routine Mirar();
    engine::Routine Destruir();

    bool mostrado() const { return mostrado_; }

private:
    bool mostrado_ = false;
};

}  // namespace game
