/*
 * Tests an on-screen objective marker and several small scene scripts by building little worlds,
 * stepping them in 0.02 s frames and reading back positions, angles, text and active flags. For
 * the marker, a fixture wires canvas, camera, arrow and label, then each tracking test places a
 * target, starts the tracking and compares pixels with values worked out from the screen size. The
 * scene scripts are either assembled by hand or loaded from inline JSON, so field names in the
 * JSON have to match the components. In both halves many checks come straight after a call,
 * without a step, because the immediate effect is part of what is tested.
 */
#include "player_rig.h"
#include "support/world_fixture.h"

#include "engine/input/input.h"
#include "engine/ui/canvas.h"
#include "engine/ui/graphic.h"
#include "engine/ui/rect_transform.h"
#include "player/pointer.h"
#include "shell/sound_service.h"

#include <cmath>
#include <memory>

using namespace engine;
using game::pointer;

namespace {

constexpr float dt = 0.02f;
// The expected pixels below are built from this screen size, and the first tracking test checks
// that the pointer sees the same centre, 640 by 360.
constexpr float W = 1280.0f, H = 720.0f;

// Builds a complete marker for each test; the tests then only move the target and step the world.
class PointerTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Object& eye = world->create_object("Camera");
        camera = &eye.add_component<Camera>();

        Object& ui = world->create_object("Canvas");
        canvas = &ui.add_component<Canvas>();
        ensure_rect(ui);
        marker = &world->create_object("Objetivo", &ui.transform());
        // Kept inactive while the component is added and its references are filled, so it first
        // becomes active with canvas, camera and label already set.
        marker->set_active(false);
        ensure_rect(*marker);
        Object& arrow = world->create_object("Arrow", &marker->transform());
        // The width of 40 is what gives the 80 pixel margin used throughout the expected
        // positions.
        ensure_rect(arrow).set_size({40, 40});
        arrow.add_component<Image>();
        label = &world->create_object("Label", &ui.transform());
        ensure_rect(*label);
        label->add_component<Text>();

        arrow_ptr = &marker->add_component<pointer>();
        arrow_ptr->canvas = Ref<Canvas>(canvas);
        arrow_ptr->cam = Ref<Camera>(camera);
        arrow_ptr->texto = Ref<Object>(label);
        marker->set_active(true);

        target = &world->create_object("Target");
    }
    // SetUp never assigns pointerRectTransform; the component finds it by itself, so this works
    // only once the marker has been set up.
    Transform& arrow() { return arrow_ptr->pointerRectTransform->transform(); }
    float arrow_angle() { return arrow().euler_angles().z; }
    Vec2 arrow_at() { return Vec2(arrow().position()); }
    // True only when arrow and label are both active; a false result means that at least one of
    // them is hidden.
    bool shown() { return arrow().object().active_self() && label->active_self(); }
    // The target is placed before tracking starts because starting already positions the arrow,
    // and several tests read it without stepping a frame.
    void track(Vec3 at) {
        target->transform().set_position(at);
        arrow_ptr->PointerTarget(target);
        arrow_ptr->StartTargetPointer();
    }

    Camera* camera = nullptr;
    Canvas* canvas = nullptr;
    Object* marker = nullptr;
    Object* label = nullptr;
    Object* target = nullptr;
    pointer* arrow_ptr = nullptr;
};

TEST_F(PointerTest, TheMarginIsTwiceTheArrowsWidthTakenAtCreation) {
    EXPECT_FLOAT_EQ(arrow_ptr->halfSize, 80.0f);
    ASSERT_TRUE(arrow_ptr->textRectTransform);
    EXPECT_EQ(&arrow_ptr->textRectTransform->object(), label);
}

