/*
 * Runs the scripted scenes in which the player is caught. Kill::Killer starts killer1, which waits
 * for the player's current action, hides the buttons, moves the player to a marker and starts one
 * of three fatality routines. Each of these calls begin_fatality, steps camera flags and blood by
 * timed waits, and finishes in end_fatality, which damages the player and calls ManageDead's
 * Check. Catch follows a shorter path: Interactuar, Interactuar1, then Accion. The routines hold a
 * Ref to their own component and leave when it is gone after a wait.
 */
#include "enemies/fatality.h"

#include "ads/hints.h"
#include "enemies/enemy_sounds.h"
#include "enemies/game_over.h"
#include "engine/core/log.h"
#include "engine/core/mathf.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "engine/render/environment.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"
#include "items/candle.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/event_lists.h"
#include "shell/sound_service.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;
namespace vec = engine::vec;

namespace {
cam* camera_of(controlador* c) { return c ? c->camara.get() : nullptr; }
float yaw_of(const Object& o) { return o.transform().euler_angles().y; }
// Frees the right hand as every scripted action does; true when it was in use.
bool free_hand(controlador* c, libreria* l) {
    // The result reports that the hand was in use, not that it was freed: it is true even if
    // neither the candle nor the buttons object is there.
    if (!c || !c->manoDerechaEnUso) return false;
    VelaInventarioUpdate* vela = l ? l->velaInventario.get() : nullptr;
    if (c->velaOn && vela) {
        // Cleared before the button handler runs, so that the handler sees it false.
        vela->soplar = false;
        vela->handleVelaBoton();
    } else if (GuiBotones* b = c->boton.get()) {
        b->LiberarMano();
    }
    return true;
}
void stand_up(controlador* c) {
    // Copies the crouch flag, so a player who is already standing gets no request to stand.
    if (GuiBotones* b = c ? c->boton.get() : nullptr) b->forceToStand = b->crouch;
}
// A missing animator counts as at rest, so the wait in killer1 is not held up by it.
bool in_reposo(engine::Animator* a) { return !a || a->get_current_state_info(0).is_name("Reposo"); }
}  // namespace

// ---- Kill

void Kill::awake() {
    // Kept in step with `botones`: entry k holds whether button k was active when last recorded.
    botonesBool.assign(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) botonesBool[k] = b->active_self();
    // `animDoc` and `control` are replaced only when the doctor or the player is set; otherwise
    // they keep what they held.
    if (Object* d = doctor.get()) animDoc = Ref<engine::Animator>(d->get_component<engine::Animator>());
    if (libreria* l = Libreria.get())
        if (Object* j = l->jugador.get()) control = Ref<controlador>(j->get_component<controlador>());
}

void Kill::Killer() {
    ++fatalidades;
    start_routine("killer1");
    // Fires at the call itself, without waiting for the player to be moved into place.
    if (!eventos.empty()) eventos[0].invoke();
}

Object* Kill::player() const {
    libreria* l = Libreria.get();
    return l ? l->jugador.get() : nullptr;
}

float Kill::angle(const Object& origen) const {
    const Vec3 d = origen.transform().inverse_transform_direction(transform().position() - origen.transform().position());
    // The direction is not normalized, because atan2 depends only on the ratio of x to z. Straight
    // ahead of `origen` is 0 and its left side, -90, becomes 270.
    float a = std::atan2(d.x, d.z) * engine::mathf::rad2deg;
    if (a < 0.0f) a += 360.0f;
    if (a >= 360.0f) a -= 360.0f;
    return a;
}

bool Kill::caminoLibre(const Object& desde, const Object& hasta) const {
    // Free means that the line between the two objects hits nothing on `layer`; triggers do not
    // block it.
    return !engine::Physics::linecast(desde.transform().position(), hasta.transform().position(), layer,
                                      engine::QueryTriggers::ignore);
}

int Kill::choose(float bearing, bool libre) {
    // The result is a number from 1 to 3. In the front half the free path decides: a bearing of
    // 300 gives 2 if free and 1 if not. From 90 to 270, both included, it is 3 whatever `libre`
    // says.
    if (bearing < 90.0f || bearing > 270.0f) return libre ? 2 : 1;
    return 3;
}

