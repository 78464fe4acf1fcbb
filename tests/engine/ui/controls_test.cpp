/*
 * Drives sliders, toggles and dropdowns with simulated taps and drags, and checks that their
 * change events answer to the user and stay quiet when code sets a value. The tests build controls
 * with the fixture's helpers or load them from scene text, record events in local lists or a probe
 * component, and compare those with the control's value and what it shows. Positions are screen
 * points with y growing upward: an anchored offset of zero lands at 640, 360, so the expected
 * numbers follow from a control's size and its offset from there. Control references belong to the
 * current world and go stale when it is replaced.
 */
#include "ui_fixture.h"

#include "engine/reflect/registry.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;
using uitest::UiTest;

// One gesture: a press at `press_x`, a move to each x in `drags`, then a release. `fired` is the
// full list of events expected, in order, so a missing or repeated event fails as much as a wrong
// value.
struct SliderCase {
    const char* name;
    bool whole_numbers;
    float press_x;
    std::vector<float> drags;
    std::vector<float> fired;
};

TEST_F(UiTest, SliderFollowsThePointerAndFiresOnlyOnInput) {
    // 200 x 20 in the middle: x 540..740.
    const SliderCase cases[] = {
        {"press a quarter in", false, 590, {}, {2.5f}},
        {"press, whole numbers", true, 600, {}, {3.0f}},
        {"press and drag, clamped past the end", false, 590, {690, 800}, {2.5f, 7.5f, 10.0f}},
        {"press beside it", false, 500, {600}, {}},
    };
    // The value is the pointer's share of the width times the maximum: 590 is 50 of 200 units in,
    // so 0.25 * 10 = 2.5, and 690 gives 7.5. At 800 the share is held to 1, giving 10. A press at
    // 500 misses the slider, so the later move to 600, though over it, must not pick it up.
    for (const auto& c : cases) {
        auto& canvas = make_canvas();
        auto& rt = make_rect("slider", canvas.object(), Vec2(0), Vec2(200, 20));
        rt.object().add_component<engine::Image>();
        // Anchors from 0 to 1 with no extra size stretch the fill over the slider; the slider then
        // shows its value by moving `anchor_max.x`.
        auto& fill = make_rect("fill", rt.object(), Vec2(0), Vec2(0), Vec2(0), Vec2(1));
        auto& s = rt.object().add_component<engine::Slider>();
        s.max_value = 10.0f;
        s.whole_numbers = c.whole_numbers;
        s.fill_rect = engine::Ref<engine::RectTransform>(&fill);
        std::vector<float> fired;
        // The listener keeps a reference to this iteration's `fired`, so the slider has to be gone
        // before the vector is.
        s.on_value_changed.add_listener([&](const engine::Value& v) { fired.push_back(v.as_float()); });
        down(Vec2(c.press_x, 360));
        for (float x : c.drags) move(Vec2(x, 360));
        up();
        EXPECT_EQ(fired, c.fired) << c.name;
        // With no event the slider must still hold its starting value, 0; otherwise it holds the
        // last value it reported.
        float expected = c.fired.empty() ? 0.0f : c.fired.back();
        EXPECT_FLOAT_EQ(s.value, expected) << c.name;
        EXPECT_FLOAT_EQ(fill.anchor_max.x, expected / 10.0f) << c.name;
        // All cases share one world and the same spot on the screen, so the old canvas is removed,
        // and a frame run, before the next is built.
        world->destroy(canvas.object());
        step();
    }
}

TEST_F(UiTest, SliderValuesSetFromCodeDoNotFire) {
    auto& canvas = make_canvas();
    auto& rt = make_rect("slider", canvas.object(), Vec2(0), Vec2(200, 20));
    rt.object().add_component<engine::Image>();
    auto& s = rt.object().add_component<engine::Slider>();
    s.min_value = 1.0f;
    s.max_value = 9.0f;
    int fired = 0;
    s.on_value_changed.add_listener([&](const engine::Value&) { ++fired; });
    s.set_value(4.0f);
    EXPECT_FLOAT_EQ(s.value, 4.0f);
    // 20 is above the maximum and is clamped to 9.
    s.set_value_without_notify(20.0f);
    EXPECT_FLOAT_EQ(s.value, 9.0f);
    // Halfway through the range counts from the minimum: 1 + 0.5 * 8 = 5.
    s.set_normalized_value(0.5f);
    EXPECT_FLOAT_EQ(s.value, 5.0f);
    EXPECT_FLOAT_EQ(s.normalized_value(), 0.5f);
    EXPECT_EQ(fired, 0);
    // Only a change fires, and only an interactable slider takes input.
    s.set_value(5.0f, true);
    // The value was already 5, so even a call that asks for notification stays silent.
    EXPECT_EQ(fired, 0);
    s.interactable = false;
    tap(Vec2(700, 360));
    EXPECT_FLOAT_EQ(s.value, 5.0f);
    s.interactable = true;
    tap(Vec2(700, 360));
    // 700 is 160 of 200 units in, a share of 0.8, so the value is 1 + 8 * 0.8 = 7.4. Press and
    // release at one point give a single event.
    EXPECT_FLOAT_EQ(s.value, 1.0f + 8.0f * 0.8f);
    EXPECT_EQ(fired, 1);
}

