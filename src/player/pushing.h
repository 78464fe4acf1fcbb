#pragma once
// Furniture the player can push: the player is walked to the pushing spot, takes hold, drives the
// push with the stick (the controller and the motor move it) and lets go by pulling the stick back.
#include "engine/core/component.h"
#include "engine/core/mathf.h"
#include "engine/event/event_list.h"

#include <vector>

namespace game {

class libreria;

class Empujar : public engine::Behaviour {
public:
    engine::Ref<engine::Object> mueble;
    engine::Ref<libreria> Libreria;
    engine::Ref<engine::Object> pos;
    std::vector<engine::EventList> eventos;  // 0 push begins, 1 just before it, 2 let go
    engine::Ref<engine::Object> ui;
    bool destruir = false;

    // The view while pushing and after letting go.
    static constexpr float push_up = 10.0f, push_down = 45.0f, push_side = 20.0f;
    static constexpr float stand_up = 45.0f, stand_down = 75.0f;
    static constexpr float approach_pitch = 35.0f;

    void Interactuar();
    void Destruir(bool b);
    engine::Routine Acercarse();
    engine::Routine Push(engine::Vec3 ang);

private:
    void run_event(std::size_t i);
};

}  // namespace game
