/*
 * Checks the scripted movements that put the player or an object in place: the walk up to an item,
 * the glide of an object onto a marker, and small components that copy a marker's position or
 * rotation. The approach and glide tests hand their targets over through Parametros, start a
 * routine on a separate Caller, then step the world by hand and read the flags the routine shares:
 * listo when it is done, mirar while the look runs, detener to stop a glide. The placement tests
 * load a small JSON scene and compare transforms after the load or after a step.
 */
#include "player_rig.h"
#include "support/world_fixture.h"

#include "engine/core/random.h"

#include <cmath>
#include <memory>
#include <set>

using namespace engine;
using game::Posicionar;
using game::PosicionarObjeto;

namespace {

// Passed to step() so that frame counts turn into times: 50 frames are one second, 10 are 0.2 s.
constexpr float dt = 0.02f;

// An empty component that hosts the routines under test, so running_count() on it tells whether
// one has ended.
class Caller : public Behaviour {};


class ApproachTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        r = std::make_unique<rig::PlayerRig>(*world);
        // Gives footsteps a clip, so that each leaves a one-shot for steps_heard() to count.
        r->foot->tierra = {rig::clip("tierra-paso")};
        r->activate();
        step(10, dt);
        ASSERT_TRUE(r->cc->is_grounded());

        Object& o = world->create_object("PosicionarPick");
        // Kept inactive while the references are filled in, so the component wakes with all of
        // them set. It finds control, step and Motor itself, which the ASSERT below confirms.
        o.set_active(false);
        pick = &o.add_component<Posicionar>();
        pick->jugador = Ref<Object>(r->player);
        pick->camSec = Ref<Object>(r->camSec);
        pick->camara = Ref<game::cam>(r->look);
        pick->joy = Ref<game::myJoystick>(r->joy);
        o.set_active(true);
        ASSERT_TRUE(pick->control && pick->step && pick->Motor);

        caller = &world->create_object("Caller").add_component<Caller>();
        // Drops sounds made while the rig settled, so each test counts footsteps from zero.
        world->system<AudioSystem>().clear_recorded();
    }

    // An object to reach `distance` m ahead, and something to look at.
    void plan(float distance, float limite, float speed, Vec3 look_at = {0, 1.6f, 3}, float height = 0.0f) {
        // Ahead means +z, and both markers are offset from where the player stands at this moment,
        // so a later move of the player does not shift them.
        item = &r->marker("Item", r->where() + Vec3(0, height, distance));
        look = &r->marker("Look", r->where() + look_at);
        // limite is the reach, the distance from the item at which the player should stand. This
        // has to run before AjustarPosicion starts, since the routine works from these values.
        pick->Parametros(item, look, limite, speed, 2.0f);
    }
    // Counts every one-shot recorded, so it equals the footsteps only while nothing else plays
    // one.
    int steps_heard() { return static_cast<int>(rig::one_shots(*world).size()); }

    std::unique_ptr<rig::PlayerRig> r;
    Posicionar* pick = nullptr;
    Caller* caller = nullptr;
    Object* item = nullptr;
    Object* look = nullptr;
};

TEST_F(ApproachTest, WithinReachTheApproachEndsInItsSecondFrameWithoutAStep) {
    plan(0.52f, 0.5f, 1.0f);  // 0.02 m past the reach: inside the 0.03 m slack
    Vec3 start = r->where();
    // start_routine runs the routine up to its first wait at once, so the checks before the next
    // step already see its first frame.
    caller->start_routine(pick->AjustarPosicion(), "Acercar");
    EXPECT_FALSE(pick->listo);
    EXPECT_FALSE(r->control->haciendo);  // the first frame only plans
    step(1, dt);
    EXPECT_TRUE(pick->listo);
    EXPECT_FALSE(pick->mirar);  // the look was started and released in that same frame
    EXPECT_TRUE(r->control->haciendo);
    EXPECT_TRUE(r->joy->bloqueado);
    EXPECT_TRUE(r->body->get_bool("forceIdle"));
    EXPECT_TRUE(r->look->reset4);
    // Another 0.6 s, long enough to show a late footstep, a drift or a look routine still running
    // on pick.
    step(30, dt);
    EXPECT_EQ(steps_heard(), 0);
    EXPECT_NEAR(vec::horizontal_distance(r->where(), start), 0.0f, 1e-3f);
    EXPECT_EQ(pick->running_count("Mirar"), 0);
}

