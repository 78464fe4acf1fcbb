/*
 * Counts each request for an interstitial and logs it; showing an ad is no part of this code, and
 * the count is registered as a field.
 */
#include "shell/flow_standins.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"

namespace game {

void Publicidad::MostrarIntersticial() {
    ++intersticiales;
    engine::log::info("Publicidad: interstitial requested");
}

ENGINE_COMPONENT(Publicidad, engine::Behaviour, [](auto& t) {
    t.field("intersticiales", &Publicidad::intersticiales).method("MostrarIntersticial", &Publicidad::MostrarIntersticial);
});

}  // namespace game
