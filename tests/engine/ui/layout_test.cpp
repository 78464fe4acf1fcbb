/*
 * Checks how canvases and rectangles turn anchors, pivots, sizes and transforms into screen
 * pixels, and back again. The tests build a small hierarchy through the UiTest fixture, change one
 * input and compare the result with numbers worked out by hand, mostly from a table of cases.
 * Screen space has its origin at the bottom left with y pointing up, and the hand-worked numbers
 * assume a 1280 x 720 screen unless a test sets another size. Several tests read a result straight
 * after a change with no frame in between, while those that write a Transform or an anchored
 * position run step() first to let the two sides agree.
 */
#include "ui_fixture.h"

#include <gtest/gtest.h>

namespace {

using engine::Rect;
using engine::Vec2;
using engine::Vec3;
using uitest::UiTest;

// Non-fatal checks, so one wrong rectangle reports all four numbers and the table loop goes on.
// The label is what tells the failing row apart.
void expect_rect(const Rect& got, const Rect& want, const std::string& label) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << label;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << label;
    EXPECT_NEAR(got.width, want.width, 1e-3f) << label;
    EXPECT_NEAR(got.height, want.height, 1e-3f) << label;
}

struct ScaleCase {
    int width, height;
    float match;
    float scale;
    // Half the width plus 100 times the scale: 2560 / 2 + 100 * 1.41421356 = 1421.421356.
    float child_x;  // screen x of a child anchored at the centre, 100 canvas units right of it
};

TEST_F(UiTest, CanvasScalesWithTheScreen) {
    // Against a 1280 x 720 reference, match 0 takes the width ratio and match 1 the height ratio.
    // Values between blend them as powers, not as an average: 2560 x 720 at 0.5 gives 2^0.5 *
    // 1^0.5 = 1.414, where an average would give 1.5.
    const ScaleCase cases[] = {
        {1280, 720, 0.0f, 1.0f, 740.0f},
        {1280, 720, 1.0f, 1.0f, 740.0f},
        {1920, 1080, 0.0f, 1.5f, 1110.0f},
        {1920, 1080, 0.5f, 1.5f, 1110.0f},
        {2560, 720, 0.0f, 2.0f, 1480.0f},
        {2560, 720, 1.0f, 1.0f, 1380.0f},
        {2560, 720, 0.5f, 1.41421356f, 1421.421356f},
        {640, 720, 0.0f, 0.5f, 370.0f},
        {640, 720, 0.5f, 0.70710678f, 390.710678f},
    };
    auto& canvas = make_canvas();
    auto& child = make_rect("child", canvas.object(), Vec2(100, 0), Vec2(10, 10));
    // One canvas serves all rows and no frame runs between them, so the scale, the canvas size and
    // the child's position must be worked out from the current screen and match value when asked
    // for.
    for (const auto& c : cases) {
        std::string label = std::to_string(c.width) + "x" + std::to_string(c.height) + " match " + std::to_string(c.match);
        input().set_screen_size(c.width, c.height);
        canvas.match_width_or_height = c.match;
        EXPECT_NEAR(canvas.scale_factor(), c.scale, 1e-4f) << label;
        Vec2 size = canvas.object().get_component<engine::RectTransform>()->size();
        // The canvas measures itself in its own units, so its size times the scale is the screen
        // again: 1920 / 1.5 = 1280.
        EXPECT_NEAR(size.x, c.width / c.scale, 1e-2f) << label;
        EXPECT_NEAR(size.y, c.height / c.scale, 1e-2f) << label;
        Vec2 centre = child.screen_center();
        EXPECT_NEAR(centre.x, c.child_x, 1e-3f) << label;
        EXPECT_NEAR(centre.y, c.height / 2.0f, 1e-3f) << label;
        EXPECT_NEAR(child.screen_rect().width, 10.0f * c.scale, 1e-3f) << label;
    }
}

