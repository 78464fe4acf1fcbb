// nivel-2's candle button after the crash: it is there only when there is a candle to light, and then a
// click lights it.
#include "nivel2_fixture.h"

#include "items/candle.h"
#include "shell/save_state.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using levels_test::Nivel2;

TEST_F(Nivel2, AfterTheCrashTheCandleButtonShowsOnlyWithACandleToLight) {
    struct Case {
        const char* what;
        float burn_left;  // the candle's saved burn time, as level 1 left it
        bool button;
    };
    const Case cases[] = {{"no candle from level 1", 0.0f, false}, {"a half-burnt candle from level 1", 20.0f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.reset();
        world = std::make_unique<engine::World>();
        game::SaveLoad::reset_defaults();
        kv().set_float("duracionVela", c.burn_left);
        ASSERT_TRUE(enter(1));
        std::string s = "+0 seed 2\n+0 wait-text \"TAP!\" 60\n";
        for (int i = 0; i < 24; ++i) s += "+0.08 tap 640 160\n";
        s += "+4 tap 760 272\n";
        auto script = engine::parse_replay(s);
        ASSERT_TRUE(script.ok()) << script.error;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(script));
        ASSERT_GE(until([&] { return shown("mision-casa"); }, 90.0f), 0.0f) << "never out of the wreck";
        run_for(2.0f);
        EXPECT_EQ(shown("boton-vela"), c.button);
        if (!c.button) continue;
        auto& ctl = comp<game::controlador>("player");
        click("boton-vela");
        EXPECT_GE(until([&] { return ctl.velaOn && shown("llama"); }, 3.0f), 0.0f) << "the click lit nothing";
        EXPECT_TRUE(shown("boton-vela"));
    }
}

}  // namespace
