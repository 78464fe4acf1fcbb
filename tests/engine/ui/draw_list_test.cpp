// The UI's draw list is kept between frames: it must still show every change made to it.
#include "engine/render/render_system.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <optional>
#include <cmath>
#include <string>

using namespace engine;

namespace {

class DrawListTest : public test::WorldTest {
protected:
    Image& image(Transform& parent, const char* name, Vec2 at, Vec2 size) {
        Object& o = world->create_object(name, &parent);
        auto& rt = o.add_component<RectTransform>();
        rt.anchored_position = at;
        rt.size_delta = size;
        return o.add_component<Image>();
    }
    const std::vector<UISystem::DrawItem>& drawn() { return world->system<RenderSystem>().last_frame().ui; }
    // The corners as the rectangle itself reports them now.
    static void expect_corners(const UISystem::DrawItem& item) {
        auto want = item.graphic->rect_transform().world_corners();
        for (int i = 0; i < 4; ++i) {
            EXPECT_NEAR(item.corners[i].x, want[i].x, 1e-3f) << item.graphic->name() << " corner " << i;
            EXPECT_NEAR(item.corners[i].y, want[i].y, 1e-3f) << item.graphic->name() << " corner " << i;
        }
    }
};

TEST_F(DrawListTest, FieldWritesMovesFadesAndSwitchesShowInTheNextFrame) {
    Object& c = world->create_object("Canvas");
    c.add_component<Canvas>();
    Image& a = image(c.transform(), "A", {-100, 0}, {50, 50});
    Image& b = image(a.transform(), "B", {10, 10}, {20, 20});
    step(2);
    ASSERT_EQ(drawn().size(), 2u);
    for (const auto& item : drawn()) expect_corners(item);

    // A public field written between frames, with nothing else touched: A and its child move.
    a.rect_transform().anchored_position = Vec2(200, 50);
    step();
    ASSERT_EQ(drawn().size(), 2u);
    for (const auto& item : drawn()) expect_corners(item);
    EXPECT_NEAR(drawn()[0].corners[0].x, 640.0f + 200.0f - 25.0f, 1e-3f);

    // The Transform moved and scaled directly.
    b.transform().set_local_scale(Vec3(2.0f, 2.0f, 1.0f));
    step();
    expect_corners(drawn()[1]);

    // Alpha and raycast target, and a group above.
    b.color.w = 0.5f;
    b.raycast_target = false;
    auto& group = a.object().add_component<CanvasGroup>();
    group.alpha = 0.5f;
    step();
    EXPECT_FLOAT_EQ(drawn()[1].alpha, 0.25f);
    EXPECT_FALSE(drawn()[1].raycastable);
    EXPECT_FLOAT_EQ(drawn()[0].alpha, 0.5f);
    group.alpha = 1.0f;
    step();
    EXPECT_FLOAT_EQ(drawn()[1].alpha, 0.5f);

    // Switched off, and destroyed.
    b.object().set_active(false);
    step();
    ASSERT_EQ(drawn().size(), 1u);
    EXPECT_EQ(drawn()[0].graphic, &a);
    b.object().set_active(true);
    step();
    EXPECT_EQ(drawn().size(), 2u);
    destroy(a.object());
    step();
    EXPECT_TRUE(drawn().empty());
}

TEST_F(DrawListTest, APointerHitsWhereTheRectangleIsAfterAFieldWrite) {
    Object& c = world->create_object("Canvas");
    c.add_component<Canvas>();
    Image& a = image(c.transform(), "A", {0, 0}, {100, 100});
    step(2);
    auto& ui = world->system<UISystem>();
    EXPECT_EQ(ui.raycast(Vec2(640, 360)), &a.object());
    a.rect_transform().anchored_position = Vec2(300, 0);
    EXPECT_EQ(ui.raycast(Vec2(640, 360)), nullptr) << "the query lays the rectangle out itself";
    EXPECT_EQ(ui.raycast(Vec2(940, 360)), &a.object());
}

// A canvas left still for a few frames, then one thing changed from outside the UI: the next
// frame's kept list must be what a walk from scratch (draw_list()) finds, and differ from before.
struct StillCanvas {
    World* world;
    Canvas* canvas;
    Image* panel;      // A, point anchors
    Image* inner;      // B, stretched over A
    Image* faded;      // C, under two groups
    CanvasGroup* outer_group;
    CanvasGroup* group;
    Slider* slider;    // its fill stretched to the value
    Text* label;
    RectTransform* hidden;  // on a switched-off object
    Canvas* other;          // a second canvas, drawn after the first
    Image* other_image;
    Object* walker;         // outside the UI; moves every frame when busy
    Object* prop;           // outside the UI, never moves
};

struct StillCase {
    const char* name;
    std::function<void(StillCanvas&)> change;
    // What shows instead of the draw list, for a change that draws nothing new.
    std::function<void(StillCanvas&)> check = nullptr;
};

StillCanvas build_still(World& w) {
    StillCanvas s{};
    s.world = &w;
    auto rect = [&](Object& parent, const char* name, Vec2 at, Vec2 size, Vec2 amin = Vec2(0.5f), Vec2 amax = Vec2(0.5f)) -> Object& {
        Object& o = w.create_object(name, &parent.transform());
        auto& rt = o.add_component<RectTransform>();
        rt.anchor_min = amin;
        rt.anchor_max = amax;
        rt.anchored_position = at;
        rt.size_delta = size;
        return o;
    };
    Object& c = w.create_object("Canvas");
    s.canvas = &c.add_component<Canvas>();
    s.outer_group = &c.add_component<CanvasGroup>();
    s.outer_group->alpha = 0.5f;
    Object& a = rect(c, "A", {-200, 100}, {200, 100});
    s.panel = &a.add_component<Image>();
    Object& b = rect(a, "B", {0, 0}, {-20, -20}, Vec2(0.0f), Vec2(1.0f));
    s.inner = &b.add_component<Image>();
    Object& g = rect(c, "G", {200, 100}, {100, 100});
    s.group = &g.add_component<CanvasGroup>();
    s.group->alpha = 0.5f;
    Object& f = rect(g, "C", {0, 0}, {50, 50});
    s.faded = &f.add_component<Image>();
    Object& sl = rect(c, "Slider", {0, -150}, {300, 20});
    s.slider = &sl.add_component<Slider>();
    Object& fill = rect(sl, "Fill", {0, 0}, {0, 0}, Vec2(0.0f), Vec2(1.0f));
    fill.add_component<Image>();
    s.slider->fill_rect = Ref<RectTransform>(fill.get_component<RectTransform>());
    s.slider->set_value(0.25f);
    Object& l = rect(c, "Label", {0, -250}, {300, 40});
    s.label = &l.add_component<Text>();
    s.label->text = "STILL";
    Object& h = rect(c, "Hidden", {0, 0}, {40, 40});
    s.hidden = h.get_component<RectTransform>();
    h.set_active(false);
    Object& other = w.create_object("Other");
    s.other = &other.add_component<Canvas>();
    s.other->sort_order = 0;
    Object& oi = w.create_object("OtherImage", &other.transform());
    oi.add_component<RectTransform>().size_delta = Vec2(10, 10);
    s.other_image = &oi.add_component<Image>();
    s.walker = &w.create_object("Walker");
    s.prop = &w.create_object("Prop");
    return s;
}

TEST(SettledCanvas, AChangeFromOutsideShowsInTheNextFrame) {
    log::set_console(false);
    const StillCase cases[] = {
        {"anchored_position", [](StillCanvas& s) { s.panel->rect_transform().anchored_position = Vec2(-150, 120); }},
        {"anchor_min of a stretched child", [](StillCanvas& s) { s.inner->rect_transform().anchor_min = Vec2(0.5f, 0.0f); }},
        {"pivot", [](StillCanvas& s) { s.panel->rect_transform().pivot = Vec2(0.0f, 1.0f); }},
        {"size_delta, the stretched child following",
         [](StillCanvas& s) { s.panel->rect_transform().size_delta = Vec2(300, 140); }},
        // The query refreshes the rectangle itself and moves no transform (the pivot is its centre).
        {"size_delta, then a query before the frame",
         [](StillCanvas& s) {
             s.panel->rect_transform().size_delta = Vec2(300, 140);
             (void)s.panel->rect_transform().rect();
         }},
        {"set_size", [](StillCanvas& s) { s.panel->rect_transform().set_size(Vec2(80, 60)); }},
        {"transform moved", [](StillCanvas& s) { s.faded->transform().set_local_position(Vec3(700, 300, 0)); }},
        {"transform scaled", [](StillCanvas& s) { s.panel->transform().set_local_scale(Vec3(2, 1, 1)); }},
        {"re-parented", [](StillCanvas& s) { s.faded->transform().set_parent(&s.panel->transform(), false); }},
        {"object switched off", [](StillCanvas& s) { s.inner->object().set_active(false); }},
        {"graphic disabled", [](StillCanvas& s) { s.faded->set_enabled(false); }},
        {"colour alpha", [](StillCanvas& s) { s.faded->color.w = 0.2f; }},
        {"fade finished", [](StillCanvas& s) { s.faded->cross_fade_alpha(0.0f, 0.01f, true); }},
        {"raycast target", [](StillCanvas& s) { s.panel->raycast_target = false; }},
        {"group alpha", [](StillCanvas& s) { s.group->alpha = 0.9f; }},
        {"group blocks raycasts", [](StillCanvas& s) { s.group->blocks_raycasts = false; }},
        {"group ignores the groups above", [](StillCanvas& s) { s.group->ignore_parent_groups = true; }},
        {"group above the node", [](StillCanvas& s) { s.outer_group->alpha = 1.0f; }},
        {"slider value written as a field", [](StillCanvas& s) { s.slider->value = 0.75f; }},
        {"screen size", [](StillCanvas& s) { s.world->system<InputSystem>().set_screen_size(1920, 1080); }},
        {"canvas scale mode",
         [](StillCanvas& s) {
             s.canvas->scale_mode = "constant_pixel_size";
             s.canvas->scale_factor_constant = 0.5f;
         }},
        {"canvas reference resolution", [](StillCanvas& s) { s.canvas->reference_resolution = Vec2(640, 360); }},
        // The layout keeps the place of a transform moved directly, drawn or not.
        {"hidden object's transform moved",
         [](StillCanvas& s) { s.hidden->transform().set_local_position(Vec3(50, 60, 0)); },
         [](StillCanvas& s) { EXPECT_EQ(s.hidden->anchored_position, Vec2(50, 60)); }},
        // Texts are read when drawn; the replay finds them on screen.
        {"text", [](StillCanvas& s) { s.label->text = "MOVED ON"; },
         [](StillCanvas& s) {
             auto at = s.world->system<UISystem>().find_visible_text("MOVED ON");
             ASSERT_TRUE(at.has_value());
             EXPECT_NEAR(at->x, 640.0f, 1e-3f);
             EXPECT_NEAR(at->y, 110.0f, 1e-3f);
         }},
        {"new graphic", [](StillCanvas& s) { s.panel->object().add_component<Text>().text = "NEW"; }},
        {"canvas sort order under a second canvas",
         [](StillCanvas& s) { s.canvas->sort_order = 1; }},
        // The screen first, so that the match counts (and the canvas settles again), then the match.
        {"canvas match between width and height",
         [](StillCanvas& s) {
             s.world->system<InputSystem>().set_screen_size(1280, 1024);
             s.world->step(1.0f / 60.0f);
             s.canvas->match_width_or_height = 1.0f;
         }},
        // The canvas lays its own rectangle out: a write to it is undone, and nothing moves.
        {"canvas rectangle's pivot written", [](StillCanvas& s) { s.canvas->get_component<RectTransform>()->pivot = Vec2(0.0f); },
         [](StillCanvas& s) { EXPECT_EQ(s.canvas->get_component<RectTransform>()->pivot, Vec2(0.5f)); }},
        // Hung under an object that moves: the canvas keeps to the screen.
        {"canvas hung under the walker", [](StillCanvas& s) { s.canvas->transform().set_parent(&s.walker->transform(), false); },
         [](StillCanvas& s) {
             EXPECT_NEAR(s.canvas->transform().position().x, 640.0f, 1e-3f);
             EXPECT_NEAR(s.canvas->transform().position().y, 360.0f, 1e-3f);
         }},
        {"transform moved and moved back",
         [](StillCanvas& s) {
             Transform& t = s.inner->transform();
             const Vec3 at = t.local_position();
             t.set_local_position(at + Vec3(5, 0, 0));
             t.set_local_position(at);
         },
         [](StillCanvas&) {}},
        // The second canvas changes while the first stays, and the other way round.
        {"the other canvas's image moved", [](StillCanvas& s) { s.other_image->rect_transform().anchored_position = Vec2(30, 40); }},
        {"the other canvas's image faded", [](StillCanvas& s) { s.other_image->color.w = 0.25f; }},
        {"the other canvas's image switched off", [](StillCanvas& s) { s.other_image->object().set_active(false); }},
        {"a graphic added to the other canvas", [](StillCanvas& s) { s.other->object().add_component<Image>(); }},
        {"the other canvas's group alpha", [](StillCanvas& s) { s.other->object().add_component<CanvasGroup>().alpha = 0.5f; }},
        // A slider drives a rectangle on another canvas.
        {"slider driving the other canvas",
         [](StillCanvas& s) {
             s.slider->fill_rect = Ref<RectTransform>(&s.other_image->rect_transform());
             s.slider->value = 0.75f;
         }},
        // The structure changes outside the UI, with a field written on a canvas in the same frame.
        {"object outside switched off, a field written",
         [](StillCanvas& s) {
             s.prop->set_active(false);
             s.panel->rect_transform().anchored_position = Vec2(-150, 120);
         }},
        {"object outside destroyed, an alpha written",
         [](StillCanvas& s) {
             s.world->destroy(*s.prop);
             s.faded->color.w = 0.2f;
         }},
        {"object outside added, the other image moved",
         [](StillCanvas& s) {
             s.world->create_object("Newcomer", &s.prop->transform());
             s.other_image->transform().set_local_scale(Vec3(3, 3, 1));
         }},
    };
    // Busy: something outside the UI moves every frame, as in a level.
    for (int run = 0; run < 2 * static_cast<int>(std::size(cases)); ++run) {
        const bool busy = run % 2 != 0;
        const StillCase& c = cases[run / 2];
        SCOPED_TRACE(std::string(c.name) + (busy ? ", busy" : ", quiet"));
        World w;
        StillCanvas s = build_still(w);
        auto frame = [&] {
            if (busy) s.walker->transform().translate(Vec3(0.1f, 0.0f, 0.0f));
            w.step(1.0f / 60.0f);
        };
        for (int i = 0; i < 4; ++i) frame();
        const auto before = w.system<RenderSystem>().last_frame().ui;
        c.change(s);
        for (int i = 0; i < 2; ++i) {
            frame();
            const auto kept = w.system<RenderSystem>().last_frame().ui;
            const auto want = w.system<UISystem>().draw_list();
            ASSERT_EQ(kept.size(), want.size()) << "frame " << i;
            bool same_as_before = kept.size() == before.size();
            for (std::size_t k = 0; k < want.size(); ++k) {
                EXPECT_EQ(kept[k].graphic, want[k].graphic) << "item " << k;
                EXPECT_EQ(kept[k].canvas, want[k].canvas) << "item " << k;
                EXPECT_FLOAT_EQ(kept[k].alpha, want[k].alpha) << "item " << k;
                EXPECT_EQ(kept[k].raycastable, want[k].raycastable) << "item " << k;
                for (int j = 0; j < 4; ++j) {
                    EXPECT_NEAR(kept[k].corners[j].x, want[k].corners[j].x, 1e-3f) << "item " << k << " corner " << j;
                    EXPECT_NEAR(kept[k].corners[j].y, want[k].corners[j].y, 1e-3f) << "item " << k << " corner " << j;
                }
                if (same_as_before) {
                    const auto& b = before[k];
                    same_as_before = b.graphic == kept[k].graphic && b.canvas == kept[k].canvas &&
                                     b.alpha == kept[k].alpha && b.raycastable == kept[k].raycastable &&
                                     b.corners == kept[k].corners;
                }
            }
            if (c.check) {
                c.check(s);
            } else if (i == 0) {
                EXPECT_FALSE(same_as_before) << "the change does not show";
            }
        }
    }
}

// The replay's text finder reads the kept walk of the canvases: asked straight after a change,
// before any frame, it must find what a walk from scratch finds.
TEST(SettledCanvas, TheTextFinderSeesAChangeBeforeTheNextFrame) {
    log::set_console(false);
    // The front-most visible text showing `want`, from a fresh walk.
    auto reference = [](World& w, const std::string& want) -> std::optional<Vec2> {
        const auto items = w.system<UISystem>().draw_list();
        for (auto it = items.rbegin(); it != items.rend(); ++it) {
            auto* text = dynamic_cast<Text*>(it->graphic);
            if (!text || text->text != want || text->effective_alpha() <= 0.0f) continue;
            Rect r = text->rect_transform().rect();
            if (r.width <= 0.0f || r.height <= 0.0f) continue;
            Vec2 centre = text->rect_transform().screen_center();
            if (!it->canvas->pixel_rect().contains(centre)) continue;
            return centre;
        }
        return std::nullopt;
    };
    auto text_on = [](World& w, Transform& parent, const char* shown, Vec2 at) -> Text& {
        Object& o = w.create_object("T", &parent);
        auto& rt = o.add_component<RectTransform>();
        rt.anchored_position = at;
        rt.size_delta = Vec2(100, 30);
        auto& t = o.add_component<Text>();
        t.text = shown;
        return t;
    };
    const StillCase cases[] = {
        {"switched off", [](StillCanvas& s) { s.label->object().set_active(false); }},
        {"parent switched off", [](StillCanvas& s) { s.canvas->object().set_active(false); }},
        {"text disabled", [](StillCanvas& s) { s.label->set_enabled(false); }},
        {"destroyed", [](StillCanvas& s) { s.world->destroy(s.label->object()); }},
        {"text changed", [](StillCanvas& s) { s.label->text = "NEW"; }},
        {"colour alpha to nothing", [](StillCanvas& s) { s.label->color.w = 0.0f; }},
        {"the text replaced by an image",
         [](StillCanvas& s) {
             Object& o = s.label->object();
             s.world->destroy(*s.label);
             o.add_component<Image>();
         }},
        {"a text added where only an image was",
         [](StillCanvas& s) { s.panel->object().add_component<Text>().text = "NEW"; }},
        {"faded out by a group", [](StillCanvas& s) { s.outer_group->alpha = 0.0f; }},
        {"moved off the screen", [](StillCanvas& s) { s.label->rect_transform().anchored_position = Vec2(5000, 0); }},
        {"a new text", [&](StillCanvas& s) { text_on(*s.world, s.panel->transform(), "NEW", Vec2(0, 0)); }},
        {"the same text again on the canvas in front",
         [&](StillCanvas& s) { text_on(*s.world, s.other->transform(), "STILL", Vec2(100, 200)); }},
        {"moved to the canvas in front",
         [](StillCanvas& s) {
             s.label->transform().set_parent(&s.other->transform(), false);
             s.label->rect_transform().anchored_position = Vec2(0, 0);
         }},
        {"under a nested canvas switched off",
         [&](StillCanvas& s) {
             Object& nest = s.world->create_object("Nest", &s.canvas->transform());
             nest.add_component<RectTransform>();
             auto& inner = nest.add_component<Canvas>();
             s.label->transform().set_parent(&nest.transform(), false);
             inner.set_enabled(false);
         }},
        {"a switched-off object switched on with a text",
         [&](StillCanvas& s) {
             text_on(*s.world, s.hidden->transform(), "NEW", Vec2(0, 0));
             s.hidden->object().set_active(true);
         }},
    };
    for (const StillCase& c : cases) {
        SCOPED_TRACE(c.name);
        World w;
        StillCanvas s = build_still(w);
        for (int i = 0; i < 4; ++i) w.step(1.0f / 60.0f);
        auto& ui = w.system<UISystem>();
        ASSERT_TRUE(ui.find_visible_text("STILL").has_value());
        c.change(s);
        int differs = 0;
        for (const char* want : {"STILL", "NEW"}) {
            auto found = ui.find_visible_text(want);
            auto expected = reference(w, want);
            EXPECT_EQ(found.has_value(), expected.has_value()) << want;
            if (found && expected) {
                EXPECT_NEAR(found->x, expected->x, 1e-3f) << want;
                EXPECT_NEAR(found->y, expected->y, 1e-3f) << want;
            }
            if (std::string(want) == "STILL" ? !found || std::fabs(found->y - 110.0f) > 1e-3f : found.has_value()) ++differs;
        }
        EXPECT_GT(differs, 0) << "the change does not show";
    }
}

// A mouse resting over a still canvas keeps its last hit while nothing changes: after a change
// from outside, what it is over must be what a walk from scratch (raycast()) finds.
TEST(SettledCanvas, ARestingPointerIsOverWhatAFreshWalkHits) {
    log::set_console(false);
    const Vec2 mouse(440, 460);  // the middle of A, under B
    const StillCase cases[] = {
        {"raycast target off", [](StillCanvas& s) { s.inner->raycast_target = false; }},
        {"moved away", [](StillCanvas& s) { s.inner->rect_transform().anchored_position = Vec2(400, 0); }},
        {"parent moved away", [](StillCanvas& s) { s.panel->rect_transform().anchored_position = Vec2(200, -200); }},
        {"switched off", [](StillCanvas& s) { s.inner->object().set_active(false); }},
        {"graphic disabled", [](StillCanvas& s) { s.inner->set_enabled(false); }},
        {"destroyed", [](StillCanvas& s) { s.world->destroy(s.inner->object()); }},
        {"scaled to nothing", [](StillCanvas& s) { s.inner->transform().set_local_scale(Vec3(0, 0, 1)); }},
        {"group lets pointers through", [](StillCanvas& s) { s.outer_group->blocks_raycasts = false; }},
        {"an image added in front",
         [](StillCanvas& s) {
             Object& o = s.world->create_object("Front", &s.other->transform());
             auto& rt = o.add_component<RectTransform>();
             rt.anchored_position = Vec2(-200, 100);
             rt.size_delta = Vec2(50, 50);
             o.add_component<Image>();
         }},
        {"the other canvas's image moved under it",
         [](StillCanvas& s) { s.other_image->rect_transform().anchored_position = Vec2(-200, 100); }},
        // The other canvas's image sent under it behind this canvas, settled, then brought in front
        // by the sort order alone.
        {"the other canvas brought in front",
         [](StillCanvas& s) {
             s.other_image->rect_transform().anchored_position = Vec2(-200, 100);
             s.other->sort_order = -1;
             s.world->step(1.0f / 60.0f);
             s.world->step(1.0f / 60.0f);
             s.other->sort_order = 1;
         }},
        {"screen size", [](StillCanvas& s) { s.world->system<InputSystem>().set_screen_size(640, 360); }},
        {"faded", [](StillCanvas& s) { s.inner->color.w = 0.0f; }, [](StillCanvas&) {}},
        {"moved and moved back",
         [](StillCanvas& s) {
             Transform& t = s.inner->transform();
             const Vec3 at = t.local_position();
             t.set_local_position(at + Vec3(500, 0, 0));
             t.set_local_position(at);
         },
         [](StillCanvas&) {}},
    };
    for (int run = 0; run < 2 * static_cast<int>(std::size(cases)); ++run) {
        const bool busy = run % 2 != 0;
        const StillCase& c = cases[run / 2];
        SCOPED_TRACE(std::string(c.name) + (busy ? ", busy" : ", quiet"));
        World w;
        StillCanvas s = build_still(w);
        auto& ui = w.system<UISystem>();
        auto frame = [&] {
            if (busy) s.walker->transform().translate(Vec3(0.1f, 0.0f, 0.0f));
            w.step(1.0f / 60.0f);
        };
        w.system<InputSystem>().mouse_move(mouse);
        for (int i = 0; i < 4; ++i) frame();
        Object* before = ui.pointer_target(-1);
        ASSERT_EQ(before, &s.inner->object());
        c.change(s);
        for (int i = 0; i < 2; ++i) {
            frame();
            Object* over = ui.pointer_target(-1);
            EXPECT_EQ(over, ui.raycast(mouse)) << "frame " << i;
            if (!c.check) {
                EXPECT_NE(over, before) << "the change does not show, frame " << i;
            }
        }
    }
}

// A button moved by a field write on a still canvas takes the next tap at its new place.
// A still canvas finds a write to any field of any of its rectangles, wherever it sits in the
// canvas's list and whether it is drawn or switched off: the frame after it, everything is where a
// canvas built with the value from the start has it.
TEST(SettledCanvas, AFieldWriteOnAnyRectangleIsLaidOutAsIfItWereThereFromTheStart) {
    log::set_console(false);
    struct Field {
        const char* name;
        void (*write)(RectTransform&);
    };
    const Field fields[] = {
        {"anchor_min", [](RectTransform& r) { r.anchor_min = Vec2(0.25f, 0.5f); }},
        {"anchor_max", [](RectTransform& r) { r.anchor_max = Vec2(0.75f, 0.5f); }},
        {"pivot", [](RectTransform& r) { r.pivot = Vec2(0.0f, 1.0f); }},
        {"anchored_position", [](RectTransform& r) { r.anchored_position += Vec2(7.0f, -3.0f); }},
        // The last of the five: on a switched-off panel only its corner child's place shows it.
        {"size_delta", [](RectTransform& r) { r.size_delta += Vec2(12.0f, 6.0f); }},
    };
    struct Panels {
        std::vector<RectTransform*> rects;  // each panel, then its corner child
    };
    // `count` panels in a row, each with an image and a child pinned to its top-right corner.
    auto build = [](World& w, int count, bool hidden) {
        Panels p;
        Object& c = w.create_object("Canvas");
        c.add_component<Canvas>();
        for (int i = 0; i < count; ++i) {
            Object& o = w.create_object("Panel" + std::to_string(i), &c.transform());
            auto& rt = o.add_component<RectTransform>();
            rt.anchored_position = Vec2(-500.0f + 110.0f * static_cast<float>(i), 40.0f);
            rt.size_delta = Vec2(100.0f, 60.0f);
            o.add_component<Image>();
            Object& corner = w.create_object("Corner" + std::to_string(i), &o.transform());
            auto& crt = corner.add_component<RectTransform>();
            crt.anchor_min = crt.anchor_max = Vec2(1.0f);
            crt.size_delta = Vec2(10.0f, 10.0f);
            corner.add_component<Image>();
            if (hidden) o.set_active(false);
            p.rects.push_back(&rt);
            p.rects.push_back(&crt);
        }
        return p;
    };
    for (int count : {1, 3, 4, 5, 8, 9})
        for (bool hidden : {false, true})
            for (std::size_t at = 0; at < 2 * static_cast<std::size_t>(count); ++at)
                for (const Field& f : fields) {
                    SCOPED_TRACE(std::string(f.name) + " of rectangle " + std::to_string(at) + " of " +
                                 std::to_string(2 * count) + (hidden ? ", switched off" : ", drawn"));
                    World settled, fresh;
                    Panels s = build(settled, count, hidden);
                    for (int i = 0; i < 3; ++i) settled.step(1.0f / 60.0f);
                    f.write(*s.rects[at]);
                    settled.step(1.0f / 60.0f);
                    Panels r = build(fresh, count, hidden);
                    f.write(*r.rects[at]);
                    for (int i = 0; i < 4; ++i) fresh.step(1.0f / 60.0f);
                    // Transforms read straight, as no query would lay them out first.
                    for (std::size_t i = 0; i < s.rects.size(); ++i)
                        EXPECT_EQ(s.rects[i]->transform().local_position(), r.rects[i]->transform().local_position())
                            << s.rects[i]->name();
                    const auto& kept = settled.system<RenderSystem>().last_frame().ui;
                    const auto& want = fresh.system<RenderSystem>().last_frame().ui;
                    ASSERT_EQ(kept.size(), want.size());
                    for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_EQ(kept[k].corners, want[k].corners) << "item " << k;
                }
}

TEST_F(DrawListTest, ATapFindsAButtonMovedOnAStillCanvas) {
    Object& c = world->create_object("Canvas");
    c.add_component<Canvas>();
    Image& a = image(c.transform(), "A", {0, 0}, {100, 100});
    int clicks = 0;
    a.object().add_component<Button>().on_click.add_listener([&](const Value&) { ++clicks; });
    step(3);
    a.rect_transform().anchored_position = Vec2(300, 0);
    auto& in = world->system<InputSystem>();
    in.touch_down(0, Vec2(640, 360));
    step();
    in.touch_up(0);
    step();
    EXPECT_EQ(clicks, 0) << "the old place";
    in.touch_down(0, Vec2(940, 360));
    step();
    in.touch_up(0);
    step();
    EXPECT_EQ(clicks, 1) << "the new place";
}

}  // namespace
