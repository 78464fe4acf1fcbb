#pragma once
// The level's game over (`ManageDead`): the revive at the last checkpoint, reached at the end of a
// fatality or a failed escape, and through the reward protocol when a revive is paid for; with no
// respawn point the level restarts.
#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/event/event_list.h"
#include "engine/routine/routine.h"
#include "shell/reward_hub.h"

#include <string>
#include <vector>

namespace game {

class RewardAd;
class SetFade;
class libreria;

class ManageDead : public engine::Behaviour {
public:
    engine::Ref<RewardAd> rewardAd;
    std::string escena;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::Ref<engine::Object>> botones;
    std::vector<engine::Ref<engine::Object>> botonesAparecer;
    engine::Ref<engine::Object> botonVela;
    bool reviviendo = false;
    std::vector<engine::EventList> eventos;
    int id = 0;
    int idReward = 0;
    engine::Ref<SetFade> setFade;

    int reinicios = 0;   // level restarts started
    int revividos = 0;   // revives finished

    void on_enable() override;
    void on_disable() override;

    void Check();
    void CatchReward(int idReward);
    void LoadScene(int idReward);
    void Posicionar(engine::Object* g) { pos = engine::Ref<engine::Object>(g); }
    void idReset(int amount) { id = amount; }
    // Kept before a fatality switches the fog off, so the revive can put it back as it was.
    void remember_fog();
    void OcultarBotones();
    void MostrarBotones();
    engine::Routine Revivir1();
    engine::Routine LoadScene1();

private:
    HubSubscription revivir_, reiniciar_;
    bool fog_before_ = false;  // the fog as it was when the game over began
    bool fog_saved_ = false;
};

}  // namespace game
