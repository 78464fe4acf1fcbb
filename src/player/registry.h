#pragma once
// The scene registry: the one component through which a level's scripts find its shared objects.
#include "engine/core/ref.h"
#include "engine/render/effects.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "player/approach.h"
#include "player/footsteps.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "shell/pause_menu.h"
#include "shell/fades.h"
#include "shell/messages.h"
#include "shell/sound_service.h"
#include "story/overlays.h"

namespace game {

class cam;
class MisionManage;    // ads/hints.h
class ManageDead;      // enemies/game_over.h
class PosicionarRotar; // enemies/doctor_doors.h
class SonidoEnemigo;   // enemies/enemy_sounds.h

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
