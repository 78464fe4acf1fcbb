#pragma once
// The items room loaded headless on an empty store: the player's shortcuts plus the inventory, its
// entries, the panel toggle and the world items, and the scripted input that picks one up.
#include "engine/platform/ik.h"
#include "engine/store/store.h"
#include "engine/ui/controls.h"
#include "game/player/player_fixture.h"
#include "items/candle.h"
#include "items/door.h"
#include "items/inventory.h"
#include "items/pick.h"
#include "items/tool_entries.h"
#include "player/footsteps.h"
#include "shell/save_state.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace test {

class ItemsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        store = std::make_unique<engine::Store>(":memory:");
        engine::Store::set_current(store.get());
        game::SaveLoad::reset_defaults();
        open_room();
    }
    void TearDown() override {
        PlayerTest::TearDown();
        game::SaveLoad::reset_defaults();
        engine::Store::set_current(nullptr);
    }

    // (Re)loads the room; the candle restores itself 0.1 s in.
    void open_room() {
        open(false, "test-items");
        inv = component<game::ControlInventario>("Inventario");
        agua = component<game::AguaInventario>("EntradaAgua");
        venda = component<game::VendaInventario>("EntradaVenda");
        vela = component<game::VelaInventarioUpdate>("VelaInventario");
        toggle = component<game::BotonInventario>("BotonInventario");
        panel = find("PanelInventario");
        ASSERT_TRUE(inv && agua && venda && vela && toggle && panel);
    }

    // Hidden objects too (the panel and its icons).
    engine::Object* find(const std::string& name) {
        for (auto& o : world->objects())
            if (o->alive() && o->name() == name) return o.get();
        return nullptr;
    }
    template <class T>
    T* component(const std::string& name) {
        engine::Object* o = find(name);
        return o ? o->get_component<T>() : nullptr;
    }
    // A world item by name: "Agua0".."Agua2", "Venda0".., "Vela0".."Vela5", "Hacha", "Llave" ...
    engine::Object* item(const std::string& name) { return find(name); }

    // A UI button as a tap on it runs it.
    void press(const std::string& name) {
        engine::Object* o = find(name);
        ASSERT_NE(o, nullptr) << name;
        auto* b = o->get_component<engine::Button>();
        ASSERT_NE(b, nullptr) << name;
        b->on_click.invoke();
    }
    void open_panel() {
        if (!toggle->abierto()) press("BotonInventario");
    }

    // Turns the view straight at `o` (yaw and pitch), as a drag would.
    void aim(engine::Object* o, int settle = 3) { aim_at(o->transform().position(), settle); }
    void aim_at(engine::Vec3 point, int settle = 3) {
        engine::Vec3 d = point - eye();
        float yaw = std::atan2(d.x, d.z) * 57.29578f;
        float pitch = -std::atan2(d.y, std::hypot(d.x, d.z)) * 57.29578f;
        jugador->transform().set_euler_angles({0.0f, yaw, 0.0f});
        cm->xAngle = yaw;
        cm->yAngle = pitch;
        step(settle);
    }
    // Stands `back` metres in front of `o` (on the player's side, -z) and looks at it.
    void face(engine::Object* o, float back = 1.0f, float side = 0.0f) {
        engine::Vec3 p = o->transform().position();
        place({p.x + side, 0.0f, p.z - back}, 0.0f, 15);
        aim(o);
    }
    // The action key, as the player presses it.
    void act() { tap_key("e"); }

    // Walks up to world item `id`, presses the action key and lets the reach play out.
    void take(const std::string& id) {
        engine::Object* o = item(id);
        ASSERT_NE(o, nullptr) << id;
        face(o, 1.0f);
        act();
        step_until([&] { return !ctl->haciendo; }, 400);
        step(10);
    }

    std::unique_ptr<engine::Store> store;
    game::ControlInventario* inv = nullptr;
    game::AguaInventario* agua = nullptr;
    game::VendaInventario* venda = nullptr;
    game::VelaInventarioUpdate* vela = nullptr;
    game::BotonInventario* toggle = nullptr;
    engine::Object* panel = nullptr;
};

}  // namespace test
