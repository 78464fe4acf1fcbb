#pragma once
// Timed routines on C++20 coroutines. A routine is a member function returning Routine that
// co_awaits the waits below; a behaviour starts it and owns it.
#include <coroutine>
#include <cstdint>
#include <functional>
#include <string>

namespace engine {

class Behaviour;
struct RoutineState;

struct RoutineHandle {
    std::uint64_t id = 0;
    explicit operator bool() const { return id != 0; }
    friend bool operator==(RoutineHandle, RoutineHandle) = default;
};

class Routine {
public:
    struct promise_type {
        RoutineState* state = nullptr;            // the scheduler entry of the outermost routine
        std::coroutine_handle<> continuation;     // the routine awaiting this one, when nested

        Routine get_return_object() { return Routine(std::coroutine_handle<promise_type>::from_promise(*this)); }
        std::suspend_always initial_suspend() noexcept { return {}; }
        struct FinalAwaiter {
            bool await_ready() noexcept { return false; }
            std::coroutine_handle<> await_suspend(std::coroutine_handle<promise_type> h) noexcept;
            void await_resume() noexcept {}
        };
        FinalAwaiter final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();
    };
    using Handle = std::coroutine_handle<promise_type>;

    Routine() = default;
    explicit Routine(Handle h) : h_(h) {}
    Routine(Routine&& o) noexcept : h_(o.h_) { o.h_ = nullptr; }
    Routine& operator=(Routine&& o) noexcept;
    Routine(const Routine&) = delete;
    ~Routine();

    bool valid() const { return static_cast<bool>(h_); }
    Handle release() {
        Handle h = h_;
        h_ = nullptr;
        return h;
    }

    // co_await another routine: it runs nested, inside the caller's entry, and the caller
    // continues when it ends. Its first step runs at once.
    bool await_ready() const noexcept { return !h_ || h_.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const noexcept {}

private:
    Handle h_;
};

// What a routine is waiting for.
enum class WaitKind { none, frame, seconds, real_seconds, until, while_true, fixed, end_of_frame, routine };

struct Wait {
    WaitKind kind = WaitKind::none;
    double amount = 0;
    std::function<bool()> predicate;
    RoutineHandle other;

    Wait(WaitKind k = WaitKind::none, double a = 0, std::function<bool()> p = {}, RoutineHandle o = {})
        : kind(k), amount(a), predicate(std::move(p)), other(o) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(Routine::Handle h);
    void await_resume() const noexcept {}
};

// Resumes in the next frame's routine phase.
inline Wait next_frame() { return Wait(WaitKind::frame); }
// Scaled seconds; always resumes in a later frame, also for 0.
inline Wait wait_seconds(float s) { return Wait(WaitKind::seconds, s); }
// Unscaled seconds; always resumes in a later frame.
inline Wait wait_real_seconds(float s) { return Wait(WaitKind::real_seconds, s); }
// Tested once a frame, from the next frame on.
inline Wait wait_until(std::function<bool()> p) { return Wait(WaitKind::until, 0, std::move(p)); }
inline Wait wait_while(std::function<bool()> p) { return Wait(WaitKind::while_true, 0, std::move(p)); }
// After the next fixed step (physics included).
inline Wait wait_fixed() { return Wait(WaitKind::fixed); }
// At the end of this frame, after rendering.
inline Wait end_of_frame() { return Wait(WaitKind::end_of_frame); }
// Until a routine started elsewhere has ended (at once if it already has).
inline Wait wait_routine(RoutineHandle h) { return Wait(WaitKind::routine, 0, {}, h); }

}  // namespace engine
