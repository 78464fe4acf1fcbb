/*
 * Checks how clips are found, decoded and cached, and how scene fields reach them. Wave files
 * written into the fixture's folder are loaded by name and compared with what was written, while
 * comparing pointers tells a shared clip from a new one. Later tests load clips through scenes,
 * one of them with forty sources, and the last adds a second assets root through an environment
 * variable. The clip cache and the captured log are shared by all of these, so a test clears them
 * where an old entry would hide a new result.
 */
#include "audio_fixture.h"
#include "engine/reflect/registry.h"
#include "engine/render/mesh.h"
#include "engine/render/texture.h"

#include <stb_image_write.h>

#include <cstdlib>

using namespace engine;
using audio_test::AudioTest;
using audio_test::write_wav;
namespace fs = std::filesystem;

namespace {

// One format to write and what it should load as. The length is frames / rate: 22050 frames at
// 44100 make 0.5 seconds.
struct WavCase {
    const char* file;
    int channels, rate, bits, frames;
    bool as_float;
    int want_channels;
    float want_length;
};

// GoogleTest finds this by its name and argument type, and so shows a failing case by its file
// name instead of the raw bytes of the struct.
void PrintTo(const WavCase& c, std::ostream* os) { *os << c.file; }

class ClipFormats : public AudioTest, public ::testing::WithParamInterface<WavCase> {};

TEST_P(ClipFormats, DecodeToSixteenBitAtTheFileRate) {
    const WavCase& c = GetParam();
    write_wav(root / "audio" / c.file, c.channels, c.rate, c.bits, c.frames, c.as_float);
    auto k = AudioClip::load(c.file);
    ASSERT_TRUE(k->loaded()) << c.file;
    EXPECT_EQ(k->name(), fs::path(c.file).stem().string());
    EXPECT_EQ(k->channels(), c.want_channels);
    EXPECT_EQ(k->frequency(), c.rate);
    EXPECT_EQ(k->samples(), c.frames);
    EXPECT_FLOAT_EQ(k->length(), c.want_length);
    // samples() counts frames, pcm() holds a value for each channel of each frame: the
    // four-channel file of 4000 frames, loaded as two channels, has 8000.
    ASSERT_EQ(k->pcm().size(), static_cast<std::size_t>(c.frames * c.want_channels));
    // The square wave survives the conversion: first sample negative, samples 8..15 positive.
    EXPECT_LT(k->pcm()[0], -4000);
    // Frame 8 in the first channel, which is index 16 in stereo. The 16-bit files peak at 8191 and
    // the 8-bit one at 31 of 128, about 7936, so 4000 leaves room for rounding.
    EXPECT_GT(k->pcm()[8 * c.want_channels], 4000);
}

INSTANTIATE_TEST_SUITE_P(Wav, ClipFormats,
                         ::testing::Values(WavCase{"mono16.wav", 1, 8000, 16, 2000, false, 1, 0.25f},
                                           WavCase{"stereo16.wav", 2, 44100, 16, 22050, false, 2, 0.5f},
                                           WavCase{"stereo8.wav", 2, 11025, 8, 11025, false, 2, 1.0f},
                                           WavCase{"float32.wav", 1, 22050, 32, 11025, true, 1, 0.5f},
                                           WavCase{"quad16.wav", 4, 8000, 16, 4000, false, 2, 0.5f}));

TEST_F(AudioTest, ClipsAreLoadedOnceAndSharedByPath) {
    auto a = AudioClip::load("quarter.wav");
    auto b = AudioClip::load("quarter");                 // the extension is optional
    auto c = AudioClip::load((root / "audio" / "quarter.wav").string());  // so is the folder
    // No folder named sub exists here, so the name must be reduced to quarter.wav before a file is
    // opened.
    auto d = AudioClip::load("sub/../quarter.wav");
    EXPECT_EQ(a.get(), b.get());
    EXPECT_EQ(a.get(), c.get());
    EXPECT_EQ(a.get(), d.get());
    EXPECT_NE(a.get(), AudioClip::load("second.wav").get());
}

TEST_F(AudioTest, AClipFoundIsFoundAgainByItsNameWithoutLookingOnDisk) {
    auto a = AudioClip::load("quarter");
    ASSERT_TRUE(a->loaded());
    // A file now there under the bare name would be what a fresh look finds first.
    std::ofstream(root / "audio" / "quarter") << "this is not a wave file";
    // A look on disk would give the bare file, which does not load, as happens after the clear
    // below.
    EXPECT_EQ(AudioClip::load("quarter").get(), a.get());
    // Asked for before the file is written, so the load at the end shows that a clear forgets
    // misses too.
    EXPECT_FALSE(AudioClip::load("later.wav")->loaded());
    write_wav(root / "audio" / "later.wav", 1, 8000, 16, 100, false);
    // After a clear every name is looked for again.
    AudioClip::clear_cache();
    // The old clip is still held by a, so the new one cannot be given the same address.
    auto b = AudioClip::load("quarter");
    EXPECT_NE(b.get(), a.get());
    EXPECT_FALSE(b->loaded());  // the bare file, read afresh
    EXPECT_TRUE(AudioClip::load("later.wav")->loaded());
}

TEST_F(AudioTest, MissingOrUnreadableFilesAreLoggedSilentClips) {
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // load.
    std::ofstream(root / "audio" / "garbage.wav") << "this is not a wave file";
    for (const char* path : {"nowhere.wav", "garbage.wav"}) {
        log::clear_captured();
        auto k = AudioClip::load(path);
        ASSERT_TRUE(k) << path;
        EXPECT_FALSE(k->loaded()) << path;
        EXPECT_EQ(k->length(), 0.0f) << path;
        EXPECT_EQ(k->samples(), 0) << path;
        EXPECT_TRUE(log::contains(path, log::Level::warn)) << path;
        // Cached too: asking again does not log again.
        log::clear_captured();
        EXPECT_EQ(AudioClip::load(path).get(), k.get());
        EXPECT_FALSE(log::contains(path));
    }
}

TEST_F(AudioTest, TheShippedPlaceholderBeepLoads) {
    const char* env = std::getenv("CANDLELIGHT_ASSETS");
    fs::path assets = env ? fs::path(env) : fs::path(CANDLELIGHT_SOURCE_ASSETS);
    auto k = AudioClip::load((assets / "audio" / "beep.wav").string());
    ASSERT_TRUE(k->loaded());
    EXPECT_EQ(k->name(), "beep");
    EXPECT_EQ(k->channels(), 1);
    EXPECT_FLOAT_EQ(k->length(), 0.25f);
}

TEST_F(AudioTest, SceneFieldsLoadClipsFromTheAudioFolder) {
    // The volume is out of range on purpose, and rolloff is given both ways it can be: by name in
    // Radio, by number in Missing, where 1 is linear.
    ASSERT_TRUE(world->scenes().load_scene_from_string("clips", R"({"objects": [
        {"id": "a", "name": "Radio", "components": [{"type": "AudioSource", "fields": {
            "clip": "quarter.wav", "play_on_awake": false, "volume": 3, "pitch": 0.5, "loop": true,
            "mute": true, "spatial_blend": 0.75, "spread": 90, "rolloff": "custom",
            "min_distance": 2, "max_distance": 30, "custom_rolloff": [[0, 1], [1, 0]],
            "ignore_listener_pause": true, "follow_time_scale": true}}]},
        {"id": "b", "name": "Missing", "components": [{"type": "AudioSource", "fields": {
            "clip": "not_there.wav", "rolloff": 1}}]},
        {"id": "c", "name": "Empty", "components": [{"type": "AudioSource", "fields": {"clip": null}}]}
    ]})"));
    auto* s = world->find("Radio")->get_component<AudioSource>();
    ASSERT_NE(s, nullptr);
    ASSERT_TRUE(s->clip());
    EXPECT_EQ(s->clip().get(), AudioClip::load("quarter.wav").get());
    EXPECT_FLOAT_EQ(s->clip()->length(), 0.25f);
    EXPECT_EQ(s->volume(), 1.0f);  // clamped
    EXPECT_EQ(s->pitch, 0.5f);
    EXPECT_TRUE(s->loop);
    EXPECT_FALSE(s->play_on_awake);
    EXPECT_TRUE(s->mute);
    EXPECT_EQ(s->spatial_blend, 0.75f);
    EXPECT_EQ(s->spread, 90.0f);
    EXPECT_EQ(s->rolloff, AudioRolloff::custom);
    EXPECT_EQ(s->min_distance, 2.0f);
    EXPECT_EQ(s->max_distance, 30.0f);
    EXPECT_EQ(s->custom_rolloff.keys.size(), 2u);
    EXPECT_TRUE(s->ignore_listener_pause);
    EXPECT_TRUE(s->follow_time_scale);

