/*
 * Runs a hiding place from both sides: the player climbing in and out, and the Doctor searching it
 * or dragging him out. Interactuar leads through PickUp1 to Enter or Exit, chosen by the flag
 * enter, which is true while the place is free. The Doctor is tied to a place by controlRopero,
 * set when he sees the climb or when CheckHidePlace picks the place after a search. RoperoCheck
 * raises its events while he stands at that place, and the same flag decides whether he may drag
 * the player out or only look inside. ResetRopero returns a place to its free state when a climb
 * is cut short.
 */
#include "enemies/hiding.h"
#include "items/inventory.h"

#include "enemies/doctor.h"
#include "enemies/doctor_doors.h"
#include "enemies/enemy_sounds.h"
#include "enemies/game_over.h"
#include "items/candle.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/collider.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/sound_service.h"
#include "shell/volume_fades.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace vec = engine::vec;

namespace {
float now() { return engine::Time::time(); }
// Null goes in and null comes out, so callers can test the result in one condition.
cam* camera_of(controlador* c) { return c ? c->camara.get() : nullptr; }
PosicionarEstatico* service_of(const Ref<libreria>& l) { return l ? l->posicionar.get() : nullptr; }
float yaw_of(const Object& o) { return o.transform().euler_angles().y; }
}  // namespace

// ---- the hiding place

void hide::awake() {
    // Remembered so that NoWay can put the object back on its own layer.
    layerId = object().layer();
    enter = true;
    if (libreria* l = Libreria.get())
        if (Object* j = l->jugador.get()) control = Ref<controlador>(j->get_component<controlador>());
    anim.clear();
    for (std::size_t k = 0; k < 3; ++k) {
        // A missing path object still adds an empty entry, which keeps the indices of anim equal
        // to those of Path.
        Object* p = k < Path.size() ? Path[k].get() : nullptr;
        anim.emplace_back(p ? p->get_component<engine::Animator>() : nullptr);
    }
    botComando = Ref<botonRopero>(botExit ? botExit->get_component<botonRopero>() : nullptr);
    botonesBool.assign(botones.size(), false);
    // The original spot of marker 4, the point the Doctor is sent to check; ResetRopero and
    // HecharVistazo move the marker back here.
    if (Object* m = marker(4)) posRef = m->transform().position();
}

// An index past the end of the list gives null, so a place may be set up with fewer markers;
// animator, fire and fade treat short lists the same way.
Object* hide::marker(std::size_t k) const { return entry_or(pos, k, Ref<Object>()).get(); }
engine::Animator* hide::animator(std::size_t k) const { return entry_or(anim, k, Ref<engine::Animator>()).get(); }

void hide::play(std::size_t k, const char* state) const {
    if (engine::Animator* a = animator(k)) a->play(state, -1, 0.0f);
}

void hide::fire(std::size_t k) const {
    if (k < eventos.size()) eventos[k].invoke();
}

void hide::fade(std::size_t k, float speed, float volume) const {
    Object* o = entry_or(sound, k, Ref<Object>()).get();
    SetVolume* f = o ? o->get_component<SetVolume>() : nullptr;
    if (!f) return;
    f->velocidad = speed;
    f->SetVolumeTo(volume);
}

engine::Animator* hide::player_animator() const { return control ? control->animador.get() : nullptr; }

Doctor* hide::doctor() const {
    libreria* l = Libreria.get();
    Object* d = l ? l->Doctor.get() : nullptr;
    return d ? d->get_component<Doctor>() : nullptr;
}

void hide::OcultarBotones() {
    // The active states are recorded before the frame hides the buttons; afterwards they could no
    // longer be told apart.
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) botonesBool[k] = b->active_self();
    frame_.hide_buttons(botones);
}

void hide::MostrarBotones() { frame_.show_buttons(); }

void hide::Interactuar() { start_routine(PickUp1(), "PickUp1"); }