TEST_F(PointerTest, AnObjectiveAheadGetsTheArrowOverItPointingDownWithTheDistanceBelow) {
    track({0, 0, 12.4f});
    EXPECT_FLOAT_EQ(arrow_ptr->xCenter, W / 2);
    EXPECT_FLOAT_EQ(arrow_ptr->yCenter, H / 2);
    EXPECT_FLOAT_EQ(arrow_ptr->screenSlope, H / W);
    // 0.2 m above the objective, seen 12.4 m away through a 60 degree view.
    float above = 0.2f / (12.4f * std::tan(30.0f * mathf::deg2rad)) * (H / 2);
    EXPECT_NEAR(arrow_at().x, W / 2, 0.01f);
    EXPECT_NEAR(arrow_at().y, H / 2 + above, 0.01f);
    // Angles run counter-clockwise from pointing right, so 270 is straight down.
    EXPECT_NEAR(arrow_angle(), 270.0f, 1e-3f);
    Vec3 l = label->transform().position();
    EXPECT_NEAR(l.x, arrow_at().x, 1e-3f);
    // The label hangs below the arrow by the margin divided by 1.3, about 61.5 pixels.
    EXPECT_NEAR(l.y, arrow_at().y - 80.0f / 1.3f, 1e-3f);
    EXPECT_EQ(label->get_component<Text>()->text, "12m");
    EXPECT_FLOAT_EQ(arrow_ptr->dis, 12.4f);
    EXPECT_TRUE(shown());
}

// One off-screen objective: its world position, the arrow's expected pixel position and its
// expected angle in degrees.
struct EdgeCase {
    const char* name;
    Vec3 at;
    Vec2 want;
    float angle;
};
// GoogleTest picks this overload up to print the parameter, so a failing case is reported by its
// name.
void PrintTo(const EdgeCase& c, std::ostream* os) { *os << c.name; }

class Edge : public PointerTest, public ::testing::WithParamInterface<EdgeCase> {};

TEST_P(Edge, AnObjectiveOffScreenPutsTheArrowOnTheEdgeTurnedTowardIt) {
    const EdgeCase& c = GetParam();
    track(c.at);
    EXPECT_NEAR(arrow_at().x, c.want.x, 0.05f);
    EXPECT_NEAR(arrow_at().y, c.want.y, 0.05f);
    // Compared as a wrapped difference, so 359.99 counts as equal to 0 in the cases that point
    // right.
    EXPECT_NEAR(mathf::delta_angle(arrow_angle(), c.angle), 0.0f, 0.05f);
    EXPECT_TRUE(shown());
}

// Each expected point lies on a rectangle 80 pixels inside the screen: x is held between 80 and
// 1200, y between 80 and 640.
INSTANTIATE_TEST_SUITE_P(
    Places, Edge,
    ::testing::Values(
        // level with the screen's centre, far to the left: halfSize in from the left edge
        EdgeCase{"left", {-50, 0, 1}, {80, H / 2}, 180.0f},
        EdgeCase{"right", {50, 0, 1}, {W - 80, H / 2}, 0.0f},
        EdgeCase{"above", {0, 100, 1}, {W / 2, H - 80}, 90.0f},
        // behind the player: mirrored through the centre, so behind-right shows on the right
        EdgeCase{"behind right", {5, 0, -10}, {W - 80, H / 2}, 0.0f},
        EdgeCase{"behind left", {-5, 0, -10}, {80, H / 2}, 180.0f},
        // straight behind and below: the arrow points down at the bottom edge
        EdgeCase{"behind, below", {0, -8, -10}, {W / 2, 80}, 270.0f}));

TEST_F(PointerTest, TheArrowFollowsTheObjectiveFrameByFrame) {
    track({0, 0, 10});
    ASSERT_NEAR(arrow_angle(), 270.0f, 1e-3f);
    // Only the target moves here; tracking is not restarted, so the running routine has to pick up
    // the new place within one frame.
    target->transform().set_position({-50, 0, 1});
    step(1, dt);
    EXPECT_NEAR(arrow_at().x, 80.0f, 0.05f);
    EXPECT_NEAR(mathf::delta_angle(arrow_angle(), 180.0f), 0.0f, 0.05f);
}

TEST_F(PointerTest, WithinAMetreArrowAndLabelHideAndSteppingBackShowsThem) {
    track({0, 0, 0.9f});
    EXPECT_FALSE(shown());
    // Hiding must not end the routine: it keeps measuring while hidden, which is what lets the
    // arrow return at 1.2 m.
    step(3, dt);
    EXPECT_FALSE(shown());
    target->transform().set_position({0, 0, 1.2f});
    step(1, dt);
    EXPECT_TRUE(shown());
    EXPECT_EQ(label->get_component<Text>()->text, "1m");
}

