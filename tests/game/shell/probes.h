#pragma once
// Components the shell tests bind events and messages to.
#include "engine/core/component.h"
#include "engine/core/time.h"
#include "shell/reward_hub.h"

#include <functional>
#include <string>
#include <vector>

namespace shell_test {

// Notes each call with the scaled time it came at.
class NoteProbe : public engine::Behaviour {
public:
    struct Note {
        int value;
        float time;
        long frame;
    };
    std::vector<Note> notes;
    int resets = 0;

    void Note_(int v);
    void Reset() { ++resets; }
};

// A reward listener: subscribed while enabled, acting on its own id only.
class RewardProbe : public engine::Behaviour {
public:
    int id = 0;
    std::vector<int> paid;
    int rewards = 0;
    // Runs inside the handler, after the note (re-entrancy and snapshot tests).
    std::function<void(int)> on_reward_with_id;
    std::function<void()> on_recompensar;

    void on_enable() override;
    void on_disable() override;

    game::HubSubscription by_id, any;
};

}  // namespace shell_test