void Kill::OcultarBotones() {
    botonesBool.resize(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) {
            // The state is recorded before hiding. A second call without MostrarBotones in between
            // would record the buttons as hidden and lose their earlier state.
            botonesBool[k] = b->active_self();
            b->set_active(false);
        }
}

void Kill::MostrarBotones() {
    // Only buttons that were active before come back; the double bound covers lists of different
    // length.
    for (std::size_t k = 0; k < botones.size() && k < botonesBool.size(); ++k)
        if (Object* b = botones[k].get()) b->set_active(botonesBool[k]);
}

// Prepares the player and picks the fatality. The order matters: the player's own action ends
// first, then the hand is freed and crouching ended, then the player is aligned, and only when
// both bodies are at rest does the chosen routine start.
engine::Routine Kill::killer1() {
    Ref<Kill> self(this);
    while (self && control && (control->haciendo || control->haciendo1)) co_await engine::next_frame();
    if (!self) co_return;
    controlador* c = control.get();
    libreria* l = Libreria.get();
    // Stops the turn that locomotion may have left in the doctor's animator.
    if (animDoc) animDoc->set_float("angulo", 0.0f);
    if (MisionManage* m = l ? l->misiones.get() : nullptr) m->Reset();
    OcultarBotones();
    // Remembered because a freed hand needs the short extra wait after the alignment.
    const bool mano = free_hand(c, l);
    stand_up(c);

    Object* jugador = player();
    // Without a player the bearing counts as 0, which leads to fatality 1 or 2.
    const float bearing = jugador ? angle(*jugador) : 0.0f;
    bool libre = false;
    if (bearing < 90.0f || bearing > 270.0f) {
        Object* a = CaminoPos.size() > 0 ? CaminoPos[0].get() : nullptr;
        Object* b = CaminoPos.size() > 1 ? CaminoPos[1].get() : nullptr;
        // The path is free only if both of its markers exist; a missing one leads to fatality 1.
        libre = a && b && caminoLibre(*a, *b);
    } else {
        engine::log::debug("Fatality");
    }
    elegida = choose(bearing, libre);
    // `elegida` counts from 1 and `pos` from 0. A short list gives no marker, and the positioning
    // is then skipped.
    Object* marca = pos.size() >= static_cast<std::size_t>(elegida) ? pos[elegida - 1].get() : nullptr;
    PosicionarEstatico* s = l ? l->posicionar.get() : nullptr;
    if (s && marca) {
        // Only the marker's yaw is passed on, so a tilted marker does not tilt the player.
        s->Parametros(marca, 0.2f, Vec3(0.0f, yaw_of(*marca), 0.0f), 0.4f);
        s->AjustarPosicionCompleta(true, true);
        // `listo` alone does not end the wait: the player's yaw must also be within 0.05 degrees
        // of the marker's. A missing player counts as aligned, so the loop can end.
        auto aligned = [&] {
            Object* j = player();
            return !j || std::fabs(engine::mathf::delta_angle(yaw_of(*j), yaw_of(*marca))) <= 0.05f;
        };
        while (self && marca && !(s->listo && aligned())) co_await engine::next_frame();
        if (!self) co_return;
    }
    if (mano) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
    }
    // Both bodies at rest before the death starts; a body held up elsewhere (an animator missing
    // its rest state) does not hold the death off for good.
    const float limite = engine::Time::time() + reposo_timeout;
    while (self && !(in_reposo(animDoc.get()) && in_reposo(control ? control->animador.get() : nullptr))) {
        if (engine::Time::time() >= limite) {
            engine::log::warn("Kill: the Doctor or the player is not at rest; the fatality starts anyway");
            break;
        }
        co_await engine::next_frame();
    }
    if (!self) co_return;
    // The fatality runs as a routine of its own, and killer1 ends here.
    start_routine(elegida == 1 ? "Fatality1" : elegida == 2 ? "Fatality2" : "Fatality3");
}