TEST_F(PointerTest, StopHidesAndAnUnsetTargetEndsTheTracking) {
    track({0, 0, 5});
    // Stopping takes effect at once: the routine is gone and the arrow hidden before any frame is
    // stepped.
    arrow_ptr->StopTargetPointer();
    EXPECT_FALSE(shown());
    EXPECT_EQ(arrow_ptr->running_count("targetPoint"), 0);

    track({0, 0, 5});
    EXPECT_EQ(arrow_ptr->running_count("targetPoint"), 1);
    // Clearing the target works differently from stopping: the routine ends by itself on its next
    // frame and does not touch visibility.
    arrow_ptr->PointerTarget(nullptr);
    step(1, dt);
    EXPECT_EQ(arrow_ptr->running_count("targetPoint"), 0);
    EXPECT_TRUE(shown());  // left as it was
}

struct ProjectCase {
    Vec2 in, want;
};
class Project : public PointerTest, public ::testing::WithParamInterface<ProjectCase> {};

TEST_P(Project, ToTheRectangleHalfSizeInsideTheScreen) {
    track({0, 0, 5});  // takes the canvas size
    const ProjectCase& c = GetParam();
    Vec2 p = arrow_ptr->ProjectToEdge(c.in.x, c.in.y);
    EXPECT_NEAR(p.x, c.want.x, 1e-3f);
    EXPECT_NEAR(p.y, c.want.y, 1e-3f);
}

// For the first case the input is 1000 right and 100 up from the centre. Only 560 pixels of room
// remain to the right, so both offsets shrink by 0.56 and the result is (1200, 416). In the third
// case height is the limit: 280 of 1000 gives 0.28, hence (668, 640). The centre itself has no
// direction and goes to the top edge.
INSTANTIATE_TEST_SUITE_P(
    Points, Project,
    ::testing::Values(
        // through a side: along the line from the centre
        ProjectCase{{W / 2 + 1000, H / 2 + 100}, {W - 80, H / 2 + 100 * (W / 2 - 80) / 1000}},
        ProjectCase{{W / 2 - 1000, H / 2 - 100}, {80, H / 2 - 100 * (W / 2 - 80) / 1000}},
        // through the top or the bottom
        ProjectCase{{W / 2 + 100, H / 2 + 1000}, {W / 2 + 100 * (H / 2 - 80) / 1000, H - 80}},
        ProjectCase{{W / 2 - 100, H / 2 - 1000}, {W / 2 - 100 * (H / 2 - 80) / 1000, 80}},
        // straight up from the centre (no slope) and the centre itself stay finite
        ProjectCase{{W / 2, H / 2 + 500}, {W / 2, H - 80}}, ProjectCase{{W / 2, H / 2}, {W / 2, H - 80}}));

struct AngleCase {
    Vec2 to;
    float want;
};
// Needs no world, since the angle function is static and works on plain numbers.
class Angle : public ::testing::TestWithParam<AngleCase> {};

TEST_P(Angle, FromTheFirstPointToTheSecond) {
    const AngleCase& c = GetParam();
    // Compared without wrapping, so the exact range matters: the cases to the left give 135 to 225
    // and the ones down and right stay negative, -45 rather than 315. Two equal points give 0.
    EXPECT_NEAR(pointer::CalculateAngle(10, 20, c.to.x, c.to.y), c.want, 1e-3f);
}

INSTANTIATE_TEST_SUITE_P(Directions, Angle,
                         ::testing::Values(AngleCase{{20, 20}, 0.0f}, AngleCase{{20, 30}, 45.0f}, AngleCase{{0, 20}, 180.0f},
                                           AngleCase{{0, 30}, 135.0f}, AngleCase{{0, 10}, 225.0f},
                                           AngleCase{{20, 10}, -45.0f}, AngleCase{{10, 40}, 90.0f},
                                           AngleCase{{10, 0}, -90.0f}, AngleCase{{10, 20}, 0.0f}));

