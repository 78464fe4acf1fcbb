#include "player/registry.h"

#include "enemies/game_over.h"

#include "ads/hints.h"
#include "enemies/doctor_doors.h"
#include "enemies/enemy_sounds.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/reflect/registry.h"
#include "player/look_camera.h"

namespace game {

void libreria::start() {
    // Cinematics switch the double vision on when they need it.
    dobleVision.reset();
    if (engine::Object* c = Camara.get())
        if (auto* dv = c->get_component<engine::DoubleVision>()) {
            dobleVision = engine::Ref<engine::DoubleVision>(dv);
            dv->set_enabled(false);
        }
}

ENGINE_COMPONENT(libreria, engine::Behaviour, [](auto& t) {
    using L = libreria;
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
