/*
 * Runs a grab that starts when the player enters a trigger and is decided by one left swipe.
 * Control passes along a chain of coroutines: Interactuar1 frees the player's hands and aligns
 * them, Cine plays the grab and slows time, and then either Escape or Miss finishes it.
 * ejecutandose keeps the trigger from starting a second chain. Both endings have to undo the
 * slowed time and pitch, and both hand the player's turning back through conRotacion, Miss only
 * after a revive. Escape also restores the buttons and destroys the object, so a grab that was
 * escaped does not come again.
 */
#include "story/grab_sequence.h"
#include "enemies/game_over.h"

#include "ads/hints.h"
#include "engine/anim/animator.h"
#include "engine/audio/source.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "enemies/doctor.h"
#include "enemies/enemy_sounds.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "player/registry.h"
#include "player/registry.h"
#include "shell/pause_menu.h"
#include "shell/sound_service.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Routine;
using engine::Time;

namespace {

// The detector on the swipe object itself wins over one on a child.
swipeControl* detector(libreria* l) {
    Object* o = l ? l->swipe.get() : nullptr;
    if (!o) return nullptr;
    if (auto* s = o->get_component<swipeControl>()) return s;
    return o->get_component_in_children<swipeControl>();
}

// Prefers the sound the Doctor component points to; a ChaseSound on the same object is the
// fallback.
ChaseSound* chase(libreria* l) {
    Object* o = l ? l->Doctor.get() : nullptr;
    if (!o) return nullptr;
    if (Doctor* d = o->get_component<Doctor>(); d && d->sound) return d->sound.get();
    return o->get_component<ChaseSound>();
}

}  // namespace

// Smallest angle between two yaws, from 0 to 180. For 350 and 10 the difference is 340, which is
// over 180, so the result is 20.
float cinematica::yaw_gap(float a, float b) {
    float d = std::fmod(std::fabs(a - b), 360.0f);
    return d > 180.0f ? 360.0f - d : d;
}

controlador* cinematica::ctl() const {
    Object* j = Libreria ? Libreria->jugador.get() : nullptr;
    return j ? j->get_component<controlador>() : nullptr;
}

// Without a pause menu the game counts as not paused.
bool cinematica::paused() const {
    menuPausa* p = Libreria ? Libreria->MenuPausa.get() : nullptr;
    return p && p->pausa;
}

// The pause menu owns the time scale while it is open.
void cinematica::time_scale(float s) {
    // A value asked for during a pause is dropped, not stored, which is why the slow motion sets
    // its scale again each frame.
    if (!paused()) Time::set_time_scale(s);
}

void cinematica::pitch(float p) {
    for (auto& s : sourcePitch)
        if (s) s->set_pitch(p);
}

// Slots used here: 0 when the grab sets in, 1 when Cine begins, 2 for a miss, 3 for an escape. An
// empty or absent clip is silent.
void cinematica::play(std::size_t k, float volumen) {
    SonidoEnemigo* se = Libreria ? Libreria->sonidoEnemigo.get() : nullptr;
    Object* j = Libreria ? Libreria->jugador.get() : nullptr;
    if (se && j && k < clip.size() && clip[k]) se->OneAudioClickAtPoint(clip[k], volumen, j->transform(), 20.0f, 30.0f);
}

void cinematica::fire(std::size_t k) const {
    if (k < eventos.size()) eventos[k].invoke();
}

void cinematica::on_trigger_enter(engine::Collider& other) {
    if (!other.object().compare_tag("Player") || ejecutandose) return;
    start_routine(Interactuar1(), "Interactuar1");
}

// The saved states are what Escape restores, so a button that was already off stays off
// afterwards.
void cinematica::OcultarBotones() {
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) {
            botonesBool[k] = b->active_self();
            b->set_active(false);
        }
}

void cinematica::MostrarBotones() {
    for (std::size_t k = 0; k < botones.size() && k < botonesBool.size(); ++k)
        if (Object* b = botones[k].get()) b->set_active(botonesBool[k]);
}

