// The store's costs: the two reads the play screen makes every frame, a read while the host's
// thread writes, and a flush of one or of many changed keys to the database file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "engine/store/key_value_store.h"

namespace {

// A store shaped like a player's after a long while: every theme's level keys written.
std::unique_ptr<eng::KeyValueStore> playerStore(const std::string& path) {
    auto store = path.empty() ? eng::KeyValueStore::openInMemory() : eng::KeyValueStore::open(path);
    for (int theme = 0; theme < 16; ++theme)
        for (int level = 1; level <= 30; ++level)
            store->setInt(
                "Theme" + std::to_string(theme) + "_level_open[" + std::to_string(level) + "]", 2);
    store->setInt("no_of_hint", 12);
    store->setInt("Wrong_Spot_Time", 5);
    store->flush();
    return store;
}

struct TempDir {
    TempDir() {
        char pattern[] = "/tmp/velmora-bench-XXXXXX";
        path = ::mkdtemp(pattern) ? pattern : "/tmp";
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::string path;
};

void BM_FrameReadsTwoCounters(benchmark::State& state) {
    auto store = playerStore("");
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->getInt("no_of_hint", 0));
        benchmark::DoNotOptimize(store->getInt("Wrong_Spot_Time", 0));
    }
}
BENCHMARK(BM_FrameReadsTwoCounters);

void BM_FrameReadsWhileAnotherThreadWrites(benchmark::State& state) {
    TempDir dir;
    auto store = playerStore(dir.path + "/store.sqlite");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        int i = 0;
        while (!stop.load()) {
            store->setInt("no_of_hint", ++i);
            store->flush();
        }
    });
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->getInt("no_of_hint", 0));
        benchmark::DoNotOptimize(store->getInt("Wrong_Spot_Time", 0));
    }
    stop = true;
    writer.join();
}
BENCHMARK(BM_FrameReadsWhileAnotherThreadWrites);

void BM_FlushChangedKeys(benchmark::State& state) {
    TempDir dir;
    auto store = playerStore(dir.path + "/store.sqlite");
    const auto keys = static_cast<int>(state.range(0));
    int value = 0;
    for (auto _ : state) {
        ++value;
        for (int k = 0; k < keys; ++k)
            store->setInt("Theme0_level_open[" + std::to_string(k + 1) + "]", value);
        store->flush();
    }
    state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_FlushChangedKeys)->Arg(1)->Arg(30);

void BM_OpenPlayerStore(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.path + "/store.sqlite";
    playerStore(path)->checkpoint();
    for (auto _ : state) benchmark::DoNotOptimize(eng::KeyValueStore::open(path));
}
BENCHMARK(BM_OpenPlayerStore);

}  // namespace

BENCHMARK_MAIN();
