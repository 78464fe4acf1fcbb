/*
 * Runs stepFoot and soundJugador in a small world and judges them by their public fields, the
 * one-shot sounds recorded and the particles emitted. A footstep test first calls build, which
 * puts a rig on a floor with a chosen tag, lets it settle and clears the sounds heard so far; then
 * it sets stick, blends and flags by hand, steps time or calls the foot directly, and compares.
 * Recorded sounds pile up from build on, so counts are totals for the test. Limits are pinned by
 * parameter tables with values just inside and just outside. The soundJugador tests at the end use
 * a bare fixture without the rig.
 */
#include "player_rig.h"
#include "support/world_fixture.h"

#include "engine/audio/listener.h"
#include "engine/render/particles.h"

#include <memory>
#include <set>
#include <string>

using namespace engine;
using game::stepFoot;

namespace {

// Length of one frame in seconds. The tests count time in frames of this size, so step(70, dt) is
// 0.7 s, and the timing checks allow an error of about one frame.
constexpr float dt = 0.01f;

// A set of one clip leaves nothing to chance: whichever index is drawn, the clip's name tells
// which set was used.
game::ClipSet set(const std::string& name) { return {rig::clip(name)}; }

// Until build has run, r, water and ears are null. It is a call in each test and not part of SetUp
// because the floor tag differs from test to test.
class FootstepTest : public test::WorldTest {
protected:
    // Fills the foot's clip sets and its water effect while the rig is still inactive, then wakes
    // it and gives the capsule ten frames to reach the floor. The ground is read in those frames
    // too, so a test starts with the sets for `floor_tag` already chosen. A failed grounded check
    // returns from here only; the rest of the test body still runs.
    void build(const std::string& floor_tag) {
        r = std::make_unique<rig::PlayerRig>(*world, floor_tag);
        stepFoot& f = *r->foot;
        f.tierra = set("tierra");
        f.tierraRun = set("tierraRun");
        f.concreto = set("concreto");
        f.concretoRun = set("concretoRun");
        f.wood = set("wood");
        f.woodRun = set("woodRun");
        f.water = set("water");
        f.waterRun = set("waterRun");
        f.grava = set("grava");
        f.gravaRun = set("gravaRun");
        f.alfombra = set("alfombra");
        f.alfombraRun = set("alfombraRun");
        f.jumpSound = set("jump");
        f.hurtSound = set("hurt");
        f.fallSound = set("fall");
        f.fallSoundWater = set("fallWater");
        f.fallSoundWaterSmall = set("fallWaterSmall");
        f.ScareSound = set("scare");

        // The splash (child 0) and ripple (child 1) of the water effect.
        water = &r->make("Agua", nullptr);
        for (auto [name, rate] : {std::pair{"Splash", 6.0f}, std::pair{"Ripple", 4.0f}}) {
            // The particle count serves as a tally of bursts. A lifetime of 1000 s outlasts these
            // tests, so nothing emitted drops out of the count, and with play_on_awake off the
            // effect adds none by itself.
            auto& ps = r->make(name, water).add_component<ParticleSystem>();
            ps.play_on_awake = false;
            ps.rate = rate;
            ps.lifetime = 1000.0f;
            ps.speed = 0.0f;
        }
        // The foot is handed only the parent object. The loop above made Splash first and Ripple
        // second, and the counting helpers rely on that order of children.
        f.Agua = Ref<Object>(water);

        r->activate();
        // The controller would drive the locomotion blend; these tests set it themselves.
        r->control->set_enabled(false);
        // The ears start at the origin. A test that compares volumes moves them to the source of
        // the sound first, with listen_at.
        ears = &r->make("Ears", nullptr).add_component<AudioListener>();
        step(10, dt);
        ASSERT_TRUE(r->cc->is_grounded());
        // Drops whatever sounded while the capsule settled, so that heard() starts empty for the
        // test.
        world->system<AudioSystem>().clear_recorded();
    }
    // One burst counts as six particles, the rate given to Splash in build: 18 particles are three
    // splashes. The divisor has to follow that rate, and the division drops an incomplete burst.
    int splashes() { return water->transform().child(0)->object().get_component<ParticleSystem>()->particle_count() / 6; }
    // Same tally for the second child, with Ripple's rate of four as the divisor.
    int ripples() { return water->transform().child(1)->object().get_component<ParticleSystem>()->particle_count() / 4; }
    std::vector<AudioRecord> heard() { return rig::one_shots(*world); }
    // With the listener on the source the distance is zero, so a compared volume is not one
    // lowered by distance.
    void listen_at(const Object& o) { ears->transform().set_position(o.transform().position()); }

