/*
 * Drives the player's animator from the stick and the button flags, and runs the timed moves:
 * landings, vaults, slides and turns in place. Each update feeds the blend parameters first, then
 * looks for a landing, then for an obstacle to vault, then handles interaction. The moves are
 * routines that raise haciendo or haciendo1 while they last, and GuiBotones reads both to refuse
 * new actions. They push the player by writing Motor->avanza and steer the view through the
 * camera's lookY and reset flags. A vault takes two steps: vault starts the animation and opens
 * the obstacle, and SaltarComando later gives the push and frees the player.
 */
#include "player/controller.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/random.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/character_controller.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "items/inventory.h"

#include <cmath>
#include <utility>

namespace game {

using engine::Time;
using engine::Vec2;
using engine::Vec3;

namespace {
constexpr float damp = 0.2f;  // damping time of the locomotion parameters
}

// ---- Obstaculo

void Obstaculo::Jump() { start_routine(Pasar(), "Pasar"); }

// Turns the obstacle's colliders into triggers for 1.2 s so that the player can pass through, then
// makes them solid again. Colliders that are not set are skipped.
engine::Routine Obstaculo::Pasar() {
    auto paso = [this](bool through) {
        for (auto* r : {&centro, &derecha, &izquierda})
            if (engine::Collider* c = r->get()) c->set_is_trigger(through);
    };
    paso(true);
    co_await engine::wait_seconds(1.2f);
    paso(false);
}

// ---- controlador

engine::CharacterController* controlador::capsula() const {
    // The motor's capsule comes first and one on this object is the fallback. The result can be
    // null, which is why listo tests it before update uses it unchecked.
    if (Motor && Motor->jugador) return Motor->jugador.get();
    return get_component<engine::CharacterController>();
}

bool controlador::en_estado(const std::string& state) const {
    return animador && animador->current_state_is(0, state);
}

bool controlador::listo() {
    if (animador && boton && Motor && joy && camara && capsula()) return true;
    if (!avisado_) engine::log::error("controlador on \"{}\": animador, boton, Motor, joy or camara is not set", name());
    avisado_ = true;
    return false;
}

// Only Rotar clears estaRotando, at its end. A true value loaded from stored data would block
// turning in place and hold the motor's movement at zero, so it starts false.
void controlador::start() {
    estaRotando = false;
    CamCamina = false;
}

void controlador::update() {
    if (!listo()) return;
    float dt = Time::delta();
    locomocion(dt);
    aterrizaje();
    saltos();
    interaccion();
    // Past the time in tiempoManoIzquierda the left-hand parameter is written back to 0 on each
    // frame, so code that wants the hand up longer has to move that time forward.
    if (Time::time() > tiempoManoIzquierda) animador->set_integer(UsarManoIzquierda, 0);
}

void controlador::locomocion(float dt) {
    engine::Animator& an = *animador;
    GuiBotones& bt = *boton;
    motor& mo = *Motor;
    cam& cm = *camara;
    Vec2 stick = joy->position;
    Vec2 raw = joy->position1;
    // The blend is read back from the animator because damping makes it lag behind its target. The
    // targets are 0 at rest, 1 for walking and 2 for running, and the thresholds below compare
    // against where it really is.
    float blend = an.get_float(parametro);

    // Head bob.
    if (animadorCam)
        animadorCam->set_bool(camina, ((std::fabs(stick.x) > 0.3f || std::fabs(stick.y) > 0.3f) && !bt.run && blend > 0.5f &&
                                       blend < 1.4f) ||
                                          CamCamina);

    // Run and trot.
    auto trote = [&](float target) {
        // Body and camera animators get the same target and damping, which keeps them in step.
        an.set_float(correrTrotar, target, damp, dt);
        if (animadorCam) animadorCam->set_float(correrTrotar, target, damp, dt);
    };
    if (!mo.adelante && !haciendo && !haciendo1 && bt.run) {
        if (animadorCam) animadorCam->set_bool(correr, true);
        // The trot value waits until the blend is past 1.5 on its way to 2. A light load holds it
        // at 0; with mascara on and no light load neither call is made and the value stays where
        // it was.
        if (blend > 1.5f) {
            if (!cargandoLigero && !mascara) trote(1.2f);
            else if (cargandoLigero) trote(0.0f);
        }
    } else {
        trote(0.0f);
        if (animadorCam) animadorCam->set_bool(correr, false);
    }

    // Crouch, ground, jump.
    if (!mascara) an.set_bool(agachado, bt.crouch);
    // With gravity off a script carries the player's height itself: he is not falling, so the body
    // stays out of its in-air state (a scripted walk ends at rest on its marker).
    an.set_bool(EnPiso, capsula()->is_grounded() || mo.noGravedad);
    an.set_bool(saltar, bt.jump);

    // Locomotion blend.
    bool moved = stick.x != 0.0f || stick.y != 0.0f;
    // Walking needs a moved stick, no run and no haciendo. The direction parameters are fed only
    // while the blend lies between 0.5 and 1.5, so they do not change before the walk has faded
    // in. A stick.x of 0.5 gives a horizontal target of 0.6.
    if (moved && !bt.run && !haciendo) {
        an.set_float(parametro, 1.0f, damp, dt);
        blend = an.get_float(parametro);
        if (blend > 0.5f && blend < 1.5f) {
            an.set_float(horizontal, stick.x * 1.2f, damp, dt);
            an.set_float(vertical, stick.y * 1.2f, damp, dt);
        }
        caminar = true;
    } else if (bt.run && !mo.adelante && !haciendo && !cargando) {
        an.set_float(parametro, 2.0f, damp, dt);
    } else if ((haciendo && !forzarCaminar) || !moved || !bt.run || mo.adelante) {
        // All three parameters are damped down to 0, so the player eases to a stop. Clearing
        // caminar also opens the way for the turn in place further down.
        an.set_float(parametro, 0.0f, damp, dt);
        an.set_float(horizontal, 0.0f, damp, dt);
        an.set_float(vertical, 0.0f, damp, dt);
        caminar = false;
    }
    // Read again because the calls above have just moved it, and the turn and idle tests need the
    // current value.
    blend = an.get_float(parametro);

    // Ladder cycle: two steps a cycle.
    if (mo.inLadder) {
        an.set_float(climb, ladderValue);
        // With raw.y at 1 the value grows by 9 per second, so a full cycle of 10 takes about 1.1
        // s. It wraps at both ends, since climbing down runs it backwards.
        ladderValue += raw.y * 9.0f * dt;
        if (ladderValue > 10.0f) ladderValue = 0.0f;
        else if (ladderValue < 0.0f) ladderValue = 10.0f;
        // The step sounds fall around 0 (or 10) and around 5. sonidoEscalera lets one through per
        // window and is armed again between them: 4.2 plays, 5.8 is silent, 6.1 arms, 9.1 plays,
        // and 0.5 after the wrap is silent again.
        bool paso = ladderValue > 9.0f || ladderValue < 1.0f || (ladderValue > 4.0f && ladderValue < 6.0f);
        if (paso && sonidoEscalera) {
            if (Libreria && Libreria->sonidoJugador)
                Libreria->sonidoJugador->ReproducirSonido(Libreria->sonidoJugador->EnEscalera, 0.2f);
            sonidoEscalera = false;
        }
        if ((ladderValue >= 1.0f && ladderValue < 4.0f) || (ladderValue >= 6.0f && ladderValue < 9.0f)) sonidoEscalera = true;
    } else if (mo.empujar) {
        // Pushing forward drives the animation, and a slight pull back only lets it rest: a raw.y
        // of -0.2 damps it to 0, while -0.5 lets go and ends the pushing.
        if (raw.y > 0.0f) an.set_float("push", raw.y * 1.2f, damp, dt);
        else if (raw.y > -0.4f) an.set_float("push", 0.0f, damp, dt);
        else mo.empujar = false;
    }

    // Turn damping.
    if (haciendo1 || bt.jump || restaurarRotacion || ((caminar || (bt.run && !mo.adelante)) && blend > 0.3f)) {
        // Winds the turn parameter down during movement or a busy spell. valorRotacion follows it,
        // so the next turn in place counts on from there and not from an old sum.
        // restaurarRotacion is dropped once exact 0 is reached.
        if (an.get_float(rotar) != 0.0f) {
            an.set_float(rotar, 0.0f, 0.1f, dt);
            valorRotacion = an.get_float(rotar);
        } else {
            restaurarRotacion = false;
        }
    }

    // Turn in place.
    if (!caminar && (!bt.run || mo.adelante) && !bt.jump && !haciendo1) {
        if (!estaRotando) {
            // The camera's body turn is summed over frames until it passes 8 either way. From 7, a
            // further 1.5 gives 8.5 and starts Rotar(true); -8.5 starts Rotar(false). The step
            // also needs an idle state and a blend of nearly 0, so a player still slowing down
            // does not begin one.
            valorRotacion += cm.RotarCuerpo;
            an.set_float(rotar, valorRotacion);
        }
        if ((valorRotacion > 8.0f || valorRotacion < -8.0f) && !estaRotando && blend <= 0.01f && !bt.run &&
            (en_estado(Reposo) || en_estado(ReposoAgachado)))
            start_routine(Rotar(valorRotacion > 8.0f), "Rotar");
    }
    // Held at zero for as long as Rotar runs, so the stick cannot slide the player along during
    // the turning step.
    if (estaRotando) mo.movimiento = Vec3(0.0f);

    // Idle: no scripted push.
    if ((blend <= 0.01f || en_estado(ReposoAgachado)) && !haciendo && !haciendo1) mo.avanza = 0.0f;
}

// cayendo reads the other way round from its name: it is false while a fall is being followed and
// true once the landing has been dealt with. Leaving the ground clears it and stores the height;
// touching down plays one landing and sets it again. During a cutscene it is set on each frame, so
// touching down then plays no landing.
void controlador::aterrizaje() {
    bool grounded = capsula()->is_grounded();
    float y = transform().position().y;
    if (camara->cinematica) cayendo = true;
    if (grounded && !cayendo) {
        // The drop is measured from where the ground was left, not from the top of a jump. With
        // fallStart 5 and distanciaAterrizar 3, touching down at 2.5 is soft, while 2 or lower is
        // hard.
        if (y > fallStart - distanciaAterrizar) start_routine(AterrizarDespacio(), "AterrizarDespacio");
        else start_routine(AterrizarFuerte(), "AterrizarFuerte");
        cayendo = true;
    } else if (!grounded && cayendo) {
        cayendo = false;
        fallStart = y;
    }
}

void controlador::saltos() {
    if (!posPierna) return;
    GuiBotones& bt = *boton;
    Vec3 o = posPierna->position();
    Vec3 f = posPierna->forward();
    float rawY = joy->position1.y;
    using engine::Physics;

    // Walking looks near, running far: the rays of the other pace are not cast, as their answer
    // could not count. A ray that misses leaves its hit as it was, so they are cast straight into
    // `ray`; the side rays only say whether there is a wall, into a hit kept for such rays.
    vaciar(ray);
    bool cerca = bt.run ? Physics::raycast(o, f, ray, 4.35f, layerObstaculo) &&
                              !Physics::raycast(o, f, sonda_, 5.5f, layerLado)
                        : Physics::raycast(o, f, ray, 1.45f, layerObstaculo) &&
                              !Physics::raycast(o, f, sonda_, 2.5f, layerLado);
    // The first ray may have hit even though the side ray ruled the obstacle out. Emptying it
    // keeps that hit from being taken as a target.
    if (!cerca) vaciar(ray);
    if (cerca) {
        obstaculo = true;
        // Latches the short jumpObstacle pulse. A runner can press up to 4.35 away and still vault
        // on coming within 0.6, long after the pulse is over. Letting go of both stick and run
        // cancels it.
        if (!bt.crouch && bt.jumpObstacle && !cargando && (rawY > 0.0f || bt.run)) preparado = true;
        if (rawY <= 0.0f && !bt.run) preparado = false;
    } else {
        obstaculo = false;
        preparado = false;
    }

    auto libre = [&] { return !haciendo && !haciendo1 && !cargando && !en_estado(deslizarse); };
    // The second, shorter cast decides the moment of take-off and refills ray with the hit that
    // SaltarObstaculo uses. On a miss preparado stays up and the test is made again next frame. It
    // is cleared before the call, so one press gives one vault.
    if (preparado && !bt.run && libre() && Physics::raycast(o, f, ray, 0.4f, layerObstaculo)) {
        preparado = false;
        SaltarObstaculo();
    } else if (preparado && bt.run && libre() && Physics::raycast(o, f, ray, 0.6f, layerObstaculo)) {
        preparado = false;
        SaltarObstaculo();
    }
}

void controlador::SaltarObstaculo() {
    engine::Object* target = ray.collider_ref ? &ray.collider_ref->object() : nullptr;
    vault(target);
}

// Vaults over an object named by the caller, without the ray tests or preparado.
void controlador::SaltarWindows(engine::Object* obj) { vault(obj); }

void controlador::vault(engine::Object* target) {
    if (!listo()) return;
    // The search goes up through the parents, so the collider that was hit may sit on a child of
    // the object holding Obstaculo.
    Obstaculo* ob = target ? target->get_component_in_parent<Obstaculo>() : nullptr;
    if (!ob) {
        engine::log::warn("controlador: no Obstaculo to vault over on \"{}\"", target ? target->name() : "nothing");
        return;
    }
    Motor->avanza = 0.0f;
    // Stays up after this call returns; SaltarComando lowers it at the end of the move. Until then
    // libre keeps another vault from starting, and locomocion leaves avanza alone.
    haciendo = true;
    distanciaSalto = ob->distancia;
    // A running vault gets a third more push. With distancia 6, SaltarComando sets avanza to 2 + 6
    // = 8 for a runner and to 6 otherwise.
    avanzar = boton->run ? ob->distancia / 3.0f : 0.0f;
    ob->Jump();
    if (!mascara) {
        cam& cm = *camara;
        cm.lookY = 43.0f;
        cm.reset = false;
        cm.reset1 = true;
        cm.speedResetAngle = 1.0f;
        cm.t = 0.0f;
    }
    animador->set_bool(saltarObstaculo, true);
}

// A plain method that starts the routine. It is registered under the name SaltarComando, so a call
// by that name lands here.
void controlador::SaltarComandoEvento() { start_routine(SaltarComando(), "SaltarComando"); }

// The push lasts 0.3 s and the player stays busy for 0.4 s. The animator flag falls after the
// first 0.2 s, when the camera also starts back from the vault's look of 43 to 5.
engine::Routine controlador::SaltarComando() {
    if (!listo()) co_return;
    Motor->avanza = avanzar + distanciaSalto;
    co_await engine::wait_seconds(0.2f);
    animador->set_bool(saltarObstaculo, false);
    if (!mascara) {
        camara->lookY = 5.0f;
        camara->reset = false;
        camara->reset1 = true;
        camara->speedResetAngle = 0.3f;
    }
    co_await engine::wait_seconds(0.1f);
    Motor->avanza = 0.0f;
    co_await engine::wait_seconds(0.1f);
    if (!mascara) {
        camara->reset = false;
        camara->reset1 = false;
    }
    haciendo = false;
}

// An empty list returns before an index is drawn. The sound is placed at the camera when there is
// one, otherwise at the player.
void controlador::crouchSound() {
    if (CrouchSound.empty()) return;
    clip = engine::Random::range(0, static_cast<int>(CrouchSound.size()));
    Vec3 at = transform().position();
    if (camara && camara->posCamara) at = camara->posCamara->transform().position();
    if (const auto& c = CrouchSound[static_cast<std::size_t>(clip)]) engine::play_clip_at_point(c, at, 0.4f);
}

// The animator flag is a pulse of 0.13 s, and the turn counts as over 0.3 s later. valorRotacion
// goes back to 0 before estaRotando falls; otherwise the old sum, still past 8, would start
// another turn at once.
engine::Routine controlador::Rotar(bool derecha) {
    estaRotando = true;
    const std::string& p = derecha ? right : izquierda;
    if (animador) animador->set_bool(p, true);
    co_await engine::wait_seconds(0.13f);
    if (animador) animador->set_bool(p, false);
    co_await engine::wait_seconds(0.3f);
    valorRotacion = 0.0f;
    estaRotando = false;
}

engine::Routine controlador::AterrizarDespacio() {
    if (!listo()) co_return;
    cam& cm = *camara;
    haciendo1 = true;
    animador->set_bool(aterrizarDespacio, true);
    cm.congelar = false;
    if (!mascara) {
        cm.t = 0.0f;  // a fresh turn, whatever the last one left
        // Only an extreme view is corrected, to just inside the range: 70 is brought to 59 and 5
        // to 11, while 30 is left alone.
        if (cm.yAngle > 60.0f) {
            cm.lookY = 59.0f;
            cm.reset3 = true;
            cm.speedResetAngle = 0.5f;
        } else if (cm.yAngle < 10.0f) {
            cm.lookY = 11.0f;
            cm.reset3 = true;
            cm.speedResetAngle = 0.35f;
        } else {
            cm.reset3 = false;
        }
    }
    co_await engine::wait_seconds(0.3f);
    animador->set_bool(aterrizarDespacio, false);
    haciendo1 = false;
    if (!mascara) {
        camara->reset = false;
        camara->reset1 = false;
        camara->reset3 = false;
    }
}

// A hard landing holds haciendo for 1.6 s, which keeps runs, jumps and crouches from starting. The
// view goes to 85 for the first second and then back towards 15.
engine::Routine controlador::AterrizarFuerte() {
    if (!listo()) co_return;
    haciendo = true;
    animador->set_bool(aterrizarFuerte, true);
    if (!mascara) {
        camara->lookY = 85.0f;
        camara->reset = false;
        camara->reset1 = true;
        camara->speedResetAngle = 1.0f;
        camara->t = 0.0f;  // a fresh turn, whatever the last one left
    }
    co_await engine::wait_seconds(1.0f);
    if (!mascara) {
        camara->lookY = 15.0f;
        camara->speedResetAngle = 0.1f;
        camara->reset1 = true;
        camara->t = 0.0f;  // the turn back eases too
    }
    co_await engine::wait_seconds(0.6f);
    animador->set_bool(aterrizarFuerte, false);
    haciendo = false;
    camara->reset = false;
    camara->reset1 = false;
}

engine::Routine controlador::Deslizarse() {
    if (!listo()) co_return;
    animador->set_bool(deslizarse, true);
    // Has to be up while avanza is 8: locomocion sets avanza to 0 in an idle blend unless haciendo
    // or haciendo1 is on, and that would stop the slide short.
    haciendo1 = true;
    Motor->avanza = 8.0f;
    boton->start_routine(boton->AlumbrarCrouch(), "AlumbrarCrouch");
    cam& cm = *camara;
    cm.lookY = 20.0f;
    cm.reset3 = true;
    // The other reset flags go off so that reset3 is the only one left on for the slide.
    cm.reset = false;
    cm.reset1 = false;
    cm.reset2 = false;
    cm.speedResetAngle = 0.1f;
    cm.t = 0.0f;  // a fresh turn, whatever the last one left
    co_await engine::wait_seconds(0.3f);
    // The flag falls after 0.3 s, but the push and the busy flag last for the whole 0.7 s.
    animador->set_bool(deslizarse, false);
    co_await engine::wait_seconds(0.4f);
    Motor->avanza = 0.0f;
    camara->reset3 = false;
    haciendo1 = false;
}

// The animation moves the player only in states tagged root; in other states its deltas are
// dropped. Its rotation is applied only with conRotacion on, so a clip can carry the player
// without turning him.
void controlador::on_animator_move(const Vec3& delta_position, const engine::Quat& delta_rotation) {
    if (!animador || !animador->current_state_tagged(0, "root")) return;
    engine::Transform& tr = transform();
    tr.set_position(tr.position() + delta_position);
    if (conRotacion) tr.set_rotation(delta_rotation * tr.rotation());
}

// A hand that is not set leaves its stored position at the last value.
void controlador::late_update() {
    if (manoDerecha) posManoDe = manoDerecha->transform().position();
    if (manoIzquierda) posManoIz = manoIzquierda->transform().position();
}

ENGINE_COMPONENT(Obstaculo, engine::Behaviour, [](auto& t) {
    t.field("distancia", &Obstaculo::distancia)
        .field("derecha", &Obstaculo::derecha)
        .field("izquierda", &Obstaculo::izquierda)
        .field("centro", &Obstaculo::centro)
        .method("Jump", &Obstaculo::Jump)
        .routine("Pasar", &Obstaculo::Pasar);
});

// The animator's parameter and state names are registered as data, so they can be changed without
// touching the code. The push parameter and the root tag are literals in the methods above and are
// not in this list.
ENGINE_COMPONENT(controlador, engine::Behaviour, [](auto& t) {
    using C = controlador;
    // Locomotion.
    t.field("animador", &C::animador)
        .field("animadorCam", &C::animadorCam)
        .field("boton", &C::boton)
        .field("Motor", &C::Motor)
        .field("joy", &C::joy)
        .field("camara", &C::camara)
        .field("posPierna", &C::posPierna)
        .field("layerObstaculo", &C::layerObstaculo)
        .field("layerLado", &C::layerLado)
        .field("CamCamina", &C::CamCamina)
        .field("estaRotando", &C::estaRotando)
        .field("valorRotacion", &C::valorRotacion)
        .field("caminar", &C::caminar)
        .field("distanciaAterrizar", &C::distanciaAterrizar)
        .field("cayendo", &C::cayendo)
        .field("fallStart", &C::fallStart)
        .field("obstaculo", &C::obstaculo)
        .field("preparado", &C::preparado)
        .field("avanzar", &C::avanzar)
        .field("distanciaSalto", &C::distanciaSalto)
        .field("restaurarRotacion", &C::restaurarRotacion)
        .field("forzarCaminar", &C::forzarCaminar)
        .field("CrouchSound", &C::CrouchSound)
        .field("clip", &C::clip)
        .field("ladderValue", &C::ladderValue)
        .field("sonidoEscalera", &C::sonidoEscalera)
        .field("conRotacion", &C::conRotacion)
        .field("manoDerecha", &C::manoDerecha)
        .field("manoIzquierda", &C::manoIzquierda)
        .field("posManoDe", &C::posManoDe)
        .field("posManoIz", &C::posManoIz)
        .field("tiempoManoIzquierda", &C::tiempoManoIzquierda);
    // Parameter and state names.
    t.field("horizontal", &C::horizontal)
        .field("vertical", &C::vertical)
        .field("camina", &C::camina)
        .field("agachado", &C::agachado)
        .field("EnPiso", &C::EnPiso)
        .field("saltar", &C::saltar)
        .field("rotar", &C::rotar)
        .field("Reposo", &C::Reposo)
        .field("ReposoAgachado", &C::ReposoAgachado)
        .field("enAire", &C::enAire)
        .field("deslizarse", &C::deslizarse)
        .field("correrTrotar", &C::correrTrotar)
        .field("right", &C::right)
        .field("izquierda", &C::izquierda)
        .field("aterrizarFuerte", &C::aterrizarFuerte)
        .field("aterrizarDespacio", &C::aterrizarDespacio)
        .field("saltarObstaculo", &C::saltarObstaculo)
        .field("parametro", &C::parametro)
        .field("correr", &C::correr)
        .field("inventarioMask", &C::inventarioMask)
        .field("UsarManoDerecha", &C::UsarManoDerecha)
        .field("UsarManoIzquierda", &C::UsarManoIzquierda)
        .field("escalera", &C::escalera)
        .field("climb", &C::climb);
    // Interaction and busy flags.
    t.field("interactuar", &C::interactuar)
        .field("haciendo", &C::haciendo)
        .field("haciendo1", &C::haciendo1)
        .field("mascara", &C::mascara)
        .field("cargando", &C::cargando)
        .field("cargandoLigero", &C::cargandoLigero)
        .field("manoDerechaEnUso", &C::manoDerechaEnUso)
        .field("velaOn", &C::velaOn)
        .field("escondido", &C::escondido)
        .field("forzarPickUp", &C::forzarPickUp)
        .field("enTutorial", &C::enTutorial)
        .field("escaleraDisponible", &C::escaleraDisponible)
        .field("cajonDisponible", &C::cajonDisponible)
        .field("doorDisponible", &C::doorDisponible)
        .field("PickUpDisponible", &C::PickUpDisponible)
        .field("layerDoor", &C::layerDoor)
        .field("layerPickUp", &C::layerPickUp)
        .field("Puerta", &C::Puerta)
        .field("PuertaGabinete", &C::PuertaGabinete)
        .field("Escalera", &C::Escalera)
        .field("Cajon", &C::Cajon)
        .field("PickUp", &C::PickUp)
        .field("Look", &C::Look)
        .field("Interac", &C::Interac)
        .field("objeto", &C::objeto)
        .field("t", &C::t)
        .field("camaraObj", &C::camaraObj)
        .field("pasos", &C::pasos)
        .field("inventario", &C::inventario)
        .field("Libreria", &C::Libreria)
        .field("disManoDe", &C::disManoDe)
        .field("disManoIz", &C::disManoIz);
    // Item use.
    t.field("particulaVela", &C::particulaVela).field("malla", &C::malla).field("mat", &C::mat);

    t.method("SaltarObstaculo", &C::SaltarObstaculo)
        .method("SaltarWindows", &C::SaltarWindows)
        .method("SaltarComando", &C::SaltarComandoEvento)
        .method("crouchSound", &C::crouchSound)
        .method("Interactuar", &C::Interactuar)
        .method("InteractuarPickUp", &C::InteractuarPickUp)
        .method("InteractuarSegundo", &C::InteractuarSegundo)
        .method("Reset", &C::Reset)
        .method("ResetMask", &C::ResetMask);
    // SaltarComando stands here as the routine itself, while the method list gives the same name
    // to the wrapper that starts it.
    t.routine("SaltarComando", &C::SaltarComando)
        .routine("Rotar", &C::Rotar)
        .routine("AterrizarDespacio", &C::AterrizarDespacio)
        .routine("AterrizarFuerte", &C::AterrizarFuerte)
        .routine("Deslizarse", &C::Deslizarse)
        .routine("OnCandle", &C::OnCandle)
        .routine("OffCandle", &C::OffCandle)
        .routine("Vendarse", &C::Vendarse)
        .routine("BeberAgua", &C::BeberAgua)
        .routine("SideHand", &C::SideHand)
        .routine("DespuesDeRecoger", &C::DespuesDeRecoger);
});

}  // namespace game