// Shared lead-in for both directions: hides the prompts, makes the player stand, frees his hand,
// walks him to the stand point and then starts Enter or Exit.
engine::Routine hide::PickUp1() {
    Ref<hide> self(this);
    controlador* c = control.get();
    if (!c) co_return;
    Ref<controlador> ctl(c);
    show(icon, false);
    OcultarBotones();
    if (engine::Animator* a = player_animator()) a->set_bool("forceIdle", true);
    InteractionFrame::make_stand(*c);
    // A lit candle is put away through the inventory, while any other use of the hand is ended
    // through the buttons. usabaMano records this for the short extra pause before the climb.
    if (c->manoDerechaEnUso) {
        libreria* l = Libreria.get();
        VelaInventarioUpdate* v = l ? l->velaInventario.get() : nullptr;
        if (c->velaOn && v) {
            v->soplar = false;
            v->handleVelaBoton();
        } else if (GuiBotones* b = c->boton.get()) {
            b->LiberarMano();
        }
        usabaMano = true;
    }
    Ref<PosicionarEstatico> service(service_of(Libreria));
    // Copied once, so that the stand point, the waiting and the final choice agree even if enter
    // changes during the walk.
    const bool libre = enter;
    // Switched off only for climbing in; Exit or ResetRopero turns it back on.
    if (libre) show(colider, false);
    Object* m = marker(libre ? 0 : 1);
    if (m) {
        co_await InteractionFrame::approach(service, Ref<Object>(m), libre ? 0.5f : 0.2f,
                                            Vec3(libre ? 20.0f : 10.0f, yaw_of(*m), 0.0f), 0.5f);
    } else {
        engine::log::error("hide \"{}\": no stand point {}", name(), libre ? 0 : 1);
    }
    if (!self || !ctl) co_return;
    co_await InteractionFrame::wait_hand_free(ctl);
    if (!self || !ctl) co_return;
    if (libre) {
        // The climb in starts from the rest state, so this waits until the body has actually
        // reached it.
        while (self && ctl && !(player_animator() && player_animator()->get_current_state_info(0).is_name(Reposo)))
            co_await engine::next_frame();
        if (!self) co_return;
    }
    if (usabaMano) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
        usabaMano = false;
    }
    // Started by name, which lets GetOutPlayer stop Enter by that same name.
    if (libre)
        start_routine("Enter");
    else
        start_routine("Exit");
}

