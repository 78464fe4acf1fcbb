// Visibility of many renderers that mostly stay put: every frame each one's is_visible() must be
// what its own bounds against every camera say, however the render system groups them.
#include "engine/core/object.h"
#include "engine/physics/collider.h"
#include "engine/reflect/registry.h"
#include "engine/render/camera.h"
#include "engine/render/render_system.h"
#include "engine/render/renderer.h"
#include "support/world_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace engine;

namespace {

class VisibilityTest : public test::WorldTest {
protected:
    // A new world whose render system gathers the frame for drawing or, as headless runs go, not.
    void fresh_world(bool skip_frame_data) {
        world.reset();
        world = std::make_unique<World>();
        world->system<RenderSystem>().skip_frame_data(skip_frame_data);
    }
    Camera& make_camera(const char* name, Vec3 pos, bool main) {
        auto& o = world->create_object(name);
        if (main) o.set_tag("MainCamera");
        o.transform().set_position(pos);
        return o.add_component<Camera>();
    }
    MeshRenderer& make_box(const std::string& name, Vec3 pos, Vec3 scale, int layer = 0) {
        auto& o = world->create_object(name);
        o.set_layer(layer);
        o.transform().set_position(pos);
        o.transform().set_local_scale(scale);
        auto& r = o.add_component<MeshRenderer>();
        r.mesh = Mesh::primitive("box");
        return r;
    }
    // In view of any enabled camera that draws its layer, by its own bounds.
    bool expected(const MeshRenderer& r) {
        if (!r.is_active_and_enabled()) return false;
        for (Camera* c : world->system<RenderSystem>().cameras())
            if (c->culling_mask.contains(r.object().layer()) && c->frustum().intersects(r.bounds())) return true;
        return false;
    }
};

std::shared_ptr<Mesh> block(float half) {
    auto m = std::make_shared<Mesh>();
    m->positions = {Vec3(-half), Vec3(half)};
    m->changed();
    return m;
}

TEST_F(VisibilityTest, EveryRendererAgreesWithItsBoundsWhileTheSceneSettlesAndChanges) {
    Camera& a = make_camera("Main Camera", Vec3(0.0f), true);
    a.far_clip = 30.0f;
    Camera& b = make_camera("Second", Vec3(5, 0, 0), false);
    b.culling_mask = LayerMask::of(1);
    b.culling_mask.bits |= LayerMask::of(3).bits;
    b.far_clip = 20.0f;
    b.set_enabled(false);
    std::vector<MeshRenderer*> boxes;
    // A lattice of boxes of many sizes around the cameras, on three layers.
    for (int x = -4; x <= 4; ++x)
        for (int y = -2; y <= 2; ++y)
            for (int z = -4; z <= 4; ++z) {
                int k = static_cast<int>(boxes.size());
                Vec3 scale(0.2f + static_cast<float>(k % 5) * 0.7f, 0.2f + static_cast<float>(k % 3), 0.5f + static_cast<float>(k % 7) * 0.3f);
                boxes.push_back(&make_box("Box" + std::to_string(k), Vec3(x * 3.0f, y * 3.0f, z * 3.0f), scale, k % 3));
            }
    // Boxes with a corner on the main camera, where every side plane passes, and flat ones.
    for (int c = 0; c < 8; ++c) {
        Vec3 p((c & 1) ? 0.5f : -0.5f, (c & 2) ? 0.5f : -0.5f, (c & 4) ? 0.5f : -0.5f);
        boxes.push_back(&make_box("Corner" + std::to_string(c), p, Vec3(1.0f)));
        boxes.push_back(&make_box("Flat" + std::to_string(c), p * 8.0f, Vec3(2.0f, 0.0f, 2.0f)));
    }
    auto grown = block(6.0f);
    int seen_total = 0, hidden_total = 0;
    for (int frame = 0; frame < 140; ++frame) {
        a.transform().set_euler_angles(Vec3(std::sin(frame * 0.1f) * 40.0f, frame * 7.0f, 0.0f));
        b.transform().set_euler_angles(Vec3(0.0f, -frame * 5.0f, 0.0f));
        if (frame == 30) b.set_enabled(true);
        if (frame == 100) b.set_enabled(false);
        for (std::size_t k = 0; k < boxes.size(); ++k) {
            Transform& t = boxes[k]->transform();
            // Some start moving after they have settled, and stop again.
            if (k % 17 == 0 && frame >= 40 && frame < 70)
                t.set_position(t.position() + Vec3(std::sin(frame * 0.3f) * 0.4f, 0.0f, 0.3f));
            if (k % 23 == 0 && frame == 55) boxes[k]->mesh = grown;
            if (k % 19 == 0 && frame == 65) boxes[k]->object().set_layer(3);
            if (k % 29 == 0 && frame == 80) boxes[k]->set_enabled(false);
            if (k % 29 == 0 && frame == 85) boxes[k]->set_enabled(true);
            if (k % 31 == 0 && frame == 90) boxes[k]->object().set_active(false);
            if (k % 31 == 0 && frame == 95) boxes[k]->object().set_active(true);
        }
        if (frame == 75) {
            grown->positions = {Vec3(-1.0f), Vec3(12.0f)};  // edited in place
            grown->changed();
        }
        step();
        for (MeshRenderer* r : boxes) {
            ASSERT_EQ(r->is_visible(), expected(*r)) << r->object().name() << " frame " << frame;
            (r->is_visible() ? seen_total : hidden_total)++;
        }
    }
    EXPECT_GT(seen_total, 1000);
    EXPECT_GT(hidden_total, 1000);
}

// Changes something about the second box as soon as the first comes into view.
struct ChangeOnSight : Behaviour {
    std::function<void()> change;
    void on_became_visible() override {
        if (change) change();
    }
};

struct Told : Behaviour {
    int visible = 0, invisible = 0;
    void on_became_visible() override { ++visible; }
    void on_became_invisible() override { ++invisible; }
};

TEST_F(VisibilityTest, WhatAHandlerChangesShowsInLaterRenderersTheSameFrame) {
    struct Case {
        const char* what;
        Vec3 start;
        bool visible;  // the second box, the frame the first comes into view
    } cases[] = {
        {"moved into view", {100, 0, 0}, true},
        {"moved out of view", {1, 0, 12}, false},
        {"put on a layer the camera leaves out", {1, 0, 12}, false},
        {"given a mesh that reaches the view", {40, 0, 12}, true},
        {"its mesh edited to reach the view", {40, 0, 12}, true},
        {"switched off", {1, 0, 12}, false},
    };
    for (std::size_t n = 0; n < std::size(cases); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(c.what);
        world.reset();
        world = std::make_unique<World>();
        Camera& cam = make_camera("Main Camera", Vec3(0.0f), true);
        cam.transform().set_euler_angles(Vec3(0, 180, 0));
        cam.culling_mask.bits &= ~LayerMask::of(5).bits;
        MeshRenderer& first = make_box("First", Vec3(0, 0, 10), Vec3(1.0f));
        auto& own = first.object().add_component<ChangeOnSight>();
        MeshRenderer& second = make_box("Second", c.start, Vec3(1.0f));
        auto& told = second.object().add_component<Told>();
        auto mesh = block(0.5f);
        second.mesh = mesh;
        // Enough settled company for the render system to group them.
        for (int k = 0; k < 40; ++k) make_box("Filler" + std::to_string(k), Vec3(k * 2.0f - 40.0f, -5, 30), Vec3(1.0f));
        switch (n) {
            case 0: own.change = [&] { second.transform().set_position(Vec3(0, 0, 12)); }; break;
            case 1: own.change = [&] { second.transform().set_position(Vec3(100, 0, 0)); }; break;
            case 2: own.change = [&] { second.object().set_layer(5); }; break;
            case 3: own.change = [&] { second.mesh = block(45.0f); }; break;
            case 4:
                own.change = [&] {
                    mesh->positions = {Vec3(-45.0f), Vec3(45.0f)};
                    mesh->changed();
                };
                break;
            default: own.change = [&] { second.set_enabled(false); }; break;
        }
        step(40);
        ASSERT_FALSE(first.is_visible());
        ASSERT_FALSE(second.is_visible());
        cam.transform().set_euler_angles(Vec3(0.0f));
        step();
        EXPECT_TRUE(first.is_visible());
        EXPECT_EQ(second.is_visible(), c.visible);
        EXPECT_EQ(told.visible, c.visible ? 1 : 0);
        if (second.enabled()) {
            EXPECT_EQ(second.is_visible(), expected(second));
        }
    }
}


// Counts what a box is told, with the frame it was last told on.
struct Tally : Behaviour {
    int visible = 0, invisible = 0;
    void on_became_visible() override { ++visible; }
    void on_became_invisible() override { ++invisible; }
};

// Writes what it is told into a shared log, under its name.
struct VisibilityLog : Behaviour {
    std::vector<std::string>* log = nullptr;
    std::string label;
    void on_became_visible() override { log->push_back(label + " visible"); }
    void on_became_invisible() override { log->push_back(label + " invisible"); }
};
// A registered behaviour that takes visibility and one that does not, beside the unregistered ones.
struct RegisteredLog : VisibilityLog {};
struct Deaf : Behaviour {
    void update() override {}
};
ENGINE_COMPONENT(RegisteredLog, engine::Behaviour, [](auto&) {});
ENGINE_COMPONENT(Deaf, engine::Behaviour, [](auto&) {});

// The behaviours of a renderer's object are told in component order, enabled ones only, among
// many components that take nothing; those added, enabled or destroyed since are told as they
// stand at the next change.
TEST_F(VisibilityTest, TheObjectsBehavioursAreToldInOrderAmongManyOtherComponents) {
    Camera& cam = make_camera("Main Camera", Vec3(0.0f), true);
    MeshRenderer& tree = make_box("Tree", Vec3(0, 0, 10), Vec3(1.0f));
    Object& o = tree.object();
    std::vector<std::string> told;
    auto listener = [&](auto& b, const char* label) -> auto& {
        b.log = &told;
        b.label = label;
        return b;
    };
    for (int i = 0; i < 300; ++i) o.add_component<BoxCollider>();
    auto& a = listener(o.add_component<VisibilityLog>(), "a");
    for (int i = 0; i < 300; ++i) o.add_component<Deaf>();
    auto& b = listener(o.add_component<RegisteredLog>(), "b");
    b.set_enabled(false);
    for (int i = 0; i < 300; ++i) o.add_component<BoxCollider>();

    step();
    EXPECT_EQ(told, (std::vector<std::string>{"a visible"}));
    told.clear();
    auto& c = listener(o.add_component<RegisteredLog>(), "c");
    b.set_enabled(true);
    cam.transform().set_euler_angles(Vec3(0, 180, 0));
    step();
    EXPECT_EQ(told, (std::vector<std::string>{"a invisible", "b invisible", "c invisible"}));
    told.clear();
    world->destroy(a);
    cam.transform().set_euler_angles(Vec3(0.0f));
    step();
    EXPECT_EQ(told, (std::vector<std::string>{"b visible", "c visible"}));
    (void)c;
}

// Moves another renderer as soon as its own comes into view: a renderer the walk has passed.
struct MoveOnSight : Behaviour {
    Transform* other = nullptr;
    void on_became_visible() override {
        if (other) other->set_position(other->position() + Vec3(0, 0, 200));
    }
};

// The camera held still while settled renderers change one way or another: each change shows the
// frame it is made, and each renderer is told once per change of what it is, that frame. Both with
// the frame gathered for drawing and, as headless runs go, without.
TEST_F(VisibilityTest, WithTheCameraStillEveryChangeToASettledRendererShowsTheFrameItIsMade) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "frame data skipped" : "frame data gathered");
        fresh_world(skip);
        Camera& a = make_camera("Main Camera", Vec3(0.0f), true);
        a.far_clip = 25.0f;
        a.culling_mask.bits &= ~LayerMask::of(4).bits;
        // The same place and way as the main one, so with the same planes, on other layers.
        Camera& b = make_camera("Second", Vec3(0.0f), false);
        b.far_clip = 25.0f;
        b.culling_mask = LayerMask::of(4);
        b.set_enabled(false);
        auto& holder = world->create_object("Holder");
        auto edited = block(0.5f);
        auto grown = block(5.0f);
        std::vector<MeshRenderer*> boxes;
        std::vector<Tally*> tallies;
        // First in the walk: boxes in plain view on every layer that nothing changes but the cameras.
        std::vector<MeshRenderer*> front;
        for (int k = 0; k < 6; ++k) front.push_back(&make_box("Front" + std::to_string(k), Vec3(k - 2.5f, 0, 8), Vec3(0.5f), k % 3));
        for (int x = -4; x <= 4; ++x)
            for (int y = -1; y <= 1; ++y)
                for (int z = -3; z <= 3; ++z) {
                    int k = static_cast<int>(boxes.size());
                    Vec3 scale(0.3f + static_cast<float>(k % 4) * 0.6f, 0.5f + static_cast<float>(k % 3), 0.4f + static_cast<float>(k % 5) * 0.5f);
                    MeshRenderer& r = make_box("Box" + std::to_string(k), Vec3(x * 3.5f, y * 3.0f, z * 4.0f), scale, k % 3);
                    if (k % 13 == 0) r.mesh = edited;
                    if (k % 17 == 0) r.transform().set_parent(&holder.transform());
                    boxes.push_back(&r);
                    tallies.push_back(&r.object().add_component<Tally>());
                }
        // A late box whose sight moves an early one (already walked past that frame).
        MeshRenderer& late = make_box("Late", Vec3(0, 0, -8), Vec3(1.0f));
        auto& mover = late.object().add_component<MoveOnSight>();
        mover.other = &boxes[5]->transform();
        std::vector<bool> was(boxes.size(), false);
        int changes = 0;
        for (int frame = 0; frame < 130; ++frame) {
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                MeshRenderer& r = *boxes[k];
                if (k % 11 == 0 && frame == 45) r.mesh = grown;
                if (k % 11 == 0 && frame == 47) r.mesh = Mesh::primitive("box");
                if (k % 7 == 0 && frame == 55) r.object().set_layer(4);
                if (k % 5 == 0 && frame == 80) r.transform().set_position(r.transform().position() + Vec3(9, 0, 0));
                if (k % 5 == 0 && frame == 82) r.transform().set_position(r.transform().position() - Vec3(9, 0, 0));
                if (k % 9 == 0 && frame == 85) r.set_enabled(false);
                if (k % 9 == 0 && frame == 88) r.set_enabled(true);
                if (k % 8 == 0 && frame == 92) r.object().set_active(false);
                if (k % 8 == 0 && frame == 94) r.object().set_active(true);
            }
            if (frame == 50) {
                edited->positions = {Vec3(-0.5f), Vec3(6.0f)};
                edited->changed();
            }
            if (frame == 60) a.culling_mask.bits &= ~LayerMask::of(1).bits;
            if (frame == 65) a.culling_mask.bits |= LayerMask::of(1).bits;
            if (frame == 70) b.set_enabled(true);
            if (frame == 75) b.set_enabled(false);
            if (frame == 98) holder.transform().set_position(Vec3(0, 0, 30));
            if (frame == 101) holder.transform().set_position(Vec3(0.0f));
            if (frame == 105) a.transform().set_euler_angles(Vec3(0, 3, 0));
            if (frame == 110) a.transform().set_euler_angles(Vec3(0, 180, 0));  // the late box comes into view
            step();
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                MeshRenderer& r = *boxes[k];
                // The one moved by the late box's handler is answered the frame after.
                if (!(frame == 110 && k == 5)) {
                    ASSERT_EQ(r.is_visible(), expected(r)) << r.object().name() << " frame " << frame;
                }
                if (r.is_visible() != was[k]) {
                    ++changes;
                    was[k] = r.is_visible();
                }
                ASSERT_EQ(tallies[k]->visible - tallies[k]->invisible, was[k] ? 1 : 0) << r.object().name() << " frame " << frame;
            }
            for (MeshRenderer* r : front) {
            ASSERT_EQ(r->is_visible(), expected(*r)) << r->object().name() << " frame " << frame;
        }
        if (!skip && frame != 110) {
            // What the frame draws: every box the main camera sees by its own bounds.
            std::size_t drawn = 0;
            std::vector<MeshRenderer*> all = boxes;
            all.insert(all.end(), front.begin(), front.end());
            all.push_back(&late);
            for (MeshRenderer* r : all)
                drawn += r->is_active_and_enabled() && a.culling_mask.contains(r->object().layer()) &&
                         a.frustum().intersects(r->bounds());
            ASSERT_EQ(world->system<RenderSystem>().last_frame().opaque.size(), drawn) << "frame " << frame;
        }
        if (frame == 111) {
                EXPECT_TRUE(late.is_visible());
            }
        }
        EXPECT_GT(changes, 100);
    }
}


