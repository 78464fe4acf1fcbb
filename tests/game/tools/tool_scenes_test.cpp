// The tool scenes through the player: the stuck axe pulled out by tapping, the barrel's refusals
// and filling, the boards broken in two strikes, the horn set down; and the targets that wait for
// their tool.
#include "tools_fixture.h"

#include "player/positioning.h"
#include "player/quick_time.h"

namespace {

using test::ToolsRoomTest;

// pull_axe() plays a whole scene and returns with the player released, so a test can go straight
// on with the axe. use() only stands at the target and presses the item's button; it returns with
// the scene just begun, and the caller waits for the stages it wants to see. The item must already
// be in the inventory by then, through pull_axe() or give().
class ToolScenes : public ToolsRoomTest {
protected:
    // Pulls the stuck axe out by tapping the quick-time button, as fast as a player would.
    void pull_axe() {
        front(find("HachaClavada"));
        act();
        ASSERT_TRUE(step_until([&] { return find("BotonTiempo")->active_self(); }, 900)) << "the tap button shows";
        // The tap is part of the condition, so the button is pressed again at each check until the
        // stuck axe no longer exists. The limit of 1800 frames ends the loop if the meter never
        // fills.
        ASSERT_TRUE(step_until([&] {
            press("BotonTiempo");
            return find("HachaClavada") == nullptr;
        }, 1800));
        ASSERT_TRUE(released());
    }
    void use(const char* target, const char* button) {
        front(find(target));
        open_panel();
        press(button);
    }
    game::BotonTimeEvents* meter() { return component<game::BotonTimeEvents>("BotonTiempo"); }
};

// Sets the meter by hand on both sides of its limit, which tapping could not hit exactly. The
// body's hacha value tells the stage: 1 while gripping, 2 when the axe comes out, 0 once the
// player is released.
TEST_F(ToolScenes, TheStuckAxeComesOutWhenTheMeterIsFullAndArmsTheBoards) {
    auto* axe = component<game::hacha>("HachaClavada");
    ASSERT_TRUE(axe);
    EXPECT_TRUE(find("madera")->compare_tag("Untagged"));
    front(find("HachaClavada"));
    act();
    ASSERT_TRUE(step_until([&] { return find("BotonTiempo")->active_self(); }, 900));
    EXPECT_FALSE(hud_shown());
    EXPECT_EQ(body_int("hacha"), 1) << "gripping the axe";
    EXPECT_TRUE(bt->block);

    // Without taps the meter stays empty and the axe stays in.
    run_for(1.0f);
    EXPECT_NE(find("HachaClavada"), nullptr);
    EXPECT_EQ(body_int("hacha"), 1);

    // Just under full the pull goes on; at 5.1 it comes out.
    meter()->block = true;  // the run's own rise and fall held, the value set by hand
    // With its routine stopped the meter keeps the value written here. Otherwise it could drift
    // over the frames stepped below, and 5.09 would no longer test the edge.
    meter()->stop_routine("Ejecutar");
    meter()->value = 5.09f;
    step(3);
    EXPECT_EQ(body_int("hacha"), 1) << "5.09 keeps the pull going";
    // The limit lies above 5.09 and no higher than 5.1, so reaching 5.1 is already enough.
    meter()->value = 5.1f;
    step(2);
    EXPECT_EQ(body_int("hacha"), 2) << "5.1: out";
    ASSERT_TRUE(released());
    EXPECT_FLOAT_EQ(meter()->value, 0.0f) << "the meter emptied for the next run";
    EXPECT_EQ(find("HachaClavada"), nullptr) << "used once, then gone";
    EXPECT_TRUE(find("IconoAxe")->active_self()) << "the axe is in the inventory";
    EXPECT_TRUE(find("madera")->compare_tag("PickUp")) << "the boards armed";
    EXPECT_TRUE(hud_shown());
    EXPECT_FALSE(bt->block);
    EXPECT_EQ(body_int("hacha"), 0);
    // The pull's pose sends no second half (the stuck axe takes none; only the boards' strikes do).
    EXPECT_FALSE(engine::log::contains("has no receiver", engine::log::Level::error));
}

TEST_F(ToolScenes, TheAxeIsPulledOutByTapping) {
    pull_axe();
    EXPECT_TRUE(find("IconoAxe")->active_self());
}

TEST_F(ToolScenes, TheBarrelSaysWhatIsMissingAndFillsWithBoth) {
    auto* b = component<game::barril>("barril");
    struct Case {
        bool bidon, manguera;
        const char* message;
    };
    // The three cases are the ones where at least one thing is missing, each with its own message.
    // Both flags are written every time, so nothing carries over from the case before.
    for (Case c : {Case{false, false, "TextoBarrilNada"}, Case{false, true, "TextoBarrilManguera"},
                   Case{true, false, "TextoBarrilBidon"}}) {
        SCOPED_TRACE(c.message);
        b->RecibirBidon(c.bidon);
        b->RecibirManguera(c.manguera);
        front(find("barril"));
        act();
        step(2);
        EXPECT_TRUE(find(c.message)->active_self());
        EXPECT_TRUE(find("barril")->compare_tag("Untagged")) << "not again until the message closes";
        EXPECT_FALSE(ctl->haciendo) << "a refusal does not take the player over";
        // A second press while the message is up must not count as a use: the barrel is untagged,
        // and usos stays at the 1 that the first press gave it.
        act();
        step(2);
        EXPECT_EQ(b->usos, 1) << "the ray ignores it meanwhile";
        // The message closes by itself here; the test only waits for it. The tag is checked two
        // frames later, to give the barrel time to notice.
        ASSERT_TRUE(step_until([&] { return !find(c.message)->active_self(); }, 300));
        step(2);
        EXPECT_TRUE(find("barril")->compare_tag("Interactuar"));
        // usos adds up over the barrel's life, so it goes back to 0 for the next case to expect 1
        // again.
        b->usos = 0;
    }

    // Both taken up: the hose's USE button fills it.
    give("Bidon");
    give("Manguera");
    EXPECT_TRUE(b->b[0] && b->b[1]);
    use("barril", "UsarHoseBoton");
    ASSERT_TRUE(step_until([&] { return body_int("accion") == 15; }, 600)) << "the filling starts";
    EXPECT_FALSE(b->icon->active_self()) << "its mark hidden when the filling starts";
    EXPECT_FALSE(hud_shown());
    EXPECT_TRUE(cm->cinematica);
    ASSERT_TRUE(released());
    EXPECT_EQ(body_int("accion"), 0);
    EXPECT_TRUE(hud_shown());
}

TEST_F(ToolScenes, ATargetDoesNothingBeforeItsTool) {
    // The boards, the horn's place, the fuel inlet and the cord are untagged until armed.
    for (const char* t : {"madera", "bocina", "GeneradorGas", "Cuerda"}) {
        SCOPED_TRACE(t);
        front(find(t));
        act();
        step(5);
        EXPECT_FALSE(ctl->haciendo);
        // haciendo alone would not be enough: the barrel's refusals show that a target can be used
        // without taking the player over. A count of 0 proves the press never reached the scene.
        EXPECT_EQ(find(t)->get_component<game::ToolScene>()->usos, 0);
    }
}

// Follows the two strikes through Cantidad and the body's hacha value: the first use gives 1 and
// 3, then forzarPickUp holds the player at the boards; the second gives 2 and 4, after which the
// boards vanish and the player is released.
TEST_F(ToolScenes, TheBoardsBreakInTwoStrikesWithTheAxe) {
    pull_axe();
    auto* w = component<game::BreakWood>("madera");
    use("madera", "UsarAxeBoton");
    EXPECT_EQ(w->Cantidad, 1);
    ASSERT_TRUE(step_until([&] { return body_int("hacha") == 3; }, 600)) << "the first strike";
    // forzarPickUp marks the end of the first strike. Until it is set the scene is not yet waiting
    // for the second one.
    ASSERT_TRUE(step_until([&] { return ctl->forzarPickUp; }, 400));
    EXPECT_TRUE(ctl->haciendo) << "held in place after the first strike";
    EXPECT_TRUE(find("Tablas")->active_self());
    run_for(2.0f);
    EXPECT_EQ(body_int("hacha"), 3) << "the strike animation's own SegundaParte does not break them";

    // The player cannot walk away; the second use goes through the forced pick-up.
    key("w", true);
    // The position is taken with the key already down, and half a second of walking may shift it
    // by less than 5 cm.
    engine::Vec3 at = pos();
    run_for(0.5f);
    key("w", false);
    EXPECT_LT(engine::vec::distance(pos(), at), 0.05f);
    // There is no front() this time, because the player is still held where the first strike left
    // them.
    open_panel();
    press("UsarAxeBoton");
    EXPECT_EQ(w->Cantidad, 2);
    EXPECT_FALSE(ctl->forzarPickUp) << "cleared by the second strike, whatever brought it";
    EXPECT_EQ(body_int("hacha"), 4);
    ASSERT_TRUE(released());
    EXPECT_FALSE(find("Tablas")->active_self()) << "broken";
    EXPECT_TRUE(engine::log::contains("end hacha"));
    EXPECT_TRUE(engine::log::contains("mostrar botones"));
    EXPECT_TRUE(hud_shown());
    EXPECT_FALSE(find("madera")->compare_tag("PickUp")) << "nothing more to break";

    // Any later use does nothing.
    w->Interactuar();
    step(5);
    EXPECT_FALSE(ctl->haciendo);
    // The direct call skips the tag and still raises the count from 2 to 3, but no scene starts
    // from it.
    EXPECT_EQ(w->Cantidad, 3);
}

TEST_F(ToolScenes, TheSecondStrikeByTheActionButtonClearsTheForcedPickUpToo) {
    pull_axe();
    auto* w = component<game::BreakWood>("madera");
    use("madera", "UsarAxeBoton");
    // One wait covers both the start of the strike and its end, hence the longer limit than in the
    // test above.
    ASSERT_TRUE(step_until([&] { return ctl->forzarPickUp; }, 900));
    aim(find("madera"));
    act();
    step(2);
    EXPECT_EQ(w->Cantidad, 2);
    EXPECT_FALSE(ctl->forzarPickUp);
    ASSERT_TRUE(released());
}

TEST_F(ToolScenes, TheHornIsSetDownOnItsPlace) {
    give("BocinaSuelta");
    EXPECT_TRUE(find("bocina")->compare_tag("Interactuar")) << "armed by taking the horn";
    use("bocina", "UsarHornBoton");
    EXPECT_FALSE(find("IconoHorn")->active_self()) << "the horn leaves the inventory";
    // Three names are in play and two differ only in case: BocinaSuelta is the loose horn that is
    // taken, bocina the place that is used, and Bocina the horn that appears there.
    ASSERT_TRUE(step_until([&] { return find("Bocina")->active_self(); }, 600));
    EXPECT_EQ(body_int("accion"), 3);
    EXPECT_FALSE(hud_shown());
    // distancia may be at most 0.18 when the horn appears; the extra 0.001 only absorbs rounding.
    EXPECT_LE(component<game::bocina>("bocina")->distancia, 0.18f + 1e-3f);
    ASSERT_TRUE(released());
    EXPECT_EQ(body_int("accion"), 0);
    EXPECT_TRUE(find("Bocina")->active_self()) << "the horn stays where it was set";
    EXPECT_FALSE(cm->lookDown);
    EXPECT_TRUE(hud_shown());
}

TEST_F(ToolScenes, WithTheCandleLitEachScenePutsItAwayFirst) {
    take("Vela0");
    if (!ctl->velaOn) {
        press("BotonVela");
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
    }
    give("BocinaSuelta");
    use("bocina", "UsarHornBoton");
    // Both flags have to clear: the candle is out and the right hand is free.
    ASSERT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->manoDerechaEnUso; }, 300)) << "put away";
    auto* service = component<game::PosicionarEstatico>("PosicionarEstatico");
    ASSERT_TRUE(service);
    ASSERT_TRUE(step_until([&] { return service->listo; }, 600));
    // Reaching the marker must not start the action at once. This check also makes sure the count
    // below begins before the horn appears.
    EXPECT_FALSE(find("Bocina")->active_self());
    int frames = 0;
    ASSERT_TRUE(step_until([&] { ++frames; return find("Bocina")->active_self(); }, 600));
    // frames counts the checks made since listo was seen, so frames * dt is the delay. Three
    // frames of slack cover the steps lost between one stage noticing the other.
    EXPECT_NEAR(frames * dt, 0.1f, 3 * dt) << "the action starts 0.1 s after the marker is reached";
    ASSERT_TRUE(released());
}

TEST_F(ToolScenes, WithTheHandFreeTheActionStartsOnReachingTheMarker) {
    give("BocinaSuelta");
    use("bocina", "UsarHornBoton");
    auto* service = component<game::PosicionarEstatico>("PosicionarEstatico");
    ASSERT_TRUE(step_until([&] { return service->listo; }, 600));
    int frames = 0;
    ASSERT_TRUE(step_until([&] { ++frames; return find("Bocina")->active_self(); }, 600));
    // The counterpart of the 0.1 s wait above: with no candle to put away, at most two frames may
    // pass between the marker and the horn.
    EXPECT_LE(frames * dt, 2 * dt);
    ASSERT_TRUE(released());
}

}  // namespace
