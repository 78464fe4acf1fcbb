/*
 * Checks what an audio source sends to its output: gain from distance, blend, mute and master
 * volume, then pitch, pauses, clip ends, one-shots and starts at scene load. A test puts sources,
 * and at times a listener, into the fixture's world, sets fields, plays, and reads the recorded
 * events, which carry volume, pitch, position, clip and object name. Gain and pitch have to be set
 * before play for its start event to show them. Playback advances through step, whose frames last
 * 1/64 s, so 16 frames make 0.25 s, the length of the quarter clip, and expected times are exact
 * binary fractions. Master volume, listener pause and time scale are set through static calls and
 * act on more than one source.
 */
#include "audio_fixture.h"

#include "engine/reflect/value.h"

using namespace engine;
using audio_test::AudioTest;

namespace {

// Tolerance for roll-off gains worked out straight from a given distance, with no positions
// involved.
constexpr float eps = 1e-5f;

// Each call adds another object with its own listener and replaces none, so a test that calls it
// twice has two listeners. The world owns the object; the reference is good only as long as that
// object lives.
AudioListener& ears(World& w, Vec3 at, Vec3 euler = {0, 0, 0}) {
    auto& o = w.create_object("Ears");
    o.transform().set_position(at);
    o.transform().set_euler_angles(euler);
    return o.add_component<AudioListener>();
}

// ---- roll-off -------------------------------------------------------------------------------

struct RolloffCase {
    AudioRolloff mode;
    // The want value is the roll-off gain alone. It equals the recorded volume here because the
    // test leaves the source volume at 1 and sets a full 3D blend.
    float min, max, distance, want;
};

// Whatever is neither linear nor custom prints as logarithmic, so a mode added to the enum needs
// its own branch here.
const char* mode_name(AudioRolloff m) {
    return m == AudioRolloff::linear ? "linear" : m == AudioRolloff::custom ? "custom" : "logarithmic";
}
// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter of
// a test. It must stay in the namespace of the struct, or the parameter is printed as raw bytes.
void PrintTo(const RolloffCase& c, std::ostream* os) {
    *os << mode_name(c.mode) << " min " << c.min << " max " << c.max << " at " << c.distance;
}

// WithParamInterface adds the parameter to a fixture that is already a GoogleTest fixture;
// TestWithParam would bring in a second Test base.
class Rolloff : public AudioTest, public ::testing::WithParamInterface<RolloffCase> {};

TEST_P(Rolloff, GainAtDistanceFromTheListener) {
    const RolloffCase& c = GetParam();
    // The listener is away from the origin and turned: only the distance counts.
    Vec3 at(10, 2, -3);
    ears(*world, at, {0, 90, 0});
    // (0.6, 0, 0.8) has length 1, as 0.36 + 0.64 = 1, so the source stands c.distance away from
    // the listener and off both axes.
    auto& s = source("Speaker", "second.wav", at + Vec3(0.6f, 0.0f, 0.8f) * c.distance);
    s.spatial_blend = 1;
    s.rolloff = c.mode;
    s.min_distance = c.min;
    s.max_distance = c.max;
    // The curve's horizontal axis is distance over max, not metres: at 5 with max 10 it is read at
    // 0.5 and gives 0.2.
    s.custom_rolloff = AnimationCurve({{0, 1}, {0.5f, 0.2f}, {1, 0}});
    EXPECT_NEAR(s.rolloff_gain(c.distance), c.want, eps);
    // Unlike rolloff_gain, this gets its distance from the two positions, where rounding adds up,
    // hence the wider tolerance.
    EXPECT_NEAR(s.gain(), c.want, 1e-4f);
    s.play();
    // ASSERT leaves the test here if nothing was recorded; with EXPECT the next line would index
    // an empty list.
    ASSERT_EQ(audio().recorded().size(), 1u);
    EXPECT_NEAR(audio().recorded()[0].volume, c.want, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Modes, Rolloff,
    ::testing::Values(
        // logarithmic: min / clamp(d, min, max)
        RolloffCase{AudioRolloff::logarithmic, 1, 500, 0.5f, 1.0f},
        RolloffCase{AudioRolloff::logarithmic, 1, 500, 1, 1.0f},
        RolloffCase{AudioRolloff::logarithmic, 1, 500, 4, 0.25f},
        RolloffCase{AudioRolloff::logarithmic, 2, 20, 20, 0.1f},
        RolloffCase{AudioRolloff::logarithmic, 2, 20, 80, 0.1f},  // held at min / max beyond max
        // linear: 1 - (d - min) / (max - min)
        RolloffCase{AudioRolloff::linear, 1, 11, 0, 1.0f},
        RolloffCase{AudioRolloff::linear, 1, 11, 1, 1.0f},
        RolloffCase{AudioRolloff::linear, 1, 11, 6, 0.5f},
        RolloffCase{AudioRolloff::linear, 1, 11, 11, 0.0f},
        RolloffCase{AudioRolloff::linear, 1, 11, 40, 0.0f},
        // custom: curve(d / max)
        RolloffCase{AudioRolloff::custom, 1, 10, 0, 1.0f},
        RolloffCase{AudioRolloff::custom, 1, 10, 5, 0.2f},
        RolloffCase{AudioRolloff::custom, 1, 10, 10, 0.0f},
        RolloffCase{AudioRolloff::custom, 1, 10, 30, 0.0f}));

struct BlendCase {
    float blend, distance;
    bool mute;
    // Expected gain before the source's own volume of 0.8 is applied.
    float want;
};

void PrintTo(const BlendCase& c, std::ostream* os) {
    *os << "blend " << c.blend << " at " << c.distance << (c.mute ? " muted" : "");
}

class Blend : public AudioTest, public ::testing::WithParamInterface<BlendCase> {};

// The gain is volume * (1 - blend + blend * roll-off). Only the second part depends on distance,
// so a flat source sounds the same at 11 and at 1000.
TEST_P(Blend, TwoDimensionalPartIgnoresDistance) {
    const BlendCase& c = GetParam();
    ears(*world, {0, 0, 0});
    auto& s = source("Speaker", "second.wav", {0, 0, c.distance});
    s.set_volume(0.8f);
    // With linear roll-off from 1 to 11, distance 6 gives 0.5 and distance 11 gives 0, which keeps
    // the expected values easy to work out.
    s.rolloff = AudioRolloff::linear;
    s.min_distance = 1;
    s.max_distance = 11;
    s.spatial_blend = c.blend;
    s.mute = c.mute;
    s.play();
    // This holds for the muted case too: mute brings the volume to 0 but still starts a voice.
    ASSERT_EQ(audio().recorded().size(), 1u);
    EXPECT_NEAR(audio().recorded()[0].volume, 0.8f * c.want, 1e-5f);
}

// Blend 0.5 at 6 gives 0.5 + 0.5 * 0.5 = 0.75. Blend 2 is clamped to 1 and gives 0.5; unclamped it
// would be -1 + 2 * 0.5 = 0.
INSTANTIATE_TEST_SUITE_P(Mix, Blend,
                         ::testing::Values(BlendCase{0, 11, false, 1.0f}, BlendCase{0, 1000, false, 1.0f},
                                           BlendCase{0.5f, 11, false, 0.5f}, BlendCase{0.5f, 6, false, 0.75f},
                                           BlendCase{1, 6, false, 0.5f}, BlendCase{2, 6, false, 0.5f},
                                           BlendCase{0, 0, true, 0.0f}));

// The expected gain is min / distance = 2 / 8 = 0.25. No listener is needed, since rolloff_gain
// takes the distance as an argument.
TEST_F(AudioTest, CustomRolloffWithoutACurveFallsBackToLogarithmic) {
    auto& s = source("Speaker");
    s.rolloff = AudioRolloff::custom;
    s.min_distance = 2;
    s.max_distance = 50;
    EXPECT_NEAR(s.rolloff_gain(8), 0.25f, eps);
}

// ---- master volume --------------------------------------------------------------------------

struct MasterCase {
    // The set value is what the test passes in, master is what the listener reports after clamping
    // to 0..1, and want is the recorded volume of the main clip.
    float set, master, blend, want;
};

void PrintTo(const MasterCase& c, std::ostream* os) { *os << "master " << c.set << " blend " << c.blend; }

class Master : public AudioTest, public ::testing::WithParamInterface<MasterCase> {};

TEST_P(Master, ScalesEveryRecordedGain) {
    const MasterCase& c = GetParam();
    ears(*world, {0, 0, 0});
    AudioListener::set_volume(c.set);
    EXPECT_FLOAT_EQ(AudioListener::volume(), c.master);
    auto& s = source("Speaker", "second.wav", {0, 0, 6});
    s.set_volume(0.8f);
    s.rolloff = AudioRolloff::linear;
    s.min_distance = 1;
    s.max_distance = 11;
    s.spatial_blend = c.blend;
    s.play();
    // The one-shot goes through the same volume, blend and master as the clip, then its own scale
    // of 0.5. It is recorded second, so the order of these two calls fixes the indices below.
    s.play_one_shot(clip("quarter.wav"), 0.5f);
    ASSERT_EQ(audio().recorded().size(), 2u);
    EXPECT_NEAR(audio().recorded()[0].volume, c.want, 1e-5f);
    EXPECT_NEAR(audio().recorded()[1].volume, c.want * 0.5f, 1e-5f);
}

// At distance 6 the roll-off is 0.5, so the last case is 0.8 * 0.25 * 0.5 = 0.1. The flat cases
// leave the roll-off out: 0.8 * 0.5 = 0.4. Settings of 2 and -1 check both ends of the clamp.
INSTANTIATE_TEST_SUITE_P(Volumes, Master,
                         ::testing::Values(MasterCase{0.5f, 0.5f, 0, 0.4f}, MasterCase{2, 1, 0, 0.8f},
                                           MasterCase{-1, 0, 0, 0.0f}, MasterCase{0.25f, 0.25f, 1, 0.1f}));

TEST_F(AudioTest, MasterVolumeHoldsAcrossScenesAndStartsAtOneInANewWorld) {
    AudioListener::set_volume(0.3f);
    ASSERT_TRUE(world->scenes().load_scene_from_string("one", R"({"objects": []})"));
    ASSERT_TRUE(world->scenes().load_scene_from_string("two", R"({"objects": []})"));
    EXPECT_FLOAT_EQ(AudioListener::volume(), 0.3f);
    // The old world is destroyed before the new one is built. Assigning directly would build the
    // new world while the old one was still alive.
    world.reset();
    world = std::make_unique<World>();
    EXPECT_FLOAT_EQ(AudioListener::volume(), 1.0f);
    EXPECT_FALSE(AudioListener::pause());
}

// ---- listener pause -------------------------------------------------------------------------

TEST_F(AudioTest, ListenerPauseHoldsSourcesAndResumesThem) {
    // Both get the one-second clip by default, so neither reaches its end in the 48 frames of this
    // test.
    auto& held = source("Held");
    auto& free = source("Free");
    free.ignore_listener_pause = true;
    held.play();
    free.play();
    step(8);  // 0.125 s
    EXPECT_FLOAT_EQ(held.time(), 0.125f);

    AudioListener::set_pause(true);
    auto pauses = records(AudioEvent::pause);
    // One event, not two: the source that ignores the listener's pause gets none.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].object, "Held");
    EXPECT_EQ(pauses[0].clip, "second");

    // A source started during the pause waits for it to end.
    auto& late = source("Late", "quarter.wav");
    late.play();
    step(32);  // 0.5 s
    EXPECT_FLOAT_EQ(held.time(), 0.125f);
    // A source held by the listener still counts as playing, unlike one paused by its own pause
    // call, which reports false.
    EXPECT_TRUE(held.is_playing());
    EXPECT_FLOAT_EQ(late.time(), 0.0f);
    EXPECT_TRUE(late.is_playing());
    // 8 + 32 frames are 0.625 s: this source ran on through the pause.
    EXPECT_FLOAT_EQ(free.time(), 0.625f);

    AudioListener::set_pause(false);
    auto resumes = records(AudioEvent::resume);
    // The late source gets a resume event without ever having had a pause event, so pause and
    // resume counts need not match.
    ASSERT_EQ(resumes.size(), 2u);
    EXPECT_EQ(resumes[0].object, "Held");
    EXPECT_EQ(resumes[1].object, "Late");
    step(8);
    EXPECT_FLOAT_EQ(held.time(), 0.25f);
    EXPECT_FLOAT_EQ(late.time(), 0.125f);
    EXPECT_EQ(records(AudioEvent::pause).size(), 1u);
}

TEST_F(AudioTest, PauseAndUnpauseOfOneSource) {
    auto& s = source("Radio");
    s.play();
    step(4);
    s.pause();
    // The source's own pause clears is_playing but keeps the position, which the ten frames below
    // leave at 4/64 = 0.0625 s.
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(s.is_paused());
    step(10);
    EXPECT_FLOAT_EQ(s.time(), 0.0625f);
    // The listener pause changes nothing audible for a source already paused.
    AudioListener::set_pause(true);
    AudioListener::set_pause(false);
    s.unpause();
    EXPECT_TRUE(s.is_playing());
    step(4);
    EXPECT_FLOAT_EQ(s.time(), 0.125f);
    // The listener's pause and release added no events, so each count is the source's own single
    // call.
    EXPECT_EQ(records(AudioEvent::pause).size(), 1u);
    EXPECT_EQ(records(AudioEvent::resume).size(), 1u);
}

// ---- playback ends, loops, pitch ---------------------------------------------------------

TEST_F(AudioTest, ANonLoopingClipEndsAfterItsLengthAndALoopingOneGoesOn) {
    auto& once = source("Once", "quarter.wav");
    auto& looped = source("Looped", "quarter.wav");
    looped.loop = true;
    once.play();
    looped.play();
    // 15 frames are 0.234 s, one frame short of the clip's end.
    step(15);
    EXPECT_TRUE(once.is_playing());
    EXPECT_EQ(audio().count(AudioEvent::stop), 0);
    step(1);  // 0.25 s
    EXPECT_FALSE(once.is_playing());
    // Reaching the end rewinds the source, so the time reads 0 and not the clip's length.
    EXPECT_FLOAT_EQ(once.time(), 0.0f);
    auto stops = records(AudioEvent::stop);
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].object, "Once");
    step(24);  // 0.625 s in all
    EXPECT_TRUE(looped.is_playing());
    // 40 frames are 0.625 s, or two and a half rounds of 0.25 s, which leaves 0.125 s into the
    // third. Going round records no stop.
    EXPECT_FLOAT_EQ(looped.time(), 0.125f);
    EXPECT_EQ(audio().count(AudioEvent::stop), 1);
}

