#include "player_rig.h"
#include "support/world_fixture.h"

#include <cmath>
#include <memory>

using namespace engine;
using game::PosicionarEstatico;

namespace {

constexpr float dt = 0.02f;  // one fixed step a frame

// A behaviour that runs the service's hand-off routines as its own.
class Caller : public Behaviour {};

enum class Start { plain, constant, full };
const char* start_name(Start s) { return s == Start::plain ? "plain" : s == Start::constant ? "constant" : "full"; }


class PositioningTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        r = std::make_unique<rig::PlayerRig>(*world);
        r->foot->tierra = {rig::clip("tierra-paso")};
        r->activate();
        step(10, dt);  // the capsule settles and the footsteps see the earth
        ASSERT_TRUE(r->cc->is_grounded());
        ASSERT_EQ(r->foot->sonidos.size(), 1u);
        caller_obj = &world->create_object("Caller");
        caller = &caller_obj->add_component<Caller>();
    }

    // Camera pitch 20, yaw 0: the body keeps facing +z.
    void begin(Start s, Object& marker, float speed, bool sinPisadas = false) {
        r->pos->Parametros(&marker, speed, Vec3(20, 0, 0), 1.0f);
        switch (s) {
            case Start::plain: r->pos->AjustarPosicion(); break;
            case Start::constant: r->pos->AjustarPosicionConstante(); break;
            case Start::full: r->pos->AjustarPosicionCompleta(true, sinPisadas); break;
        }
    }
    int steps_heard() { return static_cast<int>(rig::one_shots(*world).size()); }

    std::unique_ptr<rig::PlayerRig> r;
    Object* caller_obj = nullptr;
    Caller* caller = nullptr;
};

// ---- starting on the marker ---------------------------------------------------------------------

struct OnMarkerCase {
    Start start;
    Vec3 offset;
    bool walk_blend_allowed_after;  // forzarCaminar as the start leaves it
};
void PrintTo(const OnMarkerCase& c, std::ostream* os) { *os << start_name(c.start); }

class OnMarker : public PositioningTest, public ::testing::WithParamInterface<OnMarkerCase> {};

TEST_P(OnMarker, ListoWhenTheStartReturnsWithoutAStepAndTheCameraStillHeld) {
    const OnMarkerCase& c = GetParam();
    Object& m = r->marker("Marker", r->where() + c.offset);
    world->system<AudioSystem>().clear_recorded();
    r->control->forzarCaminar = false;

    begin(c.start, m, 1.0f);

    EXPECT_TRUE(r->pos->listo);
    EXPECT_EQ(steps_heard(), 0);
    EXPECT_EQ(r->body->get_float("RotarCaminarCorrer"), 0.0f);
    EXPECT_EQ(r->control->forzarCaminar, c.walk_blend_allowed_after);
    EXPECT_TRUE(r->control->haciendo);
    EXPECT_TRUE(r->body->get_bool("forceIdle"));
    // The camera stays on the walk's angles until the caller lets go.
    EXPECT_TRUE(r->pos->mirar);
    EXPECT_TRUE(r->look->reset4);
    EXPECT_FLOAT_EQ(r->look->lookY, 20.0f);
    step(5, dt);
    EXPECT_TRUE(r->pos->mirar);
    EXPECT_TRUE(r->look->reset4);
}

INSTANTIATE_TEST_SUITE_P(Starts, OnMarker,
                         ::testing::Values(OnMarkerCase{Start::plain, {0.006f, 0.0f, 0.006f}, true},
                                           // the hold reports arrival within 0.02 m and goes on
                                           OnMarkerCase{Start::constant, {0.006f, 0.0f, 0.006f}, false},
                                           OnMarkerCase{Start::full, {0.005f, 0.005f, 0.005f}, true}));

TEST_F(PositioningTest, FullWalkMeasuresHeightTooAndTurnsGravityOff) {
    // 0.005 m away in the plane but 0.3 m below: the plain walk is done, the full walk is not.
    Object& m = r->marker("Marker", r->where() + Vec3(0.005f, -0.3f, 0.0f));
    begin(Start::plain, m, 1.0f);
    EXPECT_TRUE(r->pos->listo);
    r->control->Reset();
    begin(Start::full, m, 1.0f);
    EXPECT_FALSE(r->pos->listo);
    EXPECT_TRUE(r->mot->noGravedad);
    EXPECT_TRUE(r->joy->bloqueado);
}

