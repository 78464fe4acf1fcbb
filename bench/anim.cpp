// The animator's cost per frame: a houseful of doors and drawers held in their poses, rigs with root
// motion on standing still, and a player feeding its animator parameters by name.
#include "engine/anim/animator.h"
#include "engine/core/log.h"
#include "engine/core/object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using engine::Animator;
using engine::AnimatorController;
using engine::Vec3;

// A fixed step rather than measured time, so the animated time per frame stays the same however
// fast the benchmark runs.
constexpr float dt = 1.0f / 60.0f;

// A door: a short opening into a held pose, a held closed state waiting on its parameter.
const char* kDoor = R"({
  "parameters": [{"name": "estado", "type": "int", "default": 0}, {"name": "speed", "type": "float", "default": 1.1}],
  "layers": [{"name": "Base", "default_state": "cerrada", "states": [
    {"name": "cerrada", "length": 0.5, "tracks": [
      {"path": "Hoja", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 0, 0]}]}],
     "transitions": [{"to": "abrir", "conditions": [{"parameter": "estado", "mode": "equals", "value": 1}]}]},
    {"name": "abrir", "length": 0.8, "speed_parameter": "speed", "tracks": [
      {"path": "Hoja", "rotation": [{"time": 0, "value": [0, 0, 0]}, {"time": 1, "value": [0, 95, 0]}]}],
     "transitions": [{"to": "cerrada", "conditions": [{"parameter": "estado", "mode": "equals", "value": 0}]}]}
  ]}]})";

// A rig that walks when asked and stands still otherwise, its root motion moving itself.
const char* kRig = R"({
  "parameters": [{"name": "go", "type": "bool"}],
  "layers": [{"name": "Base", "states": [
    {"name": "quieto", "loop": true, "transitions": [{"to": "camina", "conditions": [{"parameter": "go", "mode": "true"}]}]},
    {"name": "camina", "loop": true, "root_motion": {"velocity": [0, 0, 1.2]},
     "transitions": [{"to": "quieto", "conditions": [{"parameter": "go", "mode": "false"}]}]}
  ]}]})";

// Returns a shared pointer to const, so one parsed controller can serve many animators while each
// keeps its own playback.
std::shared_ptr<const AnimatorController> parse(const char* text) {
    return AnimatorController::from_json(text, "bench");
}

// Times 21 animators, 18 doors and 3 rigs, that have nothing to change. No parameter is set here:
// estado stays at its default 0, the condition that asks for 1 is not met, and the doors stay in
// cerrada.
void BM_HeldAnimators(benchmark::State& state) {
    engine::log::set_console(false);
    auto world = std::make_unique<engine::World>();
    // Each text is parsed once, and the animators below share the result, so parsing stays out of
    // the timed loop.
    auto door = parse(kDoor), rig = parse(kRig);
    std::vector<Animator*> animators;
    for (int i = 0; i < 18; ++i) {
        engine::Object& o = world->create_object("Puerta" + std::to_string(i));
        o.transform().set_position(Vec3(static_cast<float>(i), 0, 0));
        // The door's tracks name the path Hoja, so each door needs a child of exactly that name
        // for them to pose.
        world->create_object("Hoja", &o.transform());
        Animator& a = o.add_component<Animator>();
        a.set_controller(door);
        animators.push_back(&a);
    }
    engine::Object& stage = world->create_object("Auto");
    stage.transform().set_position(Vec3(3, 0, -4));
    for (int i = 0; i < 3; ++i) {
        // Only the first rig hangs under the displaced stage; the other two are roots, so root
        // motion is evaluated both with and without a parent.
        engine::Object& o = world->create_object("Demonio" + std::to_string(i), i == 0 ? &stage.transform() : nullptr);
        Animator& a = o.add_component<Animator>();
        a.set_controller(rig);
        a.apply_root_motion = true;
        animators.push_back(&a);
    }
    // 60 steps of 1/60 make one second, past the 0.5 length of the non-looping cerrada, so the
    // timed loop starts with the doors already holding their pose.
    for (int f = 0; f < 60; ++f)
        for (Animator* a : animators) a->evaluate(dt, dt);
    for (auto _ : state)
        for (Animator* a : animators) a->evaluate(dt, dt);
    // One item is one animator evaluated once: 21 per iteration, which keeps the rate comparable
    // if the counts above change.
    state.SetItemsProcessed(state.iterations() * static_cast<long>(animators.size()));
}
BENCHMARK(BM_HeldAnimators);

// A player's animator has a few dozen parameters; its controller sets a dozen of them each frame.
void BM_ParametersByName(benchmark::State& state) {
    engine::log::set_console(false);
    auto world = std::make_unique<engine::World>();
    // The position of a name decides its type in the loop below, and the timed calls pick names by
    // index, so inserting or reordering names changes both.
    std::vector<std::string> names = {"RotarCaminarCorrer", "horizontal", "vertical", "correrTrotar", "rotar", "climb",
                                      "push", "EnPiso", "agachado", "saltar", "derecha", "izquierda",
                                      "aterrizarDespacio", "aterrizarFuerte", "saltarObstaculo", "deslizarse",
                                      "forceIdle", "tocarPuerta", "UsarManoDerecha", "UsarManoIzquierda",
                                      "inventario", "accion", "amx", "vidrio", "PuertaEstado", "LockDoor",
                                      "CajonEstado", "Escalera", "Gas", "hacha", "empujar", "Cinematica"};
    std::string json = R"({"parameters": [)";
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Indices 0 to 6 become float, 7 to 17 bool and 18 to 31 int. The setters below agree: 1
        // to 3 are floats, 7, 8 and 15 bools, 19 and 21 ints.
        const char* type = i < 7 ? "float" : i < 18 ? "bool" : "int";
        // The separator goes before each entry but the first; i = 7 appends a comma, then EnPiso
        // with type bool.
        json += (i ? ", " : "") + std::string(R"({"name": ")") + names[i] + R"(", "type": ")" + type + R"("})";
    }
    json += R"(], "layers": [{"states": [{"name": "Reposo", "loop": true}]}]})";
    engine::Object& o = world->create_object("Jugador");
    Animator& a = o.add_component<Animator>();
    a.set_controller(parse(json.c_str()));
    float v = 0.0f;
    for (auto _ : state) {
        // The value moves on each pass so the float setters are given a new number instead of
        // repeating the last one. The animator is not evaluated here, so only parameter access is
        // timed.
        v += 0.01f;
        a.set_float(names[1], v, 0.1f, dt);
        a.set_float(names[2], v, 0.1f, dt);
        a.set_float(names[3], v);
        a.set_bool(names[7], true);
        a.set_bool(names[8], false);
        a.set_bool(names[15], false);
        a.set_integer(names[19], 0);
        a.set_integer(names[21], 1);
        // The results go unused, so they are handed to DoNotOptimize to keep the compiler from
        // dropping the reads.
        benchmark::DoNotOptimize(a.get_float(names[0]));
        benchmark::DoNotOptimize(a.get_bool(names[9]));
    }
    // Ten accesses per iteration: three floats, three bools and two integers set, two values read.
    // Keep the factor in step with the calls above.
    state.SetItemsProcessed(state.iterations() * 10);
}
BENCHMARK(BM_ParametersByName);

}  // namespace
