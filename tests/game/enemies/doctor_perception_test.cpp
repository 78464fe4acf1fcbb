// What the Doctor sees, how it feeds its animator from a move, and its navigation helpers.
#include "house_fixture.h"

#include "enemies/nav_scripts.h"
#include "engine/nav/nav_mesh.h"

#include <cmath>
#include <set>

namespace {

using engine::Vec3;
using test::HouseTest;

// Calls the Doctor's sight, movement and navigation helpers directly and checks what they return
// or leave in the animator and in his own fields. The set-up stops his states and his agent, so
// that no running state interferes and he stays where a test puts him. The tests then place him
// and, for sight, the player by coordinates in the fixture's house. Results that hang on a path
// need a destination and at least one step before they are read. The last tests also build small
// objects of their own for bearings, mesh points and patrol lines.
class DoctorPerception : public HouseTest {
protected:
    void SetUp() override {
        HouseTest::SetUp();
        doc->states().stop_all(*doc);
        step();
        // A stopped agent still gets a path for a new destination but does not walk it, so
        // remaining distances stay those of the placement.
        agent->set_is_stopped(true);
    }
};

struct SightCase {
    const char* what;
    int dificultad;
    float doctor_x, yaw, player_x;
    bool seen;
};

// Worked through: from x = -4.5 the centre is at -0.5, so players at -4.0 and 3.0 are both 3.5 m
// from it, outside the radius of 3 at difficulty 0 and inside the 6 at difficulty 1. From x = -1
// the centre is at 3, and a player at -4 is 7 m away: outside 6, inside the 9 of difficulty 2.
TEST_F(DoctorPerception, SightIsASphereAheadScaledByDifficultyAlongAClearLine) {
    // Along z = 3.5 in room A; the sphere's centre lies 4 m ahead of the Doctor, radius 6 × factor.
    const SightCase cases[] = {
        {"close in front, difficulty 0 (half radius)", 0, -4.5f, 90, -4.0f, false},
        {"close in front, difficulty 1", 1, -4.5f, 90, -4.0f, true},
        {"at the sphere's centre, difficulty 0", 0, -4.5f, 90, -0.5f, true},
        {"far in front, difficulty 0", 0, -4.5f, 90, 3.0f, false},
        {"far in front, difficulty 1", 1, -4.5f, 90, 3.0f, true},
        {"3 m in front", 1, -1.0f, 90, 2.0f, true},
        {"3 m behind", 1, -1.0f, 90, -4.0f, false},
        {"3 m behind, difficulty 2 (one and a half)", 2, -1.0f, 90, -4.0f, true},
        {"3 m behind, difficulty 3 reads as 1", 3, -1.0f, 90, -4.0f, false},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.what);
        difficulty(c.dificultad);
        put_doctor({c.doctor_x, 0, 3.5f}, c.yaw);
        place({c.player_x, 0, 3.5f}, 0, 2);
        EXPECT_EQ(doc->canSeeTarget(), c.seen);
    }
    // The key absent counts as 0.
    engine::Store::current().delete_key("dificultad");
    // The first row's placement again: a factor of 1 would see the player here, so not seeing him
    // shows that the missing key gives the half radius.
    put_doctor({-4.5f, 0, 3.5f}, 90);
    place({-4.0f, 0, 3.5f}, 0, 2);
    EXPECT_FALSE(doc->canSeeTarget());
}