Routine cinematica::Interactuar1() {
    // Tells after a wait whether this component still exists; the members must not be touched once
    // it is empty.
    Ref<cinematica> self(this);
    botonesBool.assign(botones.size(), false);
    if (doctor) doctor->set_active(true);
    ejecutandose = true;
    while (ctl() && (ctl()->haciendo || ctl()->haciendo1)) co_await engine::next_frame();
    // Fetched only after the wait above. This plain pointer is used just up to the next co_await;
    // the loop further down looks everything up again.
    controlador* c = ctl();
    if (Libreria && Libreria->misiones) Libreria->misiones->Reset();
    OcultarBotones();
    // Remembers that the right hand was busy, which adds 0.1 s before Cine so the hand has a
    // moment to come free.
    bool mano = false;
    if (c && c->manoDerechaEnUso) {
        VelaInventarioUpdate* v = Libreria ? Libreria->velaInventario.get() : nullptr;
        if (c->velaOn && v) {
            v->soplar = false;
            v->handleVelaBoton();
        } else if (c->boton) {
            c->boton->LiberarMano();
        }
        mano = true;
    }
    // True only for a crouching player; Escape clears it again.
    if (c && c->boton) c->boton->forceToStand = c->boton->crouch;
    PosicionarEstatico* s = Libreria ? Libreria->posicionar.get() : nullptr;
    // With no marker yaw is 0 and no alignment is requested, so the turn test below may have to
    // run into its timeout.
    const float yaw = pos ? pos->transform().euler_angles().y : 0.0f;
    if (s && pos) {
        s->Parametros(pos.get(), 0.35f, engine::Vec3(0.0f, yaw, 0.0f), 0.4f);
        s->AjustarPosicion();
    }
    if (ChaseSound* m = chase(Libreria.get())) {
        m->velocidad = 0.7f;
        m->StartSound(0.63f);
    }
    play(0, 0.8f);
    // Aligned and turned: the turn is tested each frame until it has come close once, across the
    // 0/360 seam, and given up on after a while so a blocked turn cannot hold the grab forever.
    bool girado = false;
    float espera = 0.0f;
    while (true) {
        Object* j = Libreria ? Libreria->jugador.get() : nullptr;
        // Latched: once the turn has been within yaw_tolerance, a later drift does not reopen the
        // wait.
        if (!girado && j) girado = yaw_gap(j->transform().euler_angles().y, yaw) <= yaw_tolerance;
        // The timeout waives the turn only. While there is an aligner, its listo is still
        // required.
        if (!girado && espera >= yaw_timeout) girado = true;
        s = Libreria ? Libreria->posicionar.get() : nullptr;
        if ((!s || s->listo) && girado) break;
        espera += Time::delta();
        co_await engine::next_frame();
    }
    if (mano) co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    start_routine(Cine(), "Cine");
}

Routine cinematica::Cine() {
    Ref<cinematica> self(this);
    auto C = [this] { return ctl(); };
    auto M = [this]() -> cam* { return ctl() ? ctl()->camara.get() : nullptr; };
    auto body = [this]() -> engine::Animator* { return ctl() ? ctl()->animador.get() : nullptr; };
    auto doc = [this]() -> engine::Animator* { return doctor ? doctor->get_component<engine::Animator>() : nullptr; };

    // Stays set through the grab; Escape clears it at its end, Miss after the revive.
    if (controlador* c = C()) c->conRotacion = true;
    // The aligner stops steering the view before the camera is told to hold the middle, so the two
    // do not compete.
    if (PosicionarEstatico* s = Libreria ? Libreria->posicionar.get() : nullptr) s->mirar = false;
    if (cam* m = M()) {
        m->reset4 = false;
        m->bloqueado = true;
        m->lookDown = false;
        m->lookMoreDown = false;
        m->lookUp = false;
        m->speedEstabilizar = 1.5f;
        m->lookMidle = true;
        m->estabilizar = true;
        m->cinematica = true;
    }
    // The doctor moves first, the player's animator follows 0.5 s later, the doctor's accion
    // returns to 0 at 2 s and the slow motion begins at 3.5 s.
    if (auto* a = doc()) a->set_integer("accion", 1);
    play(1, 0.7f);
    co_await engine::wait_seconds(0.5f);
    if (auto* a = body()) a->set_integer("accion", 8);
    co_await engine::wait_seconds(1.5f);
    if (auto* a = doc()) a->set_integer("accion", 0);
    co_await engine::wait_seconds(1.5f);

    // Slow motion: as time slows, t grows more slowly in real time. A pause holds it.
    float t = 0.0f;
    while (t < 1.0f) {
        if (!paused()) {
            // Goes from 1 towards 0.1: t = 0.5 gives 0.55. Since t runs on slowed time, the ramp
            // takes 0.4 s of game time but about 1 s of real time. The pitch gets the same value
            // so the sound slows with the picture.
            const float s = 1.0f + (0.1f - 1.0f) * t;
            time_scale(s);
            pitch(s);
        }
        t += 2.5f * Time::delta();
        co_await engine::next_frame();
    }
    if (Libreria && Libreria->swipe)
        if (auto* a = Libreria->swipe->get_component<engine::Animator>()) a->play("left", 0, 0.0f);
    swipeControl* d = detector(Libreria.get());
    if (d) d->Swipe();
    // The window runs on real time, frozen while paused: a pause is not a miss.
    ventana = 0.0f;
    bool izquierda = false;
    while (true) {
        d = detector(Libreria.get());
        // Not read during a pause, so a swipe made over the menu does not decide the grab.
        if (!paused()) izquierda = d && d->swipeL;
        if (izquierda || ventana >= swipe_window) break;
        co_await engine::next_frame();
        if (!self) co_return;
        // Scaled delta would stretch the window about tenfold here, as the time scale is close to
        // 0.1.
        if (!paused()) ventana += Time::unscaled_delta();
    }
    // A swipe in the very frame the window closes still counts.
    d = detector(Libreria.get());
    if (!izquierda && !paused() && d && d->swipeL) izquierda = true;
    if (izquierda)
        start_routine(Escape(), "Escape");
    else
        start_routine(Miss(), "Miss");
}