TEST_F(ApproachTest, TheWalkStopsShortOfTheObjectByTheReach) {
    // 2.5 m to the item less the 0.5 m reach leaves a walk of 2 m.
    plan(2.5f, 0.5f, 1.0f);
    Vec3 goal = item->transform().position();
    float t0 = Time::time();
    caller->start_routine(pick->AjustarPosicion(), "Acercar");
    // The second frame starts the walk: the look is on and the controller is forced to walk.
    step(1, dt);
    EXPECT_FALSE(pick->listo);
    EXPECT_TRUE(pick->mirar);
    EXPECT_TRUE(r->control->CamCamina);
    EXPECT_TRUE(r->control->forzarCaminar);
    float done_at = -1.0f;
    // Stops at the first frame with listo set, and gives up after 300 frames (6 s) with done_at
    // still negative.
    for (int i = 0; i < 300 && done_at < 0; ++i) {
        step(1, dt);
        if (pick->listo) done_at = Time::time() - t0;
    }
    ASSERT_GT(done_at, 0.0f);
    // A walk of D metres lasts about D / (2 × speed); it ends 0.1 m short of the stand point.
    EXPECT_NEAR(done_at, 2.0f / 2.0f, 0.25f);
    float left = vec::horizontal_distance(r->where(), goal);
    // Stopping up to 0.1 m before a stand point 0.5 m from the item leaves 0.5 to 0.6 m; the extra
    // millimetre absorbs rounding.
    EXPECT_GE(left, 0.5f - 1e-3f);
    EXPECT_LE(left, 0.6f + 1e-3f);
    EXPECT_FALSE(pick->mirar);
    EXPECT_FALSE(r->control->CamCamina);
    EXPECT_FALSE(r->control->forzarCaminar);
    EXPECT_FALSE(r->control->restaurarRotacion);
    // The player stays busy until the caller resets the controller.
    EXPECT_TRUE(r->control->haciendo);
    EXPECT_TRUE(r->joy->bloqueado);
}

TEST_F(ApproachTest, TheFirstFootstepComesSixTenthsIntoTheWalk) {
    // 3.5 m at 2 × 0.8 = 1.6 m/s takes about 2.2 s, enough for at least two footsteps 0.6 s apart.
    plan(4.0f, 0.5f, 0.8f);
    float t0 = Time::time();
    caller->start_routine(pick->AjustarPosicion(), "Acercar");
    std::vector<float> heard;
    for (int i = 0; i < 400 && !pick->listo; ++i) {
        // Comparing the count before and after a single step dates each footstep to its frame.
        int before = steps_heard();
        step(1, dt);
        if (steps_heard() > before) heard.push_back(Time::time() - t0);
    }
    ASSERT_GE(heard.size(), 2u);
    // The first frame only plans, so the 0.6 s begin one frame late: 0.02 + 0.6 = 0.62 s, give or
    // take a frame.
    EXPECT_NEAR(heard[0], dt + 0.6f, dt + 1e-4f);
    EXPECT_NEAR(heard[1] - heard[0], 0.6f, dt + 1e-4f);
}

TEST_F(ApproachTest, AWallInFrontStopsTheApproachWhereThePlayerStands) {
    plan(3.0f, 0.5f, 1.0f);
    caller->start_routine(pick->AjustarPosicion(), "Acercar");
    // 0.2 s into a walk of about 1.25 s, so the approach is still under way when the wall appears.
    step(10, dt);
    ASSERT_FALSE(pick->listo);
    // No wall is built: the motor's flag is raised by hand, and one diagonal sensor is enough to
    // end the approach.
    r->mot->izquierdaDelante = true;
    Vec3 stopped = r->where();
    step(1, dt);
    EXPECT_TRUE(pick->listo);
    EXPECT_FALSE(pick->mirar);
    EXPECT_TRUE(r->control->forzarCaminar);  // an end at the wall leaves it as it was
    step(10, dt);
    EXPECT_NEAR(vec::horizontal_distance(r->where(), stopped), 0.0f, 1e-3f);
}

