// The tools' USE buttons: each on its own target and on the wrong object, what stays and what
// leaves, the key on its door, and the store keys of the tools that are saved.
#include "items/car_escape.h"
#include "items_fixture.h"
#include "items/tool_scenes.h"
#include "shell/event_lists.h"

namespace {

using engine::Vec3;
using test::ItemsTest;

class Tools : public ItemsTest {
protected:
    // Into the inventory as the item's hand-reach timeline does it.
    void give(const char* world_item) {
        engine::Object* o = item(world_item);
        ASSERT_NE(o, nullptr) << world_item;
        o->send_message("PickUp");
    }
    int usos(const char* target) {
        if (auto* s = component<game::ToolScene>(target)) return s->usos;
        if (auto* h = component<game::hood>(target)) return h->usos;
        ADD_FAILURE() << target << " is no tool target";
        return -1;
    }
};

TEST_F(Tools, EachToolWorksOnItsTargetAndNothingElse) {
    enum After { stays, leaves, destroyed };
    struct Case {
        const char* item;
        const char* entry;
        const char* use;
        const char* icon;
        const char* target;
        const char* message;
        After after;
    };
    const Case cases[] = {
        {"Hacha", "EntradaHacha", "UsarAxeBoton", "IconoAxe", "madera", "TextoNoHacha", stays},
        {"Manguera", "EntradaManguera", "UsarHoseBoton", "IconoHose", "barril", "TextoNoManguera", leaves},
        {"Bidon", "EntradaBidon", "UsarFuelCanBoton", "IconoFuelCan", "GeneradorGas", "TextoNoBidon", destroyed},
        {"BocinaSuelta", "EntradaBocina", "UsarHornBoton", "IconoHorn", "bocina", "TextoNoBocina", leaves},
        // Last: the bonnet takes the player over until its swipe.
        {"Cuchillo", "EntradaCuchillo", "UsarKnifeBoton", "IconoKnife", "capo", "TextoNoCuchillo", stays},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        give(c.item);
        ASSERT_TRUE(find(c.icon)->active_self());
        int slots = inv->CantidadCasillas;

        // The wrong object: another tool's target. The message, the panel stays open.
        engine::Object* otro = find(std::string(c.target) == "madera" ? "barril" : "madera");
        face(otro, 0.8f);
        open_panel();
        press(c.use);
        EXPECT_TRUE(find(c.message)->active_self());
        EXPECT_TRUE(panel->active_self());
        EXPECT_EQ(usos(c.target), 0);
        find(c.message)->set_active(false);

        // Its own target: the panel closes and the target gets "Interactuar" as from the action button.
        face(find(c.target), 0.8f);
        ASSERT_TRUE(panel->active_self());
        press(c.use);
        EXPECT_EQ(usos(c.target), 1);
        EXPECT_FALSE(panel->active_self());
        EXPECT_TRUE(bt->forceToStand);
        EXPECT_EQ(ctl->objeto.get(), find(c.target));
        step(2);
        EXPECT_EQ(find(c.icon)->active_self(), c.after == stays);
        EXPECT_EQ(inv->CantidadCasillas, c.after == stays ? slots : slots - 1);
        EXPECT_EQ(find(c.entry) != nullptr, c.after != destroyed);
        bt->forceToStand = false;
        run_for(0.5f);
    }
}

TEST_F(Tools, TheUseGoesToWhatTheToolsOwnRayHit) {
    give("Manguera");
    face(find("barril"), 0.8f);
    open_panel();
    // The controller's own record points at a candle, as a ray of an earlier frame could.
    engine::Object* vela0 = item("Vela0");
    ctl->ray = {};
    ctl->ray.collider_ref = engine::Ref<engine::Collider>(vela0->get_component<engine::Collider>());
    press("UsarHoseBoton");
    EXPECT_EQ(usos("barril"), 1);
    EXPECT_FALSE(vela0->get_component<game::Pick>()->mirar) << "the candle got nothing";
    EXPECT_FALSE(ctl->haciendo);
}

TEST_F(Tools, ABusyPlayerGetsNoMessageUnlessThePickUpIsForced) {
    give("Hacha");
    face(find("madera"), 0.8f);
    open_panel();
    ctl->haciendo = true;
    press("UsarAxeBoton");
    EXPECT_EQ(usos("madera"), 0);
    EXPECT_FALSE(find("TextoNoHacha")->active_self()) << "busy: nothing at all";

    ctl->forzarPickUp = true;
    press("UsarAxeBoton");
    EXPECT_EQ(usos("madera"), 1) << "forced: the boards take the axe while the player is busy";
    ctl->haciendo = ctl->forzarPickUp = false;
}

TEST_F(Tools, TheHornSaysWhyItCannotBeUsed) {
    give("BocinaSuelta");
    face(find("barril"), 0.8f);
    open_panel();
    press("UsarHornBoton");
    EXPECT_TRUE(engine::log::contains("No puedo usar este objeto"));
    place({0, 0, -10}, 180.0f, 10);  // nothing in reach
    press("UsarHornBoton");
    EXPECT_TRUE(engine::log::contains("no puedo usar este objeto"));
}

TEST_F(Tools, TheKnifeLeavesOnlyAfterThreeCountedUsesAndTheHammerDoesNothing) {
    give("Cuchillo");
    auto* cuchillo = component<game::CuchilloInventario>("EntradaCuchillo");
    for (int k = 0; k < 3; ++k) {
        cuchillo->Destruir();
        step();
        ASSERT_NE(find("EntradaCuchillo"), nullptr) << k;
        cuchillo->ContadorUso(1);
    }
    cuchillo->Destruir();
    step();
    EXPECT_EQ(find("EntradaCuchillo"), nullptr);
    EXPECT_EQ(inv->CantidadCasillas, 0);

    give("Martillo");
    face(find("madera"), 0.8f);
    open_panel();
    press("UsarHammerBoton");
    EXPECT_TRUE(panel->active_self());
    EXPECT_EQ(usos("madera"), 0);
}

TEST_F(Tools, TheKeyOpensItsDoorAndNoOther) {
    give("Llave");
    auto* door = component<game::Door1>("Hoja");
    ASSERT_NE(door, nullptr);
    ASSERT_TRUE(door->isLock);
    Vec3 frente(0.0f, 1.0f, 4.0f);

    // Another door: the key does not fit.
    place({2.0f, 0.0f, 3.1f}, 0.0f, 15);
    aim_at({2.0f, 1.0f, 3.9f});
    open_panel();
    press("UsarKeyBoton");
    EXPECT_TRUE(find("TextoNoLlave")->active_self());
    EXPECT_TRUE(find("IconoKey")->active_self());
    EXPECT_TRUE(panel->active_self());

    // Its door: the scene opens the lock first, then the key sends "PickUp" and leaves.
    place({0.0f, 0.0f, 3.1f}, 0.0f, 15);
    aim_at(frente);
    door->openKey = false;
    press("UsarKeyBoton");
    EXPECT_TRUE(door->unlock) << "DesbloquearPuerta bound before the key's use";
    EXPECT_TRUE(door->isUsed) << "the door got PickUp";
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(find("IconoKey")->active_self());
    EXPECT_EQ(inv->CantidadCasillas, 0);
    EXPECT_TRUE(step_until([&] { return !door->isLock; }, 400)) << "the door's key action";
}

TEST_F(Tools, AToolsKeysAreWrittenWhileHeldRestoredAndDeletedWhenItLeaves) {
    auto* hacha = component<game::HachaInventario>("EntradaHacha");
    hacha->Guardar();
    EXPECT_FALSE(store->has_key("posHachaX")) << "not held: nothing written";

    agua->RecargarAgua();
    give("Hacha");
    give("Manguera");
    ASSERT_EQ(hacha->casilla, 1);
    component<game::Eventos>("GuardarInventario")->Accion();
    step(2);
    EXPECT_EQ(store->get_int("casillaHacha"), 1);
    EXPECT_FLOAT_EQ(store->get_float("posHachaX"), find("Casilla1")->transform().local_position().x);
    EXPECT_FLOAT_EQ(store->get_float("posHachaY"), find("Casilla1")->transform().local_position().y);
    EXPECT_TRUE(store->has_key("posMangueraX"));

    // A new game keeps the tools' keys.
    game::SaveLoad::Eliminar();
    EXPECT_TRUE(store->has_key("posHachaX"));

    // Restored on their saved slots; a new kind takes the next free one.
    open_room();
    hacha = component<game::HachaInventario>("EntradaHacha");
    auto* manguera = component<game::MangueraInventario>("EntradaManguera");
    EXPECT_TRUE(find("IconoAxe")->active_self());
    EXPECT_EQ(hacha->casilla, 1);
    EXPECT_EQ(manguera->casilla, 2);
    EXPECT_EQ(inv->CantidadCasillas, 2) << "the water was not saved in this test";
    agua->RecargarAgua();
    EXPECT_EQ(agua->casilla, 0);
    give("Cuchillo");
    EXPECT_EQ(component<game::CuchilloInventario>("EntradaCuchillo")->casilla, 3);

    // The hose used up: its keys go; the axe destroyed: its keys go too.
    face(find("barril"), 0.8f);
    open_panel();
    press("UsarHoseBoton");
    EXPECT_FALSE(store->has_key("posMangueraX"));
    EXPECT_FALSE(store->has_key("casillaManguera"));
    hacha->Destruir();
    EXPECT_FALSE(store->has_key("posHachaX"));
    open_room();
    EXPECT_FALSE(find("IconoAxe")->active_self());
    EXPECT_FALSE(find("IconoHose")->active_self());
}

TEST_F(Tools, ARestoredToolOnATakenOrBadSlotGoesByTheRule) {
    struct Case {
        int hacha, martillo;
        int want_hacha, want_martillo;
    };
    const Case cases[] = {{3, 3, 3, 0}, {20, 1, 0, 1}, {-1, 0, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hacha * 100 + c.martillo);
        for (auto [t, slot] : {std::pair{"Hacha", c.hacha}, std::pair{"Martillo", c.martillo}}) {
            store->set_int(std::string("casilla") + t, slot);
            store->set_float(std::string("pos") + t + "X", 1.0f);
            store->set_float(std::string("pos") + t + "Y", 2.0f);
        }
        open_room();
        EXPECT_EQ(component<game::HachaInventario>("EntradaHacha")->casilla, c.want_hacha);
        EXPECT_EQ(component<game::MartilloInventario>("EntradaMartillo")->casilla, c.want_martillo);
        EXPECT_EQ(inv->CantidadCasillas, 2);
        EXPECT_EQ(inv->taken(), 2);
    }
}

TEST_F(Tools, ADestroyedEntryFreesNoSlotItDoesNotHold) {
    // Slot 0 belongs to the water; the axe was never picked up and its casilla is 0 too.
    agua->RecargarAgua();
    auto* hacha = component<game::HachaInventario>("EntradaHacha");
    ASSERT_EQ(hacha->casilla, 0);
    hacha->Destruir();
    step();
    EXPECT_TRUE(inv->isFull[0]);
    EXPECT_EQ(inv->CantidadCasillas, 1);
}

}  // namespace
