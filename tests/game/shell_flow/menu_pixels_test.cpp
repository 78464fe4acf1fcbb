// The menus as drawn: every label readable against what is behind it, measured on the rendered
// pixels. Needs a display (Xvfb): skipped without one; ctest runs it again under xvfb-run.
#include "flow_fixture.h"

#include "engine/render/offscreen.h"
#include "engine/render/render_system.h"
#include "engine/ui/rect_transform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace {

constexpr int W = 1280, H = 720;

engine::Color color_of(const std::array<int, 4>& p) {
    return engine::Color(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f, 1.0f);
}

// What a reader sees in a label's rectangle: the background is the commonest colour there, the
// text the pixel that stands out most from it.
struct Reading {
    engine::Color background{0.0f}, text{0.0f};
    float contrast = 1.0f;
    int marked = 0;  // pixels that differ clearly from the background (the glyphs)
};

Reading read(const engine::PixelImage& img, engine::Rect r) {
    int x0 = std::max(0, static_cast<int>(r.x)), y0 = std::max(0, static_cast<int>(r.y));
    int x1 = std::min(img.width, static_cast<int>(r.x + r.width)), y1 = std::min(img.height, static_cast<int>(r.y + r.height));
    std::map<std::array<int, 3>, int> seen;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            auto p = img.at(x, y);
            ++seen[{p[0], p[1], p[2]}];
        }
    Reading out;
    if (seen.empty()) return out;
    auto mode = std::max_element(seen.begin(), seen.end(), [](auto& a, auto& b) { return a.second < b.second; });
    out.background = color_of({mode->first[0], mode->first[1], mode->first[2], 255});
    for (auto& [c, n] : seen) {
        engine::Color col = color_of({c[0], c[1], c[2], 255});
        float k = engine::contrast_ratio(col, out.background);
        if (k > out.contrast) {
            out.contrast = k;
            out.text = col;
        }
        if (k >= 2.0f) out.marked += n;
    }
    return out;
}

class MenuPixels : public flow_test::FlowTest {
protected:
    void SetUp() override {
        FlowTest::SetUp();
        std::string why;
        ctx = engine::OffscreenContext::create(W, H, &why);
        if (!ctx) {
            if (std::getenv("CANDLELIGHT_REQUIRE_GL")) FAIL() << "no GL context: " << why;
            GTEST_SKIP() << "no display for pixel tests (" << why << "); run under xvfb-run";
        }
        fresh_world();
    }
    void TearDown() override {
        world.reset();
        ctx.reset();
        FlowTest::TearDown();
    }
    void fresh_world() {
        world.reset();
        engine::WorldConfig cfg;
        cfg.screen_width = W;
        cfg.screen_height = H;
        world = std::make_unique<engine::World>(cfg);
        ASSERT_TRUE(world->system<engine::RenderSystem>().attach_gl_context(W, H, ctx->framebuffer()));
    }
    engine::PixelImage frame() {
        step(1);
        return ctx->read_pixels();
    }
    engine::Rect rect_of(const std::string& name) { return get(name).get_component<engine::RectTransform>()->screen_rect(); }

    // Every label named is drawn and readable: at least 4.5 to 1 against its own background.
    void expect_readable(const engine::PixelImage& img, const std::vector<std::string>& labels) {
        for (const std::string& l : labels) {
            SCOPED_TRACE(l);
            ASSERT_TRUE(shown(l));
            Reading r = read(img, rect_of(l));
            EXPECT_GT(r.marked, 10) << "the label is drawn";
            EXPECT_GE(r.contrast, 4.5f) << "text " << r.text.x << " on " << r.background.x;
        }
    }
    std::unique_ptr<engine::OffscreenContext> ctx;
};

TEST_F(MenuPixels, MenuSettingsConsentAndQuitLabelsAreReadable) {
    // First start: the consent question.
    ASSERT_TRUE(open("menu"));
    step(30);
    expect_readable(frame(), {"priv-texto-txt", "priv-aceptar-txt", "priv-rechazar-txt", "priv-info-txt"});

    // Answered: the main page once the black screen has gone.
    click("priv-aceptar");
    step(150);
    expect_readable(frame(), {"titulo", "btn-jugar-txt", "btn-ajustes-txt", "btn-salir-txt"});

    click("btn-salir");
    step(5);
    expect_readable(frame(), {"salir-pregunta-txt", "salir-si-txt", "salir-no-txt"});
    click("salir-no");

    click("btn-ajustes");
    step(5);
    expect_readable(frame(), {"aj-titulo-txt", "aj-sensibilidad-txt", "aj-dificultad-txt", "aj-calidad-txt",
                              "aj-idioma-txt", "aj-fps-txt", "aj-volver-txt", "aj-privacidad-txt",
                              "ctl-dificultad-cap", "ctl-calidad-cap", "ctl-idioma-cap", "ctl-fps-cap"});

    // The open language list: each option readable on its item.
    comp<engine::Dropdown>("ctl-idioma").show();
    step(2);
    engine::PixelImage list = frame();
    for (engine::Object* item : comp<engine::Dropdown>("ctl-idioma").items()) {
        SCOPED_TRACE(item->name());
        engine::Rect r = item->transform().child(0)->object().get_component<engine::RectTransform>()->screen_rect();
        EXPECT_GE(r.y, 0.0f);
        EXPECT_LE(r.y + r.height, static_cast<float>(H)) << "on the screen";
        Reading k = read(list, r);
        EXPECT_GT(k.marked, 10);
        EXPECT_GE(k.contrast, 4.5f);
    }
}

