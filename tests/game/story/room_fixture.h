#pragma once
// The test-story room loaded headless, with shortcuts onto the player and the story's pieces.
#include "engine/anim/animator.h"
#include "engine/input/input.h"
#include "engine/physics/character_controller.h"
#include "engine/render/camera.h"
#include "engine/ui/graphic.h"
#include "player/buttons.h"
#include "player/controller.h"
#include "player/joystick.h"
#include "player/look_camera.h"
#include "player/motor.h"
#include "player/positioning.h"
#include "player/quick_time.h"
#include "player/registry.h"
#include "story_fixture.h"

namespace story_test {

class StoryRoom : public StoryTest {
protected:
    // Opens the room at checkpoint `juego` with the tutorial done or not.
    void open_room(int juego, bool tutorial_done = false) {
        game::SaveLoad::juego = juego;
        game::SaveLoad::tutorial = tutorial_done;
        if (juego > 0) kv().set_int("juego", juego);
        if (tutorial_done) kv().set_string("tutorial", "tutorial");
        ASSERT_TRUE(open("test-story"));
        jugador = &get("player");
        ctl = jugador->get_component<game::controlador>();
        mo = jugador->get_component<game::motor>();
        bt = jugador->get_component<game::GuiBotones>();
        cc = jugador->get_component<engine::CharacterController>();
        body = jugador->get_component<engine::Animator>();
        cm = &comp<game::cam>("camara");
        ASSERT_TRUE(ctl && mo && bt && cc && body);
    }
    engine::InputSystem& input() { return world->system<engine::InputSystem>(); }

    // A press of the primary button at the screen point where `target` appears.
    void tap_on(const std::string& target) {
        engine::Camera* c = get("camara").get_component<engine::Camera>();
        engine::Vec3 s = c->world_to_screen_point(get(target).transform().position());
        tap_at({s.x, s.y});
    }
    engine::Animator* animator(const std::string& name) { return get(name).get_component<engine::Animator>(); }
    float alpha(const std::string& image) { return comp<engine::Image>(image).color.w; }

    engine::Object* jugador = nullptr;
    game::controlador* ctl = nullptr;
    game::motor* mo = nullptr;
    game::GuiBotones* bt = nullptr;
    game::cam* cm = nullptr;
    engine::CharacterController* cc = nullptr;
    engine::Animator* body = nullptr;
};

}  // namespace story_test
