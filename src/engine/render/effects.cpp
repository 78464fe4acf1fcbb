/*
 * Registers the lens flare, double-vision and screen-blood components for reflection, adds and
 * removes flares from the RenderSystem as they are enabled and disabled, and keeps the blood
 * strength.
 */
#include "engine/render/effects.h"

#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/render_system.h"

namespace engine {

ENGINE_COMPONENT(LensFlare, Component, [](auto& t) {
    t.field("brightness", &LensFlare::brightness).field("color", &LensFlare::color);
    t.method("set_brightness", &LensFlare::set_brightness);
});
ENGINE_COMPONENT(DoubleVision, Component, [](auto& t) {
    t.field("amount", &DoubleVision::amount).method("set_amount", &DoubleVision::set_amount);
});
ENGINE_COMPONENT(ScreenBlood, Component, nullptr);

namespace {
// Shared by the whole process, not stored per component, so it outlives the ScreenBlood objects.
float g_blood = 0.0f;
}

float ScreenBlood::strength() { return g_blood; }
// Written as s > 0 so that NaN also becomes 0.
void ScreenBlood::set_strength(float s) { g_blood = s > 0.0f ? s : 0.0f; }

void LensFlare::on_enable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->add(*this);
}

void LensFlare::on_disable() {
    if (auto* rs = world().find_system<RenderSystem>()) rs->remove(*this);
}

}  // namespace engine