TEST_F(AudioTest, AClipStartedInAnUpdatePlaysItsLengthFromThere) {
    struct Starter : Behaviour {
        AudioSource* s = nullptr;
        void update() override {
            // Plays from inside the third frame, so the start falls in the middle of a frame and
            // not between two steps.
            if (Time::frame_count() == 3) s->play();
        }
    };
    auto& s = source("Radio", "quarter.wav");
    s.object().add_component<Starter>().s = &s;
    step(3);
    EXPECT_TRUE(s.is_playing());
    // The frame a clip starts in does not move it. Playback therefore takes 16 further frames, the
    // 15 and the 1 below.
    EXPECT_FLOAT_EQ(s.time(), 0.0f);
    step(15);
    EXPECT_TRUE(s.is_playing());
    step(1);
    EXPECT_FALSE(s.is_playing());
}

struct PitchCase {
    bool follow;
    // The time scale counts only when follow is set. The expected time is 0.25 s of real time
    // multiplied by the expected pitch.
    float time_scale, pitch, want_pitch, want_time;
};

void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << (c.follow ? "following" : "ignoring") << " time scale " << c.time_scale << " pitch " << c.pitch;
}

class Pitch : public AudioTest, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(Pitch, FollowsTheTimeScaleOnlyWhereAsked) {
    const PitchCase& c = GetParam();
    Time::set_time_scale(c.time_scale);
    auto& s = source("Radio", "second.wav");
    s.follow_time_scale = c.follow;
    s.pitch = c.pitch;
    EXPECT_FLOAT_EQ(s.effective_pitch(), c.want_pitch);
    s.play();
    EXPECT_FLOAT_EQ(audio().recorded().at(0).pitch, c.want_pitch);
    step(16);  // 0.25 s of real time
    EXPECT_FLOAT_EQ(s.time(), c.want_time);
}

