// Damage, healing and stamina, kept by the motor. Damage counts up from 0 (unhurt) to 100 (dead).
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/motor.h"
#include "player/registry.h"

#include <algorithm>

namespace game {

using engine::Time;

void motor::alfaSangre(float a) {
    if (engine::Image* b = blood.get()) b->set_alpha(a);
}

void motor::Damage(float amount) { start_routine(Damage1(amount), "Damage1"); }

// During kit healing the hit is ignored, though the wait and the clearing of the animator flag
// still run. Otherwise a hit of 30 on 40 gives 70 and an overlay alpha of 0.35. valorVida is
// stored before the clamp, as the starting point recuperacion measures from.
engine::Routine motor::Damage1(float damage) {
    engine::Animator* camAnim = control ? control->animadorCam.get() : nullptr;
    if (!curarse) {
        if (camAnim) camAnim->set_bool("lastimado", true);
        if (sonido) sonido->SonidoLastimado(1.0f);
        vida += damage;
        valorVida = vida;
        recivedDamage = damage;
        alfaSangre(vida / 200.0f);
        recuperarse = true;
    }
    vida = engine::mathf::clamp(vida, 0.0f, 100.0f);
    co_await engine::wait_seconds(0.2f);
    // control and its animator are looked up again, since either may have gone during the wait.
    if (control && control->animadorCam) control->animadorCam->set_bool("lastimado", false);
}

// Applies at once, even during kit healing. Death is judged on the unclamped sum.
void motor::Damage2(float damage) {
    recivedDamage = damage;
    vida += damage;
    valorVida = vida;
    recuperarse = true;
    if (vida >= 100.0f) muerto = true;
    vida = engine::mathf::clamp(vida, 0.0f, 101.0f);
}

// With vida 70 and cantidad 50 the target is 20, reached at 40 per second in 1.25 s. recuperacion
// does the lowering and then restores the usual speed.
void motor::AplicarBotiquin(float cantidad) {
    if (curarse || vida <= 0.0f) return;
    curarse = true;
    valorVida = vida;
    recoverSpeed = 40.0f;
    recuperarVida = engine::mathf::clamp(vida - cantidad, 0.0f, 100.0f);
}

void motor::ResetVida() {
    vida = 0.0f;
    muerto = false;
    recivedDamage = 0.0f;
    alfaSangre(0.0f);
}

// Refilling at half the maximum per second fills an empty bar in 2 s. tomarAgua also suspends the
// sprint drain until completa clears it.
void motor::AcelerarResistencia() {
    tomarAgua = true;
    vel = valorResistencia * 0.5f;
}

void motor::AumentarResistencia() { resistencia += vel * Time::delta(); }
void motor::DisminuirResistencia() { resistencia -= 0.5f * Time::delta(); }

// The caller must ensure that control, its animator and boton exist, as they are used here
// untested.
void motor::resistenciaPaso(float dt) {
    engine::Animator& an = *control->animador;
    float sprint = an.get_float("correrTrotar");
    auto llena = [&] { return resistencia >= valorResistencia; };
    auto rellenar = [&] {
        if (resistencia < valorResistencia) resistencia += vel * dt;
        else resistencia = valorResistencia;
    };
    auto completa = [&] {
        resistencia = valorResistencia;
        vel = 0.35f;
        tomarAgua = false;
    };

    if (boton->run) {
        if (tomarAgua && !llena() && sprint < 0.4f) resistencia += vel * dt;
        else if (llena()) completa();
        // Draining needs sprint above 0.5 and refilling needs it below 0.4, so in between stamina
        // holds still, unless cansado or adelante forces a refill.
        if (!cansado && !adelante && !tomarAgua && sprint > 0.5f) resistencia -= 0.5f * dt;
        if ((cansado || adelante || sprint < 0.4f) && !tomarAgua) rellenar();
    } else {
        if (!llena()) resistencia += vel * dt;
        else completa();
    }

    // Tired until stamina is back past max / 1.8; each list runs once per exhaustion.
    if (resistencia <= 0.0f) {
        if (engine::Object* txt = textoCansado.get(); showTextoCansado && txt && !txt->active_self()) {
            txt->set_active(true);
            showTextoCansado = false;
        }
        cansado = true;
        // silencio latches the pair of events. With a maximum of 9, eventos[1] fires above 4.5,
        // slightly before cansado clears above 5.
        if (silencio == 0) {
            if (!eventos.empty()) eventos[0].invoke();
            silencio = 1;
        }
    } else if (resistencia > valorResistencia / 1.8f) {
        cansado = false;
        showTextoCansado = true;
    }
    if (resistencia > valorResistencia * 0.5f && silencio == 1) {
        if (eventos.size() > 1) eventos[1].invoke();
        silencio = 0;
    }
}

void motor::recuperacion(float dt) {
    // A hit heals back half of itself: slowly for its first 1/3.5, then at once to one half.
    if (recuperarse && !curarse && vida < 100.0f) {
        // A hit of 35 on an unhurt player sets valorVida to 35 and tope to 25: vida sinks
        // gradually to 25, then jumps to 17.5.
        float tope = valorVida - recivedDamage / 3.5f;
        if (vida > tope) {
            vida -= recoverSpeed * dt;
        } else {
            vida = valorVida - recivedDamage * 0.5f;
            recuperarse = false;
        }
        alfaSangre(engine::mathf::clamp(vida / 100.0f, 0.0f, 0.55f));
    }
    if (curarse) {
        if (vida > recuperarVida) {
            vida -= recoverSpeed * dt;
        } else {
            vida = recuperarVida;
            // Also drops the pending recovery of an earlier hit, which would otherwise move vida
            // away from the kit's target.
            recuperarse = false;
            curarse = false;
            recoverSpeed = valorRecoverSpeed;
        }
        alfaSangre(vida / 150.0f);
    }
    if (vida > 60.0f && vida < 100.0f && !curarse) {
        if (engine::Object* txt = textoLastimado.get(); txt && !txt->active_self() && showTexto) txt->set_active(true);
        // Cleared even when there is no text to show, so the warning is offered once until vida
        // returns to 0.
        showTexto = false;
    }
    // Exact comparison works because ResetVida and a full kit heal both assign exactly 0.
    if (vida == 0.0f) showTexto = true;
}

}  // namespace game
