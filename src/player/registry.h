#pragma once
// The scene registry: the one component through which a level's scripts find its shared objects.
// It sits with the player, the lowest of the game's folders, so it only names the types of the
// folders above (shell, items, ads, enemies, story); a script that uses one of them includes its
// header. What needs them all, its scene fields, is registered in level/registry.cpp.
#include "engine/core/ref.h"
#include "engine/render/effects.h"
#include "player/approach.h"
#include "player/footsteps.h"
#include "player/positioning.h"
#include "player/quick_time.h"

namespace game {

class cam;
// shell
class CleanText;
class ListenerControl;
class Papel;
class fade;
class menuPausa;
class soundGame;
// items
class AguaInventario;
class BotonInventario;
class ControlInventario;
class VelaInventarioUpdate;
class VendaInventario;
// ads
class MisionManage;
// enemies
class ManageDead;
class PosicionarRotar;
class SonidoEnemigo;
// story
class TextureVideo;

class libreria : public engine::Behaviour {
public:
    engine::Ref<soundJugador> sonidoJugador;
    engine::Ref<soundGame> sonidoGame;
    engine::Ref<VelaInventarioUpdate> velaInventario;
    engine::Ref<AguaInventario> aguaInventario;
    engine::Ref<VendaInventario> vendaInventario;
    engine::Ref<PosicionarEstatico> posicionar;
    engine::Ref<PosicionarObjeto> posicionarObjeto;
    engine::Ref<Posicionar> posicionarPick;
    engine::Ref<CleanText> limpiarTexto;
    engine::Ref<fade> Fade;
    engine::Ref<Papel> papel;
    engine::Ref<BotonTimeEvents> botonTimeEvent;
    engine::Ref<engine::Object> jugador;
    engine::Ref<engine::Object> Camara;
    engine::Ref<TextureVideo> rainDropScreen;
    engine::Ref<menuPausa> MenuPausa;
    engine::Ref<ControlInventario> controlInventario;
    engine::Ref<cam> CamaraComando;
    engine::Ref<engine::Object> swipe;
    engine::Ref<MisionManage> misiones;
    engine::Ref<ManageDead> ControlDead;
    engine::Ref<BotonInventario> botonInventario;
    engine::Ref<PosicionarRotar> PosicionarEnemigo;
    engine::Ref<SonidoEnemigo> sonidoEnemigo;
    engine::Ref<engine::Object> Doctor;
    engine::Ref<ListenerControl> listener;
    engine::Ref<engine::DoubleVision> dobleVision;

    void start() override;
};

}  // namespace game
