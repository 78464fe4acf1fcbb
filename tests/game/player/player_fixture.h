#pragma once
// The test room loaded headless, with shortcuts onto the player's components and raw input.
#include "engine/anim/animator.h"
#include "engine/audio/audio_system.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/physics/physics.h"
#include "engine/render/camera.h"
#include "engine/reflect/registry.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/registry.h"
#include "player/registry.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace test {

class PlayerTest : public WorldTest {
protected:
    static constexpr float dt = 1.0f / 60.0f;

    // Loads the room; the opening releases the camera's cinematic mode within a few frames.
    void open(bool touch = false, const char* scene = "test-room") {
        if (touch) {
            world.reset();
            engine::WorldConfig c;
            c.touch = true;
            world = std::make_unique<engine::World>(c);
        }
        ASSERT_TRUE(world->scenes().load_scene_now(scene));
        jugador = world->find("Jugador");
        ASSERT_NE(jugador, nullptr);
        ctl = jugador->get_component<game::controlador>();
        mo = jugador->get_component<game::motor>();
        bt = jugador->get_component<game::GuiBotones>();
        cc = jugador->get_component<engine::CharacterController>();
        body = jugador->get_component<engine::Animator>();
        cm = world->find("Camara")->get_component<game::cam>();
        joy = world->find("JoystickArea")->get_component<game::myJoystick>();
        ASSERT_TRUE(ctl && mo && bt && cc && body && cm && joy);
        step(30);
        ASSERT_FALSE(cm->cinematica) << "the opening releases the camera";
    }

    engine::InputSystem& input() { return world->system<engine::InputSystem>(); }
    void key(const char* k, bool down) { input().key_event(k, down); }
    void tap_key(const char* k) {
        key(k, true);
        step();
        key(k, false);
        step();
    }

    // Puts the player at `feet` looking along yaw (degrees), pitch 0, and lets it settle.
    void place(engine::Vec3 feet, float yaw = 0.0f, int settle = 20) {
        jugador->transform().set_position(feet);
        jugador->transform().set_euler_angles({0.0f, yaw, 0.0f});
        cm->xAngle = yaw;
        cm->yAngle = 0.0f;
        engine::Physics::sync_transforms();
        step(settle);
    }

    engine::Vec3 pos() const { return jugador->transform().position(); }
    engine::Vec3 eye() const { return cm->camara->transform().position(); }
    bool state(const char* s) const { return body->get_current_state_info(0).is_name(s); }

    // Steps until `cond` holds (at most `frames`); true when it did.
    template <class F>
    bool step_until(F cond, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (cond()) return true;
            step();
        }
        return cond();
    }

    // Sounds started so far whose clip name begins with `prefix` ("hurt-" counts every hurt voice).
    int started(std::string_view prefix) const {
        int n = 0;
        for (const auto& r : world->system<engine::AudioSystem>().recorded())
            if (r.event == engine::AudioEvent::start && r.clip.starts_with(prefix)) ++n;
        return n;
    }

    engine::Object* jugador = nullptr;
    game::controlador* ctl = nullptr;
    game::motor* mo = nullptr;
    game::GuiBotones* bt = nullptr;
    game::cam* cm = nullptr;
    game::myJoystick* joy = nullptr;
    engine::CharacterController* cc = nullptr;
    engine::Animator* body = nullptr;
};

}  // namespace test
