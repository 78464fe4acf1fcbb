/*
 * Moves the player's capsule once a frame from the stick, the buttons and the animator's state,
 * and keeps the eight wall flags that limit it. update runs mover, whose steps depend on their
 * order: movement mode, posture, running, stamina, gravity, one controller move, then the sensor
 * depths. The sensors raise and lower the flags through bandera; mover reads them to stop a run
 * and to resize the sensor volumes, so each side feeds the other. movimiento is a speed until the
 * end of step 6, where it becomes the frame's step.
 */
#include "player/motor.h"

#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/physics/physics.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/registry.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Time;
using engine::Vec2;
using engine::Vec3;

namespace {
// The centre is half the height, so the capsule's bottom stays at 0 when crouching: 0.15 - 0.3 / 2
// = 0, as with the standing defaults, 0.36 - 0.72 / 2.
constexpr float centro_agachado = 0.15f;
constexpr float altura_agachado = 0.3f;
}  // namespace

// The values set on the component become the reference ones: velocidadRun gives the top speed here
// and is then reused by mover as the current speed. The front sensor's depth serves as the resting
// depth of all eight.
void motor::awake() {
    muerto = false;
    if (engine::Object* s = sensor(0)) copyDistancia = s->transform().local_scale().z;
    valorRecoverSpeed = recoverSpeed;
    valorVelRun = velocidadRun;
    valorResistencia = resistencia;
    if (jugador) {
        centerCharacter = jugador->center().y;
        heightCharacter = jugador->height();
    }
}

// An index out of range and an empty entry end the same way. One flag covers all sensors, so only
// the first missing one is named in the log.
engine::Object* motor::sensor(int index) {
    if (index >= 0 && index < static_cast<int>(triggers.size()))
        if (engine::Object* o = triggers[static_cast<std::size_t>(index)].get()) return o;
    if (!avisadoSensores_)
        engine::log::warn("motor on \"{}\": wall sensor {} is missing (triggers holds {})", name(), index, triggers.size());
    avisadoSensores_ = true;
    return nullptr;
}

void motor::profundidad(int index, float depth) {
    engine::Object* s = sensor(index);
    if (!s) return;
    Vec3 sc = s->transform().local_scale();
    if (sc.z != depth) s->transform().set_local_scale(Vec3(sc.x, sc.y, depth));
}

// Keeps the x and z of the centre that mover read into jugadorTemp, so that read must come first.
void motor::postura(float center_y, float height) {
    engine::CharacterController& cc = *jugador;
    Vec3 c(jugadorTemp.x, center_y, jugadorTemp.z);
    if (cc.center() != c) cc.set_center(c);
    if (cc.height() != height) cc.set_height(height);
}

// bloquear stops walking, gravity and the stamina step inside mover, but recuperacion still runs.
void motor::update() {
    float dt = Time::delta();
    if (!bloquear) {
        // mover dereferences all five without a test, so one missing reference skips it; avisado_
        // keeps the error from repeating every frame.
        if (jugador && boton && joy && control && control->animador) {
            mover(dt);
        } else if (!avisado_) {
            engine::log::error("motor on \"{}\": jugador, boton, joy or control is not set", name());
            avisado_ = true;
        }
    }
    recuperacion(dt);
}

