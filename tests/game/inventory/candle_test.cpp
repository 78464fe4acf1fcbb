// The candle: taken up with its HUD button, lit, burnt down, replaced by the next spare, blown out,
// forced out during an action, saved and restored; the flame's flickering light.
#include "items/interaction_frame.h"
#include "items_fixture.h"

namespace {

using test::ItemsTest;

class Candle : public ItemsTest {
protected:
    void spares(int n) {
        for (int k = 0; k < n; ++k) vela->RecargarVela();
    }
    // The candle button, then the raise and the lighting (about 1.4 s).
    void light() {
        press("BotonVela");
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
    }
    engine::Light* flame() { return find("LlamaVela")->get_component<engine::Light>(); }
    engine::Image* indicator() { return component<engine::Image>("VelaIndicador"); }
};

TEST_F(Candle, AFirstCandleIsTakenUpLitAndBurnsAHundredSeconds) {
    take("Vela0");
    EXPECT_EQ(vela->cantidad, 1);
    EXPECT_TRUE(find("BotonVela")->active_self()) << "the HUD button appears with the first candle";
    EXPECT_TRUE(find("VelaApagada")->active_self());
    EXPECT_FALSE(find("VelaIndicador")->active_self());

    press("BotonVela");
    EXPECT_TRUE(vela->encendido);
    EXPECT_TRUE(find("VelaIndicador")->active_self());
    // Lighting it takes the candle off the stack at once: the slot is free, the count shows 0.
    EXPECT_EQ(vela->cantidad, 0);
    EXPECT_FALSE(inv->isFull[0]);
    EXPECT_EQ(inv->CantidadCasillas, 0);
    EXPECT_FALSE(find("IconoCandle")->active_self());
    EXPECT_EQ(find("IconoCandle")->transform().find("Cantidad")->object().get_component<engine::Text>()->text, "0");
    EXPECT_FLOAT_EQ(vela->duracion, 40.0f);
    EXPECT_FLOAT_EQ(indicator()->fill_amount, 1.0f);
    ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
    EXPECT_TRUE(find("LlamaVela")->active_self());

    // 0.4 units a second, and the indicator with it.
    float d0 = vela->duracion, f0 = indicator()->fill_amount;
    run_for(10.0f);
    EXPECT_NEAR(d0 - vela->duracion, 4.0f, 0.05f);
    EXPECT_NEAR(f0 - indicator()->fill_amount, 0.1f, 0.002f);
}

TEST_F(Candle, TheFlameIsAFlickeringPointLight) {
    spares(1);
    light();
    run_for(2.0f);  // past the fade-in
    engine::Light* l = flame();
    ASSERT_TRUE(l && l->enabled());
    EXPECT_EQ(l->type, engine::LightType::point);
    float lo = 10.0f, hi = 0.0f;
    for (int k = 0; k < 60; ++k) {
        step();
        lo = std::min(lo, l->intensity);
        hi = std::max(hi, l->intensity);
    }
    EXPECT_GE(lo, 1.8f);
    EXPECT_LE(hi, 3.0f);
    EXPECT_GT(hi - lo, 0.4f) << "it flickers";
    EXPECT_GT(l->range, 4.5f);
}

TEST_F(Candle, ABurntOutCandleIsReplacedOnceThePlayerIsFree) {
    spares(3);
    light();
    EXPECT_EQ(vela->cantidad, 2);
    vela->duracion = 0.3f;
    ctl->haciendo = true;  // a scripted action
    run_for(2.0f);
    EXPECT_LE(vela->duracion, 0.0f);
    EXPECT_FALSE(find("LlamaVela")->active_self()) << "the flame goes out";
    EXPECT_EQ(vela->cantidad, 2) << "the next one waits for the action to end";
    ctl->haciendo = false;
    step(2);
    EXPECT_EQ(vela->cantidad, 1);
    EXPECT_FLOAT_EQ(vela->duracion, 40.0f);
    EXPECT_TRUE(step_until([&] { return find("LlamaVela")->active_self(); }, 200));

    // The last one burns out with no spare: put away, the HUD button hidden.
    vela->cantidad = 0;
    vela->duracion = 0.2f;
    EXPECT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->manoDerechaEnUso; }, 200));
    EXPECT_FALSE(vela->encendido);
    press("BotonInventario");
    press("BotonInventario");
    EXPECT_FALSE(find("BotonVela")->active_self());
}

