#pragma once
// The tools room: the items room's player, HUD and inventory with the examined objects, the stuck
// axe, the barrel, the boards, the horn's place and the generator.
#include "game/inventory/items_fixture.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "items/examine.h"
#include "items/generator.h"
#include "items/tool_scenes.h"

namespace test {

class ToolsRoomTest : public ItemsTest {
protected:
    void SetUp() override {
        ItemsTest::SetUp();
        open_tools();
    }
    void open_tools() {
        open(false, "test-tools");
        inv = component<game::ControlInventario>("Inventario");
        toggle = component<game::BotonInventario>("BotonInventario");
        panel = find("PanelInventario");
        vela = component<game::VelaInventarioUpdate>("VelaInventario");
        ASSERT_TRUE(inv && toggle && panel && vela);
    }
    // Into the inventory as the item's hand-reach timeline does it (its events included).
    void give(const char* world_item) {
        engine::Object* o = item(world_item);
        ASSERT_NE(o, nullptr) << world_item;
        auto* tl = o->get_component<engine::InteractionObject>();
        ASSERT_NE(tl, nullptr);
        tl->events[0].event.invoke();
    }
    // Stands `back` metres south of the target, on its markers' side, and looks at it.
    void front(engine::Object* o, float back = 0.8f) { face(o, back); }
    bool busy() const { return ctl->haciendo; }
    bool released(int frames = 1200) {
        return step_until([&] { return !ctl->haciendo && !cm->cinematica && !cm->bloqueado; }, frames);
    }
    int body_int(const char* p) const { return body->get_integer(p); }
    bool hud_shown() { return find("BotonAccion")->active_self() && find("BotonInventario")->active_self(); }
};

}  // namespace test