    std::unique_ptr<rig::PlayerRig> r;
    // Borrowed, like ears: the world creates these objects and the fixture only points at them.
    Object* water = nullptr;
    AudioListener* ears = nullptr;
};

// ---- the ground table ---------------------------------------------------------------------------

struct GroundCase {
    const char* tag;
    bool crouched;
    const char *walk, *run, *hard, *soft;
    float volume;
    bool inWater;
};
void PrintTo(const GroundCase& c, std::ostream* os) { *os << c.tag << (c.crouched ? " crouched" : " standing"); }

class Ground : public FootstepTest, public ::testing::WithParamInterface<GroundCase> {};

// The crouch button is pressed after build has read the ground for a standing player, and two
// frames are enough for the foot to read it again. Wood thus goes from 0.25 to 0.15 with its sets
// unchanged.
TEST_P(Ground, TheTagUnderTheLegsChoosesTheSetsAndTheVolume) {
    const GroundCase& c = GetParam();
    build(c.tag);
    r->buttons->crouch = c.crouched;
    step(2, dt);
    stepFoot& f = *r->foot;
    // Stops the test before the indexing below if no ground was recognised and the sets are still
    // empty.
    ASSERT_EQ(f.sonidos.size(), 1u);
    EXPECT_EQ(f.sonidos[0]->name(), c.walk);
    EXPECT_EQ(f.sonidos1[0]->name(), c.run);
    EXPECT_EQ(f.fallSoundRef[0]->name(), c.hard);
    EXPECT_EQ(f.fallSoundSmallRef[0]->name(), c.soft);
    EXPECT_FLOAT_EQ(f.volume, c.volume);
    EXPECT_EQ(f.inWater, c.inWater);
}

INSTANTIATE_TEST_SUITE_P(
    Tags, Ground,
    ::testing::Values(GroundCase{"tierra", false, "tierra", "tierraRun", "fall", "tierra", 0.25f, false},
                      GroundCase{"tierra", true, "tierra", "tierraRun", "fall", "tierra", 0.15f, false},
                      GroundCase{"wood", false, "wood", "woodRun", "fall", "wood", 0.25f, false},
                      GroundCase{"wood", true, "wood", "woodRun", "fall", "wood", 0.15f, false},
                      // concrete stands at 15, not 0.15 or 0.25
                      GroundCase{"concreto", false, "concreto", "concretoRun", "fall", "concreto", 15.0f, false},
                      GroundCase{"concreto", true, "concreto", "concretoRun", "fall", "concreto", 1.0f, false},
                      GroundCase{"grava", false, "grava", "gravaRun", "fall", "grava", 0.25f, false},
                      GroundCase{"alfombra", true, "alfombra", "alfombraRun", "fall", "alfombra", 0.15f, false},
                      GroundCase{"agua", false, "water", "waterRun", "fallWater", "fallWaterSmall", 0.25f, true},
                      GroundCase{"agua", true, "water", "waterRun", "fallWater", "fallWaterSmall", 0.15f, true}));

TEST_F(FootstepTest, WalkingOntoConcreteAndBackSwitchesAsSoonAsTheRaySeesIt) {
    build("tierra");
    // The slab is centred at -0.05 and 0.2 thick, so its top is at 0.05, above the floor's top at
    // 0, and a ray from above meets it first. It covers z from 8 to 12, well away from the
    // player's start at the origin.
    Object& slab = r->make("Slab", nullptr, {0, -0.05f, 10});
    slab.set_tag("concreto");
    slab.add_component<BoxCollider>().set_size({4, 0.2f, 4});
    EXPECT_FLOAT_EQ(r->foot->volume, 0.25f);

    // One centimetre above the slab's top. A single frame has to be enough for the switch, both
    // here and on the way back.
    r->player->transform().set_position({0, 0.06f, 10});
    step(1, dt);
    EXPECT_FLOAT_EQ(r->foot->volume, 15.0f);
    EXPECT_EQ(r->foot->sonidos[0]->name(), "concreto");
    // The audio layer clamps the gain of the one-shot; the footstep's own volume stays 15.
    listen_at(*r->legs);
    r->foot->step1();
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].clip, "concreto");
    EXPECT_FLOAT_EQ(heard()[0].volume, 1.0f);
    EXPECT_EQ(heard()[0].position, r->legs->transform().position());

    r->player->transform().set_position({0, 0.0f, 0});
    step(1, dt);
    EXPECT_FLOAT_EQ(r->foot->volume, 0.25f);
    EXPECT_EQ(r->foot->sonidos[0]->name(), "tierra");
}