// Following a scale of 0.5 at pitch 1 gives 0.5 and 0.125 s. Following a scale of 0 freezes the
// clip at 0, while the source that ignores it at pitch 2 reaches 0.5 s.
INSTANTIATE_TEST_SUITE_P(Scales, Pitch,
                         ::testing::Values(PitchCase{false, 0.5f, 1, 1, 0.25f}, PitchCase{true, 0.5f, 1, 0.5f, 0.125f},
                                           PitchCase{true, 0, 1, 0, 0}, PitchCase{false, 0, 2, 2, 0.5f},
                                           PitchCase{true, 1, 1.5f, 1.5f, 0.375f}));

TEST_F(AudioTest, PitchChangesApplyToAPlayingSource) {
    Time::set_time_scale(1);
    auto& s = source("Radio", "second.wav");
    s.follow_time_scale = true;
    s.play();
    step(8);
    Time::set_time_scale(0.5f);
    step(8);
    // Each frame adds time at the pitch then in force: 8 frames at 1 and 8 at 0.5. Multiplying all
    // 16 by the latest pitch would give 0.125.
    EXPECT_FLOAT_EQ(s.time(), 0.125f + 0.0625f);
}

// ---- one-shots ------------------------------------------------------------------------------

TEST_F(AudioTest, OneShotAtAPointLivesForTheClipOnATemporaryObject) {
    ears(*world, {0, 0, 0});
    // The result is tested like a pointer and turns false once the temporary object is gone, so it
    // must be checked again after each step before use.
    auto s = play_clip_at_point(clip("quarter.wav"), {0, 0, 4}, 0.5f);
    ASSERT_TRUE(s);
    EXPECT_EQ(s->object().name(), "One shot audio");
    EXPECT_EQ(s->spatial_blend, 1.0f);
    EXPECT_TRUE(s->is_playing());
    auto starts = records(AudioEvent::start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].clip, "quarter");
    EXPECT_EQ(starts[0].object, "One shot audio");
    EXPECT_FLOAT_EQ(starts[0].position.z, 4.0f);
    EXPECT_NEAR(starts[0].volume, 0.5f * 0.25f, 1e-6f);  // logarithmic, min 1, at 4 m

    step(15);
    ASSERT_TRUE(s);
    EXPECT_NE(world->find("One shot audio"), nullptr);
    step(1);
    EXPECT_FALSE(s);
    EXPECT_EQ(world->find("One shot audio"), nullptr);
    EXPECT_EQ(audio().count(AudioEvent::stop, "quarter"), 1);
    // The temporary source has also left the audio system's list, not just the world.
    EXPECT_TRUE(audio().sources().empty());
}