// Shared opening of the three fatalities. Of the four look flags exactly one is left set, lookDown
// or lookMidle, and the routines later move that single flag along.
void Kill::begin_fatality(bool look_down) {
    // Runs beside the fatality and fades the foot placement out while the animation plays.
    start_routine("GroundIK");
    libreria* l = Libreria.get();
    if (PosicionarEstatico* s = l ? l->posicionar.get() : nullptr) s->mirar = false;
    if (cam* k = camera_of(control.get())) {
        k->reset4 = false;
        k->bloqueado = true;
        k->lookMoreDown = k->lookUp = false;
        k->speedEstabilizar = 1.5f;
        k->estabilizar = true;
        k->cinematica = true;
        k->lookMidle = !look_down;
        k->lookDown = look_down;
    }
    // Must come before the fog is switched off, or the scene's own setting could no longer be
    // read.
    if (ManageDead* d = l ? l->ControlDead.get() : nullptr) d->remember_fog();
    engine::RenderSettings::set_fog(false);
}

// Shared ending: turns the listener down, puts both animator integers back to 0, deals the damage
// and, 0.3 s later, hands over to ManageDead.
engine::Routine Kill::end_fatality() {
    Ref<Kill> self(this);
    libreria* l = Libreria.get();
    if (ListenerControl* lc = l ? l->listener.get() : nullptr) {
        lc->velocidad = 2.0f;
        lc->SetVolume(0.0f);
    }
    if (animDoc) animDoc->set_integer("fatality", 0);
    if (control && control->animador) control->animador->set_integer("accion", 0);
    if (control && control->Motor) control->Motor->Damage2(100.0f);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    // Fetched again because the pointer from before the wait may no longer be valid.
    l = Libreria.get();
    if (ManageDead* d = l ? l->ControlDead.get() : nullptr) d->Check();
}

void Kill::play_sound(std::size_t k) {
    libreria* l = Libreria.get();
    SonidoEnemigo* se = l ? l->sonidoEnemigo.get() : nullptr;
    // Without a doctor the sound comes from this component's own object. An index beyond the list
    // plays nothing.
    Object* d = doctor ? doctor.get() : &object();
    if (se && k < soundFatality.size()) se->OneAudioClickAtPoint(soundFatality[k], 0.7f, d->transform(), 20.0f, 30.0f);
}

void Kill::blood_at(std::size_t k) {
    Object* b = blood.get();
    Object* m = k < bloodPos.size() ? bloodPos[k].get() : nullptr;
    if (!b || !m) return;
    // One blood object serves all three fatalities. It is placed before being shown, so it does
    // not appear at its former spot.
    b->transform().set_position(m->transform().position());
    b->transform().set_rotation(m->transform().rotation());
    b->set_active(true);
}

// Timeline from the start: blood at 0.8 s, camera further down at 1.1, up at 2.4, down at 4.1,
// level at 4.6, and the ending at 7.8. A changed wait shifts everything after it against the
// animation and the sound.
engine::Routine Kill::Fatality1() {
    Ref<Kill> self(this);
    begin_fatality(false);
    if (animDoc) animDoc->set_integer("fatality", 1);
    if (control && control->animador) control->animador->set_integer("accion", 10);
    play_sound(0);
    cam* k = camera_of(control.get());
    if (k) k->HandleMoverCamara(k->posBack.get(), 0.3f);
    co_await engine::wait_seconds(0.8f);
    if (!self) co_return;
    blood_at(0);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    // The camera is looked up again after each wait, as it may have gone. The old flag is cleared
    // as the new one is set, so two never apply together.
    if ((k = camera_of(control.get()))) k->lookMidle = false, k->lookMoreDown = true;
    co_await engine::wait_seconds(1.3f);
    if (!self) co_return;
    if ((k = camera_of(control.get()))) k->lookMoreDown = false, k->lookUp = true;
    co_await engine::wait_seconds(1.7f);
    if (!self) co_return;
    if ((k = camera_of(control.get()))) k->lookUp = false, k->lookDown = true;
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    if ((k = camera_of(control.get()))) k->lookDown = false, k->lookMidle = true;
    co_await engine::wait_seconds(3.2f);
    if (!self) co_return;
    co_await end_fatality();
}