struct LookCase {
    const char* name;
    Vec3 look_at;  // from the player's feet
    bool lookY;
    // In degrees: positive pitch looks down, positive yaw turns right.
    float pitch, yaw;  // what the camera is sent
};
// gtest calls this to print a parameter; without it a failure would show the struct's raw bytes.
void PrintTo(const LookCase& c, std::ostream* os) { *os << c.name; }

class Look : public ApproachTest, public ::testing::WithParamInterface<LookCase> {};

TEST_P(Look, TheCameraFollowsTheAimWithinItsPitchLimits) {
    const LookCase& c = GetParam();
    plan(3.0f, 0.5f, 1.0f, c.look_at);
    // With the player at yaw 0, the expected yaw angles can be given straight from +z.
    r->player->transform().set_euler_angles({0, 0, 0});
    caller->start_routine(pick->Mirar(c.lookY), "Mirar");
    EXPECT_TRUE(pick->mirar);
    // Nothing has been stepped yet: the routine sends its first aim before its first wait.
    EXPECT_NEAR(r->look->lookY, c.pitch, 0.05f);
    // Compared as a difference on the circle, so 359.99 and 0 count as nearly equal.
    EXPECT_NEAR(mathf::delta_angle(r->look->lookX, c.yaw), 0.0f, 0.05f);
    // Clearing mirar is how the look is ended; the routine sees it on its next frame.
    pick->mirar = false;
    step(1, dt);
    EXPECT_EQ(caller->running_count("Mirar"), 0);
}

// The eye is 1.6 m above the feet. For "above", the aim is 28.4 m up and 1 m ahead, about 88
// degrees, cut to 44. For "right, tilt only", the drop is 2 m over √8 ≈ 2.83 m of ground, so the
// pitch is atan(0.707) = 35.26.
INSTANTIATE_TEST_SUITE_P(
    Aims, Look,
    ::testing::Values(
        // 1 m ahead of the eye and 1 m down: 45 degrees down
        LookCase{"below", {0, 0.6f, 1}, false, 45.0f, 0.0f},
        // far above the eye: at most 44 up
        LookCase{"above", {0, 30.0f, 1}, false, -44.0f, 0.0f},
        // off to the right and level
        LookCase{"right", {2, 1.6f, 2}, false, 0.0f, 45.0f},
        // with lookY only the pitch follows; the yaw stays the player's
        LookCase{"right, tilt only", {2, -0.4f, 2}, true, 35.26f, 0.0f}));

// ---- PosicionarObjeto ---------------------------------------------------------------------------

class GlideTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        glider = &world->create_object("Glider").add_component<PosicionarObjeto>();
        caller = &world->create_object("Caller").add_component<Caller>();
        thing = &world->create_object("Ladder");
        target = &world->create_object("Marker");
        target->transform().set_position({2, 1, 0});
        target->transform().set_euler_angles({0, 90, 0});
        // The thing starts at the origin without rotation, so the glide covers √5 ≈ 2.24 m and a
        // quarter turn.
        glider->Parametros(thing, target, 1.0f);
    }
    PosicionarObjeto* glider = nullptr;
    Caller* caller = nullptr;
    Object* thing = nullptr;
    Object* target = nullptr;
};

TEST_F(GlideTest, AGlideOfSpeedOneLastsALittleOverASecond) {
    float t0 = Time::time();
    caller->start_routine(glider->Posicionar(), "Glide");
    EXPECT_FALSE(glider->listo);
    float done_at = -1.0f;
    for (int i = 0; i < 100 && done_at < 0; ++i) {
        step(1, dt);
        if (glider->listo) done_at = Time::time() - t0;
    }
    // 2.24 m in about one second shows that the speed is a share of the way per second, not metres
    // per second. The lower bound rules out a jump straight to the marker.
    EXPECT_GE(done_at, 0.97f);
    EXPECT_LT(done_at, 1.1f);
    // The glide may end a hair short, so a centimetre and half a degree are allowed.
    EXPECT_NEAR(vec::distance(thing->transform().position(), target->transform().position()), 0.0f, 0.01f);
    EXPECT_LT(quat::angle(thing->transform().rotation(), target->transform().rotation()), 0.5f);
}