// The object lives for 16 real frames. Counted on the clock at half speed, it would take 32.
TEST_F(AudioTest, OneShotAtAPointOutlivesASlowedClockByTheClipsRealLength) {
    Time::set_time_scale(0.5f);
    auto s = play_clip_at_point(clip("quarter.wav"), {0, 0, 0});
    step(15);
    EXPECT_TRUE(s);
    step(1);
    EXPECT_FALSE(s);
}

TEST_F(AudioTest, OneShotsOnASourcePlayOverItsClip) {
    auto& s = source("Radio", "second.wav");
    s.set_volume(0.5f);
    s.play_one_shot(clip("quarter.wav"), 0.5f);
    // A one-shot alone makes the source count as playing, although its own clip has not started.
    EXPECT_TRUE(s.is_playing());
    auto shots = records(AudioEvent::one_shot);
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].clip, "quarter");
    // The source volume times the shot's scale: 0.5 * 0.5.
    EXPECT_FLOAT_EQ(shots[0].volume, 0.25f);
    s.play();
    step(16);
    EXPECT_TRUE(s.is_playing());  // the clip goes on, the one-shot is over
    EXPECT_EQ(audio().count(AudioEvent::stop, "quarter"), 1);
    s.play_one_shot(clip("quarter.wav"));
    // Stop ends the clip and the one-shots over it, with a stop event for each, so the quarter
    // count goes from 1 to 2.
    s.stop();
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(audio().count(AudioEvent::stop, "quarter"), 2);
    EXPECT_EQ(audio().count(AudioEvent::stop, "second"), 1);
}