TEST_F(FootstepTest, UntaggedGroundKeepsTheLastGroundInForce) {
    build("wood");
    // The tag changes under a player who is already standing on wood. A tag without sets of its
    // own must neither clear the sets nor touch the volume.
    r->floor->set_tag("Untagged");
    step(5, dt);
    EXPECT_EQ(r->foot->sonidos[0]->name(), "wood");
    EXPECT_FLOAT_EQ(r->foot->volume, 0.25f);
}

TEST_F(FootstepTest, BeforeAnyGroundHasBeenSeenFootstepsPlayNothing) {
    build("Untagged");
    EXPECT_TRUE(r->foot->sonidos.empty());
    r->foot->step1();
    r->foot->run(2);
    EXPECT_TRUE(heard().empty());
    // A request that found no clip must not be noted as a footstep, so the time of the last one
    // stays at its initial zero.
    EXPECT_EQ(r->foot->lastTime, 0.0f);
}

TEST_F(FootstepTest, TheGroundIsNotReadInTheAirUnlessStepsAreForced) {
    build("tierra");
    // Held off the ground: the capsule is not grounded.
    r->mot->noGravedad = true;
    r->player->transform().set_position({0, 3, 0});
    step(3, dt);
    ASSERT_FALSE(r->cc->is_grounded());
    // Retagging the floor while the player hangs above it shows whether the foot still looks down:
    // the old set must stay in force.
    r->floor->set_tag("concreto");
    step(3, dt);
    EXPECT_EQ(r->foot->sonidos[0]->name(), "tierra");
    r->foot->step1();
    EXPECT_TRUE(heard().empty());

    // Forcing lifts both conditions at once. The ground is read from three metres up, which brings
    // in the concrete set, and the scripted step sounds although the capsule is not grounded.
    r->foot->forzarPasos = true;
    step(1, dt);
    EXPECT_EQ(r->foot->sonidos[0]->name(), "concreto");
    r->foot->step1();
    EXPECT_EQ(heard().size(), 1u);
}

// ---- the rate limit -----------------------------------------------------------------------------

enum class Call { walk, scripted, run };
// One call to the foot and whether it should be heard. Times within a case must not decrease,
// since the test only steps forward.
struct Request {
    float at;  // seconds after the first request
    Call call;
    bool plays;
};
struct RateCase {
    const char* name;
    std::vector<Request> requests;
};
void PrintTo(const RateCase& c, std::ostream* os) { *os << c.name; }

class RateLimit : public FootstepTest, public ::testing::WithParamInterface<RateCase> {};