// Writes what its box is told into a log shared by all of them, in the order it is told.
struct Logged : Behaviour {
    std::vector<std::pair<int, bool>>* log = nullptr;
    int index = 0;
    void on_became_visible() override { log->emplace_back(index, true); }
    void on_became_invisible() override { log->emplace_back(index, false); }
};

// Moves a box further on in the walk as its own comes into view, or puts one on another layer
// as it goes out of view: the walk meets those later the same frame, as it goes on.
struct Meddle : Behaviour {
    MeshRenderer* nudged = nullptr;
    MeshRenderer* relayered = nullptr;
    float step = 30.0f;
    int* acted = nullptr;
    void on_became_visible() override {
        if (!nudged) return;
        ++*acted;
        Transform& t = nudged->transform();
        t.set_position(t.position() + Vec3(0.0f, 0.0f, step));
        step = -step;
    }
    void on_became_invisible() override {
        if (!relayered) return;
        ++*acted;
        relayered->object().set_layer((relayered->object().layer() + 1) % 3);
    }
};

// Two cameras flying through a field of settled boxes far larger than what they see, turning as
// they go, so that the groups of boxes are cut by every plane in turn: each frame the boxes are
// told exactly what their own bounds against the cameras say changed, in the order they were
// made, with the far camera drawing only some layers. Some boxes' handlers move or put on
// another layer boxes the walk has still to reach. Both with the frame gathered for drawing and,
// as headless runs go, without.
TEST_F(VisibilityTest, CamerasFlyingThroughAFieldOfBoxesTellEveryChangeInOrder) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "frame data skipped" : "frame data gathered");
        fresh_world(skip);
        Camera& a = make_camera("Main Camera", Vec3(-60, 2, -60), true);
        a.far_clip = 45.0f;
        Camera& b = make_camera("Far", Vec3(60, 8, 60), false);
        b.far_clip = 70.0f;
        b.field_of_view = 35.0f;
        b.culling_mask = LayerMask::of(1);
        b.culling_mask.bits |= LayerMask::of(2).bits;
        std::vector<std::pair<int, bool>> log;
        std::vector<MeshRenderer*> boxes;
        for (int x = -20; x <= 20; ++x)
            for (int z = -20; z <= 20; ++z) {
                int k = static_cast<int>(boxes.size());
                float fx = static_cast<float>(x), fz = static_cast<float>(z);
                Vec3 pos(fx * 3.3f + std::sin(fz) * 0.9f, static_cast<float>(k % 5) - 2.0f, fz * 3.1f + std::cos(fx) * 0.7f);
                Vec3 scale(0.1f + static_cast<float>(k % 7) * 0.45f, 0.2f + static_cast<float>(k % 4) * 1.3f, 0.1f + static_cast<float>(k % 9) * 0.35f);
                MeshRenderer& r = make_box("Box" + std::to_string(k), pos, scale, k % 3);
                auto& l = r.object().add_component<Logged>();
                l.log = &log;
                l.index = k;
                boxes.push_back(&r);
            }
        int meddled = 0;
        for (std::size_t k = 0; k + 3 < boxes.size(); k += 13) {
            auto& m = boxes[k]->object().add_component<Meddle>();
            m.nudged = boxes[k + 2];
            if (k % 2 == 0) m.relayered = boxes[k + 3];
            m.acted = &meddled;
        }
        std::vector<bool> was(boxes.size(), false);
        int told = 0;
        for (int frame = 0; frame < 160; ++frame) {
            float t = static_cast<float>(frame);
            a.transform().set_position(Vec3(-60.0f + t * 0.8f, 2.0f + std::sin(t * 0.05f) * 3.0f, -60.0f + t * 0.7f));
            a.transform().set_euler_angles(Vec3(std::sin(t * 0.07f) * 25.0f, 45.0f + std::sin(t * 0.03f) * 80.0f, std::sin(t * 0.11f) * 10.0f));
            b.transform().set_position(Vec3(60.0f - t * 0.5f, 8.0f, 60.0f - t * 0.9f));
            b.transform().set_euler_angles(Vec3(10.0f, 225.0f + t * 1.7f, 0.0f));
            if (frame == 90) b.set_enabled(false);
            if (frame == 120) b.set_enabled(true);
            log.clear();
            step();
            std::vector<std::pair<int, bool>> want;
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                bool now = expected(*boxes[k]);
                ASSERT_EQ(boxes[k]->is_visible(), now) << boxes[k]->object().name() << " frame " << frame;
                if (now != was[k]) want.emplace_back(static_cast<int>(k), now);
                was[k] = now;
            }
            ASSERT_EQ(log, want) << "frame " << frame;
            told += static_cast<int>(log.size());
        }
        EXPECT_GT(told, 3000);
        EXPECT_GT(meddled, 100);
    }
}

