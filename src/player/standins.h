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

// The rain-on-screen overlay.
class TextureVideo : public engine::Behaviour {
public:
    float velocidadColor = 0.0f;
    engine::Color OriginalColor{1.0f, 1.0f, 1.0f, 1.0f};
    void HandleCambiarColor(const engine::Color& c);
};

// Collaborators the registry and the controller only hold references to.




class MisionManage;  // ads/hints.h
class RewardAd;
class ManageDead;  // enemies/game_over.h
class PosicionarRotar;
class SonidoEnemigo;

}  // namespace game