void motor::mover(float dt) {
    engine::CharacterController& cc = *jugador;
    GuiBotones& bt = *boton;
    controlador& ctl = *control;
    engine::Animator& an = *ctl.animador;
    engine::Transform& tr = transform();
    float blend = an.get_float("RotarCaminarCorrer");
    bool busy = ctl.haciendo || ctl.haciendo1;
    Vec2 stick = joy->position;
    float rawY = joy->position1.y;

    // 1.
    jugadorTemp = cc.center();

    // 2. Movement mode.
    auto escalera = [&] { tr.set_position(tr.position() + direccion * rawY * 0.7f * dt); };
    auto empuje = [&] {
        if (rawY >= 0.0f) movimiento = tr.forward() * (rawY / 5.0f);
    };
    // The walking speeds used here were chosen by the posture step of the previous call, so a
    // change of posture alters the walk one frame later.
    if (!ctl.estaRotando && !busy && !bt.run && ctl.caminar && blend > 0.5f && blend < 1.5f) {
        moveTemp = Vec3(stick.x, 0.0f, stick.y);
        Vec3 w = tr.transform_direction(moveTemp);
        // Flattened before normalising, so a tilted body loses no horizontal speed.
        w.y = 0.0f;
        w = engine::vec::normalized(w);
        joyPos = Vec2(std::fabs(stick.x), std::fabs(stick.y));
        // The larger axis picks the speed and scales it; a tie goes to the sideways one. A stick
        // at (0.3, 0.8) while standing moves at 0.8 * 2.1 = 1.68 along its own direction.
        if (joyPos.y > joyPos.x) w *= joyPos.y * (stick.y > 0.0f ? velocidadAdelante : velocidadAtras);
        else w *= joyPos.x * velocidadLados;
        movimiento = w;
    } else if (busy) {
        if (inLadder) escalera();
        else if (!empujar) movimiento = tr.forward() * avanza;
        else empuje();
    } else {
        if (inLadder) escalera();
        else if (empujar) empuje();
    }

    // 3. Posture.
    bool deslizando = an.current_state_is(0, deslizarse);
    // Turning or a set mascara fits neither this case nor the next, so the capsule then keeps its
    // last shape unless sliding or alwaysCrouch applies.
    if ((bt.run || !bt.crouch) && !ctl.estaRotando && !deslizando && !ctl.mascara) {
        postura(centerCharacter, heightCharacter);
        velocidadAdelante = 2.1f;
        velocidadAtras = 2.0f;
        velocidadLados = 1.7f;
    } else if (!bt.run && bt.crouch && !ctl.estaRotando && !ctl.mascara) {
        postura(centro_agachado, altura_agachado);
        velocidadAdelante = 1.0f;
        velocidadAtras = 0.85f;
        velocidadLados = 1.2f;
    } else if (deslizando) {
        postura(centro_agachado, altura_agachado);
    } else if (bt.alwaysCrouch) {
        // Reached only while turning or with mascara set, as the cases above take everything else.
        postura(centro_agachado, altura_agachado);
        velocidadAdelante = 1.0f;
        velocidadAtras = 0.85f;
        velocidadLados = 1.2f;
    }

    // 4. Running: always straight ahead.
    bool diagonal = izquierdaDelante || derechaDelante;
    if (!adelante && bt.run && !busy && !bt.crouch) {
        profundidad(0, diagonal ? copyDistancia + 0.3f : copyDistancia);
        if (blend > 1.2f && !ctl.cargandoLigero && !ctl.mascara) velocidadRun += 10.0f * dt;
        else velocidadRun -= 10.0f * dt;
        // The other branch leaves velocidadRun at 0, so the clamp lifts a new run straight to the
        // walking speed: at dt 0.02 and a blend above 1.2, 0.2 becomes 2.1, then 2.3, up to
        // valorVelRun.
        velocidadRun = engine::mathf::clamp(velocidadRun, velocidadAdelante, valorVelRun);
        suavizar = engine::mathf::smooth_damp(suavizar, 1.0f, velocity1, 0.4f, dt);
        moveTemp = Vec3(0.0f, 0.0f, suavizar * velocidadRun);
        movimiento = tr.forward() * (suavizar * velocidadRun);
    } else {
        velocidadRun = 0.0f;
        suavizar = 0.0f;
        if (bt.run) {
            // With the button still held, the front sensor stays long beside a diagonal wall;
            // shortening it could clear adelante and restart the run on the next frame.
            if (diagonal) profundidad(0, copyDistancia + 0.3f);
        } else if (!(izquierdaDelante && derechaDelante)) {
            profundidad(0, copyDistancia);
        }
    }

    // 5. Stamina.
    resistenciaPaso(dt);

    // 6. Gravity and jump.
    if (!noGravedad) {
        Vec3 g = engine::Physics::gravity();
        if (cc.is_grounded()) {
            // Cleared on each grounded frame so that fall speed doesn't build up while standing; g
            // is still added below as a speed and presses the capsule down.
            velocity = Vec3(0.0f);
            if (bt.jump) {
                Vec3 v = cc.velocity();
                velocity = Vec3(v.x, alturaSalto, v.z);
            }
        } else {
            velocity.y += g.y * dt * gravedad;
            // Applied before velocity is added, so the air factor touches the steering and not the
            // jump's own drift; with run held only a third of it is used.
            impulsoTemp = bt.run ? impulsoAire / 3.0f : impulsoAire;
            movimiento.x *= impulsoTemp;
            movimiento.z *= impulsoTemp;
        }
        movimiento += velocity;
        movimiento += g;
    }
    movimiento *= dt;
    cc.move(movimiento);

    // 7. Sensor depths: a corner lengthens the sensors between its walls.
    float c = copyDistancia;
    // The longer reach lasts only while both neighbours touch: with c at 0.5, adelante and derecha
    // together give sensor 1 a depth of 0.67, and losing either brings back 0.5.
    profundidad(1, adelante && derecha ? c + 0.17f : c);
    profundidad(3, derecha && atras ? c + 0.17f : c);
    profundidad(5, atras && izquierda ? c + 0.17f : c);
    profundidad(7, izquierda && adelante ? c + 0.17f : c);
    // While run is held, step 4 decides the depth of sensor 0 and this must not overwrite it. With
    // a single diagonal wall neither case applies, and the resting depth from step 4 stays.
    if (!bt.run) {
        if (izquierdaDelante && derechaDelante) profundidad(0, c + 0.18f);
        else if (!izquierdaDelante && !derechaDelante) profundidad(0, c);
    }
    profundidad(2, derechaDelante && derechaAtras ? c + 0.18f : c);
    profundidad(4, derechaAtras && izquierdaAtras ? c + 0.18f : c);
    profundidad(6, izquierdaAtras && izquierdaDelante ? c + 0.18f : c);
}