TEST_F(GlideTest, DetenerEndsAGlideAtItsNextFrameWithListo) {
    caller->start_routine(glider->Posicionar(), "Glide");
    step(10, dt);
    glider->detener = true;
    step(1, dt);
    // listo is set on an early stop too, so a caller waiting for it goes on; by itself it does not
    // prove that the thing arrived.
    EXPECT_TRUE(glider->listo);
    EXPECT_EQ(caller->running_count("Glide"), 0);
    // After about 0.2 s most of the 2.24 m is left; stopping must not snap the thing onto the
    // marker.
    EXPECT_GT(vec::distance(thing->transform().position(), target->transform().position()), 0.5f);
}

TEST_F(GlideTest, TheHoldSitsExactlyOnAMovingMarkerAndLeavesListoAlone) {
    // Set by hand so that the last check can tell whether the hold ever touched it.
    glider->listo = false;
    caller->start_routine(glider->PosicionarConstante(), "Hold");
    step(60, dt);
    target->transform().set_position({-3, 2, 5});
    step(1, dt);
    // Exact equality one frame after the marker jumped: the hold copies the position instead of
    // easing toward it.
    EXPECT_EQ(thing->transform().position(), target->transform().position());
    glider->detener = true;
    step(1, dt);
    EXPECT_EQ(caller->running_count("Hold"), 0);
    EXPECT_FALSE(glider->listo);
}

TEST_F(GlideTest, AjustarRotacionTurnsWithoutMoving) {
    caller->start_routine(glider->AjustarRotacion(), "Turn");
    // 1.2 s, a little more than a turn at speed 1 needs.
    step(60, dt);
    EXPECT_TRUE(glider->listo);
    EXPECT_EQ(thing->transform().position(), Vec3(0.0f));
    EXPECT_LT(quat::angle(thing->transform().rotation(), target->transform().rotation()), 0.5f);
}

// ---- the small placement scripts -----------------------------------------------------------------

class PlacementTest : public test::WorldTest {};

TEST_F(PlacementTest, RandomPositionWithOneSpotAlwaysLandsThere) {
    for (int seed = 1; seed <= 5; ++seed) {
        world = std::make_unique<World>();
        // Seeded before load(), because the spot is drawn during the load: the positions below are
        // checked without a step.
        Random::seed(static_cast<std::uint64_t>(seed));
        ASSERT_TRUE(load(R"({"objects": [
          {"id": "spot", "name": "Spot", "position": [4, 0, -2], "rotation": [0, 120, 0]},
          {"id": "thing", "name": "Thing"},
          {"id": "icon", "name": "Icon"},
          {"id": "r", "name": "Random", "components": [{"type": "RandomPosition", "fields": {"pos": [
            {"useRotation": true, "target": ["spot"], "thisObj": "thing", "icon": "icon", "upDistance": 1.5}]}}]}
        ]})"));
        Object* thing = world->find("Thing");
        ASSERT_NE(thing, nullptr);
        EXPECT_EQ(thing->transform().position(), Vec3(4, 0, -2));
        EXPECT_NEAR(thing->transform().euler_angles().y, 120.0f, 1e-3f);
        // The icon sits upDistance above the chosen spot: 0 + 1.5.
        EXPECT_EQ(world->find("Icon")->transform().position(), Vec3(4, 1.5f, -2));
        // The component removes itself.
        EXPECT_EQ(world->find("Random")->get_component<game::RandomPosition>(), nullptr);
    }
}

TEST_F(PlacementTest, RandomPositionPicksEverySpotOverManyLoads) {
    std::set<float> xs;
    // With three equally likely spots, 40 draws miss one of them less than once in a million. The
    // seeds are fixed, so the result repeats from run to run.
    for (int seed = 1; seed <= 40; ++seed) {
        world = std::make_unique<World>();
        Random::seed(static_cast<std::uint64_t>(seed));
        ASSERT_TRUE(load(R"({"objects": [
          {"id": "a", "name": "A", "position": [1, 0, 0]}, {"id": "b", "name": "B", "position": [2, 0, 0]},
          {"id": "c", "name": "C", "position": [3, 0, 0]}, {"id": "thing", "name": "Thing"},
          {"id": "r", "name": "Random", "components": [{"type": "RandomPosition", "fields": {"pos": [
            {"target": ["a", "b", "c"], "thisObj": "thing"}]}}]}
        ]})"));
        xs.insert(world->find("Thing")->transform().position().x);
    }
    // Comparing whole sets also catches a thing left at x = 0, where it starts.
    EXPECT_EQ(xs, (std::set<float>{1.0f, 2.0f, 3.0f}));
}