TEST_F(UiTest, ToggleFlipsOnClickAndNotFromCode) {
    auto& canvas = make_canvas();
    auto& rt = make_rect("toggle", canvas.object(), Vec2(0), Vec2(40, 40));
    rt.object().add_component<engine::Image>();
    auto& mark = make_rect("checkmark", rt.object(), Vec2(0), Vec2(30, 30));
    auto& check = mark.object().add_component<engine::Image>();
    auto& group = rt.object().add_component<engine::CanvasGroup>();
    auto& t = rt.object().add_component<engine::Toggle>();
    // The toggle shows its state through this graphic's alpha: 0 when off, 1 when on.
    t.graphic = engine::Ref<engine::Graphic>(&check);
    std::vector<bool> fired;
    t.on_value_changed.add_listener([&](const engine::Value& v) { fired.push_back(v.as_bool()); });

    t.set_is_on(false);
    EXPECT_FALSE(t.is_on);
    EXPECT_FLOAT_EQ(check.color.w, 0.0f);
    t.set_is_on_without_notify(false);
    EXPECT_TRUE(fired.empty());

    tap(Vec2(640, 360));
    EXPECT_TRUE(t.is_on);
    EXPECT_FLOAT_EQ(check.color.w, 1.0f);
    tap(Vec2(640, 360));
    EXPECT_EQ(fired, (std::vector<bool>{true, false}));

    // The group sits on the toggle's own object; switching it off must block the tap although the
    // toggle's own setting is untouched.
    group.interactable = false;
    tap(Vec2(640, 360));
    EXPECT_FALSE(t.is_on);
    EXPECT_EQ(fired.size(), 2u);
}

TEST_F(UiTest, DropdownOpensAListAndFiresOnlyForAUserChoice) {
    auto& canvas = make_canvas();
    // 200 x 30 in the middle: y 345..375. Its list items hang below, 30 high each.
    auto& rt = make_rect("dropdown", canvas.object(), Vec2(0), Vec2(200, 30));
    rt.object().add_component<engine::Image>();
    auto& cap = make_rect("caption", rt.object(), Vec2(0), Vec2(0), Vec2(0), Vec2(1));
    auto& caption = cap.object().add_component<engine::Text>();
    auto& d = rt.object().add_component<engine::Dropdown>();
    d.caption_text = engine::Ref<engine::Text>(&caption);
    d.set_options({"A", "B", "C"});
    // A control made later sits where the list opens; the open list must still be in front.
    int below = 0;
    // This button spans y 300..330, across the rows of A (315..345) and B (285..315). Its click
    // count shows whether a tap on the list leaks through to it.
    make_button("below", canvas.object(), Vec2(0, -45), Vec2(200, 30), &below);
    std::vector<int> fired;
    d.on_value_changed.add_listener([&](const engine::Value& v) { fired.push_back(v.as_int()); });

    d.set_value(2);
    EXPECT_EQ(caption.text, "C");
    // The valid indices are 0 to 2, so 7 must not become the value.
    d.set_value(7);
    EXPECT_EQ(d.value, 2);
    EXPECT_TRUE(fired.empty());

    tap(Vec2(640, 360));
    ASSERT_TRUE(d.is_expanded());
    ASSERT_EQ(d.items().size(), 3u);
    auto at = ui().find_visible_text("B");
    ASSERT_TRUE(at.has_value());
    EXPECT_NEAR(at->x, 640.0f, 1e-3f);
    // The list starts at the dropdown's lower edge, 345: A is centred at 330, B at 300.
    EXPECT_NEAR(at->y, 300.0f, 1e-3f);

    tap(*at);
    EXPECT_EQ(fired, (std::vector<int>{1}));
    EXPECT_EQ(d.value, 1);
    EXPECT_EQ(caption.text, "B");
    EXPECT_FALSE(d.is_expanded());
    EXPECT_EQ(below, 0);
    // The list reports itself closed at once, but its texts are looked for only after a frame has
    // run.
    step();
    EXPECT_FALSE(ui().find_visible_text("A").has_value());

    // A press anywhere else closes it without a choice.
    tap(Vec2(640, 360));
    ASSERT_TRUE(d.is_expanded());
    tap(Vec2(100, 100));
    EXPECT_FALSE(d.is_expanded());
    // Picking the option already chosen changes nothing.
    tap(Vec2(640, 360));
    // This is B's row again, already chosen by the earlier tap: the list closes and no second
    // event comes.
    tap(Vec2(640, 300));
    EXPECT_FALSE(d.is_expanded());
    EXPECT_EQ(fired.size(), 1u);

    d.interactable = false;
    tap(Vec2(640, 360));
    EXPECT_FALSE(d.is_expanded());
}

