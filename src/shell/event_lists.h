#pragma once
// Delayed event lists: entries of a delay and a scene-bound event, all started by one call, each
// firing after its own delay of scaled time on the host that started it.
#include "engine/core/component.h"
#include "engine/event/event_list.h"

#include <vector>

namespace game {

// One record design under three names: the component's entries and the hood's two halves.
template <int Kind>
struct DelayedEvent {
    float tiempo = 0.0f;
    engine::EventList evento;

    // Starts the entry's routine on `mb`; it dies with `mb`'s object.
    void Ejecutar(engine::Behaviour& mb) const { mb.start_routine(EjecutarEvento(tiempo, evento), "EjecutarEvento"); }

    // Never fires inside the call that starts it, also for a delay of 0.
    static engine::Routine EjecutarEvento(float tiempo, engine::EventList evento) {
        co_await engine::wait_seconds(tiempo);
        evento.invoke();
    }
};

using Evento = DelayedEvent<0>;
using EventosParte1 = DelayedEvent<1>;
using EventosParte2 = DelayedEvent<2>;

class Eventos : public engine::Behaviour {
public:
    std::vector<Evento> eventos;

    void Accion();
};

}  // namespace game