// ---- missing clips ------------------------------------------------------------------------

TEST_F(AudioTest, AMissingClipLogsAndPlaysSilence) {
    auto& s = source("Radio", "lost.wav");
    // The warning comes from loading the clip, before anything is played.
    EXPECT_TRUE(log::contains("lost.wav", log::Level::warn));
    // A missing file still gives a clip object, of length 0 and named after the file, so the
    // source can play it and record events as usual.
    ASSERT_TRUE(s.clip());
    EXPECT_EQ(s.clip()->length(), 0.0f);
    s.play();
    // Even an empty clip records its start; the stop follows within one frame.
    EXPECT_EQ(audio().count(AudioEvent::start, "lost"), 1);
    step(1);
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(audio().count(AudioEvent::stop, "lost"), 1);

    auto at = play_clip_at_point(clip("lost.wav"), {1, 2, 3});
    EXPECT_FALSE(at);  // nothing to wait for
    step(1);
    EXPECT_EQ(world->find("One shot audio"), nullptr);
    // The call at a point recorded its start as well, though it handed back nothing.
    EXPECT_EQ(audio().count(AudioEvent::start, "lost"), 2);
}

TEST_F(AudioTest, PlayingWithoutAClipOrDisabledIsALoggedNoOp) {
    auto& none = source("Nothing");
    // The fixture gives a source a clip by default, so it has to be taken away here.
    none.set_clip(nullptr);
    none.play();
    none.play_one_shot(nullptr);
    auto& off = source("Off");
    off.set_enabled(false);
    off.play();
    off.play_one_shot(clip("quarter.wav"));
    // Refused calls leave no event at all; the warnings checked below are their only trace.
    EXPECT_TRUE(audio().recorded().empty());
    EXPECT_FALSE(none.is_playing());
    EXPECT_FALSE(off.is_playing());
    EXPECT_TRUE(log::contains("no clip", log::Level::warn));
    EXPECT_TRUE(log::contains("disabled audio source on \"Off\"", log::Level::warn));
}