TEST_F(Candle, ABlowPutsItAwayUnlessThePlayerRelightsIt) {
    spares(1);
    light();
    run_for(1.5f);  // the flame's fade-in is over
    vela->handleSoplarVela(0.5f);
    EXPECT_TRUE(vela->soplar);
    float d = vela->duracion;
    step(15);
    EXPECT_FLOAT_EQ(vela->duracion, d) << "blown out, it does not burn";
    EXPECT_FLOAT_EQ(find("LlamaVela")->get_component<game::UsandoVela>()->velocidadOnOff, 15.0f) << "fast fade";
    run_for(0.5f);
    EXPECT_FALSE(vela->soplar);
    EXPECT_FALSE(vela->encendido);
    EXPECT_TRUE(step_until([&] { return !ctl->velaOn; }, 120)) << "put away after the blow";

    // Pressing the button during a blow relights at once.
    light();
    vela->handleSoplarVela(0.5f);
    step(3);
    press("BotonVela");
    EXPECT_FALSE(vela->soplar);
    EXPECT_TRUE(ctl->mascara) << "the lighting has started";
    run_for(2.0f);
    EXPECT_TRUE(ctl->velaOn);
    EXPECT_TRUE(vela->encendido);
}

TEST_F(Candle, TwoBlowsInARowPutItAwayOnce) {
    spares(1);
    light();
    vela->handleSoplarVela(0.5f);
    step(5);
    vela->handleSoplarVela(0.5f);
    run_for(3.0f);
    EXPECT_FALSE(vela->encendido) << "not taken up again by a second toggle";
    EXPECT_FALSE(ctl->velaOn);
}

TEST_F(Candle, ForcedOutDuringADrinkAndBackAfterIt) {
    spares(2);
    light();
    ctl->start_routine(ctl->BeberAgua());
    EXPECT_TRUE(step_until([&] { return !ctl->velaOn; }, 60)) << "out for the drink";
    EXPECT_TRUE(vela->encendido) << "and already asked back";
    ASSERT_TRUE(step_until([&] { return !ctl->mascara; }, 400));
    EXPECT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300)) << "lit again once the drink is over";
    EXPECT_EQ(vela->cantidad, 1) << "the same candle, not a new one";
}

TEST_F(Candle, TheButtonWaitsForTheActionUnlessUseIsForced) {
    spares(2);
    for (bool forzar : {false, true}) {
        SCOPED_TRACE(forzar);
        ctl->haciendo = true;
        vela->forzarUso = forzar;
        press("BotonVela");
        step(30);
        EXPECT_EQ(ctl->mascara, forzar) << "lighting starts at once only when forced";
        ctl->haciendo = false;
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
        vela->forzarUso = false;
        press("BotonVela");
        ASSERT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->mascara; }, 120));
    }
}

TEST_F(Candle, ARefusedLightingLeavesTheButtonReadyForTheNextPress) {
    vela->cantidad = 0;
    vela->duracion = 0.0f;
    press("BotonVela");
    step(2);
    EXPECT_TRUE(engine::log::contains("apagarVela"));
    EXPECT_FALSE(vela->encendido);
    EXPECT_FALSE(find("VelaIndicador")->active_self());
    EXPECT_FALSE(ctl->velaOn);
    // A candle found meanwhile is lit by the very next press.
    spares(1);
    light();
    EXPECT_TRUE(vela->encendido);
}

