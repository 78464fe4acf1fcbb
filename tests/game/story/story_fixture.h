#pragma once
// Story tests: a headless world with a fresh store and save state, JSON scenes of a tagged probe
// moved through trigger volumes, a note-taking probe for scene events, and the test-story room.
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/physics/physics.h"
#include "game/shell_flow/flow_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace story_test {

// Notes every call with the scaled time and frame it came at.
class StoryNote : public engine::Behaviour {
public:
    struct Note {
        int value;
        float time;
        long frame;
    };
    std::vector<Note> notes;
    void Note_(int v) { notes.push_back({v, engine::Time::time(), engine::Time::frame_count()}); }
    int count(int v) const {
        int n = 0;
        for (const Note& x : notes) n += x.value == v;
        return n;
    }
};

class StoryTest : public flow_test::FlowTest {
protected:
    static constexpr float dt = 1.0f / 60.0f;

    // A scene of `objects` plus a probe "p" tagged `tag` (a capsule far away) and a note probe "n".
    bool scene(const std::string& objects, const std::string& tag = "Player") {
        std::string doc = R"({"objects": [{"id": "n", "components": [{"type": "StoryNote"}]},
            {"id": "p", "tag": ")" + tag + R"(", "position": [0, 0, -50], "components": [{"type": "CharacterController"}]})";
        if (!objects.empty()) doc += "," + objects;
        doc += "]}";
        return load(doc);
    }
    // A binding that notes `v`.
    static std::string note(int v) {
        return R"({"target": "n", "method": "Note", "argument": )" + std::to_string(v) + R"(, "component": "StoryNote"})";
    }
    StoryNote& notes() { return comp<StoryNote>("n"); }

    // Puts the probe somewhere and lets the physics notice (a few fixed steps).
    void move(const std::string& probe, engine::Vec3 at, int frames = 3) {
        get(probe).transform().set_position(at);
        engine::Physics::sync_transforms();
        step(frames);
    }
    void enter(const std::string& probe = "p") { move(probe, {0, 0, 0}); }
    void leave(const std::string& probe = "p") { move(probe, {0, 0, -50}); }

    bool gone(const std::string& name) const { return find(name) == nullptr; }
    // Steps until `cond` holds, at most `seconds`; the seconds it took, or -1.
    template <class F>
    float seconds_until(F cond, float seconds) {
        const float t0 = engine::Time::time();
        for (int i = 0, n = static_cast<int>(seconds / dt + 0.5f); i < n; ++i) {
            if (cond()) return engine::Time::time() - t0;
            step();
        }
        return cond() ? engine::Time::time() - t0 : -1.0f;
    }
};

}  // namespace story_test