TEST_F(UiTest, ConstantPixelSizeCanvasIgnoresTheScreen) {
    auto& canvas = make_canvas();
    canvas.scale_mode = "constant_pixel_size";
    canvas.scale_factor_constant = 2.0f;
    input().set_screen_size(1920, 1080);
    EXPECT_FLOAT_EQ(canvas.scale_factor(), 2.0f);
    // Anchors and pivot at zero pin the child to the screen's corner, so only its size shows the
    // factor: 50 units * 2 = 100 pixels.
    auto& child = make_rect("child", canvas.object(), Vec2(0), Vec2(50, 50), Vec2(0), Vec2(0), Vec2(0));
    expect_rect(child.screen_rect(), Rect{0, 0, 100, 100}, "bottom-left child");
}

struct RectCase {
    const char* name;
    Vec2 anchor_min, anchor_max, pivot, position, size_delta;
    Rect screen;  // in pixels
    // Measured from the pivot, so the corner is minus pivot times size: the top bar with pivot
    // (0.5, 1) and size 400 x 30 starts at (-200, -30).
    Rect local;
};

TEST_F(UiTest, RectsFollowAnchorsAndPivots) {
    // Parent: 400 x 200 in the middle of a 1280 x 720 screen, so from (440, 260) to (840, 460).
    const RectCase cases[] = {
        {"centred point", {0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 50}, {590, 335, 100, 50}, {-50, -25, 100, 50}},
        {"bottom-left point", {0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {450, 280, 100, 50}, {0, 0, 100, 50}},
        {"top-right pivot", {1, 1}, {1, 1}, {1, 1}, {0, 0}, {50, 50}, {790, 410, 50, 50}, {-50, -50, 50, 50}},
        {"full stretch with margins", {0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-20, -10}, {450, 265, 380, 190}, {-190, -95, 380, 190}},
        {"top bar", {0, 1}, {1, 1}, {0.5f, 1}, {0, -5}, {0, 30}, {440, 425, 400, 30}, {-200, -30, 400, 30}},
        {"middle half, pivot low", {0.25f, 0}, {0.75f, 1}, {0, 0}, {5, 0}, {0, 0}, {545, 260, 200, 200}, {0, 0, 200, 200}},
    };
    auto& canvas = make_canvas();
    auto& parent = make_rect("parent", canvas.object(), Vec2(0), Vec2(400, 200));
    for (const auto& c : cases) {
        auto& rt = make_rect(c.name, parent.object(), c.position, c.size_delta, c.anchor_min, c.anchor_max, c.pivot);
        expect_rect(rt.screen_rect(), c.screen, c.name);
        expect_rect(rt.rect(), c.local, c.name);
        // The Transform carries the pivot's pixel position.
        Vec3 p = rt.transform().position();
        EXPECT_NEAR(p.x, c.screen.x + c.pivot.x * c.screen.width, 1e-3f) << c.name;
        EXPECT_NEAR(p.y, c.screen.y + c.pivot.y * c.screen.height, 1e-3f) << c.name;
    }
    // A stretched child follows its parent's new size.
    auto& bar = *parent.transform().find("top bar")->object().get_component<engine::RectTransform>();
    // The parent grows around its centre at x = 640, so its left edge goes from 440 to 340. The
    // bar's anchors span the full width, which gives it 600 while its height stays 30.
    parent.set_size(Vec2(600, 200));
    expect_rect(bar.screen_rect(), Rect{340, 425, 600, 30}, "top bar after resize");
}

struct LocalCase {
    const char* name;
    float rotation_z;
    float scale;
    Vec2 screen;
    Vec2 local;
    bool inside;
};

TEST_F(UiTest, ScreenPointsConvertToLocalPoints) {
    // Pivot at the bottom-left corner, placed on the screen's centre (640, 360), 200 x 100.
    const LocalCase cases[] = {
        {"plain", 0, 1, {700, 400}, {60, 40}, true},
        {"plain, outside", 0, 1, {630, 400}, {-10, 40}, false},
        {"scaled twice", 0, 2, {700, 400}, {30, 20}, true},
        {"scaled twice, far corner", 0, 2, {1030, 550}, {195, 95}, true},
        {"turned a quarter left", 90, 1, {630, 420}, {60, 10}, true},
        {"turned a quarter left, outside", 90, 1, {650, 420}, {60, -10}, false},
    };
    auto& canvas = make_canvas();
    for (const auto& c : cases) {
        auto& rt = make_rect(c.name, canvas.object(), Vec2(0), Vec2(200, 100), Vec2(0.5f), Vec2(0.5f), Vec2(0));
        rt.transform().set_local_euler_angles(Vec3(0, 0, c.rotation_z));
        rt.transform().set_local_scale(Vec3(c.scale, c.scale, 1));
        Vec2 local;
        // A point outside the rectangle still converts; the return value only says whether a local
        // point exists. Whether it lies inside is the separate check below.
        ASSERT_TRUE(rt.screen_to_local(c.screen, local)) << c.name;
        EXPECT_NEAR(local.x, c.local.x, 1e-3f) << c.name;
        EXPECT_NEAR(local.y, c.local.y, 1e-3f) << c.name;
        EXPECT_EQ(rt.contains_screen_point(c.screen), c.inside) << c.name;
        Vec2 back = rt.local_to_screen(local);
        EXPECT_NEAR(back.x, c.screen.x, 1e-3f) << c.name;
        EXPECT_NEAR(back.y, c.screen.y, 1e-3f) << c.name;
    }
    // A flattened rectangle has no local point.
    auto& flat = make_rect("flat", canvas.object(), Vec2(0), Vec2(200, 100));
    // Zero scale on x puts all local x values on one screen column, so the mapping cannot be
    // inverted, even for a point right at the pivot.
    flat.transform().set_local_scale(Vec3(0, 1, 1));
    Vec2 local;
    EXPECT_FALSE(flat.screen_to_local(Vec2(640, 360), local));
    EXPECT_FALSE(flat.contains_screen_point(Vec2(640, 360)));
}

TEST_F(UiTest, ScreenToLocalUnderAScaledCanvas) {
    input().set_screen_size(1920, 1080);
    auto& canvas = make_canvas();
    auto& rt = make_rect("r", canvas.object(), Vec2(0), Vec2(100, 100), Vec2(0.5f), Vec2(0.5f), Vec2(0));
    Vec2 local;
    // The canvas scale is 1.5 and the pivot sits at (960, 540), so 30 pixels away on each axis is
    // 30 / 1.5 = 20 local units.
    ASSERT_TRUE(rt.screen_to_local(Vec2(990, 570), local));
    EXPECT_NEAR(local.x, 20.0f, 1e-3f);
    EXPECT_NEAR(local.y, 20.0f, 1e-3f);
}

TEST_F(UiTest, MovingTheTransformMovesTheRect) {
    auto& canvas = make_canvas();
    auto& rt = make_rect("r", canvas.object(), Vec2(0), Vec2(100, 100));
    // Through the Transform, in pixels: the anchored position follows.
    rt.transform().set_position(Vec3(100, 200, 0));
    step();
    EXPECT_NEAR(rt.anchored_position.x, 100 - 640, 1e-3f);
    EXPECT_NEAR(rt.anchored_position.y, 200 - 360, 1e-3f);
    expect_rect(rt.screen_rect(), Rect{50, 150, 100, 100}, "moved by transform");
    // Through the anchored position: the Transform follows.
    rt.anchored_position = Vec2(0, 0);
    step();
    EXPECT_NEAR(rt.transform().position().x, 640, 1e-3f);
    EXPECT_NEAR(rt.transform().position().y, 360, 1e-3f);
}

TEST_F(UiTest, OverlayCanvasIgnoresItsThreeDParent) {
    auto& holder = world->create_object("player");
    holder.transform().set_position(Vec3(5, 2, 9));
    holder.transform().set_local_scale(Vec3(3, 3, 3));
    holder.transform().set_local_euler_angles(Vec3(0, 45, 0));
    // The canvas object is made by hand here because it has to hang below the holder. The expected
    // rectangle is the one a root canvas would give: 100 x 100 around (640, 360), with nothing of
    // the holder's offset, scale or turn in it.
    auto& co = world->create_object("Canvas", &holder.transform());
    co.add_component<engine::Canvas>();
    auto& rt = make_rect("r", co, Vec2(0), Vec2(100, 100));
    step();
    expect_rect(rt.screen_rect(), Rect{590, 310, 100, 100}, "under a moved, scaled, turned parent");
}

}  // namespace