TEST_F(Candle, APutAwayIsNeverTurnedBackIntoATakeUp) {
    spares(1);
    light();
    ctl->haciendo = true;
    vela->GuardarVela();
    step(5);
    vela->GuardarVela();  // a second caller that also wants it away
    step(5);
    EXPECT_FALSE(vela->encendido);
    ctl->haciendo = false;
    EXPECT_TRUE(step_until([&] { return !ctl->velaOn && !ctl->mascara; }, 120));
    run_for(2.0f);
    EXPECT_FALSE(ctl->velaOn) << "stays away";
    // Taking it up is its own operation too: twice is once.
    vela->SacarVela();
    vela->SacarVela();
    EXPECT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
    EXPECT_TRUE(vela->encendido);
}

TEST_F(Candle, StopDuracionFreezesTheBurnAndTheIndicator) {
    spares(1);
    light();
    vela->stopDuracion = true;
    float d = vela->duracion, f = indicator()->fill_amount;
    run_for(3.0f);
    EXPECT_FLOAT_EQ(vela->duracion, d);
    EXPECT_FLOAT_EQ(indicator()->fill_amount, f);
    vela->stopDuracion = false;
    run_for(1.0f);
    EXPECT_LT(vela->duracion, d);
}

TEST_F(Candle, SavedAndRestoredAcrossASceneLoad) {
    agua->RecargarAgua();
    venda->RecargarVendas();
    spares(4);
    ASSERT_EQ(vela->casilla, 2);
    light();
    run_for(5.0f);
    float burn = vela->duracion;
    vela->Guardar();
    EXPECT_EQ(store->get_int("cantidadVela"), 3);
    EXPECT_EQ(store->get_int("casillaVela"), 2);
    EXPECT_NEAR(store->get_float("duracionVela"), burn, 1e-4f);

    // A fresh run reads the store; the level's start restores the candle by its scene event.
    game::SaveLoad::reset_defaults();
    game::SaveLoad::Cargar();
    open_room();
    EXPECT_EQ(vela->cantidad, 3);
    EXPECT_EQ(vela->casilla, 2);
    EXPECT_NEAR(vela->duracion, burn, 1e-4f);
    EXPECT_TRUE(find("IconoCandle")->active_self());
    EXPECT_TRUE(find("BotonVela")->active_self());
    EXPECT_TRUE(inv->isFull[2]);
    EXPECT_EQ(inv->CantidadCasillas, 1);

    // A second restore (checkpoint and waking up in one level) counts the slot once.
    vela->CargarDatos();
    EXPECT_EQ(inv->CantidadCasillas, 1);
    EXPECT_EQ(inv->taken(), 1);
}

TEST_F(Candle, NoSparesAndLittleLeftIsNotSavedAsAFreshCandle) {
    // A saved burn time, then the last candle burnt nearly out: nothing of it comes back.
    spares(1);
    light();
    vela->Guardar();
    EXPECT_GT(store->get_float("duracionVela"), 39.0f);
    vela->duracion = 0.8f;
    vela->Guardar();
    EXPECT_EQ(store->get_int("cantidadVela", 0), 0);
    EXPECT_FLOAT_EQ(store->get_float("duracionVela"), 0.8f) << "the old burn time of 40 is not kept";
    game::SaveLoad::reset_defaults();
    game::SaveLoad::Cargar();
    open_room();
    EXPECT_EQ(vela->cantidad, 0);
    EXPECT_FALSE(find("BotonVela")->active_self());
}

TEST_F(Candle, TheActionFramePutsALitCandleAwayThroughTheService) {
    spares(1);
    light();
    vela->soplar = true;
    game::InteractionFrame f;
    EXPECT_TRUE(f.free_right_hand(*ctl, vela));
    EXPECT_FALSE(vela->soplar);
    EXPECT_FALSE(vela->encendido) << "put away, not forced out";
    EXPECT_TRUE(step_until([&] { return !ctl->manoDerechaEnUso; }, 120));
    run_for(2.0f);
    EXPECT_FALSE(ctl->velaOn) << "and it does not come back by itself";

    // Without a candle service the hand cannot be freed: a scene error, never a wait.
    ctl->manoDerechaEnUso = ctl->velaOn = true;
    game::InteractionFrame g;
    EXPECT_FALSE(g.free_right_hand(*ctl, nullptr));
    EXPECT_TRUE(engine::log::contains("no candle service"));
    ctl->manoDerechaEnUso = ctl->velaOn = false;
}

}  // namespace

