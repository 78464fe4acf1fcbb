/*
 * Gives door tests a running scene to act on. Setup loads the room, caches raw pointers to the
 * components the tests touch, then steps the world so that the opening has let go of the camera
 * before a test body starts. Tests then drive the scene through simulated keys, direct placement
 * or a pickup message, and read the results back from transforms and animator state. World time
 * moves only through step(), so a change made by a helper that does not step shows its per-frame
 * effects after the next one.
 */
#pragma once
// The doors room loaded headless, with shortcuts onto the player, the services and the furniture.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/input/input.h"
#include "engine/physics/physics.h"
#include "items/door.h"
#include "items/furniture.h"
#include "items/item_standins.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/standins.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test {

class DoorsTest : public WorldTest {
protected:
    static constexpr float dt = 1.0f / 60.0f;

    // The base setup must run first because it provides the world used here. A failed ASSERT
    // returns from this function at once, leaving the pointers not yet reached at null.
    void SetUp() override {
        WorldTest::SetUp();
        ASSERT_TRUE(world->scenes().load_scene_now("test-doors"));
        jugador = world->find("Jugador");
        ASSERT_NE(jugador, nullptr);
        ctl = jugador->get_component<game::controlador>();
        mo = jugador->get_component<game::motor>();
        bt = jugador->get_component<game::GuiBotones>();
        body = jugador->get_component<engine::Animator>();
        cm = world->find("Camara")->get_component<game::cam>();
        joy = world->find("JoystickArea")->get_component<game::myJoystick>();
        service = world->find("Posicionar")->get_component<game::PosicionarEstatico>();
        ASSERT_TRUE(ctl && mo && bt && body && cm && joy && service);
        step(30);
        ASSERT_FALSE(cm->cinematica) << "the opening releases the camera";
    }

    engine::InputSystem& input() { return world->system<engine::InputSystem>(); }
    // Press and release each get their own step, so a frame sees the key down and a later one sees
    // it up; one tap therefore costs two steps.
    void tap_key(const char* k) {
        input().key_event(k, true);
        step();
        input().key_event(k, false);
        step();
    }

    // Null means either that no object has this name or that it carries no Door1.
    game::Door1* door(const char* leaf) {
        engine::Object* o = world->find(leaf);
        return o ? o->get_component<game::Door1>() : nullptr;
    }
    engine::Object* find(const char* name) { return world->find(name); }

    // Puts the player's feet at `feet` looking along `yaw`, pitch 0, and lets it settle.
    void place(engine::Vec3 feet, float yaw = 0.0f, int settle = 10) {
        jugador->transform().set_position(feet);
        jugador->transform().set_euler_angles({0.0f, yaw, 0.0f});
        // The camera keeps its own angles, so the yaw is written here as well as on the body to
        // make both face the same way.
        cm->xAngle = yaw;
        cm->yAngle = 0.0f;
        // Pushes the moved transform to physics before the first step, so that queries do not use
        // the old position.
        engine::Physics::sync_transforms();
        step(settle);
    }
    engine::Vec3 pos() const { return jugador->transform().position(); }
    engine::Vec3 eye() const { return cm->camara->transform().position(); }
    bool state(const char* s) const { return body->get_current_state_info(0).is_name(s); }

    // As the controller's action press does: the object becomes its target and gets "PickUp".
    void pick_up(engine::Object* o) {
        // The target is set before the message goes out, so a PickUp handler can already read it.
        ctl->objeto = engine::Ref<engine::Object>(o);
        o->send_message("PickUp");
    }

    template <class F>
    bool step_until(F cond, int frames = 600) {
        // The condition is tested before each step, so one that already holds costs no frames.
        for (int i = 0; i < frames; ++i) {
            if (cond()) return true;
            step();
        }
        // Checks the outcome of the last step; with frames = 0 this is the only test.
        return cond();
    }

    // Shortest signed difference, so 359 and 1 are 2 apart.
    static float yaw_gap(float a, float b) { return std::fabs(engine::mathf::delta_angle(a, b)); }

    engine::Object* jugador = nullptr;
    game::controlador* ctl = nullptr;
    game::motor* mo = nullptr;
    game::GuiBotones* bt = nullptr;
    game::cam* cm = nullptr;
    game::myJoystick* joy = nullptr;
    engine::Animator* body = nullptr;
    game::PosicionarEstatico* service = nullptr;
};

}  // namespace test