// The gap belongs to the footstep that last sounded, not to the one asking. After a walking or
// scripted step it lies between 0.3 and 0.41 s, after a running step between 0.29 and 0.31 s. A
// refused request does not start the gap again: the walk refused at 0.3 s is followed by one that
// plays at 0.41 s.
TEST_P(RateLimit, TwoFootstepsAreNeverCloserThanTheGapOfTheFirst) {
    build("tierra");
    // Full stick and a running gait are set once for all requests, so that the rate limit is what
    // decides. The blend has to change with the kind of call and is set in the switch.
    r->body->set_float("correrTrotar", 1.0f);
    r->joy->position = Vec2(0.0f, 1.0f);
    float t0 = Time::time();
    // Steps until the request is due. The slack of 1e-4 absorbs rounding in the summed frame
    // times, which could otherwise cost one frame more and blur limits as close as 0.29 and 0.31
    // s.
    for (const Request& q : GetParam().requests) {
        while (Time::time() - t0 < q.at - 1e-4f) step(1, dt);
        // Sounds of earlier requests are still in the list, so a request has played if the list
        // grew.
        std::size_t before = heard().size();
        switch (q.call) {
            case Call::walk:
                r->body->set_float("RotarCaminarCorrer", 1.0f);
                r->foot->step();
                break;
            case Call::scripted: r->foot->step1(); break;
            case Call::run:
                r->body->set_float("RotarCaminarCorrer", 2.0f);
                r->foot->run(2);
                break;
        }
        EXPECT_EQ(heard().size() > before, q.plays) << "request at " << q.at;
    }
}

// The mixed cases tell whose gap counts. A run 0.35 s after a walk is refused although a running
// gap would be over, and a walk 0.31 s after a run plays although a walking gap would not be.
INSTANTIATE_TEST_SUITE_P(
    Gaps, RateLimit,
    ::testing::Values(
        RateCase{"after a walking step", {{0.0f, Call::walk, true}, {0.3f, Call::walk, false}, {0.41f, Call::walk, true}}},
        RateCase{"after a scripted step",
                 {{0.0f, Call::scripted, true}, {0.3f, Call::scripted, false}, {0.41f, Call::scripted, true}}},
        RateCase{"after a running step", {{0.0f, Call::run, true}, {0.29f, Call::walk, false}, {0.31f, Call::walk, true}}},
        RateCase{"running after walking", {{0.0f, Call::walk, true}, {0.35f, Call::run, false}, {0.41f, Call::run, true}}},
        RateCase{"running", {{0.0f, Call::run, true}, {0.2f, Call::run, false}, {0.31f, Call::run, true},
                             {0.62f, Call::run, true}}}));

// ---- what lets a footstep through ---------------------------------------------------------------

struct WalkGateCase {
    float blend;
    Vec2 stick;
    bool plays;
};
class WalkGate : public FootstepTest, public ::testing::WithParamInterface<WalkGateCase> {};

