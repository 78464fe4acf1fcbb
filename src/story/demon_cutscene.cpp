/*
 * Casts a ray from the player's eye each frame until it meets the demon's layers, then hands over
 * to one long coroutine that runs the scene by fixed waits. Three flags steer it: ejecutar stops a
 * second start, listo lets Ready through, and continuar, set by Ready, releases the coroutine once
 * the player is aligned. Side coroutines blend the double vision and the ambient light while the
 * main one goes on. Buttons, capsule, motor and camera are taken over early and given back in
 * steps near the end, so a new early exit would have to give them back too.
 */
#include "story/demon_cutscene.h"

#include "engine/anim/animator.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/fades.h"
#include "shell/pause_menu.h"

namespace game {

using engine::Object;
using engine::Ref;
using engine::Routine;
using engine::Time;
using engine::wait_seconds;

namespace {

// A missing controller or animator gives null and turns the setters below into no-ops, so callers
// can pass C() untested.
engine::Animator* body(controlador* c) { return c ? c->animador.get() : nullptr; }
void set_int(controlador* c, const char* n, int v) {
    if (auto* a = body(c)) a->set_integer(n, v);
}
void set_bool(controlador* c, const char* n, bool v) {
    if (auto* a = body(c)) a->set_bool(n, v);
}
void set_capsule(controlador* c, bool on) {
    if (auto* cc = c ? c->get_component<engine::CharacterController>() : nullptr) cc->set_enabled(on);
}

}  // namespace

// Slots are numbers, not a firing order: a full run fires 1, 2, 3, 4, 5, 0, 7, 8, 6, 9. A slot
// past the end of eventos is skipped.
void Cinematica::fire(std::size_t k) const {
    if (k < eventos.size()) eventos[k].invoke();
}

// Has to find the player before update can work: if control stays empty, update returns before it
// casts the ray.
void Cinematica::awake() {
    animDemon = Ref<engine::Animator>(demon ? demon->get_component<engine::Animator>() : nullptr);
    if (Libreria && Libreria->jugador) control = Ref<controlador>(Libreria->jugador->get_component<controlador>());
    if (Libreria && Libreria->Camara)
        dobleVision = Ref<engine::DoubleVision>(Libreria->Camara->get_component<engine::DoubleVision>());
}

// Watches for the first sight of the demon's view objects.
void Cinematica::update() {
    if (ejecutar) return;
    controlador* c = control.get();
    Object* eye = c ? c->camaraObj.get() : nullptr;
    if (!eye) return;
    const engine::Transform& t = eye->transform();
    // Only layers in layerView can be hit, so a wall outside that mask does not hide the demon's
    // view objects.
    if (!engine::Physics::raycast(t.position(), t.forward(), c->ray, view_reach, layerView)) return;
    fire(1);
    VelaInventarioUpdate* v = Libreria ? Libreria->velaInventario.get() : nullptr;
    // A lit candle is blown out and put away; the burning pauses.
    if (v && c->velaOn) v->handleSoplarVela(0.5f);
    // Stays active until the alignment in Accion is done.
    if (bloquear) bloquear->set_active(true);
    if (v) {
        v->stopDuracion = true;
        // Nearly burnt out and no spare: enough burn time to get through the scene.
        if (v->duracion < 0.5f && v->cantidad <= 0) {
            // With duracion 0.3 and cantidad 0 the candle is raised to 5; with 0.3 and one spare
            // it keeps its 0.3.
            v->duracion = 5.0f;
            if (v->velaBoton) v->velaBoton->set_active(true);
            v->stopDuracion = true;
        }
    }
    start_routine(Accion(), "Accion");
    // From here Ready is heard; a signal sent before the first sight is dropped, not stored.
    listo = true;
    ejecutar = true;
}

// A signal that arrives during the alignment is kept: continuar stays true and Accion passes its
// second wait at once.
void Cinematica::Ready() {
    if (listo) continuar = true;
}

// Counted from the scene's signal, the waits put the demon's walk at about 1.9 s, the path at 3.0,
// the light change at 3.5, the candle going out at 4.5, the double vision at 5.5, the fade to
// black at 6.2, the move to posFinal at 7.2 and the return of the controls at 26.7. Changing one
// wait shifts every later step of this routine, but not the pace of the side coroutines.
Routine Cinematica::Accion() {
    // Looked up again after every wait: any of them may be gone by then.
    auto path = [this] { return camino ? camino->get_component<engine::Animator>() : nullptr; };
    // Each helper gives null when a link in its chain is gone; that step is then skipped and the
    // waits run on.
    auto C = [this] { return control.get(); };
    auto S = [this] { return Libreria ? Libreria->posicionar.get() : nullptr; };
    auto M = [this]() -> cam* { return control ? control->camara.get() : nullptr; };
    auto F = [this] { return Libreria ? Libreria->Fade.get() : nullptr; };
    auto candle = [this] { return Libreria ? Libreria->velaInventario.get() : nullptr; };

    // 1. The player is taken over and walked onto the marker.
    if (C() && C()->pasos) C()->pasos->forzarPasos = true;
    if (C() && C()->boton) C()->boton->block = true;
    set_bool(C(), "forceIdle", true);
    if (C() && C()->Motor) C()->Motor->block();
    // Stays off through the alignment, the path and the jump to posFinal, and comes back before
    // the fade out shows the player again.
    set_capsule(C(), false);
    if (auto* v = candle()) v->forzarUso = true;
    if (C() && C()->boton && C()->boton->crouch) C()->boton->forceToStand = true;
    if (S() && pos) {
        // Takes only the yaw from the marker and fixes the pitch at 30: a marker at yaw 90 gives
        // (30, 90, 0).
        S()->Parametros(pos.get(), tiempoPos, engine::Vec3(30.0f, pos->transform().euler_angles().y, 0.0f),
                            tiempoMirar);
        S()->AjustarPosicion();
    }
    // 2. Aligned.
    while (S() && !S()->listo) co_await engine::next_frame();
    if (bloquear) bloquear->set_active(false);
    // 3. The scene's signal.
    while (!continuar) co_await engine::next_frame();
    fire(2);
    OcultarBotones();
    if (auto* v = candle()) v->forzarUso = false;
    // This listo is the aligner's, not the cutscene's. Clearing it keeps a later wait on the
    // shared aligner from taking this finished move for its own.
    if (PosicionarEstatico* sv = S()) sv->listo = false;
    co_await wait_seconds(0.8f);
    fire(3);
    co_await wait_seconds(0.9f);
    fire(4);
    co_await wait_seconds(0.2f);
    if (animDemon) animDemon->set_bool("walk", true);
    co_await wait_seconds(0.4f);
    // 7. The alignment lets go of the camera, which holds the middle.
    if (PosicionarEstatico* sv = S()) sv->mirar = false;
    if (cam* m = M()) {
        m->reset4 = false;
        m->lookUp = false;
        m->lookDown = false;
        m->bloqueado = true;
        m->speedEstabilizar = 1.5f;
        m->lookMidle = true;
        m->estabilizar = true;
        m->cinematica = true;
    }
    fire(5);
    co_await wait_seconds(0.7f);
    // 8. Led along the path.
    if (S() && camino) start_routine(S()->SeguirCaminoAuto(camino, 2.0f, true));
    // Played from time 0 in the same step that starts the follower, so both begin at the head of
    // the path.
    if (auto* a = path()) a->play("path", 0, 0.0f);
    set_int(C(), "Cinematica", 1);
    co_await wait_seconds(0.5f);
    start_routine(Iluminacion());
    fire(0);
    co_await wait_seconds(1.0f);
    // 10. The candle goes out; its burning resumes.
    if (auto* v = candle()) {
        v->encendido = false;
        if (v->icon.size() > 1 && v->icon[1]) v->icon[1]->set_active(false);
        v->stopDuracion = false;
    }
    co_await wait_seconds(1.0f);
    if (dobleVision) {
        dobleVision->set_enabled(true);
        start_routine(EfectoPantalla(2.0f, true));
    }
    co_await wait_seconds(0.2f);
    if (fade* f = F()) f->velocidad = 1.0f;
    co_await wait_seconds(0.5f);
    if (fade* f = F()) f->fadeIn();
    co_await wait_seconds(1.0f);
    // 14. In the black: the demon goes and the player is moved on.
    if (demon) world().destroy(*demon);
    // Dropped before the placement below, because a follower still running could pull the player
    // off posFinal.
    if (PosicionarEstatico* sv = S()) sv->seguir = false;
    if (C() && posFinal && Libreria && Libreria->jugador) {
        Libreria->jugador->transform().set_position(posFinal->transform().position());
        Libreria->jugador->transform().set_rotation(posFinal->transform().rotation());
    }
    fire(7);
    co_await wait_seconds(4.0f);
    fire(8);
    co_await wait_seconds(3.0f);
    set_capsule(C(), true);
    if (C() && C()->Motor) C()->Motor->unblock();
    set_int(C(), "Cinematica", 2);
    if (cam* m = M()) {
        m->lookMidle = false;
        m->lookDown = true;
    }
    co_await engine::next_frame();
    // Set ahead of fadeOut, at a fifth of the value used for the fade to black. The double vision
    // clears at 0.2 too, which takes about 5 s.
    if (fade* f = F()) f->velocidad = 0.2f;
    co_await wait_seconds(0.8f);
    if (fade* f = F()) f->fadeOut();
    if (dobleVision) start_routine(EfectoPantalla(0.2f, false));
    co_await wait_seconds(0.7f);
    fire(6);
    co_await wait_seconds(1.0f);
    if (M()) start_routine(M()->MoverCamara(M()->posBack.get(), 0.4f));
    co_await wait_seconds(5.0f);
    if (M()) start_routine(M()->MoverCamara(M()->posCamara1.get(), 0.1f));
    co_await wait_seconds(4.5f);
    if (cam* m = M()) m->SendAngleLimit(45.0f, 75.0f);
    co_await engine::next_frame();
    // The camera is released over separate frames: new angle limits first, then the end of the
    // stabilising, then the block.
    if (cam* m = M()) m->estabilizar = false;
    co_await engine::next_frame();
    set_int(C(), "Cinematica", 0);
    if (cam* m = M()) {
        m->bloqueado = false;
        m->congelar = false;
        m->mirar = true;
        m->cinematica = false;
    }
    if (C() && C()->pasos) C()->pasos->forzarPasos = false;
    if (auto* v = candle()) v->stopDuracion = false;
    co_await wait_seconds(0.5f);
    fire(9);
    Destruir();
    MostrarBotones();
    if (C() && C()->boton) C()->boton->block = false;
    set_bool(C(), "forceIdle", false);
    if (C()) C()->Reset();
}

// Blends from the current amount to 1 or 0, with t growing by velocidad per second. From 0 at
// velocidad 2, the amount is 0.5 after 0.25 s and 1 after 0.5 s, which ends the loop. The effect
// is disabled only once it has faded to 0; after a fade up it stays on.
Routine Cinematica::EfectoPantalla(float velocidad, bool b) {
    engine::DoubleVision* e = dobleVision.get();
    if (!e) co_return;
    const float from = e->amount;
    const float to = b ? 1.0f : 0.0f;
    float t = 0.0f;
    while (dobleVision && (b ? dobleVision->amount < 1.0f : dobleVision->amount > 0.0f)) {
        dobleVision->set_amount(from + (to - from) * engine::mathf::clamp01(t));
        t += velocidad * Time::delta();
        co_await engine::next_frame();
    }
    if (!b && dobleVision) dobleVision->set_enabled(false);
}

// Takes about half a second, as t grows by 2 per second. Without a pause menu both ends are the
// same colour and the light does not change. Afterwards each entry of the menu's colour list is
// set to refColor, so picking another entry gives the same light.
Routine Cinematica::Iluminacion() {
    const engine::Color from = engine::RenderSettings::ambient_light();
    menuPausa* p = Libreria ? Libreria->MenuPausa.get() : nullptr;
    const engine::Color to = p ? p->refColor : from;
    float t = 0.0f;
    while (t < 1.0f) {
        engine::RenderSettings::set_ambient_light(from + (to - from) * t);
        t += 2.0f * Time::delta();
        co_await engine::next_frame();
    }
    if ((p = Libreria ? Libreria->MenuPausa.get() : nullptr))
        for (auto& col : p->colorAmbiente) col = p->refColor;
}

// Saves each button's own state before hiding it. Needs one MostrarBotones per call: a second call
// in a row would save the hidden states over the real ones.
void Cinematica::OcultarBotones() {
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k) {
        if (Object* b = botones[k].get()) {
            botonesBool[k] = b->active_self();
            b->set_active(false);
        }
    }
}

