/*
 * Brings a freshly loaded level to the checkpoint number in SaveLoad::juego through three
 * independent components. Each does its main work in awake: it destroys and activates listed
 * objects, places the player and fires scene events. cargarDatos finishes there, while CargarDatos
 * and controlCargar go on from start with an Inicio routine, which waits a second before it calls
 * fadeOut and sets the last control flags. Missing references are skipped, so a scene may leave
 * out what it does not have.
 */
#include "shell/checkpoint_restore.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "items/candle.h"
#include "story/tutorial.h"
#include "shell/messages.h"
#include "shell/save_state.h"

namespace game {

using engine::Object;
using engine::Ref;

namespace {

void destroy_all(engine::World& w, const std::vector<Ref<Object>>& objs) {
    for (const auto& o : objs)
        if (Object* p = o.get()) w.destroy(*p);
}

void activate_all(const std::vector<Ref<Object>>& objs) {
    for (const auto& o : objs)
        if (Object* p = o.get()) p->set_active(true);
}

void place(Object& player, const engine::Vec3& at) { player.transform().set_position(at); }

// The camera and controls handed back to the player after a level's opening.
void release(cam* c, GuiBotones* b, motor* m) {
    // Each part is optional, so a player without one of the components still gets the others back.
    if (c) {
        c->bloqueado = false;
        c->congelar = false;
        c->mirar = true;
        c->cinematica = false;
    }
    if (b) b->block = false;
    if (m) m->unblock();
}

cam* camera_of(Object* player) {
    if (!player) return nullptr;
    if (auto* c = player->get_component_in_children<cam>(true)) return c;
    return nullptr;
}

void free_panel(libreria* l) {
    if (!l) return;
    if (Papel* p = l->papel.get()) {
        p->ocupado = false;
        p->tiempoEspera = 0.0f;
    }
}

}  // namespace

void Ordenar::Clean() const {
    // Without a current world nothing is destroyed, but the activations and the event still go
    // ahead. The event comes last, once both lists have been worked through.
    if (engine::World* w = engine::World::current()) destroy_all(*w, objToDestroy);
    activate_all(objToActive);
    evento.invoke();
}

void Ordenar::Jugador() const {
    libreria* l = Libreria.get();
    Object* player = l ? l->jugador.get() : nullptr;
    if (!player) {
        engine::log::warn("Ordenar: no player to place");
        return;
    }
    // Without pos the player stays where the scene put it; the camera is still turned and
    // released.
    if (engine::Transform* p = pos.get()) place(*player, p->position());
    // The registry's camera comes first; only without it are the player's children searched.
    cam* c = l->CamaraComando.get();
    if (!c) c = camera_of(player);
    if (c) {
        c->yAngle = angulos.y;
        c->xAngle = angulos.x;
    }
    release(c, player->get_component<GuiBotones>(), player->get_component<motor>());
}

int cargarDatos::record_for(int c) const {
    // Only numbers that have a record take part: a record past the end is never read.
    std::size_t n = std::min(id.size(), control.size());
    if (id.size() != control.size())
        engine::log::warn("cargarDatos: {} checkpoint numbers for {} records", id.size(), control.size());
    // With id {1, 2, 4} and three records, 2 gives record 1 and 9 gives the last, 2, which takes
    // every number from 4 up. An unmatched 3 or 0 falls through to record 0.
    for (std::size_t k = 0; k < n; ++k) {
        bool last = k + 1 == n;
        if ((!last && c == id[k]) || (last && c >= id[k])) return static_cast<int>(k);
    }
    return control.empty() ? -1 : 0;
}

void cargarDatos::awake() {
    int k = record_for(SaveLoad::juego);
    if (k < 0) return;
    // Cleaning adds up: for record 2 the records 0, 1 and 2 are cleaned in that order, so a record
    // need list only its own changes. Only the chosen record places the player, as one final
    // position is enough.
    for (int i = 0; i <= k; ++i) control[static_cast<std::size_t>(i)].Clean();
    control[static_cast<std::size_t>(k)].Jugador();
}

// Knows two fixed states: checkpoint 2, and everything from 3 up. Below 2 there is nothing to
// restore and the component destroys itself; start tests the number again before it starts Inicio.
void CargarDatos::awake() {
    checkpoint_ = SaveLoad::juego;
    if (checkpoint_ < 2) {
        world().destroy(*this);
        return;
    }
    Object* player = jugador.get();
    float damage = 0.0f;
    if (checkpoint_ == 2) {
        if (player) place(*player, {51.048f, 27.68f, 161.368f});
        for (auto& f : sonidoSubir)
            if (f) f->Subir(0.08f);
        destroy_all(world(), objToDestroy);
        activate_all(objToActive);
        damage = 30.0f;
    } else {
        if (player) place(*player, {139.63f, 28.17f, 85.24f});
        // The later state also removes what checkpoint 2 removes, but activates only its own list.
        destroy_all(world(), objToDestroy);
        destroy_all(world(), objToDestroy1);
        activate_all(objToActive1);
        damage = 40.0f;
    }
    motor* m = player ? player->get_component<motor>() : nullptr;
    release(camera_of(player), player ? player->get_component<GuiBotones>() : nullptr, m);
    if (m) m->Damage2(damage);
    // The list runs against the checkpoint order, and a list too short for the index fires
    // nothing.
    std::size_t e = checkpoint_ == 2 ? 1 : 0;
    if (e < eventos.size()) eventos[e].invoke();
}

void CargarDatos::start() {
    if (checkpoint_ >= 2) start_routine(Inicio(), "Inicio");
}

engine::Routine CargarDatos::Inicio() {
    co_await engine::wait_seconds(1.0f);
    if (boton) boton->set_active(true);
    // Looked up after the wait, since the player may have gone in that second.
    Object* player = jugador.get();
    if (cam* c = camera_of(player)) {
        c->cinematica = false;
        c->xAngle = checkpoint_ == 2 ? 157.0f : 164.0f;
    }
    if (player)
        if (auto* b = player->get_component<GuiBotones>()) b->forceToStand = false;
    // This component holds no reference to the registry, so it searches the world; without one the
    // fade, the paper and the candle are left alone.
    libreria* l = world().find_object_of_type<libreria>(true);
    if (l) {
        if (fade* f = l->Fade.get()) f->fadeOut();
        free_panel(l);
        if (VelaInventarioUpdate* v = l->velaInventario.get()) v->object().send_message_optional("CargarDatos");  // restores the saved candle
    }
}

void controlCargar::awake() {
    // Set before the checkpoint test, so control is looked up even when nothing is restored.
    if (jugador) control = jugador->get_component<controlador>();
    if (SaveLoad::juego <= 0) return;
    if (!eventos.empty()) eventos[0].invoke();
    if (camaraJugador) camaraJugador->set_active(true);
    if (camara) world().destroy(*camara);
    if (jugador) jugador->set_active(true);
    if (AutoFinal) {
        AutoFinal->set_active(true);
        if (AutoFinal->transform().child_count() > 0)
            if (auto* a = AutoFinal->transform().child(0)->object().get_component<engine::Animator>()) a->play("idle");
    }
    if (Object* p = jugador.get()) {
        place(*p, {-16.48538f, 28.11099f, 370.7047f});
        p->transform().set_euler_angles({0.0f, 47.199f, 0.0f});
    }
    if (autoRide) world().destroy(*autoRide);
    if (AutoDefinitivo) world().destroy(*AutoDefinitivo);
    if (cosas) world().destroy(*cosas);
    destroy_all(world(), textoToDestroy);
    destroy_all(world(), objToDestroy);
    activate_all(objToActive);
    if (SaveLoad::tutorial) {
        if (botonInventario) botonInventario->set_active(true);
        if (botonClue) botonClue->set_active(true);
    } else if (controlador* c = control.get()) {
        // Without the tutorial flag the buttons stay blocked until Inicio lifts this about two
        // seconds later.
        if (GuiBotones* b = c->boton.get()) b->block = true;
    }
}

void controlCargar::start() {
    if (SaveLoad::juego > 0) start_routine(Inicio(), "Inicio");
}

// Two steps a second apart: the first ends the cinematic state, sets forceToStand and calls
// fadeOut; the second either shows texto and lifts forceToStand, or starts the walking tutorial
// and unblocks the buttons.
engine::Routine controlCargar::Inicio() {
    co_await engine::wait_seconds(1.0f);
    if (boton) boton->set_active(true);
    controlador* c = control.get();
    GuiBotones* b = c ? c->boton.get() : nullptr;
    if (b) b->forceToStand = true;
    if (cam* cm = c ? c->camara.get() : nullptr) cm->cinematica = false;
    if (fade* f = Fade.get()) f->fadeOut();
    free_panel(Libreria.get());
    co_await engine::wait_seconds(1.0f);
    // Fetched again because the raw pointers from before the wait may point to objects destroyed
    // meanwhile.
    c = control.get();
    b = c ? c->boton.get() : nullptr;
    if (SaveLoad::tutorial) {
        if (texto) texto->set_active(true);
        if (b) b->forceToStand = false;
    } else {
        if (tutorial* t = Tutorial.get()) t->HandleTutorialCaminar();
        if (b) b->block = false;
    }
}

ENGINE_RECORD(Ordenar, [](auto& t) {
    t.field("objToDestroy", &Ordenar::objToDestroy)
        .field("objToActive", &Ordenar::objToActive)
        .field("pos", &Ordenar::pos)
        .field("Libreria", &Ordenar::Libreria)
        .field("angulos", &Ordenar::angulos)
        .field("evento", &Ordenar::evento);
});

ENGINE_COMPONENT(cargarDatos, engine::Behaviour, [](auto& t) {
    t.field("control", &cargarDatos::control).field("id", &cargarDatos::id);
});

ENGINE_COMPONENT(CargarDatos, engine::Behaviour, [](auto& t) {
    t.field("jugador", &CargarDatos::jugador)
        .field("boton", &CargarDatos::boton)
        .field("sonidoSubir", &CargarDatos::sonidoSubir)
        .field("objToDestroy", &CargarDatos::objToDestroy)
        .field("objToActive", &CargarDatos::objToActive)
        .field("objToDestroy1", &CargarDatos::objToDestroy1)
        .field("objToActive1", &CargarDatos::objToActive1)
        .field("eventos", &CargarDatos::eventos)
        .routine("Inicio", &CargarDatos::Inicio);
});

ENGINE_COMPONENT(controlCargar, engine::Behaviour, [](auto& t) {
    // The scene name "auto" is a C++ keyword, so its member has to be called something else.
    t.field("control", &controlCargar::control)
        .field("texto", &controlCargar::texto)
        .field("textoToDestroy", &controlCargar::textoToDestroy)
        .field("objToDestroy", &controlCargar::objToDestroy)
        .field("objToActive", &controlCargar::objToActive)
        .field("jugador", &controlCargar::jugador)
        .field("auto", &controlCargar::autoRide)
        .field("AutoDefinitivo", &controlCargar::AutoDefinitivo)
        .field("AutoFinal", &controlCargar::AutoFinal)
        .field("camaraJugador", &controlCargar::camaraJugador)
        .field("camara", &controlCargar::camara)
        .field("cosas", &controlCargar::cosas)
        .field("boton", &controlCargar::boton)
        .field("Fade", &controlCargar::Fade)
        .field("eventos", &controlCargar::eventos)
        .field("botonInventario", &controlCargar::botonInventario)
        .field("botonClue", &controlCargar::botonClue)
        .field("Tutorial", &controlCargar::Tutorial)
        .field("Libreria", &controlCargar::Libreria)
        .routine("Inicio", &controlCargar::Inicio);
});

}  // namespace game