// Plays the climb in, then stays alive for as long as the player is inside, waiting for the exit
// button. It ends by starting Exit, unless GetOutPlayer or ResetRopero stops it first.
engine::Routine hide::Enter() {
    Ref<hide> self(this);
    libreria* l = Libreria.get();
    // If the Doctor sees the player at this moment, he is tied to this place and given marker 4 to
    // check. Unseen, the player leaves him with no link from here.
    if (PosicionarRotar* p = l ? l->PosicionarEnemigo.get() : nullptr)
        if (Object* t = p->target.get())
            if (Doctor* d = t->get_component<Doctor>(); d && d->canSeeTarget()) {
                d->controlRopero = Ref<hide>(this);
                d->DebeBuscar(marker(4));
            }
    co_await engine::next_frame();
    if (!self) co_return;
    controlador* c = control.get();
    PosicionarEstatico* s = service_of(Libreria);
    // From here the place counts as occupied: RoperoInteractuarGetOutPlayer becomes possible and
    // RoperoInteractuarHecharVistazo is refused.
    enter = false;
    if (s) s->seguir = false;
    play(0, "enter");
    play(2, "enter");
    if (engine::Animator* a = player_animator()) a->set_integer("accion", 1);
    // Runs as a routine of this place and not of the positioning service, so stop_all_routines in
    // ResetRopero ends the walk too.
    if (s) start_routine(s->SeguirCaminoXZ(entry_or(Path, 0, Ref<Object>()), 2.0f));
    if (cam* k = camera_of(c)) k->HandleMoverCamara(k->posBack.get(), 0.4f);
    fire(0);
    // The events follow the animation by time: slot 0 at the start, slot 2 at 0.3 s, slot 3 at 0.3
    // + 1.7 = 2.0 s, and the climb settles at 2.4 s.
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    fire(2);
    co_await engine::wait_seconds(1.7f);
    if (!self) co_return;
    fire(3);
    co_await engine::wait_seconds(0.4f);
    if (!self) co_return;
    if ((s = service_of(Libreria))) {
        s->seguir = false;
        s->mirar = false;
    }
    c = control.get();
    if (cam* k = camera_of(c)) {
        k->forceToLook = true;
        k->start_routine(k->PutIntoLimit(engine::Vec2(15.0f, 45.0f), engine::Vec2(20.0f, 20.0f)), "PutIntoLimit");
    }
    if (!SinSalida) show(botExit, true);
    // Set only once the climb has finished, so the player does not count as hidden while still on
    // the way in.
    if (c) c->escondido = true;
    SoundOn(true);
    while (self && !(botComando && botComando->accion)) {
        // Repeated each frame so that a NoWay call made while the player is inside shows or hides
        // the exit button at once.
        show(botExit, !SinSalida);
        co_await engine::next_frame();
    }
    if (!self) co_return;
    SoundOn(false);
    // The press is used up here; left set, it would end the next stay as soon as it began.
    if (botonRopero* b = botComando.get()) b->accion = false;
    show(botExit, false);
    start_routine("Exit");
}

// Plays the climb out and undoes what Enter and PickUp1 changed. Slot 1 fires at the start, slot 2
// at 0.5 s and slot 4 at 0.5 + 0.5 + 0.4 = 1.4 s, after which control comes back over the next
// frames.
engine::Routine hide::Exit() {
    Ref<hide> self(this);
    controlador* c = control.get();
    PosicionarEstatico* s = service_of(Libreria);
    // Both flags change before the animation starts, so a new drag-out is already refused while
    // the player climbs out.
    if (c) c->escondido = false;
    enter = true;
    if (cam* k = camera_of(c)) {
        // Body rotation and forced footsteps last only for the climb out; both are switched off
        // again near the end, and by ResetRopero if the climb is cut short.
        k->rotarCuerpo = true;
        k->forceToLook = false;
    }
    if (c && c->pasos) c->pasos->forzarPasos = true;
    play(1, "exit");
    play(2, "exit");
    if (engine::Animator* a = player_animator()) a->set_integer("accion", 2);
    if (s) start_routine(s->SeguirCaminoXZ(entry_or(Path, 1, Ref<Object>()), 2.0f));
    fire(1);
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    fire(2);
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    c = control.get();
    if (cam* k = camera_of(c)) k->HandleMoverCamara(k->posCamara1.get(), 0.3f);
    co_await engine::wait_seconds(0.4f);
    if (!self) co_return;
    fire(4);
    c = control.get();
    if (cam* k = camera_of(c)) k->SendAngleLimit(45.0f, 75.0f);
    if (c && c->boton) c->boton->forceToStand = false;
    co_await engine::next_frame();
    if (!self) co_return;
    if ((s = service_of(Libreria))) {
        s->seguir = false;
        s->mirar = false;
    }
    if ((c = control.get())) c->escondido = false;
    co_await engine::next_frame();
    if (!self) co_return;
    MostrarBotones();
    c = control.get();
    if (c && c->pasos) c->pasos->forzarPasos = false;
    if (cam* k = camera_of(c)) k->rotarCuerpo = false;
    // The leaving pose ends here: left at 2, the body never returns to its rest state, and the
    // next climb in (or anything else that waits for the rest state) would wait for ever.
    if (engine::Animator* a = player_animator()) a->set_integer("accion", 0);
    // The collider and the icon return last, so the place is not offered again before the player
    // has control.
    if (c) c->Reset();
    show(colider, true);
    show(icon, true);
}