// Buttons that were on, off, on come back as on, off, on. Before any hide botonesBool is empty and
// nothing is touched.
void Cinematica::MostrarBotones() {
    for (std::size_t k = 0; k < botones.size() && k < botonesBool.size(); ++k)
        if (Object* b = botones[k].get()) b->set_active(botonesBool[k]);
}

void Cinematica::Destruir() {
    for (auto& o : objDestroy)
        if (o) world().destroy(*o);
}

ENGINE_COMPONENT(Cinematica, engine::Behaviour, [](auto& t) {
    // animDemon, control and dobleVision are not bound here because awake looks them up, and
    // botonesBool is filled at the first hide.
    t.field("demon", &Cinematica::demon)
        .field("camino", &Cinematica::camino)
        .field("layerView", &Cinematica::layerView)
        .field("Libreria", &Cinematica::Libreria)
        .field("pos", &Cinematica::pos)
        .field("posFinal", &Cinematica::posFinal)
        .field("tiempoPos", &Cinematica::tiempoPos)
        .field("tiempoMirar", &Cinematica::tiempoMirar)
        .field("ejecutar", &Cinematica::ejecutar)
        .field("continuar", &Cinematica::continuar)
        .field("listo", &Cinematica::listo)
        .field("bloquear", &Cinematica::bloquear)
        .field("botones", &Cinematica::botones)
        .field("eventos", &Cinematica::eventos)
        .field("objDestroy", &Cinematica::objDestroy)
        .method("Ready", &Cinematica::Ready)
        .method("OcultarBotones", &Cinematica::OcultarBotones)
        .method("MostrarBotones", &Cinematica::MostrarBotones)
        .method("Destruir", &Cinematica::Destruir)
        .routine("Accion", &Cinematica::Accion);
});

}  // namespace game
