#pragma once
// The player's test room on an empty store, with small builders for what is used outdoors:
// markers, curve chains and trigger volumes placed in code beside the player.
#include "engine/physics/collider.h"
#include "engine/store/store.h"
#include "game/player/player_fixture.h"
#include "player/positioning.h"
#include "shell/save_state.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace test {

class OutsideTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        store = std::make_unique<engine::Store>(":memory:");
        engine::Store::set_current(store.get());
        game::SaveLoad::reset_defaults();
        open();
        lib = world->find("Libreria")->get_component<game::libreria>();
        ASSERT_NE(lib, nullptr);
        ASSERT_TRUE(lib->posicionar);
    }
    void TearDown() override {
        PlayerTest::TearDown();
        game::SaveLoad::reset_defaults();
        engine::Store::set_current(nullptr);
    }

    engine::Object& marker(const std::string& name, engine::Vec3 p, float yaw = 0.0f,
                           engine::Transform* parent = nullptr) {
        engine::Object& o = world->create_object(name, parent);
        o.transform().set_position(p);
        o.transform().set_euler_angles({0.0f, yaw, 0.0f});
        return o;
    }
    // A curve of six control points on the straight line from a to b.
    engine::Object& curve(const std::string& name, engine::Vec3 a, engine::Vec3 b) {
        engine::Object& c = marker(name, a);
        for (int i = 0; i < 6; ++i) marker(name + std::to_string(i), a + (b - a) * (i / 5.0f), 0.0f, &c.transform());
        return c;
    }
    // A box trigger volume of half size `half` centred at p.
    template <class T>
    T& volume(const std::string& name, engine::Vec3 p, engine::Vec3 size) {
        engine::Object& o = marker(name, p);
        o.transform().set_local_scale(size);
        auto& box = o.add_component<engine::BoxCollider>();
        box.set_is_trigger(true);
        return o.add_component<T>();
    }

    std::unique_ptr<engine::Store> store;
    game::libreria* lib = nullptr;
};

}  // namespace test
