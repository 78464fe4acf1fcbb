#pragma once
// Placeholders for components the player code talks to before their own code exists. Each keeps
// only what the player side reads or calls, under the real class name so scenes can use it.
#include "shell/pause_menu.h"
#include "engine/audio/clip.h"
#include "engine/audio/source.h"
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/core/ref.h"

#include <memory>
#include <vector>

namespace game {

using ClipList = std::vector<std::shared_ptr<engine::AudioClip>>;

// Player voice and body sounds.
class soundJugador : public engine::Behaviour {
public:
    ClipList EnEscalera;                            // ladder steps
    std::shared_ptr<engine::AudioClip> encendedor;  // the lighter

    // A random clip of `clips` at this object.
    void ReproducirSonido(const ClipList& clips, float volume);
    void SonidoLastimado(float volume);
    void SonidoCurandose(float volume);
    void SonidoAgua(float volume);
};

// Footsteps.
class stepFoot : public engine::Behaviour {
public:
    engine::Ref<engine::AudioSource> step1;  // the crouch step
    bool forzarPasos = false;
};


class controlador;

// The candle entry of the inventory.
class VelaInventarioUpdate : public engine::Behaviour {
public:
    bool stopDuracion = false;
    float duracion = 0.0f;

    // Puts the lit candle out; the controller runs the hand animation.
    void ForzarApagado(bool forzar);
    void handleEncendido();
};

// The rain-on-screen overlay.
class TextureVideo : public engine::Behaviour {
public:
    float velocidadColor = 0.0f;
    engine::Color OriginalColor{1.0f, 1.0f, 1.0f, 1.0f};
    void HandleCambiarColor(const engine::Color& c);
};

// Collaborators the registry and the controller only hold references to.
class PosicionarEstatico : public engine::Behaviour {};
class PosicionarObjeto : public engine::Behaviour {};
class Posicionar : public engine::Behaviour {};
class ControlInventario : public engine::Behaviour {};
class AguaInventario : public engine::Behaviour {};
class VendaInventario : public engine::Behaviour {};
class BotonTimeEvents : public engine::Behaviour {};
class MisionManage : public engine::Behaviour {};
class ManageDead : public engine::Behaviour {};
class BotonInventario : public engine::Behaviour {};
class PosicionarRotar : public engine::Behaviour {};
class SonidoEnemigo : public engine::Behaviour {};

}  // namespace game