// A settled renderer whose mesh is taken away while its bounds come out the same (a mesh that is
// one point at the origin, then none: the bounds are the object's position either way), then
// given back, then moved, while the camera turns a little each frame: it is answered rightly each
// frame, with and without the frame gathered.
TEST_F(VisibilityTest, ASettledRendererLosingItsMeshKeepsBeingAnsweredByItsBounds) {
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip ? "frame data skipped" : "frame data gathered");
        fresh_world(skip);
        Camera& cam = make_camera("Main Camera", Vec3(0.0f), true);
        cam.far_clip = 40.0f;
        std::vector<MeshRenderer*> boxes;
        for (int k = 0; k < 40; ++k)
            boxes.push_back(&make_box("Box" + std::to_string(k), Vec3(static_cast<float>(k % 8) * 2.0f - 8.0f, 0.0f, 4.0f + static_cast<float>(k / 8) * 3.0f), Vec3(1.0f)));
        auto point = std::make_shared<Mesh>();
        point->positions = {Vec3(0.0f)};
        point->changed();
        MeshRenderer& dot = make_box("Dot", Vec3(1.0f, 0.5f, 10.0f), Vec3(1.0f));
        dot.mesh = point;
        boxes.push_back(&dot);
        auto check = [&](int frame) {
            for (MeshRenderer* r : boxes)
                ASSERT_EQ(r->is_visible(), expected(*r)) << r->object().name() << " frame " << frame;
        };
        std::vector<bool> dot_seen;
        for (int frame = 0; frame < 120; ++frame) {
            if (frame == 60) dot.mesh = nullptr;
            if (frame == 80) dot.mesh = point;
            if (frame == 100) dot.transform().set_position(Vec3(1.0f, 0.5f, -10.0f));  // behind the camera
            cam.transform().set_euler_angles(Vec3(0.0f, static_cast<float>(frame) * 0.05f, 0.0f));  // new planes each frame
            step();
            check(frame);
            dot_seen.push_back(dot.is_visible());
        }
        EXPECT_TRUE(dot_seen[59] && dot_seen[70] && dot_seen[90]);
        EXPECT_FALSE(dot_seen[110]);
    }
}