    auto* missing = world->find("Missing")->get_component<AudioSource>();
    // A file that is missing still gives the source a clip, silent and named after the file; only
    // a null field, as in Empty, leaves it without one.
    ASSERT_TRUE(missing->clip());
    EXPECT_EQ(missing->clip()->name(), "not_there");
    EXPECT_EQ(missing->clip()->length(), 0.0f);
    EXPECT_EQ(missing->rolloff, AudioRolloff::linear);
    EXPECT_TRUE(log::contains("not_there.wav", log::Level::warn));
    EXPECT_FALSE(world->find("Empty")->get_component<AudioSource>()->clip());
}

// A scene of many objects reads its clips ahead, on a thread, while its objects are made: the
// same clips as loading each by itself, plain ones shared with later loads, and the odd ones
// (missing, unreadable, to be decoded) still left to the load, which warns once for each.
TEST_F(AudioTest, ABigSceneReadsItsClipsAheadAsTheLoadWould) {
    write_wav(root / "audio" / "bytes.wav", 1, 8000, 8, 800);  // not plain 16-bit: decoded
    std::ofstream(root / "audio" / "garbage.wav") << "this is not a wave file";
    ASSERT_TRUE(type_of<AudioSource>()->find_field("clip")->clips);
    EXPECT_FALSE(type_of<AudioSource>()->find_field("volume")->clips);
    const std::vector<std::string> clips = {"quarter.wav", "second", "bytes.wav", "garbage.wav", "gone.wav", "quarter.wav"};
    std::string scene = R"({"objects": [)";
    for (int i = 0; i < 40; ++i) {
        if (i) scene += ",";
        scene += R"({"name": "S)" + std::to_string(i) + R"(", "components": [{"type": "AudioSource", "fields": {"clip": ")" +
                 clips[i % clips.size()] + R"(", "play_on_awake": false}}]})";
    }
    scene += "]}";
    log::clear_captured();
    ASSERT_TRUE(world->scenes().load_scene_from_string("many", scene));
    auto warnings = [](const std::string& name) {
        int n = 0;
        for (const auto& line : log::captured())
            if (line.level == log::Level::warn && line.text.find(name) != std::string::npos) ++n;
        return n;
    };
    // The six names go round the 40 objects, so gone.wav is asked for by 6 sources and garbage.wav
    // by 7: one warning each shows that the failed clip is shared.
    EXPECT_EQ(warnings("gone.wav"), 1);
    EXPECT_EQ(warnings("garbage.wav"), 1);
    EXPECT_LE(warnings("bytes.wav"), 1);  // silence only where no decoder is to be had
    // What each loads as: the clip a load by name gives, kept in the cache.
    std::vector<std::shared_ptr<AudioClip>> seen;
    for (int i = 0; i < 40; ++i) {
        auto* s = world->find("S" + std::to_string(i))->get_component<AudioSource>();
        ASSERT_TRUE(s && s->clip()) << i;
        // The warnings were counted before this loop, so these loads cannot add to them.
        EXPECT_EQ(s->clip().get(), AudioClip::load(clips[i % clips.size()]).get()) << i;
    }
    auto quarter = AudioClip::load("quarter.wav");
    EXPECT_TRUE(quarter->loaded());
    EXPECT_EQ(quarter->samples(), 2000);
    EXPECT_EQ(AudioClip::load("second")->samples(), 8000);
    EXPECT_FALSE(AudioClip::load("gone.wav")->loaded());
    EXPECT_FALSE(AudioClip::load("garbage.wav")->loaded());
}

