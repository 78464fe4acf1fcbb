/*
 * Turns finger or mouse drags on the right half of the screen into pitch (yAngle) and yaw
 * (xAngle), writes them to the camera and, in normal play, gives the yaw to the body. Other code
 * steers the view by setting lookY, lookX and speedResetAngle and raising one of the reset flags.
 * In each frame update comes first, with the pitch pulls and the freeze rule, then late_update
 * with input, limits and the final rotation, and on_pre_render pins the position. The rest stores
 * the sensitivity and keeps presses on the interface from turning the view.
 */
#include "player/look_camera.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/reflect/registry.h"
#include "engine/store/store.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/registry.h"
#include "shell/pause_menu.h"

#include <algorithm>
#include <cmath>

namespace game {

using engine::Input;
using engine::Quat;
using engine::Time;
using engine::Vec2;
using engine::Vec3;
namespace mathf = engine::mathf;
namespace quat = engine::quat;

bool MouseInputUIBlocker::BlockedByUI = false;

void cam::awake() {
    cinematica = true;
    if (engine::Object* j = jugador.get()) {
        boton = engine::Ref<GuiBotones>(j->get_component<GuiBotones>());
        control = engine::Ref<controlador>(j->get_component<controlador>());
    }
}

// How far a drag must go before it turns the view: 10 pixels on a screen 2100 wide.
void cam::start() { cantidad = static_cast<float>(ancho()) * 0.1f / 21.0f; }

// At least 1, because the input code divides by it.
int cam::ancho() const {
    int w = Input::screen_width();
    return w > 0 ? w : 1;
}

bool cam::en_pausa() const { return Pausa && Pausa->pausa; }

void cam::aplicar_rotacion(const Quat& q) {
    if (engine::Object* c = camara.get()) c->transform().set_rotation(q);
}

void cam::update() {
    float dt = Time::delta();
    engine::Object* c = camara.get();
    bool haciendo = control && control->haciendo;

    // The roll follows the reference outside cinematic mode.
    if (!cinematica && c && objReference)
        c->transform().set_rotation(quat::euler(camaraTemp.x, camaraTemp.y, objReference->transform().euler_angles().z));

    // t grows while the pull starts from the current pitch each frame, so the approach speeds up.
    // It ends at t = 1.5 or once the pitch is 5 degrees inside the limits: with 45 up and 75 down,
    // between -40 and 70.
    if (reset) {
        yAngle = mathf::lerp(yAngle, lookY, t);
        t += speedResetAngle * dt;
        if (t >= 1.5f || (yAngle < limiteAnguloAbajo - 5.0f && yAngle > 5.0f - limiteAnguloArriba)) reset = false;
    }
    // Ends by time alone. t is shared by the pulls, so two at once would advance it twice a frame.
    if (reset1) {
        yAngle = mathf::lerp(yAngle, lookY, t);
        t += speedResetAngle * dt;
        if (t >= 1.2f) reset1 = false;
    }
    // Here speedResetAngle is a smoothing time: a larger value is slower, the reverse of the other
    // pulls.
    if (reset2) yAngle = mathf::smooth_damp(yAngle, lookY, velocity, speedResetAngle, dt);

    // congelar lifts the pitch clamp in late_update. A forced look outranks examining, and the
    // first two pulls keep the present value, so that a pull from outside the limits is not cut
    // short.
    if (forceToLook) congelar = false;
    else if (haciendo) congelar = true;
    else if (!reset && !reset1 && !cinematica) congelar = false;

    // This pull has no end of its own and is not named in the freeze rule above, so the pitch
    // clamp still holds for it and whoever raises it has to clear it.
    if (reset3) {
        yAngle = mathf::lerp(yAngle, lookY, t);
        t += speedResetAngle * dt;
    }

    // Clamp and sideways look come back once the angle is already inside its range, so the clamp
    // does not make the view jump.
    if (cinematica) {
        if (yAngle > -limiteAnguloArriba && yAngle < limiteAnguloAbajo) congelar = false;
        float lo = std::min(limitAngleSideMin, limitAngleSideMax), hi = std::max(limitAngleSideMin, limitAngleSideMax);
        if (xAngle > lo && xAngle < hi && !bloqueado) mirar = true;
    }
}

bool cam::puede_mirar_x() const {
    bool haciendo = control && control->haciendo;
    return (!reset1 && !haciendo && mirar && dentroDeLimites) || (forceToLook && dentroDeLimites) || bloqueado;
}

void cam::entrada_tactil(float w, bool paused) {
    const auto& touches = Input::touches();
    bool haciendo = control && control->haciendo;
    if (touches.empty()) {
        toqueId = -2;
        presionado = false;
    }
    for (const engine::Touch& tc : touches) {
        // A finger is taken only at its start and only while none is held, so a second one cannot
        // take the view over.
        if (tc.phase == engine::TouchPhase::began && touchArea.contains(tc.position) && !presionado && !paused &&
            !MouseInputUIBlocker::BlockedByUI && toqueId == -2) {
            toqueId = tc.finger_id;
            primerToque = Vec3(tc.position, 0.0f);
            presionado = true;
        }
        bool owner = tc.finger_id == toqueId;
        if (owner && presionado && !paused) {
            segundoToque = Vec3(tc.position, 0.0f);
            // Measured from the press point, not from the last frame, so small trembling does not
            // turn the view.
            if (std::fabs(segundoToque.x - primerToque.x) > cantidad || std::fabs(segundoToque.y - primerToque.y) > cantidad) {
                // Movement as a percentage of the width, so resolution does not matter: 21 pixels
                // on 2100 give 1.
                if (puede_mirar_x()) x = tc.delta.x / w * 100.0f;
                // During examining or an item use (reset3) the vertical drag is not taken, since
                // it would work against the pull; a forced look within its limits and a locked
                // view are the exceptions.
                if ((reset && reset1) || haciendo || reset3 || !mirar || !dentroDeLimites) {
                    if ((forceToLook && dentroDeLimites) || bloqueado) y = tc.delta.y / w * 100.0f;
                    else if (reset) smoothY = y = 0.0f;
                } else {
                    y = tc.delta.y / w * 100.0f;
                }
            }
        }
        bool ended = tc.phase == engine::TouchPhase::ended || tc.phase == engine::TouchPhase::canceled;
        if ((ended && owner) || paused) {
            toqueId = -2;
            x = y = 0.0f;
            presionado = false;
        }
    }
}

void cam::entrada_raton(float w, bool paused) {
    bool haciendo = control && control->haciendo;
    Vec2 m = Input::mouse_position();
    if (Input::get_mouse_button_down(0) && touchArea.contains(m) && !MouseInputUIBlocker::BlockedByUI) {
        primerToque = Vec3(m, 0.0f);
        presionado = true;
    }
    if (Input::get_mouse_button(0) && presionado && !paused) {
        segundoToque = Vec3(m, 0.0f);
        if (std::fabs(segundoToque.x - primerToque.x) > cantidad || std::fabs(segundoToque.y - primerToque.y) > cantidad) {
            float ax = Input::get_axis("Mouse X") / w * 1000.0f;
            float ay = Input::get_axis("Mouse Y") / w * 1000.0f;
            if (puede_mirar_x()) x = ax;
            if ((reset && reset1) || haciendo || reset3 || !mirar || !dentroDeLimites) {
                if ((forceToLook && dentroDeLimites) || bloqueado) y = ay;
            } else {
                y = ay;
            }
        }
    }
    if (!Input::get_mouse_button(0) || paused) {
        presionado = false;
        x = y = 0.0f;
    }
}

void cam::late_update() {
    float dt = Time::delta();
    engine::Object* c = camara.get();
    engine::Object* pl = jugador.get();
    if (!c || !pl) return;
    engine::Transform& ct = c->transform();
    engine::Transform& pt = pl->transform();
    bool haciendo = control && control->haciendo;
    bool paused = en_pausa();

    jugadorTransform = cuerpo_euler_.of(pt.rotation());
    camaraTemp = camara_euler_.of(ct.rotation());

    // Pulls both angles, and the body too if rotarCuerpo is set. It does not end itself:
    // PutIntoLimit and Vendarse lower it.
    if (reset4) {
        yAngle = mathf::lerp(yAngle, lookY, t);
        xAngle = mathf::lerp(xAngle, lookX, t);
        if (rotarCuerpo)
            pt.set_rotation(quat::euler(jugadorTransform.x, mathf::lerp(jugadorTransform.y, lookX, t), jugadorTransform.z));
        t += speedResetAngle * dt;
    }

    // The anchor's turn since xAngulo1 and yAngulo1 were noted. Noted at a yaw of 30 and now at
    // 50, it adds 20 to xAngle below, so the view rides with the anchor.
    if (cinematica && posCamara) {
        Vec3 e = ancla_euler_.of(posCamara->transform().rotation());
        xAngulo2 = e.y;
        yAngulo2 = e.x;
        xAnguloFinal = xAngulo2 - xAngulo1;
        yAnguloFinal = yAngulo2 - yAngulo1;
    }

    // x and y are smoothed before this frame's input is read, so a drag shows one frame later. If
    // only dentroDeLimites is off, neither branch runs and the values stay.
    if ((!haciendo && mirar && !paused && dentroDeLimites) || (forceToLook && dentroDeLimites)) {
        smoothX = mathf::smooth_damp(smoothX, x, turnVelocityX, 0.1f, dt);
        smoothY = mathf::smooth_damp(smoothY, y, turnVelocityY, 0.1f, dt);
    } else if (haciendo || !mirar || paused || bloqueado) {
        smoothX = smoothY = x = y = 0.0f;
    }

    float w = static_cast<float>(ancho());
    float h = static_cast<float>(Input::screen_height());
    // The right half less a margin of 50 pixels: 2000 by 1000 gives x from 1050 to 1950 and y from
    // 50 to 950.
    touchArea = engine::Rect{std::floor(w / 2.0f) + 50.0f, 50.0f, w / 2.0f - 100.0f, h - 100.0f};

    // The width and the pause as read above: nothing between changes them.
    if (Input::is_touch_platform()) entrada_tactil(w, paused);
    else entrada_raton(w, paused);

    // A locked view takes its angles from the camera, so that the look goes on from there after
    // the lock.
    if (bloqueado) {
        smoothX = smoothY = x = y = 0.0f;
        if (estabilizar) {
            Vec3 e = camara_euler_.of(ct.rotation());
            xAngle = e.y;
            yAngle = e.x;
            if (posCamara && ct.parent() != &posCamara->transform()) ct.set_parent(&posCamara->transform(), true);
            float k = speedEstabilizar * dt;
            Quat q = ct.rotation();
            if (lookDown && posCamara) q = quat::lerp(q, posCamara->transform().rotation(), k);
            else if (lookMidle && posCamara1) q = quat::slerp(q, posCamara1->transform().rotation(), k);
            else if (lookUp && posCamara2) q = quat::slerp(q, posCamara2->transform().rotation(), k);
            else if (lookMoreDown && posCamara3) q = quat::slerp(q, posCamara3->transform().rotation(), k);
            ct.set_rotation(q);
            // Notes the anchor's angles as the zero point of the cinematic offset, which then
            // starts at 0.
            if (child && posCamara) {
                Vec3 a = posCamara->transform().euler_angles();
                xAngulo1 = a.y;
                yAngulo1 = a.x;
            }
        } else {
            Vec3 e = camara_euler_.of(ct.rotation());
            xAngle = e.y;
            // Brought to the signed range that the limits use: 350 becomes -10.
            yAngle = e.x;
            while (yAngle > 180.0f) yAngle -= 360.0f;
            if (ct.parent()) ct.set_parent(nullptr, true);
        }
        camaraTemp = camara_euler_.of(ct.rotation());
        return;
    }

    yAngle -= smoothY * sensibilidad;
    if (!congelar && dentroDeLimites) yAngle = mathf::clamp(yAngle, -limiteAnguloArriba, limiteAnguloAbajo);
    xAngle += smoothX * sensibilidad;
    if ((mirar && cinematica) || forceToLook) xAngle = mathf::clamp(xAngle, limitAngleSideMin, limitAngleSideMax);

    Quat q;
    if (cinematica) {
        RotarCuerpo = 0.0f;
        q = quat::euler(yAngle + yAnguloFinal, xAngle + xAnguloFinal, camaraTemp.z);
    } else {
        if (!forceToLook) RotarCuerpo = smoothX * sensibilidad / 8.33f;
        else if (control && control->estaRotando) RotarCuerpo = 0.0f;
        q = quat::euler(yAngle, xAngle, camaraTemp.z);
    }
    if (!cinematica && !rotarCuerpo && !forceToLook) {
        // The body has not turned since its angles were read above (only a reset that turns it
        // does, and that needs rotarCuerpo): those angles are its angles now.
        const Vec3 e = jugadorTransform;
        // Only the yaw goes to the body; its own pitch and roll stay, so looking down does not tip
        // it over.
        pt.set_rotation(quat::euler(e.x, quat::to_euler(q).y, e.z));
    }
    // Set last: the camera may hang below the body it has just turned.
    aplicar_rotacion(q);
    // What the camera was given this frame; the next frame's roll copy starts from it.
    camaraTemp = Vec3(cinematica ? yAngle + yAnguloFinal : yAngle, cinematica ? xAngle + xAnguloFinal : xAngle, camaraTemp.z);
}

// The position is set just before drawing, so movement of the anchor in the same frame is
// included.
void cam::on_pre_render() {
    if (!posCamara) return;
    Vec3 p = posCamara->transform().position();
    if (engine::Object* c = camara.get()) c->transform().set_position(p);
    if (engine::Object* s = secondCam.get()) s->transform().set_position(p);
}

// Shifts xAngle by whole turns to within 180 of lookX, so a pull takes the short way: 350 with a
// target of 10 becomes -10, a turn of 20 instead of 340. lookX must be set first.
void cam::RestaurarAngulo() {
    while (xAngle > lookX + 180.0f) xAngle -= 360.0f;
    while (lookX > xAngle + 180.0f) xAngle += 360.0f;
}

void cam::RestaurarAnguloY() {
    while (yAngle > 180.0f) yAngle -= 360.0f;
}

// mirar comes back in update once xAngle lies between the limits. An anchor yaw of 90 with 30 and
// 40 gives 60 to 130.
void cam::limitSide(float cantidadIzq, float cantidadDer) {
    mirar = false;
    float yaw = posCamara ? posCamara->transform().euler_angles().y : 0.0f;
    limitAngleSideMin = yaw - cantidadIzq;
    limitAngleSideMax = yaw + cantidadDer;
}

void cam::GetAngles(float angleY, float angleX) {
    while (angleY > 180.0f) angleY -= 360.0f;
    // Crouched the target is clamped to the limit; standing it moves in steps of 2: 80 ends at 74
    // and -50 at -44.
    if (boton && boton->crouch) {
        angleY = mathf::clamp(angleY, -15.0f, 83.0f);
    } else {
        // Ends within 2 degrees inside the limit, not on it.
        while (angleY < -45.0f) angleY += 2.0f;
        while (angleY > 75.0f) angleY -= 2.0f;
    }
    lookY = angleY;
    lookX = angleX;
    RestaurarAngulo();
}

void cam::HandleMoverCamara(engine::Object* objetivo, float vel) {
    if (!objetivo) return;
    stop_routine("MoverCamara");
    start_routine(MoverCamara(objetivo, vel), "MoverCamara");
}

engine::Routine cam::MoverCamara(engine::Object* objetivo, float vel) {
    engine::Ref<engine::Object> meta(objetivo);
    if (!meta || !posCamara) co_return;
    distancia = engine::vec::distance(posCamara->transform().position(), meta->transform().position());
    // move_towards ends on the target, which brings the distance to exactly 0. The target is read
    // each frame, so one that moves is followed.
    while (distancia > 0.0f) {
        if (!meta || !posCamara) co_return;
        engine::Transform& pc = posCamara->transform();
        pc.set_position(engine::vec::move_towards(pc.position(), meta->transform().position(), vel * Time::delta()));
        distancia = engine::vec::distance(pc.position(), meta->transform().position());
        co_await engine::next_frame();
    }
}

// Brings the view into new limits before the player may turn it. dentroDeLimites stays false
// meanwhile, which turns off both normal input and the pitch clamp. The new limits are not set
// until forceToLook is raised.
engine::Routine cam::PutIntoLimit(Vec2 limitX, Vec2 limitY) {
    dentroDeLimites = false;
    while (!forceToLook) co_await engine::next_frame();
    // limitX holds the pitch limits, up then down, and limitY the yaw to either side: the names
    // follow the rotation axes.
    limiteAnguloArriba = limitX.x;
    limiteAnguloAbajo = limitX.y;
    float yaw = camara ? camara->transform().euler_angles().y : xAngle;
    limitAngleSideMin = yaw - limitY.x;
    limitAngleSideMax = yaw + limitY.y;
    timeResetAngle(0.5f);
    reset4 = true;
    auto pitch = [&] {
        if (!camara) return yAngle;
        float p = camara->transform().euler_angles().x;
        return p > 180.0f ? p - 360.0f : p;
    };
    // The aim is renewed each frame, at pitch 0 and the anchor's yaw, for reset4 to follow. A
    // pitch already inside skips the loop and ends the pull at once.
    while (!(pitch() > -limiteAnguloArriba && pitch() < limiteAnguloAbajo)) {
        GetAngles(0.0f, posCamara ? posCamara->transform().euler_angles().y : xAngle);
        co_await engine::next_frame();
    }
    dentroDeLimites = true;
    reset4 = false;
}

// ---- barraCamara, MouseInputUIBlocker

float clamp_sensibilidad(float v) {
    // std::clamp would hand a NaN through, as its comparisons with it are false.
    if (std::isnan(v)) return sensibilidad_default;
    return std::clamp(v, sensibilidad_min, sensibilidad_max);
}

float stored_sensibilidad() {
    return clamp_sensibilidad(engine::Store::current().get_float("sensibilidad", sensibilidad_default));
}

void barraCamara::Sensibilidad(float valor) {
    sensibilidad = clamp_sensibilidad(valor);
    engine::Store& s = engine::Store::current();
    s.set_float("sensibilidad", sensibilidad);
    s.save();
}

void MouseInputUIBlocker::start() {
    eventTrigger = engine::Ref<engine::EventTrigger>(get_component<engine::EventTrigger>());
    if (engine::EventTrigger* et = eventTrigger.get()) {
        et->add(engine::EventTriggerType::pointer_down, [](const engine::PointerEventData&) { BlockedByUI = true; });
        et->add(engine::EventTriggerType::pointer_up, [](const engine::PointerEventData&) { BlockedByUI = false; });
    }
}

// Disabled while pressed, the blocker may not get its pointer-up, and the flag would keep new
// presses from turning the view.
void MouseInputUIBlocker::on_disable() { BlockedByUI = false; }

ENGINE_COMPONENT(cam, engine::Behaviour, [](auto& t) {
    t.field("jugador", &cam::jugador)
        .field("jugadorTransform", &cam::jugadorTransform)
        .field("Pausa", &cam::Pausa)
        .field("boton", &cam::boton)
        .field("control", &cam::control)
        .field("xAngle", &cam::xAngle)
        .field("yAngle", &cam::yAngle)
        .field("camara", &cam::camara)
        .field("camaraTemp", &cam::camaraTemp)
        .field("posCamara", &cam::posCamara)
        .field("posCamara1", &cam::posCamara1)
        .field("posCamara2", &cam::posCamara2)
        .field("posCamara3", &cam::posCamara3)
        .field("posBack", &cam::posBack)
        .field("posMiddleBack", &cam::posMiddleBack)
        .field("objReference", &cam::objReference)
        .field("smoothX", &cam::smoothX)
        .field("smoothY", &cam::smoothY)
        .field("x", &cam::x)
        .field("y", &cam::y)
        .field("sensibilidad", &cam::sensibilidad)
        .field("turnVelocityX", &cam::turnVelocityX)
        .field("turnVelocityY", &cam::turnVelocityY)
        .field("limiteAnguloArriba", &cam::limiteAnguloArriba)
        .field("limiteAnguloAbajo", &cam::limiteAnguloAbajo)
        .field("bloqueado", &cam::bloqueado)
        .field("RotarCuerpo", &cam::RotarCuerpo)
        .field("primerToque", &cam::primerToque)
        .field("segundoToque", &cam::segundoToque)
        .field("toqueId", &cam::toqueId)
        .field("cantidad", &cam::cantidad)
        .field("presionado", &cam::presionado)
        .field("reset", &cam::reset)
        .field("reset1", &cam::reset1)
        .field("reset2", &cam::reset2)
        .field("reset3", &cam::reset3)
        .field("reset4", &cam::reset4)
        .field("speedResetAngle", &cam::speedResetAngle)
        .field("t", &cam::t)
        .field("lookY", &cam::lookY)
        .field("lookX", &cam::lookX)
        .field("congelar", &cam::congelar)
        .field("velocity", &cam::velocity)
        .field("mirar", &cam::mirar)
        .field("cinematica", &cam::cinematica)
        .field("estabilizar", &cam::estabilizar)
        .field("limitAngleSideMin", &cam::limitAngleSideMin)
        .field("limitAngleSideMax", &cam::limitAngleSideMax)
        .field("lookDown", &cam::lookDown)
        .field("lookMidle", &cam::lookMidle)
        .field("lookUp", &cam::lookUp)
        .field("lookMoreDown", &cam::lookMoreDown)
        .field("child", &cam::child)
        .field("xAngulo1", &cam::xAngulo1)
        .field("yAngulo1", &cam::yAngulo1)
        .field("xAngulo2", &cam::xAngulo2)
        .field("yAngulo2", &cam::yAngulo2)
        .field("xAnguloFinal", &cam::xAnguloFinal)
        .field("yAnguloFinal", &cam::yAnguloFinal)
        .field("speedEstabilizar", &cam::speedEstabilizar)
        .field("secondCam", &cam::secondCam)
        .field("distancia", &cam::distancia)
        .field("forceToLook", &cam::forceToLook)
        .field("dentroDeLimites", &cam::dentroDeLimites)
        .field("rotarCuerpo", &cam::rotarCuerpo);
    t.method("SendAngle", &cam::SendAngle)
        .method("timeResetAngle", &cam::timeResetAngle)
        .method("RestaurarAngulo", &cam::RestaurarAngulo)
        .method("RestaurarAnguloY", &cam::RestaurarAnguloY)
        .method("blockBody", &cam::blockBody);
});

ENGINE_COMPONENT(barraCamara, engine::Behaviour, [](auto& t) {
    t.field("sensibilidad", &barraCamara::sensibilidad).method("Sensibilidad", &barraCamara::Sensibilidad);
});

ENGINE_COMPONENT(MouseInputUIBlocker, engine::Behaviour, [](auto& t) {
    t.field("eventTrigger", &MouseInputUIBlocker::eventTrigger)
        .method("EnterUI", &MouseInputUIBlocker::EnterUI)
        .method("ExitUI", &MouseInputUIBlocker::ExitUI);
});

}  // namespace game
