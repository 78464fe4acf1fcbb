/*
 * Checks how UI text is measured, how a label is found on screen by its words and pressed, and how
 * an alpha fade follows the clock. The tests build a small canvas with the fixture's helpers, run
 * frames with step where layout, lookup or fading needs them, and read the results off the
 * components. The width measurer and the time scale are global, so the tests that change them put
 * them back.
 */
#include "ui_fixture.h"

#include "engine/core/time.h"
#include "engine/input/replay.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using engine::Vec2;
using uitest::UiTest;

// One string and its expected measurements. A line break adds to code_points but not to narrow or
// wide: the Spanish question has 26 code points, yet its longest line has 19 glyphs.
struct MeasureCase {
    const char* text;
    std::size_t code_points;
    float narrow, wide;  // glyphs on the longest line
    int lines;
};

TEST_F(UiTest, TextIsMeasuredByCodePoint) {
    const MeasureCase cases[] = {
        {"PLAY", 4, 4, 0, 1},
        {"ИГРАТЬ", 6, 6, 0, 1},                  // 12 bytes
        {"НАСТРОЙКИ", 9, 9, 0, 1},
        {"选项", 2, 0, 2, 1},                    // 6 bytes, full-width glyphs
        {"确定要离开吗？", 7, 0, 7, 1},          // the question mark is full-width too
        {"¿SEGURO QUE QUIERES\nSALIR?", 26, 19, 0, 2},
        {"OK 好", 4, 3, 1, 1},
        {"", 0, 0, 0, 0},
    };
    auto& canvas = make_canvas();
    auto& rt = make_rect("label", canvas.object(), Vec2(0), Vec2(300, 40));
    auto& t = rt.object().add_component<engine::Text>();
    t.font_size = 20;
    // The renderer may have installed real font metrics; the estimate is what runs without them.
    auto installed = engine::Text::width_measurer();
    // A null measurer selects the built-in estimate: 0.55 of the font size per narrow glyph and
    // the full size per wide one. At size 20, three narrow glyphs and one wide one come to 20 *
    // (0.55 * 3 + 1) = 53.
    engine::Text::width_measurer() = nullptr;
    for (const auto& c : cases) {
        t.set_text(c.text);
        EXPECT_EQ(t.character_count(), c.code_points) << c.text;
        EXPECT_EQ(t.line_count(), c.lines) << c.text;
        EXPECT_NEAR(t.preferred_width(), 20.0f * (0.55f * c.narrow + c.wide), 1e-3f) << c.text;
        EXPECT_NEAR(t.preferred_height(), 20.0f * 1.15f * c.lines, 1e-3f) << c.text;
    }
    // Installed metrics replace the estimate.
    engine::Text::width_measurer() = [](const engine::Text& x) { return 7.0f * x.character_count(); };
    t.set_text("ИГРАТЬ");
    // Six letters at 7 each give 42; counting the 12 bytes would give 84.
    EXPECT_FLOAT_EQ(t.preferred_width(), 42.0f);
    engine::Text::width_measurer() = installed;
}

struct LocatorCase {
    const char* name;
    std::function<void(engine::Text&, engine::CanvasGroup&, engine::Canvas&)> change;
    bool found;
};