// ---- time-outs on the scaled clock --------------------------------------------------------------

struct TimeoutCase {
    Start start;
    float time_scale;
    float timeout;  // scaled seconds
};
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << start_name(c.start) << " at time scale " << c.time_scale; }

class Timeout : public PositioningTest, public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(Timeout, AWalkThatCannotArriveGivesUpWhereThePlayerStands) {
    const TimeoutCase& c = GetParam();
    Object& m = r->marker("Marker", r->where() + Vec3(0, 0, 2));
    Vec3 start = r->where();
    Time::set_time_scale(c.time_scale);
    float t0 = Time::time();
    begin(c.start, m, 0.0f);  // speed 0: the player never moves
    float done_at = -1.0f;
    for (int i = 0; i < 1000 && done_at < 0; ++i) {
        step(1, dt);
        if (r->pos->listo) done_at = Time::time() - t0;
    }
    EXPECT_GT(done_at, c.timeout);
    EXPECT_LE(done_at, c.timeout + dt * c.time_scale + 1e-4f);
    EXPECT_NEAR(vec::horizontal_distance(r->where(), start), 0.0f, 1e-4f);
    EXPECT_TRUE(r->pos->forzar);
    EXPECT_FALSE(r->control->forzarCaminar);
}

INSTANTIATE_TEST_SUITE_P(Walks, Timeout,
                         ::testing::Values(TimeoutCase{Start::plain, 1.0f, 3.0f}, TimeoutCase{Start::plain, 0.5f, 3.0f},
                                           TimeoutCase{Start::full, 1.0f, 3.5f}, TimeoutCase{Start::full, 0.5f, 3.5f}));

TEST_F(PositioningTest, TimeScaleZeroHoldsAWalk) {
    Object& m = r->marker("Marker", r->where() + Vec3(0, 0, 2));
    begin(Start::plain, m, 0.0f);
    Time::set_time_scale(0.0f);
    step(400, dt);  // 8 s of frames, no game time
    EXPECT_FALSE(r->pos->listo);
}

// ---- the constant walk --------------------------------------------------------------------------

TEST_F(PositioningTest, ConstantWalkHoldsThePlayerOnTheMarkerUntilForzar) {
    Object& m = r->marker("Marker", r->where() + Vec3(0.4f, 0.0f, 1.0f));
    begin(Start::constant, m, 2.0f);
    EXPECT_FALSE(r->pos->listo);
    step(60, dt);  // t of the controller is past 1 now
    Vec3 at = m.transform().position();
    EXPECT_TRUE(r->pos->listo);
    EXPECT_FLOAT_EQ(r->where().x, at.x);
    EXPECT_FLOAT_EQ(r->where().z, at.z);

    // A shove does not get the player off the marker.
    r->player->transform().set_position(r->where() + Vec3(0.5f, 0, -0.3f));
    step(1, dt);
    EXPECT_FLOAT_EQ(r->where().x, at.x);
    EXPECT_FLOAT_EQ(r->where().z, at.z);
    step(250, dt);  // no time-out: 5 s later it still holds
    EXPECT_EQ(r->pos->running_count("Caminar"), 1);

    r->pos->forzar = true;
    step(1, dt);
    EXPECT_EQ(r->pos->running_count("Caminar"), 0);
    EXPECT_TRUE(r->pos->listo);
    EXPECT_FALSE(r->control->CamCamina);
    r->player->transform().set_position(r->where() + Vec3(0.5f, 0, 0));
    step(5, dt);
    EXPECT_NEAR(r->where().x, at.x + 0.5f, 1e-3f);
}

// The hold is the walk itself: once the walk stops for any reason, nothing pins the player.
TEST_F(PositioningTest, ConstantWalkLetsGoWhenTheServiceStops) {
    Object& m = r->marker("Marker", r->where() + Vec3(0, 0, 1));
    begin(Start::constant, m, 2.0f);
    step(60, dt);
    ASSERT_TRUE(r->pos->listo);
    r->service->set_active(false);
    step(1, dt);
    Vec3 away = r->where() + Vec3(1, 0, 0);
    r->player->transform().set_position(away);
    step(10, dt);
    EXPECT_NEAR(r->where().x, away.x, 1e-3f);
}