// Each case makes one request right after build, so no earlier footstep can hold it back and only
// the blend and the stick decide.
TEST_P(WalkGate, TheWalkEventSoundsOnlyWhileWalkingUnderTheStick) {
    const WalkGateCase& c = GetParam();
    build("tierra");
    r->body->set_float("RotarCaminarCorrer", c.blend);
    r->joy->position = c.stick;
    r->foot->step();
    EXPECT_EQ(heard().size(), c.plays ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Gates, WalkGate,
                         ::testing::Values(WalkGateCase{1.0f, {0.0f, 0.3f}, false}, WalkGateCase{1.0f, {0.0f, 0.31f}, true},
                                           WalkGateCase{1.0f, {-0.31f, 0.0f}, true},
                                           WalkGateCase{1.0f, {0.3f, -0.3f}, false},
                                           WalkGateCase{0.9f, {0.0f, 1.0f}, false},
                                           WalkGateCase{1.09f, {0.0f, 1.0f}, true},
                                           WalkGateCase{1.1f, {0.0f, 1.0f}, false}));

// `i` is the argument given to run, `blend` goes to RotarCaminarCorrer and `gait` to correrTrotar.
struct GaitCase {
    int i;
    float blend, gait;
    bool plays;
};
class Gait : public FootstepTest, public ::testing::WithParamInterface<GaitCase> {};

TEST_P(Gait, TheRunEventSoundsOnlyForTheCurrentGait) {
    const GaitCase& c = GetParam();
    build("tierra");
    r->body->set_float("RotarCaminarCorrer", c.blend);
    r->body->set_float("correrTrotar", c.gait);
    r->foot->run(c.i);
    ASSERT_EQ(heard().size(), c.plays ? 1u : 0u);
    if (c.plays) {
        EXPECT_EQ(heard()[0].clip, "tierraRun");
    }
}

// The two arguments split the gait at 0.4 with no overlap: 0.4 itself belongs to 1, and 0.41 to 2.
// So when both events fire in a blended animation, one of them sounds. The blend must also be
// above 1.8, whatever the gait.
INSTANTIATE_TEST_SUITE_P(Gaits, Gait,
                         ::testing::Values(GaitCase{2, 2.0f, 0.41f, true}, GaitCase{2, 2.0f, 0.4f, false},
                                           GaitCase{1, 2.0f, 0.4f, true}, GaitCase{1, 2.0f, 0.41f, false},
                                           GaitCase{2, 1.8f, 1.2f, false}, GaitCase{2, 1.81f, 1.2f, true}));

TEST_F(FootstepTest, ScriptedStepsNeedTheGroundOrForcing) {
    build("tierra");
    // Without gravity the lifted player stays up, so the capsule remains off the ground for both
    // calls below.
    r->mot->noGravedad = true;
    r->player->transform().set_position({0, 3, 0});
    step(3, dt);
    ASSERT_FALSE(r->cc->is_grounded());
    r->foot->step1();
    EXPECT_TRUE(heard().empty());
    r->foot->forzarPasos = true;
    r->foot->step1();
    EXPECT_EQ(heard().size(), 1u);
}

// ---- voices at the camera -----------------------------------------------------------------------

struct VoiceCase {
    const char* name;
    void (*call)(stepFoot&);
    const char* clip;
    float volume;
};
void PrintTo(const VoiceCase& c, std::ostream* os) { *os << c.name; }

class Voice : public FootstepTest, public ::testing::WithParamInterface<VoiceCase> {};

// Two calls in the same frame must both be recorded, which a footstep's gap would prevent. The
// landings take their clip from the ground that build let the foot read.
TEST_P(Voice, PlaysAtTheCameraWithItsVolumeAndNoRateLimit) {
    const VoiceCase& c = GetParam();
    build("tierra");
    listen_at(*r->camera);
    c.call(*r->foot);
    c.call(*r->foot);
    auto h = heard();
    ASSERT_EQ(h.size(), 2u);
    EXPECT_EQ(h[0].clip, c.clip);
    EXPECT_NEAR(h[0].volume, c.volume, 1e-5f);
    EXPECT_EQ(h[0].position, r->camera->transform().position());
}

INSTANTIATE_TEST_SUITE_P(
    Voices, Voice,
    ::testing::Values(VoiceCase{"saltar", [](stepFoot& f) { f.saltar(); }, "jump", 0.6f},
                      VoiceCase{"hurt", [](stepFoot& f) { f.hurt(); }, "hurt", 0.6f},
                      VoiceCase{"aterrizar", [](stepFoot& f) { f.aterrizar(); }, "fall", 0.37f},
                      // the soft landing on land is a step of the ground's walking set
                      VoiceCase{"aterrizarDespacio", [](stepFoot& f) { f.aterrizarDespacio(); }, "tierra", 0.28f},
                      VoiceCase{"Asustado", [](stepFoot& f) { f.Asustado(0.9f); }, "scare", 0.9f}));

// ---- wading -------------------------------------------------------------------------------------

TEST_F(FootstepTest, StandingStillInWaterStartsNoSplashes) {
    build("agua");
    step(200, dt);
    EXPECT_TRUE(r->foot->inWater);
    EXPECT_FALSE(r->foot->enAgua);
    EXPECT_FALSE(r->foot->emitiendo);
    EXPECT_EQ(splashes() + ripples(), 0);
}

TEST_F(FootstepTest, WadingSplashesAfterHalfASecondThenEverySevenTenthsAndRipplesOnStopping) {
    build("agua");
    r->joy->position = Vec2(0.0f, 0.5f);
    step(1, dt);
    ASSERT_TRUE(r->foot->enAgua);
    ASSERT_TRUE(r->foot->emitiendo);
    // Taken after the frame in which the cycle began, so the times below count from its start.
    float t0 = Time::time();
    // Steps until `n` splashes have been counted and returns the time since the start. If they do
    // not come, it gives up after 5 s and returns that time, which then fails the comparison
    // instead of hanging the test.
    auto splashed_at = [&](int n) {
        while (splashes() < n && Time::time() - t0 < 5.0f) step(1, dt);
        return Time::time() - t0;
    };
    EXPECT_NEAR(splashed_at(1), 0.5f, dt + 1e-3f);
    EXPECT_NEAR(splashed_at(2), 1.2f, dt + 1e-3f);
    EXPECT_NEAR(splashed_at(3), 1.9f, dt + 1e-3f);
    EXPECT_EQ(ripples(), 0);

    r->joy->position = Vec2(0.0f);
    float stopped = Time::time();
    while (r->foot->emitiendo && Time::time() - stopped < 2.0f) step(1, dt);
    EXPECT_FALSE(r->foot->emitiendo);
    // Stopping takes effect at the cycle's next turn, so it may take up to one full interval of
    // 0.7 s. That turn leaves a ripple in place of a fourth splash.
    EXPECT_LE(Time::time() - stopped, 0.7f + dt + 1e-3f);
    EXPECT_EQ(ripples(), 1);
    EXPECT_EQ(splashes(), 3);
}

struct WadeCase {
    const char* name;
    void (*move)(rig::PlayerRig&);
};
void PrintTo(const WadeCase& c, std::ostream* os) { *os << c.name; }

class Wading : public FootstepTest, public ::testing::WithParamInterface<WadeCase> {};

// Each case supplies one kind of movement alone, and one frame must be enough to start the cycle.
// The stick case stands just past 0.3, on the sideways axis.
TEST_P(Wading, CountsAsMoving) {
    build("agua");
    GetParam().move(*r);
    step(1, dt);
    EXPECT_TRUE(r->foot->enAgua);
    EXPECT_TRUE(r->foot->emitiendo);
}

INSTANTIATE_TEST_SUITE_P(
    Moves, Wading,
    ::testing::Values(WadeCase{"stick sideways", [](rig::PlayerRig& r) { r.joy->position = Vec2(-0.31f, 0.0f); }},
                      WadeCase{"turning in place", [](rig::PlayerRig& r) { r.control->estaRotando = true; }},
                      WadeCase{"running", [](rig::PlayerRig& r) { r.buttons->run = true; }},
                      WadeCase{"soft landing", [](rig::PlayerRig& r) { r.body->set_bool("aterrizarDespacio", true); }}));

// Crouching blocks the start of the cycle but is no reason to end it. The first second, spent
// moving while crouched, sets enAgua and yields no splash, although a standing player would have
// made one after half a second.
TEST_F(FootstepTest, CrouchingStartsNoSplashesButOneRunningGoesOn) {
    build("agua");
    r->buttons->crouch = true;
    r->joy->position = Vec2(0.0f, 0.5f);
    step(100, dt);
    EXPECT_TRUE(r->foot->enAgua);
    EXPECT_FALSE(r->foot->emitiendo);
    EXPECT_EQ(splashes(), 0);

    // Standing up regrows the capsule; the ground is read again once it is grounded.
    r->buttons->crouch = false;
    for (int i = 0; i < 10 && !r->foot->emitiendo; ++i) step(1, dt);
    ASSERT_TRUE(r->foot->emitiendo);
    r->buttons->crouch = true;
    // The next splash would be due 1.2 s after the start, so exactly one is expected here.
    step(70, dt);  // 0.7 s: the first splash came at 0.5 s
    EXPECT_TRUE(r->foot->emitiendo);
    EXPECT_EQ(splashes(), 1);
}

TEST_F(FootstepTest, AHardLandingInWaterSplashesOnceEvenStandingStill) {
    build("agua");
    listen_at(*r->camera);
    // The splash and the ripple must be there at once, before another frame is stepped. The second
    // that follows shows that the landing did not start the repeating cycle.
    r->foot->aterrizar();
    EXPECT_EQ(splashes(), 1);
    EXPECT_EQ(ripples(), 1);
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].clip, "fallWater");
    step(100, dt);
    EXPECT_EQ(splashes(), 1);
    EXPECT_FALSE(r->foot->emitiendo);
}