// ---- play on awake, enable and disable ----------------------------------------------------

TEST_F(AudioTest, PlayOnAwakeStartsSourcesAtSceneLoadAndOnEveryEnable) {
    // Three ways to load: an active source that leaves play_on_awake at its default of true, one
    // that turns it off, and one on an inactive object. Only the first may start.
    ASSERT_TRUE(world->scenes().load_scene_from_string("room", R"({"objects": [
        {"id": "a", "name": "Ambience", "position": [1, 2, 3], "components": [{"type": "AudioSource",
            "fields": {"clip": "second.wav", "volume": 0.5, "loop": true}}]},
        {"id": "b", "name": "Quiet", "components": [{"type": "AudioSource",
            "fields": {"clip": "second.wav", "play_on_awake": false}}]},
        {"id": "c", "name": "Later", "active": false, "components": [{"type": "AudioSource",
            "fields": {"clip": "quarter.wav"}}]}
    ]})"));
    auto starts = records(AudioEvent::start);
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].object, "Ambience");
    EXPECT_EQ(starts[0].clip, "second");
    EXPECT_FLOAT_EQ(starts[0].volume, 0.5f);
    EXPECT_EQ(starts[0].position, Vec3(1, 2, 3));
    auto* ambience = world->find("Ambience")->get_component<AudioSource>();
    EXPECT_TRUE(ambience->is_playing());
    EXPECT_FALSE(world->find("Quiet")->get_component<AudioSource>()->is_playing());

    Object* later = nullptr;
    for (auto& o : world->objects())
        if (o->name() == "Later") later = o.get();
    ASSERT_NE(later, nullptr);
    // Activating the object for the first time gives the source the start it did not get at load.
    later->set_active(true);
    EXPECT_EQ(audio().count(AudioEvent::start, "quarter"), 1);

    // Disabling stops; enabling plays again from the start.
    step(8);
    ambience->object().set_active(false);
    EXPECT_EQ(audio().count(AudioEvent::stop, "second"), 1);
    EXPECT_FALSE(ambience->is_playing());
    ambience->object().set_active(true);
    EXPECT_TRUE(ambience->is_playing());
    EXPECT_FLOAT_EQ(ambience->time(), 0.0f);
    EXPECT_EQ(audio().count(AudioEvent::start, "second"), 2);
}

