/*
 * Turns tagged collider entries and exits, visibility changes and direct calls into event lists,
 * some fired at once and some spread over time by routines. A collider callback first filters on
 * the tag, then either invokes its list on the spot or starts a routine that alternates events
 * with waits and may end by destroying or deactivating an object. The two hint classes instead
 * poll once a frame and switch a message on when a ray or line hits something. Several routines
 * index their lists without a bounds test, relying on the checks registered at the end.
 */
#include "story/triggers.h"

#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "player/controller.h"

namespace game {

using engine::Collider;
using engine::Object;
using engine::Ref;
using engine::Routine;
using engine::Time;

namespace {

// The tag test shared by the collider callbacks; a collider whose object has another tag leaves
// their state and events untouched.
bool counts(const Collider& other, const std::string& tag) { return other.object().compare_tag(tag); }

// An index past the end does nothing, so a caller need not know whether the optional second list
// is there.
void fire(const std::vector<engine::EventList>& list, std::size_t k) {
    if (k < list.size()) list[k].invoke();
}

// A scaled-clock deadline tested once a frame; no wait at all for a delay of 0 or less.
Routine until_deadline(float delay) {
    if (delay <= 0.0f) co_return;
    // Taken once, when the wait begins, and captured by value: a delay of 1.5 begun at time 12.0
    // gives 13.5, and the wait ends on the first test at or after that.
    const float deadline = Time::time() + delay;
    co_await engine::wait_until([deadline] { return Time::time() >= deadline; });
}

// Builds the text the checks return on a length mismatch: 2 wanted and 1 found in "eventos (entry,
// exit)" reads "needs 2 entries in eventos (entry, exit), has 1".
std::string sizes(std::size_t want, std::size_t got, const char* what) {
    return "needs " + std::to_string(want) + " entries in " + what + ", has " + std::to_string(got);
}

}  // namespace

// ---- TriggerEvent

void TriggerEvent::awake() { tiempo = engine::Random::range(tiempoMin, tiempoMax); }

void TriggerEvent::on_trigger_enter(Collider& other) {
    if (!counts(other, Tag)) return;
    // Looping volumes use only the first list and ignore the delays, the latch and the final
    // destruction, so they can fire on every counted entry.
    if (loop) {
        fire(evento, 0);
        return;
    }
    // The one-shot latch. It is set before the routine starts, so a second counted entry during
    // the delays cannot start the sequence again; a value that is already nonzero blocks it from
    // the outset.
    if (cantidad != 0) return;
    cantidad = 1;
    start_routine(Evento(), "Evento");
}

// Runs the first delay, each event followed by its own interval, then the destruction delay. With
// tiempo 1, intervals 2 and 0 and tiempoDestruir 3, the events fire at about 1 and 3 seconds and
// thisObj goes at about 6.
Routine TriggerEvent::Evento() {
    co_await until_deadline(tiempo);
    // With no events, thisObj is destroyed right after the first delay and tiempoDestruir is not
    // used.
    if (evento.empty()) {
        if (thisObj) world().destroy(*thisObj);
        co_return;
    }
    // The counter is the registered member rather than a local, so progress through the list can
    // be read from outside the routine.
    for (i = 0; i < static_cast<int>(evento.size()); ++i) {
        evento[static_cast<std::size_t>(i)].invoke();
        // Unchecked index: it needs one interval for each event, which the registered check
        // demands when loop is off.
        co_await until_deadline(tiempoIntervalo[static_cast<std::size_t>(i)]);
    }
    co_await until_deadline(tiempoDestruir);
    if (thisObj) world().destroy(*thisObj);
}

// ---- triggerEventControl

void triggerEventControl::on_trigger_enter(Collider& other) {
    // Entries during a run are dropped, not queued. An empty list makes the volume destroy its own
    // object, whatever destruir and desactivar say.
    if (!counts(other, tagColider) || ejecutandose) return;
    if (eventos.empty()) {
        world().destroy(object());
        return;
    }
    start_routine(Ejecutar(), "Ejecutar");
}

// Each event is followed by its wait, the last one included: waits of 1 and 2 put the events at 0
// and 1 second and the end at 3. Entries are refused until that last wait is over.
Routine triggerEventControl::Ejecutar() {
    ejecutandose = true;
    for (std::size_t k = 0; k < eventos.size(); ++k) {
        eventos[k].invoke();
        co_await engine::wait_seconds(tiempo[k]);
    }
    // Cleared first: deactivating the object ends this routine.
    ejecutandose = false;
    // Destruction wins when both flags are set. With neither, the volume stays active and the next
    // counted entry runs the list again.
    if (destruir)
        world().destroy(object());
    else if (desactivar)
        object().set_active(false);
}

// ---- the plain entry and exit volumes

void TriggerInEvent::on_trigger_enter(Collider& other) {
    // No latch here: each counted entry invokes the event again.
    if (counts(other, tagId)) evento.invoke();
}

void TriggerOutEvent::on_trigger_exit(Collider& other) {
    if (counts(other, tagId)) evento.invoke();
}

void TriggerInOutEvent::on_trigger_enter(Collider& other) {
    if (counts(other, tagId)) fire(eventos, 0);
}
void TriggerInOutEvent::on_trigger_exit(Collider& other) {
    if (counts(other, tagId)) fire(eventos, 1);
}

void TriggerPos::on_trigger_enter(Collider& other) {
    if (counts(other, Tag)) Entro.invoke();
}
void TriggerPos::on_trigger_exit(Collider& other) {
    if (counts(other, Tag)) Salio.invoke();
}

void triggerCar::on_trigger_enter(Collider& other) {
    if (!counts(other, id)) return;
    // The event goes out before the object is destroyed; with destruir off, the volume stays and
    // fires on later entries too.
    vel.invoke();
    if (destruir) world().destroy(object());
}

// ---- TriggerHouse

void TriggerHouse::Entro(int amount) {
    // Overlapping volumes act as one house: entering A gives 1 and fires, entering B gives 2 and
    // is silent, leaving A gives 1 and is silent, leaving B gives 0 and fires the exit. The test
    // is for equality, so a step from 0 straight to 2 fires nothing.
    cantidad += amount;
    if (cantidad == 1) fire(eventos, 0);
}

void TriggerHouse::Salir(int amount) {
    cantidad -= amount;
    // Only the exit side tests for 0 and only the entry side for 1, so dropping from 2 to 1 does
    // not repeat the entry event.
    if (cantidad == 0) fire(eventos, 1);
}

// ---- OnVisible

void OnVisible::on_became_visible() { fire(eventos, 0); }
void OnVisible::on_became_invisible() { fire(eventos, 1); }

// ---- destruir

void destruir::start() {
    if (DestruccionAutomatica) start_routine(Comenzar(), "Comenzar");
}

// Each call starts a separate run with its own delay, which may overlap an earlier one and fires
// the start event again.
void destruir::Destruir(float value) { start_routine(Destruir1(value)); }

Routine destruir::Comenzar() { co_await run(tiempo); }
Routine destruir::Destruir1(float value) { co_await run(value); }

// Shared by the automatic and the requested runs: start event, delay, end event, then destruction,
// so the end event is invoked while the listed objects have not yet been destroyed by this run.
Routine destruir::run(float delay) {
    fire(eventos, 0);
    co_await engine::wait_seconds(delay);
    if (eventos.size() >= 2) eventos[1].invoke();
    // There is no wait inside this loop, so overlapping runs cannot interleave on the shared
    // counter. References that yield null are skipped.
    for (i = 0; i < static_cast<int>(objToDestroy.size()); ++i)
        if (Object* o = objToDestroy[static_cast<std::size_t>(i)].get()) world().destroy(*o);
}

// ---- limite

void limite::on_trigger_enter(Collider& other) {
    if (!counts(other, "Player")) return;
    // Set before the routine starts, because the routine ends as soon as it finds this false.
    dentro = true;
    start_routine(Mientras());
}

void limite::on_trigger_exit(Collider& other) {
    // Leaving only clears the flag; the routine sees it on its next pass and ends itself. A hint
    // already showing is not switched off here.
    if (counts(other, "Player")) dentro = false;
}

Routine limite::Mientras() {
    for (;;) {
        if (!dentro) co_return;
        // Unless constante is set, a hint at time 20 moves tiempo to 30 and no ray is cast until
        // the clock has passed that.
        if (constante || Time::time() > tiempo) {
            // The controller and its camera object are looked up again on each pass, so a missing
            // one only skips that frame's ray.
            controlador* c = control.get();
            Object* eye = c ? c->camaraObj.get() : nullptr;
            if (eye) {
                const engine::Transform& t = eye->transform();
                if (engine::Physics::raycast(t.position(), t.forward(), c->ray, reach, layerView)) {
                    if (mensaje) mensaje->set_active(true);
                    if (!constante) tiempo = Time::time() + pause;
                }
            }
        }
        // Reached on each pass that stays inside, hit or not; without it the loop would never give
        // control back.
        co_await engine::next_frame();
    }
}

// ---- Limite

void Limite::Ejecutar() {
    // Stopping by name first keeps a single Accion running when this is called repeatedly. The
    // name must match the one used to start it. tiempo is kept, so a restart does not shorten the
    // pause.
    stop_routine("Accion");
    start_routine(Accion(), "Accion");
}

// Ends the polling only; the hint and the pause deadline stay as they are.
void Limite::Detener() { stop_routine("Accion"); }

Routine Limite::Accion() {
    while (mensaje && mensaje->active_self()) co_await engine::next_frame();
    // Reached once the hint is inactive. From here the loop has no exit of its own and runs until
    // it is stopped from outside.
    for (;;) {
        if (tiempo < Time::time()) {
            // Unchecked indexes: the registered check requires exactly two entries. Either
            // transform may still be null, which skips the cast.
            engine::Transform* a = lineCast[0].get();
            engine::Transform* b = lineCast[1].get();
            if (a && b && engine::Physics::linecast(a->position(), b->position(), layer)) {
                if (mensaje) mensaje->set_active(true);
                // With MaxTime 5, a hit at time 40 blocks further casts until the clock is past
                // 45.
                tiempo = Time::time() + MaxTime;
            }
        }
        co_await engine::next_frame();
    }
}

// ---- registration, with the configuration checks

ENGINE_COMPONENT(TriggerEvent, engine::Behaviour, [](auto& t) {
    t.field("thisObj", &TriggerEvent::thisObj)
        .field("loop", &TriggerEvent::loop)
        .field("tiempoMin", &TriggerEvent::tiempoMin)
        .field("tiempoMax", &TriggerEvent::tiempoMax)
        .field("tiempoDestruir", &TriggerEvent::tiempoDestruir)
        .field("tiempo", &TriggerEvent::tiempo)
        .field("tiempoIntervalo", &TriggerEvent::tiempoIntervalo)
        .field("evento", &TriggerEvent::evento)
        .field("Tag", &TriggerEvent::Tag)
        .field("cantidad", &TriggerEvent::cantidad)
        .field("i", &TriggerEvent::i)
        .routine("Evento", &TriggerEvent::Evento)
        .check([](const TriggerEvent& c) -> std::string {
            // An empty string means the configuration is accepted. Looping volumes are exempt
            // because they never read the intervals or thisObj.
            if (!c.loop && c.tiempoIntervalo.size() != c.evento.size())
                return sizes(c.evento.size(), c.tiempoIntervalo.size(), "tiempoIntervalo (one wait for each evento)");
            if (!c.loop && c.thisObj.empty()) return "needs thisObj, the object destroyed at the end";
            return {};
        });
});

ENGINE_COMPONENT(triggerEventControl, engine::Behaviour, [](auto& t) {
    t.field("eventos", &triggerEventControl::eventos)
        .field("tiempo", &triggerEventControl::tiempo)
        .field("destruir", &triggerEventControl::destruir)
        .field("desactivar", &triggerEventControl::desactivar)
        .field("tagColider", &triggerEventControl::tagColider)
        .field("ejecutandose", &triggerEventControl::ejecutandose)
        .routine("Ejecutar", &triggerEventControl::Ejecutar)
        .check([](const triggerEventControl& c) -> std::string {
            // Ejecutar reads one wait for each event without a bounds test, so the lengths must
            // match exactly; two empty lists pass.
            if (c.tiempo.size() != c.eventos.size())
                return sizes(c.eventos.size(), c.tiempo.size(), "tiempo (one wait for each of eventos)");
            return {};
        });
});

ENGINE_COMPONENT(TriggerInEvent, engine::Behaviour, [](auto& t) {
    t.field("evento", &TriggerInEvent::evento).field("tagId", &TriggerInEvent::tagId);
});

ENGINE_COMPONENT(TriggerOutEvent, engine::Behaviour, [](auto& t) {
    t.field("evento", &TriggerOutEvent::evento).field("tagId", &TriggerOutEvent::tagId);
});

ENGINE_COMPONENT(TriggerInOutEvent, engine::Behaviour, [](auto& t) {
    t.field("tagId", &TriggerInOutEvent::tagId)
        .field("eventos", &TriggerInOutEvent::eventos)
        .check([](const TriggerInOutEvent& c) -> std::string {
            return c.eventos.size() == 2 ? std::string() : sizes(2, c.eventos.size(), "eventos (entry, exit)");
        });
});

ENGINE_COMPONENT(TriggerPos, engine::Behaviour, [](auto& t) {
    t.field("Tag", &TriggerPos::Tag).field("Entro", &TriggerPos::Entro).field("Salio", &TriggerPos::Salio);
});

ENGINE_COMPONENT(triggerCar, engine::Behaviour, [](auto& t) {
    t.field("id", &triggerCar::id).field("vel", &triggerCar::vel).field("destruir", &triggerCar::destruir);
});

ENGINE_COMPONENT(TriggerHouse, engine::Behaviour, [](auto& t) {
    t.field("eventos", &TriggerHouse::eventos)
        .field("cantidad", &TriggerHouse::cantidad)
        .method("Entro", &TriggerHouse::Entro)
        .method("Salir", &TriggerHouse::Salir)
        .check([](const TriggerHouse& c) -> std::string {
            return c.eventos.size() == 2 ? std::string() : sizes(2, c.eventos.size(), "eventos (entered, left)");
        });
});

ENGINE_COMPONENT(OnVisible, engine::Behaviour, [](auto& t) {
    t.field("eventos", &OnVisible::eventos).check([](const OnVisible& c) -> std::string {
        return c.eventos.size() == 2 ? std::string() : sizes(2, c.eventos.size(), "eventos (visible, invisible)");
    });
});

ENGINE_COMPONENT(destruir, engine::Behaviour, [](auto& t) {
    t.field("objToDestroy", &destruir::objToDestroy)
        .field("tiempo", &destruir::tiempo)
        .field("DestruccionAutomatica", &destruir::DestruccionAutomatica)
        .field("eventos", &destruir::eventos)
        .field("i", &destruir::i)
        .method("Destruir", &destruir::Destruir)
        .routine("Comenzar", &destruir::Comenzar)
        .check([](const destruir& c) -> std::string {
            // None, one or two lists are accepted because run tests for each before invoking it;
            // three would report "has 3 entries in eventos, at most 2 (start, end)".
            return c.eventos.size() <= 2 ? std::string() : "has " + std::to_string(c.eventos.size()) +
                                                               " entries in eventos, at most 2 (start, end)";
        });
});

ENGINE_COMPONENT(limite, engine::Behaviour, [](auto& t) {
    t.field("mensaje", &limite::mensaje)
        .field("control", &limite::control)
        .field("layerView", &limite::layerView)
        .field("constante", &limite::constante)
        .field("dentro", &limite::dentro)
        .field("tiempo", &limite::tiempo)
        .routine("Mientras", &limite::Mientras)
        .check([](const limite& c) -> std::string {
            if (c.control.empty()) return "needs control, the player controller whose camera looks";
            if (c.mensaje.empty()) return "needs mensaje, the hint it shows";
            return {};
        });
});

ENGINE_COMPONENT(Limite, engine::Behaviour, [](auto& t) {
    t.field("mensaje", &Limite::mensaje)
        .field("layer", &Limite::layer)
        .field("MaxTime", &Limite::MaxTime)
        .field("tiempo", &Limite::tiempo)
        .field("lineCast", &Limite::lineCast)
        .method("Ejecutar", &Limite::Ejecutar)
        .method("Detener", &Limite::Detener)
        .routine("Accion", &Limite::Accion)
        .check([](const Limite& c) -> std::string {
            // The length is tested first because Accion reads both entries directly.
            if (c.lineCast.size() != 2) return sizes(2, c.lineCast.size(), "lineCast (start, end)");
            if (c.mensaje.empty()) return "needs mensaje, the hint it shows";
            return {};
        });
});

}  // namespace game