// The bounds the render system keeps for a renderer are its own bounds bit for bit, however it is
// turned, scaled and parented: each draw's distance is that of the centre of renderer's bounds.
TEST_F(VisibilityTest, TheBoundsKeptForADrawAreTheRenderersOwnBitForBit) {
    Camera& cam = make_camera("Main Camera", Vec3(0.3f, 0.7f, -20.0f), true);
    cam.far_clip = 200.0f;
    auto& parent = world->create_object("Parent");
    parent.transform().set_position(Vec3(1.3f, -0.4f, 2.1f));
    parent.transform().set_euler_angles(Vec3(13.0f, 37.0f, -21.0f));
    parent.transform().set_local_scale(Vec3(1.7f, 0.6f, 1.1f));
    auto odd = std::make_shared<Mesh>();
    odd->positions = {Vec3(-0.31f, 0.05f, -1.7f), Vec3(2.9f, 1.13f, 0.37f)};
    odd->changed();
    std::vector<MeshRenderer*> boxes;
    for (int k = 0; k < 60; ++k) {
        float f = static_cast<float>(k);
        MeshRenderer& r = make_box("Box" + std::to_string(k), Vec3(std::sin(f) * 9.0f, std::cos(f * 1.3f) * 5.0f, f * 0.37f),
                                   Vec3(0.3f + 0.11f * f, 1.7f - 0.013f * f, 0.9f + std::sin(f) * 0.5f));
        r.transform().set_euler_angles(Vec3(f * 17.3f, f * 29.1f, f * -11.7f));
        if (k % 3 == 0) r.mesh = odd;
        if (k % 2 == 0) r.transform().set_parent(&parent.transform());
        boxes.push_back(&r);
    }
    for (int frame = 0; frame < 3; ++frame) {
        if (frame == 2) parent.transform().set_euler_angles(Vec3(-7.0f, 101.0f, 3.0f));
        step();
        const FrameData& fd = world->system<RenderSystem>().last_frame();
        int matched = 0;
        for (const DrawMesh& d : fd.opaque)
            for (MeshRenderer* r : boxes)
                if (d.model == r->transform().local_to_world()) {
                    float want = vec::distance(r->bounds().center(), cam.transform().position());
                    EXPECT_EQ(std::memcmp(&d.distance, &want, sizeof want), 0) << r->object().name() << " frame " << frame;
                    ++matched;
                    break;
                }
        EXPECT_GT(matched, 40);
    }
}

}  // namespace