TEST_F(FootstepTest, ALandingOnDryGroundDoesNotSplash) {
    build("tierra");
    r->foot->aterrizar();
    r->foot->aterrizarDespacio();
    EXPECT_EQ(splashes() + ripples(), 0);
}

// ---- soundJugador -------------------------------------------------------------------------------

class PlayerVoiceTest : public test::WorldTest {
protected:
    void SetUp() override {
        WorldTest::SetUp();
        Object& o = world->create_object("Voice");
        voice = &o.add_component<game::soundJugador>();
        mouth = &world->create_object("Mouth");
        mouth->transform().set_position({1, 1.6f, 2});
        voice->pos = Ref<Object>(mouth);
        auto& ears = world->create_object("Ears");
        ears.transform().set_position(mouth->transform().position());
        ears.add_component<AudioListener>();
    }
    std::vector<AudioRecord> heard() { return rig::one_shots(*world); }
    game::soundJugador* voice = nullptr;
    Object* mouth = nullptr;
};

// Pairs a clip set, as a pointer to member, with the call that should draw from it. The two must
// match, since the test fills only that set.
struct PlayerVoiceCase {
    const char* name;
    game::ClipSet game::soundJugador::*set;
    void (*call)(game::soundJugador&, float);
};
void PrintTo(const PlayerVoiceCase& c, std::ostream* os) { *os << c.name; }