TEST_F(DoctorPerception, NoSightThroughWallsOfAHiddenOrInvisiblePlayerAndTheCandleChangesNothing) {
    difficulty(1);
    put_doctor({-2.5f, 0, 3.0f}, 0);
    // Facing +z from z = 3 puts the sphere's centre at z = 7, exactly on the player, so only the
    // wall can hide him.
    place({-2.5f, 0, 7.0f}, 0, 5);  // inside the sphere, beyond the inner wall
    EXPECT_FALSE(doc->canSeeTarget());
    place({-2.5f, 0, 4.5f}, 0, 5);
    ASSERT_TRUE(doc->canSeeTarget());

    ctl->velaOn = true;  // a lit candle does not make the player visible where he is not
    EXPECT_TRUE(doc->canSeeTarget());
    place({-2.5f, 0, -3.0f}, 0, 5);  // behind the front wall
    EXPECT_FALSE(doc->canSeeTarget());
    ctl->velaOn = false;

    place({-2.5f, 0, 3.6f}, 0, 5);  // touching distance
    ASSERT_TRUE(doc->canSeeTarget());
    // Hiding wins over distance and a clear line: the same spot was seen just above.
    ctl->escondido = true;
    EXPECT_FALSE(doc->canSeeTarget());
    ctl->escondido = false;
    // One call both blinds the Doctor and stops his agent; the call with false must bring sight
    // back without moving anyone.
    doc->StopDoctor(true);
    EXPECT_FALSE(doc->canSeeTarget());
    EXPECT_TRUE(agent->is_stopped());
    doc->StopDoctor(false);
    EXPECT_TRUE(doc->canSeeTarget());
}

struct PulseCase {
    const char* state;
    float turn;  // radians, positive to the right
    int pulse;   // 0: none
};

// The right and left limits differ in locomotion: 2.35 to the right gives 4, but 2.35 to the left
// gives only -2, and -4 comes by 2.45. A state other than idle and locomotion gives no pulse,
// however large the turn.
TEST_F(DoctorPerception, TurnPulsesFollowTheStateAndTheTurnAmount) {
    const PulseCase cases[] = {
        {"idle", 1.57f, 2},  {"idle", 0.5f, 0},    {"idle", 0.7f, 1},    {"idle", -1.2201f, -2}, {"idle", -0.9f, -1},
        {"idle", 2.5f, 3},   {"idle", 3.0f, 4},    {"idle", -2.5f, -3},  {"idle", -3.0f, -4},
        {"locomotion", 2.35f, 4}, {"locomotion", -2.35f, -2}, {"locomotion", 1.0f, 0}, {"locomotion", 1.5f, 2},
        {"locomotion", -2.45f, -4}, {"Reposo", 2.0f, 0},
    };
    put_doctor({-2.5f, 0, 3.0f}, 0);
    for (const PulseCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " " << c.turn);
        anim->play(c.state, 0);
        // Cleared for each row, or a pulse left by the row before would fail the rows that expect
        // 0.
        anim->set_integer("angle", 0);
        // He faces +z, so the sine goes to x and the cosine to z: a turn of 1.57 gives about (1,
        // 0, 0), straight to his right.
        doc->Moverse(Vec3(std::sin(c.turn), 0, std::cos(c.turn)));
        EXPECT_EQ(anim->get_integer("angle"), c.pulse);
    }
}

TEST_F(DoctorPerception, TheForwardAmountIsCappedAtHalfNearTheEndOfThePath) {
    put_doctor({-2.5f, 0, 3.0f}, 0);
    doc->velocidadTransicionMove = 1e-4f;  // no damping to speak of
    agent->set_destination({-2.5f, 0, 4.0f});
    step();
    ASSERT_LT(doc->RemainingDistance(), doc->BrakingDistance);
    doc->Moverse(Vec3(0, 0, 0.9f));
    EXPECT_NEAR(anim->get_float("Forward"), 0.5f, 1e-3f);
    doc->Moverse(Vec3(0, 0, 0.3f));
    EXPECT_NEAR(anim->get_float("Forward"), 0.3f, 1e-3f);
    doc->Moverse(Vec3(0, 0, 3.0f));  // longer than 1: normalised, then capped
    EXPECT_NEAR(anim->get_float("Forward"), 0.5f, 1e-3f);
    agent->set_destination({-2.5f, 0, -4.0f});
    step();
    ASSERT_GT(doc->RemainingDistance(), doc->BrakingDistance);
    // The same 0.9 that was cut to 0.5 near the end now passes whole, so the cap depends on the
    // remaining distance.
    doc->Moverse(Vec3(0, 0, 0.9f));
    EXPECT_NEAR(anim->get_float("Forward"), 0.9f, 1e-3f);
}