// Without a Doctor the watching routine is not started. Switching off needs no Doctor and may be
// repeated, as ResetRopero does after an ordinary exit.
void hide::SoundOn(bool b) {
    if (b) {
        if (doctor()) start_routine("SoundControl");
        return;
    }
    // Stopped before the fades, otherwise its next pass could raise the second sound again.
    stop_routine("SoundControl");
    fade(0, 3.0f, 0.0f);
    fade(1, 2.5f, 0.0f);
}

// Keeps the first sound up for the whole stay and raises the second while the Doctor is near and
// on the right side, checking ten times a second.
engine::Routine hide::SoundControl() {
    Ref<hide> self(this);
    fade(0, 2.0f, 0.7f);
    // Holds the previous result, so a fade is sent only when the state changes and not on every
    // pass.
    bool cerca = false;
    while (self) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
        Doctor* d = doctor();
        libreria* l = Libreria.get();
        Object* j = l ? l->jugador.get() : nullptr;
        if (!d || !j) continue;
        const Vec3 to = d->transform().position() - j->transform().position();
        const float b = d->angulo(*j, d->object());
        // Squared lengths spare a square root: with closeDistanceScare at 4, a Doctor 3 away gives
        // 9 < 16. The bearing must also lie in the half circle around 0, so 300 passes and 120
        // does not.
        const bool ahora = vec::sqr_magnitude(to) < closeDistanceScare * closeDistanceScare && (b < 90.0f || b > 270.0f);
        if (ahora && !cerca) fade(1, 2.0f, 0.7f);
        if (!ahora && cerca) fade(1, 1.5f, 0.0f);
        cerca = ahora;
    }
}

// Can be called at any point of a climb; both endings of GetOutPlayer use it. It leaves the
// player's position and the accion value of his animator alone, so the caller has to restore
// those.
void hide::ResetRopero() {
    // A climb cut short by a death or a revive must not finish later and hide a player standing
    // elsewhere: the place's own routines end with the reset (the walk along its path among them).
    stop_all_routines();
    SoundOn(false);
    enter = true;
    controlador* c = control.get();
    if (c) c->escondido = false;
    if (cam* k = camera_of(c)) k->forceToLook = false;
    if (botonRopero* b = botComando.get()) b->accion = false;
    if (c && c->pasos) c->pasos->forzarPasos = false;
    if (cam* k = camera_of(c)) k->rotarCuerpo = false;
    show(botExit, false);
    MostrarBotones();
    show(colider, true);
    show(icon, true);
    if (Object* m = marker(4)) m->transform().set_position(posRef);
}

// On layer 0 the place falls outside the layer 15 mask used by Buscar, so its own collider no
// longer offers it to the Doctor. SinSalida also keeps the exit button hidden in the loop of
// Enter.
void hide::NoWay(bool b) {
    SinSalida = b;
    object().set_layer(b ? 0 : layerId);
}

// ---- the inspection trigger

void RoperoCheck::on_trigger_enter(engine::Collider& other) {
    if (!other.compare_tag(tagId)) return;
    // One watching routine at a time, even if several colliders with the tag enter. Slot 1 still
    // fires for each of them.
    if (running_count("Evento") == 0) start_routine(Evento(Ref<Object>(other.object())), "Evento");
    if (evento.size() >= 2) evento[1].invoke();
}

void RoperoCheck::on_trigger_exit(engine::Collider& other) {
    if (!other.compare_tag(tagId)) return;
    // The first tagged collider to leave ends the watch, whatever else is still inside.
    stop_routine("Evento");
    ejecutando = false;
    if (evento.size() >= 3) evento[2].invoke();
}

