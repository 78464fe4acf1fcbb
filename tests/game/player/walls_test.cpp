// Walls: the sensors around the player, what they stop, and the guards for short scene arrays.
#include "player_fixture.h"

#include "engine/physics/collider.h"

namespace {

using engine::Vec2;
using engine::Vec3;
using test::PlayerTest;

class Walls : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        // A fatal failure inside open() also counts for SetUp, so gtest skips the test body and
        // the component pointers are not used while null.
        open();
    }
    // Index 0 is the front sensor, 1 lies between front and right, and 2 is the right one.
    game::SensorPared* sensor(int i) { return mo->triggers[static_cast<std::size_t>(i)]->get_component<game::SensorPared>(); }
    float depth(int i) { return mo->triggers[static_cast<std::size_t>(i)]->transform().local_scale().z; }
    // Counts captured log lines, not matches: a line holding the needle twice adds one.
    int count(const char* needle) {
        int n = 0;
        for (auto& l : engine::log::captured()) n += l.text.find(needle) != std::string::npos;
        return n;
    }
};

TEST_F(Walls, AWallAheadStopsTheWalkAndOnlyTheFrontSensorReportsIt) {
    place({0, 0, 17});
    key("w", true);
    step(150);
    EXPECT_TRUE(mo->adelante);
    EXPECT_FALSE(mo->derecha || mo->izquierda || mo->atras || mo->derechaDelante || mo->izquierdaDelante)
        << mo->derecha << mo->izquierda << mo->atras << mo->derechaDelante << mo->izquierdaDelante << " depth0 " << depth(0);
    float z = pos().z;
    // The wall stands at z = 20, so the player has to stop between 0.38 m and 0.7 m short of it.
    EXPECT_GT(z, 19.3f);
    EXPECT_LT(z, 20.0f - 0.38f);
    // W is still down for this further second; the player must neither creep forward nor be pushed
    // back.
    step(60);
    EXPECT_NEAR(pos().z, z, 1e-3f);
    EXPECT_EQ(joy->position, Vec2(0.0f));
    EXPECT_EQ(sensor(0)->cantidadTrigger, 1);
    key("w", false);
    key("s", true);
    step(60);
    key("s", false);
    step(5);
    EXPECT_FALSE(mo->adelante) << "walking away ends the overlap";
    EXPECT_EQ(sensor(0)->cantidadTrigger, 0);
}

TEST_F(Walls, ACornerLengthensTheSensorBetweenItsWalls) {
    // 0.45 m short of 20 on both axes, close enough for the front and right sensors to touch at
    // once.
    place({19.55f, 0, 19.55f}, 0.0f, 10);
    ASSERT_TRUE(mo->adelante && mo->derecha);
    EXPECT_FLOAT_EQ(depth(1), mo->copyDistancia + 0.17f);
    for (int i : {3, 5, 7}) EXPECT_FLOAT_EQ(depth(i), mo->copyDistancia);
    // The right sensor grows by 0.18 only when both diagonals beside it report a wall, so the
    // expected depth is worked out from those flags.
    EXPECT_FLOAT_EQ(depth(2), mo->derechaDelante && mo->derechaAtras ? mo->copyDistancia + 0.18f : mo->copyDistancia);
    place({0, 0, 0}, 0.0f, 10);
    EXPECT_FLOAT_EQ(depth(1), mo->copyDistancia);
}

TEST_F(Walls, AWallDestroyedWhileTouchingNoLongerBlocks) {
    place({0, 0, -10}, 0.0f, 5);
    engine::Object& w = world->create_object("ParedTemporal");
    w.set_layer(12);
    // The box is 0.2 m thick, so its near face is at -10 + 0.45 + 0.1 - 0.1 = -9.55, 0.45 m ahead
    // of the player.
    w.transform().set_position({0, 1, -10 + 0.45f + 0.1f});
    w.transform().set_local_scale({2, 2, 0.2f});
    w.add_component<engine::BoxCollider>();
    ASSERT_TRUE(step_until([&] { return mo->adelante; }, 10));
    engine::destroy(w);
    step(2);
    // The player never moved away, so the flag can clear only because the sensor lets go of the
    // destroyed collider.
    EXPECT_FALSE(mo->adelante);
    EXPECT_TRUE(sensor(0)->dentro().empty());
}

TEST_F(Walls, TheSensorKeepsTheWallsNotACount) {
    place({0, 0, 19.55f}, 0.0f, 10);
    ASSERT_TRUE(mo->adelante);
    game::SensorPared* s = sensor(0);
    // The handlers are called directly with the real wall collider, which gives the test control
    // over the order of enters and exits.
    engine::Collider* wall = world->find("ParedNorte")->get_component<engine::Collider>();
    // A repeated enter and an exit of something it never held change nothing.
    s->on_trigger_enter(*wall);
    EXPECT_EQ(s->cantidadTrigger, 1);
    s->on_trigger_exit(*world->find("Suelo")->get_component<engine::Collider>());
    EXPECT_TRUE(mo->adelante);
    // One exit of the wall clears it, however many enters came before.
    s->on_trigger_exit(*wall);
    EXPECT_FALSE(mo->adelante);
    EXPECT_EQ(s->cantidadTrigger, 0);
    // Other layers are not walls.
    s->on_trigger_enter(*world->find("Viga")->get_component<engine::Collider>());
    EXPECT_FALSE(mo->adelante);
}

TEST_F(Walls, ShortOrEmptySceneArraysAreLoggedOnceAndSkipped) {
    place({0, 0, -10}, 0.0f, 5);
    ctl->CrouchSound.clear();
    ctl->crouchSound();
    // With no clips to choose from, no sound object may be created.
    EXPECT_EQ(world->find("One shot audio"), nullptr);

    mo->triggers.resize(2);
    key("w", true);
    step(30);
    key("w", false);
    // The walk ran for 30 frames with sensors 2 and up gone, yet the message may appear just once.
    EXPECT_EQ(count("is missing (triggers holds 2)"), 1);
    EXPECT_GT(pos().z, -10.0f + 0.2f) << "the player still walks";

    mo->eventos.clear();
    // Stamina below zero makes the next step set cansado, here with eventos empty.
    mo->resistencia = -0.1f;
    step();
    EXPECT_TRUE(mo->cansado);

    bt->bot.resize(1);
    step();
    ctl->mat.clear();
    engine::Object& venda = world->create_object("Venda");
    ctl->start_routine(ctl->Vendarse(&venda));
    run_for(2.0f);
    // The routine has to run to its end without a material to put on, leaving mascara unset.
    EXPECT_FALSE(ctl->mascara);
    EXPECT_TRUE(engine::log::contains("no bandaged look"));
}

}  // namespace
