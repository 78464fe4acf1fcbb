/*
 * Sets the stage for audio tests: a temp folder with two wave files, and a world whose assets root
 * is that folder. SetUp writes the files and empties the clip cache before it makes the world; a
 * test then moves time on with step() and reads what the audio system recorded with records(). The
 * clip cache and the time scale belong to the process, not to the world, so TearDown resets them
 * by hand once the world is gone.
 */
#pragma once
// A headless world whose assets live in a fresh temp folder, with WAV files written on demand.
#include "engine/audio/audio_system.h"
#include "engine/audio/clip.h"
#include "engine/audio/listener.h"
#include "engine/audio/source.h"
#include "engine/core/log.h"
#include "engine/core/time.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace audio_test {

namespace fs = std::filesystem;

// A RIFF/WAVE file: PCM (format 1) with 8 or 16 bits, or IEEE float (format 3) with 32 bits.
inline void write_wav(const fs::path& file, int channels, int rate, int bits, int frames, bool as_float = false) {
    std::vector<std::uint8_t> data;
    int bytes_per_sample = bits / 8;
    for (int i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            // A square wave, the same in every channel, that flips after 8 frames: i / 8 is 0 for
            // frames 0 to 7, which gives -0.25, and 1 for frames 8 to 15, which gives 0.25.
            float v = ((i / 8) % 2 ? 0.25f : -0.25f);
            if (as_float) {
                std::uint8_t b[4];
                std::memcpy(b, &v, 4);
                data.insert(data.end(), b, b + 4);
            } else if (bits == 8) {
                // 8-bit wave samples are unsigned with silence at 128: -0.25 * 127 is -31.75, cut
                // to -31, so the byte is 97.
                data.push_back(static_cast<std::uint8_t>(128 + static_cast<int>(v * 127)));
            } else {
                auto s = static_cast<std::int16_t>(v * 32767);
                data.push_back(static_cast<std::uint8_t>(s & 0xff));
                data.push_back(static_cast<std::uint8_t>((s >> 8) & 0xff));
            }
        }
    auto u32 = [](std::ofstream& o, std::uint32_t v) { o.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [](std::ofstream& o, std::uint16_t v) { o.write(reinterpret_cast<const char*>(&v), 2); };
    fs::create_directories(file.parent_path());
    std::ofstream o(file, std::ios::binary);
    o.write("RIFF", 4);
    // The size leaves out the first 8 bytes and counts 36 of header plus the samples: 2000 mono
    // 16-bit frames are 4000 bytes, so 4036 is written.
    u32(o, 36 + static_cast<std::uint32_t>(data.size()));
    o.write("WAVEfmt ", 8);
    u32(o, 16);
    u16(o, as_float ? 3 : 1);
    u16(o, static_cast<std::uint16_t>(channels));
    u32(o, static_cast<std::uint32_t>(rate));
    u32(o, static_cast<std::uint32_t>(rate * channels * bytes_per_sample));
    u16(o, static_cast<std::uint16_t>(channels * bytes_per_sample));
    u16(o, static_cast<std::uint16_t>(bits));
    o.write("data", 4);
    u32(o, static_cast<std::uint32_t>(data.size()));
    o.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// Frames of 1/64 s, so clip lengths of a quarter second fall exactly on frame ends.
constexpr float dt = 1.0f / 64.0f;

class AudioTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::log::set_console(false);
        engine::log::clear_captured();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string tag = std::string(info->test_suite_name()) + "_" + info->name();
        // The names of parameterized tests contain slashes, which would turn the tag into nested
        // folders.
        for (char& ch : tag)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        root = fs::temp_directory_path() / ("candlelight_audio_" + std::to_string(::getpid()) + "_" + tag);
        fs::remove_all(root);
        fs::create_directories(root / "audio");
        // A quarter-second clip and a one-second clip, both 8 kHz mono 16-bit.
        write_wav(root / "audio" / "quarter.wav", 1, 8000, 16, 2000);
        write_wav(root / "audio" / "second.wav", 1, 8000, 16, 8000);
        // Clips cached by an earlier test would otherwise answer for the same names in this
        // folder.
        engine::AudioClip::clear_cache();
        engine::WorldConfig cfg;
        cfg.assets = root;
        world = std::make_unique<engine::World>(cfg);
    }
    void TearDown() override {
        // The world goes first, while the clips and files its sources use are still there.
        world.reset();
        engine::Time::set_time_scale(1.0f);
        engine::AudioClip::clear_cache();
        fs::remove_all(root);
    }
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i) world->step(dt);
    }
    engine::AudioSystem& audio() { return world->system<engine::AudioSystem>(); }
    std::shared_ptr<engine::AudioClip> clip(const std::string& path) { return engine::AudioClip::load(path); }
    // A 2D source, enabled, that does not play by itself.
    engine::AudioSource& source(const std::string& name, const std::string& clip_path = "second.wav",
                                engine::Vec3 at = {0, 0, 0}) {
        auto& o = world->create_object(name);
        o.transform().set_position(at);
        auto& s = o.add_component<engine::AudioSource>();
        s.play_on_awake = false;
        s.set_clip(clip(clip_path));
        return s;
    }
    // Copies, in the order recorded, so later steps do not change a list already taken.
    std::vector<engine::AudioRecord> records(engine::AudioEvent e) {
        std::vector<engine::AudioRecord> out;
        for (const auto& r : audio().recorded())
            if (r.event == e) out.push_back(r);
        return out;
    }

    fs::path root;
    std::unique_ptr<engine::World> world;
};

}  // namespace audio_test