// Fires slot 0 on every frame in which the visitor is a Doctor tied to this very place, so
// whatever is wired there must bear repeated calls. The two RoperoInteractuar methods do so by
// returning while haciendo is set. A visitor without a Doctor only keeps the loop idle.
engine::Routine RoperoCheck::Evento(Ref<Object> quien) {
    Ref<RoperoCheck> self(this);
    ejecutando = true;
    Ref<Doctor> d(quien ? quien->get_component<Doctor>() : nullptr);
    while (self) {
        if (d && Ropero && d->controlRopero.get() == Ropero.get() && !evento.empty()) evento[0].invoke();
        co_await engine::next_frame();
    }
}

// ---- choosing a place after a search

void CheckHidePlace::awake() { controlDoc = Ref<Doctor>(get_component<Doctor>()); }

// The upper bound is exclusive, so difficulty 1 succeeds for 0, 1 and 2 out of 0 to 10, about 27%,
// and any higher difficulty for 3 values out of 5, or 60%. Difficulty 0 never searches.
bool CheckHidePlace::roll(int dificultad) {
    if (dificultad == 0) return false;
    if (dificultad == 1) return engine::Random::range(0, 11) < 3;
    return engine::Random::range(0, 5) < 3;
}

// Adds every visible hiding place within rango to ListaControlRopero and tells whether the list
// has entries. It does not empty the list first; ShouldSearch clears it after each attempt.
bool CheckHidePlace::Buscar() {
    const Vec3 centre = transform().transform_point(centroEsfera);
    const Vec3 from = transform().position();
    const engine::LayerMask obstacles(engine::LayerMask::of(11).bits | engine::LayerMask::of(13).bits);
    for (engine::Collider* c : engine::Physics::overlap_sphere(centre, rango, engine::LayerMask::of(15))) {
        Object& o = c->object();
        if (o.name() != "ropero") continue;
        hide* h = o.get_component<hide>();
        if (!h) {
            engine::log::error("CheckHidePlace: \"{}\" is named as a hiding place but has no hide; skipped", o.name());
            continue;
        }
        // An obstacle on layer 11 or 13 between the Doctor and the place rules it out, so he does
        // not pick a place behind a wall.
        if (engine::Physics::linecast(from, o.transform().position(), obstacles)) continue;
        ListaControlRopero.emplace_back(h);  // each collider of a place adds it
    }
    return !ListaControlRopero.empty();
}

// Decides whether the Doctor, having lost the player, checks a hiding place. It does nothing while
// he already has one, sees the player, is searching for him, or the delay is still running.
void CheckHidePlace::ShouldSearch() {
    Doctor* d = controlDoc.get();
    if (!d || d->controlRopero) return;
    if (timeDelay > now() || d->canSeeTarget() || d->buscandoAlJugador) return;
    // The roll comes first, so the physics query is skipped when chance has already decided
    // against a search.
    if (roll(Doctor::difficulty()) && Buscar()) {
        const auto n = static_cast<int>(ListaControlRopero.size());
        // Repeated entries raise the odds: with the list A, A, B, place A is chosen two times out
        // of three.
        hide* h = ListaControlRopero[static_cast<std::size_t>(engine::Random::range(0, n))].get();
        ListaControlRopero.clear();
        if (h) {
            // The three values belong together: which place, which point to walk to, and the order
            // to go. The failed case below clears all three.
            d->controlRopero = Ref<hide>(h);
            d->posRevisar = Ref<Object>(h->marker(4));
            d->revisar = true;
            // Holds off another choice even if this place is released early: picked at time 10,
            // the next attempt can come at 11.5.
            timeDelay = now() + 1.5f;
            return;
        }
    }
    ListaControlRopero.clear();
    // No delay after a failed attempt, so the very next call may roll again.
    timeDelay = 0.0f;
    d->controlRopero.reset();
    d->posRevisar.reset();
    d->revisar = false;
}

// ---- the Doctor's actions at a hiding place

