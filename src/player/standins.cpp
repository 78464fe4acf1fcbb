#include "player/standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"

namespace game {



void VelaInventarioUpdate::ForzarApagado(bool forzar) {
    engine::log::debug("VelaInventarioUpdate: ForzarApagado({})", forzar);
    // The candle goes out through the controller's hand animation.
    if (auto* c = world().find_object_of_type<controlador>(); c && c->velaOn) start_routine(c->OffCandle(forzar));
}

void VelaInventarioUpdate::handleVelaBoton() { engine::log::debug("VelaInventarioUpdate: handleVelaBoton"); }
void VelaInventarioUpdate::handleEncendido() { engine::log::debug("VelaInventarioUpdate: handleEncendido"); }

void TextureVideo::HandleCambiarColor(const engine::Color& c) {
    engine::log::debug("TextureVideo: HandleCambiarColor({}, {}, {}, {})", c.x, c.y, c.z, c.w);
}

ENGINE_COMPONENT(VelaInventarioUpdate, engine::Behaviour, [](auto& t) {
    t.field("stopDuracion", &VelaInventarioUpdate::stopDuracion)
        .field("duracion", &VelaInventarioUpdate::duracion)
        .method("ForzarApagado", &VelaInventarioUpdate::ForzarApagado)
        .method("handleEncendido", &VelaInventarioUpdate::handleEncendido);
});
ENGINE_COMPONENT(TextureVideo, engine::Behaviour, [](auto& t) {
    t.field("velocidadColor", &TextureVideo::velocidadColor).field("OriginalColor", &TextureVideo::OriginalColor);
});
ENGINE_COMPONENT(ControlInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(AguaInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(VendaInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(MisionManage, engine::Behaviour, nullptr);
ENGINE_COMPONENT(ManageDead, engine::Behaviour, nullptr);
ENGINE_COMPONENT(BotonInventario, engine::Behaviour, nullptr);

}  // namespace game
