// The Doctor chasing the player through the house: whole frames with and without it, and its own
// per-frame logic (sight, walking, the path's door scan, the animator feed) on its own.
#include "enemies/doctor.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/time.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/nav/nav_agent.h"
#include "engine/physics/physics.h"
#include "engine/scene/scene_manager.h"
#include "engine/store/store.h"
#include "items/door.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using engine::Vec3;

struct House {
    std::unique_ptr<engine::World> world;
    engine::Object* doc_obj = nullptr;
    game::Doctor* doc = nullptr;
    engine::Object* jugador = nullptr;

    explicit House(bool with_doctor) {
        engine::log::set_console(false);
        world = std::make_unique<engine::World>();
        engine::Store::current().set_int("dificultad", 1);
        world->scenes().load_scene_now("test-house");
        doc_obj = world->find("Doctor");
        doc = doc_obj->get_component<game::Doctor>();
        jugador = world->find("Jugador");
        for (const char* n : {"PuertaFrente", "PuertaInterior"})
            if (engine::Transform* t = world->find(n)->transform().find("Hoja"))
                t->object().get_component<game::Door1>()->AbrirPuerta(0, 1.0f);
        for (int i = 0; i < 90; ++i) world->step(1.0f / 60.0f);
        if (!with_doctor) doc_obj->set_active(false);
        restart();
    }
    // The player in room B seen through the open inner door, the Doctor back in room A, chasing.
    void restart() {
        jugador->transform().set_position({2.0f, 0, 9.0f});
        engine::Physics::sync_transforms();
        if (!doc_obj->active_self()) return;
        doc->states().stop_all(*doc);
        doc_obj->get_component<engine::NavMeshAgent>()->warp({2.0f, 0, 1.0f});
        doc_obj->transform().set_euler_angles({0, 0, 0});
        doc->start_routine("Perseguir");
    }
};

void run_frames(benchmark::State& state, bool with_doctor) {
    House h(with_doctor);
    int frames = 0, chasing = 0;
    for (auto _ : state) {
        h.world->step(1.0f / 60.0f);
        if (with_doctor && h.doc->states().current(*h.doc) == "Perseguir") ++chasing;
        if (++frames % 300 == 0) {
            state.PauseTiming();
            h.restart();
            state.ResumeTiming();
        }
    }
    // The share of frames spent chasing (the rest: door actions, the attack at the end of a run).
    if (with_doctor) state.counters["chasing"] = frames ? static_cast<double>(chasing) / frames : 0.0;
}

void BM_HouseFrameDoctorChasing(benchmark::State& state) { run_frames(state, true); }

void BM_HouseFrameWithoutDoctor(benchmark::State& state) { run_frames(state, false); }

// The chase's own pass, as the state makes it each frame, with the sight test and the door scan
// that the destination routine adds.
void BM_DoctorChasePass(benchmark::State& state) {
    House h(true);
    for (int i = 0; i < 30; ++i) h.world->step(1.0f / 60.0f);
    h.restart();
    h.world->step(1.0f / 60.0f);
    auto* agent = h.doc_obj->get_component<engine::NavMeshAgent>();
    h.doc->states().stop_all(*h.doc);
    h.doc->stop_routine("Destino");
    bool seen = false;
    for (auto _ : state) {
        agent->set_destination(h.jugador->transform().position());
        h.doc->PuertaReferencia(h.doc->Puerta, h.doc->PuertaObj);
        seen = h.doc->canSeeTarget();
        benchmark::DoNotOptimize(h.doc->RemainingDistance());
        h.doc->Moverse(agent->desired_velocity());
        benchmark::DoNotOptimize(seen);
    }
    state.counters["seen"] = seen ? 1 : 0;
}

}  // namespace

BENCHMARK(BM_HouseFrameDoctorChasing)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HouseFrameWithoutDoctor)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DoctorChasePass)->Unit(benchmark::kMicrosecond);
