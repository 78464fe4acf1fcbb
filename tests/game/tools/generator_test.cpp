// The generator: the fuel can's USE pours fuel into the inlet and arms the cord; the cord's timing
// game ends with one hit the first time and wants three in a row, each faster, afterwards.
#include "tools_fixture.h"

namespace {

using test::ToolsRoomTest;

class Generator : public ToolsRoomTest {
protected:
    void SetUp() override {
        ToolsRoomTest::SetUp();
        gen = component<game::generador>("Cuerda");
        bar = component<game::botonGenerador>("BarraGenerador");
        ASSERT_TRUE(gen && bar);
    }
    void fuel() {
        give("Bidon");
        front(find("GeneradorGas"));
        open_panel();
        press("UsarFuelCanBoton");
        ASSERT_TRUE(step_until([&] { return body_int("accion") == 16; }, 600)) << "pouring";
        ASSERT_TRUE(released());
    }
    // Walks up to the cord and pulls it: the bar shows.
    void pull() {
        front(find("Cuerda"));
        act();
        ASSERT_TRUE(step_until([&] { return tappable(); }, 900)) << "the bar fades in";
    }
    bool tappable() { return bar->img[1] && bar->img[1]->color.w > game::botonGenerador::tap_alpha && !bar->acerto && !bar->fallo; }
    engine::RectTransform* marker() { return bar->img[1]->get_component<engine::RectTransform>(); }
    // Taps the bar with the marker at anchored x (a hit or a miss), then waits for the next run
    // or the end.
    void tap_at(float x) {
        ASSERT_TRUE(step_until([&] { return tappable(); }, 600));
        marker()->anchored_position.x = x;
        press("BarraGenerador");
    }
    game::generador* gen = nullptr;
    game::botonGenerador* bar = nullptr;
};

TEST_F(Generator, TheFuelCansUseFillsTheInletAndArmsTheCord) {
    EXPECT_TRUE(find("Cuerda")->compare_tag("Untagged"));
    fuel();
    EXPECT_EQ(find("EntradaBidon"), nullptr) << "the fuel can is used up";
    EXPECT_TRUE(find("Cuerda")->compare_tag("Interactuar"));
    EXPECT_TRUE(find("GeneradorGas")->compare_tag("Untagged")) << "no second pour";
    EXPECT_TRUE(hud_shown());
    EXPECT_FALSE(cm->lookDown);
}

TEST_F(Generator, TheFirstPullEndsWithItsFirstHitAfterMisses) {
    fuel();
    pull();
    EXPECT_EQ(body_int("accion"), 4) << "gripping the cord";
    EXPECT_FALSE(hud_shown());
    tap_at(120.0f);
    EXPECT_TRUE(bar->fallo);
    EXPECT_EQ(bar->speed(), 0.0f) << "the tap stops the marker";
    step(2);
    EXPECT_EQ(body_int("accion"), 7) << "a miss";
    tap_at(-150.0f);
    step(2);
    EXPECT_EQ(body_int("accion"), 7);
    EXPECT_FLOAT_EQ(bar->velocidad, 1.0f);
    tap_at(0.0f);
    EXPECT_TRUE(bar->acerto);
    step(2);
    EXPECT_EQ(body_int("accion"), 5) << "one hit starts it";
    ASSERT_TRUE(released());
    EXPECT_EQ(gen->cantidad, 1);
    EXPECT_EQ(gen->amount, 0);
    EXPECT_TRUE(find("SonidoMotor")->active_self()) << "running";
    EXPECT_TRUE(hud_shown());
    EXPECT_FALSE(cm->lookMoreDown);
}

TEST_F(Generator, LaterPullsWantThreeHitsInARowEachFaster) {
    gen->cantidad = 1;
    find("Cuerda")->set_tag("Interactuar");
    pull();
    // hit, hit, miss, hit, hit, hit: 1, 1.3, 1.6, then 1, 1.3, 1.6, and the last hit wins.
    std::vector<float> speeds;
    for (float x : {0.0f, 10.0f, 90.0f, -20.0f, 32.9f, -32.9f}) {
        ASSERT_TRUE(step_until([&] { return tappable(); }, 600));
        speeds.push_back(bar->speed());
        tap_at(x);
        step(2);
    }
    EXPECT_EQ(speeds, (std::vector<float>{1.0f, 1.3f, 1.6f, 1.0f, 1.3f, 1.6f}));
    EXPECT_EQ(body_int("accion"), 5) << "the last hit starts it";
    EXPECT_EQ(gen->amount, 3);
    ASSERT_TRUE(released());
    EXPECT_EQ(gen->cantidad, 1) << "unchanged by a later game";
    EXPECT_EQ(gen->amount, 3) << "kept: a new pull begins at 3 and wins at once";

    pull();
    ASSERT_TRUE(step_until([&] { return body_int("accion") == 5; }, 300)) << "won without a tap";
    ASSERT_TRUE(released());
}

TEST_F(Generator, TheBarScoresOnlyInsideTheMiddleAndOnlyOnceFadedIn) {
    bar->Barra();
    // During the fade-in: the marker stops, nothing scores, and it stays stopped until the next run.
    ASSERT_LE(bar->img[1]->color.w, game::botonGenerador::tap_alpha);
    bar->click();
    EXPECT_FALSE(bar->acerto || bar->fallo);
    EXPECT_EQ(bar->speed(), 0.0f);
    float x = bar->marker_x();
    run_for(0.5f);
    EXPECT_EQ(bar->marker_x(), x);
    EXPECT_FALSE(bar->acerto || bar->fallo);

    struct Case {
        float x;
        bool hit;
    };
    for (Case c : {Case{33.0f, false}, Case{-33.0f, false}, Case{32.9f, true}, Case{-32.9f, true}, Case{0.0f, true}}) {
        SCOPED_TRACE(c.x);
        bar->acerto = bar->fallo = false;
        bar->Barra();
        run_for(0.4f);
        EXPECT_GT(bar->speed(), 0.0f);
        marker()->anchored_position.x = c.x;
        bar->click();
        EXPECT_EQ(bar->acerto, c.hit);
        EXPECT_EQ(bar->fallo, !c.hit);
        EXPECT_EQ(bar->img[1]->color, c.hit ? engine::Color(0, 1, 0, bar->img[1]->color.w)
                                            : engine::Color(1, 0, 0, bar->img[1]->color.w));
        // A second tap while the result is pending changes nothing.
        marker()->anchored_position.x = c.hit ? 100.0f : 0.0f;
        bar->click();
        EXPECT_EQ(bar->acerto, c.hit);
    }
    bar->Desaparecer();
    run_for(0.5f);
    EXPECT_FLOAT_EQ(bar->img[0]->color.w, 0.0f);
    EXPECT_FLOAT_EQ(bar->img[1]->color.w, 0.0f);
}

// The won pull's pose ends with the action: the body is back at rest, so the next action's own
// animation (a door's, whose event brings its second half) plays through rather than giving way
// to the pull's pose again.
TEST_F(Generator, AWonPullLeavesTheBodyFreeForTheNextAction) {
    for (int cantidad : {0, 1}) {
        SCOPED_TRACE(cantidad);
        gen->cantidad = cantidad;
        gen->amount = cantidad == 0 ? 0 : 3;  // a later game that wins at once
        find("Cuerda")->set_tag("Interactuar");
        pull();
        if (cantidad == 0) tap_at(0.0f);
        ASSERT_TRUE(step_until([&] { return body_int("accion") == 5; }, 300));
        ASSERT_TRUE(released());
        EXPECT_EQ(body_int("accion"), 0);
        step(30);
        EXPECT_TRUE(body->get_current_state_info(0).is_name("Reposo"));

        // A door's pose: its event sends the second half to the controller's target.
        engine::Object& target = world->create_object("Objetivo");
        ctl->objeto = engine::Ref<engine::Object>(&target);
        body->set_integer("PuertaEstado", 1);
        int pulled_back = 0;
        for (int k = 0; k < 60; ++k) {
            step();
            if (body->get_current_state_info(0).is_name("Accion")) ++pulled_back;
        }
        EXPECT_FALSE(ctl->objeto) << "the door's animation reaches its event";
        EXPECT_EQ(pulled_back, 0) << "the pull's pose took the body back";
        body->set_integer("PuertaEstado", 0);
        step(30);
    }
}

}  // namespace