// ---- wall sensors

void SensorPared::on_trigger_enter(engine::Collider& other) {
    int capa = other.object().layer();
    for (i = 0; i < static_cast<int>(layerPared.size()); ++i) {
        if (layerPared[static_cast<std::size_t>(i)] != capa) continue;
        // A collider reported twice is kept once, so a single exit is enough to remove it.
        bool ya = std::any_of(dentro_.begin(), dentro_.end(), [&](const auto& r) { return r.get() == &other; });
        if (!ya) dentro_.emplace_back(&other);
        actualizar();
        return;
    }
}

void SensorPared::on_trigger_exit(engine::Collider& other) {
    auto capa = std::find(layerPared.begin(), layerPared.end(), other.object().layer());
    id = static_cast<int>(capa - layerPared.begin());
    // A destroyed wall is reported by a stand-in collider; its own Ref already reads empty.
    std::erase_if(dentro_, [&](const auto& r) { return !r || r.get() == &other; });
    actualizar();
}

engine::LayerMask SensorPared::trigger_layers() const {
    engine::LayerMask m;
    for (int capa : layerPared) m = m | engine::LayerMask::of(capa);
    return m;
}

void SensorPared::fixed_update() {
    // Walls that left without an exit (destroyed, switched off, moved to another layer).
    auto gone = [&](const engine::Ref<engine::Collider>& r) {
        engine::Collider* c = r.get();
        if (!c || !c->registered()) return true;
        return std::find(layerPared.begin(), layerPared.end(), c->object().layer()) == layerPared.end();
    };
    if (std::any_of(dentro_.begin(), dentro_.end(), gone)) {
        std::erase_if(dentro_, gone);
        actualizar();
    }
}

// A disabled sensor lets go of its walls, or its flag could stay raised with nothing left to lower
// it.
void SensorPared::on_disable() {
    dentro_.clear();
    actualizar();
}

// The flag follows the list and not single events: with two walls inside, one leaving takes
// cantidadTrigger from 2 to 1 and the flag stays true. Without a Motor only the count changes.
void SensorPared::actualizar() {
    cantidadTrigger = static_cast<int>(dentro_.size());
    if (motor* m = Motor.get()) bandera(*m) = !dentro_.empty();
}

