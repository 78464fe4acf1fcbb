// Projection between world, viewport and screen; rays; frustum visibility callbacks.
#include "engine/core/object.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "support/world_fixture.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

using namespace engine;

namespace {

struct Counts {
    int visible = 0, invisible = 0;
};

class CameraTest : public test::WorldTest {
protected:
    Counts& watch(Object& o);
    Counts counts_;

    Camera& make_camera(Vec3 pos = Vec3(0.0f), Vec3 euler = Vec3(0.0f)) {
        auto& o = world->create_object("Main Camera");
        o.set_tag("MainCamera");
        o.transform().set_position(pos);
        o.transform().set_euler_angles(euler);
        return o.add_component<Camera>();
    }
};

struct ViewportCase {
    const char* what;
    Vec3 point;
    Vec3 camera_euler;
    float x, y, z;  // NaN: only the checks below
    int side;       // -1 x < 0, +1 x > 1, 0 inside
};

TEST_F(CameraTest, WorldToViewportPoint) {
    const float nan = std::nanf("");
    const float top = 10.0f * std::tan(30.0f * mathf::deg2rad);  // 60 degrees vertical field
    const ViewportCase cases[] = {
        {"ahead", {0, 0, 10}, {0, 0, 0}, 0.5f, 0.5f, 10.0f, 0},
        {"top edge", {0, top, 10}, {0, 0, 0}, 0.5f, 1.0f, 10.0f, 0},
        {"behind", {0, 0, -10}, {0, 0, 0}, nan, nan, -10.0f, 0},
        {"far right", {100, 0, 10}, {0, 0, 0}, nan, 0.5f, 10.0f, +1},
        {"far left", {-100, 0, 10}, {0, 0, 0}, nan, 0.5f, 10.0f, -1},
        {"ahead after a right turn", {10, 0, 0}, {0, 90, 0}, 0.5f, 0.5f, 10.0f, 0},
        {"below, looking down", {0, -5, 0}, {90, 0, 0}, 0.5f, 0.5f, 5.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        world.reset();
        world = std::make_unique<World>();
        Camera& cam = make_camera(Vec3(0.0f), c.camera_euler);
        Vec3 v = cam.world_to_viewport_point(c.point);
        if (!std::isnan(c.x)) {
            EXPECT_NEAR(v.x, c.x, 1e-4f);
        }
        if (!std::isnan(c.y)) {
            EXPECT_NEAR(v.y, c.y, 1e-4f);
        }
        EXPECT_NEAR(v.z, c.z, 1e-4f);
        if (c.side > 0) {
            EXPECT_GT(v.x, 1.0f);
        } else if (c.side < 0) {
            EXPECT_LT(v.x, 0.0f);
        }
    }
}

TEST_F(CameraTest, ScreenPointsFollowTheScreenAndTheViewportRect) {
    Camera& cam = make_camera();
    Vec3 s = cam.world_to_screen_point(Vec3(0, 0, 10));
    EXPECT_NEAR(s.x, 640.0f, 1e-2f);
    EXPECT_NEAR(s.y, 360.0f, 1e-2f);
    // The right half of the screen: the centre of view is the centre of that half.
    cam.viewport = Vec4(0.5f, 0.0f, 0.5f, 1.0f);
    s = cam.world_to_screen_point(Vec3(0, 0, 10));
    EXPECT_NEAR(s.x, 960.0f, 1e-2f);
    Vec3 v = cam.screen_to_viewport_point(Vec3(640, 360, 0));
    EXPECT_NEAR(v.x, 0.0f, 1e-5f);
    EXPECT_NEAR(v.y, 0.5f, 1e-5f);
}

TEST_F(CameraTest, RayThroughTheCentreIsTheForwardAxis) {
    Camera& cam = make_camera(Vec3(1, 2, 3), Vec3(20, 45, 0));
    Ray r = cam.screen_point_to_ray(Vec3(640, 360, 0));
    Vec3 fwd = cam.transform().forward();
    EXPECT_NEAR(glm::dot(r.direction, fwd), 1.0f, 1e-5f);
    // It starts on the near plane.
    EXPECT_NEAR(glm::dot(r.origin - cam.transform().position(), fwd), cam.near_clip, 1e-4f);
    // A ray through a corner leans out by half the field of view vertically.
    Ray up = cam.viewport_point_to_ray(Vec3(0.5f, 1.0f, 0));
    EXPECT_NEAR(vec::angle(up.direction, fwd), 30.0f, 1e-2f);
}

TEST_F(CameraTest, ViewportToWorldInvertsWorldToViewport) {
    Camera& cam = make_camera(Vec3(0, 1, 0), Vec3(10, -30, 0));
    for (Vec3 p : {Vec3(2, 0, 8), Vec3(-3, 4, 20), Vec3(0.5f, 1, 2)}) {
        Vec3 back = cam.viewport_to_world_point(cam.world_to_viewport_point(p));
        EXPECT_NEAR(vec::distance(back, p), 0.0f, 1e-3f);
    }
}

TEST_F(CameraTest, MainIsTheEnabledTaggedCamera) {
    auto& other = world->create_object("Other").add_component<Camera>();
    EXPECT_EQ(Camera::main(), nullptr);
    Camera& cam = make_camera();
    EXPECT_EQ(Camera::main(), &cam);
    cam.set_enabled(false);
    EXPECT_EQ(Camera::main(), nullptr);
    EXPECT_EQ(Camera::all(), std::vector<Camera*>{&other});
}

// Counts into the test's storage, which outlives the object.
struct Watcher : Behaviour {
    Counts* counts = nullptr;
    void on_became_visible() override { ++counts->visible; }
    void on_became_invisible() override { ++counts->invisible; }
};

Counts& CameraTest::watch(Object& o) {
    o.add_component<Watcher>().counts = &counts_;
    return counts_;
}

TEST_F(CameraTest, VisibilityCallbacksAsTheCameraTurnsAwayAndBack) {
    Camera& cam = make_camera();
    auto& box = world->create_object("Box");
    box.transform().set_position(Vec3(0, 0, 10));
    box.add_component<MeshRenderer>().mesh = Mesh::primitive("box");
    Counts& w = watch(box);
    step();
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(w.invisible, 0);
    EXPECT_TRUE(box.get_component<MeshRenderer>()->is_visible());

    cam.transform().set_euler_angles(Vec3(0, 180, 0));
    step(3);
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(w.invisible, 1);

    cam.transform().set_euler_angles(Vec3(0, 0, 0));
    step(3);
    EXPECT_EQ(w.visible, 2);
    EXPECT_EQ(w.invisible, 1);
}

TEST_F(CameraTest, VisibilityCountsEveryCameraAndEndsWithTheRenderer) {
    Camera& front = make_camera();
    auto& back_cam = world->create_object("Back");
    back_cam.transform().set_euler_angles(Vec3(0, 180, 0));
    back_cam.add_component<Camera>();
    auto& box = world->create_object("Box");
    box.transform().set_position(Vec3(0, 0, -10));
    auto& r = box.add_component<MeshRenderer>();
    r.mesh = Mesh::primitive("sphere");
    Counts& w = watch(box);
    step();
    EXPECT_EQ(w.visible, 1);  // only the back camera sees it
    front.set_enabled(false);
    step();
    EXPECT_EQ(w.invisible, 0);
    r.set_enabled(false);  // a renderer switched off leaves the view at the next render
    EXPECT_EQ(w.invisible, 0);
    step();
    EXPECT_EQ(w.invisible, 1);
    r.set_enabled(true);
    step();
    EXPECT_EQ(w.visible, 2);
    // Outside the far plane counts as out of view.
    back_cam.get_component<Camera>()->far_clip = 5.0f;
    step();
    EXPECT_EQ(w.invisible, 2);
    back_cam.get_component<Camera>()->far_clip = 100.0f;
    step();
    EXPECT_EQ(w.visible, 3);
    // Switched off and on within a frame: nothing to tell.
    r.set_enabled(false);
    r.set_enabled(true);
    step();
    EXPECT_EQ(w.invisible, 2);
    // A destroyed object hears nothing more.
    world->destroy(box);
    step();
    EXPECT_EQ(w.invisible, 2);
}

TEST_F(CameraTest, DeactivatedObjectsLeaveTheViewAndComeBack) {
    make_camera();
    auto& box = world->create_object("Box");
    box.transform().set_position(Vec3(0, 0, 10));
    box.add_component<MeshRenderer>().mesh = Mesh::primitive("box");
    Counts& w = watch(box);
    step();
    box.set_active(false);
    step();
    EXPECT_EQ(w.invisible, 1);
    box.set_active(true);
    step();
    EXPECT_EQ(w.visible, 2);
}

TEST_F(CameraTest, FrustumCullsByLayerMask) {
    Camera& cam = make_camera();
    auto& box = world->create_object("Box");
    box.set_layer(4);
    box.transform().set_position(Vec3(0, 0, 10));
    box.add_component<MeshRenderer>().mesh = Mesh::primitive("box");
    Counts& w = watch(box);
    cam.culling_mask = LayerMask::of(0);
    step();
    EXPECT_EQ(w.visible, 0);
    EXPECT_TRUE(world->system<RenderSystem>().last_frame().opaque.empty());
    cam.culling_mask = LayerMask::everything();
    step();
    EXPECT_EQ(w.visible, 1);
    EXPECT_EQ(world->system<RenderSystem>().last_frame().opaque.size(), 1u);
}

// Moves things about as soon as the box comes into view, before the frame is gathered.
struct MoveOnSight : Behaviour {
    Transform* target = nullptr;
    Vec3 position{0.0f}, euler{0.0f};
    void on_became_visible() override {
        target->set_position(position);
        target->set_euler_angles(euler);
    }
};

TEST_F(CameraTest, TheFrameSeesWhatVisibilityHandlersMoved) {
    struct Case {
        const char* what;
        bool move_camera;
        Vec3 position, euler;
        std::size_t drawn;
    } cases[] = {
        {"the box steps aside", false, {2, 0, 10}, {0, 0, 0}, 1},
        {"the camera turns away", true, {0, 0, 0}, {0, 180, 0}, 0},
        {"the camera steps back", true, {0, 0, -5}, {0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        world.reset();
        world = std::make_unique<World>();
        Camera& cam = make_camera();
        auto& box = world->create_object("Box");
        box.transform().set_position(Vec3(0, 0, 10));
        box.add_component<MeshRenderer>().mesh = Mesh::primitive("box");
        auto& m = box.add_component<MoveOnSight>();
        m.target = c.move_camera ? &cam.transform() : &box.transform();
        m.position = c.position;
        m.euler = c.euler;
        step();
        const FrameData& f = world->system<RenderSystem>().last_frame();
        ASSERT_EQ(f.opaque.size(), c.drawn);
        EXPECT_EQ(f.camera_position, cam.transform().position());
        if (c.drawn) {
            EXPECT_EQ(f.opaque[0].model, box.transform().local_to_world());
        }
    }
}

TEST_F(CameraTest, VisibilityAgreesWithTheFrustumAsTheCameraSweeps) {
    Camera& cam = make_camera();
    cam.far_clip = 40.0f;
    std::vector<MeshRenderer*> boxes;
    for (int i = 0; i < 300; ++i) {
        // A spread of boxes around the camera: near, far, behind, above, beyond the far plane.
        auto& o = world->create_object("Box" + std::to_string(i));
        float a = static_cast<float>(i) * 2.399963f;
        float d = 1.0f + static_cast<float>(i % 50);
        o.transform().set_position(Vec3(std::cos(a) * d, static_cast<float>(i % 7) - 3.0f, std::sin(a) * d));
        o.transform().set_local_scale(Vec3(0.5f + static_cast<float>(i % 4)));
        auto& r = o.add_component<MeshRenderer>();
        r.mesh = Mesh::primitive("box");
        boxes.push_back(&r);
    }
    for (int frame = 0; frame < 24; ++frame) {
        cam.transform().set_euler_angles(Vec3(static_cast<float>(frame % 5) * 10.0f - 20.0f, frame * 15.0f, 0.0f));
        step();
        Frustum f = cam.frustum();
        int seen = 0;
        for (MeshRenderer* r : boxes) {
            ASSERT_EQ(r->is_visible(), f.intersects(r->bounds())) << r->object().name() << " frame " << frame;
            seen += r->is_visible();
        }
        EXPECT_GT(seen, 0);
        EXPECT_LT(seen, static_cast<int>(boxes.size()));
    }
}

}  // namespace

// The matrices and the frustum are kept between calls: each change to what they are made of
// (the camera's own pose, a parent's, the lens, the viewport) must show at once, bit for bit as
// made afresh.
TEST_F(CameraTest, MatricesFollowEveryChangeOfPoseAndLens) {
    auto& car = world->create_object("car");
    Camera& cam = make_camera(Vec3(1, 2, 3), Vec3(10, 20, 0));
    cam.transform().set_parent(&car.transform());
    struct Step {
        const char* what;
        std::function<void()> change;
    };
    const Step steps[] = {
        {"nothing", [] {}},
        {"parent moves", [&] { car.transform().set_position(Vec3(5, 0, -2)); }},
        {"parent turns", [&] { car.transform().set_euler_angles(Vec3(0, 35, 0)); }},
        {"nothing again", [] {}},
        {"camera moves", [&] { cam.transform().set_local_position(Vec3(0, 1.5f, 0)); }},
        {"camera turns", [&] { cam.transform().set_local_euler_angles(Vec3(-5, 0, 2)); }},
        {"field of view", [&] { cam.field_of_view = 75.0f; }},
        {"near clip", [&] { cam.near_clip = 0.05f; }},
        {"far clip", [&] { cam.far_clip = 50.0f; }},
        {"viewport", [&] { cam.viewport = Vec4(0.0f, 0.0f, 0.5f, 1.0f); }},
        {"back to the first lens", [&] {
             cam.field_of_view = 60.0f;
             cam.near_clip = 0.3f;
             cam.far_clip = 1000.0f;
             cam.viewport = Vec4(0.0f, 0.0f, 1.0f, 1.0f);
         }},
    };
    auto same = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.what);
        s.change();
        const Transform& t = cam.transform();
        const glm::mat4 view = glm::inverse(glm::translate(glm::mat4(1.0f), t.position()) * glm::mat4_cast(t.rotation()));
        const float n = std::max(cam.near_clip, 1e-4f), f = std::max(cam.far_clip, n + 1e-3f);
        const glm::mat4 projection =
            glm::perspectiveLH_NO(mathf::clamp(cam.field_of_view, 0.01f, 179.0f) * mathf::deg2rad, cam.aspect(), n, f);
        const Frustum expected = Frustum::from_matrix(projection * view);
        EXPECT_TRUE(same(cam.view_matrix(), view));
        EXPECT_TRUE(same(cam.projection_matrix(), projection));
        EXPECT_TRUE(same(cam.frustum().planes, expected.planes));
        // Asked twice, the kept answer is the same.
        EXPECT_TRUE(same(cam.frustum().planes, expected.planes));
    }
}
