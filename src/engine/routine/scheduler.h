#pragma once
// Steps every running routine in the order it was started.
#include "engine/core/ref.h"
#include "engine/routine/routine.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Component;
class RoutineScheduler;

struct RoutineState {
    std::uint64_t id = 0;
    RoutineScheduler* scheduler = nullptr;
    Routine::Handle top;
    std::coroutine_handle<> current;
    Behaviour* owner = nullptr;
    Ref<Component> owner_ref;
    std::string name;
    Wait wait;
    std::int64_t wait_frame = 0;
    std::int64_t wait_fixed_count = 0;
    bool wait_in_end_phase = false;
    double deadline = 0;
    bool running = false;
    bool stopped = false;
    bool done = false;
};

class RoutineScheduler {
public:
    enum class Phase { frame, fixed, end_of_frame };

    ~RoutineScheduler();
    RoutineHandle start(Behaviour& owner, Routine r, std::string_view name);
    void stop(RoutineHandle h);
    void stop_named(const Behaviour& owner, std::string_view name);
    void stop_owner(const Behaviour& owner);
    bool is_running(RoutineHandle h) const;
    int running_count(const Behaviour& owner, std::string_view name) const;
    std::size_t size() const { return entries_.size(); }
    // The behaviour whose routine is being stepped right now (the innermost one), or nullptr when
    // no routine runs: lets a service tie work it starts to the routine that asked for it.
    Behaviour* current_owner() const;

    void run(Phase phase);
    // Frees the frames of routines that ended or were stopped.
    void sweep();
    void clear();

    // Bookkeeping the waits read.
    std::int64_t frame = 0;
    std::int64_t fixed_count = 0;
    bool in_end_phase = false;

private:
    RoutineState* find(RoutineHandle h) const;
    bool ready(RoutineState& s, Phase phase) const;
    void resume(RoutineState& s);

    std::vector<std::unique_ptr<RoutineState>> entries_;
    std::uint64_t next_id_ = 1;
    bool dirty_ = false;
    RoutineState* running_ = nullptr;
};

}  // namespace engine
