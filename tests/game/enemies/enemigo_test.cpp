// Enemigo in its room north-west of the house: patrol through its door (pulled from inside, pushed
// from outside, kicked in a chase), the chase, the harmless strike, the search, and its reset.
#include "house_fixture.h"

#include "enemies/enemigo.h"
#include "player/motor.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using engine::Vec3;

class EnemigoTest : public test::HouseTest {
protected:
    void SetUp() override {
        HouseTest::SetUp();
        doc->states().stop_all(*doc);
        doc->stop_routine("Destino");
        agent->reset_path();
        put_doctor({3.5f, 0, 8.5f}, 0);
        player_away();
        e = world->find_object_of_type<game::Enemigo>(true);
        ASSERT_NE(e, nullptr);
        engine::Object* o = &e->object();
        EXPECT_FALSE(o->active_self()) << "asleep until the player comes near";
        o->set_active(true);
        puerta = door("Enemigo");
        ASSERT_NE(puerta, nullptr);
        ASSERT_TRUE(step_until([&] { return state() == "Patrullar"; }, 30)) << "it sets out 0.1 s after waking";
    }
    std::string state() const { return e->states().current(*e); }
    Vec3 pos() const { return e->transform().position(); }
    // Puts the enemy at `p` facing `yaw`, walking to waypoint `k` on patrol.
    void patrol_from(Vec3 p, float yaw, int k) {
        e->states().stop_all(*e);
        e->agente->warp(p);
        e->transform().set_euler_angles({0, yaw, 0});
        engine::Physics::sync_transforms();
        e->objetivo = e->wayPoint[static_cast<std::size_t>(k)];
        e->indiceObjetivo = k;
        e->reposoRelampago = false;
        step();
        e->states().go(*e, "Patrullar");
    }
    // Steps until the door is open, recording the door action the animator was given.
    int open_door(int frames) {
        int accion = 0;
        step_until([&] {
            if (int a = e->anim->get_integer("accion"); a != 0) accion = a;
            return puerta->openDoor;
        }, frames);
        return accion;
    }

    game::Enemigo* e = nullptr;
    game::Door1* puerta = nullptr;
};

TEST_F(EnemigoTest, PatrolPullsItsDoorFromInside) {
    patrol_from({-14.0f, 0, 16.0f}, 180, 1);
    ASSERT_EQ(state(), "Patrullar");
    EXPECT_FLOAT_EQ(e->agente->speed, 0.5f);
    ASSERT_TRUE(step_until([&] { return e->Puerta.get() == puerta; }, 10)) << "the scan finds the door on the path";
    const int accion = open_door(60 * 30);
    EXPECT_TRUE(puerta->openDoor);
    EXPECT_EQ(accion, 1) << "inside is the pulling side";
    ASSERT_TRUE(step_until([&] { return !e->haciendo; }, 60 * 5));
    EXPECT_FLOAT_EQ(e->agente->stopping_distance, 1.2f);
    EXPECT_EQ(e->objetivo.get(), e->wayPoint[1].get()) << "back to where it was going";
    ASSERT_TRUE(step_until([&] { return state() == "Reposar"; }, 60 * 60));
    EXPECT_LT(engine::vec::distance(pos(), e->wayPoint[1]->transform().position()), 1.5f);
}

}  // namespace