// Timeline: camera down at 3.8 s, blood at 4.3, and at 5.9 the camera levels and the ending begins
// at once.
engine::Routine Kill::Fatality2() {
    Ref<Kill> self(this);
    begin_fatality(false);
    if (animDoc) animDoc->set_integer("fatality", 2);
    if (control && control->animador) control->animador->set_integer("accion", 11);
    cam* k = camera_of(control.get());
    if (k) k->HandleMoverCamara(k->posBack.get(), 0.3f);
    play_sound(1);
    co_await engine::wait_seconds(3.8f);
    if (!self) co_return;
    if ((k = camera_of(control.get()))) k->lookMidle = false, k->lookDown = true;
    co_await engine::wait_seconds(0.5f);
    if (!self) co_return;
    blood_at(1);
    co_await engine::wait_seconds(1.6f);
    if (!self) co_return;
    if ((k = camera_of(control.get()))) k->lookDown = false, k->lookMidle = true;
    co_await end_fatality();
}

// Opens with the camera looking down and fires the second event. Blood follows at 1.0 s, the
// camera levels at 4.8 and the ending begins at 6.3.
engine::Routine Kill::Fatality3() {
    Ref<Kill> self(this);
    begin_fatality(true);
    if (animDoc) animDoc->set_integer("fatality", 3);
    if (control && control->animador) control->animador->set_integer("accion", 12);
    if (eventos.size() > 1) eventos[1].invoke();
    cam* k = camera_of(control.get());
    if (k) k->HandleMoverCamara(k->posMiddleBack.get(), 0.3f);
    play_sound(2);
    co_await engine::wait_seconds(1.0f);
    if (!self) co_return;
    blood_at(2);
    co_await engine::wait_seconds(3.8f);
    if (!self) co_return;
    if ((k = camera_of(control.get()))) k->lookDown = false, k->lookMidle = true;
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    co_await end_fatality();
}

engine::Routine Kill::GroundIK() {
    Ref<Kill> self(this);
    while (self && groundIK && groundIK->weight > 0.0f) {
        // Falls by 0.7 per second whatever the frame rate: from 0.75 it takes a little over one
        // second.
        groundIK->weight -= 0.7f * engine::Time::delta();
        if (groundIK->weight <= 0.0f) break;
        co_await engine::next_frame();
    }
    // The last step can overshoot below 0, so the weight is set to exactly 0.
    if (self && groundIK) groundIK->weight = 0.0f;
}

// ---- Catch

void Catch::OcultarBotones() {
    botonesBool.resize(botones.size(), false);
    for (std::size_t k = 0; k < botones.size(); ++k)
        if (Object* b = botones[k].get()) {
            // As in Kill, the state is saved before hiding, so a repeated call would overwrite it
            // with hidden buttons.
            botonesBool[k] = b->active_self();
            b->set_active(false);
        }
}

void Catch::MostrarBotones() {
    for (std::size_t k = 0; k < botones.size() && k < botonesBool.size(); ++k)
        if (Object* b = botones[k].get()) b->set_active(botonesBool[k]);
}

void Catch::Interactuar() {
    // Starts with a clean list of the right size; Interactuar1 then fills in the real states.
    botonesBool.assign(botones.size(), false);
    start_routine("Interactuar1");
}

// Brings the player to the marker and then starts Accion. The buttons it hides stay hidden until
// MostrarBotones is called.
engine::Routine Catch::Interactuar1() {
    Ref<Catch> self(this);
    OcultarBotones();
    libreria* l = Libreria.get();
    Object* j = l ? l->jugador.get() : nullptr;
    controlador* c = j ? j->get_component<controlador>() : nullptr;
    const bool mano = free_hand(c, l);
    stand_up(c);
    PosicionarEstatico* s = l ? l->posicionar.get() : nullptr;
    if (s && pos) {
        // The pitch is fixed at 15 degrees and only the yaw comes from the marker.
        s->Parametros(pos.get(), 0.4f, Vec3(15.0f, yaw_of(*pos), 0.0f), 0.4f);
        s->AjustarPosicionConstante();
        while (self && !s->listo) co_await engine::next_frame();
        if (!self) co_return;
    }
    if (mano) {
        co_await engine::wait_seconds(0.1f);
        if (!self) co_return;
    }
    // Also reached without a marker or positioning service; the player then stays in place.
    start_routine("Accion");
}