// play_on_awake is on by default, so adding the component tries nothing audible until a clip is
// there, and no event is recorded.
TEST_F(AudioTest, AddingASourceAtRunTimeWithoutAClipPlaysNothing) {
    auto& o = world->create_object("Fresh");
    auto& s = o.add_component<AudioSource>();
    EXPECT_TRUE(s.play_on_awake);
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(audio().recorded().empty());
}

// ---- clip, time, settings, calls by name --------------------------------------------------

TEST_F(AudioTest, ChangingTheClipStopsTheOnePlaying) {
    auto& s = source("Radio", "second.wav");
    s.play();
    s.set_clip(clip("second.wav"));  // the same clip: nothing happens
    EXPECT_TRUE(s.is_playing());
    // Changing to another clip stops the old one but does not start the new one; that takes
    // another play.
    s.set_clip(clip("quarter.wav"));
    EXPECT_FALSE(s.is_playing());
    EXPECT_EQ(audio().count(AudioEvent::stop, "second"), 1);
    EXPECT_EQ(s.clip()->name(), "quarter");
}

TEST_F(AudioTest, TimeCanBeSetBeforeAndDuringPlayback) {
    auto& s = source("Radio", "second.wav");
    s.set_time(0.5f);
    EXPECT_FLOAT_EQ(s.time(), 0.5f);
    // Play starts from the time set beforehand, so 16 frames lead from 0.5 to 0.75.
    s.play();
    step(16);
    EXPECT_FLOAT_EQ(s.time(), 0.75f);
    s.set_time(0.875f);
    // 0.875 + 8/64 = 1.0, exactly the clip's length, so the source ends on this last frame.
    step(8);
    EXPECT_FALSE(s.is_playing());
    s.set_time(5);  // clamped to the clip
    EXPECT_FLOAT_EQ(s.time(), 1.0f);
    // Starting at the very end is allowed: the source plays for one frame and then stops.
    s.play();
    step(1);
    EXPECT_FALSE(s.is_playing());
}