Routine cinematica::Escape() {
    Ref<cinematica> self(this);
    auto M = [this]() -> cam* { return ctl() ? ctl()->camara.get() : nullptr; };
    auto body = [this]() -> engine::Animator* { return ctl() ? ctl()->animador.get() : nullptr; };
    if (auto* a = body()) a->set_integer("accion", 9);
    if (swipeControl* d = detector(Libreria.get())) d->Stop();
    // Time and pitch were lowered together and go back together, ahead of the waits that follow.
    time_scale(1.0f);
    pitch(1.0f);
    play(3, 0.7f);
    co_await engine::wait_seconds(1.5f);
    fire(0);
    while (body() && !body()->get_current_state_info(0).is_name("Reposo")) co_await engine::next_frame();
    // The stabilising ends one frame before the camera is unblocked below.
    if (cam* m = M()) m->estabilizar = false;
    co_await engine::next_frame();
    if (!self) co_return;
    if (cam* m = M()) {
        m->bloqueado = false;
        m->congelar = false;
        m->mirar = true;
        m->cinematica = false;
        m->lookMoreDown = false;
    }
    // There is no wait from here to the end, so this pointer holds for the whole handover.
    controlador* c = ctl();
    if (c && c->boton) {
        c->boton->forceToStand = false;
        c->boton->block = false;
    }
    if (PosicionarEstatico* s = Libreria ? Libreria->posicionar.get() : nullptr) s->mirar = false;
    if (c) {
        c->Reset();
        c->conRotacion = false;
    }
    MostrarBotones();
    ejecutandose = false;
    // Fired before the destroy, while this object and its event list are still there.
    fire(1);
    world().destroy(object());
}

// The failed grab: two hits 0.3 s apart, then the sound fades and the game over takes over. The
// buttons stay hidden and the object is kept, unlike after an escape.
Routine cinematica::Miss() {
    Ref<cinematica> self(this);
    auto M = [this]() -> cam* { return ctl() ? ctl()->camara.get() : nullptr; };
    auto mot = [this]() -> motor* { return ctl() ? ctl()->Motor.get() : nullptr; };
    play(2, 0.7f);
    engine::RenderSettings::set_fog(false);
    if (controlador* c = ctl(); c && c->animador) c->animador->set_integer("accion", 0);
    time_scale(1.0f);
    pitch(1.0f);
    if (cam* m = M()) {
        // Sends the camera to posBack while the view drops; 1 s later, just before the second hit,
        // it returns to the middle.
        if (m->posBack) start_routine(m->MoverCamara(m->posBack.get(), 0.3f));
        m->lookUp = false;
        m->lookMidle = false;
        m->lookDown = true;
        m->lookMoreDown = false;
    }
    co_await engine::wait_seconds(0.7f);
    if (blood) blood->set_active(true);
    if (motor* m = mot()) m->Damage2(60.0f);
    co_await engine::wait_seconds(0.3f);
    if (cam* m = M()) {
        m->lookMoreDown = false;
        m->lookMidle = true;
    }
    if (motor* m = mot()) m->Damage2(100.0f);
    co_await engine::wait_seconds(0.8f);
    // Lowers the listener's volume before the game-over check below.
    if (ListenerControl* l = Libreria ? Libreria->listener.get() : nullptr) {
        l->velocidad = 2.0f;
        l->SetVolume(0.0f);
    }
    if (blood) blood->set_active(false);
    // Everything below is for a dead player: if muerto is not set 0.8 s after the second hit, the
    // routine ends here.
    if (!(mot() && mot()->muerto)) co_return;
    if (ManageDead* md = Libreria ? Libreria->ControlDead.get() : nullptr) md->Check();
    // The revive gives the player back: its turn goes back to the player too.
    while (mot() && mot()->muerto) co_await engine::next_frame();
    if (!self) co_return;
    if (controlador* c = ctl()) c->conRotacion = false;
}

ENGINE_COMPONENT(cinematica, engine::Behaviour, [](auto& t) {
    // Escape and Miss are not bound, since Cine alone chooses between them. Starting Cine by name
    // skips the button hiding, the hand release and the alignment done in Interactuar1.
    t.field("Libreria", &cinematica::Libreria)
        .field("pos", &cinematica::pos)
        .field("doctor", &cinematica::doctor)
        .field("botones", &cinematica::botones)
        .field("eventos", &cinematica::eventos)
        .field("blood", &cinematica::blood)
        .field("ejecutandose", &cinematica::ejecutandose)
        .field("clip", &cinematica::clip)
        .field("sourcePitch", &cinematica::sourcePitch)
        .method("Reset", &cinematica::Reset)
        .method("OcultarBotones", &cinematica::OcultarBotones)
        .method("MostrarBotones", &cinematica::MostrarBotones)
        .routine("Interactuar1", &cinematica::Interactuar1)
        .routine("Cine", &cinematica::Cine);
});

}  // namespace game