// ---- the small scene scripts --------------------------------------------------------------------

class RatonTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        player = &world->create_object("Player");
        Object& lib_obj = world->create_object("Libreria");
        // Inactive until its references are filled, for the same reason as the marker above.
        lib_obj.set_active(false);
        auto& lib = lib_obj.add_component<game::libreria>();
        lib.jugador = Ref<Object>(player);
        lib.sonidoGame = Ref<game::soundGame>(&world->create_object("Sonido").add_component<game::soundGame>());
        lib_obj.set_active(true);
        mouse = &world->create_object("Mouse");
        mouse->transform().set_position({0, 0, 5});
        // Starts hidden so that a test can tell whether the script switched it on.
        mouse->set_active(false);
        script = &world->create_object("Raton");
        auto& r = script->add_component<game::raton>();
        r.Libreria = Ref<game::libreria>(&lib);
        r.mouse = Ref<Object>(mouse);
        r.sonido = rig::clip("chillido", 0.5f);
        ears = &world->create_object("Ears");
        ears->add_component<AudioListener>();
    }
    // Counts both ways a clip can begin to play, so the tests do not depend on which one the
    // script uses.
    std::vector<AudioRecord> squeaks() {
        std::vector<AudioRecord> out;
        for (const auto& rec : world->system<AudioSystem>().recorded())
            if (rec.clip == "chillido" && (rec.event == AudioEvent::start || rec.event == AudioEvent::one_shot))
                out.push_back(rec);
        return out;
    }
    Object* player = nullptr;
    Object* mouse = nullptr;
    Object* script = nullptr;
    Object* ears = nullptr;
};

TEST_F(RatonTest, FarFromTheMouseNothingHappensAndItCanBeCalledAgain) {
    // The mouse is at z 5, so this is the limit itself, and the limit does not count as near.
    player->transform().set_position({0, 0, 3.5f});  // exactly 1.5 m
    script->send_message("Ejecutar");
    step(1, dt);
    EXPECT_FALSE(mouse->active_self());
    EXPECT_TRUE(squeaks().empty());

    player->transform().set_position({0, 0, 4});
    // The listener stands where the sound is expected, so distance takes nothing off the volume
    // and 1.0 can be checked.
    ears->transform().set_position(player->transform().position());
    // A Ref turns false once its object is destroyed, which lets the test watch the script remove
    // itself.
    Ref<Object> self(script);
    script->send_message("Ejecutar");
    EXPECT_TRUE(mouse->active_self());
    auto s = squeaks();
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].position, player->transform().position());
    EXPECT_NEAR(s[0].volume, 1.0f, 1e-5f);
    // The script must survive 2.4 s after the successful call and be gone by 126 frames, 2.52 s.
    // The earlier call that was out of range starts no countdown.
    step(120, dt);  // 2.4 s
    EXPECT_TRUE(self);
    step(6, dt);
    EXPECT_FALSE(self);
}

class SceneScriptTest : public test::WorldTest {};

// Goes through the world's whole object list without looking at the active flag, since the objects
// wanted here are loaded inactive. Returns the first living match, or nullptr.
Object* named(World& w, const std::string& name) {
    for (auto& o : w.objects())
        if (o->alive() && o->name() == name) return o.get();
    return nullptr;
}