// Without a save LOAD GAME is drawn dimmer than the live buttons; the new-game confirmation hides
// everything behind it.
TEST_F(MenuPixels, ADisabledButtonIsDimmerAndTheConfirmationHidesWhatIsBehind) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open("menu"));
    step(150);
    click("btn-jugar");
    step(5);
    engine::PixelImage img = frame();
    Reading live = read(img, rect_of("btn-nueva-txt"));
    Reading dead = read(img, rect_of("btn-cargar-txt"));
    EXPECT_GE(live.contrast, 4.5f);
    EXPECT_LT(engine::relative_luminance(dead.text), 0.6f * engine::relative_luminance(live.text))
        << "LOAD GAME without a save looks dimmer";
    EXPECT_GE(dead.contrast, 3.0f) << "but can still be read";

    // The confirmation over the page: what it covers is the same whether the page's buttons are
    // there or not.
    game::SaveLoad::nivel = 1;
    game::SaveLoad::juego = 2;
    click("btn-nueva");
    step(5);
    ASSERT_TRUE(shown("confirmacion"));
    engine::Rect panel = rect_of("confirmacion");
    engine::PixelImage with = frame();
    expect_readable(with, {"confirm-pregunta-txt", "confirm-si-txt", "confirm-no-txt"});
    for (const char* b : {"btn-nueva", "btn-cargar", "btn-volver-jugar"}) get(b).set_active(false);
    engine::PixelImage without = frame();
    int differ = 0;
    for (int y = static_cast<int>(panel.y); y < static_cast<int>(panel.y + panel.height); ++y)
        for (int x = static_cast<int>(panel.x); x < static_cast<int>(panel.x + panel.width); ++x)
            if (with.at(x, y) != without.at(x, y)) ++differ;
    EXPECT_EQ(differ, 0) << "nothing behind the panel shows through";
}

TEST_F(MenuPixels, PauseMenuLabelsAreReadableOverTheLevel) {
    kv().set_int("concentimiento", 1);
    ASSERT_TRUE(open("nivel-1"));
    step(240);  // the ride fades the picture in 2 s into the level
    click("boton-pausa");
    step(5);
    ASSERT_TRUE(shown("pausa-panel"));
    expect_readable(frame(), {"pausa-titulo-txt", "pausa-lbl-sensibilidad-txt", "pausa-lbl-dificultad-txt",
                              "pausa-lbl-calidad-txt", "pausa-volver-menu-txt", "pausa-fps-txt",
                              "pausa-dificultad-cap", "pausa-calidad-cap", "pausa-fps-cap"});
    click("pausa-volver-menu");
    step(5);
    expect_readable(frame(), {"pausa-pregunta-txt", "pausa-si-txt", "pausa-no-txt"});
}

// The end screen over the road at first light: a sky that is not the black of the escape's fade, the
// land below it darker, and its words readable over both.
TEST_F(MenuPixels, TheEndScreenStandsOverTheRoadAtDawn) {
    ASSERT_TRUE(open("fin"));
    step(300);  // the black lifts, the end message opens
    ASSERT_TRUE(shown("mensaje-final"));
    engine::PixelImage img = frame();
    const auto mean = [&](int y0, int y1) {
        double sum = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = 0; x < W; x += 4) {
                auto p = img.at(x, y);
                sum += (p[0] + p[1] + p[2]) / 3.0;
            }
        return sum / ((y1 - y0) * (W / 4));
    };
    const double sky = mean(H - 60, H), land = mean(0, 60);  // rows from the bottom
    EXPECT_GT(sky, 60.0) << "the sky at dawn, not a black screen";
    EXPECT_GT(sky, land + 20.0) << "the sky lighter than the land";
    expect_readable(img, {"fin-mensaje-txt", "fin-mapa-txt", "fin-menu-txt"});
}

}  // namespace
