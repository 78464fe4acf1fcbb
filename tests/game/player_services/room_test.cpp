// The test room with the player services: its pieces load and work together.
#include "game/player/player_fixture.h"
#include "engine/audio/audio_system.h"
#include "engine/ui/graphic.h"
#include "player/footsteps.h"
#include "player/positioning.h"
#include "player/pushing.h"
#include "player/pointer.h"

using namespace engine;

class Room : public test::PlayerTest {};

TEST_F(Room, LoadsWithTheServices) {
    open();
    for (const auto& l : log::captured())
        if (l.level == log::Level::error) ADD_FAILURE() << l.text;
    auto* foot = jugador->get_component<game::stepFoot>();
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->sonidos.size(), 4u) << "the four steps on the ground under the start";
    EXPECT_FLOAT_EQ(foot->volume, 0.25f);
    auto* p = world->find("PunteroObjetivo")->get_component<game::pointer>();
    EXPECT_EQ(p->running_count("targetPoint"), 1);
    EXPECT_TRUE(world->find("Flecha") != nullptr);
    auto* label = world->find("DistanciaObjetivo")->get_component<Text>();
    std::printf("label %s arrow %f %f rot %f\n", label->text.c_str(), world->find("Flecha")->transform().position().x,
                world->find("Flecha")->transform().position().y, world->find("Flecha")->transform().euler_angles().z);
    EXPECT_FALSE(label->text.empty());
}

TEST_F(Room, WalkToTheMarker) {
    open();
    auto* pos = world->find("PosicionarEstatico")->get_component<game::PosicionarEstatico>();
    Object* m = world->find("MarcadorPosicion");
    pos->Parametros(m, 0.5f, Vec3(20, 90, 0), 1.0f);
    pos->AjustarPosicion();
    EXPECT_TRUE(step_until([&] { return pos->listo; }, 300));
    std::printf("at %f %f\n", jugador->transform().position().x, jugador->transform().position().z);
    ctl->Reset();
}

TEST_F(Room, PushTheBox) {
    open();
    place({-3, 0, 2.0f}, 0.0f);
    Object* caja = world->find("CajaEmpujable");
    Vec3 start = caja->transform().position();
    caja->send_message("Interactuar");
    EXPECT_TRUE(step_until([&] { return mo->empujar; }, 400));
    joy->position1 = Vec2(0, 1);
    step(120);
    Vec3 moved = caja->transform().position();
    std::printf("box %f -> %f, player z %f\n", start.z, moved.z, jugador->transform().position().z);
    EXPECT_GT(moved.z, start.z + 0.1f);
    joy->position1 = Vec2(0, -0.5f);
    step(2);
    EXPECT_FALSE(mo->empujar);
    joy->position1 = Vec2(0, 0);
    EXPECT_TRUE(step_until([&] { return !ctl->haciendo; }, 100));
    EXPECT_TRUE(world->find("AvisoCaja") != nullptr);
}
