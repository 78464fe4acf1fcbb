#pragma once
// Placeholders for components the player code talks to before their own code exists. Each keeps
// only what the player side reads or calls, under the real class name so scenes can use it.
#include "shell/pause_menu.h"
#include "engine/audio/clip.h"
#include "engine/audio/source.h"
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "player/approach.h"
#include "player/footsteps.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "shell/reward_hub.h"

#include <memory>
#include <vector>

namespace game {

using ClipList = std::vector<std::shared_ptr<engine::AudioClip>>;




class controlador;


// Collaborators the registry and the controller only hold references to.




class MisionManage;  // ads/hints.h
class RewardAd;
// The revive: only its side of the reward protocol. A reward with its id starts the revive; a refusal
// with its id, while no revive runs, asks for the level to restart.
class ManageDead : public engine::Behaviour {
public:
    engine::Ref<RewardAd> rewardAd;
    int idReward = 0;
    bool reviviendo = false;
    int reinicios = 0;  // restarts asked for
    void on_enable() override;
    void on_disable() override;
    void CatchReward(int id);
    void LoadScene(int id);
    int checks = 0;  // "Check" received: the game-over flow asked for
    void Check();

private:
    HubSubscription revivir_, reiniciar_;
};
class PosicionarRotar;
class SonidoEnemigo;

}  // namespace game
