#include "flow_fixture.h"

#include "engine/core/log.h"
#include "shell/pause_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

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

// Any value of a shipped scene swapped for one of another type or out of range: the loader
// reports it or takes it, and never crashes. Positions are spread evenly over the file;
// CANDLELIGHT_FUZZ_ALL=1 tries every one (about ten seconds).
TEST_P(ShippedScenes, AnyValueOfTheWrongTypeIsAnErrorNotACrash) {
    std::string name = GetParam();
    std::ifstream in(world->assets() / "scenes" / (name + ".json"));
    ASSERT_TRUE(in);
    const engine::Json doc = engine::Json::parse(in);
    const engine::Json flat = doc.flatten();
    std::vector<engine::Json::json_pointer> spots;
    for (auto it = flat.begin(); it != flat.end(); ++it) {
        engine::Json::json_pointer p(it.key());
        spots.push_back(p);
        if (!p.empty()) spots.push_back(p.parent_pointer());  // whole arrays and objects too
    }
    const engine::Json wrong[] = {5, "x", engine::Json::object(), engine::Json::array(), nullptr, true, -1,
                                  4294967304LL, 1e30, engine::Json::array({"a", 1, nullptr})};
    const std::size_t tries = std::getenv("CANDLELIGHT_FUZZ_ALL") ? spots.size() : 150;
    const std::size_t stride = std::max<std::size_t>(1, spots.size() / tries);
    std::size_t loaded = 0, refused = 0;
    for (std::size_t i = 0, n = 0; i < spots.size(); i += stride, ++n) {
        engine::Json mutated = doc;
        mutated[spots[i]] = wrong[n % std::size(wrong)];
        SCOPED_TRACE(spots[i].to_string() + " = " + mutated[spots[i]].dump());
        engine::log::clear_captured();
        engine::SceneCheck check;
        if (spots[i].to_string().rfind("/settings", 0) == 0) {
            // Settings are read by the systems as the scene loads: load it for real.
            check.ok = world->scenes().load_scene_from_string(name + ".json", mutated.dump());
            for (const auto& l : engine::log::captured())
                if (l.level == engine::log::Level::error) check.errors.push_back(l.text);
        } else {
            check = world->scenes().check_document(name + ".json", mutated);
        }
        if (check.ok) {
            ++loaded;
        } else {
            ++refused;
            ASSERT_FALSE(check.errors.empty());
            // The loader's last resort catches what a reader let throw: every reader checks for itself.
            for (auto& e : check.errors) EXPECT_EQ(e.find("unreadable value"), std::string::npos) << e;
            EXPECT_NE(check.errors.front().find(name + ".json"), std::string::npos) << check.errors.front();
        }
    }
    EXPECT_GT(refused, 0u);
    EXPECT_GT(loaded + refused, tries / 2);
}

INSTANTIATE_TEST_SUITE_P(All, ShippedScenes,
                         testing::Values("menu", "Cargando-menu", "Cargando-1", "Cargando-2", "Cargando-3", "nivel-1",
                                         "nivel-2", "nivel-3", "fin"),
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
