// Routine waits and ownership.
#include "engine/reflect/registry.h"
#include "support/world_fixture.h"

#include <functional>

using namespace engine;
using test::WorldTest;

namespace {

// Test component whose routines write their progress into marks, so a test reads order and timing
// from one list. The frame number is added where the resume frame matters; plain labels do where
// order or count is enough.
struct Host : Behaviour {
    std::vector<std::string> marks;
    bool flag = false;

    // The wait comes from a factory called inside the first step, after the begin mark, so it is
    // built there and not by the caller. The function is taken by value because coroutine
    // parameters are kept in the coroutine frame; a reference to the caller's temporary would
    // dangle after the start call.
    Routine Waiter(std::function<Wait()> make) {
        marks.push_back("begin@" + std::to_string(Time::frame_count()));
        co_await make();
        marks.push_back("end@" + std::to_string(Time::frame_count()));
    }
    Routine Counter() {
        for (;;) {
            marks.push_back("tick");
            co_await next_frame();
        }
    }
    Routine Named() {
        marks.push_back("named-begin");
        co_await next_frame();
        marks.push_back("named-end");
    }
    Routine StopsItself() {
        marks.push_back("a");
        stop_routine("self");
        marks.push_back("b");  // the step runs to its end
        co_await next_frame();
        marks.push_back("never");
    }
    Routine Child() {
        marks.push_back("child-begin");
        co_await next_frame();
        marks.push_back("child-end");
    }
    Routine Parent() {
        marks.push_back("parent-begin");
        co_await Child();
        marks.push_back("parent-end");
    }
    // The clock is tested before the first wait, so a deadline that is due or past skips the loop
    // and the mark is written inside the starting call. With delay 0, until equals the current
    // time and the strict comparison fails at once.
    Routine PastDeadline(float delay) {
        float until = Time::time() + delay;
        while (Time::time() < until) co_await next_frame();
        marks.push_back("done@" + std::to_string(Time::frame_count()));
    }
};
// Registering Named under a string is what lets start_routine("Named") find it; the other routines
// are passed as Routine objects and need no entry.
ENGINE_COMPONENT(Host, Behaviour, [](auto& t) { t.routine("Named", &Host::Named); });

class Routines : public WorldTest {
protected:
    // Created on first use and cached. A test that replaces world must also clear host_, or this
    // returns a component of the world that is gone.
    Host& host() {
        if (!host_) {
            auto& o = world->create_object("host");
            host_ = &o.add_component<Host>();
        }
        return *host_;
    }
    Host* host_ = nullptr;
};

}  // namespace

TEST_F(Routines, EveryWaitKindResumesWhenItShould) {
    struct Case {
        const char* name;
        std::function<Wait(Host&)> wait;
        float dt;
        std::function<void()> between;  // runs after the start, before stepping
        int resume_frame;               // frame number (1-based) at which it resumes
    };
    // At 0.1 s a frame, a 0.25 s wait has seen 0.1, 0.2 and then 0.3 s, so it ends on frame 3. The
    // until and while rows end on frame 4 because the loop below sets flag just before that step.
    std::vector<Case> cases = {
        {"next_frame", [](Host&) { return next_frame(); }, 0.1f, {}, 1},
        {"zero seconds resumes next frame", [](Host&) { return wait_seconds(0); }, 0.1f, {}, 1},
        {"seconds", [](Host&) { return wait_seconds(0.25f); }, 0.1f, {}, 3},
        {"real seconds", [](Host&) { return wait_real_seconds(0.25f); }, 0.1f, {}, 3},
        {"until", [](Host& h) { return wait_until([&h] { return h.flag; }); }, 0.1f, {}, 4},
        {"while", [](Host& h) { return wait_while([&h] { return !h.flag; }); }, 0.1f, {}, 4},
        {"fixed (0.1 s frames hold fixed steps)", [](Host&) { return wait_fixed(); }, 0.1f, {}, 1},
        {"end of frame", [](Host&) { return end_of_frame(); }, 0.1f, {}, 1},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>();
        host_ = nullptr;
        Host& h = host();
        // Read before the start, so the end mark can be checked against start + resume_frame
        // whatever value the static counter has here.
        long start = Time::frame_count();
        h.start_routine(h.Waiter([&] { return c.wait(h); }));
        ASSERT_EQ(h.marks.size(), 1u);  // the first step ran inside the call
        int resumed = -1;
        for (int f = 1; f <= 6 && resumed < 0; ++f) {
            if (f == 4) h.flag = true;  // the condition holds from frame 4's routine phase
            world->step(c.dt);
            if (h.marks.size() == 2) resumed = f;
        }
        EXPECT_EQ(resumed, c.resume_frame);
        EXPECT_EQ(h.marks.back(), "end@" + std::to_string(start + c.resume_frame));
    }
}

