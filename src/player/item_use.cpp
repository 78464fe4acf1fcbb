// Item uses played on the player's own body and view: lighting and putting out the candle,
// bandaging, drinking, the hand held aside while examining and the gesture after a pick-up.
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/look_camera.h"
#include "player/registry.h"
#include "items/candle.h"
#include "story/overlays.h"

namespace game {

using engine::Time;

namespace {
soundJugador* sonidos(const engine::Ref<libreria>& l) { return l ? l->sonidoJugador.get() : nullptr; }
VelaInventarioUpdate* vela(const engine::Ref<libreria>& l) { return l ? l->velaInventario.get() : nullptr; }
void mostrar(const engine::Ref<engine::Object>& o, bool on) {
    if (engine::Object* p = o.get()) p->set_active(on);
}
}  // namespace

// Frees the right hand: a lit candle goes out, anything else is dropped; then waits for the hand,
// at most `espera_mano` seconds. `manoLiberada_` says whether it came free: a use that needs the hand
// does not start without it.
engine::Routine controlador::liberarManoDerecha() {
    // Set before the early return, so a hand that is already free counts as freed.
    manoLiberada_ = true;
    if (!manoDerechaEnUso) co_return;
    if (velaOn) {
        // Without the candle entry nothing here can put the candle out, so the routine reports
        // failure at once instead of waiting for the deadline.
        if (VelaInventarioUpdate* v = vela(Libreria)) v->ForzarApagado(true);
        else {
            engine::log::warn("controlador: no candle entry to put the candle out; the right hand stays taken");
            manoLiberada_ = false;
            co_return;
        }
    } else if (boton) {
        boton->LiberarMano();
    }
    // The release takes frames, so the flag is polled. OffCandle, for one, clears it 0.5 s after
    // its start (0.3 + 0.2), and a shorter espera_mano would give up on it.
    float limite = Time::time() + espera_mano;
    while (manoDerechaEnUso && Time::time() < limite) co_await engine::next_frame();
    if (manoDerechaEnUso) {
        engine::log::warn("controlador: the right hand could not be freed (nothing dropped it); the item use does not start");
        manoLiberada_ = false;
    }
}

// A use given up before it began: the view and the posture limits go back.
void controlador::abandonarUso(bool agachado_) {
    // reset3 makes cam::update pull the pitch towards lookY until it is cleared. Only a crouched
    // use widens the limits, so only then are 15 and 83 sent back.
    if (cam* cm = camara.get()) {
        cm->reset3 = false;
        if (agachado_) cm->SendAngleLimit(15.0f, 83.0f);
    }
    restaurarRotacion = false;
    mascara = false;
}

// Lights the candle in timed steps, 1.41 s of waits in all: view down, lighter sound, flame shown,
// view up, and last the call to the candle entry.
engine::Routine controlador::OnCandle() {
    if (!listo()) co_return;
    mascara = true;
    // A hand that holds the candle is left alone: freeing it would put out the candle this routine
    // is lighting.
    if (manoDerechaEnUso && !velaOn) {
        co_await liberarManoDerecha();
        if (!manoLiberada_) {
            mascara = false;
            co_return;
        }
    }
    tiempoManoIzquierda = Time::time() + 0.5f;
    // Raised again after the wait, during which another routine may have lowered it, as OffCandle
    // can at its end.
    mascara = true;
    animador->set_integer(UsarManoDerecha, 2);
    animador->set_integer(UsarManoIzquierda, 2);
    // Both flags go up before the first timed wait, so a use that starts meanwhile finds the hand
    // taken and goes through the candle branch of liberarManoDerecha.
    manoDerechaEnUso = true;
    velaOn = true;
    cam& cm = *camara;
    if (!boton->crouch) {
        cm.lookY = 50.0f;
    } else {
        cm.RestaurarAngulo();
        cm.lookY = 60.0f;
    }
    cm.timeResetAngle(0.22f);
    cm.reset3 = true;
    co_await engine::wait_seconds(0.5f);

    animador->set_integer(UsarManoIzquierda, 0);
    animador->set_integer(UsarManoDerecha, 1);
    if (soundJugador* s = sonidos(Libreria); s && s->encendedor)
        engine::play_clip_at_point(s->encendedor, s->transform().position(), 0.75f);
    co_await engine::wait_seconds(0.3f);

    mostrar(particulaVela, true);
    velaOn = true;
    co_await engine::wait_seconds(0.3f);

    camara->timeResetAngle(0.18f);
    camara->lookY = 20.0f;
    co_await engine::wait_seconds(0.31f);

    camara->reset3 = false;
    mascara = false;
    if (VelaInventarioUpdate* v = vela(Libreria)) v->handleEncendido();
}

// forzarMascara leaves mascara up at the end, for a use that goes on after the candle is out.
engine::Routine controlador::OffCandle(bool forzarMascara) {
    mascara = true;
    if (animador) animador->set_integer(UsarManoDerecha, 0);
    if (Libreria && Libreria->rainDropScreen) {
        TextureVideo& r = *Libreria->rainDropScreen;
        r.velocidadColor = 1.0f;
        r.HandleCambiarColor(r.OriginalColor);
    }
    co_await engine::wait_seconds(0.3f);
    mostrar(particulaVela, false);
    co_await engine::wait_seconds(0.2f);
    // velaOn falls before manoDerechaEnUso with no wait between them: whoever polls the hand flag
    // finds the candle already off.
    velaOn = false;
    if (!forzarMascara) mascara = false;
    manoDerechaEnUso = false;
}

engine::Routine controlador::Vendarse(engine::Object* obj) {
    if (!listo()) co_return;
    engine::Ref<engine::Object> prop(obj);
    // The posture is read once. Standing up or crouching during the waits must not change the
    // branch, or limits widened here would not be put back.
    bool agachado_ = boton->crouch;
    mascara = true;
    cam& cm = *camara;
    if (!agachado_) {
        cm.RestaurarAngulo();
        cm.reset4 = false;
        cm.reset3 = true;
        cm.timeResetAngle(0.25f);
        cm.lookY = 55.0f;
    } else {
        restaurarRotacion = true;
        cm.RestaurarAngulo();
        cm.timeResetAngle(0.25f);
        // The target of 90 lies past the usual crouched limit of 83, and late_update clamps the
        // pitch while reset3 pulls it, so the limit is widened first.
        cm.SendAngleLimit(15.0f, 90.0f);
        cm.reset3 = true;
        // reset4 pulls the same pitch and advances the same t; left on, it would act together with
        // reset3.
        cm.reset4 = false;
        cm.lookY = 90.0f;
    }
    co_await liberarManoDerecha();
    if (!manoLiberada_) {
        abandonarUso(agachado_);
        co_return;
    }

    if (soundJugador* s = sonidos(Libreria)) s->SonidoCurandose(0.65f);
    mostrar(prop, true);
    animador->set_integer(inventarioMask, 1);
    co_await engine::wait_seconds(0.25f);

    if (mat.size() > 1 && malla) malla->set_shared_material(mat[1]);
    else if (!malla || mat.size() < 2) engine::log::warn("controlador: no bandaged look (malla or mat[1] missing)");
    if (!agachado_) {
        co_await engine::wait_seconds(1.4f);
        mostrar(prop, false);
        camara->reset3 = false;
        mascara = false;
    } else {
        co_await engine::wait_seconds(1.05f);
        camara->timeResetAngle(0.2f);
        // Back to 70 before the limit returns to 83: narrowing it at 90 would make the view jump.
        // Both postures take 1.65 s (0.25 + 1.4, or 0.25 + 1.05 + 0.35).
        camara->lookY = 70.0f;
        co_await engine::wait_seconds(0.35f);
        restaurarRotacion = false;
        mostrar(prop, false);
        camara->SendAngleLimit(15.0f, 83.0f);
        camara->reset3 = false;
        mascara = false;
    }
}

engine::Routine controlador::BeberAgua() {
    if (!listo()) co_return;
    bool agachado_ = boton->crouch;
    mascara = true;
    cam& cm = *camara;
    if (!agachado_) {
        cm.RestaurarAngulo();
        cm.timeResetAngle(0.25f);
        cm.lookY = 55.0f;
        cm.reset3 = true;
    } else {
        restaurarRotacion = true;
        cm.SendAngleLimit(15.0f, 90.0f);
        cm.RestaurarAngulo();
        cm.timeResetAngle(0.2f);
        cm.lookY = 85.0f;
        cm.reset3 = true;
    }
    co_await liberarManoDerecha();
    if (!manoLiberada_) {
        abandonarUso(agachado_);
        co_return;
    }

    if (soundJugador* s = sonidos(Libreria)) s->SonidoAgua(0.55f);
    animador->set_integer(inventarioMask, 2);
    co_await engine::wait_seconds(1.16f);

    // One step of the head: target pitch, the value for timeResetAngle, and the seconds before the
    // next step. Negative pitch looks up. With 1.16 s before them, the three steps end after 2.16
    // s.
    struct Paso {
        float pitch, speed, wait;
    };
    static constexpr Paso de_pie[] = {{-2.0f, 0.25f, 0.24f}, {-8.0f, 0.2f, 0.5f}, {20.0f, 0.16f, 0.26f}};
    static constexpr Paso agachado_pasos[] = {{9.0f, 0.25f, 0.24f}, {3.0f, 0.25f, 0.5f}, {50.0f, 0.15f, 0.26f}};
    const Paso* tramos = agachado_ ? agachado_pasos : de_pie;
    for (int k = 0; k < 3; ++k) {
        const Paso& p = tramos[k];
        camara->lookY = p.pitch;
        camara->timeResetAngle(p.speed);
        co_await engine::wait_seconds(p.wait);
    }

    if (agachado_) {
        restaurarRotacion = false;
        camara->SendAngleLimit(15.0f, 83.0f);
    }
    camara->reset3 = false;
    mascara = false;
}

engine::Routine controlador::SideHand() {
    if (!animador) co_return;
    int antes = animador->get_integer(UsarManoDerecha);
    animador->set_integer(UsarManoDerecha, 10);
    if (VelaInventarioUpdate* v = vela(Libreria)) v->stopDuracion = true;
    while (haciendo) co_await engine::next_frame();
    VelaInventarioUpdate* v = vela(Libreria);
    // The old pose returns only for a candle still held. If OffCandle ran meanwhile it has written
    // 0, and antes would bring back the pose of a candle that is out.
    if (manoDerechaEnUso && velaOn && v && v->duracion > 0.1f) animador->set_integer(UsarManoDerecha, antes);
    if (v) v->stopDuracion = false;
}

engine::Routine controlador::DespuesDeRecoger(bool mano) {
    if (!animador) co_return;
    const std::string& p = mano ? UsarManoDerecha : UsarManoIzquierda;
    if (!mano) tiempoManoIzquierda = Time::time() + 0.1f;
    animador->set_integer(p, 1);
    co_await engine::wait_seconds(0.1f);
    if (animador) animador->set_integer(p, 0);
}

// Vendarse and BeberAgua set this to 1 and 2 and leave it so; the return to 0 happens here.
void controlador::ResetMask() {
    if (animador) animador->set_integer(inventarioMask, 0);
}

}  // namespace game