TEST_F(AudioTest, CopyingSettingsAndRolloff) {
    auto& from = source("From", "quarter.wav");
    from.set_volume(0.3f);
    from.pitch = 1.25f;
    from.loop = true;
    from.spatial_blend = 0.5f;
    from.spread = 180;
    from.rolloff = AudioRolloff::custom;
    from.min_distance = 3;
    from.max_distance = 9;
    from.custom_rolloff = AnimationCurve::linear(0, 1, 1, 0);
    from.ignore_listener_pause = true;

    auto& all = source("All", "second.wav");
    // Copies the sound settings but not the clip, which stays the second one.
    all.copy_settings_from(from);
    EXPECT_EQ(all.clip()->name(), "second");
    EXPECT_FLOAT_EQ(all.volume(), 0.3f);
    EXPECT_FLOAT_EQ(all.pitch, 1.25f);
    EXPECT_TRUE(all.loop);
    EXPECT_FLOAT_EQ(all.spatial_blend, 0.5f);
    EXPECT_FLOAT_EQ(all.spread, 180.0f);
    EXPECT_TRUE(all.ignore_listener_pause);
    EXPECT_EQ(all.rolloff, AudioRolloff::custom);
    // 4.5 / 9 = 0.5 on the copied curve from 1 down to 0. This proves that the curve and the max
    // distance came along, not just the mode.
    EXPECT_NEAR(all.rolloff_gain(4.5f), 0.5f, eps);

    auto& rolloff_only = source("Rolloff", "second.wav");
    rolloff_only.copy_rolloff_from(from);
    EXPECT_EQ(rolloff_only.rolloff, AudioRolloff::custom);
    EXPECT_FLOAT_EQ(rolloff_only.min_distance, 3.0f);
    EXPECT_FLOAT_EQ(rolloff_only.max_distance, 9.0f);
    EXPECT_NEAR(rolloff_only.rolloff_gain(4.5f), 0.5f, eps);
    // From here on the values are the defaults: volume, loop and blend do not belong to the
    // roll-off.
    EXPECT_FLOAT_EQ(rolloff_only.volume(), 1.0f);
    EXPECT_FALSE(rolloff_only.loop);
    EXPECT_FLOAT_EQ(rolloff_only.spatial_blend, 0.0f);
}

TEST_F(AudioTest, MethodsCanBeCalledByName) {
    auto& s = source("Radio", "second.wav");
    // Invoke returns whether the call went through; arguments are wrapped in a Value, be they a
    // number or a clip.
    EXPECT_TRUE(s.invoke("set_volume", Value(0.25f)));
    EXPECT_TRUE(s.invoke("play"));
    EXPECT_TRUE(s.is_playing());
    // The volume set by name has reached the start event.
    EXPECT_FLOAT_EQ(audio().recorded().back().volume, 0.25f);
    EXPECT_TRUE(s.invoke("pause"));
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(s.invoke("unpause"));
    EXPECT_TRUE(s.invoke("play_one_shot", Value(clip("quarter.wav"))));
    EXPECT_EQ(audio().count(AudioEvent::one_shot, "quarter"), 1);
    EXPECT_TRUE(s.invoke("stop"));
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(s.invoke("set_clip", Value(clip("quarter.wav"))));
    EXPECT_EQ(s.clip()->name(), "quarter");
    EXPECT_EQ(audio().count(AudioEvent::pause), 1);
    EXPECT_EQ(audio().count(AudioEvent::resume), 1);
}

TEST_F(AudioTest, RecordedPositionFollowsTheObjectAndTheListenerIsTheFirstEnabled) {
    auto& first = ears(*world, {0, 0, 10});
    ears(*world, {0, 0, 100});
    EXPECT_EQ(audio().listener(), &first);
    // Disabling the first listener hands over to the second; enabling it again below makes it the
    // listener once more.
    first.set_enabled(false);
    EXPECT_FLOAT_EQ(audio().listener_pose().position.z, 100.0f);
    first.set_enabled(true);
    auto& s = source("Walker", "second.wav", {0, 0, 0});
    s.spatial_blend = 1;
    s.rolloff = AudioRolloff::linear;
    s.min_distance = 0;
    s.max_distance = 20;
    // Moved after creation and before play, so the event must read the position at play time.
    s.transform().set_position({0, 0, 5});
    s.play();
    EXPECT_EQ(audio().recorded().back().position, Vec3(0, 0, 5));
    // The first listener is 5 away: 1 - 5 / 20 = 0.75. The second one, 95 away, would give 0.
    EXPECT_NEAR(audio().recorded().back().volume, 0.75f, 1e-5f);
}

}  // namespace
