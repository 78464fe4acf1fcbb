#include "flow_fixture.h"

#include "engine/core/log.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

namespace {

using flow_test::FlowTest;

std::vector<std::string> errors_logged() {
    std::vector<std::string> out;
    for (const auto& l : engine::log::captured())
        if (l.level == engine::log::Level::error) out.push_back(l.text);
    return out;
}

class ShippedScenes : public FlowTest, public testing::WithParamInterface<const char*> {};

TEST_P(ShippedScenes, LoadsAndRunsWithoutErrors) {
    std::string name = GetParam();
    auto check = world->scenes().check_scene(name);
    EXPECT_TRUE(check.ok);
    for (const auto& e : check.errors) ADD_FAILURE() << e;
    // A check leaves freed behaviours in the world's frame lists: load into a fresh world.
    world.reset();
    world = std::make_unique<engine::World>();
    kv().set_int("concentimiento", 1);
    engine::log::clear_captured();
    ASSERT_TRUE(open(name));
    run_for(1.0f);
    EXPECT_EQ(errors_logged(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(All, ShippedScenes,
                         testing::Values("menu", "Cargando-menu", "Cargando-1", "Cargando-2", "Cargando-3", "nivel-1",
                                         "nivel-2", "nivel-3"),
                         [](const auto& info) {
                             std::string s = info.param;
                             for (char& c : s)
                                 if (c == '-') c = '_';
                             return s;
                         });

}  // namespace

namespace {

class HudScenes : public flow_test::FlowTest {};

// The HUD's own labels are written in the stored language, in every scene that carries the HUD.
TEST_F(HudScenes, HudLabelsShowInTheStoredLanguage) {
    struct Case {
        int language;
        const char* tired;
        const char* injured;
        const char* push;
    };
    const Case cases[] = {{0, "TIRED", "INJURED", "PUSH"},       {1, "CANSADO", "LASTIMADO", "EMPUJAR"},
                          {2, "УСТАЛ", "РАНЕН", "ТОЛКАТЬ"},     {3, "CANSADO", "FERIDO", "EMPURRAR"},
                          {4, "MÜDE", "VERLETZT", "SCHIEBEN"},  {5, "STANCO", "FERITO", "SPINGERE"},
                          {6, "FATIGUÉ", "BLESSÉ", "POUSSER"},  {7, "疲惫", "受伤", "推"},
                          {8, "LELAH", "TERLUKA", "DORONG"}};
    for (const char* scene : {"nivel-1", "test-room"})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(scene) + " " + std::to_string(c.language));
            kv().set_int("concentimiento", 1);
            kv().set_int("idioma", c.language);
            ASSERT_TRUE(open(scene));
            step(1);
            EXPECT_EQ(text("texto-cansado"), c.tired);
            EXPECT_EQ(text("texto-lastimado"), c.injured);
            EXPECT_EQ(text("caja-aviso"), c.push);
        }
}

}  // namespace
