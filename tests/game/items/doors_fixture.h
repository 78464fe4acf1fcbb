#pragma once
// The doors room loaded headless: the player's shortcuts plus the positioning service and the doors.
#include "enemies/doctor.h"
#include "game/player/player_fixture.h"
#include "items/door.h"
#include "items/furniture.h"
#include "player/positioning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace test {

class DoorsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        open(false, "test-doors");
        service = component<game::PosicionarEstatico>("PosicionarEstatico");
        ASSERT_NE(service, nullptr);
    }

    // The leaf "Hoja" of door "Puerta<letter>".
    game::Door1* door(const char* letter) {
        engine::Object* hinge = world->find(std::string("Puerta") + letter);
        engine::Transform* leaf = hinge ? hinge->transform().find("Hoja") : nullptr;
        return leaf ? leaf->object().get_component<game::Door1>() : nullptr;
    }
    engine::Object* find(const char* name) { return world->find(name); }
    template <class T>
    T* component(const char* name) {
        engine::Object* o = world->find(name);
        return o ? o->get_component<T>() : nullptr;
    }

    // As the controller's action press does: the object becomes its target and gets "PickUp".
    void pick_up(engine::Object* o) {
        ctl->objeto = engine::Ref<engine::Object>(o);
        o->send_message("PickUp");
    }

    // Shortest signed difference, so 359 and 1 are 2 apart.
    static float yaw_gap(float a, float b) { return std::fabs(engine::mathf::delta_angle(a, b)); }

    game::PosicionarEstatico* service = nullptr;
};

}  // namespace test
