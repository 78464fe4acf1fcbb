/*
 * Logs the colors handed to TextureVideo and registers the component with its two scene fields.
 */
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




// Only the debug log sees the color: neither OriginalColor nor velocidadColor is read or changed
// by the call.
void TextureVideo::HandleCambiarColor(const engine::Color& c) {
    engine::log::debug("TextureVideo: HandleCambiarColor({}, {}, {}, {})", c.x, c.y, c.z, c.w);
}

ENGINE_COMPONENT(TextureVideo, engine::Behaviour, [](auto& t) {
    t.field("velocidadColor", &TextureVideo::velocidadColor).field("OriginalColor", &TextureVideo::OriginalColor);
});

}  // namespace game