// A renderer the walk has passed, moved by a later one's handler in whichever frame the render
// system groups the settled renderers anew (tried at every frame around then): from the next
// frame on it is answered by where it is now, with the camera moving or still.
TEST_F(VisibilityTest, ARendererMovedBehindTheWalkAsTheGroupsAreMadeIsAnsweredWhereItIs) {
    for (bool turning : {false, true})
        for (int at = 8; at < 48; ++at) {
            SCOPED_TRACE(std::string(turning ? "camera turning" : "camera still") + ", moved at frame " +
                         std::to_string(at));
            world.reset();
            world = std::make_unique<World>();
            world->system<RenderSystem>().skip_frame_data(true);
            Camera& cam = make_camera("Main Camera", Vec3(0.0f), true);
            MeshRenderer& early = make_box("Early", Vec3(0, 0, -10), Vec3(1.0f));
            for (int k = 0; k < 40; ++k) make_box("Filler" + std::to_string(k), Vec3(k * 2.0f - 40.0f, -3, 20), Vec3(1.0f));
            MeshRenderer& late = make_box("Late", Vec3(0, 0, 10), Vec3(1.0f));
            auto& mover = late.object().add_component<MoveOnSight>();
            mover.other = &early.transform();
            late.set_enabled(false);
            for (int frame = 0; frame < at + 4; ++frame) {
                if (turning) cam.transform().set_euler_angles(Vec3(0.0f, std::sin(frame * 0.05f) * 4.0f, 0.0f));
                if (frame == at) late.set_enabled(true);  // seen at once: early goes to z 190, in view
                step();
                if (frame > at) {
                    ASSERT_EQ(early.is_visible(), expected(early)) << "frame " << frame;
                    ASSERT_TRUE(early.is_visible()) << "frame " << frame;
                }
            }
        }
}

