// What a player hears in the levels, from the recording audio output: the services' one-shots where
// the player is, the breath loops while they play, the car's engine off at the parking, the storm's
// spacing, and footsteps that sound like the ground under them.
#include "game/shell_flow/flow_fixture.h"

#include "engine/audio/audio_system.h"
#include "engine/audio/source.h"
#include "engine/input/replay.h"
#include "engine/physics/physics.h"
#include "engine/core/layers.h"
#include "engine/render/light.h"
#include "engine/render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using engine::AudioEvent;
using engine::AudioRecord;

bool starts_with(const std::string& s, const std::string& p) { return s.rfind(p, 0) == 0; }

class LevelSounds : public flow_test::FlowTest {
protected:
    // Enters level n through its loading scene as the level before leaves the store (checkpoint
    // `juego`), with `script` (the level's own replay when empty) and a quit after it, calling
    // `each` every frame in the level; false when the script did not run to its end.
    bool play_level(int n, int juego, const std::function<void()>& each = {}, std::string script = {}) {
        kv().set_int("concentimiento", 1);
        kv().set_int("escena", n);
        kv().set_int("juego", juego);
        game::SaveLoad::juego = juego;
        game::SaveLoad::nivel = n;
        if (script.empty()) {
            std::ifstream in(world->assets().parent_path() / "tests" / "game" / "levels" / "replays" /
                             ("nivel-" + std::to_string(n) + ".replay"));
            std::stringstream s;
            s << in.rdbuf();
            script = s.str();
        }
        auto parsed = engine::parse_replay(script + "+0 quit\n");
        EXPECT_TRUE(parsed.ok()) << parsed.error;
        if (!open("Cargando-" + std::to_string(n))) return false;
        auto& replay = world->system<engine::ReplayPlayer>();
        replay.play(std::move(parsed));
        const std::string level = "nivel-" + std::to_string(n);
        for (int i = 0; i < 60 * 900 && !world->quit_requested(); ++i) {
            step(1);
            if (each && scene() == level) each();
        }
        for (const auto& l : engine::log::captured())
            if (l.level == engine::log::Level::error && starts_with(l.text, "replay:")) ADD_FAILURE() << l.text;
        return world->quit_requested() && world->exit_code() == 0;
    }

    const std::vector<AudioRecord>& heard() { return world->system<engine::AudioSystem>().recorded(); }

    // The starts of one-shots at a point (the service's, the player's, the enemies').
    std::vector<AudioRecord> one_shots(const std::string& clip_prefix) {
        std::vector<AudioRecord> out;
        for (const AudioRecord& r : heard())
            if (r.event == AudioEvent::start && (r.object == "One shot audio" || r.object == "SoundGame") &&
                starts_with(r.clip, clip_prefix))
                out.push_back(r);
        return out;
    }
};

// The service plays its doors, drawers, the fridge, knocks, locks and pick-ups at its point, fully
// 3D: left at the world's origin that point is some 180 m from the house and they come out at 0.00.
TEST_F(LevelSounds, LevelOnesDoorsDrawersKnocksLocksAndPickupsAreHeardWhereThePlayerIs) {
    ASSERT_TRUE(play_level(1, 0));
    for (const char* kind : {"locked", "knock", "creak-open", "fridge-open", "drawer-open", "cabinet-open", "pickup"}) {
        auto shots = one_shots(kind);
        EXPECT_FALSE(shots.empty()) << kind << " never played";
        for (const AudioRecord& r : shots) EXPECT_GE(r.volume, 0.05f) << r.clip << " at " << r.time << " s";
    }
}

// The breath loops fade in from 0 and out to near 0: the records of start and stop alone would say
// they were never heard, so the stop carries the loudest gain reached. Each is sampled as it plays
// too, from the source itself.
TEST_F(LevelSounds, LevelTwosLaddersPickupsAndBreathLoopsAreHeardWhileTheyPlay) {
    const std::vector<std::string> loops = {"Quejido", "Respiracion", "Cerca", "SonidoEsfuerzo"};
    std::map<std::string, engine::Ref<engine::AudioSource>> sources;
    std::map<std::string, float> sampled;
    ASSERT_TRUE(play_level(2, 1, [&] {
        for (const std::string& name : loops) {
            auto it = sources.find(name);
            if (it == sources.end() || !it->second) {
                engine::Object* o = find(name);
                if (!o) continue;
                it = sources.insert_or_assign(name, engine::Ref<engine::AudioSource>(
                                                        o->get_component<engine::AudioSource>())).first;
            }
            if (engine::AudioSource* s = it->second.get(); s && s->is_playing())
                sampled[name] = std::max(sampled[name], s->gain());
        }
    }));
    for (const char* kind : {"ladder", "pickup"}) {
        auto shots = one_shots(kind);
        EXPECT_FALSE(shots.empty()) << kind << " never played";
        for (const AudioRecord& r : shots) EXPECT_GE(r.volume, 0.05f) << r.clip << " at " << r.time << " s";
    }
    for (const std::string& name : loops) {
        float loudest = -1.0f;
        for (const AudioRecord& r : heard())
            if (r.object == name && r.event == AudioEvent::stop) loudest = std::max(loudest, r.loudest);
        EXPECT_GT(loudest, 0.05f) << name << ": the log's stop says how loud it was";
        EXPECT_GT(sampled[name], 0.05f) << name << " as it played";
    }
}