ENGINE_COMPONENT(motor, engine::Behaviour, [](auto& t) {
    using M = motor;
    t.field("boton", &M::boton)
        .field("joy", &M::joy)
        .field("control", &M::control)
        .field("velocidadAdelante", &M::velocidadAdelante)
        .field("velocidadAtras", &M::velocidadAtras)
        .field("velocidadLados", &M::velocidadLados)
        .field("jugador", &M::jugador)
        .field("jugadorTemp", &M::jugadorTemp)
        .field("centerCharacter", &M::centerCharacter)
        .field("heightCharacter", &M::heightCharacter)
        .field("alturaSalto", &M::alturaSalto)
        .field("movimiento", &M::movimiento)
        .field("joyPos", &M::joyPos)
        .field("velocity", &M::velocity)
        .field("gravedad", &M::gravedad)
        .field("impulsoAire", &M::impulsoAire)
        .field("impulsoTemp", &M::impulsoTemp)
        .field("velocidadRun", &M::velocidadRun)
        .field("valorVelRun", &M::valorVelRun)
        .field("suavizar", &M::suavizar)
        .field("velocity1", &M::velocity1)
        .field("moveTemp", &M::moveTemp)
        .field("avanza", &M::avanza)
        .field("triggers", &M::triggers)
        .field("copyDistancia", &M::copyDistancia)
        .field("adelante", &M::adelante)
        .field("derechaDelante", &M::derechaDelante)
        .field("derecha", &M::derecha)
        .field("derechaAtras", &M::derechaAtras)
        .field("atras", &M::atras)
        .field("izquierdaAtras", &M::izquierdaAtras)
        .field("izquierda", &M::izquierda)
        .field("izquierdaDelante", &M::izquierdaDelante)
        .field("deslizarse", &M::deslizarse)
        .field("bloquear", &M::bloquear)
        .field("noGravedad", &M::noGravedad)
        .field("inLadder", &M::inLadder)
        .field("direccion", &M::direccion)
        .field("empujar", &M::empujar);
    t.field("sonido", &M::sonido)
        .field("vida", &M::vida)
        .field("muerto", &M::muerto)
        .field("recivedDamage", &M::recivedDamage)
        .field("valorVida", &M::valorVida)
        .field("recuperarse", &M::recuperarse)
        .field("curarse", &M::curarse)
        .field("recuperarVida", &M::recuperarVida)
        .field("recoverSpeed", &M::recoverSpeed)
        .field("valorRecoverSpeed", &M::valorRecoverSpeed)
        .field("blood", &M::blood)
        .field("textoLastimado", &M::textoLastimado)
        .field("showTexto", &M::showTexto)
        .field("resistencia", &M::resistencia)
        .field("valorResistencia", &M::valorResistencia)
        .field("vel", &M::vel)
        .field("tomarAgua", &M::tomarAgua)
        .field("cansado", &M::cansado)
        .field("textoCansado", &M::textoCansado)
        .field("showTextoCansado", &M::showTextoCansado)
        .field("silencio", &M::silencio)
        .field("eventos", &M::eventos);
    t.method("block", &M::block)
        .method("unblock", &M::unblock)
        .method("Damage", &M::Damage)
        .method("Damage2", &M::Damage2)
        .method("AplicarBotiquin", &M::AplicarBotiquin)
        .method("ResetVida", &M::ResetVida)
        .method("AcelerarResistencia", &M::AcelerarResistencia)
        .method("AumentarResistencia", &M::AumentarResistencia)
        .method("DisminuirResistencia", &M::DisminuirResistencia)
        .routine("Damage1", &M::Damage1);
});

ENGINE_COMPONENT(SensorPared, engine::Behaviour, [](auto& t) {
    t.field("Motor", &SensorPared::Motor)
        .field("layerPared", &SensorPared::layerPared)
        .field("i", &SensorPared::i)
        .field("id", &SensorPared::id)
        .field("cantidadTrigger", &SensorPared::cantidadTrigger);
});
// SensorPared is abstract, so these eight are the ones to place. They add no fields, and each
// picks its flag in bandera; atrasDerecha writes the motor's derechaAtras.
ENGINE_COMPONENT(Adelante, SensorPared, nullptr);
ENGINE_COMPONENT(derechaDelante, SensorPared, nullptr);
ENGINE_COMPONENT(derecha, SensorPared, nullptr);
ENGINE_COMPONENT(atrasDerecha, SensorPared, nullptr);
ENGINE_COMPONENT(atras, SensorPared, nullptr);
ENGINE_COMPONENT(izquierdaAtras, SensorPared, nullptr);
ENGINE_COMPONENT(izquierda, SensorPared, nullptr);
ENGINE_COMPONENT(izquierdaDelante, SensorPared, nullptr);

}  // namespace game