TEST_F(AudioTest, AnUnknownRolloffModeIsASceneError) {
    // One bad value refuses the whole scene, so not even the object that holds it is left in the
    // world.
    EXPECT_FALSE(world->scenes().load_scene_from_string("bad", R"({"objects": [
        {"id": "a", "name": "Radio", "components": [{"type": "AudioSource", "fields": {"rolloff": "cubic"}}]}]})"));
    EXPECT_TRUE(log::contains("cubic"));
    EXPECT_EQ(world->find("Radio"), nullptr);
}

}  // namespace

namespace {

// The generated-content root: clips, textures and meshes found there when the assets lack them,
// the assets' own files first.
TEST_F(AudioTest, GeneratedContentIsASecondRootBehindTheAssets) {
    // Beside the fixture's root, not inside it, so TearDown does not remove it and the test has
    // to.
    fs::path gen = root.string() + "-generated";
    fs::create_directories(gen / "audio" / "foot");
    fs::create_directories(gen / "textures" / "surfaces");
    fs::create_directories(gen / "meshes");
    write_wav(gen / "audio" / "foot" / "wood-1.wav", 1, 8000, 16, 800);
    // 8000 frames against the 2000 of the assets' own file, so samples() tells which was found.
    write_wav(gen / "audio" / "quarter.wav", 1, 8000, 16, 8000);  // shadowed by the assets' own
    {
        std::ofstream(gen / "meshes" / "tri.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
        const unsigned char white[4] = {255, 255, 255, 255};
        stbi_write_png((gen / "textures" / "surfaces" / "white.png").c_str(), 1, 1, 4, white, 4);
    }
    const char* before = std::getenv("CANDLELIGHT_GENERATED_ASSETS");
    // Copied because setenv may invalidate the pointer from getenv. After that, before only tells
    // a variable that was unset from one that was empty.
    std::string saved = before ? before : "";
    ::setenv("CANDLELIGHT_GENERATED_ASSETS", gen.c_str(), 1);

    // The variable is set after the world is made, so the second root has to be looked up later
    // than that.
    auto step_clip = clip("foot/wood-1");
    EXPECT_TRUE(step_clip->loaded()) << "found under the second root, extension added";
    EXPECT_EQ(step_clip->samples(), 800);
    EXPECT_EQ(clip("quarter.wav")->samples(), 2000) << "the assets' own file wins";
    EXPECT_FALSE(clip("foot/none")->loaded());
    EXPECT_TRUE(engine::Texture::load(root, "surfaces/white")->loaded());
    std::string why;
    EXPECT_NE(engine::Mesh::find(root, "meshes/tri.obj", &why), nullptr) << why;
    // A mesh that is not found is a null pointer, unlike a clip, which is then an unloaded object.
    EXPECT_EQ(engine::Mesh::find(root, "meshes/none.obj", &why), nullptr);

    // The environment outlives the test, so it is put back for those that follow. A failed EXPECT
    // does not leave the function, so a failure above still gets here.
    if (before) ::setenv("CANDLELIGHT_GENERATED_ASSETS", saved.c_str(), 1);
    else ::unsetenv("CANDLELIGHT_GENERATED_ASSETS");
    fs::remove_all(gen);
}

}  // namespace