TEST_F(UiTest, TextLocatorFindsOnlyVisibleText) {
    const LocatorCase cases[] = {
        {"visible", [](auto&, auto&, auto&) {}, true},
        {"transparent text", [](engine::Text& t, auto&, auto&) { t.color.w = 0.0f; }, false},
        {"faded group", [](auto&, engine::CanvasGroup& g, auto&) { g.alpha = 0.0f; }, false},
        {"faint group", [](auto&, engine::CanvasGroup& g, auto&) { g.alpha = 0.05f; }, true},
        {"text disabled", [](engine::Text& t, auto&, auto&) { t.set_enabled(false); }, false},
        {"panel inactive", [](auto&, engine::CanvasGroup& g, auto&) { g.object().set_active(false); }, false},
        {"canvas disabled", [](auto&, auto&, engine::Canvas& c) { c.set_enabled(false); }, false},
        {"off screen", [](engine::Text& t, auto&, auto&) {
             // The canvas centre is at 640, so a shift of 900 puts the label's centre at 1540 and
             // its left edge at 1460, past the right edge at 1280.
             t.object().get_component<engine::RectTransform>()->anchored_position = Vec2(900, 0);
         }, false},
        {"other words", [](engine::Text& t, auto&, auto&) { t.text = "PLAY "; }, false},
        {"other case", [](engine::Text& t, auto&, auto&) { t.text = "Play"; }, false},
    };
    for (const auto& c : cases) {
        auto& canvas = make_canvas();
        auto& panel = make_rect("panel", canvas.object(), Vec2(0), Vec2(600, 400));
        auto& group = panel.object().add_component<engine::CanvasGroup>();
        auto& rt = make_rect("label", panel.object(), Vec2(100, 50), Vec2(160, 40));
        auto& text = rt.object().add_component<engine::Text>();
        text.text = "PLAY";
        c.change(text, group, canvas);
        step();
        auto at = ui().find_visible_text("PLAY");
        EXPECT_EQ(at.has_value(), c.found) << c.name;
        // The replay's click-text and expect-text ask through the same locator.
        auto& locator = engine::ui_text_locator();
        ASSERT_TRUE(static_cast<bool>(locator));
        EXPECT_EQ(locator("PLAY").has_value(), c.found) << c.name;
        if (at) {
            // The label sits (100, 50) from the canvas centre at (640, 360), which makes (740,
            // 410) the point the locator returns: the middle of the rectangle.
            EXPECT_NEAR(at->x, 740.0f, 1e-3f) << c.name;
            EXPECT_NEAR(at->y, 410.0f, 1e-3f) << c.name;
        }
        // A visible "PLAY" left over from this case would be found in the next one and spoil its
        // negative result.
        world->destroy(canvas.object());
        step();
    }
}

TEST_F(UiTest, ClickOnALocatedTextPressesItsButton) {
    auto& canvas = make_canvas();
    int clicks = 0;
    auto& b = make_button("play", canvas.object(), Vec2(-200, -100), Vec2(240, 80), &clicks);
    // Anchors from 0 to 1 with no extra size stretch the label over the whole button, so the
    // located point is also the button's centre: (640 - 200, 360 - 100) = (440, 260).
    auto& label = make_rect("label", b.object(), Vec2(0), Vec2(0), Vec2(0), Vec2(1));
    label.object().add_component<engine::Text>().text = "JUGAR";
    step();
    auto at = engine::ui_text_locator()("JUGAR");
    ASSERT_TRUE(at.has_value());
    EXPECT_EQ(*at, Vec2(440, 260));
    tap(*at, true);
    EXPECT_EQ(clicks, 1);
}

struct FadeCase {
    const char* name;
    float time_scale;
    bool ignore_time_scale;
    float after_half, after_all;
};

TEST_F(UiTest, CrossFadeAlphaTweensTheColour) {
    const FadeCase cases[] = {
        {"scaled", 1.0f, false, 0.5f, 0.0f},
        {"paused", 0.0f, false, 1.0f, 1.0f},
        {"paused, real time", 0.0f, true, 0.5f, 0.0f},
    };
    auto& canvas = make_canvas();
    auto& rt = make_rect("img", canvas.object(), Vec2(0), Vec2(10, 10));
    auto& img = rt.object().add_component<engine::Image>();
    for (const auto& c : cases) {
        img.color = engine::Color(0.2f, 0.4f, 0.6f, 1.0f);
        engine::Time::set_time_scale(c.time_scale);
        // Half of the one-second fade is 30 frames, which leaves alpha at 0.5; another 40 frames
        // pass its end. With a scale of 0 only the fade that ignores the scale moves.
        img.cross_fade_alpha(0.0f, 1.0f, c.ignore_time_scale);
        step(30, 1.0f / 60.0f);
        EXPECT_NEAR(img.color.w, c.after_half, 1e-3f) << c.name;
        step(40, 1.0f / 60.0f);
        EXPECT_NEAR(img.color.w, c.after_all, 1e-3f) << c.name;
        EXPECT_FLOAT_EQ(img.color.x, 0.2f) << c.name;
        img.set_alpha(1.0f);  // a direct write ends any fade still running
        step(5);
        EXPECT_FLOAT_EQ(img.color.w, 1.0f) << c.name;
        EXPECT_FALSE(img.is_fading()) << c.name;
    }
    engine::Time::set_time_scale(1.0f);
    // A duration of 0 applies the target alpha within the call, with no frame stepped.
    img.cross_fade_alpha(0.25f, 0.0f, false);
    EXPECT_FLOAT_EQ(img.color.w, 0.25f);
}

}  // namespace
