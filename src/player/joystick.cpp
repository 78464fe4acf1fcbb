/*
 * Turns a finger drag or the movement keys into a walking direction. A press claims the stick and
 * moves it under the finger; drags and the per-frame key reading then both end in desviar, which
 * keeps the raw deflection in position1 and the wall-filtered one in position. toqueId equal to
 * amount is taken as a free stick, and ResetJoy is the common way back to that state. The fading
 * runs beside this in routines started and stopped by name. awake has to run first, since it fills
 * the part lists, the radius and the free id.
 */
#include "player/joystick.h"

#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/input/input.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/motor.h"
#include "player/registry.h"
#include "shell/pause_menu.h"

#include <cmath>

namespace game {

using engine::Input;
using engine::Time;
using engine::Vec2;

namespace {
template <class T>
T* at(const std::vector<engine::Ref<T>>& v, std::size_t i) {
    return i < v.size() ? v[i].get() : nullptr;
}
}  // namespace

// rect gets three entries and _image two, null where a part is missing, so the indices stay fixed:
// 0 base, 1 knob, 2 reference rectangle.
void myJoystick::awake() {
    rect.clear();
    _image.clear();
    for (std::size_t i = 0; i < 3; ++i) {
        engine::Object* o = i < joyStick.size() ? joyStick[i].get() : nullptr;
        rect.emplace_back(o ? o->get_component<engine::RectTransform>() : nullptr);
        if (i < 2) _image.emplace_back(o ? o->get_component<engine::Image>() : nullptr);
    }
    if (joyStick.size() < 3 && !avisado_) {
        engine::log::warn("myJoystick on \"{}\": joyStick holds {} objects, 3 expected", name(), joyStick.size());
        avisado_ = true;
    }
    for (auto& img : _image)
        if (engine::Image* im = img.get()) im->set_alpha(0.0f);
    radio = 0.0f;
    // A little more than half the base: a width of 190 gives a radius of 100. It stays 0 without a
    // base, and then there is no output.
    if (engine::RectTransform* base = at(rect, 0)) radio = base->rect().width / 1.9f;
    amount = toqueId = Input::is_touch_platform() ? -1.0f : 0.0f;
}

void myJoystick::on_enable() { habilitado = true; }
void myJoystick::on_disable() { habilitado = false; }

bool myJoystick::en_pausa() const { return stop && stop->pausa; }
bool myJoystick::sin_dedos() const { return Input::is_touch_platform() && Input::touch_count() == 0; }

bool myJoystick::alguna_parada() const {
    return stopAdelante || stopDerechaDelante || stopDerecha || stopDerechaAtras || stopAtras || stopIzquierdaAtras ||
           stopIzquierda || stopIzquierdaDelante;
}

float myJoystick::alfa() const {
    engine::Image* base = at(_image, 0);
    return base ? base->alpha() : 0.0f;
}

void myJoystick::poner_alfa(float a) {
    engine::Image* base = at(_image, 0);
    engine::Color c = base ? base->color : engine::Color(1.0f);
    c.w = a;
    for (auto& img : _image)
        if (engine::Image* im = img.get()) im->set_color(c);
}

void myJoystick::OnPointerDown(const engine::PointerEventData& e) {
    // Measured anew at each press, so a changed screen size counts from the next one. On a screen
    // 2400 wide the area is the left 1000, over the full height.
    area = engine::Rect{0.0f, 0.0f, static_cast<float>(Input::screen_width()) / 2.4f,
                        static_cast<float>(Input::screen_height())};
    if (toqueId != amount || !area.contains(e.position) || bloqueado || en_pausa()) return;
    toqueId = static_cast<float>(e.pointer_id);
    teclado_ = false;
    Vec2 local(0.0f);
    if (engine::RectTransform* ref = at(rect, 2)) ref->screen_to_local(e.position, local);
    colocar(local);
}

void myJoystick::colocar(Vec2 local) {
    if (bloqueado) return;
    stop_routine("ControlAlpha");
    start_routine(ControlAlpha(), "ControlAlpha");
    if (engine::RectTransform* base = at(rect, 0)) base->anchored_position = local;
    if (engine::RectTransform* knob = at(rect, 1)) {
        knob->anchored_position = local;
        centro = knob->anchored_position;
    }
    if (sin_dedos()) {
        toqueId = -1.0f;
        ResetJoy();
    }
}

void myJoystick::OnPointerDrag(const engine::PointerEventData& e) {
    if (static_cast<float>(e.pointer_id) != toqueId || bloqueado) return;
    // Outside the area the output keeps its last value.
    if (!area.contains(e.position)) return;
    Vec2 local(0.0f);
    if (engine::RectTransform* ref = at(rect, 2)) ref->screen_to_local(e.position, local);
    Vec2 offset = local - centro;
    // The knob stops at the rim and the output at length 1. With a radius of 100, an offset of
    // (300, 0) gives (1, 0) and one of (50, 0) gives (0.5, 0).
    if (radio > 0.0f && engine::vec::magnitude(offset) > radio) offset = engine::vec::normalized(offset) * radio;
    if (engine::RectTransform* knob = at(rect, 1)) knob->anchored_position = centro + offset;
    desviar(radio > 0.0f ? offset / radio : Vec2(0.0f));
    if (radio <= 0.0f && !avisado_) {
        engine::log::warn("myJoystick on \"{}\": the base has no width, the stick gives no output", name());
        avisado_ = true;
    }
    if (sin_dedos()) {
        toqueId = -1.0f;
        ResetJoy();
    }
}

// A single raised flag stops the whole output. Pushing (0, 1) against a front wall passes once and
// raises stopAdelante; the next call gives (0, 0). After turning to (0, -1) the first call is
// still refused, and it clears the flag for the one after, unless a wall is behind too.
void myJoystick::desviar(Vec2 d) {
    position1 = d;
    // The flags of the previous deflection decide this one's output.
    position = alguna_parada() ? Vec2(0.0f) : position1;
    float x = d.x, y = d.y;
    motor* m = hit.get();
    auto flag = [&](bool motor::*wall, bool sector) { return m && m->*wall && sector; };
    // The straight sectors are 90 degrees wide, the diagonal ones about 43, from 23.5 to 66.5
    // degrees between two axes. They overlap: (0.5, 0.8) lies in forward and in forward-right, and
    // a contact in either raises a flag.
    stopAdelante = flag(&motor::adelante, y > 0.0f && -y <= x && x <= y);
    stopDerechaDelante = flag(&motor::derechaDelante, x > y / 2.3f && y > x / 2.3f);
    stopDerecha = flag(&motor::derecha, x > 0.0f && -x <= y && y <= x);
    stopDerechaAtras = flag(&motor::derechaAtras, y < -x / 2.3f && x > -y / 2.3f);
    stopAtras = flag(&motor::atras, y < 0.0f && y <= x && x <= -y);
    stopIzquierdaAtras = flag(&motor::izquierdaAtras, x < y / 2.3f && y < x / 2.3f);
    stopIzquierda = flag(&motor::izquierda, x < 0.0f && x <= y && y <= -x);
    stopIzquierdaDelante = flag(&motor::izquierdaDelante, y > -x / 2.3f && x < -y / 2.3f);
}

void myJoystick::OnPointerUp(const engine::PointerEventData& e) {
    if (static_cast<float>(e.pointer_id) == toqueId) ResetJoy();
}

void myJoystick::update() {
    // Keyboard platforms: W A S D push the stick like a drag does.
    if (Input::is_touch_platform()) return;
    Vec2 k(Input::get_axis_raw("Horizontal"), Input::get_axis_raw("Vertical"));
    bool pulsado = k.x != 0.0f || k.y != 0.0f;
    if (pulsado && !bloqueado && !en_pausa() && (toqueId == amount || teclado_)) {
        // First frame of a key press: the fade and the re-centring left from the last reset are
        // stopped. Keys do not move the knob.
        if (!teclado_) {
            teclado_ = true;
            stop_routine("Volver");
            stop_routine("Restar");
        }
        // Two keys give (1, 1), of length 1.41; scaled to (0.71, 0.71) a diagonal is no stronger
        // than one key.
        if (engine::vec::magnitude(k) > 1.0f) k = engine::vec::normalized(k);
        desviar(k);
    } else if (teclado_ && (!pulsado || bloqueado)) {
        teclado_ = false;
        ResetJoy();
    }
}

void myJoystick::Lock() {
    position = position1 = Vec2(0.0f);
    bloqueado = true;
    toqueId = amount;
    ResetJoy();
}

void myJoystick::Unlock() {
    bloqueado = false;
    Corregir();
}

void myJoystick::ResetJoy() {
    position = position1 = Vec2(0.0f);
    toqueId = amount;
    teclado_ = false;
    // Flags left up would refuse the first deflection of the next use.
    stopAdelante = stopDerechaDelante = stopDerecha = stopDerechaAtras = false;
    stopAtras = stopIzquierdaAtras = stopIzquierda = stopIzquierdaDelante = false;
    stop_routine("Sumar");
    stop_routine("Restar");
    if (habilitado) {
        start_routine(Restar(), "Restar");
        start_routine(Volver(), "Volver");
    }
}

void myJoystick::Corregir() {
    if (sin_dedos()) {
        toqueId = -1.0f;
        ResetJoy();
    }
}

engine::Routine myJoystick::ControlAlpha() {
    co_await engine::next_frame();
    stop_routine("Sumar");
    stop_routine("Restar");
    // While running the stick fades out even under the finger; otherwise Volver must stop, or it
    // would go on moving the knob that the drag places.
    if (boton && boton->run) {
        start_routine(Restar(), "Restar");
    } else {
        stop_routine("Volver");
        start_routine(Sumar(), "Sumar");
    }
}

engine::Routine myJoystick::Sumar() {
    while (true) {
        // colocar may reset the stick just after starting ControlAlpha, which then stops that
        // fade-out one frame later; with no finger down it is started again here.
        if (sin_dedos()) {
            stop_routine("Restar");
            start_routine(Restar(), "Restar");
            co_return;
        }
        // Tested before it is written, so the alpha stops at exactly 0.3.
        float a = alfa() + velocidadAparecer * Time::delta();
        if (a >= 0.3f) {
            poner_alfa(0.3f);
            co_return;
        }
        poner_alfa(a);
        co_await engine::next_frame();
    }
}

engine::Routine myJoystick::Restar() {
    while (alfa() > 0.0f) {
        poner_alfa(alfa() - velocidadAparecer * Time::delta());
        // The last step usually lands below 0; leaving before the wait lets the line after the
        // loop write a plain 0 in the same frame.
        if (alfa() <= 0.0f) break;
        co_await engine::next_frame();
    }
    poner_alfa(0.0f);
}

// Runs only while the stick is visible. With the defaults Restar ends it first: 0.3 of alpha at 1
// per second lasts 0.3 s, while v, at 0.1 per second, has come to 0.03.
engine::Routine myJoystick::Volver() {
    float v = 0.0f;
    while (alfa() > 0.0f && v < 1.0f) {
        if (engine::RectTransform* knob = at(rect, 1)) {
            Vec2 p = knob->anchored_position;
            knob->anchored_position = Vec2(engine::mathf::smooth_step(p.x, centro.x, v), engine::mathf::smooth_step(p.y, centro.y, v));
        }
        v += tiempoVolver * Time::delta();
        co_await engine::next_frame();
    }
}

ENGINE_COMPONENT(myJoystick, engine::Behaviour, [](auto& t) {
    using J = myJoystick;
    t.field("hit", &J::hit)
        .field("stop", &J::stop)
        .field("boton", &J::boton)
        .field("stopAdelante", &J::stopAdelante)
        .field("stopDerechaDelante", &J::stopDerechaDelante)
        .field("stopDerecha", &J::stopDerecha)
        .field("stopDerechaAtras", &J::stopDerechaAtras)
        .field("stopAtras", &J::stopAtras)
        .field("stopIzquierdaAtras", &J::stopIzquierdaAtras)
        .field("stopIzquierda", &J::stopIzquierda)
        .field("stopIzquierdaDelante", &J::stopIzquierdaDelante)
        .field("habilitado", &J::habilitado)
        .field("joyStick", &J::joyStick)
        .field("velocidadAparecer", &J::velocidadAparecer)
        .field("tiempoVolver", &J::tiempoVolver)
        .field("radio", &J::radio)
        .field("centro", &J::centro)
        .field("rect", &J::rect)
        .field("_image", &J::_image)
        .field("toqueId", &J::toqueId)
        .field("amount", &J::amount)
        .field("position", &J::position)
        .field("position1", &J::position1)
        .field("bloqueado", &J::bloqueado);
    t.method("OnPointerDown", &J::OnPointerDown)
        .method("OnPointerDrag", &J::OnPointerDrag)
        .method("OnPointerUp", &J::OnPointerUp)
        .method("Lock", &J::Lock)
        .method("Unlock", &J::Unlock)
        .method("ResetJoy", &J::ResetJoy)
        .method("Corregir", &J::Corregir);
    t.routine("ControlAlpha", &J::ControlAlpha)
        .routine("Sumar", &J::Sumar)
        .routine("Restar", &J::Restar)
        .routine("Volver", &J::Volver);
});

}  // namespace game