void Doctor::DebeBuscar(Object* point) {
    // Sight is tested here as well, so a call made when the Doctor cannot see the player leaves
    // his orders unchanged.
    if (!canSeeTarget()) return;
    revisar = true;
    posRevisar = Ref<Object>(point);
}

// Needs an occupied place, whereas RoperoInteractuarHecharVistazo needs a free one and a player
// out of sight, so the two can never both start for the same state. haciendo keeps a second action
// from starting over a running one.
void Doctor::RoperoInteractuarGetOutPlayer() {
    hide* h = controlRopero.get();
    if (haciendo || !h || h->enter) return;
    start_routine(GetOutPlayer(), "GetOutPlayer");
}

void Doctor::RoperoInteractuarHecharVistazo() {
    hide* h = controlRopero.get();
    if (haciendo || !h || canSeeTarget() || !h->enter) return;
    start_routine(HecharVistazo(), "HecharVistazo");
}

// Drags the player out: waits until he is fully hidden, lines the Doctor up, plays the joint scene
// and applies the damage. It then either hands over to the game over or gives control back.
engine::Routine Doctor::GetOutPlayer() {
    Ref<Doctor> self(this);
    // A separate reference, because controlRopero can be reset or replaced while this routine
    // waits.
    Ref<hide> lugar = controlRopero;
    if (!lugar) co_return;
    show(arma, false);
    look_at(player_camera(), 1.7f);
    if (Object* b = lugar->botExit.get()) b->set_active(false);
    auto* capsula = get_component<engine::CapsuleCollider>();
    // As a trigger the capsule no longer blocks bodies while the Doctor stands right at the place;
    // both endings make it solid again.
    if (capsula) capsula->set_is_trigger(true);
    stop_routine("Destino");
    haciendo = true;
    agent_stopped(true);
    Moverse(Vec3(0.0f));
    while (self && !player_hidden()) co_await engine::next_frame();
    if (!self || !lugar) co_return;
    // Enter has finished the climb by now and is only waiting for the exit button. Left running,
    // it could start Exit in the middle of the drag-out.
    lugar->stop_routine("Enter");
    // Climbing in may have shown the exit button after the first step hid it.
    if (Object* b = lugar->botExit.get()) b->set_active(false);
    Object* m2 = lugar->marker(2);
    if (m2) m2->transform().set_position(pointNav(*m2));
    co_await align(Ref<Object>(m2), 5.0f, 2.2f, {});
    if (!self) co_return;
    // Walking ends only near the marker, so position and yaw are set exactly for the joint
    // animation; the other two angles stay as they were.
    if (m2) {
        engine::Transform& t = transform();
        const Vec3 e = t.euler_angles();
        t.set_position(m2->transform().position());
        t.set_euler_angles(Vec3(e.x, yaw_of(*m2), e.z));
    }
    co_await wait_idle_or_walk({});
    if (!self || !lugar) co_return;
    controlador* c = control.get();
    libreria* l = Libreria.get();
    PosicionarEstatico* s = service_of(Libreria);
    // Takes the camera for the scene. The surviving ending below clears bloqueado, cinematica and
    // estabilizar again; after a lethal one, Revivir1 of ManageDead does it.
    if (cam* k = camera_of(c)) {
        k->forceToLook = false;
        k->reset4 = false;
        k->bloqueado = true;
        k->lookDown = k->lookMoreDown = k->lookUp = false;
        k->speedEstabilizar = 1.5f;
        k->lookMidle = true;
        k->estabilizar = true;
        k->cinematica = true;
    }
    if (s) s->mirar = false;
    lugar->SoundOn(false);
    // Doctor, player and furniture start their animations in the same step, which keeps the three
    // in time with each other.
    if (anim) anim->set_integer("accion", 5);
    if (c && c->animador) c->animador->set_integer("accion", 13);
    if (Object* p2 = entry_or(lugar->Path, 2, Ref<Object>()).get())
        if (auto* a = p2->get_component<engine::Animator>()) a->play("find", -1, 0.0f);
    co_await engine::wait_seconds(0.2f);
    if (!self) co_return;
    if (SonidoEnemigo* se = l ? l->sonidoEnemigo.get() : nullptr)
        if (Object* camara = player_camera()) se->OneAudioClickAtPoint(se->OutPlayerHide, 0.7f, camara->transform(), 10.0f, 20.0f);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    if (ChaseSound* cs = sound.get()) {
        cs->velocidad = 1.0f;
        cs->StartSound(0.65f);
    }
    co_await engine::wait_seconds(1.0f);
    if (!self) co_return;
    c = control.get();
    if (cam* k = camera_of(c)) k->HandleMoverCamara(k->posMiddleBack.get(), 0.4f);
    if (anim) anim->set_integer("accion", 50);
    if (c && c->animador) c->animador->set_integer("accion", 0);
    co_await engine::wait_seconds(0.4f);
    if (!self) co_return;
    c = control.get();
    // The hit lands 0.2 + 0.3 + 1.0 + 0.4 = 1.9 s into the scene, and muerto is read straight
    // after it to choose the ending.
    if (c && c->Motor) c->Motor->Damage2(40.0f);
    if (c && c->Motor && c->Motor->muerto) {
        // The drag-out was lethal: the game over takes the player from here.
        controlRopero.reset();
        posRevisar.reset();
        if (capsula) capsula->set_is_trigger(false);
        // Comes before Check because it brings the place's buttons back; Check then hides those
        // that are also on its own list.
        if (lugar) lugar->ResetRopero();
        if (ManageDead* d = l ? l->ControlDead.get() : nullptr) d->Check();
        co_return;
    }
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    c = control.get();
    if (cam* k = camera_of(c)) {
        k->SendAngleLimit(45.0f, 75.0f);
        k->estabilizar = false;
    }
    co_await engine::next_frame();
    if (!self) co_return;
    c = control.get();
    if (cam* k = camera_of(c)) {
        k->bloqueado = false;
        k->congelar = false;
        k->mirar = true;
        k->cinematica = false;
        k->lookMoreDown = false;
    }
    if (c && c->boton) {
        c->boton->forceToStand = false;
        c->boton->block = false;
    }
    if ((s = service_of(Libreria))) s->mirar = false;
    if (cam* k = camera_of(c)) k->HandleMoverCamara(k->posCamara1.get(), 0.3f);
    if (capsula) capsula->set_is_trigger(false);
    // The place is freed before the player's Reset, so he gets control back with no climb still
    // running.
    if (lugar) lugar->ResetRopero();
    if (c) c->Reset();
    show(arma, true);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    if (anim) anim->set_integer("accion", 0);
    // Released only at the end: while it is set, ShouldSearch will not pick another place during
    // the scene.
    controlRopero.reset();
    posRevisar.reset();
    ResetAfterDoor();
}

