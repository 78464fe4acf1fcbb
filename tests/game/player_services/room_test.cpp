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
    // Every error logged so far is reported with its text, and the checks below still run, since
    // ADD_FAILURE does not end the test.
    for (const auto& l : log::captured())
        if (l.level == log::Level::error) ADD_FAILURE() << l.text;
    auto* foot = jugador->get_component<game::stepFoot>();
    ASSERT_NE(foot, nullptr);
    EXPECT_EQ(foot->sonidos.size(), 4u) << "the four steps on the ground under the start";
    EXPECT_FLOAT_EQ(foot->volume, 0.25f);
    auto* p = world->find("PunteroObjetivo")->get_component<game::pointer>();
    // Exactly one routine may follow the target; two would mean it was started twice.
    EXPECT_EQ(p->running_count("targetPoint"), 1);
    EXPECT_TRUE(world->find("Flecha") != nullptr);
    auto* label = world->find("DistanciaObjetivo")->get_component<Text>();
    EXPECT_FALSE(label->text.empty());
}

// The walk ends because the player arrived, well before its 3 s time-out, standing on the marker
// with the view turned to the asked angles.
TEST_F(Room, WalkToTheMarker) {
    open();
    place({0, 0, 0}, 0.0f);
    auto* pos = world->find("PosicionarEstatico")->get_component<game::PosicionarEstatico>();
    Object* m = world->find("MarcadorPosicion");
    Vec3 target = m->transform().position();
    // Without this distance the walk could end at once, and the checks on arrival would prove
    // nothing.
    ASSERT_GT(vec::horizontal_distance(jugador->transform().position(), target), 1.0f) << "a real walk";
    // The target and view angles have to be handed over before the walk is started.
    pos->Parametros(m, 0.5f, Vec3(20, 90, 0), 1.0f);
    pos->AjustarPosicion();
    int frames = 0;
    // 300 frames are 5 s at 60 a second, longer than the time-out. A walk that timed out would
    // leave the loop as well, which is why the frame count is checked afterwards.
    while (!pos->listo && frames < 300) {
        step();
        ++frames;
    }
    ASSERT_TRUE(pos->listo);
    EXPECT_LT(static_cast<float>(frames) / 60.0f, game::PosicionarEstatico::plain_timeout - 0.5f)
        << "ended by arriving, not by the time-out";
    Vec3 at = jugador->transform().position();
    EXPECT_NEAR(at.x, target.x, 0.05f);
    EXPECT_NEAR(at.z, target.z, 0.05f);
    // The view gets another second to settle; the 20 compared next is the first component of the
    // angles passed above.
    step(60);
    EXPECT_NEAR(cm->yAngle, 20.0f, 1.0f);
    ctl->Reset();
}

TEST_F(Room, PushTheBox) {
    open();
    place({-3, 0, 2.0f}, 0.0f);
    Object* caja = world->find("CajaEmpujable");
    Vec3 start = caja->transform().position();
    caja->send_message("Interactuar");
    // The walk to the box comes first, so holding it may take up to 400 frames.
    EXPECT_TRUE(step_until([&] { return mo->empujar; }, 400));
    // Full stick forward for 120 frames has to carry the box more than 0.1 m along z.
    joy->position1 = Vec2(0, 1);
    step(120);
    Vec3 moved = caja->transform().position();
    EXPECT_GT(moved.z, start.z + 0.1f);
    joy->position1 = Vec2(0, -0.5f);
    step(2);
    EXPECT_FALSE(mo->empujar);
    // The stick is centred so that the player is not still being steered while the release
    // finishes.
    joy->position1 = Vec2(0, 0);
    EXPECT_TRUE(step_until([&] { return !ctl->haciendo; }, 100));
    EXPECT_TRUE(world->find("AvisoCaja") != nullptr);
}
