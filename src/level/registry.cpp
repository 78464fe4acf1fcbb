// The scene fields of the registry. Reading a reference from a scene needs the full type it names,
// and the registry names types of every folder, so this sits above them all.
#include "player/registry.h"

#include "ads/hints.h"
#include "enemies/doctor_doors.h"
#include "enemies/enemy_sounds.h"
#include "enemies/game_over.h"
#include "engine/reflect/registry.h"
#include "items/candle.h"
#include "items/inventory.h"
#include "player/look_camera.h"
#include "shell/fades.h"
#include "shell/messages.h"
#include "shell/pause_menu.h"
#include "shell/sound_service.h"
#include "story/overlays.h"

namespace game {

// These references are the shared meeting point for gameplay code: the ladder and window code, for
// example, finds the player, the movers and the sounds through them. A member missing from this
// list is not filled from the scene, and callers that test for null, such as the ladder's glide,
// then skip their work without an error.
ENGINE_COMPONENT(libreria, engine::Behaviour, [](auto& t) {
    using L = libreria;
    // Each string repeats its member's spelling, including the mixed capitals of Fade or
    // MenuPausa. Scenes know the string, so renaming a member should leave it unchanged.
    // posicionar and posicionarObjeto are different movers, the first for the player and the
    // second for objects.
    t.field("sonidoJugador", &L::sonidoJugador)
        .field("sonidoGame", &L::sonidoGame)
        .field("velaInventario", &L::velaInventario)
        .field("aguaInventario", &L::aguaInventario)
        .field("vendaInventario", &L::vendaInventario)
        .field("posicionar", &L::posicionar)
        .field("posicionarObjeto", &L::posicionarObjeto)
        .field("posicionarPick", &L::posicionarPick)
        .field("limpiarTexto", &L::limpiarTexto)
        .field("Fade", &L::Fade)
        .field("papel", &L::papel)
        .field("botonTimeEvent", &L::botonTimeEvent)
        .field("jugador", &L::jugador)
        .field("Camara", &L::Camara)
        .field("rainDropScreen", &L::rainDropScreen)
        .field("MenuPausa", &L::MenuPausa)
        .field("controlInventario", &L::controlInventario)
        .field("CamaraComando", &L::CamaraComando)
        .field("swipe", &L::swipe)
        .field("misiones", &L::misiones)
        .field("ControlDead", &L::ControlDead)
        .field("botonInventario", &L::botonInventario)
        .field("PosicionarEnemigo", &L::PosicionarEnemigo)
        .field("sonidoEnemigo", &L::sonidoEnemigo)
        .field("Doctor", &L::Doctor)
        .field("listener", &L::listener)
        .field("dobleVision", &L::dobleVision);
});

}  // namespace game