// Looks into a free place and finds nobody. After lining up, the opening sound plays at 0.5 s, the
// closing one at 0.5 + 1.5 + 0.3 = 2.3 s, and the Doctor is released at 3.4 s.
engine::Routine Doctor::HecharVistazo() {
    Ref<Doctor> self(this);
    Ref<hide> lugar = controlRopero;
    if (!lugar) co_return;
    stop_routine("Destino");
    haciendo = true;
    agent_stopped(true);
    Moverse(Vec3(0.0f));
    Object* m3 = lugar->marker(3);
    if (m3) m3->transform().set_position(pointNav(*m3));
    co_await align(Ref<Object>(m3), 2.5f, 2.0f, {});
    if (!self) co_return;
    co_await wait_idle_or_walk({});
    if (!self || !lugar) co_return;
    if (anim) anim->set_integer("accion", 4);
    if (Object* p2 = entry_or(lugar->Path, 2, Ref<Object>()).get())
        if (auto* a = p2->get_component<engine::Animator>()) a->play("search", -1, 0.0f);
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    libreria* l = Libreria.get();
    // Captures l by reference, so the second call uses the value read again after the waits.
    auto ropero_sound = [&](bool abrir) {
        SonidoEnemigo* se = l ? l->sonidoEnemigo.get() : nullptr;
        soundGame* g = l ? l->sonidoGame.get() : nullptr;
        if (!se || !g) return;
        const EnemyClips& set = abrir ? se->RoperoOpen : se->RoperoClose;
        // An empty set has no valid index to draw, so the sound is left out.
        if (set.empty()) return;
        g->PlayClickAtPoint(set[static_cast<std::size_t>(engine::Random::range(0, static_cast<int>(set.size())))],
                            transform(), 0.4f, 1.0f, 7.0f);
    };
    ropero_sound(true);
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    if (anim) anim->set_integer("accion", 50);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    l = Libreria.get();
    ropero_sound(false);
    co_await engine::wait_seconds(1.1f);
    if (!self) co_return;
    // posRevisar refers to marker 4 itself and not to a copy of its position, so the marker is put
    // back on its saved spot before the link is dropped.
    if (lugar)
        if (Object* m4 = lugar->marker(4)) m4->transform().set_position(lugar->posRef);
    if (anim) anim->set_integer("accion", 0);
    posRevisar.reset();
    controlRopero.reset();
    ResetAfterDoor();
}

