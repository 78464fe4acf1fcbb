/*
 * Counts and logs each call of Killer, and registers the component with its two references and
 * that method.
 */
#include "enemies/enemy_standins.h"

#include "engine/core/log.h"
#include "engine/reflect/registry.h"

namespace game {

void Kill::Killer() {
    ++fatalidades;
    engine::log::info("Kill: Killer");
}

ENGINE_COMPONENT(Kill, engine::Behaviour, [](auto& t) {
    t.field("blood", &Kill::blood).field("groundIK", &Kill::groundIK).method("Killer", &Kill::Killer);
});

}  // namespace game
