// Asynchronous loads build their document on a thread while frames pass: every text must still
// fail or succeed on the frame it always did, with the progress it always had, and end with the
// scene a load now gives.
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/scene/scene_manager.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace engine;

namespace {

struct Case {
    const char* name;
    std::string text;
    bool loads;
};

struct Outcome {
    std::vector<float> progress;  // after each frame
    std::vector<bool> done, failed;
    std::vector<std::string> names;  // the objects of the scene, in world order
    std::string active;
};

std::vector<std::string> object_names(World& w) {
    std::vector<std::string> out;
    for (auto& o : w.objects())
        if (o->alive()) out.push_back(o->name());
    return out;
}

TEST(AsyncLoad, EveryTextEndsOnTheFrameAndAsTheLoadNowDoes) {
    log::set_console(false);
    std::string big = R"({"objects": [)";
    for (int i = 0; i < 400; ++i) big += std::string(i ? "," : "") + R"({"name": "Big)" + std::to_string(i) + R"(", "position": [1.5, -0, 2e3]})";
    big += "]}";
    const std::vector<Case> cases = {
        {"plain", R"({"objects": [{"name": "A"}, {"name": "B", "children": [{"name": "C"}]}]})", true},
        {"big", big, true},
        {"a signed zero integer (nlohmann reads it)", R"({"objects": [{"name": "Z", "position": [-0, 0, 0]}]})", true},
        {"duplicated key, the last kept", R"({"objects": [{"name": "First", "name": "Last"}]})", true},
        {"not JSON", R"({"objects": [)", false},
        {"JSON but no scene", R"([1, 2, 3])", false},
    };
    auto dir = std::filesystem::temp_directory_path() / ("candlelight-async-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    for (const Case& c : cases) {
        std::ofstream(dir / "scenes" / "s.json") << c.text;
        WorldConfig cfg;
        cfg.assets = dir;
        Outcome now;
        {
            World w(cfg);
            EXPECT_EQ(w.scenes().load_scene_now("s"), c.loads) << c.name;
            now.names = object_names(w);
            now.active = w.scenes().active_scene_name();
        }
        Outcome async;
        {
            World w(cfg);
            auto op = w.scenes().load_scene_async("s");
            op->allow_scene_activation = false;
            for (int i = 0; i < 8; ++i) {
                if (i == 5) op->allow_scene_activation = true;
                w.step(1.0f / 60);
                async.progress.push_back(op->progress());
                async.done.push_back(op->is_done());
                async.failed.push_back(op->failed());
            }
            async.names = object_names(w);
            async.active = w.scenes().active_scene_name();
        }
        EXPECT_EQ(async.names, now.names) << c.name;
        EXPECT_EQ(async.active, now.active) << c.name;
        // Read on the first frame, parsed on the second, held until activation is allowed.
        std::vector<float> progress = {0.45f, 0.9f, 0.9f, 0.9f, 0.9f, 1.0f, 1.0f, 1.0f};
        std::vector<bool> done = {false, false, false, false, false, true, true, true};
        std::vector<bool> failed(8, false);
        if (!c.loads && c.text.front() != '[') {  // not JSON: over when it is parsed
            progress = {0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f, 0.45f};
            done = {false, true, true, true, true, true, true, true};
            failed = {false, true, true, true, true, true, true, true};
        } else if (!c.loads) {  // JSON the loader refuses: over at activation
            failed = {false, false, false, false, false, true, true, true};
        }
        EXPECT_EQ(async.progress, progress) << c.name;
        EXPECT_EQ(async.done, done) << c.name;
        EXPECT_EQ(async.failed, failed) << c.name;
    }
    std::filesystem::remove_all(dir);
}

// No file to read: over on the first frame, before anything is parsed, with nothing loaded.
TEST(AsyncLoad, AMissingSceneFailsOnTheFirstFrame) {
    log::set_console(false);
    auto dir = std::filesystem::temp_directory_path() / ("candlelight-async-none-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "scenes");
    WorldConfig cfg;
    cfg.assets = dir;
    for (const char* name : {"missing", "../scenes/x", ""}) {
        World w(cfg);
        log::clear_captured();
        auto op = w.scenes().load_scene_async(name);
        w.step(1.0f / 60);
        EXPECT_TRUE(op->is_done()) << name;
        EXPECT_TRUE(op->failed()) << name;
        EXPECT_EQ(op->progress(), 0.0f) << name;
        EXPECT_TRUE(log::contains("no scene", log::Level::error)) << name;
        EXPECT_EQ(w.scenes().active_scene_name(), "") << name;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