// Every way a settled renderer can be given another mesh, or none, shows the frame it is done,
// with the camera still or turning, the frame gathered for drawing or not: however little else
// changes, the render system does not miss it.
TEST_F(VisibilityTest, EveryWayOfGivingASettledRendererAnotherMeshShowsTheFrameItIsDone) {
    using Give = std::function<void(MeshRenderer& r, MeshRenderer& donor, const std::shared_ptr<Mesh>& big)>;
    struct Way {
        const char* name;
        bool starts_big;  // it starts with the big mesh (in view) and loses it
        Give give;
    };
    const Way ways[] = {
        {"assigned", false, [](MeshRenderer& r, MeshRenderer&, const std::shared_ptr<Mesh>& big) { r.mesh = big; }},
        {"set_mesh", false, [](MeshRenderer& r, MeshRenderer&, const std::shared_ptr<Mesh>& big) { r.set_mesh(big); }},
        {"copied from another renderer", false,
         [](MeshRenderer& r, MeshRenderer& donor, const std::shared_ptr<Mesh>&) { r.mesh = donor.mesh; }},
        {"moved in", false,
         [](MeshRenderer& r, MeshRenderer&, const std::shared_ptr<Mesh>& big) {
             MeshRef m(big);
             r.mesh = std::move(m);
         }},
        {"set to null", true, [](MeshRenderer& r, MeshRenderer&, const std::shared_ptr<Mesh>&) { r.mesh = nullptr; }},
        {"reset", true, [](MeshRenderer& r, MeshRenderer&, const std::shared_ptr<Mesh>&) { r.mesh.reset(); }},
    };
    auto big = block(8.0f);
    for (const Way& way : ways)
        for (bool skip : {false, true})
            for (bool turning : {false, true}) {
                SCOPED_TRACE(std::string(way.name) + (skip ? ", frame data skipped" : ", frame data gathered") +
                             (turning ? ", camera turning" : ", camera still"));
                fresh_world(skip);
                Camera& cam = make_camera("Main Camera", Vec3(0.0f), true);
                for (int k = 0; k < 40; ++k) make_box("Filler" + std::to_string(k), Vec3(k * 2.0f - 40.0f, -3, 20), Vec3(1.0f));
                MeshRenderer& donor = make_box("Donor", Vec3(0, 0, 15), Vec3(1.0f));
                donor.mesh = big;
                // Just out of view as a unit box, in view with the big mesh.
                MeshRenderer& r = make_box("Target", Vec3(12, 0, 10), Vec3(1.0f));
                if (way.starts_big) r.mesh = big;
                bool before = false;
                for (int frame = 0; frame < 40; ++frame) {
                    if (turning) cam.transform().set_euler_angles(Vec3(0.0f, std::sin(frame * 0.05f), 0.0f));
                    if (frame == 30) way.give(r, donor, big);
                    step();
                    ASSERT_EQ(r.is_visible(), expected(r)) << "frame " << frame;
                    if (frame == 29) before = r.is_visible();
                }
                EXPECT_EQ(before, way.starts_big);
                EXPECT_NE(r.is_visible(), before);
            }
}