// A long list opened low on the screen moves up so every option can be reached, one taller than the
// screen gets shorter items, and a light caption gets dark items behind its options.
TEST_F(UiTest, DropdownListsStayOnScreenAndReadable) {
    struct Case {
        const char* name;
        float y;      // the dropdown's centre, canvas units from the middle
        int count;    // options
        float item;   // item height
    };
    // Hung below, nine items of 50 need 450 units, but the dropdown's lower edge is at 235. Thirty
    // need 1500 on a screen of 720, so they can be at most 24 high each. At -345 the dropdown's
    // lower edge is at 0, leaving no room below at all.
    const std::vector<Case> cases = {
        {"nine options low on the screen", -100.0f, 9, 50.0f},
        {"more options than the screen holds", 0.0f, 30, 50.0f},
        {"opened at the very bottom", -345.0f, 4, 30.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new world, and the old one is torn down before its successor is made.
        world.reset();
        world = std::make_unique<engine::World>();
        auto& canvas = make_canvas();
        auto& rt = make_rect("dropdown", canvas.object(), Vec2(0, c.y), Vec2(300, c.item));
        rt.object().add_component<engine::Image>();
        auto& cap = make_rect("caption", rt.object(), Vec2(0), Vec2(0), Vec2(0), Vec2(1));
        auto& caption = cap.object().add_component<engine::Text>();
        caption.color = engine::Color(0.95f, 0.95f, 0.95f, 1.0f);
        caption.font_size = 24;
        auto& d = rt.object().add_component<engine::Dropdown>();
        d.caption_text = engine::Ref<engine::Text>(&caption);
        std::vector<std::string> options;
        for (int i = 0; i < c.count; ++i) options.push_back("option " + std::to_string(i));
        d.set_options(options);
        // Any choice but the last will do here, so that picking the last option below is a real
        // change.
        d.set_value(1);
        step();
        tap(Vec2(640, 360 + c.y));
        ASSERT_TRUE(d.is_expanded());
        ASSERT_EQ(d.items().size(), options.size());
        for (int i = 0; i < c.count; ++i) {
            SCOPED_TRACE(options[i]);
            auto at = ui().find_visible_text(options[i]);
            ASSERT_TRUE(at.has_value());
            EXPECT_GE(at->y, 0.0f);
            EXPECT_LE(at->y, 720.0f);
            // Items are in the order of the options. The background image is on the item itself
            // and the label on its first child.
            engine::Object* item = d.items()[static_cast<std::size_t>(i)];
            auto* bg = item->get_component<engine::Image>();
            auto* label = item->transform().child(0)->object().get_component<engine::Text>();
            // 4.5 is the WCAG minimum for normal-sized text.
            EXPECT_GE(engine::contrast_ratio(label->color, bg->color), 4.5f);
            // Shortened items may shrink their text, but it never grows past the caption's size.
            EXPECT_LE(label->font_size, 24);
        }
        // The last option can be chosen.
        tap(*ui().find_visible_text(options.back()));
        EXPECT_EQ(d.value, c.count - 1);
    }
}

// The ratio runs from 1, for equal colours, to 21, for black against white. Grey 50 on black comes
// to about 1.64, far below what is readable.
TEST(Contrast, RatiosOfKnownColours) {
    EXPECT_NEAR(engine::contrast_ratio({0, 0, 0, 1}, {1, 1, 1, 1}), 21.0f, 0.01f);
    EXPECT_NEAR(engine::contrast_ratio({0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 1}), 1.0f, 1e-5f);
    // Dark grey on black, as the menus were drawn.
    EXPECT_LT(engine::contrast_ratio({50 / 255.0f, 50 / 255.0f, 50 / 255.0f, 1}, {0, 0, 0, 1}), 1.7f);
}

// Stands in for a game's menu script: it records each call, so a test sees both how often an event
// arrived and with what argument type and value.
class MenuProbe : public engine::Behaviour {
public:
    std::vector<int> qualities;
    std::vector<float> sensitivities;
    void Calidad(int v) { qualities.push_back(v); }
    void Sensibilidad(float v) { sensitivities.push_back(v); }
};
// Registration lets scene text name the component and its methods as strings; a method left out
// here could not be bound to an event by name.
ENGINE_COMPONENT(MenuProbe, engine::Behaviour,
                 [](auto& t) { t.method("Calidad", &MenuProbe::Calidad).method("Sensibilidad", &MenuProbe::Sensibilidad); });

TEST_F(UiTest, SceneControlsStartAtTheirValuesWithoutFiring) {
    // Links are made by id, and `caption_text` names "cap" before that object appears in the text.
    // Enum fields are written as names, checked below against their C++ values.
    ASSERT_TRUE(load(R"({"objects": [
        {"id": "menu", "name": "menu", "components": [{"type": "MenuProbe"}]},
        {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"id": "quality", "name": "quality", "components": [
                {"type": "RectTransform", "fields": {"anchored_position": [0, 100], "size_delta": [200, 30]}},
                {"type": "Image"},
                {"type": "Dropdown", "fields": {"options": ["LOW", "MEDIUM", "HIGH"], "value": 1, "caption_text": "cap",
                    "on_value_changed": [{"target": "menu", "method": "Calidad"}]}}],
             "children": [
                {"id": "cap", "name": "Label", "components": [
                    {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [1, 1], "size_delta": [0, 0]}},
                    {"type": "Text", "fields": {"alignment": "middle_center", "font_size": 24, "color": [1, 1, 1]}}]}]},
            {"id": "sens", "name": "sensitivity", "components": [
                {"type": "RectTransform", "fields": {"size_delta": [200, 20]}},
                {"type": "Image", "fields": {"type": "filled", "fill_method": "horizontal", "fill_amount": 0.5}},
                {"type": "Slider", "fields": {"min_value": 1, "max_value": 11, "value": 5,
                    "on_value_changed": [{"target": "menu", "method": "Sensibilidad"}]}}]}]}]})"));
    step();
    auto* menu = world->find_object_of_type<MenuProbe>();
    ASSERT_NE(menu, nullptr);
    auto* caption = world->find("Label")->get_component<engine::Text>();
    // The caption shows option 1 from the loaded value alone, without any event having been sent.
    EXPECT_EQ(caption->text, "MEDIUM");
    EXPECT_EQ(caption->alignment, engine::TextAnchor::middle_center);
    auto* image = world->find("sensitivity")->get_component<engine::Image>();
    EXPECT_EQ(image->type, engine::ImageType::filled);
    EXPECT_EQ(image->fill_method, engine::FillMethod::horizontal);
    auto* quality = world->find("quality")->get_component<engine::Dropdown>();
    auto* sens = world->find("sensitivity")->get_component<engine::Slider>();
    // Settings applied from the store are code-set values.
    quality->set_value(2);
    sens->set_value(8.0f);
    EXPECT_TRUE(menu->qualities.empty());
    EXPECT_TRUE(menu->sensitivities.empty());

    tap(Vec2(590, 360));
    // A quarter of the way through 1..11 is 1 + 0.25 * 10 = 3.5. The list holds just this, so
    // neither loading nor `set_value` reached the probe.
    EXPECT_EQ(menu->sensitivities, (std::vector<float>{3.5f}));
    // The dropdown is anchored 100 above the middle, so its centre is at y 460.
    tap(Vec2(640, 460));
    ASSERT_TRUE(quality->is_expanded());
    auto low = ui().find_visible_text("LOW");
    ASSERT_TRUE(low.has_value());
    tap(*low);
    // Code had set the value to 2, so choosing LOW is a change and arrives once, as index 0.
    EXPECT_EQ(menu->qualities, (std::vector<int>{0}));
    EXPECT_EQ(caption->text, "LOW");
}

}  // namespace
