/*
 * Drives mouse and finger input through the UI frame by frame and checks which object is hit and
 * which events and clicks follow. A pointer is tested against the graphics in front-to-back order,
 * and the object hit passes the event up its parents to a handler. Recorders write events to a log
 * as name:object#pointer, where -1 is the mouse and other numbers are fingers; buttons count
 * clicks in a local variable instead. Pointer state lives on between frames, so the order of down,
 * move, up and step calls is part of what is tested. Tests that rebuild their canvas in a loop
 * destroy it and run a frame before the next round.
 */
#include "ui_fixture.h"

#include "engine/reflect/registry.h"

#include <gtest/gtest.h>

namespace {

using engine::Vec2;
using uitest::Recorder;
using uitest::UiTest;

// The button used below sits in the middle of the 1280 x 720 screen: x 540..740, y 310..410.
constexpr Vec2 centre{640, 360};
// 60 pixels across and 30 up from the centre, which is well past the drag threshold of 10 while
// still on the button.
constexpr Vec2 inside{700, 390};
constexpr Vec2 outside{1000, 360};

struct ClickCase {
    const char* name;
    Vec2 press;
    std::vector<Vec2> moves;
    int clicks;
};

TEST_F(UiTest, ButtonClicksOnlyWhenReleasedOverIt) {
    // A click needs press and release on the same button; where the pointer went in between does
    // not matter. The drags here all pass the threshold and can still click, because neither the
    // button nor its canvas listens for drags. Compare DraggingThePanelCancelsTheButtonPress.
    const ClickCase cases[] = {
        {"tap", centre, {}, 1},
        {"drag within", centre, {inside}, 1},
        {"drag out", centre, {outside}, 0},
        {"drag out and back", centre, {outside, inside}, 1},
        {"press outside, release over it", outside, {centre}, 0},
    };
    auto& canvas = make_canvas();
    int clicks = 0;
    make_button("button", canvas.object(), Vec2(0), Vec2(200, 100), &clicks);
    // The same button takes all rows for touch and then for mouse, so a press left over from one
    // case would show up as a wrong count in the next.
    for (bool mouse : {false, true})
        for (const auto& c : cases) {
            clicks = 0;
            down(c.press, mouse);
            for (Vec2 m : c.moves) move(m, mouse);
            up(mouse);
            EXPECT_EQ(clicks, c.clicks) << c.name << (mouse ? " (mouse)" : " (touch)");
        }
}

TEST_F(UiTest, MirroredMouseNeverDoublesATouch) {
    auto& canvas = make_canvas();
    int clicks = 0;
    make_button("button", canvas.object(), Vec2(0), Vec2(200, 100), &clicks);
    // Desktop: the finger's mirror on the mouse adds nothing, before or after the lift.
    tap(centre);
    // The extra frames give a late mouse copy of the touch time to arrive, which would make the
    // count 2.
    step(3);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(ui().pointer_target(-1), nullptr);
    // On a touch platform a finger's mirror adds nothing, and the mouse's own button is one finger:
    // one click each.
    input().set_touch_platform(true);
    // The count runs on from the part above. This press comes from the mouse but is handled as a
    // finger, so it clicks once and the mouse pointer itself has no target.
    tap(centre, true);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(ui().pointer_target(-1), nullptr);
    tap(centre);
    EXPECT_EQ(clicks, 3);
}

TEST_F(UiTest, PressGoesThroughGraphicsThatAreNoRaycastTarget) {
    for (bool target : {true, false}) {
        auto& canvas = make_canvas();
        int clicks = 0;
        make_button("button", canvas.object(), Vec2(0), Vec2(200, 100), &clicks);
        // A later sibling is in front of the button.
        auto& cover = make_rect("cover", canvas.object(), Vec2(0), Vec2(300, 300));
        // The cover has no handler of its own. As a raycast target it still swallows the press,
        // since events go up to parents and not through to siblings behind.
        cover.object().add_component<engine::Image>().raycast_target = target;
        tap(centre);
        EXPECT_EQ(clicks, target ? 0 : 1) << "cover raycast_target " << target;
        // Child 0 is the button, because it was made before the cover.
        EXPECT_EQ(ui().raycast(centre), target ? &cover.object() : &canvas.transform().child(0)->object());
        // The button counts into this round's clicks variable, so the canvas has to go before that
        // variable does. It would also lie under the pointer together with the next round's
        // canvas.
        world->destroy(canvas.object());
        step();
    }
}

TEST_F(UiTest, LaterSiblingsAndHigherSortOrdersAreInFront) {
    // The back canvas is created first and the front button is created first, so neither creation
    // order alone explains the result for both objects.
    auto& back = make_canvas(5);
    auto& front = make_canvas(10);
    int back_clicks = 0, front_clicks = 0;
    // Created first, but its canvas sorts higher.
    make_button("front", front.object(), Vec2(0), Vec2(200, 100), &front_clicks);
    make_button("back", back.object(), Vec2(0), Vec2(200, 100), &back_clicks);
    tap(centre);
    EXPECT_EQ(front_clicks, 1);
    EXPECT_EQ(back_clicks, 0);
    // Now 0 against 5. The new order must count at the next tap without rebuilding anything, and
    // the front count stays at 1 from before.
    front.sort_order = 0;
    tap(centre);
    EXPECT_EQ(back_clicks, 1);
    EXPECT_EQ(front_clicks, 1);
}

struct GroupCase {
    bool blocks_raycasts, interactable;
    int front_clicks, back_clicks;
};

TEST_F(UiTest, CanvasGroupsLetPointersThroughAndSwitchControlsOff) {
    const GroupCase cases[] = {
        {true, true, 1, 0},
        {true, false, 0, 0},   // the front still takes the press, but does nothing with it
        {false, true, 0, 1},   // the whole panel is transparent to pointers
        {false, false, 0, 1},
    };
    for (const auto& c : cases) {
        auto& canvas = make_canvas();
        int back = 0, front = 0;
        // Fills the whole screen behind the panel, so a press the panel lets through is counted
        // here and one it blocks is not.
        make_button("back", canvas.object(), Vec2(0), Vec2(1280, 720), &back);
        auto& panel = make_rect("panel", canvas.object(), Vec2(0), Vec2(400, 400));
        auto& group = panel.object().add_component<engine::CanvasGroup>();
        group.blocks_raycasts = c.blocks_raycasts;
        group.interactable = c.interactable;
        // A plain rectangle between group and button, which shows that a group reaches further
        // down than its direct children.
        auto& inner = make_rect("inner", panel.object(), Vec2(0), Vec2(300, 300));
        auto& b = make_button("front", inner.object(), Vec2(0), Vec2(200, 100), &front);
        tap(centre);
        EXPECT_EQ(front, c.front_clicks) << "blocks " << c.blocks_raycasts << " interactable " << c.interactable;
        EXPECT_EQ(back, c.back_clicks) << "blocks " << c.blocks_raycasts << " interactable " << c.interactable;
        // Follows interactable alone: in the row with blocks_raycasts off and interactable on, the
        // button counts as usable although no pointer can reach it.
        EXPECT_EQ(b.is_interactable(), c.interactable);
        world->destroy(canvas.object());
        step();
    }
}

TEST_F(UiTest, CanvasGroupAlphasMultiply) {
    auto& canvas = make_canvas();
    auto& outer = make_rect("outer", canvas.object(), Vec2(0), Vec2(100, 100));
    outer.object().add_component<engine::CanvasGroup>().alpha = 0.25f;
    auto& inner = make_rect("inner", outer.object(), Vec2(0), Vec2(100, 100));
    auto& g = inner.object().add_component<engine::CanvasGroup>();
    g.alpha = 0.5f;
    auto& img = inner.object().add_component<engine::Image>();
    img.color.w = 0.8f;
    // Both groups and the image's own colour multiply: 0.25 * 0.5 * 0.8 = 0.1.
    EXPECT_FLOAT_EQ(img.effective_alpha(), 0.1f);
    g.ignore_parent_groups = true;
    // The inner group cuts off the ones above it but still applies itself: 0.5 * 0.8 = 0.4.
    EXPECT_FLOAT_EQ(img.effective_alpha(), 0.4f);
    g.set_enabled(false);
    // A disabled group drops out together with its ignore flag, so the outer group counts again:
    // 0.25 * 0.8 = 0.2.
    EXPECT_FLOAT_EQ(img.effective_alpha(), 0.2f);
}

TEST_F(UiTest, PointerEnterAndExitFollowTheHoveredObject) {
    std::vector<std::string> log;
    auto& canvas = make_canvas();
    // Hands back the object so that A can serve as the parent of A1. The image is what the pointer
    // hits, and the recorder shares one log so that the order across objects can be checked.
    auto add = [&](const char* name, engine::Object& parent, Vec2 pos, Vec2 size) -> engine::Object& {
        auto& rt = make_rect(name, parent, pos, size);
        rt.object().add_component<engine::Image>();
        rt.object().add_component<Recorder>().out = &log;
        return rt.object();
    };
    auto& a = add("A", canvas.object(), Vec2(-200, 0), Vec2(200, 200));
    add("B", canvas.object(), Vec2(200, 0), Vec2(200, 200));
    add("A1", a, Vec2(0), Vec2(50, 50));

    struct Step {
        Vec2 to;
        std::vector<std::string> events;
    };
    // Each row starts where the last one ended, so their order matters. A covers x 340 to 540 and
    // y 260 to 460, with A1 in its middle from 415 to 465 and 335 to 385; B covers x 740 to 940.
    // Going from A to B, the exit comes before the enter.
    const Step steps[] = {
        {{100, 100}, {}},
        {{400, 300}, {"enter:A#-1"}},
        {{440, 360}, {"enter:A1#-1"}},             // into a child: the parent stays entered
        {{400, 300}, {"exit:A1#-1"}},
        {{840, 360}, {"exit:A#-1", "enter:B#-1"}},
        {{1200, 700}, {"exit:B#-1"}},
    };
    for (const auto& s : steps) {
        log.clear();
        move(s.to, true);
        EXPECT_EQ(log, s.events) << "to " << s.to.x << "," << s.to.y;
    }
    EXPECT_EQ(ui().pointer_target(-1), nullptr);
    move(Vec2(840, 360), true);
    EXPECT_TRUE(ui().is_pointer_over_ui(-1));

    // A finger enters on its press and leaves when it lifts.
    log.clear();
    down(Vec2(400, 300), false, 3);
    up(false, 3);
    // The finger has no hover before its press, so enter comes ahead of down, and exit is last,
    // after the click. The mouse was left over B and must add no lines of its own.
    EXPECT_EQ(log, (std::vector<std::string>{"enter:A#3", "down:A#3", "up:A#3", "click:A#3", "exit:A#3"}));
}

// A pointer resting on a button: whatever is changed between two frames takes it off the button
// in the very next frame's pointer events, before any update runs.
TEST_F(UiTest, ChangesBetweenFramesReachTheNextFramesHitTest) {
    struct Case {
        const char* name;
        // A plain function pointer, which the lambdas below can convert to only because they
        // capture nothing; they get the objects as arguments instead.
        void (*change)(engine::Object& panel, engine::Object& a);
    };
    // The pointer rests at (700, 390) and A covers x 540 to 740, y 260 to 460. Each change takes A
    // out from under it or makes it unhittable. With pivot x = 3 the left edge goes to 640 - 3 *
    // 200 = 40. With anchors at 0.9 of the 600 wide panel, A is centred on 340 + 540 = 880 and
    // starts at 780.
    const Case cases[] = {
        {"rectangle moved", [](engine::Object&, engine::Object& a) { a.get_component<engine::RectTransform>()->anchored_position.x += 300; }},
        {"rectangle shrunk", [](engine::Object&, engine::Object& a) { a.get_component<engine::RectTransform>()->size_delta = Vec2(10); }},
        {"pivot moved", [](engine::Object&, engine::Object& a) { a.get_component<engine::RectTransform>()->pivot = Vec2(3.0f, 0.5f); }},
        {"anchors moved", [](engine::Object&, engine::Object& a) {
             auto* rt = a.get_component<engine::RectTransform>();
             rt->anchor_min = rt->anchor_max = Vec2(0.9f, 0.5f);
         }},
        {"panel moved", [](engine::Object& panel, engine::Object&) { panel.get_component<engine::RectTransform>()->anchored_position.y += 300; }},
        {"transform scaled", [](engine::Object&, engine::Object& a) { a.transform().set_local_scale(engine::Vec3(0.1f)); }},
        {"transform moved", [](engine::Object&, engine::Object& a) { a.transform().set_local_position(engine::Vec3(-500, 0, 0)); }},
        {"no raycast target", [](engine::Object&, engine::Object& a) { a.get_component<engine::Image>()->raycast_target = false; }},
        {"group lets pointers through", [](engine::Object& panel, engine::Object&) { panel.get_component<engine::CanvasGroup>()->blocks_raycasts = false; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> log;
        auto& canvas = make_canvas();
        auto& panel = make_rect("panel", canvas.object(), Vec2(0), Vec2(600, 400)).object();
        // The group is present in all cases so that the last one only has to flip its flag. The
        // panel has no graphic, so nothing else is hit once A is gone.
        panel.add_component<engine::CanvasGroup>();
        auto& a = make_rect("A", panel, Vec2(0), Vec2(200, 200)).object();
        a.add_component<engine::Image>();
        a.add_component<Recorder>().out = &log;
        // An inactive rectangle beside it, changed as well: the render phase lays it out.
        auto& hidden = make_rect("hidden", canvas.object(), Vec2(0), Vec2(50, 50));
        hidden.object().set_active(false);
        move(inside, true);
        // A second frame with the pointer at rest, which must not log another enter.
        step();
        ASSERT_EQ(log, (std::vector<std::string>{"enter:A#-1"}));
        ASSERT_EQ(ui().pointer_target(-1), &a);

        log.clear();
        c.change(panel, a);
        hidden.anchored_position = Vec2(100, 0);
        // The mouse is not moved here. The exit has to come from testing the resting pointer again
        // against the changed layout, in this single frame.
        step();
        EXPECT_EQ(log, (std::vector<std::string>{"exit:A#-1"}));
        EXPECT_EQ(ui().pointer_target(-1), nullptr);
        // An inactive object takes no part in hit tests, yet its Transform must still follow its
        // anchored position, or it would be in the old place when switched on.
        EXPECT_EQ(hidden.transform().local_position().x, 100.0f);
        world->destroy(canvas.object());
        step();
    }
}

TEST_F(UiTest, TwoFingersAreTwoPointers) {
    auto& canvas = make_canvas();
    int left = 0, right = 0;
    make_button("left", canvas.object(), Vec2(-300, 0), Vec2(200, 200), &left);
    make_button("right", canvas.object(), Vec2(300, 0), Vec2(200, 200), &right);
    // The buttons are centred on x = 340 and x = 940, so each finger presses its own.
    down(Vec2(340, 360), false, 1);
    down(Vec2(940, 360), false, 2);
    // Finger 1 wanders off its button while finger 2 lifts over its own.
    move(Vec2(640, 100), false, 1);
    up(false, 2);
    EXPECT_EQ(right, 1);
    EXPECT_EQ(left, 0);
    // Coming back before lifting restores the click. Finger 2 lifting in the meantime must not
    // have ended finger 1's press.
    move(Vec2(340, 360), false, 1);
    up(false, 1);
    EXPECT_EQ(left, 1);

    // Each finger keeps its own id on an event trigger.
    auto& pad = make_rect("pad", canvas.object(), Vec2(0), Vec2(1280, 200), Vec2(0.5f, 0), Vec2(0.5f, 0), Vec2(0.5f, 0));
    pad.object().add_component<engine::Image>();
    std::vector<int> ids;
    auto& trigger = pad.object().add_component<engine::EventTrigger>();
    trigger.add(engine::EventTriggerType::pointer_down, [&](const engine::PointerEventData& e) { ids.push_back(e.pointer_id); });
    // Adding 100 marks a lift, so one list holds both kinds of event in order.
    trigger.add(engine::EventTriggerType::pointer_up, [&](const engine::PointerEventData& e) { ids.push_back(100 + e.pointer_id); });
    // These go to the input directly so that both presses fall into the same frame. The events
    // then come in the order the fingers went down, 4 before 7, while the lifts follow one per
    // frame.
    input().touch_down(4, Vec2(100, 50));
    input().touch_down(7, Vec2(1100, 50));
    step();
    input().touch_up(7);
    step();
    input().touch_up(4);
    step();
    EXPECT_EQ(ids, (std::vector<int>{4, 7, 107, 104}));
}

TEST_F(UiTest, DragsStartPastTheThreshold) {
    std::vector<std::string> log;
    auto& canvas = make_canvas();
    auto& area = make_rect("area", canvas.object(), Vec2(0), Vec2(600, 600));
    area.object().add_component<engine::Image>();
    auto& rec = area.object().add_component<Recorder>();
    rec.out = &log;
    ASSERT_FLOAT_EQ(ui().drag_threshold, 10.0f);

    struct Step {
        Vec2 to;
        std::vector<std::string> events;
    };
    down(Vec2(600, 300));
    // Drops the enter and down lines, so the table below starts with the drag alone.
    log.clear();
    // The distance counts from the press at x = 600: 605 is 5 away and stays quiet, 612 is 12 away
    // and passes 10. The step that passes sends begin and the first drag together.
    const Step steps[] = {
        {{605, 300}, {}},                                  // under the threshold
        {{605, 300}, {}},                                  // resting
        {{612, 300}, {"begin:area#0", "drag:area#0"}},
        {{612, 300}, {}},                                  // resting: no drag event
        {{630, 320}, {"drag:area#0"}},
    };
    for (const auto& s : steps) {
        log.clear();
        move(s.to);
        EXPECT_EQ(log, s.events) << "to " << s.to.x << "," << s.to.y;
    }
    // Read before up(), which records further events behind this one.
    const engine::PointerEventData& last = rec.events.back();
    EXPECT_EQ(last.position, Vec2(630, 320));
    // Counted from the last move at (612, 300), not from the press: 630 - 612 = 18 and 320 - 300 =
    // 20.
    EXPECT_EQ(last.delta, Vec2(18, 20));
    EXPECT_EQ(last.press_position, Vec2(600, 300));
    log.clear();
    up();
    // The click still comes after a drag, because the object that took the press is also the one
    // being dragged. It is sent between up and end.
    EXPECT_EQ(log, (std::vector<std::string>{"up:area#0", "click:area#0", "end:area#0", "exit:area#0"}));
}

TEST_F(UiTest, DraggingThePanelCancelsTheButtonPress) {
    std::vector<std::string> log;
    auto& canvas = make_canvas();
    auto& panel = make_rect("panel", canvas.object(), Vec2(0), Vec2(800, 600));
    panel.object().add_component<engine::Image>();
    int drags = 0;
    // This listener is what makes the difference from the drags in
    // ButtonClicksOnlyWhenReleasedOverIt: the button handles no drags, so the drag goes to the
    // panel, a different object from the one pressed.
    panel.object().add_component<engine::EventTrigger>().add(engine::EventTriggerType::drag,
                                                             [&](const engine::PointerEventData&) { ++drags; });
    int clicks = 0;
    auto& button = make_button("button", panel.object(), Vec2(0), Vec2(200, 100), &clicks);
    down(centre);
    EXPECT_TRUE(button.is_pressed());
    move(Vec2(648, 360));  // over the button, under the threshold
    EXPECT_TRUE(button.is_pressed());
    // 30 pixels from the press. Once the panel takes the drag, the button loses its press for
    // good, so lifting over it does not click.
    move(Vec2(670, 360));  // still over the button, but now a drag of the panel
    EXPECT_FALSE(button.is_pressed());
    EXPECT_EQ(drags, 1);
    up();
    EXPECT_EQ(clicks, 0);
    // Only that one press was cancelled; a new one works as usual.
    tap(centre);
    EXPECT_EQ(clicks, 1);
}

TEST_F(UiTest, DownBubblesToTheFirstHandlerUpTheHierarchy) {
    std::vector<std::string> log;
    auto& canvas = make_canvas();
    auto& outer = make_rect("outer", canvas.object(), Vec2(0), Vec2(400, 400));
    outer.object().add_component<Recorder>().out = &log;
    // Has neither graphic nor handler, so the event has to pass more than one level before it
    // finds the recorder.
    auto& middle = make_rect("middle", outer.object(), Vec2(0), Vec2(300, 300));
    auto& leaf = make_rect("leaf", middle.object(), Vec2(0), Vec2(100, 100));
    leaf.object().add_component<engine::Image>();
    down(centre);
    up();
    EXPECT_EQ(log, (std::vector<std::string>{"enter:outer#0", "down:outer#0", "up:outer#0", "click:outer#0",
                                             "exit:outer#0"}));
    // A handler switched off is passed over.
    log.clear();
    // There is no other handler further up, so the events end unheard, enter and exit included.
    outer.object().get_component<Recorder>()->set_enabled(false);
    tap(centre);
    EXPECT_TRUE(log.empty());
}

// Scene data: an event trigger's entries and a button's bindings reach a game component.
class UiProbe : public engine::Behaviour {
public:
    std::vector<engine::PointerEventData> downs;
    int clicks = 0;
    // Takes the event by value, so the stored copy stays valid after the call that delivered it.
    void Down(engine::PointerEventData e) { downs.push_back(e); }
    void Clicked() { ++clicks; }
};
// The scene text below finds the type and its two methods by these names, so a rename has to be
// made in both places.
ENGINE_COMPONENT(UiProbe, engine::Behaviour, [](auto& t) { t.method("Down", &UiProbe::Down).method("Clicked", &UiProbe::Clicked); });

TEST_F(UiTest, SceneBoundTriggersAndButtonsReachTheirTargets) {
    // The stick spans 0 to 0.4 of the width, so x 0 to 512 over the full height, and its image has
    // alpha 0: it cannot be seen but still takes presses. The play button is centred on x = 640 +
    // 300 = 940, clear of the stick.
    ASSERT_TRUE(load(R"({"objects": [
        {"id": "probe", "name": "probe", "components": [{"type": "UiProbe"}]},
        {"id": "canvas", "name": "Canvas", "components": [
            {"type": "Canvas", "fields": {"reference_resolution": [1280, 720], "match_width_or_height": 0.5}}],
         "children": [
            {"id": "stick", "name": "stick", "components": [
                {"type": "RectTransform", "fields": {"anchor_min": [0, 0], "anchor_max": [0.4, 1], "size_delta": [0, 0]}},
                {"type": "Image", "fields": {"color": [1, 1, 1, 0]}},
                {"type": "EventTrigger", "fields": {"triggers": [
                    {"event": "pointer_down", "callback": [{"target": "probe", "method": "Down"}]}]}}]},
            {"id": "play", "name": "play", "components": [
                {"type": "RectTransform", "fields": {"anchored_position": [300, 0], "size_delta": [160, 60]}},
                {"type": "Image"},
                {"type": "Button", "fields": {"on_click": [{"target": "probe", "method": "Clicked"}]}}]}]}]})"));
    step();
    auto* probe = world->find_object_of_type<UiProbe>();
    ASSERT_NE(probe, nullptr);
    input().touch_down(2, Vec2(200, 500));
    step();
    input().touch_up(2);
    step();
    // Fatal on purpose, because the next lines index the first entry.
    ASSERT_EQ(probe->downs.size(), 1u);
    EXPECT_EQ(probe->downs[0].pointer_id, 2);
    EXPECT_EQ(probe->downs[0].position, Vec2(200, 500));
    tap(Vec2(940, 360));
    EXPECT_EQ(probe->clicks, 1);
    // The tap on the button must not reach the stick's trigger as well.
    EXPECT_EQ(probe->downs.size(), 1u);
}

TEST_F(UiTest, SceneRejectsUnknownTriggerEvents) {
    // One unknown event name makes the whole load fail instead of being skipped, and the log has
    // to contain that name so the faulty entry can be found in the scene.
    EXPECT_FALSE(load(R"({"objects": [
        {"id": "canvas", "name": "Canvas", "components": [{"type": "Canvas"},
            {"type": "EventTrigger", "fields": {"triggers": [{"event": "pointer_wiggle", "callback": []}]}}]}]})"));
    EXPECT_TRUE(engine::log::contains("pointer_wiggle"));
}

}  // namespace
