// Store costs that show up in play: a checkpoint save, and opening at start-up.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "engine/core/log.h"
#include "engine/store/store.h"

namespace {

namespace fs = std::filesystem;

struct TempDir {
    fs::path dir = fs::temp_directory_path() / ("candlelight-store-bench-" + std::to_string(getpid()));
    TempDir() {
        engine::log::set_console(false);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    ~TempDir() { fs::remove_all(dir); }
};

// One durable save of `range(0)` changed keys.
void BM_SaveChangedKeys(benchmark::State& state) {
    TempDir tmp;
    engine::Store store(tmp.dir / "store.sqlite3");
    int round = 0;
    for (auto _ : state) {
        for (int i = 0; i < state.range(0); ++i) store.set_int("key" + std::to_string(i), round);
        ++round;
        benchmark::DoNotOptimize(store.save());
    }
}
BENCHMARK(BM_SaveChangedKeys)->Arg(1)->Arg(20)->Arg(500);

// Opening (integrity check and load) a store holding `range(0)` keys.
void BM_OpenStore(benchmark::State& state) {
    TempDir tmp;
    const fs::path file = tmp.dir / "store.sqlite3";
    {
        engine::Store store(file);
        for (int i = 0; i < state.range(0); ++i) store.set_string("key" + std::to_string(i), std::string(40, 'v'));
    }
    for (auto _ : state) {
        engine::Store store(file);
        benchmark::DoNotOptimize(store.has_key("key0"));
    }
}
BENCHMARK(BM_OpenStore)->Arg(100)->Arg(5000);

}  // namespace