// Fires the Eventos component on the same object, if there is one, then plays the catch: the
// camera looks down, further down after 1 s, and down again at 3 s. The camera flags and "accion"
// 17 are left set at the end.
engine::Routine Catch::Accion() {
    Ref<Catch> self(this);
    if (Eventos* ev = get_component<Eventos>()) ev->Accion();
    libreria* l = Libreria.get();
    Object* j = l ? l->jugador.get() : nullptr;
    controlador* c = j ? j->get_component<controlador>() : nullptr;
    if (PosicionarEstatico* s = l ? l->posicionar.get() : nullptr) s->mirar = false;
    if (cam* k = camera_of(c)) {
        k->reset4 = false;
        k->bloqueado = true;
        // The other look flags are cleared first, so that lookDown is the only one set.
        k->lookMoreDown = k->lookMidle = k->lookUp = false;
        k->speedEstabilizar = 1.5f;
        k->lookDown = true;
        k->estabilizar = true;
        k->cinematica = true;
    }
    if (c && c->animador) c->animador->set_integer("accion", 17);
    co_await engine::wait_seconds(1.0f);
    if (!self) co_return;
    if (cam* k = camera_of(c)) k->lookDown = false, k->lookMoreDown = true;
    co_await engine::wait_seconds(2.0f);
    if (!self) co_return;
    if (cam* k = camera_of(c)) k->lookMoreDown = false, k->lookDown = true;
}

void Catch::Sonido() {
    libreria* l = Libreria.get();
    SonidoEnemigo* se = l ? l->sonidoEnemigo.get() : nullptr;
    Object* j = l ? l->jugador.get() : nullptr;
    // The sound is placed at the player, and without a player nothing plays.
    if (se && j) se->OneAudioClickAtPoint(sonido, 0.75f, j->transform(), 20.0f, 30.0f);
}

void Catch::LoadScene(const std::string& c) { world().scenes().load_scene(c); }

// The routines are started by string, so these names must match those in the start_routine calls,
// including the three that killer1 chooses from.
ENGINE_COMPONENT(Kill, engine::Behaviour, [](auto& t) {
    t.field("Libreria", &Kill::Libreria)
        .field("pos", &Kill::pos)
        .field("bloodPos", &Kill::bloodPos)
        .field("doctor", &Kill::doctor)
        .field("botones", &Kill::botones)
        .field("eventos", &Kill::eventos)
        .field("blood", &Kill::blood)
        .field("animDoc", &Kill::animDoc)
        .field("control", &Kill::control)
        .field("groundIK", &Kill::groundIK)
        .field("CaminoPos", &Kill::CaminoPos)
        .field("layer", &Kill::layer)
        .field("soundFatality", &Kill::soundFatality)
        .method("Killer", &Kill::Killer)
        .method("OcultarBotones", &Kill::OcultarBotones)
        .method("MostrarBotones", &Kill::MostrarBotones)
        .routine("killer1", &Kill::killer1)
        .routine("Fatality1", &Kill::Fatality1)
        .routine("Fatality2", &Kill::Fatality2)
        .routine("Fatality3", &Kill::Fatality3)
        .routine("GroundIK", &Kill::GroundIK);
});

// Interactuar1 and Accion are started by these names; MostrarBotones is registered as a method,
// and no other Catch method calls it.
ENGINE_COMPONENT(Catch, engine::Behaviour, [](auto& t) {
    t.field("Libreria", &Catch::Libreria)
        .field("pos", &Catch::pos)
        .field("botones", &Catch::botones)
        .field("sonido", &Catch::sonido)
        .method("Interactuar", &Catch::Interactuar)
        .method("Sonido", &Catch::Sonido)
        .method("LoadScene", &Catch::LoadScene)
        .method("MostrarBotones", &Catch::MostrarBotones)
        .routine("Interactuar1", &Catch::Interactuar1)
        .routine("Accion", &Catch::Accion);
});

}  // namespace game