class PlayerVoice : public PlayerVoiceTest, public ::testing::WithParamInterface<PlayerVoiceCase> {};

TEST_P(PlayerVoice, ARandomClipOfItsSetAtPosAndNothingFromAnEmptySet) {
    const PlayerVoiceCase& c = GetParam();
    c.call(*voice, 0.55f);
    // The sets are still empty here, and the call must pass silently. The recording therefore
    // holds nothing but the 60 sounds made below.
    EXPECT_TRUE(heard().empty());

    (voice->*c.set) = {rig::clip("a"), rig::clip("b"), rig::clip("c")};
    std::set<std::string> names;
    // Enough draws to see all three clips: with even odds, the chance that one is missing after 60
    // is about 1 in 10 billion.
    for (int i = 0; i < 60; ++i) c.call(*voice, 0.55f);
    auto h = heard();
    ASSERT_EQ(h.size(), 60u);
    for (const auto& rec : h) {
        names.insert(rec.clip);
        EXPECT_EQ(rec.position, mouth->transform().position());
        EXPECT_NEAR(rec.volume, 0.55f, 1e-5f);
    }
    EXPECT_EQ(names, (std::set<std::string>{"a", "b", "c"}));
    // The clip field keeps the index of the last draw. The names run in the order of the set, so
    // index 2 must go with "c".
    EXPECT_EQ(h.back().clip, std::string(1, static_cast<char>('a' + voice->clip)));
}

INSTANTIATE_TEST_SUITE_P(
    Sets, PlayerVoice,
    ::testing::Values(
        PlayerVoiceCase{"SonidoLastimado", &game::soundJugador::lastimado,
                        [](game::soundJugador& s, float v) { s.SonidoLastimado(v); }},
        PlayerVoiceCase{"SonidoCurandose", &game::soundJugador::curandose,
                        [](game::soundJugador& s, float v) { s.SonidoCurandose(v); }},
        PlayerVoiceCase{"SonidoAgua", &game::soundJugador::tomarAgua, [](game::soundJugador& s, float v) { s.SonidoAgua(v); }},
        PlayerVoiceCase{"ReproducirSonido", &game::soundJugador::EnEscalera,
                        [](game::soundJugador& s, float v) { s.ReproducirSonido(s.EnEscalera, v); }}));

TEST_F(PlayerVoiceTest, ReachedByNameFromSceneEvents) {
    voice->curandose = {rig::clip("venda")};
    // The method is looked up by a string the compiler cannot check, so renaming it would break
    // such calls without a build error. The value sent along arrives as the volume.
    EXPECT_TRUE(voice->object().send_message("SonidoCurandose", Value(0.65f)));
    ASSERT_EQ(heard().size(), 1u);
    EXPECT_EQ(heard()[0].clip, "venda");
    EXPECT_NEAR(heard()[0].volume, 0.65f, 1e-5f);
}

}  // namespace
