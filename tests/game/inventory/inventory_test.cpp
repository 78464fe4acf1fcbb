// The inventory panel, the slot rule every writer shares, and water and bandages used through the
// panel's USE buttons.
#include "items_fixture.h"
#include "shell/event_lists.h"
#include "shell/pause_menu.h"
#include "shell/sound_service.h"

namespace {

using test::ItemsTest;

// Checks the inventory by driving a loaded room through its buttons and through the entries' own
// methods. A use or refill changes three things that have to agree: the entry's cantidad and
// casilla, the shared slot table in inv, and the icons on screen. Tests that reload call
// open_room, which fetches inv, the entries and the panel again, so a pointer copied before a
// reload must not be used after it. What lasts across a reload travels through the store or the
// static SaveLoad fields.
class Inventory : public ItemsTest {};

TEST_F(Inventory, TheButtonOpensAndClosesThePanelAndLocksTheControls) {
    EXPECT_FALSE(panel->active_self()) << "hidden from the start";
    press("BotonInventario");
    EXPECT_TRUE(panel->active_self());
    EXPECT_TRUE(joy->bloqueado);
    EXPECT_TRUE(bt->block);
    EXPECT_FALSE(find("BotonSaltar")->active_self());
    press("BotonInventario");
    EXPECT_FALSE(panel->active_self());
    EXPECT_FALSE(joy->bloqueado);
    EXPECT_FALSE(bt->block);
    EXPECT_TRUE(find("BotonSaltar")->active_self());
    EXPECT_FALSE(find("BotonVela")->active_self()) << "no candle and no burn time: the candle button stays hidden";

    // The candle button is decided again when the panel closes, so a changed burn time needs one
    // open and one close before it shows.
    vela->duracion = 0.1f;
    press("BotonInventario");
    press("BotonInventario");
    EXPECT_TRUE(find("BotonVela")->active_self()) << "a burn time of 0.1 shows it";
}

// Each flag is set alone and cleared before the next case. One left on would keep the panel shut
// and make the later cases pass for the wrong reason.
TEST_F(Inventory, ThePanelStaysAsItIsWhileThePlayerCannotUseIt) {
    struct Case {
        const char* name;
        std::function<void(bool)> set;
    };
    auto* pausa = component<game::menuPausa>("MenuPausa");
    const Case cases[] = {
        {"paused", [&](bool b) { pausa->pausa = b; }},
        {"busy", [&](bool b) { ctl->haciendo = b; }},
        {"short busy", [&](bool b) { ctl->haciendo1 = b; }},
        {"cinematic", [&](bool b) { cm->cinematica = b; }},
        {"carrying the ladder", [&](bool b) { ctl->cargando = b; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        toggle->Inventario();
        EXPECT_FALSE(panel->active_self());
        c.set(false);
    }
    // During a drink or a bandage the toggle only closes.
    toggle->Inventario();
    // Opening here also proves that the loop left no blocking flag behind.
    ASSERT_TRUE(panel->active_self());
    // With the panel open and mascara set, the first toggle closes it and the second must not open
    // it again.
    ctl->mascara = true;
    toggle->Inventario();
    EXPECT_FALSE(panel->active_self());
    toggle->Inventario();
    EXPECT_FALSE(panel->active_self());
    ctl->mascara = false;
}

// The slots follow the order of the calls alone: water 0, bandage 1, axe 2, candle 3. The refills
// and PickUp are called directly, so no reach or walk is involved.
TEST_F(Inventory, EveryKindTakesTheFirstFreeSlot) {
    auto* sonido = component<game::soundGame>("SonidoJuego");
    auto* hacha = component<game::HachaInventario>("EntradaHacha");
    auto* cuchillo = component<game::CuchilloInventario>("EntradaCuchillo");
    agua->Recargar();
    venda->Recargar();
    component<game::PickHacha>("Hacha")->PickUp();
    vela->RecargarVela();
    EXPECT_EQ(agua->casilla, 0);
    EXPECT_EQ(venda->casilla, 1);
    EXPECT_EQ(hacha->casilla, 2);
    EXPECT_EQ(vela->casilla, 3);
    // The icon sits on its slot's anchor.
    EXPECT_EQ(find("IconoAxe")->transform().local_position(), find("Casilla2")->transform().local_position());

    // After the axe leaves slot 2, the next new kind goes there though 4 and 5 are free.
    hacha->Destruir();
    // Slots 0, 1 and 3 remain taken, so the count is 3 and the lowest free index is 2. A rule that
    // used the count as the next index would pick 3 and collide with the candle.
    step();
    EXPECT_FALSE(inv->isFull[2]);
    EXPECT_EQ(inv->CantidadCasillas, 3);
    component<game::pick>("Cuchillo")->PickUp();
    EXPECT_EQ(cuchillo->casilla, 2);
    EXPECT_EQ(inv->CantidadCasillas, 4);

    // With 11 taken one more fits; with 12 nothing is added.
    for (int k = 4; k < 11; ++k) inv->isFull[static_cast<std::size_t>(k)] = true;
    // Writing isFull by hand does not move the count, so both are set: slots 0 to 10 taken make
    // 11. The next place returns index 11, the last slot, and the one after it returns -1 and
    // leaves its icon hidden.
    inv->CantidadCasillas = 11;
    EXPECT_EQ(game::slots::place(*inv, find("IconoHose"), sonido), 11);
    EXPECT_EQ(inv->CantidadCasillas, 12);
    EXPECT_EQ(game::slots::place(*inv, find("IconoHorn"), sonido), -1);
    EXPECT_FALSE(find("IconoHorn")->active_self());
    EXPECT_EQ(inv->CantidadCasillas, 12);
}

// Seven refills leave 5 in the entry, in inv's count for water and in the icon's text, while the
// stack takes a single slot.
TEST_F(Inventory, AStackGrowsToFiveAndNoFurther) {
    for (int k = 0; k < 7; ++k) agua->RecargarAgua();
    EXPECT_EQ(agua->cantidad, 5);
    EXPECT_EQ(inv->Cantidad[0], 5);
    EXPECT_EQ(inv->CantidadCasillas, 1);
    EXPECT_EQ(find("IconoWater")->transform().find("Cantidad")->object().get_component<engine::Text>()->text, "5");
}

TEST_F(Inventory, WaterIsDrunkOnlyWhenTiredAndTheLastOneFreesItsSlot) {
    agua->RecargarAgua();
    agua->RecargarAgua();
    open_panel();
    press("IconoWater");
    EXPECT_TRUE(find("UsarWater")->active_self()) << "the icon shows its USE button";
    // The limit is about 83% of full stamina; with a full value of 12 it would be 10. Below it
    // water is drunk, above it the message shows, and exactly on it nothing happens.
    float umbral = mo->valorResistencia / 1.2f;

    // Exactly at the threshold: neither a drink nor the message.
    mo->resistencia = umbral;
    press("UsarWaterBoton");
    EXPECT_EQ(agua->cantidad, 2);
    EXPECT_FALSE(find("TextoNoAgua")->active_self());
    // Rested: the message.
    mo->resistencia = mo->valorResistencia;
    press("UsarWaterBoton");
    EXPECT_EQ(agua->cantidad, 2);
    EXPECT_TRUE(find("TextoNoAgua")->active_self());

    // Tired: the drink, the faster recovery, the panel closed.
    mo->resistencia = 0.2f * mo->valorResistencia;
    press("UsarWaterBoton");
    EXPECT_EQ(agua->cantidad, 1);
    EXPECT_EQ(inv->Cantidad[0], 1);
    EXPECT_TRUE(ctl->mascara) << "the drinking animation";
    EXPECT_TRUE(mo->tomarAgua);
    EXPECT_FALSE(panel->active_self());
    // Busy drinking: nothing, not even the message.
    find("TextoNoAgua")->set_active(false);
    // Full stamina would normally bring up the message. The label was hidden just before, so its
    // return would show that the busy check had been skipped.
    mo->resistencia = mo->valorResistencia;
    agua->Usar();
    EXPECT_EQ(agua->cantidad, 1);
    step_until([&] { return !ctl->mascara; }, 400);

    // The last one: the slot is freed, the big view emptied, the USE buttons hidden.
    mo->resistencia = 0.2f * mo->valorResistencia;
    open_panel();
    press("IconoWater");
    // A recognisable sprite name tells a view that was emptied from one that was never touched.
    agua->emptyItem = "vacio";
    press("UsarWaterBoton");
    EXPECT_EQ(agua->cantidad, 0);
    EXPECT_FALSE(find("IconoWater")->active_self());
    EXPECT_FALSE(inv->isFull[0]);
    EXPECT_EQ(inv->CantidadCasillas, 0);
    EXPECT_FALSE(find("UsarWater")->active_self());
    EXPECT_EQ(component<engine::Image>("VistaGrande")->sprite, "vacio");
    EXPECT_EQ(component<engine::Text>("Descripcion")->text, "");
}

// vida counts damage, so healing lowers it and 0 means unhurt. From 70 the targets are 10, 30 and
// 50 for difficulties 0, 1 and 2.
TEST_F(Inventory, ABandageHealsLessOnHarderDifficulties) {
    struct Case {
        int dificultad;
        float cura;
    };
    for (Case c : {Case{0, 60.0f}, Case{1, 40.0f}, Case{2, 20.0f}}) {
        SCOPED_TRACE(c.dificultad);
        // The room is not reloaded after this write, so the difficulty has to be read when the
        // bandage is used.
        store->set_int("dificultad", c.dificultad);
        venda->RecargarVendas();
        mo->vida = 70.0f;
        // Cleared each round so that healing begun by the previous bandage does not carry into
        // this one.
        mo->curarse = false;
        open_panel();
        press("UsarBandageBoton");
        EXPECT_TRUE(ctl->mascara);
        EXPECT_FALSE(panel->active_self());
        EXPECT_FLOAT_EQ(mo->recuperarVida, 70.0f - c.cura);
        EXPECT_FLOAT_EQ(venda->cantidadQueAumenta, 60.0f) << "the amount itself never changes";
        step_until([&] { return !ctl->mascara; }, 400);
    }
    // Unhurt: the message, no bandage used.
    venda->RecargarVendas();
    mo->vida = 0.0f;
    venda->Usar();
    // Every round used the one bandage it added, so a count of 1 means this one was kept.
    EXPECT_EQ(venda->cantidad, 1);
    EXPECT_TRUE(find("TextoNoVenda")->active_self());
}

TEST_F(Inventory, AUsedUpStackIsSavedAsZeroAndDoesNotComeBack) {
    auto save = [&] {
        component<game::Eventos>("GuardarInventario")->Accion();
        step(2);
    };
    agua->RecargarAgua();
    venda->RecargarVendas();
    venda->RecargarVendas();
    save();
    EXPECT_EQ(store->get_int("cantidadAgua"), 1);
    EXPECT_EQ(store->get_int("cantidadVenda"), 2);
    EXPECT_EQ(store->get_int("casillaVenda"), 1);

    // A scene load brings them back on their slots.
    open_room();
    EXPECT_EQ(agua->cantidad, 1);
    EXPECT_EQ(venda->cantidad, 2);
    EXPECT_EQ(venda->casilla, 1);
    EXPECT_TRUE(inv->isFull[0] && inv->isFull[1]);
    EXPECT_EQ(inv->CantidadCasillas, 2);

    // Used up and saved: 0 is written, so the next load starts without them.
    mo->resistencia = 0.1f;
    agua->Usar();
    step_until([&] { return !ctl->mascara; }, 400);
    save();
    // The default of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(store->get_int("cantidadAgua", -1), 0);
    open_room();
    EXPECT_EQ(agua->cantidad, 0);
    EXPECT_FALSE(find("IconoWater")->active_self());
    EXPECT_EQ(inv->CantidadCasillas, 1);
}

TEST_F(Inventory, ASavedSlotOutOfRangeOrTakenIsPlacedByTheRule) {
    struct Case {
        int slot_agua, slot_venda;
        int want_agua, want_venda;
    };
    // Valid slots are 0 to 11. {4, 7} is kept as saved; 14 and -3 are out of range and fall to the
    // first free slot, 0. With {5, 5} water is placed first and keeps 5, so the bandages go to 0.
    const Case cases[] = {{4, 7, 4, 7}, {14, 7, 0, 7}, {-3, 2, 0, 2}, {5, 5, 5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot_agua * 100 + c.slot_venda);
        game::SaveLoad::agua = 2;
        game::SaveLoad::slotAgua = c.slot_agua;
        game::SaveLoad::venda = 9;  // a count past the stack is cut to 5
        game::SaveLoad::slotVenda = c.slot_venda;
        // The counts and slots come from the static fields set above, which outlive the room. All
        // four are written again each round.
        open_room();
        EXPECT_EQ(agua->casilla, c.want_agua);
        EXPECT_EQ(venda->casilla, c.want_venda);
        EXPECT_EQ(venda->cantidad, 5);
        EXPECT_EQ(inv->CantidadCasillas, 2);
        // The stored count has to match the slots really taken, also after an entry was moved from
        // its saved slot.
        EXPECT_EQ(inv->CantidadCasillas, inv->taken());
    }
}

TEST_F(Inventory, TheUseLabelFollowsTheStoredLanguage) {
    struct Case {
        int idioma;
        const char* label;
        const char* martillo;
    };
    // Language 12 falls back to USE. The hammer knows only two labels, so languages 2 and 7 give
    // it USAR while the other entries show their own word.
    const Case cases[] = {{0, "USE", "USE"}, {1, "USAR", "USAR"}, {2, "БРАТЬ", "USAR"}, {7, "用", "USAR"}, {12, "USE", "USE"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.idioma);
        store->set_int("idioma", c.idioma);
        open_room();
        auto label = [&](const char* group) {
            return find(group)->transform().child(0)->child(0)->object().get_component<engine::Text>()->text;
        };
        EXPECT_EQ(label("UsarWater"), c.label);
        EXPECT_EQ(label("UsarCandle"), c.label);
        EXPECT_EQ(label("UsarAxe"), c.label);
        component<game::HachaInventario>("EntradaHacha")->Click();
        EXPECT_EQ(label("UsarAxe"), c.label) << "the same after the icon is tapped";
        // The hammer's label is read only after its Click, whereas the other three are also
        // checked straight after the load.
        component<game::MartilloInventario>("EntradaMartillo")->Click();
        EXPECT_EQ(label("UsarHammer"), c.martillo);
    }
}

}  // namespace
