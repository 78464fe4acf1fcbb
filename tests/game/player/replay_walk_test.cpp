// Long replays steer the real player: walk-to and look-at drive the room's own look drag and
// walk key, closed-loop on where the camera ends up.
#include "player_fixture.h"

#include "engine/input/replay.h"

#include <algorithm>
#include <cmath>

namespace {

using engine::Input;
using engine::Vec3;
using test::PlayerTest;

class ReplayWalk : public PlayerTest {
protected:
    void play(const char* text) {
        engine::ReplayScript script = engine::parse_replay(text);
        ASSERT_TRUE(script.ok()) << script.error;
        world->system<engine::ReplayPlayer>().play(std::move(script));
    }
    bool finished() { return world->system<engine::ReplayPlayer>().finished(); }
    // Steps until the script is done or the run ended; the frames it took.
    int run_script(int most) {
        int frames = 0;
        while (!finished() && !world->quit_requested() && frames++ < most) step();
        return frames;
    }
    engine::Transform& camera() const { return engine::Camera::main()->transform(); }
    Vec3 at(const char* name) const { return world->find(name)->transform().position(); }
    float flat(const Vec3& p) const {
        Vec3 e = camera().position();
        return std::hypot(p.x - e.x, p.z - e.z);
    }
    // Degrees between the camera's forward and the direction to `p`.
    float off(const Vec3& p) const {
        Vec3 d = glm::normalize(p - camera().position());
        return std::acos(std::clamp(glm::dot(d, camera().forward()), -1.0f, 1.0f)) * 57.2958f;
    }
};

TEST_F(ReplayWalk, WalkToAndLookAtPlayTheRoomWithTheRealControls) {
    for (bool touch : {false, true}) {
        SCOPED_TRACE(touch ? "touch" : "desktop");
        if (!touch) open();
        else {
            world.reset();
            open(true);
        }
        place({0, 0, -10}, 0.0f, 10);
        ASSERT_NE(engine::Camera::main(), nullptr);
        // West across the room to the trees, then the parcel far off in the north-east, then
        // down at the fence behind.
        play("+0 walk-to arbol-2 2 20\n"
             "+0 expect-near Arbol2 2\n"
             "+0 look-at objeto 5\n"
             "+0 key-down x\n"
             "+0 look-at Cerca 5\n");
        bool looked = false;
        int frames = 0;
        while (!finished() && !world->quit_requested() && frames++ < 40 * 60) {
            step();
            if (!looked && Input::get_key_down("x")) {
                looked = true;
                EXPECT_LT(off(at("Objeto")), 3.5f);
            }
        }
        EXPECT_FALSE(world->quit_requested()) << "no command failed";
        EXPECT_TRUE(looked);
        // Turning afterwards swings the camera a little about the body.
        EXPECT_LE(flat(at("Arbol2")), 2.1f);
        EXPECT_GT(flat(at("Arbol2")), 1.0f) << "stopped once in reach";
        EXPECT_LT(off(at("Cerca")), 3.5f);
        EXPECT_GT(cm->yAngle, 3.0f) << "looks down at the fence";
        step(30);
        EXPECT_LT(off(at("Cerca")), 5.0f) << "settled near where it stopped";
        EXPECT_FALSE(Input::get_key("w"));
        EXPECT_FALSE(Input::get_mouse_button(0));
        EXPECT_EQ(Input::touch_count(), 0);
        EXPECT_FALSE(cm->presionado) << "the look drag ended";
    }
}

TEST_F(ReplayWalk, LookAtAndWalkToFindTheirMarkAtTheLowestAndHighestSensitivity) {
    for (float sensitivity : {game::sensibilidad_min, game::sensibilidad_max}) {
        SCOPED_TRACE(sensitivity);
        world.reset();
        world = std::make_unique<engine::World>();
        open();
        place({0, 0, -10}, 0.0f, 10);
        cm->sensibilidad = sensitivity;
        // Ahead on the left, then the foot of a tree behind on the left, then a small mark on the floor.
        play("+0 look-at cajon 6\n+0 key-down x\n+0 look-at arbol-1 6\n+0 key-down y\n"
             "+0 walk-to marcador 0.4 20\n+0 key-down z");
        bool first = false, second = false;
        int frames = 0;
        while (!finished() && !world->quit_requested() && frames++ < 25 * 60) {
            step();
            if (!first && Input::get_key_down("x")) {
                first = true;
                EXPECT_LT(off(at("Cajon")), 3.5f);
            }
            if (!second && Input::get_key_down("y")) {
                second = true;
                EXPECT_LT(off(at("Arbol1")), 3.5f);
            }
        }
        EXPECT_FALSE(world->quit_requested());
        EXPECT_TRUE(first && second);
        EXPECT_TRUE(Input::get_key_down("z"));
        EXPECT_LE(flat(at("MarcadorPosicion")), 0.4f);
        EXPECT_LT(frames, 14 * 60) << "no circling round the mark";
    }
}

TEST_F(ReplayWalk, WalkToRunHoldsTheRunKey) {
    open();
    place({0, 0, -10}, 0.0f, 10);
    play("+0 walk-to arbol-2 2 20 run");
    bool ran = false;
    int frames = 0;
    while (!finished() && !world->quit_requested() && frames++ < 25 * 60) {
        step();
        ran = ran || bt->run;
    }
    EXPECT_FALSE(world->quit_requested());
    EXPECT_TRUE(ran);
    EXPECT_LE(flat(at("Arbol2")), 2.0f);
    EXPECT_LT(frames, 500) << "faster than the walk there (about 600 frames)";
    step(2);
    EXPECT_FALSE(bt->run);
    EXPECT_FALSE(Input::get_key("r"));
}

TEST_F(ReplayWalk, AnUnknownNameOrAPlaceOutOfReachFailsWithCodeThree) {
    open();
    place({0, 0, -10}, 0.0f, 10);
    play("+0 walk-to nadie 1 5");
    step();
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(engine::log::contains("no active object has the id or name \"nadie\"", engine::log::Level::error));

    world.reset();
    world = std::make_unique<engine::World>();
    engine::log::clear_captured();
    open();
    place({0, 0, 15}, 0.0f, 10);
    // The north wall's middle lies inside the wall: the player walks into it and stays short.
    float start = engine::Time::unscaled_time();
    play("+0 walk-to pared-n 0.2 4\n+0 key-down x");
    run_script(10 * 60);
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_NEAR(engine::Time::unscaled_time() - start, 4.0f, 0.1f);
    EXPECT_TRUE(engine::log::contains("from \"pared-n\" after 4.00 s", engine::log::Level::error));
    EXPECT_GT(pos().z, 18.5f) << "it did walk up to the wall";
    step();
    EXPECT_FALSE(Input::get_key("w"));
    EXPECT_FALSE(Input::get_key("x"));

    // While the player is busy the look ignores drags: look-at just runs out of time.
    world.reset();
    world = std::make_unique<engine::World>();
    engine::log::clear_captured();
    open();
    place({0, 0, -10}, 0.0f, 10);
    ctl->haciendo = true;
    play("+0 look-at Cerca 2\n+0 key-down x");
    run_script(5 * 60);
    EXPECT_EQ(world->exit_code(), 3);
    EXPECT_TRUE(engine::log::contains("did not turn toward \"Cerca\" within 2.00 s", engine::log::Level::error));
    EXPECT_FLOAT_EQ(cm->xAngle, 0.0f);
    EXPECT_FALSE(Input::get_key("x"));
}

}  // namespace