TEST_F(Routines, AFixedWaitHoldsWhileNoFixedStepRuns) {
    Host& h = host();
    h.start_routine(h.Waiter([] { return wait_fixed(); }));
    world->step(0.01f);
    EXPECT_EQ(h.marks.size(), 1u);
    world->step(0.01f);  // accumulator reaches 0.02: a fixed step
    EXPECT_EQ(h.marks.size(), 2u);
}

TEST_F(Routines, APastDeadlineDoesNotWaitAtAll) {
    Host& h = host();
    step();
    h.start_routine(h.PastDeadline(0.0f));
    ASSERT_EQ(h.marks.size(), 1u);
    EXPECT_EQ(h.marks[0], "done@" + std::to_string(Time::frame_count()));  // same frame
    h.marks.clear();
    h.start_routine(h.PastDeadline(-1.0f));
    EXPECT_EQ(h.marks.size(), 1u);
}

TEST_F(Routines, TimeScaleZeroFreezesScaledWaitsButNotRealOnes) {
    Host& h = host();
    h.start_routine(h.Waiter([] { return wait_seconds(0.1f); }));
    Host& r = world->create_object("r").add_component<Host>();
    r.start_routine(r.Waiter([] { return wait_real_seconds(0.1f); }));
    // Both waits have begun when the scale drops to zero. In 30 frames more than 0.4 s of unscaled
    // time passes, enough for the real wait, while Time::time() stays at 0.
    Time::set_time_scale(0.0f);
    step(30);
    EXPECT_EQ(h.marks.size(), 1u);
    EXPECT_EQ(r.marks.size(), 2u);
    EXPECT_EQ(Time::time(), 0.0f);
    EXPECT_GT(Time::unscaled_time(), 0.4f);
    // The frozen wait was held, not cancelled: once scaled time runs again it finishes.
    Time::set_time_scale(1.0f);
    step(7);
    EXPECT_EQ(h.marks.size(), 2u);
}

TEST_F(Routines, StopByNameStopsEveryCopyAtItsNextWait) {
    Host& h = host();
    h.start_routine("Named");
    h.start_routine("Named");
    h.start_routine(h.Counter(), "counter");
    EXPECT_EQ(h.running_count("Named"), 2);
    h.stop_routine("Named");
    EXPECT_EQ(h.running_count("Named"), 0);
    EXPECT_EQ(h.running_count("counter"), 1);
    step(2);
    EXPECT_EQ(std::count(h.marks.begin(), h.marks.end(), "named-end"), 0);
    // One tick from the start call and one from each of the two frames.
    EXPECT_EQ(std::count(h.marks.begin(), h.marks.end(), "tick"), 3);
    // Unknown names log and start nothing.
    EXPECT_FALSE(h.start_routine("Missing"));
    EXPECT_TRUE(log::contains("no routine"));
}

TEST_F(Routines, AStopInsideAStepLetsTheStepFinish) {
    Host& h = host();
    h.start_routine(h.StopsItself(), "self");
    step(3);
    EXPECT_EQ(h.marks, (std::vector<std::string>{"a", "b"}));
}

TEST_F(Routines, TheOwnerDecidesTheRoutinesLife) {
    struct Case {
        const char* name;
        std::function<void(Host&)> act;
        bool keeps_running;
    };
    std::vector<Case> cases = {
        {"disabling the component alone", [](Host& h) { h.set_enabled(false); }, true},
        {"deactivating the object", [](Host& h) { h.object().set_active(false); }, false},
        {"deactivating a parent", [](Host& h) { h.object().transform().parent()->object().set_active(false); }, false},
        {"destroying the component", [](Host& h) { destroy(h); }, false},
        {"destroying the object", [](Host& h) { destroy(h.object()); }, false},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.name);
        world = std::make_unique<World>();
        auto& parent = world->create_object("parent");
        auto& o = world->create_object("host", &parent.transform());
        Host& h = o.add_component<Host>();
        // The handle is checked against the world's scheduler later, because h itself may be gone
        // after act.
        auto handle = h.start_routine(h.Counter());
        step();
        c.act(h);
        step(2);
        EXPECT_EQ(world->routines().is_running(handle), c.keeps_running);
        // h is read only in the row where it survives. Its four ticks are one at the start, one
        // before act and two after it.
        if (c.keeps_running) {
            EXPECT_EQ(std::count(h.marks.begin(), h.marks.end(), "tick"), 4);
        }
    }
}