// ---- registration

ENGINE_COMPONENT(hide, engine::Behaviour, [](auto& t) {
    // Enter, Exit and SoundControl are started or stopped by these registered names, so a rename
    // must also reach the strings used above.
    t.field("colider", &hide::colider)
        .field("icon", &hide::icon)
        .field("botExit", &hide::botExit)
        .field("Libreria", &hide::Libreria)
        .field("pos", &hide::pos)
        .field("Path", &hide::Path)
        .field("eventos", &hide::eventos)
        .field("usabaMano", &hide::usabaMano)
        .field("enter", &hide::enter)
        .field("Reposo", &hide::Reposo)
        .field("botones", &hide::botones)
        .field("SinSalida", &hide::SinSalida)
        .field("sound", &hide::sound)
        .field("closeDistanceScare", &hide::closeDistanceScare)
        .method("Interactuar", &hide::Interactuar)
        .method("ResetRopero", &hide::ResetRopero)
        .method("NoWay", &hide::NoWay)
        .method("SoundOn", &hide::SoundOn)
        .method("MostrarBotones", &hide::MostrarBotones)
        .method("OcultarBotones", &hide::OcultarBotones)
        .routine("Enter", &hide::Enter)
        .routine("Exit", &hide::Exit)
        .routine("SoundControl", &hide::SoundControl)
        .routine("PickUp1", &hide::PickUp1);
});
ENGINE_COMPONENT(botonRopero, engine::Behaviour, [](auto& t) {
    // accion is the flag that the loop in Enter waits for and clears.
    t.field("accion", &botonRopero::accion).method("BotonDown", &botonRopero::BotonDown);
});
ENGINE_COMPONENT(RoperoCheck, engine::Behaviour, [](auto& t) {
    t.field("Ropero", &RoperoCheck::Ropero)
        .field("tagId", &RoperoCheck::tagId)
        .field("ejecutando", &RoperoCheck::ejecutando)
        .field("evento", &RoperoCheck::evento);
});
ENGINE_COMPONENT(CheckHidePlace, engine::Behaviour, [](auto& t) {
    t.field("rango", &CheckHidePlace::rango)
        .field("centroEsfera", &CheckHidePlace::centroEsfera)
        .field("timeDelay", &CheckHidePlace::timeDelay)
        .method("ShouldSearch", &CheckHidePlace::ShouldSearch);
});

}  // namespace game
