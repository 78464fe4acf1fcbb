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

#include <memory>
#include <vector>

namespace game {

using ClipList = std::vector<std::shared_ptr<engine::AudioClip>>;




class controlador;

// The candle entry of the inventory.
class VelaInventarioUpdate : public engine::Behaviour {
public:
    bool stopDuracion = false;
    float duracion = 0.0f;

    // Puts the lit candle out; the controller runs the hand animation.
    void ForzarApagado(bool forzar);
    void handleEncendido();
    bool soplar = false;
    void handleVelaBoton();
};

// The rain-on-screen overlay.
class TextureVideo : public engine::Behaviour {
public:
    float velocidadColor = 0.0f;
    engine::Color OriginalColor{1.0f, 1.0f, 1.0f, 1.0f};
    void HandleCambiarColor(const engine::Color& c);
};

// Collaborators the registry and the controller only hold references to.



class ControlInventario : public engine::Behaviour {};
class AguaInventario : public engine::Behaviour {};
class VendaInventario : public engine::Behaviour {};

class MisionManage : public engine::Behaviour {};
class ManageDead : public engine::Behaviour {};
class BotonInventario : public engine::Behaviour {};
class PosicionarRotar;
class SonidoEnemigo;

}  // namespace game
