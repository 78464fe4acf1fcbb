#pragma once
// The enemies' state machine: each state is a timed routine of the enemy's component, started by
// its registered name; a state hands over by starting the next one and ending itself in the same
// pass, so exactly one runs at a time. Actions beside the states (doors, hiding places) own the
// enemy through a busy flag, and a holding state waits them out and resumes the state whose
// return code it was given.
#include "engine/core/component.h"
#include "engine/reflect/value.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace game {

class EnemyStates {
public:
    // `states`: every state routine's name; `resume`: return code → state resumed after an action,
    // with the argument it is started with.
    struct Resume {
        int code;
        std::string state;
        engine::Value argument{};
    };

    EnemyStates(std::vector<std::string> states, std::vector<Resume> resume)
        : states_(std::move(states)), resume_(std::move(resume)) {}

    // Starts state `name` on `owner`. The caller ends its own routine right after.
    void go(engine::Behaviour& owner, std::string_view name, const engine::Value& arg = {}) {
        current_ = std::string(name);
        owner.start_routine(name, arg);
    }
    // Starts the state of return code `code`; false (nothing started) for an unknown code.
    bool resume(engine::Behaviour& owner, int code) {
        for (const Resume& r : resume_)
            if (r.code == code) {
                go(owner, r.state, r.argument);
                return true;
            }
        current_.clear();
        return false;
    }
    // Ends every state routine (they stop at their next wait).
    void stop_all(engine::Behaviour& owner) {
        for (const std::string& s : states_) owner.stop_routine(s);
        current_.clear();
    }
    // Copies of state routines running now.
    int running(const engine::Behaviour& owner) const {
        int n = 0;
        for (const std::string& s : states_) n += owner.running_count(s);
        return n;
    }
    // The state running now (the one started last while a hand-over is under way); empty when none.
    std::string current(const engine::Behaviour& owner) const {
        if (!current_.empty() && owner.running_count(current_) > 0) return current_;
        for (const std::string& s : states_)
            if (owner.running_count(s) > 0) return s;
        return {};
    }
    const std::vector<std::string>& names() const { return states_; }

private:
    std::vector<std::string> states_;
    std::vector<Resume> resume_;
    std::string current_;
};

}  // namespace game
