#include "player/standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"
#include "ads/reward_panel.h"

namespace game {




void ManageDead::on_enable() {
    revivir_.listen(&ManageEvent::RewardWithID, [this](int id) { CatchReward(id); }, *this);
    reiniciar_.listen(&ManageEvent::cancelRewardWithId, [this](int id) { LoadScene(id); }, *this);
}

void ManageDead::on_disable() {
    revivir_.release();
    reiniciar_.release();
}

void ManageDead::CatchReward(int id) {
    if (id != idReward) return;
    reviviendo = true;
    engine::log::info("ManageDead: revive");
    if (RewardAd* r = rewardAd.get()) r->Cancel();
}

void ManageDead::LoadScene(int id) {
    if (id != idReward || reviviendo) return;
    ++reinicios;
    engine::log::info("ManageDead: level restart");
}

void ManageDead::Check() {
    ++checks;
    engine::log::info("ManageDead: Check");
}

ENGINE_COMPONENT(ManageDead, engine::Behaviour, [](auto& t) {
    t.field("rewardAd", &ManageDead::rewardAd)
        .field("idReward", &ManageDead::idReward)
        .field("checks", &ManageDead::checks)
        .method("Check", &ManageDead::Check)
        .field("reviviendo", &ManageDead::reviviendo)
        .method("CatchReward", &ManageDead::CatchReward)
        .method("LoadScene", &ManageDead::LoadScene);
});

}  // namespace game
