/*
 * Starts a list of delayed events in one call and registers each record type, since every Kind is
 * a separate type.
 */
#include "shell/event_lists.h"

#include "engine/reflect/registry.h"

namespace game {

void Eventos::Accion() {
    // The delays run side by side: entries of 1 and 3 seconds fire at 1 and 3, not at 1 and 4.
    for (const auto& e : eventos) e.Ejecutar(*this);
}

ENGINE_RECORD(Evento, [](auto& t) { t.field("tiempo", &Evento::tiempo).field("evento", &Evento::evento); });
ENGINE_RECORD(EventosParte1, [](auto& t) {
    t.field("tiempo", &EventosParte1::tiempo).field("evento", &EventosParte1::evento);
});
ENGINE_RECORD(EventosParte2, [](auto& t) {
    t.field("tiempo", &EventosParte2::tiempo).field("evento", &EventosParte2::evento);
});

ENGINE_COMPONENT(Eventos, engine::Behaviour, [](auto& t) {
    t.field("eventos", &Eventos::eventos).method("Accion", &Eventos::Accion);
});

}  // namespace game