TEST_F(Routines, StartingOnAnInactiveObjectIsALoggedNoOp) {
    Host& h = host();
    h.object().set_active(false);
    // Counter() only creates the coroutine. The empty marks show that its body did not run, so a
    // refused start does not execute even the first step.
    auto handle = h.start_routine(h.Counter());
    EXPECT_FALSE(handle);
    EXPECT_TRUE(h.marks.empty());
    EXPECT_TRUE(log::contains("inactive"));
}

TEST_F(Routines, NestedRoutinesRunInsideTheCaller) {
    Host& h = host();
    auto handle = h.start_routine(h.Parent());
    EXPECT_EQ(h.marks, (std::vector<std::string>{"parent-begin", "child-begin"}));
    // One frame resumes the child, ends it and carries on into the parent, so returning from a
    // nested routine costs no extra frame.
    step();
    EXPECT_EQ(h.marks.back(), "parent-end");
    EXPECT_FALSE(world->routines().is_running(handle));
}

TEST_F(Routines, RoutinesResumeInStartOrder) {
    Host& a = host();
    Host& b = world->create_object("b").add_component<Host>();
    std::vector<std::string> order;
    // order is captured in the closure, not in the coroutine frame, so make has to outlive the
    // routines it creates; id is a parameter and is kept in the frame.
    auto make = [&order](std::string id) -> Routine {
        co_await next_frame();
        order.push_back(id);
    };
    b.start_routine(make("b1"));
    a.start_routine(make("a1"));
    b.start_routine(make("b2"));
    step();
    // The host is created before b, yet b1 comes first: the order follows the start calls, across
    // owners.
    EXPECT_EQ(order, (std::vector<std::string>{"b1", "a1", "b2"}));
}

TEST_F(Routines, InvokeLaterCallsARegisteredMethod) {
    struct Later : Behaviour {
        int hits = 0;
        void Hit() { ++hits; }
    };
    // The static local makes the registration happen once per process, even when the test is
    // repeated.
    static bool registered = [] {
        static RegisterComponent<Later, Behaviour> r("LaterProbe", [](TypeBuilder<Later>& t) { t.method("Hit", &Later::Hit); });
        return true;
    }();
    (void)registered;
    auto& l = world->create_object("l").add_component<Later>();
    l.invoke_later("Hit", 0.5f);
    run_for(0.4f);
    EXPECT_EQ(l.hits, 0);
    run_for(0.2f);
    EXPECT_EQ(l.hits, 1);
    l.invoke_later("Hit", 0.1f);
    l.cancel_invoke("Hit");
    run_for(0.5f);
    EXPECT_EQ(l.hits, 1);
}

namespace {

// Whose routine is being stepped: the innermost one, also while one routine starts another, and
// nobody's between steps.
TEST_F(Routines, CurrentOwnerIsTheBehaviourWhoseRoutineRuns) {
    auto& other_obj = world->create_object("other");
    Host& other = other_obj.add_component<Host>();
    std::vector<Behaviour*> seen;
    auto& sched = world->routines();
    auto inner = [](std::vector<Behaviour*>* out, RoutineScheduler* s) -> Routine {
        out->push_back(s->current_owner());
        co_await next_frame();
        out->push_back(s->current_owner());
    };
    auto outer = [&](std::vector<Behaviour*>* out, RoutineScheduler* s) -> Routine {
        out->push_back(s->current_owner());
        other.start_routine(inner(out, s));
        out->push_back(s->current_owner());  // back to this one after the inner first step
        co_await next_frame();
    };
    EXPECT_EQ(sched.current_owner(), nullptr);
    host().start_routine(outer(&seen, &sched));
    EXPECT_EQ(sched.current_owner(), nullptr);
    step();
    // The outer routine logs its owner before and after starting the inner one. The last entry is
    // the inner routine's resume during the frame; the outer one logs nothing when it resumes.
    EXPECT_EQ(seen, (std::vector<Behaviour*>{&host(), &other, &host(), &other}));
}

}  // namespace