struct FollowCase {
    const char* type;
    // A piece of JSON pasted after target and thisObj, so it must be comma-separated members
    // without a trailing comma.
    const char* fields;
    Vec3 want_position;
    float want_yaw;
};
void PrintTo(const FollowCase& c, std::ostream* os) { *os << c.type << " " << c.fields; }

class Follow : public PlacementTest, public ::testing::WithParamInterface<FollowCase> {};

TEST_P(Follow, LateEachFrameTheObjectTakesTheMarkersPlace) {
    const FollowCase& c = GetParam();
    std::string json = std::string(R"({"objects": [
      {"id": "m", "name": "Marker", "position": [5, 6, 7], "rotation": [0, 30, 0]},
      {"id": "o", "name": "Thing", "position": [1, 2, 3]},
      {"id": "f", "name": "Follower", "components": [{"type": ")") + c.type + R"(", "fields": {"target": "m", "thisObj": "o", )" +
                       c.fields + "}}]}]}";
    ASSERT_TRUE(load(json));
    // The copy is made during a frame, so one step has to pass before the positions are compared.
    step(1);
    Object* thing = world->find("Thing");
    EXPECT_EQ(thing->transform().position(), c.want_position);
    EXPECT_NEAR(mathf::delta_angle(thing->transform().euler_angles().y, c.want_yaw), 0.0f, 1e-3f);
    // The marker moves: the follower keeps up in the same frame.
    world->find("Marker")->transform().set_position({-1, -1, -1});
    step(1);
    Vec3 p = thing->transform().position();
    // An expected x of 5 is the marker's own, which marks the cases that follow x. In the others
    // the thing keeps its x of 1 and this check does not apply.
    if (c.want_position.x == 5.0f) {
        EXPECT_EQ(p.x, -1.0f);
    }
}

// Expected positions mix the marker's (5, 6, 7) with the thing's own (1, 2, 3): following x and z
// but not y gives (5, 2, 7).
INSTANTIATE_TEST_SUITE_P(
    Scripts, Follow,
    ::testing::Values(FollowCase{"RotAndPos", R"("pos": true, "rot": false)", {5, 6, 7}, 0.0f},
                      FollowCase{"RotAndPos", R"("pos": false, "rot": true)", {1, 2, 3}, 30.0f},
                      FollowCase{"RotAndPos", R"("pos": true, "rot": true)", {5, 6, 7}, 30.0f},
                      FollowCase{"PocisionarXYZ", R"("x": true, "y": false, "z": true)", {5, 2, 7}, 0.0f},
                      FollowCase{"PocisionarXYZ", R"("x": false, "y": true, "z": false)", {1, 6, 3}, 0.0f}));

TEST_F(PlacementTest, PosRotCopiesOnceAndRemovesItsObjectAfterTheDelay) {
    ASSERT_TRUE(load(R"({"objects": [
      {"id": "m", "name": "Marker", "position": [5, 6, 7], "rotation": [0, 30, 0]},
      {"id": "o", "name": "Thing", "components": [{"type": "PosRot"}]}
    ]})"));
    Object* thing = world->find("Thing");
    Object* marker = world->find("Marker");
    auto* pr = thing->get_component<game::PosRot>();
    // Pos and Rot act at once, so the checks below need no step. Moving the marker afterwards
    // shows that no link to it remains.
    pr->Pos(marker);
    pr->Rot(marker);
    EXPECT_EQ(thing->transform().position(), Vec3(5, 6, 7));
    EXPECT_NEAR(thing->transform().euler_angles().y, 30.0f, 1e-3f);
    marker->transform().set_position({0, 0, 0});
    step(1);
    EXPECT_EQ(thing->transform().position(), Vec3(5, 6, 7));

    // A Ref turns false once its object is gone, whereas the raw pointer would dangle and must not
    // be read after the delay.
    Ref<Object> ref(thing);
    pr->handleDestruir(0.5f);
    step(20, dt);  // 0.4 s
    EXPECT_TRUE(ref);
    // Six more frames bring the total to 0.52 s, just past the 0.5 s delay.
    step(6, dt);
    EXPECT_FALSE(ref);
}

}  // namespace
