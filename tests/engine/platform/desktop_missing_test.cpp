// Without the desktop module (SDL2, OpenGL, OpenAL) the game does what it does without a display
// or a sound device. This test program does not link the module, so the engine's loader is all
// there is between it and the module.
#include "engine/audio/backend.h"
#include "engine/audio/clip.h"
#include "engine/core/log.h"
#include "engine/platform/desktop.h"
#include "engine/platform/language.h"
#include "engine/platform/system.h"
#include "engine/render/backend.h"
#include "support/run_app.h"

#include "engine/audio/audio_fixture.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace engine {
namespace {

namespace fs = std::filesystem;

// Points the module loader at a file that is never created, in a fresh directory, so each attempt
// to load the module fails in a known way and the reason can be matched against the path.
class DesktopMissing : public ::testing::Test {
protected:
    void SetUp() override {
        log::set_console(false);
        log::clear_captured();
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // Test name and process id keep tests running at the same time apart. The directory is
        // removed first in case an earlier process with the same id left one behind.
        dir = fs::temp_directory_path() / (std::string("candlelight_nodesk_") + info->name() + "_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        missing = (dir / "libcandlelight_desktop.so").string();
        set_desktop_module_path(missing);
        // Clips are cached across tests, so one loaded earlier must not answer for a load made
        // here, nor a silent one from here for a later test.
        AudioClip::clear_cache();
    }
    void TearDown() override {
        set_desktop_module_path("");
        AudioClip::clear_cache();
        fs::remove_all(dir);
    }

    fs::path dir;
    std::string missing;
};

TEST_F(DesktopMissing, NothingLoadsAndTheReasonNamesTheFile) {
    // The order matters: desktop() makes the attempt, after which desktop_if_loaded() must still
    // report nothing and the error text is there to read.
    EXPECT_EQ(desktop(), nullptr);
    EXPECT_EQ(desktop_if_loaded(), nullptr);
    EXPECT_NE(desktop_error().find(missing), std::string::npos) << desktop_error();
}

TEST_F(DesktopMissing, SoundFallsBackToTheRecordingOutput) {
    auto b = open_audio_backend(false);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->name(), "recording");
    EXPECT_TRUE(log::contains("the game plays on without sound", log::Level::warn));
    EXPECT_FALSE(log::contains("OpenAL device"));
}

// The two formats fail at different moments. The 8-bit file needs the decoder during load, so it
// is unloaded with 0 samples from the start. The 16-bit one loads from its header with a length of
// 800, and the missing decoder shows only once its samples are asked for.
TEST_F(DesktopMissing, ClipsThatNeedTheDecoderPlayAsSilence) {
    // 8-bit: decoded when it loads.
    audio_test::write_wav(dir / "eight.wav", 1, 8000, 8, 800);
    auto eight = AudioClip::load((dir / "eight.wav").string());
    EXPECT_FALSE(eight->loaded());
    EXPECT_EQ(eight->samples(), 0);
    EXPECT_TRUE(log::contains("audio: clip \"" + (dir / "eight.wav").string() + "\" plays as silence", log::Level::warn));

    // Plain 16-bit: its length comes from the header; the samples, asked for, are silence.
    log::clear_captured();
    audio_test::write_wav(dir / "plain.wav", 1, 8000, 16, 800);
    auto plain = AudioClip::load((dir / "plain.wav").string());
    EXPECT_TRUE(plain->loaded());
    EXPECT_EQ(plain->samples(), 800);
    EXPECT_FALSE(log::contains("plays as silence"));
    // Asking for the samples is what changes the clip: the call finds no decoder, logs the warning
    // and turns loaded() false. The checks above therefore have to come before it.
    EXPECT_TRUE(plain->pcm().empty());
    EXPECT_FALSE(plain->loaded());
    EXPECT_TRUE(log::contains("audio: clip \"plain\" plays as silence", log::Level::warn));
}

// The two variables name different languages, so the result shows which was used: French while the
// preferred list is set, German from LANG once it is removed.
TEST_F(DesktopMissing, TheLanguageNeedsNoModule) {
    // The preferred list is read as SDL would read it, and nothing is loaded for it.
    setenv("SDL_PREFERRED_LOCALES", "fr_FR", 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    unsetenv("LC_ALL");
    unsetenv("LC_MESSAGES");
    clear_language_override();
    EXPECT_EQ(system_language(), SystemLanguage::French);
    unsetenv("SDL_PREFERRED_LOCALES");
    EXPECT_EQ(system_language(), SystemLanguage::German);
    unsetenv("LANG");
    EXPECT_EQ(desktop_error(), "");  // never tried
}

TEST_F(DesktopMissing, NoPageIsOpened) {
    // Enabled just around the call, so that the attempt really reaches the missing module. The
    // address is logged before the attempt and the failure after it.
    set_browser_enabled(true);
    EXPECT_FALSE(open_url("https://example.com/page"));
    set_browser_enabled(false);
    EXPECT_TRUE(log::contains("opening https://example.com/page", log::Level::info));
    EXPECT_TRUE(log::contains("open_url failed", log::Level::warn));
}

TEST_F(DesktopMissing, ThereIsNoOpenGlBackend) {
    std::string why;
    EXPECT_EQ(make_gl_backend(64, 64, 0, &why), nullptr);
    EXPECT_NE(why.find(missing), std::string::npos) << why;
}

// Runs the game inside this process, so its error output has to be caught by pointing the stderr
// descriptor at a file for the length of the run.
TEST_F(DesktopMissing, AWindowedRunCannotOpenAWindowAndExitsOne) {
    const fs::path err = dir / "stderr.txt";
    // Text still buffered belongs to the old stderr and would otherwise end up in the file.
    std::fflush(stderr);
    // A duplicate of the original descriptor, kept so that stderr can be put back after the run.
    int saved = dup(STDERR_FILENO);
    int fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    dup2(fd, STDERR_FILENO);
    close(fd);
    int code = test_support::run_game({"--frames", "1", "--store", (dir / "store.sqlite3").string()});
    // Flushed before the descriptor is put back, so that what the game wrote reaches the file that
    // is read below.
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::stringstream said;
    said << std::ifstream(err).rdbuf();
    EXPECT_EQ(code, 1);
    EXPECT_NE(said.str().find("cannot open a window (cannot load the desktop module: " + missing), std::string::npos)
        << said.str();
    EXPECT_NE(said.str().find("run with --headless"), std::string::npos) << said.str();
    EXPECT_TRUE(fs::exists(dir / "store.sqlite3"));  // saved on the way out, as without a display
}

// A plain test without the fixture, which would point the loader at a missing file. The engine's
// own default path is used, so the module must have been built beside the engine.
TEST(DesktopModule, LoadsFromBesideTheEngineOnceAsked) {
    set_desktop_module_path("");
    const std::string path = desktop_module_path();
    EXPECT_TRUE(fs::exists(path)) << path;
    EXPECT_EQ(fs::path(path).filename(), "libcandlelight_desktop.so");
    const DesktopApi* api = desktop();
    ASSERT_NE(api, nullptr) << desktop_error();
    EXPECT_EQ(desktop_if_loaded(), api);
    // The module is built separately from this program, so the version it reports has to equal the
    // one compiled in here.
    EXPECT_EQ(api->version, kDesktopApiVersion);
    // A second request returns the same table instead of loading again.
    EXPECT_EQ(desktop(), api);  // once
}

}  // namespace
}  // namespace engine
