// Delayed event lists: each entry fires once after its own scaled delay, never inside the call.
#include "engine/core/world.h"
#include "probes.h"
#include "shell/event_lists.h"
#include "shell_fixture.h"

using namespace engine;
using shell_test::NoteProbe;
using shell_test::ShellTest;

namespace {

class EventosTest : public ShellTest {
protected:
    // An Eventos whose entries note their own index on the probe.
    game::Eventos& list(const std::vector<float>& delays) {
        // Each call builds a new target, probe and host. The members point at the newest set, so
        // `fired` no longer sees notes from an earlier list.
        auto& target = object("Target");
        probe = &target.add_component<NoteProbe>();
        host = &object("Host");
        auto& e = host->add_component<game::Eventos>();
        for (std::size_t i = 0; i < delays.size(); ++i) {
            game::Evento entry;
            entry.tiempo = delays[i];
            // The entry calls Note by name with its own index, which lets the notes show the
            // firing order.
            entry.evento.add_binding(&target, "Note", Value(static_cast<int>(i)));
            e.eventos.push_back(entry);
        }
        return e;
    }
    std::vector<int> fired() const {
        std::vector<int> out;
        for (auto& n : probe->notes) out.push_back(n.value);
        return out;
    }

    NoteProbe* probe = nullptr;
    Object* host = nullptr;
};

TEST_F(EventosTest, EntriesFireByTheirOwnDelaysAfterTheCall) {
    // The delays are out of order on purpose: a list fired by position would give 0, 1, 2 instead
    // of 1, 2, 0.
    auto& e = list({2.0f, 0.0f, 1.0f});
    step(3);
    const float t0 = Time::time();
    const long f0 = world->frame();
    e.Accion();
    EXPECT_TRUE(probe->notes.empty()) << "a delay of 0 does not fire inside the call";
    step();
    ASSERT_EQ(fired(), std::vector<int>{1});
    EXPECT_EQ(probe->notes[0].frame, f0 + 1);
    // 2.1 s passes the longest delay with a little to spare. The times may be off by one and a
    // half frames of 1/60 s, as an entry can only fire on a frame.
    run_for(2.1f);
    ASSERT_EQ(fired(), (std::vector<int>{1, 2, 0}));
    EXPECT_NEAR(probe->notes[1].time - t0, 1.0f, 1.5f / 60.0f);
    EXPECT_NEAR(probe->notes[2].time - t0, 2.0f, 1.5f / 60.0f);
    run_for(3.0f);
    EXPECT_EQ(probe->notes.size(), 3u) << "each entry fires once";
}

TEST_F(EventosTest, DeactivatingTheHostCancelsPendingEntries) {
    auto& e = list({2.0f, 0.0f, 1.0f});
    e.Accion();
    run_for(0.5f);
    ASSERT_EQ(fired(), std::vector<int>{1});
    // By now 0.5 s have passed, so entry 1 has fired and entries 0 and 2 are still waiting.
    host->set_active(false);
    run_for(3.0f);
    EXPECT_EQ(fired(), std::vector<int>{1});
    host->set_active(true);
    run_for(3.0f);
    EXPECT_EQ(fired(), std::vector<int>{1}) << "a reactivated host does not resume them";
}

TEST_F(EventosTest, PauseHoldsTheDelay) {
    auto& e = list({3.0f});
    e.Accion();
    run_for(1.0f);
    // Only scaled time counts: 1.0 s before the pause and 1.9 s after it make 2.9 s, just short of
    // 3. The last 0.2 s cross the line.
    Time::set_time_scale(0.0f);
    run_for(10.0f);
    EXPECT_TRUE(fired().empty());
    Time::set_time_scale(1.0f);
    run_for(1.9f);
    EXPECT_TRUE(fired().empty());
    run_for(0.2f);
    EXPECT_EQ(fired(), std::vector<int>{0});
}

TEST_F(EventosTest, EmptyListAndRepeatedCalls) {
    auto& empty = list({});
    empty.Accion();
    step(5);
    EXPECT_TRUE(fired().empty());
    EXPECT_EQ(empty.running_count("EjecutarEvento"), 0);

    auto& twice = list({0.5f});
    twice.Accion();
    twice.Accion();
    // Each call starts its own wait of 0.5 s, so the same entry is noted twice.
    run_for(1.0f);
    EXPECT_EQ(fired(), (std::vector<int>{0, 0})) << "a second call before the first fired doubles it";
}

// The hood's records run on whatever host starts them.
TEST_F(EventosTest, PartRecordsRunOnTheirHost) {
    auto& target = object("Target");
    probe = &target.add_component<NoteProbe>();
    // The hood only lends a component for the records to run on; their notes go to the separate
    // target.
    auto& hood = object("Hood").add_component<NoteProbe>();
    game::EventosParte1 first;
    first.tiempo = 0.25f;
    first.evento.add_binding(&target, "Note", Value(7));
    game::EventosParte2 second;
    second.tiempo = 0.25f;
    second.evento.add_binding(&target, "Note", Value(8));
    first.Ejecutar(hood);
    second.Ejecutar(hood);
    // Destroyed before the 0.25 s are over. The target is still alive, so missing notes mean the
    // waits ended with their host.
    world->destroy(hood.object());
    run_for(1.0f);
    EXPECT_TRUE(fired().empty()) << "destroyed with its host";
    auto& other = object("Other").add_component<NoteProbe>();
    // The same records run again on a new host, so starting them does not use them up. With equal
    // delays they fire in the order they were started.
    first.Ejecutar(other);
    second.Ejecutar(other);
    run_for(0.5f);
    EXPECT_EQ(fired(), (std::vector<int>{7, 8}));
}

}  // namespace
