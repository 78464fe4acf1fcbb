#pragma once
// The floating walking stick on the left part of the screen. It refuses the directions in which a
// wall touches the player, fades in while used and re-centres when released. On keyboard
// platforms W A S D drive the same output.
#include "engine/core/mathf.h"
#include "engine/core/ref.h"
#include "engine/routine/routine.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"

#include <vector>

namespace game {

class motor;
class menuPausa;
class GuiBotones;

class myJoystick : public engine::Behaviour {
public:
    engine::Ref<motor> hit;
    engine::Ref<menuPausa> stop;
    engine::Ref<GuiBotones> boton;
    bool stopAdelante = false, stopDerechaDelante = false, stopDerecha = false, stopDerechaAtras = false;
    bool stopAtras = false, stopIzquierdaAtras = false, stopIzquierda = false, stopIzquierdaDelante = false;
    bool habilitado = false;
    std::vector<engine::Ref<engine::Object>> joyStick;  // base, knob, reference rectangle
    float velocidadAparecer = 1.0f;
    float tiempoVolver = 0.1f;
    float radio = 0.0f;
    engine::Vec2 centro{0.0f};
    engine::Rect area;
    std::vector<engine::Ref<engine::RectTransform>> rect;
    std::vector<engine::Ref<engine::Image>> _image;
    float toqueId = -1.0f;
    float amount = 0.0f;
    engine::Vec2 position{0.0f};
    engine::Vec2 position1{0.0f};
    bool bloqueado = false;

    void awake() override;
    void on_enable() override;
    void on_disable() override;
    void update() override;

    void OnPointerDown(const engine::PointerEventData& e);
    void OnPointerDrag(const engine::PointerEventData& e);
    void OnPointerUp(const engine::PointerEventData& e);
    void Lock();
    void Unlock();
    void ResetJoy();
    void Corregir();

    engine::Routine ControlAlpha();
    engine::Routine Sumar();
    engine::Routine Restar();
    engine::Routine Volver();

    bool alguna_parada() const;

private:
    bool en_pausa() const;
    bool sin_dedos() const;
    void colocar(engine::Vec2 local);
    // One deflection: output, then the stop flags for the next one.
    void desviar(engine::Vec2 offset);
    float alfa() const;
    void poner_alfa(float a);
    bool teclado_ = false;  // the keys drive the stick
    bool avisado_ = false;
};

}  // namespace game
