#pragma once
// nivel-2 played from outside: the loading scene into the level, input through the input system, and a
// few moves a player makes (walk toward a marker, look at something, tap what is on screen).
#include "game/ads/ads_fixture.h"

#include "engine/core/mathf.h"
#include "engine/input/input.h"
#include "engine/input/replay.h"
#include "engine/render/camera.h"
#include "player/motor.h"
#include "player/look_camera.h"
#include "player/controller.h"
#include "items/door.h"

#include <cmath>
#include <functional>
#include <optional>

namespace levels_test {

// The level's ad service is pumped as the game's loop pumps it: a game over offers the revive for an ad.
class Nivel2 : public ads_test::AdsTest {
protected:
    // A replay from the back door's checkpoint: the door opened and the first steps into the back room.
    static constexpr const char* in_by_the_back_door = R"(
+1.5 walk-to ruta-2-2 0.2 10
+0   look-at hoja-atras-malla 5
+0   key-down e
+0.1 key-up e
+3   walk-to ruta-2-3 0.4 10
)";

    // Level 1 beside the parked car at checkpoint 1, the tutorial done: the controls come back 2 s in.
    void beside_the_car() {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 1);
        kv().set_int("juego", 1);
        kv().set_int("tutorial", 1);
        game::SaveLoad::reset_defaults();
        ASSERT_TRUE(open("nivel-1"));
        run_for(2.5f);
    }
    engine::InputSystem& input() { return world->system<engine::InputSystem>(); }
    game::cam& view() { return comp<game::cam>("camara"); }
    game::motor& body() { return comp<game::motor>("player"); }
    engine::Vec3 at() { return get("player").transform().position(); }
    float damage() { return body().vida; }

    // From the saved checkpoint through Cargando-2 into the level; false when it never arrives.
    bool enter(int checkpoint) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", 2);
        kv().set_int("juego", checkpoint);
        game::SaveLoad::juego = checkpoint;
        game::SaveLoad::nivel = 2;
        if (!open("Cargando-2")) return false;
        return until_scene("nivel-2", 20.0f) > 0;
    }

    // Steps until `done` holds; the seconds it took, or -1 when it did not within `seconds`.
    float until(const std::function<bool()>& done, float seconds) {
        int frames = static_cast<int>(seconds * 60.0f);
        for (int i = 0; i <= frames; ++i) {
            if (done()) return i / 60.0f;
            tick(1);
        }
        return -1.0f;
    }

    float flat_distance(const std::string& name) {
        engine::Vec3 p = get(name).transform().position(), q = at();
        return std::hypot(p.x - q.x, p.z - q.z);
    }
    // Turns the view toward the object and holds W until within `radius` metres of it (flat).
    bool walk_to(const std::string& name, float radius, float seconds, bool run = false) {
        input().key_event("w", true);
        if (run) input().key_event("r", true);
        float t = until([&] {
            if (!find(name)) return false;
            face(name);
            return flat_distance(name) < radius;
        }, seconds);
        input().key_event("w", false);
        if (run) input().key_event("r", false);
        step(2);
        return t >= 0.0f;
    }
    // Turns the view toward the object (yaw only, or yaw and pitch from the camera).
    void face(const std::string& name, bool pitch = false) {
        engine::Vec3 p = get(name).transform().position(), q = at();
        view().xAngle = std::atan2(p.x - q.x, p.z - q.z) * 57.29578f;
        if (pitch) {
            engine::Vec3 eye = get("camara").transform().position();
            float flat = std::hypot(p.x - eye.x, p.z - eye.z);
            view().yAngle = std::atan2(eye.y - p.y, flat) * 57.29578f;
        }
    }
    void look_at(const std::string& name) {
        for (int i = 0; i < 10; ++i) {
            face(name, true);
            step(1);
        }
    }
    // A press and release of the mouse at the object's place on screen.
    void tap_on(const std::string& target) {
        engine::Camera* c = get("camara").get_component<engine::Camera>();
        engine::Vec3 s = c->world_to_screen_point(get(target).transform().position());
        tap_at({s.x, s.y});
    }
    // Opens a closed door by looking at it and pressing E (an open one is left as it is).
    bool open_door(const std::string& leaf) {
        auto& d = comp<game::Door1>(leaf);
        if (d.is_open()) return true;
        face(leaf + "-malla");
        step(3);
        key("e");
        return until([&] { return d.is_open() && !comp<game::controlador>("player").haciendo; }, 6.0f) >= 0.0f;
    }
    // A press and release at the centre of a visible UI text.
    bool click_text(const std::string& s) {
        auto where = engine::ui_text_locator() ? engine::ui_text_locator()(s) : std::nullopt;
        if (!where) return false;
        tap_at(*where);
        return true;
    }
    void key(const std::string& k, float hold = 0.1f) {
        input().key_event(k, true);
        run_for(hold);
        input().key_event(k, false);
        step(1);
    }
};

}  // namespace levels_test