// Headless runs that work out only the renderers someone listens to: in a field of boxes of which
// one in five has a listener (some of whose handlers move or put on another layer boxes the walk
// has still to reach, listened or not), every listener is told frame by frame exactly what the
// whole walk tells it, a listener added later is told from then on, the others are left alone,
// and once the mode is switched off every box agrees with its bounds again.
TEST_F(VisibilityTest, OnlyTheListenedRenderersAreWorkedOutAndTheyHearWhatTheWholeWalkTells) {
    using Frames = std::vector<std::vector<std::pair<int, bool>>>;
    constexpr int kLate = 371;  // the box given a listener later
    auto run = [&](bool listened_only, int& late_frame) {
        fresh_world(true);
        world->system<RenderSystem>().listened_only(listened_only);
        Camera& a = make_camera("Main Camera", Vec3(-40, 2, -40), true);
        a.far_clip = 35.0f;
        Camera& b = make_camera("Far", Vec3(40, 8, 40), false);
        b.far_clip = 50.0f;
        b.culling_mask = LayerMask::of(1);
        b.culling_mask.bits |= LayerMask::of(2).bits;
        std::vector<std::pair<int, bool>> log;
        std::vector<MeshRenderer*> boxes;
        for (int x = -12; x <= 12; ++x)
            for (int z = -12; z <= 12; ++z) {
                int k = static_cast<int>(boxes.size());
                float fx = static_cast<float>(x), fz = static_cast<float>(z);
                Vec3 pos(fx * 3.3f + std::sin(fz) * 0.9f, static_cast<float>(k % 5) - 2.0f, fz * 3.1f + std::cos(fx) * 0.7f);
                Vec3 scale(0.1f + static_cast<float>(k % 7) * 0.45f, 0.2f + static_cast<float>(k % 4) * 1.3f, 0.3f);
                MeshRenderer& r = make_box("Box" + std::to_string(k), pos, scale, k % 3);
                if (k % 5 == 0) {
                    auto& l = r.object().add_component<Logged>();
                    l.log = &log;
                    l.index = k;
                }
                boxes.push_back(&r);
            }
        int meddled = 0;
        for (std::size_t k = 0; k + 3 < boxes.size(); k += 15) {
            auto& m = boxes[k]->object().add_component<Meddle>();
            m.nudged = boxes[k + (k % 2 ? 5 : 2)];
            m.relayered = boxes[k + 3];
            m.acted = &meddled;
        }
        Frames frames;
        late_frame = -1;
        bool late_seen = false;  // by its bounds, last frame
        for (int frame = 0; frame < 200; ++frame) {
            float t = static_cast<float>(frame);
            a.transform().set_position(Vec3(-40.0f + t * 0.5f, 2.0f, -40.0f + t * 0.45f));
            a.transform().set_euler_angles(Vec3(std::sin(t * 0.07f) * 20.0f, 45.0f + std::sin(t * 0.04f) * 90.0f, 0.0f));
            b.transform().set_euler_angles(Vec3(10.0f, 225.0f + t * 1.9f, 0.0f));
            if (frame == 90) b.set_enabled(false);
            if (frame == 110) b.set_enabled(true);
            // Given its listener while out of view and unseen the frame before, where the whole
            // walk has it unseen too.
            if (late_frame < 0 && frame >= 60 && !late_seen && !expected(*boxes[kLate])) {
                auto& l = boxes[kLate]->object().add_component<Logged>();
                l.log = &log;
                l.index = kLate;
                late_frame = frame;
            }
            if (frame == 150) world->system<RenderSystem>().listened_only(false);
            log.clear();
            step();
            frames.push_back(log);
            late_seen = expected(*boxes[kLate]);
            for (std::size_t k = 0; k < boxes.size(); ++k) {
                bool listened = k % 5 == 0 || (k == kLate && late_frame >= 0);
                if (!listened_only || listened || frame >= 150)
                    EXPECT_EQ(boxes[k]->is_visible(), expected(*boxes[k])) << "box " << k << " frame " << frame;
                else
                    EXPECT_FALSE(boxes[k]->is_visible()) << "box " << k << " was worked out, frame " << frame;
            }
        }
        EXPECT_GT(meddled, 10);
        return frames;
    };
    int late_whole = 0, late_listened = 0;
    const Frames whole = run(false, late_whole);
    const Frames listened = run(true, late_listened);
    ASSERT_EQ(late_listened, late_whole);
    ASSERT_GE(late_whole, 60);
    ASSERT_EQ(listened.size(), whole.size());
    std::size_t told = 0, late_told = 0;
    for (std::size_t f = 0; f < whole.size(); ++f) {
        ASSERT_EQ(listened[f], whole[f]) << "frame " << f;
        told += whole[f].size();
        for (const auto& [k, seen] : whole[f]) late_told += k == kLate;
    }
    EXPECT_GT(told, 200u);
    EXPECT_GT(late_told, 0u);
}
