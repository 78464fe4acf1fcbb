#include "player/standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"

namespace game {

void soundJugador::ReproducirSonido(const ClipList& clips, float volume) {
    engine::log::debug("soundJugador: ReproducirSonido at volume {}", volume);
    if (clips.empty()) return;
    const auto& c = clips[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(clips.size())))];
    if (c) engine::play_clip_at_point(c, transform().position(), volume);
}

void soundJugador::SonidoLastimado(float volume) { engine::log::debug("soundJugador: SonidoLastimado at volume {}", volume); }
void soundJugador::SonidoCurandose(float volume) { engine::log::debug("soundJugador: SonidoCurandose at volume {}", volume); }
void soundJugador::SonidoAgua(float volume) { engine::log::debug("soundJugador: SonidoAgua at volume {}", volume); }

void VelaInventarioUpdate::ForzarApagado(bool forzar) {
    engine::log::debug("VelaInventarioUpdate: ForzarApagado({})", forzar);
    // The candle goes out through the controller's hand animation.
    if (auto* c = world().find_object_of_type<controlador>(); c && c->velaOn) start_routine(c->OffCandle(forzar));
}

void VelaInventarioUpdate::handleEncendido() { engine::log::debug("VelaInventarioUpdate: handleEncendido"); }

void TextureVideo::HandleCambiarColor(const engine::Color& c) {
    engine::log::debug("TextureVideo: HandleCambiarColor({}, {}, {}, {})", c.x, c.y, c.z, c.w);
}

ENGINE_COMPONENT(soundJugador, engine::Behaviour, [](auto& t) {
    t.field("EnEscalera", &soundJugador::EnEscalera)
        .field("encendedor", &soundJugador::encendedor)
        .method("SonidoLastimado", &soundJugador::SonidoLastimado)
        .method("SonidoCurandose", &soundJugador::SonidoCurandose)
        .method("SonidoAgua", &soundJugador::SonidoAgua);
});
ENGINE_COMPONENT(stepFoot, engine::Behaviour, [](auto& t) {
    t.field("step1", &stepFoot::step1).field("forzarPasos", &stepFoot::forzarPasos);
});
ENGINE_COMPONENT(VelaInventarioUpdate, engine::Behaviour, [](auto& t) {
    t.field("stopDuracion", &VelaInventarioUpdate::stopDuracion)
        .field("duracion", &VelaInventarioUpdate::duracion)
        .method("ForzarApagado", &VelaInventarioUpdate::ForzarApagado)
        .method("handleEncendido", &VelaInventarioUpdate::handleEncendido);
});
ENGINE_COMPONENT(TextureVideo, engine::Behaviour, [](auto& t) {
    t.field("velocidadColor", &TextureVideo::velocidadColor).field("OriginalColor", &TextureVideo::OriginalColor);
});
ENGINE_COMPONENT(PosicionarEstatico, engine::Behaviour, nullptr);
ENGINE_COMPONENT(PosicionarObjeto, engine::Behaviour, nullptr);
ENGINE_COMPONENT(Posicionar, engine::Behaviour, nullptr);
ENGINE_COMPONENT(ControlInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(AguaInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(VendaInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(BotonTimeEvents, engine::Behaviour, nullptr);
ENGINE_COMPONENT(MisionManage, engine::Behaviour, nullptr);
ENGINE_COMPONENT(ManageDead, engine::Behaviour, nullptr);
ENGINE_COMPONENT(BotonInventario, engine::Behaviour, nullptr);
ENGINE_COMPONENT(PosicionarRotar, engine::Behaviour, nullptr);
ENGINE_COMPONENT(SonidoEnemigo, engine::Behaviour, nullptr);

}  // namespace game
