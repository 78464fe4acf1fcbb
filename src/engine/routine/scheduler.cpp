/*
 * Runs routines step by step and owns their coroutine frames. start() makes an entry and runs the
 * first step; a co_await on a Wait stores in that entry what it waits for, and run() resumes the
 * entries whose wait is over in the given phase. Nested routines share the entry of the outermost
 * one, with current pointing at the frame to resume. Stopping or finishing just sets flags, and
 * sweep() frees the entries later, so that no frame is destroyed during its own step.
 */
#include "engine/routine/scheduler.h"

#include "engine/core/component.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"

#include <algorithm>

namespace engine {

void Routine::promise_type::unhandled_exception() {
    log::error("a routine threw; routines must not throw");
    std::terminate();
}

// Reached when a routine's body ends. A nested routine passes control straight to its parent by
// returning the parent's handle; the outermost one marks the entry done and returns to resume().
// The frame stays suspended until its owner destroys it.
std::coroutine_handle<> Routine::promise_type::FinalAwaiter::await_suspend(std::coroutine_handle<promise_type> h) noexcept {
    promise_type& p = h.promise();
    if (p.continuation) {
        if (p.state) p.state->current = p.continuation;
        return p.continuation;
    }
    if (p.state) p.state->done = true;
    return std::noop_coroutine();
}

Routine& Routine::operator=(Routine&& o) noexcept {
    if (this != &o) {
        if (h_) h_.destroy();
        h_ = o.h_;
        o.h_ = nullptr;
    }
    return *this;
}

Routine::~Routine() {
    if (h_) h_.destroy();
}

// Returning h_ starts the nested routine at once. It gets the parent's state so that its waits
// land in the same entry, and current moves to it so that the scheduler resumes the inner frame
// and not the parent.
std::coroutine_handle<> Routine::await_suspend(Handle parent) {
    h_.promise().state = parent.promise().state;
    h_.promise().continuation = parent;
    if (h_.promise().state) h_.promise().state->current = h_;
    return h_;
}

bool Wait::await_suspend(Routine::Handle h) {
    RoutineState* s = h.promise().state;
    if (!s) {
        log::error("a routine waited without being started by a behaviour");
        return true;
    }
    s->current = h;
    if (s->stopped) return true;  // never resumed; freed by the next sweep
    // Returning false carries on without suspending, as the awaited routine has already ended.
    // This has to come before the move below, which empties the wait.
    if (kind == WaitKind::routine && !s->scheduler->is_running(other)) return false;
    s->wait = std::move(*this);
    // These stamps let ready() tell a wait made in this frame or fixed step from an older one.
    s->wait_frame = s->scheduler->frame;
    s->wait_fixed_count = s->scheduler->fixed_count;
    s->wait_in_end_phase = s->scheduler->in_end_phase;
    switch (s->wait.kind) {
        case WaitKind::seconds: s->deadline = Time::time() + s->wait.amount; break;
        case WaitKind::real_seconds: s->deadline = Time::realtime_since_startup() + s->wait.amount; break;
        default: break;
    }
    return true;
}

RoutineScheduler::~RoutineScheduler() { clear(); }

RoutineHandle RoutineScheduler::start(Behaviour& owner, Routine r, std::string_view name) {
    if (!r.valid()) return {};
    if (!owner.alive() || !owner.object().active_in_hierarchy()) {
        log::warn("routine \"{}\" not started: object \"{}\" is inactive", name, owner.object().name());
        return {};  // r is destroyed unstarted
    }
    auto st = std::make_unique<RoutineState>();
    st->id = next_id_++;
    st->scheduler = this;
    st->owner = &owner;
    st->owner_ref = Ref<Component>(&owner);
    st->name = std::string(name);
    st->top = r.release();
    st->top.promise().state = st.get();
    st->current = st->top;
    // The state lives on the heap, so this reference stays good when entries_ grows during the
    // first step.
    RoutineState& s = *st;
    // Counted and listed before the first step runs, so that the step can already find, stop or
    // count its own routine.
    ++owner.routine_count_;
    entries_.push_back(std::move(st));
    // The first step runs inside this call.
    resume(s);
    return RoutineHandle{s.id};
}

void RoutineScheduler::resume(RoutineState& s) {
    s.running = true;
    // A step may start another routine, which calls resume() again inside this one; the outer
    // entry is put back afterwards so current_owner() stays right.
    RoutineState* outer = running_;
    running_ = &s;
    s.current.resume();
    running_ = outer;
    s.running = false;
    if (s.done || s.stopped) dirty_ = true;
}

Behaviour* RoutineScheduler::current_owner() const {
    if (!running_ || !running_->owner_ref) return nullptr;
    return running_->owner;
}

RoutineState* RoutineScheduler::find(RoutineHandle h) const {
    for (auto& e : entries_)
        if (e->id == h.id) return e.get();
    return nullptr;
}

void RoutineScheduler::stop(RoutineHandle h) {
    if (RoutineState* s = find(h)) {
        s->stopped = true;
        dirty_ = true;
    }
}

// A trailing star matches by prefix: "fade*" matches "fade" and "fade_in", and "*" alone matches
// every name.
static bool name_matches(const std::string& have, std::string_view want) {
    if (!want.empty() && want.back() == '*') return have.compare(0, want.size() - 1, want.substr(0, want.size() - 1)) == 0;
    return have == want;
}

void RoutineScheduler::stop_named(const Behaviour& owner, std::string_view name) {
    for (auto& e : entries_)
        if (e->owner == &owner && !e->done && name_matches(e->name, name)) {
            e->stopped = true;
            dirty_ = true;
        }
}

void RoutineScheduler::stop_owner(const Behaviour& owner) {
    // Spares owners without routines the walk over the whole list.
    if (owner.routine_count_ == 0) return;
    for (auto& e : entries_)
        if (e->owner == &owner) {
            e->stopped = true;
            dirty_ = true;
        }
}

bool RoutineScheduler::is_running(RoutineHandle h) const {
    RoutineState* s = find(h);
    return s && !s->done && !s->stopped;
}

int RoutineScheduler::running_count(const Behaviour& owner, std::string_view name) const {
    int n = 0;
    for (auto& e : entries_)
        if (e->owner == &owner && !e->done && !e->stopped && name_matches(e->name, name)) ++n;
    return n;
}

bool RoutineScheduler::ready(RoutineState& s, Phase phase) const {
    const Wait& w = s.wait;
    switch (phase) {
        case Phase::fixed:
            // A wait made at fixed count 7 is over once the count reaches 8.
            return w.kind == WaitKind::fixed && fixed_count > s.wait_fixed_count;
        case Phase::end_of_frame:
            // A wait made earlier in the frame ends in the same frame's end phase. One made during
            // the end phase has to wait for a later frame.
            return w.kind == WaitKind::end_of_frame && (frame > s.wait_frame || !s.wait_in_end_phase);
        case Phase::frame:
            break;
    }
    // Holds for all waits of the frame phase, so even wait_seconds(0) made in frame 10 resumes in
    // frame 11 at the earliest.
    if (frame <= s.wait_frame) return false;
    switch (w.kind) {
        case WaitKind::frame: return true;
        case WaitKind::seconds: return Time::time() >= s.deadline;
        case WaitKind::real_seconds: return Time::realtime_since_startup() >= s.deadline;
        // An empty predicate counts as fulfilled, here and for while_true, so such a routine is
        // not left waiting forever.
        case WaitKind::until: return !w.predicate || w.predicate();
        case WaitKind::while_true: return !w.predicate || !w.predicate();
        case WaitKind::routine: return !is_running(w.other);
        default: return false;
    }
}

void RoutineScheduler::run(Phase phase) {
    // Index loop over the entries as they stand: routines started now wait at least a frame.
    std::size_t n = entries_.size();
    for (std::size_t i = 0; i < n && i < entries_.size(); ++i) {
        RoutineState& s = *entries_[i];
        // An entry that is running has its step further up the call stack, and resuming a
        // coroutine that is not suspended is undefined.
        if (s.done || s.stopped || s.running) continue;
        if (!s.owner_ref) {
            s.stopped = true;
            dirty_ = true;
            continue;
        }
        if (!ready(s, phase)) continue;
        resume(s);
    }
    sweep();
}

void RoutineScheduler::sweep() {
    if (!dirty_) return;
    // Cleared before any frame is destroyed, so a stop made by a destructor sets it again for the
    // next sweep.
    dirty_ = false;
    std::vector<std::unique_ptr<RoutineState>> finished;
    auto keep = std::stable_partition(entries_.begin(), entries_.end(), [](const std::unique_ptr<RoutineState>& e) {
        // A routine stopped during its own step is kept for now; resume() sets dirty_ when that
        // step returns, and a later sweep frees it.
        return !(e->done || (e->stopped && !e->running));
    });
    for (auto it = keep; it != entries_.end(); ++it) {
        if ((*it)->owner) --(*it)->owner->routine_count_;
        finished.push_back(std::move(*it));
    }
    entries_.erase(keep, entries_.end());
    // Frames are destroyed after the list is consistent: their locals' destructors may start or stop routines.
    for (auto& e : finished)
        if (e->top) e->top.destroy();
}

void RoutineScheduler::clear() {
    // Marked first, so that no routine counts as running while destructors run in the sweep.
    for (auto& e : entries_) e->stopped = true;
    dirty_ = true;
    sweep();
    while (!entries_.empty()) {  // a destructor may have started something
        for (auto& e : entries_) e->stopped = true;
        dirty_ = true;
        sweep();
    }
}

}  // namespace engine