namespace {

using test::ItemsTest;

class Lighter : public ItemsTest {};

TEST_F(Lighter, ItsButtonIsSwallowedByTheInterferenceAndItsBurnTimeIsHeldInRange) {
    auto* l = component<game::encendedor>("Encendedor");
    ASSERT_NE(l, nullptr);
    step();
    EXPECT_TRUE(l->interferencia) << "set again every frame";
    l->handleEncendedorBoton();
    EXPECT_FALSE(l->encendido) << "the press only clears the interference";
    EXPECT_FALSE(l->interferencia);

    l->duracion = 0.0f;
    for (int k = 0; k < 120; ++k) l->HandleDuracion(true);
    EXPECT_FLOAT_EQ(l->duracion, -0.1f);
    l->duracion = 10.0f;
    for (int k = 0; k < 120; ++k) l->HandleDuracion(false);
    EXPECT_FLOAT_EQ(l->duracion, 10.1f);
}

// The lighter keeps one interference routine while it runs, its end always 5 s past the last
// frame; switched off, the flag drops in the first frame 5 s after that frame, as a 5 s wait
// started there would. Switched on again, or back from an inactive object, one routine is there.
TEST_F(Lighter, TheInterferenceOutlivesTheLighterByFiveSecondsAndComesBackWithIt) {
    auto* l = component<game::encendedor>("Encendedor");
    ASSERT_NE(l, nullptr);
    step();
    const float start = engine::Time::time();
    while (engine::Time::time() < start + 6.0f) {
        step();
        ASSERT_TRUE(l->interferencia) << "held past the first routine's 5 s";
        ASSERT_EQ(l->running_count("AplicarInterferencia"), 1);
    }
    l->handleEncendedorBoton();
    ASSERT_FALSE(l->interferencia);
    step();
    EXPECT_TRUE(l->interferencia) << "set again by the next frame";

    const double last = engine::Time::time();
    l->set_enabled(false);
    int frames = 0;
    while (l->interferencia && frames < 2000) {
        step();
        ++frames;
        if (l->interferencia) { ASSERT_LT(engine::Time::time(), last + 5.0) << "still set past its end"; }
    }
    ASSERT_FALSE(l->interferencia);
    EXPECT_GE(engine::Time::time(), last + 5.0);
    EXPECT_EQ(l->running_count("AplicarInterferencia"), 0);

    l->set_enabled(true);
    step();
    EXPECT_TRUE(l->interferencia);
    EXPECT_EQ(l->running_count("AplicarInterferencia"), 1);

    l->object().set_active(false);
    EXPECT_EQ(l->running_count("AplicarInterferencia"), 0);
    l->interferencia = false;
    l->object().set_active(true);
    step();
    EXPECT_TRUE(l->interferencia);
    EXPECT_EQ(l->running_count("AplicarInterferencia"), 1);
}

class HandFrame : public ItemsTest {};

TEST_F(HandFrame, TheWaitForTheFreedHandAddsATenthWhereAsked) {
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra);
        vela->RecargarVela();
        press("BotonVela");
        ASSERT_TRUE(step_until([&] { return ctl->velaOn && !ctl->mascara; }, 300));
        game::InteractionFrame f;
        ASSERT_TRUE(f.free_right_hand(*ctl, vela));
        engine::RoutineHandle h = vela->start_routine(f.wait_freed_hand(engine::Ref<game::controlador>(ctl), extra));
        int frames = 0;
        while (ctl->manoDerechaEnUso && frames < 200) {
            step();
            ++frames;
        }
        ASSERT_FALSE(ctl->manoDerechaEnUso);
        step();
        EXPECT_EQ(vela->is_running(h), extra) << "0.1 s more only when asked";
        run_for(0.12f);
        EXPECT_FALSE(vela->is_running(h));
    }
}

}  // namespace
