/*
 * Carries the player through the opening car ride and drives the car along its route. DriveCube
 * moves a guide along path nodes while the car is close enough, selfDrive steers and throttles the
 * vehicle toward such a guide, and DriveCar holds the player in the seat. On a new game start()
 * launches Inicio; HandleEstacionar later runs estacionar, which walks the player out and starts
 * Entregar beside itself to save, open the tutorial and destroy the component. The routines sleep
 * between steps, so they keep a Ref to their own component and test it after a wait before
 * touching members.
 */
#include "items/car.h"

#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/collider.h"
#include "engine/platform/vehicle.h"
#include "engine/reflect/registry.h"
#include "items/interaction_frame.h"
#include "engine/core/time.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/footsteps.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/registry.h"
#include "shell/fades.h"
#include "shell/save_state.h"
#include "story/tutorial.h"

#include <cmath>

namespace game {

using engine::Object;
using engine::Ref;
using engine::Vec3;

// ---- the opening ride

void DriveCar::awake() {
    // The lookups are done once here. Later code tests these refs before use, so a missing
    // component skips its own steps and leaves the rest of the sequence running.
    if (jugador) {
        control = Ref<controlador>(jugador->get_component<controlador>());
        animator = Ref<engine::Animator>(jugador->get_component<engine::Animator>());
        cc = Ref<engine::CharacterController>(jugador->get_component<engine::CharacterController>());
    }
    if (Object* carrier = entry_or(path, 1, Ref<Object>()).get())
        animatorPath = Ref<engine::Animator>(carrier->get_component<engine::Animator>());
}

// The checkpoint is read once every object is created: the camera puts itself in its cinematic
// mode when it is created, and a later checkpoint must find it there to release it.
void DriveCar::start() {
    // Zero or less plays the ride; from 1 up it is skipped and the component removes itself.
    if (SaveLoad::juego <= 0) {
        if (pos && jugador) {
            jugador->transform().set_position(pos->transform().position());
            jugador->transform().set_rotation(pos->transform().rotation());
        }
        if (engine::Animator* a = carAmx ? carAmx->get_component<engine::Animator>() : nullptr) a->play("middle", 0, 0.0f);
        if (animator) animator->set_integer(inCar, 1);
        // With the controller off, the transform writes that follow the seat don't compete with
        // its own movement. estacionar turns it on again once the player is out.
        if (cc) cc->set_enabled(false);
        start_routine(Inicio(), "Inicio");
        return;
    }
    // A later checkpoint: no ride, the player has the controls from the first frame.
    if (control) {
        // These are the same four camera flags that estacionar sets when the ride ends, so both
        // ways into play leave the camera alike. Change them together.
        if (cam* k = control->camara.get()) {
            k->bloqueado = false;
            k->congelar = false;
            k->mirar = true;
            k->cinematica = false;
        }
        if (control->boton) control->boton->block = false;
        if (control->Motor) control->Motor->unblock();
    }
    // Cleared before the destroy, so a late_update that still arrives can't pull the player back
    // to the seat.
    posicionar = false;
    world().destroy(*this);
}

// Copies the seat's pose after the frame's updates have moved the car. This lasts until Inicio
// clears posicionar, by which time the player is parented to the car.
void DriveCar::late_update() {
    if (!posicionar || !pos || !jugador) return;
    jugador->transform().set_position(pos->transform().position());
    jugador->transform().set_rotation(pos->transform().rotation());
}

// Switches on the first engine sound 1.5 s after the start and the second at 9.5 s. A list with
// one entry just leaves the second step without effect.
engine::Routine DriveCar::MotorSonido() {
    Ref<DriveCar> self(this);
    if (engineSound.empty()) co_return;
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    if (engineSound.size() > 0 && engineSound[0]) engineSound[0]->set_active(true);
    co_await engine::wait_seconds(8.0f);
    if (!self) co_return;
    if (engineSound.size() > 1 && engineSound[1]) engineSound[1]->set_active(true);
}

// Timeline of the ride's start: at 0.1 s the seat copying ends and empezar fires, at 2.0 s the
// fade and the look limits are applied, at 2.1 s the camera is unlocked.
engine::Routine DriveCar::Inicio() {
    Ref<DriveCar> self(this);
    start_routine(MotorSonido(), "MotorSonido");
    cam* k = control ? control->camara.get() : nullptr;
    if (k) {
        k->lookUp = false;
        k->bloqueado = true;
        k->estabilizar = true;
        k->speedEstabilizar = 2.0f;
        k->lookMidle = true;
        k->cinematica = true;
    }
    if (control && control->boton) control->boton->block = true;
    if (control && control->Motor) control->Motor->block();
    // Parenting has to come before posicionar is cleared below; from then on the car's transform
    // is what carries the player.
    if (jugador && auto_) jugador->transform().set_parent(&auto_->transform(), true);
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    posicionar = false;
    empezar.invoke();
    co_await engine::wait_seconds(1.9f);
    if (!self) co_return;
    if (Fade) Fade->fadeOut();
    // Fetched again after the wait, because the raw pointer from before it may no longer be valid.
    k = control ? control->camara.get() : nullptr;
    if (k) {
        k->child = true;
        // The limits go in while bloqueado is still set, so the player's first free look is
        // already bounded.
        k->SendAngleLimit(15.0f, 40.0f);
        k->limitSide(20.0f, 25.0f);
    }
    co_await engine::wait_seconds(0.1f);
    if (!self) co_return;
    k = control ? control->camara.get() : nullptr;
    if (k) {
        k->bloqueado = false;
        k->lookMidle = false;
        k->child = false;
    }
}

// This is the registered way in to parking; the routine itself is not exposed to scene data.
void DriveCar::HandleEstacionar() { start_routine(estacionar(), "estacionar"); }

// Parks and lets the player out: back on the seat at 1.0 s, carrier animation at 1.5 s, handover
// at 9.5 s, controller and motor on at 10.5 s, then two more frames to release the camera.
engine::Routine DriveCar::estacionar() {
    Ref<DriveCar> self(this);
    if (!control) co_return;
    // The controller can disappear separately from this component, so it has its own Ref and is
    // tested next to self after the waits.
    Ref<controlador> c = control;
    if (stepFoot* p = c->pasos.get()) {
        p->sonidos = p->concreto;
        p->forzarPasos = true;
    }
    if (cam* k = c->camara.get()) {
        k->bloqueado = true;
        k->lookDown = true;
        k->speedEstabilizar = 1.5f;
    }
    co_await engine::wait_seconds(1.0f);
    if (!self || !c) co_return;
    if (pos && jugador) jugador->transform().set_position(pos->transform().position());
    endIkVolanteRight.invoke();
    co_await engine::wait_seconds(0.5f);
    if (!self || !c) co_return;
    if (animator) animator->set_integer(inCar, 0);
    if (animatorPath) animatorPath->play(mover, 0, 0.0f);
    PosicionarEstatico* service = Libreria ? Libreria->posicionar.get() : nullptr;
    if (service) start_routine(service->SeguirCaminoAuto(entry_or(path, 1, Ref<Object>()), 2.0f, false), "SeguirCaminoAuto");
    co_await engine::wait_seconds(8.0f);
    if (!self || !c) co_return;
    // Entregar runs in parallel and destroys this component 2.5 s from here. The steps left below
    // take 1 s and two frames; stretch them past 2.5 s and self goes empty before the camera and
    // keep are released.
    start_routine(Entregar(), "Entregar");
    if (cam* k = c->camara.get()) k->SendAngleLimit(45.0f, 75.0f);
    if (service) service->seguir = false;
    // Set before Asentar starts, since its loop tests keep on entry and would otherwise end at
    // once.
    keep = true;
    c->t = 0.0f;
    start_routine(Asentar(), "Asentar");
    co_await engine::wait_seconds(1.0f);
    if (!self || !c) co_return;
    if (service) service->seguir = false;
    // The controller and motor return first, the player leaves the car's hierarchy a frame later,
    // and keep drops a frame after that, so Asentar covers the whole change.
    if (cc) cc->set_enabled(true);
    if (c->Motor) c->Motor->unblock();
    co_await engine::next_frame();
    if (!self || !c) co_return;
    if (cam* k = c->camara.get()) k->estabilizar = false;
    if (jugador) jugador->transform().set_parent(nullptr, true);
    co_await engine::next_frame();
    if (!self || !c) co_return;
    keep = false;
    if (cam* k = c->camara.get()) {
        k->bloqueado = false;
        k->congelar = false;
        k->mirar = true;
        k->cinematica = false;
    }
    if (botonObj) botonObj->set_active(true);
    if (c->boton) c->boton->forceToStand = true;
    if (c->pasos) c->pasos->forzarPasos = false;
}

// Calls OnGround toward path entry 2 once a frame until estacionar clears keep or the component or
// controller goes away. Without that entry it only idles.
engine::Routine DriveCar::Asentar() {
    Ref<DriveCar> self(this);
    Object* settle = entry_or(path, 2, Ref<Object>()).get();
    while (self && keep && control) {
        if (settle) control->OnGround(settle, 0.2f, 0.1f);
        co_await engine::next_frame();
    }
}

// Saves at once, then waits 2.5 s before giving back the buttons and starting the walking
// tutorial.
engine::Routine DriveCar::Entregar() {
    Ref<DriveCar> self(this);
    if (animator) animator->set_bool(forceIdle, true);
    if (guardar) guardar->Guardar(1);
    for (auto& o : objToActive)
        if (o) o->set_active(true);
    co_await engine::wait_seconds(2.5f);
    if (!self) co_return;
    // The car's box is enabled after the wait, when the player has had time to get clear; earlier
    // it could catch them inside.
    if (auto_)
        if (auto* box = auto_->get_component<engine::BoxCollider>()) box->set_enabled(true);
    if (Tutorial) Tutorial->HandleTutorialCaminar();
    if (control && control->boton) control->boton->block = false;
    if (animator) animator->set_bool(forceIdle, false);
    // Must stay last: once the component is gone, its other sleeping routines find self empty and
    // stop.
    world().destroy(*this);
}

// An index past the end, an empty clip slot or a missing camera object gives silence, not an
// error.
void DriveCar::play(std::size_t clip, float vol) {
    if (clip >= Sonido.size() || !Sonido[clip] || !camaraObj) return;
    engine::play_clip_at_point(Sonido[clip], camaraObj->transform().position(), vol);
}

// Animation and sound are independent here: a missing animator still lets the clip play.
void DriveCar::gesture(std::size_t a, const std::string& state, std::size_t clip, float vol) {
    if (engine::Animator* an = entry_or(animatorCar, a, Ref<engine::Animator>()).get()) an->play(state, 0, 0.0f);
    play(clip, vol);
}

void DriveCar::Palanca() {
    gesture(0, palancaAtras, 0, 0.8f);
    sonido.invoke();
}
void DriveCar::Llave() { gesture(1, llaveOff, 1, 0.8f); }
void DriveCar::OpenDoorCar() { gesture(2, openDoor, 2, 0.8f); }
void DriveCar::CloseDoorCar() { start_routine(CloseDoorCar1(), "CloseDoorCar1"); }
// The sound trails the door animation by 0.5 s. Slot 2 is the door that OpenDoorCar also uses.
engine::Routine DriveCar::CloseDoorCar1() {
    Ref<DriveCar> self(this);
    if (engine::Animator* an = entry_or(animatorCar, 2, Ref<engine::Animator>()).get()) an->play(closeDoor, 0, 0.0f);
    co_await engine::wait_seconds(0.5f);
    if (self) play(3, 0.8f);
}
void DriveCar::Cuerpo() { play(4, 0.5f); }
void DriveCar::Cuerpo1() { play(5, 0.8f); }
void DriveCar::HandleFrenarIK() { start_routine(FrenarIK(), "FrenarIK"); }
// Slot 3 plays at once, slot 4 goes down at 0.3 s and comes back at 1.8 s, when continuarIk fires
// too.
engine::Routine DriveCar::FrenarIK() {
    Ref<DriveCar> self(this);
    frenarIk.invoke();
    if (engine::Animator* an = entry_or(animatorCar, 3, Ref<engine::Animator>()).get()) an->play(embreague, 0, 0.0f);
    co_await engine::wait_seconds(0.3f);
    if (!self) co_return;
    if (engine::Animator* an = entry_or(animatorCar, 4, Ref<engine::Animator>()).get()) an->play(frenar, 0, 0.0f);
    co_await engine::wait_seconds(1.5f);
    if (!self) co_return;
    if (engine::Animator* an = entry_or(animatorCar, 4, Ref<engine::Animator>()).get()) an->play(desfrenar, 0, 0.0f);
    continuarIk.invoke();
}
void DriveCar::EndIkLeft() { endIkVolanteLeft.invoke(); }

// ---- autopilot

float selfDrive::steer_toward(Vec3 relative, float gain) {
    // Takes the sideways share of the unit direction: a guide at (3, 0, 4) has length 5, so x
    // gives 0.6, and a gain of 5 returns 3. Straight ahead returns 0. The negated test also
    // catches a NaN length.
    float len = glm::length(relative);
    if (!(len > 1e-6f)) return 0.0f;  // a guide at the car's origin gives no direction
    return relative.x / len * gain;
}

void selfDrive::awake() {
    // A car held from scene data never went through SetEstatico, so its pose is taken here;
    // otherwise update() would move it to the default origin.
    if (estatico && car) {
        posCar = car->transform().position();
        rotCar = car->transform().rotation();
    }
    // Copied before StopCar can zero the limits, because DriveCar() restores from these. Later
    // MinVel and MaxVel calls don't change the copies.
    copyMinVel = minVelocidad;
    copyMaxVel = maxVelocidad;
    if (detener) StopCar();
}

// velocidad is the throttle value, not a speed. It changes by 0.5 per second, so a 0.02 s step
// moves it by 0.01: down when the guide is under 10 units away, up otherwise. distancia is the
// previous step's measurement and starts at 0, so the first step eases off.
void selfDrive::fixed_update() {
    if (!stop && car && cubeToFollow) {
        relativeDirection = car->transform().inverse_transform_point(cubeToFollow->transform().position());
        finalDirection = steer_toward(relativeDirection, maxSteerAngle);
        if (target) target->set_steer(finalDirection);
    }
    const float h = engine::Time::fixed_delta();
    velocidad += (distancia < 10.0f ? -0.5f : 0.5f) * h;
    if (target) target->set_throttle(velocidad);
    if (animator.size() >= 2 && target) {
        // Speed in m/s becomes km/h and mph, each divided by 50 for the needle: 10 m/s gives 36 /
        // 50 = 0.72 and 22.37 / 50 = about 0.45.
        if (animator[0]) animator[0]->set_float(aguja, target->speed() * 3.6f / 50.0f);
        if (animator[1]) animator[1]->set_float(aguja, target->speed() * 2.237f / 50.0f);
    }
    if (car && cubeToFollow)
        distancia = glm::length(car->transform().position() - cubeToFollow->transform().position());
    velocidad = engine::mathf::clamp(velocidad, minVelocidad, maxVelocidad);
}

// Rewrites the stored pose each frame, overriding whatever physics did to the car meanwhile.
void selfDrive::update() {
    if (!estatico || !car) return;
    car->transform().set_position(posCar);
    car->transform().set_rotation(rotCar);
}

// Setting stop also ends the steering updates in fixed_update, so the zero steer written here
// lasts until DriveCar() is called.
void selfDrive::StopCar() {
    stop = true;
    minVelocidad = 0.0f;
    maxVelocidad = 0.0f;
    if (target) {
        target->set_handbrake(1.0f);
        target->set_steer(0.0f);
    }
}

void selfDrive::DriveCar() {
    stop = false;
    if (target) target->set_handbrake(0.0f);
    minVelocidad = copyMinVel;
    maxVelocidad = copyMaxVel;
}

// The pose is taken when holding begins, so the car stays where it stands now.
void selfDrive::SetEstatico(bool b) {
    if (b && car) {
        posCar = car->transform().position();
        rotCar = car->transform().rotation();
    }
    estatico = b;
}

// ---- the guide

namespace {
// Depth first, parent before children, and this order is the route: A with child A1, followed by
// B, gives A, A1, B.
void collect(engine::Transform& t, std::vector<Ref<Object>>& out) {
    for (engine::Transform* c : t.children()) {
        out.emplace_back(&c->object());
        collect(*c, out);
    }
}
}  // namespace

// Stores a unit direction to the current node. On top of the node it becomes zero, which avoids
// dividing by zero.
void DriveCube::aim() {
    if (!usable() || nudoActual < 0 || nudoActual >= static_cast<int>(nudos.size())) return;
    Object* n = nudos[static_cast<std::size_t>(nudoActual)].get();
    if (!n) return;
    Vec3 d = n->transform().position() - obj->transform().position();
    float len = glm::length(d);
    direccion = len > 1e-6f ? d / len : Vec3(0.0f);
}

// Entry 0 is the path root itself, so the route begins at 1 and needs two entries. A root with
// three children gives four entries and runs 1, 2, 3.
void DriveCube::start() {
    nudos.clear();
    if (camino) {
        nudos.emplace_back(camino);
        collect(camino->transform(), nudos);
    }
    nudoActual = 1;
    if (!usable()) {
        engine::log::warn("DriveCube on \"{}\": needs a guide and two path nodes; the guide stays", name());
        return;
    }
    aim();
}

void DriveCube::update() {
    if (!usable()) return;
    // Indexed without a range check: start() and the advance below keep nudoActual between 1 and
    // the last entry.
    Object* n = nudos[static_cast<std::size_t>(nudoActual)].get();
    if (n && !stop && glm::length(obj->transform().position() - n->transform().position()) < 1.0f) {
        if (nudoActual >= static_cast<int>(nudos.size()) - 1) {
            if (loop)
                nudoActual = 1;
            else
                stop = true;
        } else {
            ++nudoActual;
        }
    }
    aim();
    // The guide waits unless the car is within distancia. With the default 10, a car 12 units
    // behind holds it still until the gap closes.
    if (car && !stop && glm::length(car->transform().position() - obj->transform().position()) < distancia)
        obj->transform().set_position(obj->transform().position() + direccion * velocidad * engine::Time::delta());
}

// The strings are the keys scene data uses, hence "auto" for auto_. References that awake() fills,
// such as control and cc, are left out.
ENGINE_COMPONENT(DriveCar, engine::Behaviour, [](auto& t) {
    using D = DriveCar;
    t.field("carAmx", &D::carAmx)
        .field("Tutorial", &D::Tutorial)
        .field("guardar", &D::guardar)
        .field("jugador", &D::jugador)
        .field("camaraObj", &D::camaraObj)
        .field("botonObj", &D::botonObj)
        .field("auto", &D::auto_)
        .field("pos", &D::pos)
        .field("path", &D::path)
        .field("Sonido", &D::Sonido)
        .field("animatorCar", &D::animatorCar)
        .field("Libreria", &D::Libreria)
        .field("Fade", &D::Fade)
        .field("inCar", &D::inCar)
        .field("mover", &D::mover)
        .field("forceIdle", &D::forceIdle)
        .field("palancaAtras", &D::palancaAtras)
        .field("llaveOff", &D::llaveOff)
        .field("openDoor", &D::openDoor)
        .field("closeDoor", &D::closeDoor)
        .field("embreague", &D::embreague)
        .field("frenar", &D::frenar)
        .field("desfrenar", &D::desfrenar)
        .field("keep", &D::keep)
        .field("empezar", &D::empezar)
        .field("endIkVolanteRight", &D::endIkVolanteRight)
        .field("endIkVolanteLeft", &D::endIkVolanteLeft)
        .field("frenarIk", &D::frenarIk)
        .field("continuarIk", &D::continuarIk)
        .field("sonido", &D::sonido)
        .field("engineSound", &D::engineSound)
        .field("objToActive", &D::objToActive)
        .field("posicionar", &D::posicionar)
        .method("HandleEstacionar", &D::HandleEstacionar)
        .method("Palanca", &D::Palanca)
        .method("Llave", &D::Llave)
        .method("OpenDoorCar", &D::OpenDoorCar)
        .method("CloseDoorCar", &D::CloseDoorCar)
        .method("Cuerpo", &D::Cuerpo)
        .method("Cuerpo1", &D::Cuerpo1)
        .method("HandleFrenarIK", &D::HandleFrenarIK)
        .method("EndIkLeft", &D::EndIkLeft);
});
// Working values such as distancia, the copied limits and the held pose are not exposed; awake()
// and fixed_update() produce them.
ENGINE_COMPONENT(selfDrive, engine::Behaviour, [](auto& t) {
    using S = selfDrive;
    t.field("target", &S::target)
        .field("cubeToFollow", &S::cubeToFollow)
        .field("car", &S::car)
        .field("maxSteerAngle", &S::maxSteerAngle)
        .field("velocidad", &S::velocidad)
        .field("minVelocidad", &S::minVelocidad)
        .field("maxVelocidad", &S::maxVelocidad)
        .field("animator", &S::animator)
        .field("aguja", &S::aguja)
        .field("stop", &S::stop)
        .field("detener", &S::detener)
        .field("estatico", &S::estatico)
        .method("StopCar", &S::StopCar)
        .method("DriveCar", &S::DriveCar)
        .method("MinVel", &S::MinVel)
        .method("MaxVel", &S::MaxVel)
        .method("SetEstatico", &S::SetEstatico);
});
// nudos and nudoActual are absent because start() rebuilds them from camino.
ENGINE_COMPONENT(DriveCube, engine::Behaviour, [](auto& t) {
    using D = DriveCube;
    t.field("camino", &D::camino)
        .field("obj", &D::obj)
        .field("velocidad", &D::velocidad)
        .field("car", &D::car)
        .field("loop", &D::loop)
        .field("distancia", &D::distancia)
        .method("Vel", &D::Vel);
});

}  // namespace game
