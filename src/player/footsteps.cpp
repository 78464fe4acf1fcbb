/*
 * Plays the player's footsteps, jumps, landings, splashes and voice. While the player is grounded
 * or steps are forced, a downward ray from the legs looks up the ground's tag in a table and
 * copies that row's clip sets and volume into working fields. Step and landing calls read those
 * fields later, so they sound like the last ground recognised. Walking and running steps share one
 * time gate, which jumps, landings and cries bypass. Movement in water starts a routine that
 * splashes until the movement flag drops.
 */
#include "player/footsteps.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/reflect/registry.h"
#include "engine/render/particles.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/registry.h"

#include <cmath>

namespace game {

using namespace engine;

// The empty test must come first, as there is no valid index to draw from an empty set. A null
// clip in the drawn slot plays nothing, yet index still changes.
void play_random_at(const ClipSet& set, const Vec3& at, float volume, int& index) {
    if (set.empty()) return;
    index = Random::range(0, static_cast<int>(set.size()));
    if (const auto& c = set[static_cast<std::size_t>(index)]) play_clip_at_point(c, at, volume);
}

// ---- stepFoot ----------------------------------------------------------------------------------

namespace {

// One row of the ground table.
struct Ground {
    const char* tag;
    // Pointers to members rather than sets, so one constant table serves any stepFoot and reads
    // the clips that instance holds at the time.
    ClipSet stepFoot::*walk;
    ClipSet stepFoot::*run;
    ClipSet stepFoot::*hard;
    ClipSet stepFoot::*soft;
    float crouched, standing;
    bool water;
};

// Concrete stands at 15, far above the rest; the audio layer clamps a one-shot's gain.
const Ground grounds[] = {
    {"tierra", &stepFoot::tierra, &stepFoot::tierraRun, &stepFoot::fallSound, &stepFoot::tierra, 0.15f, 0.25f, false},
    {"wood", &stepFoot::wood, &stepFoot::woodRun, &stepFoot::fallSound, &stepFoot::wood, 0.15f, 0.25f, false},
    {"concreto", &stepFoot::concreto, &stepFoot::concretoRun, &stepFoot::fallSound, &stepFoot::concreto, 1.0f, 15.0f, false},
    {"grava", &stepFoot::grava, &stepFoot::gravaRun, &stepFoot::fallSound, &stepFoot::grava, 0.15f, 0.25f, false},
    {"alfombra", &stepFoot::alfombra, &stepFoot::alfombraRun, &stepFoot::fallSound, &stepFoot::alfombra, 0.15f, 0.25f,
     false},
    {"agua", &stepFoot::water, &stepFoot::waterRun, &stepFoot::fallSoundWater, &stepFoot::fallSoundWaterSmall, 0.15f,
     0.25f, true},
};

// Tested per axis and strictly: a stick at (0.25, 0.25) counts as at rest, though its length is
// about 0.35.
constexpr float stick_dead = 0.3f;

// Emits the system's rate as a single batch, rounded to a whole count: a rate of 12.6 gives 13
// particles. Null is accepted because particles_of_child may find nothing.
void burst(ParticleSystem* ps) {
    if (ps) ps->emit(static_cast<int>(std::lround(ps->rate)));
}

ParticleSystem* particles_of_child(const Ref<Object>& o, int i) {
    if (!o || o->transform().child_count() <= i) return nullptr;
    return o->transform().child(i)->object().get_component<ParticleSystem>();
}

}  // namespace

// Without a library or player object, control keeps whatever it held before, possibly nothing, so
// its users test it first.
void stepFoot::start() {
    if (Libreria && Libreria->jugador) control = Ref<controlador>(Libreria->jugador->get_component<controlador>());
}

// A missing capsule counts as airborne, which silences steps unless forzarPasos is set.
bool stepFoot::grounded() const { return cc && cc->is_grounded(); }
bool stepFoot::crouched() const { return boton && boton->crouch; }

// Without an animator this reads 0, below the thresholds of both step and run, so neither sounds.
float stepFoot::blend() const { return animator ? animator->get_float(parametro) : 0.0f; }

bool stepFoot::stick_pushed() const {
    if (!joy) return false;
    Vec2 p = joy->position;
    return p.x > stick_dead || p.x < -stick_dead || p.y > stick_dead || p.y < -stick_dead;
}

Vec3 stepFoot::at(const Ref<Object>& o) const { return o ? o->transform().position() : transform().position(); }

// Any one sign of movement is enough: the soft-landing parameter, a turn in place, the run button
// or the stick. The run button counts even with the stick at rest.
bool stepFoot::moving_in_water() const {
    if (animator && animator->get_bool("aterrizarDespacio")) return true;
    if (control && control->estaRotando) return true;
    if (control && control->boton && control->boton->run) return true;
    return stick_pushed();
}

void stepFoot::update() {
    if (grounded() || forzarPasos) suelo_bajo_los_pies();
}

void stepFoot::suelo_bajo_los_pies() {
    if (!legs) return;
    // A miss leaves the working sets, volume and both water flags as they were.
    if (!Physics::raycast(legs->transform().position(), Vec3(0.0f, -1.0f, 0.0f), hit, distancia, suelo)) return;
    for (const Ground& g : grounds) {
        if (hit.tag != g.tag) continue;
        // Copied only when the ground changes: this runs every frame the player stands.
        auto take = [this](ClipSet& to, ClipSet stepFoot::*from) {
            // The comparison looks at the clip pointers, so an unchanged ground costs no reference
            // counting or allocation.
            if (to != this->*from) to = this->*from;
        };
        take(sonidos, g.walk);
        take(sonidos1, g.run);
        take(fallSoundRef, g.hard);
        take(fallSoundSmallRef, g.soft);
        // Recomputed on each ground hit, so crouching takes effect from the next step: on wood it
        // drops from 0.25 to 0.15. Landings pass their own volume instead.
        volume = crouched() ? g.crouched : g.standing;
        inWater = g.water;
        if (!g.water) {
            // A splash routine still running sees this at its next wake, gives its closing burst
            // and ends.
            enAgua = false;
            return;
        }
        enAgua = moving_in_water();
        // emitiendo keeps a second splash loop from starting beside the first. Setting it after
        // the start is enough, because the routine waits 0.5 s before it can clear it. Crouching
        // prevents a new loop but does not stop one already running.
        if (enAgua && !emitiendo && !crouched()) {
            start_routine(Particula(), "Particula");
            emitiendo = true;
        }
        return;
    }
    // Any other ground keeps the last one in force.
}

// The gate moves only when a step gets through: a walking step at 10.0 s blocks every other step
// up to and including 10.4 s. A refused call or an empty set leaves lastTime alone, so neither
// delays the next step.
void stepFoot::ReproducirSonido(const ClipSet& sound, float f) {
    duracion = f;
    if (!(Time::time() > lastTime)) return;
    if (sound.empty()) return;
    play_random_at(sound, at(legs), volume, clip);
    lastTime = Time::time() + duracion;
}

// Needs the blend close to 1 and the stick pushed. A blend of 1.5, between this window and the
// threshold of run, makes no sound from either method.
void stepFoot::step() {
    float b = blend();
    if (grounded() && b > 0.9f && b < 1.1f && stick_pushed()) ReproducirSonido(sonidos, walk_gap);
}

// Unlike step, it tests neither blend nor stick, so forced steps sound during movement the stick
// does not drive, even off the ground.
void stepFoot::step1() {
    if (grounded() || forzarPasos) ReproducirSonido(sonidos, walk_gap);
}

// The argument names the gait the caller belongs to: 2 sounds above 0.4 and 1 at or below it. If
// callers for both gaits fire while they blend, just one is heard.
void stepFoot::run(int i) {
    if (!grounded() || !(blend() > 1.8f)) return;
    float gait = animator ? animator->get_float(correrTrotar) : 0.0f;
    if ((i == 2 && gait > 0.4f) || (i == 1 && gait <= 0.4f)) ReproducirSonido(sonidos1, run_gap);
}

void stepFoot::saltar() { play_random_at(jumpSound, at(camara), 0.6f, clip); }
void stepFoot::hurt() { play_random_at(hurtSound, at(camara), 0.6f, clip); }

// The set was chosen by the last ground recognised, and inWater comes from the same row, so sound
// and splash agree.
void stepFoot::aterrizar() {
    play_random_at(fallSoundRef, at(camara), 0.37f, clip);
    if (inWater) EmitirParticulaAgua();
}

// On land grounds the soft set is the walking set, so a gentle landing sounds like a step at a
// fixed volume.
void stepFoot::aterrizarDespacio() {
    play_random_at(fallSoundSmallRef, at(camara), 0.28f, clip);
    if (inWater) EmitirParticulaAgua();
}

void stepFoot::Asustado(float vol) { play_random_at(ScareSound, at(camara), vol, clip); }

// Fires both systems at once, whereas Particula uses child 0 while movement lasts and child 1 when
// it ends.
void stepFoot::EmitirParticulaAgua() {
    burst(particles_of_child(Agua, 0));
    burst(particles_of_child(Agua, 1));
}

// enAgua is looked at once per 0.7 s, so the closing burst can trail the end of movement by that
// long. Clearing emitiendo lets a later ground check start a new loop.
Routine stepFoot::Particula() {
    co_await wait_seconds(0.5f);
    for (;;) {
        if (!enAgua) {
            burst(particles_of_child(Agua, 1));
            emitiendo = false;
            co_return;
        }
        burst(particles_of_child(Agua, 0));
        co_await wait_seconds(0.7f);
    }
}

ENGINE_COMPONENT(stepFoot, engine::Behaviour, [](auto& t) {
    using S = stepFoot;
    t.field("animator", &S::animator)
        .field("correrTrotar", &S::correrTrotar)
        .field("parametro", &S::parametro)
        .field("distancia", &S::distancia)
        .field("joy", &S::joy)
        .field("boton", &S::boton)
        .field("suelo", &S::suelo)
        .field("legs", &S::legs)
        .field("cc", &S::cc)
        .field("camara", &S::camara)
        .field("tierra", &S::tierra)
        .field("tierraRun", &S::tierraRun)
        .field("concreto", &S::concreto)
        .field("concretoRun", &S::concretoRun)
        .field("wood", &S::wood)
        .field("woodRun", &S::woodRun)
        .field("water", &S::water)
        .field("waterRun", &S::waterRun)
        .field("grava", &S::grava)
        .field("gravaRun", &S::gravaRun)
        .field("alfombra", &S::alfombra)
        .field("alfombraRun", &S::alfombraRun)
        .field("jumpSound", &S::jumpSound)
        .field("hurtSound", &S::hurtSound)
        .field("fallSound", &S::fallSound)
        .field("fallSoundWater", &S::fallSoundWater)
        .field("fallSoundWaterSmall", &S::fallSoundWaterSmall)
        .field("ScareSound", &S::ScareSound)
        .field("sonidos", &S::sonidos)
        .field("sonidos1", &S::sonidos1)
        .field("fallSoundRef", &S::fallSoundRef)
        .field("fallSoundSmallRef", &S::fallSoundSmallRef)
        .field("clip", &S::clip)
        .field("volume", &S::volume)
        .field("duracion", &S::duracion)
        .field("lastTime", &S::lastTime)
        .field("forzarPasos", &S::forzarPasos)
        .field("Agua", &S::Agua)
        .field("enAgua", &S::enAgua)
        .field("inWater", &S::inWater)
        .field("Libreria", &S::Libreria)
        .field("control", &S::control)
        .field("emitiendo", &S::emitiendo)
        .method("step", &S::step)
        .method("step1", &S::step1)
        .method("run", &S::run)
        .method("saltar", &S::saltar)
        .method("hurt", &S::hurt)
        .method("aterrizar", &S::aterrizar)
        .method("aterrizarDespacio", &S::aterrizarDespacio)
        .method("Asustado", &S::Asustado)
        .method("EmitirParticulaAgua", &S::EmitirParticulaAgua)
        .routine("Particula", &S::Particula);
});

// ---- soundJugador ------------------------------------------------------------------------------

void soundJugador::ReproducirSonido(const ClipSet& s, float vol) {
    // There is no time gate here, so repeated calls can overlap. Without pos the sound comes from
    // this object's own position.
    play_random_at(s, pos ? pos->transform().position() : transform().position(), vol, clip);
}

void soundJugador::SonidoLastimado(float vol) { ReproducirSonido(lastimado, vol); }
void soundJugador::SonidoCurandose(float vol) { ReproducirSonido(curandose, vol); }
void soundJugador::SonidoAgua(float vol) { ReproducirSonido(tomarAgua, vol); }

ENGINE_COMPONENT(soundJugador, engine::Behaviour, [](auto& t) {
    t.field("lastimado", &soundJugador::lastimado)
        .field("curandose", &soundJugador::curandose)
        .field("tomarAgua", &soundJugador::tomarAgua)
        .field("EnEscalera", &soundJugador::EnEscalera)
        .field("encendedor", &soundJugador::encendedor)
        .field("clip", &soundJugador::clip)
        .field("pos", &soundJugador::pos)
        .method("SonidoLastimado", &soundJugador::SonidoLastimado)
        .method("SonidoCurandose", &soundJugador::SonidoCurandose)
        .method("SonidoAgua", &soundJugador::SonidoAgua);
});

}  // namespace game