TEST_F(SceneScriptTest, OnEnableRunsItsListEachTimeItsObjectIsEnabled) {
    // eventos is a list of lists of calls, each with a target, a method and an argument.
    ASSERT_TRUE(load(R"({"objects": [
      {"id": "light", "name": "Light", "active": false},
      {"id": "s", "name": "Switch", "active": false, "components": [{"type": "onEnable", "fields": {"eventos": [
        [{"target": "light", "method": "SetActive", "argument": true}]]}}]},
      {"id": "once", "name": "Once", "active": false, "components": [{"type": "onEnable", "fields": {"destruir": true,
        "eventos": [[{"target": "light", "method": "SetActive", "argument": false}]]}}]}
    ]})"));
    Object* lamp = named(*world, "Light");
    Object* sw = named(*world, "Switch");
    Object* once = named(*world, "Once");
    ASSERT_TRUE(lamp && sw && once);
    sw->set_active(true);
    EXPECT_TRUE(lamp->active_self());
    lamp->set_active(false);
    sw->set_active(false);
    // Disabling the switch must not run its list, so the lamp stays off until the next enable.
    EXPECT_FALSE(lamp->active_self());
    sw->set_active(true);
    EXPECT_TRUE(lamp->active_self());

    Ref<Object> gone(once);
    once->set_active(true);
    // The lamp was on just before, so finding it off proves that the list ran even though the
    // object destroys itself in the same call.
    EXPECT_FALSE(lamp->active_self());
    EXPECT_FALSE(gone);
}

TEST_F(SceneScriptTest, LookAtFacesItsTargetLateInTheFrame) {
    ASSERT_TRUE(load(R"({"objects": [
      {"id": "t", "name": "Target", "position": [3, 0, 3]},
      {"id": "e", "name": "Eye", "position": [0, 0, 0], "components": [{"type": "lookAt", "fields": {"target": "t"}}]}
    ]})"));
    step(1, dt);
    Object* eye = world->find("Eye");
    // The target is 3 right and 3 ahead, which is a yaw of 45; moved to the far left it becomes
    // -90, read back as 270.
    EXPECT_NEAR(eye->transform().euler_angles().y, 45.0f, 1e-3f);
    world->find("Target")->transform().set_position({-3, 0, 0});
    step(1, dt);
    EXPECT_NEAR(eye->transform().euler_angles().y, 270.0f, 1e-3f);
}

TEST_F(SceneScriptTest, PosicionHoldsAWorldRotationWhateverTheParentDoes) {
    ASSERT_TRUE(load(R"({"objects": [
      {"id": "r", "name": "Reference", "rotation": [0, 30, 0]},
      {"id": "p", "name": "Parent", "children": [{"id": "c", "name": "Child"}]},
      {"id": "s", "name": "Script", "components": [{"type": "posicion", "fields": {"rot": "r", "thisObj": "c"}}]}
    ]})"));
    world->find("Reference")->transform().set_euler_angles({0, 100, 0});  // read at creation only
    world->find("Parent")->transform().set_euler_angles({0, 60, 20});
    step(1, dt);
    Object* child = world->find("Child");
    // Measured as the angle between two rotations, because the Euler angles of a child under a
    // turned and tilted parent need not read back as the numbers that were set.
    EXPECT_LT(quat::angle(child->transform().rotation(), quat::euler(0, 30, 0)), 0.01f);
}

TEST_F(SceneScriptTest, TheDevelopmentAids) {
    ASSERT_TRUE(load(R"({"objects": [
      {"id": "o", "name": "Thing", "rotation": [10, 20, 30]},
      {"id": "c", "name": "Check", "components": [{"type": "checkPos", "fields": {"objeto": "o"}}]},
      {"id": "m", "name": "Mover", "components": [{"type": "moveforward"}]}
    ]})"));
    step(1, dt);
    // Despite its name, pos receives the watched object's rotation in degrees.
    Vec3 seen = world->find("Check")->get_component<game::checkPos>()->pos;
    EXPECT_NEAR(seen.x, 10.0f, 1e-3f);
    EXPECT_NEAR(seen.y, 20.0f, 1e-3f);
    EXPECT_NEAR(seen.z, 30.0f, 1e-3f);

    Object* mover = world->find("Mover");
    step(10, dt);
    // Ten frames without the key must leave it exactly at the origin.
    EXPECT_EQ(mover->transform().position(), Vec3(0.0f));
    world->system<InputSystem>().key_event("m", true);
    step(1, dt);  // the press lands at the start of this frame
    step(50, dt);
    // The key is never released and the frame of the press already counts, so 51 frames of 0.02 s
    // at one unit per second give 1.02.
    EXPECT_NEAR(mover->transform().position().z, 51 * dt, 1e-3f);
    EXPECT_EQ(mover->transform().position().x, 0.0f);
}

}  // namespace