TEST_F(DoctorPerception, APathThroughTwoDoorsReportsTheFirstAlongIt) {
    struct Case {
        Vec3 from;
        const char* to;
        const char* first;
    } cases[] = {{{3.5f, 0, 8.0f}, "2", "PuertaInterior"}, {{-3.0f, 0, -4.0f}, "0", "PuertaFrente"},
                 {{-3.5f, 0, 2.5f}, "0", "PuertaInterior"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        put_doctor(c.from, 0);
        step();
        doc->objetivo = engine::Ref<engine::Object>(find(c.to));
        doc->restart_destino(false);
        // Puerta is read only after the path is ready and the Destino routine has ended; before
        // that it could still hold the previous row's door.
        ASSERT_TRUE(step_until([&] { return !agent->path_pending() && doc->running_count("Destino") == 0; }, 10));
        ASSERT_TRUE(doc->Puerta);
        // The std::string makes this a comparison of text; two plain char pointers would compare
        // addresses.
        EXPECT_EQ(doc->Puerta.get(), door(c.first == std::string("PuertaInterior") ? "Interior" : "Frente"));
        EXPECT_EQ(doc->PuertaObj->name(), "LadoPuerta");
    }
    // A path of no doors leaves both empty; so does a path of fewer than two corners.
    put_doctor({-3.5f, 0, 2.0f}, 0);
    // The last row left a door set, so finding both references empty shows that they are cleared,
    // not merely left alone.
    doc->objetivo = engine::Ref<engine::Object>(find("1"));
    doc->restart_destino(false);
    step(3);
    EXPECT_FALSE(doc->Puerta);
    EXPECT_FALSE(doc->PuertaObj);
    agent->reset_path();
    EXPECT_FLOAT_EQ(doc->RemainingDistance(), 0.0f);
    doc->PuertaReferencia(doc->Puerta, doc->PuertaObj);
    EXPECT_FALSE(doc->Puerta);
}

TEST_F(DoctorPerception, RandomPicksStopShortOfTheUpperBoundNeverRepeatAndNeverHang) {
    int last = 0;
    std::set<int> seen;
    for (int i = 0; i < 300; ++i) {
        // randomNumber writes its draw back into last, so the earlier value has to be copied
        // before the call.
        const int before = last;
        const int v = doc->randomNumber(last, -4, 4);
        ASSERT_NE(v, before);
        ASSERT_GE(v, -4);
        ASSERT_LT(v, 4) << "the upper bound is left out";
        EXPECT_EQ(last, v);
        seen.insert(v);
    }
    EXPECT_EQ(seen.size(), 8u) << "-4 to 3";
    // 0 lies outside 1 to 2, so the first draw is free; after that only the other value is
    // allowed, and 3 - prev turns 1 into 2 and 2 into 1.
    last = 0;
    int prev = doc->randomNumber(last, 1, 3);
    EXPECT_TRUE(prev == 1 || prev == 2);
    for (int i = 0; i < 20; ++i) {
        int v = doc->randomNumber(last, 1, 3);
        EXPECT_EQ(v, 3 - prev) << "the two attacks alternate";
        prev = v;
    }
    // The range holds only 3, which is also the last value: drawing again until it differs would
    // never end.
    last = 3;
    EXPECT_EQ(doc->randomNumber(last, 3, 4), 3) << "a range of one value falls back at once";

    for (int i = 0; i < 50; ++i) {
        int p = doc->puntoActual(i % 3);
        EXPECT_NE(p, i % 3);
        EXPECT_TRUE(p >= 0 && p < 3);
    }
    auto all = doc->wayPoint;
    doc->wayPoint.resize(1);
    EXPECT_EQ(doc->puntoActual(0), 0) << "one waypoint: nothing else to pick, and no hang";
    // With an empty list the result is still 0, which is no valid index there, so a caller has to
    // check the size itself.
    doc->wayPoint.clear();
    EXPECT_EQ(doc->puntoActual(0), 0);
    doc->wayPoint = all;
}

TEST_F(DoctorPerception, BearingsAndPointsOnTheMesh) {
    engine::Object& o = world->create_object("Origen");
    engine::Object& t = world->create_object("Objetivo");
    const struct {
        Vec3 at;
        float yaw, bearing;
    } cases[] = {{{0, 0, 1}, 0, 0}, {{1, 0, 0}, 0, 90}, {{0, 0, -1}, 0, 180}, {{-1, 0, 0}, 0, 270}, {{1, 0, 0}, 90, 0},
                 {{0, 0, 1}, 90, 270}};
    // Bearings run clockwise from the first object's forward, from 0 up to 360: a target on +z
    // seen from yaw 90 reads 270, not -90.
    for (const auto& c : cases) {
        o.transform().set_euler_angles({0, c.yaw, 0});
        t.transform().set_position(c.at);
        EXPECT_NEAR(doc->angulo(o, t), c.bearing, 1e-3f) << c.at.x << "," << c.at.z << " yaw " << c.yaw;
    }

    // pointNav: the mesh point under the marker, raised by the Doctor's own height above the mesh.
    agent->base_offset = 0.4f;
    put_doctor({-2.5f, 0, 3.0f}, 0);
    step();
    const float h = doc_pos().y;
    t.transform().set_position({-3.0f, 1.5f, 2.5f});
    engine::NavMeshHit under;
    ASSERT_TRUE(engine::NavMesh::sample_position(t.transform().position(), under, 15.0f, engine::NavMesh::all_areas));
    const Vec3 p = doc->pointNav(t);
    EXPECT_NEAR(p.x, under.position.x, 1e-3f);
    EXPECT_NEAR(p.y, under.position.y + h, 0.06f) << "raised, not lowered";
    // Guards the height check above: with a height near 0, raising and lowering the point would
    // both fall within its tolerance.
    EXPECT_GT(h, 0.3f);
    t.transform().set_position({100, 50, 100});
    EXPECT_EQ(doc->pointNav(t), t.transform().position()) << "no mesh near: the marker's own position";
    const Vec3 fix = doc->FixPoint(o, 4.0f);
    EXPECT_LE(engine::vec::distance(fix, o.transform().position()), 4.0f + 5.0f);

    // locatePointToNav: onto the mesh when there is one near, else left where it is.
    engine::Object& cerca = world->create_object("Cerca");
    cerca.transform().set_position({-3.0f, 0.6f, 2.5f});
    cerca.add_component<game::locatePointToNav>();
    engine::Object& lejos = world->create_object("Lejos");
    lejos.transform().set_position({100, 50, 100});
    lejos.add_component<game::locatePointToNav>();
    step();
    EXPECT_LT(cerca.transform().position().y, 0.2f);
    EXPECT_EQ(lejos.transform().position(), Vec3(100, 50, 100)) << "never the world origin";
}

TEST_F(DoctorPerception, ThePatrolPathLinesJoinTheChildrenInOrderAndLoopBackWithThreeOrMore) {
    engine::Object& ruta = world->create_object("Ruta");
    auto& dp = ruta.add_component<game::DrawPath>();
    // Each child's x equals its index, so a line's end points tell which children it joins.
    for (int k = 0; k < 3; ++k) {
        engine::Object& n = world->create_object("Nudo", &ruta.transform());
        n.transform().set_position({static_cast<float>(k), 0, 0});
    }
    auto lines = dp.Lineas();
    EXPECT_EQ(dp.cantidad, 4) << "its own transform and its children";
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].first, Vec3(0, 0, 0));
    EXPECT_EQ(lines[1].second, Vec3(2, 0, 0));
    // Three points give two lines, 0 to 1 and 1 to 2; the loop adds a third from the last child
    // back to the first.
    dp.loop = true;
    lines = dp.Lineas();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].first, Vec3(2, 0, 0));
    EXPECT_EQ(lines[2].second, Vec3(0, 0, 0));
}

}  // namespace
