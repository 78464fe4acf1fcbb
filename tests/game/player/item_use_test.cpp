/*
 * Runs the controller's item routines (lighting and putting out the candle, bandaging, drinking)
 * and checks the hand parameters, camera limits and timing they produce. `mascara` is on while a
 * use holds the hands, so most tests start a routine and step until it drops. A use needs the
 * right hand: a lit candle is put out first, anything else is asked to be dropped, and the wait
 * for that has a limit. The fixture steps in hundredths of a second, because the parts of a use
 * last only tenths.
 */
#include "engine/audio/audio_system.h"
// The item-use animations on the player's own body and view.
#include "player_fixture.h"
#include "items/candle.h"

namespace {

using test::PlayerTest;

class ItemUse : public PlayerTest {
protected:
    static constexpr float tick = 0.01f;
    void SetUp() override {
        PlayerTest::SetUp();
        open();
        place({0, 0, -10}, 0.0f, 10);
        vela = world->find("VelaInventario")->get_component<game::VelaInventarioUpdate>();
        llama = ctl->particulaVela.get();
        // Without the candle entry or the flame object the tests below would dereference null, so
        // SetUp fails here instead.
        ASSERT_TRUE(vela && llama);
    }
    // Seconds (in steps of `tick`) until `done` holds.
    template <class F>
    float seconds_until(F done, float limit = 6.0f) {
        // Reaching the limit is not a failure in itself: the time is returned as usual, so callers
        // have to check the time or the state afterwards.
        float t = 0.0f;
        while (!done() && t < limit) {
            step(1, tick);
            t += tick;
        }
        return t;
    }
    game::VelaInventarioUpdate* vela = nullptr;
    engine::Object* llama = nullptr;
};

TEST_F(ItemUse, EachUseHoldsTheHandsForItsLength) {
    struct Case {
        const char* name;
        // Makes the routine only when its case runs, after posture and hands have been set up.
        std::function<engine::Routine()> make;
        bool crouched;
        float seconds;
    };
    engine::Object* venda = &world->create_object("Venda");
    vela->encendido = true;  // taken up with its button: once lit it burns on
    const Case cases[] = {
        {"light the candle", [&] { return ctl->OnCandle(); }, false, 0.5f + 0.3f + 0.3f + 0.31f},
        {"put it out", [&] { return ctl->OffCandle(false); }, false, 0.3f + 0.2f},
        {"bandage standing", [&] { return ctl->Vendarse(venda); }, false, 0.25f + 1.4f},
        {"bandage crouched", [&] { return ctl->Vendarse(venda); }, true, 0.25f + 1.05f + 0.35f},
        {"drink standing", [&] { return ctl->BeberAgua(); }, false, 1.16f + 0.24f + 0.5f + 0.26f},
        {"drink crouched", [&] { return ctl->BeberAgua(); }, true, 1.16f + 0.24f + 0.5f + 0.26f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (bt->crouch != c.crouched) {
            tap_key("c");
            run_for(0.5f);
        }
        // Frees the right hand, so the measured time holds the use alone and no wait for a drop.
        ctl->manoDerechaEnUso = ctl->velaOn = false;
        ctl->start_routine(c.make());
        EXPECT_TRUE(ctl->mascara);
        // Putting the candle out is the one use not required to set `reset3`.
        EXPECT_TRUE(cm->reset3 || std::string(c.name) == "put it out");
        float t = seconds_until([&] { return !ctl->mascara; });
        // Each wait ends on a whole step and can run over by up to one. Lighting has four waits,
        // 1.41 s in all, hence the tolerance of four and a half steps.
        EXPECT_NEAR(t, c.seconds, 4.5f * tick);
        EXPECT_FALSE(cm->reset3);
        if (c.crouched) {
            EXPECT_FLOAT_EQ(cm->limiteAnguloArriba, 15.0f);
            EXPECT_FLOAT_EQ(cm->limiteAnguloAbajo, 83.0f) << "the crouched limits come back";
        }
        run_for(0.3f);
    }
}

TEST_F(ItemUse, LightingTheCandleRaisesItWithTheLighterThenHoldsItLit) {
    vela->encendido = true;
    ctl->start_routine(ctl->OnCandle());
    // start_routine runs up to the first wait at once, so these values hold before any step.
    EXPECT_EQ(body->get_integer("UsarManoDerecha"), 2);
    EXPECT_EQ(body->get_integer("UsarManoIzquierda"), 2);
    EXPECT_TRUE(ctl->manoDerechaEnUso && ctl->velaOn);
    EXPECT_FLOAT_EQ(cm->lookY, 50.0f);
    // The right hand goes from 2, raising, to 1, holding. At that moment the lighter hand is
    // already released but the flame is still off; it appears later, while `mascara` is still on.
    seconds_until([&] { return body->get_integer("UsarManoDerecha") == 1; });
    EXPECT_EQ(body->get_integer("UsarManoIzquierda"), 0);
    EXPECT_FALSE(llama->active_self());
    seconds_until([&] { return llama->active_self(); });
    EXPECT_TRUE(ctl->mascara);
    seconds_until([&] { return !ctl->mascara; });
    // The view limit is widened to 50 for the lighting and must come back to 20 when it ends.
    EXPECT_FLOAT_EQ(cm->lookY, 20.0f);
    EXPECT_TRUE(engine::log::contains("handleEncendido"));
    step(5);
    EXPECT_EQ(body->get_integer("UsarManoIzquierda"), 0) << "forced back once its time is over";
}

TEST_F(ItemUse, LightingWithSomethingElseInTheRightHandDropsItFirst) {
    int drops = 0;
    // This listener only counts and leaves the hand occupied, so the routine has to wait.
    bt->dropEvent.add_listener([&](const engine::Value&) { ++drops; });
    ctl->manoDerechaEnUso = true;  // the fuel can
    vela->encendido = true;
    ctl->start_routine(ctl->OnCandle());
    // In 0.2 s of waiting the drop must be requested once, not on each frame.
    step(20, tick);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(body->get_integer("UsarManoDerecha"), 0) << "waits for the hand";
    EXPECT_TRUE(ctl->mascara);
    ctl->manoDerechaEnUso = false;  // the drop handler let go
    step(2, tick);
    EXPECT_EQ(body->get_integer("UsarManoDerecha"), 2);
    seconds_until([&] { return !ctl->mascara; });
    EXPECT_TRUE(ctl->velaOn);
}

// When the right hand cannot be freed the wait ends, with a log line, and the use does not start.
TEST_F(ItemUse, AHandThatCannotBeFreedEndsTheWaitAndTheUseDoesNotStart) {
    // A way for the hand to stay occupied, the log line expected for it and the time after which
    // the use gives up.
    struct Case {
        const char* name;
        bool lit;
        std::function<void()> arrange;
        const char* logged;
        float by;  // seconds
    };
    const Case cases[] = {
        {"nothing handles the drop", false, [] {}, "could not be freed", game::controlador::espera_mano},
        {"the drop is refused", false, [&] { ctl->haciendo = true; }, "could not be freed",
         game::controlador::espera_mano},
        {"no candle entry", true, [&] { ctl->Libreria->velaInventario.reset(); }, "no candle entry", 0.0f},
    };
    for (const Case& c : cases)
        for (bool drink : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (drink ? ", drinking" : ", bandaging"));
            engine::log::clear_captured();
            // The right hand is taken in each case; `velaOn` decides whether it holds the candle
            // or something else.
            ctl->manoDerechaEnUso = true;
            ctl->velaOn = c.lit;
            ctl->haciendo = false;
            // One case empties the registry's candle entry, so it is kept here and put back at the
            // end of the pass.
            auto keep = ctl->Libreria->velaInventario;
            c.arrange();
            engine::Object* venda = &world->create_object("Venda");
            ctl->start_routine(drink ? ctl->BeberAgua() : ctl->Vendarse(venda));
            float t = seconds_until([&] { return !ctl->mascara; }, 4.0f);
            // An item that is not dropped costs the full wait. With no candle entry there is
            // nothing to wait for, so the use ends at once.
            EXPECT_NEAR(t, c.by, 3.0f * tick);
            EXPECT_TRUE(engine::log::contains(c.logged));
            EXPECT_TRUE(ctl->manoDerechaEnUso);
            EXPECT_FALSE(cm->reset3);
            // Steps on after giving up, to show that the use does not start late.
            run_for(0.5f);
            EXPECT_EQ(body->get_integer("inventario"), 0) << "the use never began";
            ctl->haciendo = false;
            ctl->Libreria->velaInventario = keep;
        }
    // Lighting with the hand stuck on something that is never dropped gives up the same way.
    engine::log::clear_captured();
    ctl->manoDerechaEnUso = true;
    ctl->velaOn = false;
    ctl->start_routine(ctl->OnCandle());
    float t = seconds_until([&] { return !ctl->mascara; }, 4.0f);
    EXPECT_NEAR(t, game::controlador::espera_mano, 3.0f * tick);
    EXPECT_TRUE(engine::log::contains("could not be freed"));
    // Lighting must not mark the candle as held when it gives up, or the hand would count as
    // carrying both.
    EXPECT_FALSE(ctl->velaOn);
    EXPECT_EQ(body->get_integer("UsarManoDerecha"), 0);
}

TEST_F(ItemUse, DrinkingWithTheLitCandlePutsItOutFirst) {
    ctl->manoDerechaEnUso = ctl->velaOn = true;
    llama->set_active(true);
    float t = 0.0f;
    ctl->start_routine(ctl->BeberAgua());
    EXPECT_TRUE(engine::log::contains("ForzarApagado(true)"));
    // The drink must not be heard until the candle is out and the hand is free.
    EXPECT_FALSE((started("drink-") > 0));
    t = seconds_until([&] { return !ctl->manoDerechaEnUso; });
    // The same 0.3 + 0.2 s as putting the candle out by itself.
    EXPECT_NEAR(t, 0.5f, 3.0f * tick);
    EXPECT_FALSE(llama->active_self());
    seconds_until([&] { return body->get_integer("inventario") == 2; });
    EXPECT_TRUE((started("drink-") > 0));
    // The candle was forced out, not put away: it is taken up again once the drink is over.
    seconds_until([&] { return !ctl->mascara; });
    EXPECT_TRUE(vela->encendido);
    // `velaOn` is set when the lighting begins and `mascara` drops when it ends, so both are
    // needed to know that the candle is fully up again.
    seconds_until([&] { return ctl->velaOn && !ctl->mascara; }, 4.0f);
    EXPECT_TRUE(ctl->velaOn);
    EXPECT_FALSE(ctl->mascara);
}

TEST_F(ItemUse, TheUseAnimationsEventPutsTheItemUseParameterBack) {
    ctl->start_routine(ctl->BeberAgua());
    // 2 stands for drinking here and 1 for bandaging; the value is set as soon as the routine
    // starts.
    ASSERT_EQ(body->get_integer("inventario"), 2);
    seconds_until([&] { return body->get_integer("inventario") == 0; }, 3.0f);
    EXPECT_EQ(body->get_integer("inventario"), 0) << "ResetMask from the drinking animation";
}

TEST_F(ItemUse, BandagingShowsThePropAndTheBandagedLook) {
    engine::Object& venda = world->create_object("Venda");
    // Hidden beforehand, so that the routine itself must show the prop, and hide it again at the
    // end.
    venda.set_active(false);
    ctl->start_routine(ctl->Vendarse(&venda));
    EXPECT_TRUE(venda.active_self());
    EXPECT_EQ(body->get_integer("inventario"), 1);
    EXPECT_TRUE((started("bandage-") > 0));
    // The arm changes to the bandaged material during the use, not at its start, so the test steps
    // until it does.
    seconds_until([&] { return ctl->malla->shared_material() == ctl->mat[1]; });
    EXPECT_EQ(ctl->malla->shared_material(), ctl->mat[1]);
    seconds_until([&] { return !ctl->mascara; });
    EXPECT_FALSE(venda.active_self());
}

TEST_F(ItemUse, TheHandHeldAsideComesBackOnlyToALitCandleThatStillBurns) {
    struct Case {
        bool lit;
        float duracion;
        int after;
    };
    // Only a lit candle with time left brings the hand back to 1. With 0.1 left, or with no candle
    // lit, it stays aside at 10.
    for (Case c : {Case{true, 100.0f, 1}, Case{true, 0.1f, 10}, Case{false, 100.0f, 10}}) {
        SCOPED_TRACE(testing::Message() << c.lit << " " << c.duracion);
        body->set_integer("UsarManoDerecha", 1);
        ctl->manoDerechaEnUso = ctl->velaOn = c.lit;
        vela->duracion = c.duracion;
        // The hand is held aside for as long as `haciendo` is on, and the candle's burning time is
        // stopped meanwhile.
        ctl->haciendo = true;
        ctl->start_routine(ctl->SideHand());
        EXPECT_EQ(body->get_integer("UsarManoDerecha"), 10);
        EXPECT_TRUE(vela->stopDuracion);
        step(10);
        EXPECT_EQ(body->get_integer("UsarManoDerecha"), 10);
        ctl->haciendo = false;
        // Two frames are enough for the routine to notice that the action is over.
        step(2);
        EXPECT_EQ(body->get_integer("UsarManoDerecha"), c.after);
        EXPECT_FALSE(vela->stopDuracion);
    }
}

TEST_F(ItemUse, ThePickUpGestureIsATenthOfASecond) {
    for (bool right : {true, false}) {
        // The argument chooses the hand; both parameters go to 1 at once and must return to 0 by
        // themselves.
        const char* p = right ? "UsarManoDerecha" : "UsarManoIzquierda";
        ctl->start_routine(ctl->DespuesDeRecoger(right));
        EXPECT_EQ(body->get_integer(p), 1);
        float t = seconds_until([&] { return body->get_integer(p) == 0; });
        EXPECT_NEAR(t, 0.1f, 2.0f * tick);
    }
}

}  // namespace
