#include "audio_fixture.h"

#include "engine/audio/openal_backend.h"

#include <cstdlib>

using namespace engine;
using audio_test::AudioTest;

namespace {

std::shared_ptr<AudioClip> tone(float seconds) {
    // Quiet, and only ever played at gain 0.
    std::vector<std::int16_t> pcm(static_cast<std::size_t>(8000 * seconds));
    for (std::size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<std::int16_t>((i / 8) % 2 ? 100 : -100);
    return AudioClip::from_pcm("tone", 1, 8000, std::move(pcm));
}

TEST_F(AudioTest, WindowedAudioOpensTheDefaultDeviceOrFallsBackSilently) {
    log::clear_captured();
    auto b = open_audio_backend(false);
    ASSERT_TRUE(b);
    if (b->name() == "openal") {
        EXPECT_TRUE(log::contains("OpenAL device", log::Level::info));
    } else {
        EXPECT_EQ(b->name(), "recording");
        EXPECT_TRUE(log::contains("without sound", log::Level::warn));
    }
    // Either output takes a voice without complaint.
    VoiceParams p;
    p.gain = 0;
    auto v = b->play(tone(1), p, 0);
    EXPECT_TRUE(b->playing(v));
    b->stop(v);
    EXPECT_FALSE(b->playing(v));
}

TEST_F(AudioTest, HeadlessWorldsRecord) {
    EXPECT_TRUE(audio().recording());
    EXPECT_EQ(audio().backend().name(), "recording");
}

// OpenAL Soft's null driver mixes without any sound hardware, so the real AL path can be driven.
class OpenALNull : public AudioTest {
protected:
    void SetUp() override {
        ::setenv("ALSOFT_DRIVERS", "null", 1);
        AudioTest::SetUp();
        std::string why;
        al = OpenALBackend::open(&why);
        if (!al) GTEST_SKIP() << "OpenAL null driver unavailable in this process: " << why;
    }
    void TearDown() override {
        al.reset();
        AudioTest::TearDown();
    }
    std::unique_ptr<OpenALBackend> al;
};

TEST_F(OpenALNull, VoicesPlayPauseSeekAndStop) {
    auto clip = tone(2);
    VoiceParams p;
    p.gain = 0;
    auto a = al->play(clip, p, 0.5f);
    auto b = al->play(clip, p, 0);
    EXPECT_EQ(al->buffers(), 1u);  // one buffer per clip
    EXPECT_TRUE(al->playing(a));
    EXPECT_GE(al->offset(a), 0.5f);

    p.paused = true;
    al->update(a, p);
    float held = al->offset(a);
    EXPECT_TRUE(al->playing(a));  // paused is not over
    EXPECT_FLOAT_EQ(al->offset(a), held);
    al->seek(a, 1.5f);
    EXPECT_NEAR(al->offset(a), 1.5f, 0.01f);
    p.paused = false;
    p.pitch = 0;  // a pitch of 0 holds the voice too
    al->update(a, p);
    EXPECT_TRUE(al->playing(a));

    al->stop(a);
    EXPECT_FALSE(al->playing(a));
    EXPECT_TRUE(al->playing(b));
    al->stop(b);

    // Empty clips are silence: over at once unless looping.
    VoiceParams looping = p;
    looping.loop = true;
    auto e = al->play(AudioClip::silent("nothing"), p, 0);
    auto l = al->play(AudioClip::silent("nothing"), looping, 0);
    EXPECT_FALSE(al->playing(e));
    EXPECT_TRUE(al->playing(l));
    al->stop(e);
    al->stop(l);
}

TEST_F(OpenALNull, SourcesRunOnOpenALThroughTheSystem) {
    audio().set_backend(std::move(al));
    EXPECT_FALSE(audio().recording());
    AudioListener::set_volume(0);  // keep the null device silent as well
    auto& s = source("Radio", "second.wav");
    s.loop = true;
    s.play();
    step(2);
    EXPECT_TRUE(s.is_playing());
    AudioListener::set_pause(true);
    step(2);
    EXPECT_TRUE(s.is_playing());
    AudioListener::set_pause(false);
    s.stop();
    EXPECT_FALSE(s.is_playing());
    EXPECT_TRUE(audio().recorded().empty());
}

// The window opens the device ahead on a thread of its own; the next windowed world takes it.
TEST_F(OpenALNull, APrefetchedDeviceIsTakenByTheNextWindowedOpenOnly) {
    al.reset();
    prefetch_audio();
    prefetch_audio();  // one already on its way: nothing more is started
    EXPECT_TRUE(audio_prefetched());
    EXPECT_EQ(open_audio_backend(true)->name(), "recording");  // headless leaves it waiting
    EXPECT_TRUE(audio_prefetched());
    log::clear_captured();
    auto b = open_audio_backend(false);
    EXPECT_FALSE(audio_prefetched());
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "openal");
    EXPECT_TRUE(log::contains("OpenAL device", log::Level::info));
    VoiceParams p;
    p.gain = 0;
    auto v = b->play(tone(1), p, 0);
    EXPECT_TRUE(b->playing(v));
    b->stop(v);
    b.reset();

    prefetch_audio();
    drop_prefetched_audio();
    EXPECT_FALSE(audio_prefetched());
    EXPECT_EQ(open_audio_backend(false)->name(), "openal");  // opened afresh
}

}  // namespace
