// The rain on the screen (fades, flipbook, tint), the water stream's atlas steps, the screen-blood
// strength after hits and healing, natural order and the day and night lightmap sets.
#include "engine/core/time.h"
#include "engine/render/effects.h"
#include "engine/render/environment.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/ui/graphic.h"
#include "shell/pause_menu.h"
#include "story/overlays.h"
#include "story_fixture.h"

#include <cmath>

namespace {

using story_test::StoryTest;

// Shares one scene between the rain, water and blood tests. tv and img are null until rain_scene()
// has run, and they point into the scene it loaded, so a test calls it first.
class Overlays : public StoryTest {
protected:
    // Loads the pause menu, the rain image with its four frames, the water box and the camera with
    // the blood effect. The image starts at alpha 0, which is what lets a fade-in be measured from
    // nothing. The raw string is broken twice to splice in the bindings that note 1 and 2 for the
    // water's two events.
    void rain_scene() {
        ASSERT_TRUE(scene(R"(
            {"id": "pausa", "components": [{"type": "menuPausa"}]},
            {"id": "lluvia", "components": [{"type": "Image", "fields": {"color": [1, 1, 1, 0]}},
                {"type": "TextureVideo", "fields": {"video": {"id": "lluvia", "component": "Image"}, "MenuPausa": "pausa",
                 "frames": ["overlays/rain-0", "overlays/rain-1", "overlays/rain-2", "overlays/rain-3"]}}]},
            {"id": "chorro", "components": [{"type": "MeshRenderer", "fields": {"mesh": "box", "material": {"color": [0.5, 0.6, 1]}}},
                {"type": "AnimatedTextureUVs", "fields": {"MenuPausa": "pausa", "eventos": [[)" + note(1) + "], [" + note(2) + R"(]]}}]},
            {"id": "camara", "components": [{"type": "ScreenBlood"}, {"type": "intermediario",
                "fields": {"blood": {"id": "camara", "component": "ScreenBlood"}}}]})"));
        step();
        tv = &comp<game::TextureVideo>("lluvia");
        img = &comp<engine::Image>("lluvia");
    }
    game::TextureVideo* tv = nullptr;
    engine::Image* img = nullptr;
};

// Works out the frame from the clock alone, as the component is expected to. At 0.5 s and 30
// frames per second, floor(15) % 4 = 3 gives "overlays/rain-3".
std::string expected_sprite(const game::TextureVideo& t) {
    const int k = static_cast<int>(static_cast<long long>(std::floor(engine::Time::time() * t.framesPerSecond)) % 4);
    return "overlays/rain-" + std::to_string(k);
}

TEST_F(Overlays, RainFadesInRunsTheFlipbookAndFadesOutFromWhereverItIs) {
    rain_scene();
    EXPECT_FALSE(tv->ejecutando);
    // The argument is alpha per second: 0.2 s at 2.0 brings the image to about 0.4.
    tv->StartRainDrop(2.0f);
    run_for(0.2f);
    EXPECT_TRUE(tv->ejecutando);
    EXPECT_NEAR(img->color.w, 0.4f, 0.04f);
    // A fade-out during the fade-in turns it round at the current alpha; the flipbook runs on.
    tv->StopRainDrop(1.0f);
    const float a0 = img->color.w;
    run_for(0.1f);
    EXPECT_NEAR(img->color.w, a0 - 0.1f, 0.02f);
    EXPECT_TRUE(tv->ejecutando);
    // From about 0.3 at 1.0 per second the rest of the fade takes some 0.3 s, well inside the
    // limit of 1 s. The flipbook stops when the alpha reaches zero.
    ASSERT_GE(seconds_until([&] { return !tv->ejecutando; }, 1.0f), 0.0f);
    EXPECT_LE(img->color.w, 0.0f);
    // In fully: stops at 0.8 (or a step above).
    tv->StartRainDrop(4.0f);
    run_for(1.0f);
    EXPECT_GE(img->color.w, 0.8f);
    // The fade ends on the first step that reaches 0.8, so it can overshoot by at most one step:
    // 4.0 / 60 is about 0.067. The last term allows for float rounding.
    EXPECT_LT(img->color.w, 0.8f + 4.0f * dt + 1e-4f);
}

TEST_F(Overlays, FlipbookFollowsTheClockAndTheFrameRateSettingAtOnce) {
    rain_scene();
    auto& pausa = comp<game::menuPausa>("pausa");
    // fps is an index into the settings and not a rate. Index 0 means 30 for both the rain and the
    // water, while index 1 means 44 for the rain and 60 for the water.
    pausa.fps = 0;
    tv->StartRainDrop(1.0f);
    std::vector<std::string> seen;
    // Twelve steps last 0.2 s, about six flipbook frames at 30 per second, so at least four
    // entries are collected. A sprite held over two steps is recorded once.
    for (int i = 0; i < 12; ++i) {
        step();
        EXPECT_FLOAT_EQ(tv->framesPerSecond, 30.0f);
        EXPECT_EQ(img->sprite, expected_sprite(*tv));
        if (seen.empty() || seen.back() != img->sprite) seen.push_back(img->sprite);
    }
    EXPECT_GE(seen.size(), 4u) << "the flipbook changes sprite";
    pausa.fps = 1;
    step();
    EXPECT_FLOAT_EQ(tv->framesPerSecond, 44.0f);
    EXPECT_EQ(img->sprite, expected_sprite(*tv));
    // The water stream too.
    auto& uv = comp<game::AnimatedTextureUVs>("chorro");
    // Called by hand because this scene lists no Camera that could make the box visible.
    uv.on_became_visible();
    step();
    EXPECT_EQ(uv.framesPerSecond, 60);
    pausa.fps = 0;
    step();
    EXPECT_EQ(uv.framesPerSecond, 30);
}

TEST_F(Overlays, TintBlendsTowardTheColourKeepingAlphaAndARestartStartsFromTheCurrentColour) {
    rain_scene();
    img->set_color({1, 1, 1, 0.5f});
    tv->velocidadColor = 1.0f;
    tv->HandleCambiarColor({0, 0, 1, 1});
    // At speed 1.0 the blend takes a second, so half a second brings red from 1 to about 0.5. Blue
    // is 1 at both ends and must not move.
    run_for(0.5f);
    EXPECT_NEAR(img->color.x, 0.5f, 0.03f);
    EXPECT_NEAR(img->color.z, 1.0f, 1e-4f);
    EXPECT_FLOAT_EQ(img->color.w, 0.5f) << "a tint keeps the alpha";
    const engine::Color mid = img->color;
    tv->HandleCambiarColor({1, 0, 0, 1});
    step();
    // One step moves the colour by about a sixtieth of the way. Red must still be near 0.5, where
    // a restart from the first colour would put it at 1.
    EXPECT_NEAR(img->color.x, mid.x, 0.03f) << "restarts from the current colour, not the first one";
    // Longer than the one second a blend needs, so the coroutine must have ended and left the
    // colour at its target.
    run_for(1.2f);
    EXPECT_EQ(tv->running_count("CambiarColor"), 0);
    EXPECT_GT(img->color.x, 0.95f);
    EXPECT_LT(img->color.z, 0.05f);
    EXPECT_EQ(tv->OriginalColor, engine::Color(1, 1, 1, 0)) << "the colour at creation";
}

TEST_F(Overlays, WaterStreamStepsThroughItsAtlasWhileVisible) {
    struct Cell {
        int index, tx, ty;
        float x, y;
    };
    // Cells count from the top left, while the offset counts from the bottom. In a 4 x 2 atlas
    // index 0 is in the top row, so y is 0.5, and index 5 is column 1 of the lower row, giving
    // (0.25, 0). With a single row y stays 0.
    for (Cell c : {Cell{0, 24, 1, 0.0f, 0.0f}, Cell{5, 24, 1, 5.0f / 24, 0.0f}, Cell{23, 24, 1, 23.0f / 24, 0.0f},
                   Cell{0, 4, 2, 0.0f, 0.5f}, Cell{5, 4, 2, 0.25f, 0.0f}})
        EXPECT_EQ(game::AnimatedTextureUVs::offset_of(c.index, c.tx, c.ty), engine::Vec2(c.x, c.y)) << c.index;
    rain_scene();
    auto& uv = comp<game::AnimatedTextureUVs>("chorro");
    auto* r = get("chorro").get_component<engine::Renderer>();
    // Kept from before the animation starts, to show later that the stepping moved a material of
    // the renderer's own and not the one other renderers may share.
    const auto shared = r->shared_material();
    uv.on_became_visible();
    EXPECT_EQ(notes().count(1), 1);
    step(3);
    EXPECT_TRUE(r->has_own_material());
    EXPECT_EQ(shared->get_texture_offset("_MainTex"), engine::Vec2(0.0f, 0.0f)) << "the shared material is left alone";
    // The cell follows from the clock and the current rate, so it must be computed with no step
    // between it and the checks below.
    const int idx = static_cast<int>(static_cast<long long>(std::floor(engine::Time::time() * uv.framesPerSecond)) % 24);
    EXPECT_EQ(r->material().get_texture_offset("_MainTex"), engine::Vec2(idx % 24 / 24.0f, 0.0f));
    EXPECT_EQ(r->material().get_texture_scale("_MainTex"), engine::Vec2(1.0f / 24, 1.0f));
    uv.on_became_invisible();
    EXPECT_EQ(notes().count(2), 1);
    const engine::Vec2 held = r->material().get_texture_offset("_MainTex");
    run_for(0.3f);
    EXPECT_EQ(r->material().get_texture_offset("_MainTex"), held) << "stands still off screen";
}

// ---- screen blood

class Blood : public Overlays {
protected:
    // The blood strength is static and would carry over from one test to the next, so it is zeroed
    // before the scene creates the effect.
    void SetUp() override {
        Overlays::SetUp();
        engine::ScreenBlood::set_strength(0.0f);
        rain_scene();
        in = &comp<game::intermediario>("camara");
        fx = get("camara").get_component<engine::ScreenBlood>();
    }
    float s() const { return engine::ScreenBlood::strength(); }
    game::intermediario* in = nullptr;
    engine::ScreenBlood* fx = nullptr;
};

TEST_F(Blood, AFullHitAddsEightTenthsAndSettlesAtHalfWithoutPulsing) {
    EXPECT_FALSE(fx->enabled());
    // The recovery rate is 0.064 per second, which the waits in these tests are built on.
    EXPECT_FLOAT_EQ(in->recoverSpeed, 0.8f * 8 / 100);
    in->Intermediario(100);
    EXPECT_TRUE(fx->enabled());
    EXPECT_FLOAT_EQ(s(), 0.8f);
    EXPECT_FLOAT_EQ(in->valorBloodAmount, 0.4f);
    run_for(1.0f);
    EXPECT_NEAR(s(), 0.8f - 0.064f, 0.003f) << "recovers at sangre x 8 / 100 per second";
    // The way down from 0.8 to 0.4 takes 0.4 / 0.064 = 6.25 s, and 7 s have passed by the end of
    // this run. The strength must then rest exactly on the target.
    run_for(6.0f);
    EXPECT_FLOAT_EQ(s(), 0.4f);
    EXPECT_FALSE(in->recuperarse);
    // Pulsing needs a resting strength strictly above half of sangre, and 0.4 is exactly half of
    // 0.8.
    EXPECT_FALSE(in->parpadear) << "not above half of sangre";
    run_for(1.0f);
    EXPECT_FLOAT_EQ(s(), 0.4f);
    EXPECT_FLOAT_EQ(in->cantidad, 0.4f);
}

TEST_F(Blood, ASecondHitJumpsToTheEarlierTargetThenAddsAndPulsesAroundTheNewOne) {
    in->Intermediario(100);
    run_for(0.5f);
    in->Intermediario(100);
    // After half a second the strength is about 0.768 on its way to 0.4. The second hit drops it
    // to 0.4 first and then adds 0.8, giving 1.2 and not 1.568. The target grows by half the hit,
    // from 0.4 to 0.8.
    EXPECT_FLOAT_EQ(s(), 0.4f + 0.8f);
    EXPECT_FLOAT_EQ(in->valorBloodAmount, 0.8f);
    run_for(7.0f);
    EXPECT_TRUE(in->parpadear);
    float lo = 10, hi = -10;
    // 400 steps cover about 6.7 s of the pulse, from which the low and high points are taken: 0.04
    // either side of the target 0.8.
    for (int i = 0; i < 400; ++i) {
        step();
        lo = std::min(lo, s());
        hi = std::max(hi, s());
    }
    EXPECT_NEAR(lo, 0.76f, 0.01f);
    EXPECT_NEAR(hi, 0.84f, 0.01f);
}

TEST_F(Blood, HealingBringsTheStrengthDownAndNeverRaisesIt) {
    in->Intermediario(100);
    run_for(8.0f);
    ASSERT_FLOAT_EQ(s(), 0.4f);
    // The kit sets the target and Curarse starts the way down to it. At the healing rate of 0.16
    // per second, 0.4 is gone after 2.5 s, within the 3 s run below.
    in->Botiquin(100);
    in->Curarse(true);
    EXPECT_FLOAT_EQ(in->recoverSpeed, 0.8f * 20 / 100);
    run_for(1.0f);
    EXPECT_NEAR(s(), 0.4f - 0.16f, 0.004f);
    run_for(2.0f);
    EXPECT_FLOAT_EQ(s(), 0.0f);
    EXPECT_FALSE(in->curarse);
    EXPECT_FALSE(fx->enabled()) << "healed to nothing: the effect is off";
    EXPECT_FLOAT_EQ(in->recoverSpeed, 0.8f * 8 / 100);
    // A small hit, then a kit whose target lies above the strength: left where it is.
    in->Intermediario(20);  // 0.16, settles at 0.08
    run_for(3.0f);
    ASSERT_NEAR(s(), 0.08f, 1e-4f);
    in->Botiquin(50);  // target 0.4
    in->Curarse(true);
    run_for(0.5f);
    EXPECT_NEAR(s(), 0.08f, 1e-4f) << "healing never raises the blood";
    EXPECT_FALSE(in->curarse);
    // The unreachable target is replaced by the present strength, so nothing later pulls the blood
    // up to 0.4.
    EXPECT_NEAR(in->valorBloodAmount, 0.08f, 1e-4f);
}

// ---- natural order and lightmaps

TEST(NaturalSort, Table) {
    struct Case {
        const char* x;
        const char* y;
        int sign;
    };
    // Digit runs compare as numbers and spaces are ignored. When one name is the start of the
    // other, the longer one comes first, so "lm1" sorts before "lm". "B" after "a" shows that
    // upper case does not sort ahead of lower case.
    const Case cases[] = {
        {"lm2", "lm10", -1},          {"lm10", "lm2", 1},        {"lm 2", "lm2", 0},     {"l m10", "lm10", 0},
        {"lm", "lm1", 1},             {"lm1", "lm", -1},         {"2", "10", -1},        {"a2b", "a2c", -1},
        {"Lightmap-9_comp", "Lightmap-10_comp", -1},           {"x99999999999", "x100", 1},  // too big for an int: text
        {"abc", "abc", 0},            {"B", "a", 1},
    };
    game::NaturalSortComparer<std::string> up(true), down(false);
    for (const Case& c : cases) {
        // Reduces a result to -1, 0 or 1, because a comparer promises the sign and not the size.
        auto sign = [](int v) { return (v > 0) - (v < 0); };
        EXPECT_EQ(sign(up.Compare(c.x, c.y)), c.sign) << c.x << " vs " << c.y;
        EXPECT_EQ(sign(down.Compare(c.x, c.y)), -c.sign) << c.x << " vs " << c.y << " descending";
    }
    // A name that starts with digits gets an empty first part, and the spaces vanish from the
    // parts.
    EXPECT_EQ(game::NaturalSortComparer<std::string>::split("7lm 12b"), (std::vector<std::string>{"", "7", "lm", "12", "b"}));
    EXPECT_FALSE(up.table.empty());
    // The comparer keeps the split parts under the name they came from, until Dispose empties the
    // table.
    EXPECT_EQ(up.table.at("lm10"), (std::vector<std::string>{"lm", "10"}));
    up.Dispose();
    EXPECT_TRUE(up.table.empty());
}

TEST_F(Overlays, LightmapSetsAreSortedNaturallyEachEntryWithItsOwnDirectionMap) {
    ASSERT_TRUE(scene(R"({"id": "mapas", "components": [{"type": "LightMapSwitcher"}]})"));
    auto tex = [](const char* n) { return engine::Texture::solid(n, {1, 1, 1, 1}); };
    auto& m = comp<game::LightMapSwitcher>("mapas");
    auto d10 = tex("lm10"), d2 = tex("lm2"), d1 = tex("lm1");
    auto dir10 = tex("lm10_dir"), dir2 = tex("lm2_dir"), dir1 = tex("lm1_dir");
    auto n2 = tex("lm2"), n10 = tex("lm10");
    // The colour and direction lists are shuffled differently, so they pair up correctly only if
    // both get sorted.
    m.DayNear = {d10, d2, d1};
    m.DayDir = {dir2, dir10, dir1};
    m.NightNear = {n10, n2};
    // Called by hand because the lists were filled after the scene had loaded. It sorts them,
    // builds both sets and installs the day set.
    m.start();
    ASSERT_EQ(m.DayNear, (std::vector<std::shared_ptr<engine::Texture>>{d1, d2, d10}));
    ASSERT_EQ(m.dayLightMaps.size(), 3u);
    EXPECT_EQ(m.dayLightMaps[1].color, d2);
    EXPECT_EQ(m.dayLightMaps[1].direction, dir2);
    EXPECT_EQ(m.dayLightMaps[2].direction, dir10);
    ASSERT_EQ(m.nightLightMaps.size(), 2u);
    EXPECT_EQ(m.nightLightMaps[0].color, n2);
    EXPECT_EQ(m.nightLightMaps[0].direction, nullptr) << "no direction map: none, not the colour map";
    EXPECT_EQ(engine::LightmapSettings::lightmaps().size(), 3u) << "the day set from the start";
    m.SetToNight();
    EXPECT_EQ(engine::LightmapSettings::lightmaps().size(), 2u);
    EXPECT_EQ(engine::LightmapSettings::lightmaps()[1].color, n10);
    // Debug01 switches to the day set and Debug00 to the night set, which is seen here through
    // dia.
    m.Debug01();
    EXPECT_EQ(engine::LightmapSettings::lightmaps()[0].color, d1);
    m.Debug00();
    EXPECT_FALSE(m.dia);
    // Equal names keep their order.
    auto a = tex("lm3"), b = tex("lm 3");
    std::vector<std::shared_ptr<engine::Texture>> v{b, a, d1};
    // "lm 3" and "lm3" compare equal, so b must stay ahead of a while d1 moves to the front. This
    // needs a stable sort.
    game::LightMapSwitcher::sort_by_name(v);
    EXPECT_EQ(v, (std::vector<std::shared_ptr<engine::Texture>>{d1, b, a}));
}

}  // namespace