// Started from a caller's routine, the hold is the caller's: it lasts while the caller runs and
// ends, letting the player go, when the caller is stopped before it set `forzar`.
TEST_F(PositioningTest, ConstantWalkStartedByACallerEndsWhenTheCallerStops) {
    struct Case {
        const char* name;
        std::function<void()> stop;  // nullptr: the caller keeps running and sets forzar
    };
    const Case cases[] = {
        {"caller keeps running", nullptr},
        {"caller's object disabled", [&] { caller_obj->set_active(false); }},
        {"caller's routines stopped", [&] { caller->stop_all_routines(); }},
        {"caller destroyed", [&] {
             world->destroy(*caller_obj);
             caller_obj = nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!caller_obj) {
            caller_obj = &world->create_object("Caller");
            caller = &caller_obj->add_component<Caller>();
        }
        caller_obj->set_active(true);
        engine::log::clear_captured();
        r->control->Reset();
        Object& m = r->marker("Marker", r->where() + Vec3(0.3f, 0.0f, 0.6f));
        auto asks = [](PosicionarEstatico* pos, Object* marker) -> Routine {
            pos->Parametros(marker, 2.0f, Vec3(20, 0, 0), 1.0f);
            pos->AjustarPosicionConstante();
            for (;;) co_await next_frame();
        };
        caller->start_routine(asks(r->pos, &m), "asks");
        EXPECT_EQ(caller->running_count("Caminar"), 1) << "the hold runs as the caller's own routine";
        EXPECT_EQ(r->pos->running_count("Caminar"), 0);
        step(60, dt);
        ASSERT_TRUE(r->pos->listo);
        Vec3 at = m.transform().position();
        EXPECT_NEAR(r->where().x, at.x, 1e-4f);

        if (c.stop) {
            c.stop();
            step(1, dt);
            EXPECT_TRUE(engine::log::contains("caller stopped"));
            EXPECT_FALSE(r->control->forzarCaminar);
            EXPECT_FALSE(r->control->CamCamina);
            EXPECT_FALSE(r->pos->mirar) << "the camera is let go with the player";
        } else {
            step(250, dt);  // 5 s on: still held
            EXPECT_EQ(caller->running_count("Caminar"), 1);
            r->pos->forzar = true;
            step(1, dt);
            EXPECT_EQ(caller->running_count("Caminar"), 0);
            EXPECT_FALSE(engine::log::contains("caller stopped"));
        }
        // Nothing pins the player any more.
        Vec3 away = r->where() + Vec3(0.5f, 0, 0);
        r->player->transform().set_position(away);
        step(10, dt);
        EXPECT_NEAR(r->where().x, away.x, 1e-3f);
        if (caller_obj) caller->stop_all_routines();
        r->pos->mirar = false;
        step(2, dt);
    }
}

TEST_F(PositioningTest, ConstantWalkAtSpeedZeroHoldsUntilForzar) {
    Object& m = r->marker("Marker", r->where() + Vec3(0, 0, 1));
    begin(Start::constant, m, 0.0f);
    step(300, dt);
    EXPECT_FALSE(r->pos->listo);
    r->pos->forzar = true;
    step(1, dt);
    EXPECT_TRUE(r->pos->listo);
}

TEST_F(PositioningTest, ForzarEndsAPlainWalkAtItsNextFrame) {
    Object& m = r->marker("Marker", r->where() + Vec3(0, 0, 2));
    begin(Start::plain, m, 0.3f);
    step(10, dt);
    ASSERT_FALSE(r->pos->listo);
    r->pos->forzar = true;
    step(1, dt);
    EXPECT_TRUE(r->pos->listo);
    EXPECT_FALSE(r->control->CamCamina);
}

TEST_F(PositioningTest, PlainWalkEndsWithinACentimetreBeforeTheFractionPassesOne) {
    Object& m = r->marker("Marker", r->where() + Vec3(-1.0f, 0.0f, 1.0f));
    float t0 = Time::time();
    begin(Start::plain, m, 1.0f);
    float done_at = -1.0f;
    for (int i = 0; i < 200 && done_at < 0; ++i) {
        step(1, dt);
        if (r->pos->listo) done_at = Time::time() - t0;
    }
    // Each frame closes the fraction t of the gap, so the player is there well before t reaches 1.
    EXPECT_GT(done_at, 0.0f);
    EXPECT_LT(done_at, 1.0f);
    EXPECT_LE(vec::horizontal_distance(r->where(), m.transform().position()), PosicionarEstatico::arrived);
    EXPECT_FALSE(r->control->forzarCaminar);
    EXPECT_FALSE(r->control->CamCamina);
}

TEST_F(PositioningTest, WalkDrivesTheWalkBlendTowardTheMarkerInThePlayersAxes) {
    // The marker lies to the player's right: a sidestep.
    Object& m = r->marker("Marker", r->where() + Vec3(2.0f, 0, 0));
    begin(Start::plain, m, 0.3f);
    step(10, dt);
    EXPECT_GT(r->body->get_float("RotarCaminarCorrer"), 0.5f);
    EXPECT_NEAR(r->body->get_float("horizontal"), 1.0f, 1e-3f);
    EXPECT_NEAR(r->body->get_float("vertical"), 0.0f, 1e-3f);
    EXPECT_NEAR(r->pos->jugadorDir.x, 1.0f, 1e-3f);
}

// ---- footsteps ----------------------------------------------------------------------------------

struct CadenceCase {
    Start start;
    float distance;
    float speed;
    bool sinPisadas;
    float threshold;  // no footstep at or below this distance
    bool any;
};
void PrintTo(const CadenceCase& c, std::ostream* os) {
    *os << start_name(c.start) << " from " << c.distance << " m" << (c.sinPisadas ? " sinPisadas" : "");
}

class Cadence : public PositioningTest, public ::testing::WithParamInterface<CadenceCase> {};

TEST_P(Cadence, AStepAtOnceThenEverySixTenthsWhileBeyondTheThreshold) {
    const CadenceCase& c = GetParam();
    Object& m = r->marker("Marker", r->where() + Vec3(0, 0, c.distance));
    world->system<AudioSystem>().clear_recorded();
    struct Heard {
        float time, distance;
    };
    std::vector<Heard> heard;
    float t0 = Time::time();
    // Gravity is off in the full walk: the capsule is not grounded, so the steps need forcing.
    r->foot->forzarPasos = c.start == Start::full;
    begin(c.start, m, c.speed, c.sinPisadas);
    if (steps_heard() > 0) heard.push_back({0.0f, c.distance});
    for (int i = 0; i < 200 && !r->pos->listo; ++i) {
        int before = steps_heard();
        float d = r->pos->distancia;
        step(1, dt);
        if (steps_heard() > before) heard.push_back({Time::time() - t0, d});
    }
    ASSERT_TRUE(r->pos->listo);
    if (!c.any) {
        EXPECT_TRUE(heard.empty());
        return;
    }
    ASSERT_GE(heard.size(), 2u);
    EXPECT_EQ(heard[0].time, 0.0f);
    for (std::size_t i = 0; i < heard.size(); ++i) {
        EXPECT_GT(heard[i].distance, c.threshold) << "footstep " << i;
        EXPECT_TRUE(rig::one_shots(*world)[i].clip == "tierra-paso");
        if (i > 0) {
            EXPECT_NEAR(heard[i].time - heard[i - 1].time, 0.6f, dt + 1e-4f) << "footstep " << i;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Walks, Cadence,
                         ::testing::Values(CadenceCase{Start::plain, 1.5f, 0.05f, false, 0.2f, true},
                                           CadenceCase{Start::constant, 1.5f, 0.05f, false, 0.2f, true},
                                           // the full walk only steps beyond 2 m
                                           CadenceCase{Start::full, 1.5f, 0.05f, false, 2.0f, false},
                                           CadenceCase{Start::full, 3.0f, 0.03f, false, 2.0f, true},
                                           CadenceCase{Start::full, 3.0f, 0.03f, true, 2.0f, false}));

TEST_F(PositioningTest, AnArmedFootstepCarriesOverToTheNextWalk) {
    // Within the threshold: the step is armed but not played.
    Object& near = r->marker("Near", r->where() + Vec3(0, 0, 0.15f));
    world->system<AudioSystem>().clear_recorded();
    begin(Start::plain, near, 2.0f);
    step(15, dt);
    ASSERT_TRUE(r->pos->listo);
    ASSERT_TRUE(r->pos->pisadas);
    EXPECT_EQ(steps_heard(), 0);
    r->control->Reset();

    // Less than 0.6 s later nothing would arm a new one: the old one plays at once.
    Object& far = r->marker("Far", r->where() + Vec3(0, 0, 1.5f));
    begin(Start::plain, far, 0.3f);
    EXPECT_EQ(steps_heard(), 1);
    EXPECT_FALSE(r->pos->pisadas);
}

// ---- camera routines ----------------------------------------------------------------------------

TEST_F(PositioningTest, MirarHoldsTheAnglesAndMirarHaciaTakesOver) {
    caller->start_routine(r->pos->Mirar(Vec3(-10, 90, 0), 2.0f), "Mirar");
    EXPECT_TRUE(r->pos->mirar);
    EXPECT_TRUE(r->look->reset4);
    EXPECT_FLOAT_EQ(r->look->lookY, -10.0f);
    EXPECT_FLOAT_EQ(r->look->lookX, 90.0f);
    EXPECT_FLOAT_EQ(r->look->speedResetAngle, 2.0f);
    step(3, dt);
    EXPECT_EQ(caller->running_count("Mirar"), 1);

    // An object ahead and below the eye: the aim pitches down and yaws to it.
    Object& target = r->marker("Target", r->camSec->transform().position() + Vec3(1, -1, 0));
    caller->start_routine(r->pos->MirarHacia(1.0f, Ref<Object>(&target)), "MirarHacia");
    EXPECT_FALSE(r->pos->mirar);
    EXPECT_TRUE(r->pos->mirar1);
    EXPECT_NEAR(r->look->lookY, 45.0f, 0.01f);
    EXPECT_NEAR(r->look->lookX, 90.0f, 0.01f);
    step(1, dt);
    EXPECT_EQ(caller->running_count("Mirar"), 0);
    EXPECT_EQ(caller->running_count("MirarHacia"), 1);

    // Only a later Mirar ends the aim.
    caller->start_routine(r->pos->Mirar(Vec3(0, 0, 0), 1.0f), "Mirar");
    step(1, dt);
    EXPECT_EQ(caller->running_count("MirarHacia"), 0);
}

// ---- path routines ------------------------------------------------------------------------------

TEST_F(PositioningTest, SeguirCaminoDragsThePlayerAlongAMovingMarker) {
    Object& path = r->marker("Path", r->where() + Vec3(0, 1, 2), Vec3(10, 45, 0));
    r->mot->noGravedad = true;
    caller->start_routine(r->pos->SeguirCamino(Ref<Object>(&path), 2.0f), "Seguir");
    EXPECT_TRUE(r->pos->seguir);
    step(60, dt);
    EXPECT_NEAR(vec::distance(r->where(), path.transform().position()), 0.0f, 0.01f);
    EXPECT_NEAR(r->look->lookY, 10.0f, 1e-3f);
    EXPECT_NEAR(r->look->lookX, 45.0f, 1e-3f);
    path.transform().set_position(path.transform().position() + Vec3(1, 0, 0));
    step(2, dt);
    EXPECT_NEAR(vec::distance(r->where(), path.transform().position()), 0.0f, 1e-3f);

    r->pos->seguir = false;
    step(1, dt);
    EXPECT_EQ(caller->running_count("Seguir"), 0);
    EXPECT_EQ(r->pos->t, 0.0f);
    EXPECT_FALSE(r->look->reset4);
}

TEST_F(PositioningTest, SeguirCaminoXZMovesThePlayerInThePhysicsStepOnly) {
    Object& path = r->marker("Path", r->where() + Vec3(1.5f, 3.0f, 0));
    float y0 = r->where().y;
    caller->start_routine(r->pos->SeguirCaminoXZ(Ref<Object>(&path), 1.0f), "SeguirXZ");
    EXPECT_TRUE(r->pos->posicionar);
    EXPECT_FLOAT_EQ(r->pos->posRef.y, y0);
    step(100, dt);
    EXPECT_NEAR(r->where().x, path.transform().position().x, 0.01f);
    EXPECT_NEAR(r->where().y, y0, 0.01f);

    r->pos->seguir = false;
    step(1, dt);
    EXPECT_FALSE(r->pos->posicionar);
    EXPECT_FALSE(r->look->reset4);
}

// A stopped caller never leaves the player pinned to the path point.
TEST_F(PositioningTest, SeguirCaminoXZLetsGoWhenItsCallerStops) {
    Object& path = r->marker("Path", r->where() + Vec3(1.5f, 0, 0));
    caller->start_routine(r->pos->SeguirCaminoXZ(Ref<Object>(&path), 1.0f), "SeguirXZ");
    step(20, dt);
    ASSERT_TRUE(r->pos->posicionar);

    caller_obj->set_active(false);
    step(1, dt);
    EXPECT_FALSE(r->pos->posicionar);
    EXPECT_TRUE(r->pos->seguir);  // the flag stays as the routine left it
    Vec3 away = r->where() + Vec3(0, 0, 3);
    r->player->transform().set_position(away);
    step(10, dt);
    EXPECT_NEAR(r->where().z, away.z, 1e-3f);
}

TEST_F(PositioningTest, SeguirCaminoXZLetsGoWhenItsCallerIsDestroyed) {
    Object& path = r->marker("Path", r->where() + Vec3(1.5f, 0, 0));
    caller->start_routine(r->pos->SeguirCaminoXZ(Ref<Object>(&path), 1.0f), "SeguirXZ");
    step(5, dt);
    world->destroy(*caller_obj);
    step(2, dt);
    EXPECT_FALSE(r->pos->posicionar);
}

struct YawCase {
    bool completo;
    float widest;  // the farthest the yaw gets from straight ahead (0) on the way
    bool beyond;   // true: farther than `widest`; false: never farther
};
class AutoYaw : public PositioningTest, public ::testing::WithParamInterface<YawCase> {};

TEST_P(AutoYaw, FromThreeFiftyToTen) {
    const YawCase& c = GetParam();
    r->mot->bloquear = true;
    r->look->cinematica = true;  // the look camera leaves the body's yaw alone
    r->player->transform().set_euler_angles({0, 350, 0});
    Object& path = r->marker("Path", r->where(), Vec3(0, 10, 0));
    caller->start_routine(r->pos->SeguirCaminoAuto(Ref<Object>(&path), 1.0f, c.completo), "Auto");
    float widest = 0.0f;
    for (int i = 0; i < 150; ++i) {
        step(1, dt);
        widest = std::max(widest, std::fabs(mathf::delta_angle(0.0f, r->player->transform().euler_angles().y)));
    }
    if (c.beyond)
        EXPECT_GT(widest, c.widest);
    else
        EXPECT_LE(widest, c.widest);
    EXPECT_NEAR(mathf::delta_angle(r->player->transform().euler_angles().y, 10.0f), 0.0f, 0.5f);
    r->pos->seguir = false;
    step(1, dt);
    EXPECT_EQ(r->pos->t, 0.0f);
    EXPECT_EQ(caller->running_count("Auto"), 0);
}

// Without `completo` the two yaws are blended as numbers: 350 down to 10 turns back through 180.
INSTANTIATE_TEST_SUITE_P(Turns, AutoYaw, ::testing::Values(YawCase{false, 90.0f, true}, YawCase{true, 10.01f, false}));

TEST_F(PositioningTest, UsarCurvasWithNoCurvesIsDoneAtOnce) {
    caller->start_routine(r->pos->UsarCurvas({}, 1.0f), "Curvas");
    EXPECT_TRUE(r->pos->listoCurvas);
}

TEST_F(PositioningTest, UsarCurvasRunsEachCurveAndPausesAFrameBetween) {
    r->mot->bloquear = true;
    auto curve = [&](const std::string& name, Vec3 from, Vec3 to) -> Object& {
        Object& c = world->create_object(name);
        for (int i = 0; i < 6; ++i) {
            Object& p = world->create_object(name + std::to_string(i), &c.transform());
            p.transform().set_position(vec::lerp(from, to, i / 5.0f));
        }
        return c;
    };
    Object& a = curve("A", {0, 0, 0}, {0, 0, 5});
    Object& b = curve("B", {0, 0, 5}, {5, 0, 5});
    caller->start_routine(r->pos->UsarCurvas({Ref<Object>(&a), Ref<Object>(&b)}, 2.0f), "Curvas");
    EXPECT_FALSE(r->pos->listoCurvas);
    // The first point is already past p0 (t grows before the point is taken).
    EXPECT_GT(r->where().z, 0.0f);
    EXPECT_FLOAT_EQ(r->pos->p5.z, 5.0f);
    step(30, dt);
    EXPECT_NEAR(r->where().z, 5.0f, 0.05f);
    EXPECT_FLOAT_EQ(r->pos->p0.z, 5.0f);  // the second curve has begun
    step(30, dt);
    EXPECT_TRUE(r->pos->listoCurvas);
    EXPECT_NEAR(r->where().x, 5.0f, 0.05f);
    EXPECT_NEAR(r->where().z, 5.0f, 0.05f);
}

}  // namespace
