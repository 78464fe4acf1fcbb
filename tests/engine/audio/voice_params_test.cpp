#include "audio_fixture.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>

using namespace engine;
using audio_test::AudioTest;

namespace {

constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

// Equal to the bit, or both NaN.
bool same_float(float a, float b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint32_t>(a) == std::bit_cast<std::uint32_t>(b);
}

::testing::AssertionResult same_params(const VoiceParams& got, const VoiceParams& want) {
    if (same_float(got.gain, want.gain) && same_float(got.pitch, want.pitch) && got.loop == want.loop &&
        got.paused == want.paused && same_float(got.direction.x, want.direction.x) &&
        same_float(got.direction.y, want.direction.y) && same_float(got.direction.z, want.direction.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "gain " << got.gain << " vs " << want.gain << ", pitch " << got.pitch << " vs " << want.pitch
           << ", loop " << got.loop << " vs " << want.loop << ", paused " << got.paused << " vs " << want.paused
           << ", direction (" << got.direction.x << ", " << got.direction.y << ", " << got.direction.z << ") vs ("
           << want.direction.x << ", " << want.direction.y << ", " << want.direction.z << ")";
}

// The voice of a source worked out the long way: the offset into listener space, the roll-off at
// its length and the pan between straight ahead and its direction.
VoiceParams long_way(const AudioSource& s, const AudioSystem::ListenerPose& l, float scale, bool loop) {
    VoiceParams p;
    Vec3 rel = quat::inverse(l.rotation) * (s.transform().position() - l.position);
    float d = vec::magnitude(rel);
    p.gain = s.gain_at(d) * scale;
    p.pitch = s.effective_pitch();
    p.loop = loop;
    p.paused = s.is_paused();
    const Vec3 ahead(0.0f, 0.0f, 1.0f);
    float amount = mathf::clamp01(s.spatial_blend) * (1.0f - mathf::clamp(s.spread, 0.0f, 360.0f) / 180.0f);
    Vec3 dir = d > 1e-5f ? rel / d : ahead;
    Vec3 v = ahead * (1.0f - std::fabs(amount)) + dir * amount;
    float n = vec::magnitude(v);
    p.direction = n > 1e-4f ? v / n : ahead;
    return p;
}

struct PoseCase {
    const char* name;
    Vec3 listener_at, listener_euler;
    Vec3 source_at;
    float blend, spread, volume, scale;
    bool mute;
};

void PrintTo(const PoseCase& c, std::ostream* os) { *os << c.name; }

class VoicePose : public AudioTest, public ::testing::WithParamInterface<PoseCase> {};

TEST_P(VoicePose, MatchesTheLongWayToTheBit) {
    const PoseCase& c = GetParam();
    auto& lo = world->create_object("Ears");
    lo.transform().set_position(c.listener_at);
    lo.transform().set_euler_angles(c.listener_euler);
    lo.add_component<AudioListener>();
    auto& s = source("Speaker", "second.wav", c.source_at);
    s.spatial_blend = c.blend;
    s.spread = c.spread;
    s.set_volume(c.volume);
    s.mute = c.mute;
    s.pitch = 0.75f;
    s.rolloff = AudioRolloff::linear;
    s.min_distance = 1;
    s.max_distance = 40;
    auto l = audio().listener_pose();
    for (bool loop : {false, true})
        EXPECT_TRUE(same_params(audio().params(s, c.scale, loop), long_way(s, l, c.scale, loop))) << "loop " << loop;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, VoicePose,
    ::testing::Values(
        PoseCase{"flat, listener turned and away", {10, 2, -3}, {20, 90, 5}, {4, 1, 7}, 0, 0, 0.6f, 1, false},
        PoseCase{"flat, source on the listener", {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, 0, 0, 1, 0.5f, false},
        PoseCase{"below-zero blend counts as flat", {0, 0, 0}, {0, 45, 0}, {3, 0, 3}, -2, 0, 0.8f, 1, false},
        PoseCase{"flat, spread past 180", {0, 0, 0}, {0, -30, 0}, {5, 0, 1}, 0, 270, 1, 1, false},
        PoseCase{"flat, endless spread", {0, 0, 0}, {0, -30, 0}, {5, 0, 1}, 0, inf, 1, 1, false},
        PoseCase{"flat, spread not a number", {0, 0, 0}, {0, 10, 0}, {5, 0, 1}, 0, nan, 1, 1, false},
        PoseCase{"flat and muted", {2, 0, 0}, {0, 0, 0}, {9, 0, 0}, 0, 0, 1, 1, true},
        PoseCase{"flat, source very far", {0, 0, 0}, {0, 60, 0}, {3e30f, -2e30f, 1e30f}, 0, 0, 1, 1, false},
        // The turn overflows the offset to -inf along x with no NaN in it.
        PoseCase{"flat, source at the float limit behind", {0, 0, 0}, {0, 180, 0}, {3e38f, 0, 0}, 0, 0, 1, 1, false},
        PoseCase{"flat, source at infinity", {0, 0, 0}, {10, 60, 0}, {inf, 1, 1}, 0, 0, 1, 1, false},
        PoseCase{"flat, listener very far", {1e20f, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0, 0, 1, 1, false},
        PoseCase{"blend not a number", {0, 0, 0}, {0, 0, 0}, {2, 0, 0}, nan, 0, 1, 1, false},
        PoseCase{"half 3D, spread", {1, 0, 1}, {0, 30, 0}, {6, 2, -4}, 0.5f, 90, 0.9f, 0.7f, false},
        PoseCase{"full 3D behind", {0, 0, 0}, {0, 180, 0}, {0, 0, 10}, 1, 0, 1, 1, false},
        PoseCase{"tiny blend", {0, 0, 0}, {0, 0, 0}, {0, 0, 30}, 1e-30f, 0, 1, 1, false}));

// Keeps what each voice was last given.
class MirrorBackend : public RecordingBackend {
public:
    Voice play(const std::shared_ptr<AudioClip>& clip, const VoiceParams& p, float offset) override {
        Voice v = RecordingBackend::play(clip, p, offset);
        held[v] = p;
        return v;
    }
    void update(Voice v, const VoiceParams& p) override {
        RecordingBackend::update(v, p);
        held[v] = p;
    }
    void stop(Voice v) override {
        RecordingBackend::stop(v);
        held.erase(v);
    }
    std::map<Voice, VoiceParams> held;
};

TEST_F(AudioTest, EveryVoiceHoldsTheParamsOfItsSourceAsItIsNow) {
    auto mirror = std::make_unique<MirrorBackend>();
    MirrorBackend& out = *mirror;
    audio().set_backend(std::move(mirror));
    auto& lo = world->create_object("Ears");
    auto& ear = lo.add_component<AudioListener>();
    auto& flat = source("Flat", "second.wav", {3, 0, 0});
    flat.loop = true;
    auto& round = source("Round", "second.wav", {0, 0, 5});
    round.loop = true;
    round.spatial_blend = 1;
    flat.play();
    round.play();
    round.play_one_shot(clip("second.wav"), 0.5f);
    ASSERT_EQ(out.held.size(), 3u);

    // After each change and a frame, the voice of the flat source, the one of the round source
    // and the one-shot on it hold exactly what the system would give them now.
    auto check = [&](const char* after) {
        step();
        ASSERT_EQ(out.held.size(), 3u) << after;
        auto it = out.held.begin();
        EXPECT_TRUE(same_params(it++->second, audio().params(flat, 1.0f, true))) << after << ": flat";
        EXPECT_TRUE(same_params(it++->second, audio().params(round, 1.0f, true))) << after << ": round";
        EXPECT_TRUE(same_params(it->second, audio().params(round, 0.5f, false))) << after << ": one-shot";
    };
    check("the first frame");
    check("a frame where nothing moved");
    lo.transform().set_position({1, 0, 1});
    lo.transform().set_euler_angles({0, 70, 0});
    check("the listener moved");
    round.transform().set_position({-2, 1, 3});
    check("the round source moved");
    flat.set_volume(0.4f);
    round.pitch = 1.5f;
    check("volume and pitch");
    AudioListener::set_volume(0.5f);
    check("the master volume");
    // Paused, moved and resumed within a frame, then moved back where it was at the last frame.
    round.pause();
    round.transform().set_position({7, 0, 0});
    round.unpause();
    round.transform().set_position({-2, 1, 3});
    check("pause, move, unpause, move back");
    flat.pause();
    check("paused by its source");
    AudioListener::set_pause(true);
    check("the listener's pause");
    round.ignore_listener_pause = true;
    check("ignoring the listener's pause");
    AudioListener::set_pause(false);
    flat.unpause();
    check("all released");
    Time::set_time_scale(0.5f);
    round.follow_time_scale = true;
    check("following the time scale");
    ear.set_enabled(false);
    check("no listener");
    round.spatial_blend = 0;
    flat.spatial_blend = 1;
    check("the blends swapped");

    // Played again elsewhere and moved back within a frame to where the last voice was given
    // its params: the new voice started with the other ones.
    flat.stop();
    step();
    Vec3 was = flat.transform().position();
    flat.transform().set_position(was + Vec3(0, 0, 6));
    flat.play();
    flat.transform().set_position(was);
    step();
    ASSERT_EQ(out.held.size(), 3u);
    EXPECT_TRUE(same_params(out.held.rbegin()->second, audio().params(flat, 1.0f, true)));
}

}  // namespace

namespace {

// The frame loop asks each voice whether it ended only when the output says one may have.
TEST_F(AudioTest, TheRecordingOutputKnowsWhetherAnyVoiceEnded) {
    RecordingBackend out;
    VoiceParams once, looping;
    looping.loop = true;
    auto a = out.play(clip("quarter.wav"), once, 0.0f);
    auto b = out.play(clip("quarter.wav"), once, 0.0f);
    out.play(clip("quarter.wav"), looping, 0.0f);
    step();  // voices do not move in the frame they start in
    auto frames = [&](int n) {
        for (int i = 0; i < n; ++i) out.advance(audio_test::dt);
    };
    frames(15);
    EXPECT_FALSE(out.any_ended());
    frames(1);  // a quarter second: both one-time voices are over, the looping one goes on
    ASSERT_FALSE(out.playing(a));
    EXPECT_TRUE(out.any_ended());
    out.seek(a, 0.1f);
    EXPECT_TRUE(out.playing(a));
    EXPECT_TRUE(out.any_ended());  // b still is over
    out.stop(b);
    EXPECT_FALSE(out.any_ended());
    frames(10);
    EXPECT_TRUE(out.any_ended());
    out.stop(a);
    EXPECT_FALSE(out.any_ended());
    out.stop(a);  // once more: nothing to stop
    EXPECT_FALSE(out.any_ended());
}

}  // namespace
