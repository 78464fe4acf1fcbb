#pragma once
// Inputs for the moments that ask for more than walking and looking: a swipe detector, the
// tap-mash meter and the in-world button that the player taps on the screen.
#include "engine/core/component.h"
#include "engine/core/layers.h"
#include "engine/event/event_list.h"

#include <vector>

namespace game {

class libreria;

// Once armed by `Swipe`, reports one swipe of a finger or of the mouse; the flag stays until `Stop`.
class swipeControl : public engine::Behaviour {
public:
    bool tap = false;  // a press began this frame
    bool swipeL = false;
    bool swipeR = false;
    bool swipeUp = false;
    bool swipeDown = false;
    engine::Vec2 startTouch{0.0f};
    engine::Vec2 swipeDelta{0.0f};
    bool dragging = false;

    void awake() override;
    void Swipe();
    void Stop();
    void Reset();
    engine::Routine Check();

    bool any_direction() const { return swipeL || swipeR || swipeUp || swipeDown; }

private:
    void clear_flags();
};

// The meter rises while the player keeps tapping and sinks when the taps stop; full at 5.1.
class BotonTimeEvents : public engine::Behaviour {
public:
    static constexpr float rise_per_second = 3.7f;
    static constexpr float fall_per_second = 3.7f / 1.25f;
    static constexpr float full = 5.1f;
    static constexpr float ceiling = 5.15f;

    float value = 0.0f;
    bool ejecutarEvento = false;
    bool block = true;
    bool enEjecucion = false;

    void start() override;
    void HandleEjecutarBotonEvento();
    void click();
    engine::Routine Corutina();
    engine::Routine Ejecutar();
};

// A button in the 3D scene: armed by `BotonOn`, it faces `target` and waits for a tap on it.
class botonClick : public engine::Behaviour {
public:
    engine::Ref<engine::Object> target;
    engine::Ref<engine::Object> thisObj;
    std::vector<engine::EventList> eventos;
    bool presiono = false;
    bool ejecutandose = false;
    engine::LayerMask interactuar;
    engine::Ref<libreria> Libreria;

    static constexpr float reach = 4.0f;

    void BotonOn();
    void HandleBotonOff();
    void Posicion(engine::Object* pos);
    engine::Routine MirarHacia();
    engine::Routine BotonIdle();
    engine::Routine BotonOff();

private:
    void run_event(std::size_t i);
};

}  // namespace game
