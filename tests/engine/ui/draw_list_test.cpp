// The UI's draw list is kept between frames: it must still show every change made to it.
#include "engine/render/render_system.h"
#include "ui_fixture.h"

#include <gtest/gtest.h>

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

}  // namespace