// The parked car's engine goes off with the key, before the player is let out at checkpoint 1.
TEST_F(LevelSounds, TheEngineStopsAtTheParkingBeforeThePlayerStepsOut) {
    float saved_at = -1.0f;
    ASSERT_TRUE(play_level(1, 0, [&] {
        if (saved_at < 0 && kv().get_int("juego") == 1) saved_at = engine::Time::time();
    }));
    ASSERT_GT(saved_at, 0.0f) << "checkpoint 1 was never saved";
    for (const char* engine_source : {"MotorSonido0", "MotorSonido1"}) {
        float started = -1.0f, stopped = -1.0f;
        for (const AudioRecord& r : heard()) {
            if (r.object != engine_source) continue;
            if (r.event == AudioEvent::start) started = r.time;
            if (r.event == AudioEvent::stop) stopped = r.time;
        }
        EXPECT_GT(started, 0.0f) << engine_source << " ran during the ride";
        EXPECT_GT(stopped, started) << engine_source;
        EXPECT_LT(stopped, saved_at) << engine_source << " still ran when the player was out";
    }
}

// Left alone in each level, the storm flashes every 30 to 90 s, each flash with its crack at the
// player, the thunder light and a roll; no roll comes without a flash.
TEST_F(LevelSounds, TheStormRollsEveryThirtyToNinetySecondsWithTheCrackAtTheFlash) {
    for (int n : {1, 2, 3}) {
        SCOPED_TRACE("nivel-" + std::to_string(n));
        world.reset();  // a new run of the game: the last one quit
        world = std::make_unique<engine::World>();
        std::vector<float> lit;  // when the thunder light was on
        engine::Ref<engine::Light> light;
        ASSERT_TRUE(play_level(n, n == 1 ? 0 : n - 1, [&] {
            if (!light)
                if (engine::Object* o = find("trueno-luz")) light = engine::Ref<engine::Light>(o->get_component<engine::Light>());
            if (light && light->intensity > 0.0f) lit.push_back(engine::Time::time());
        }, "+0 wait-scene nivel-" + std::to_string(n) + " 20\n+330 quit\n"));
        std::vector<float> cracks, rolls;
        for (const AudioRecord& r : one_shots("lightning")) cracks.push_back(r.time);
        for (const AudioRecord& r : heard())
            if (r.event == AudioEvent::start && r.object == "Rayo" && starts_with(r.clip, "thunder")) rolls.push_back(r.time);
        ASSERT_GE(cracks.size(), 4u);
        for (std::size_t k = 1; k < cracks.size(); ++k) {
            EXPECT_GE(cracks[k] - cracks[k - 1], 30.0f);
            EXPECT_LE(cracks[k] - cracks[k - 1], 90.0f);
        }
        EXPECT_EQ(rolls.size(), cracks.size()) << "a roll with each flash, and none without";
        for (std::size_t k = 0; k < std::min(rolls.size(), cracks.size()); ++k) {
            EXPECT_GE(rolls[k], cracks[k]);
            EXPECT_LT(rolls[k] - cracks[k], 0.1f) << "the roll starts with the flash";
            bool flashed = std::any_of(lit.begin(), lit.end(), [&](float t) { return t >= cracks[k] && t < cracks[k] + 0.2f; });
            EXPECT_TRUE(flashed) << "the thunder light at the crack of " << cracks[k] << " s";
        }
        for (const AudioRecord& r : one_shots("lightning")) EXPECT_GE(r.volume, 0.05f);
    }
}

// Walking the level, each footstep is the ground under the legs: the gravel track, the grass, the
// house's wooden floors, the living room's carpet and the kitchen's tiles.
TEST_F(LevelSounds, LevelOnesFootstepsSoundLikeTheGroundUnderThem) {
    const std::map<std::string, std::string> step_of_surface = {
        {"gravel", "gravel"}, {"grass", "grass"}, {"wood-planks", "wood"},
        {"carpet", "carpet"}, {"floor-tiles", "concrete"}, {"asphalt", "concrete"}};
    std::map<std::string, int> matched, missed;
    std::size_t seen = 0;
    ASSERT_TRUE(play_level(1, 0, [&] {
        const auto& rec = heard();
        for (; seen < rec.size(); ++seen) {
            const AudioRecord& r = rec[seen];
            if (r.event != AudioEvent::start || r.object != "One shot audio") continue;
            const std::string kind = r.clip.substr(0, r.clip.find('-'));
            if (kind != "gravel" && kind != "grass" && kind != "wood" && kind != "carpet" && kind != "concrete") continue;
            engine::RaycastHit hit;
            if (!engine::Physics::raycast(r.position + engine::Vec3(0, 0.1f, 0), engine::Vec3(0, -1, 0), hit, 3.0f,
                                          engine::LayerMask::of(engine::Layers::index("Suelo"))))
                continue;
            auto* mr = hit.object ? hit.object->get_component<engine::MeshRenderer>() : nullptr;
            const auto& m = mr ? mr->shared_material() : nullptr;
            if (!m || !m->texture) continue;
            for (const auto& [surface, step] : step_of_surface)
                if (m->texture->name().find(surface) != std::string::npos) (step == kind ? matched : missed)[surface]++;
        }
    }));
    for (const char* surface : {"gravel", "carpet", "grass", "wood-planks"}) {
        EXPECT_GT(matched[surface], 0) << surface;
        // A step may still sound like the ground just left, at the edge between two.
        EXPECT_LE(missed[surface] * 10, matched[surface]) << surface << ": " << missed[surface] << " steps of another ground";
    }
}

}  // namespace
