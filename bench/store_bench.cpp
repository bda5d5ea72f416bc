// The store's costs: the two reads the play screen makes every frame, a read while the host's
// thread writes, a flush of one or of many changed keys, a flush waited for until it is on the
// device, and what one commit of one key costs SQLite with and without a sync (NORMAL, FULL).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "bench/game_bench_support.h"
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

// A hint's write: one key set and flushed, as the play screen does on the main thread, many
// times over so the rare slow flush shows. The commit and its sync are the store thread's: this
// is what the frame pays.
void BM_WriteAndFlush(benchmark::State& state) {
    TempDir dir;
    auto store = playerStore(dir.path + "/store.sqlite");
    bench_support::Samples samples(8192);
    int value = 0;
    for (auto _ : state) {
        const auto start = bench_support::Clock::now();
        store->setInt("no_of_hint", ++value);
        store->flush();
        const double s = bench_support::secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);
    }
    samples.report(state);
    bench_support::reportGoal("store write + flush",
                              {"p99", samples.percentile(99) * 1e3, 0.25, "ms", ""});
    // No hitch: the slowest flush still leaves the frame its budget (16.7 ms less 8 ms of work).
    bench_support::reportGoal("store write + flush, slowest of " + std::to_string(samples.size()),
                              {"max", samples.max() * 1e3, 8.0, "ms", ""});
}
BENCHMARK(BM_WriteAndFlush)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

// The host thread's settlement: a write, then a wait until it is on the storage device.
void BM_WriteAndFlushAndWait(benchmark::State& state) {
    TempDir dir;
    auto store = playerStore(dir.path + "/store.sqlite");
    bench_support::Samples samples(2048);
    int value = 0;
    for (auto _ : state) {
        const auto start = bench_support::Clock::now();
        store->setInt("no_of_hint", ++value);
        benchmark::DoNotOptimize(store->flushAndWait());
        const double s = bench_support::secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);
    }
    samples.report(state);
}
BENCHMARK(BM_WriteAndFlushAndWait)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

// One key committed the way the store commits it, on this machine's disk, with the WAL synced at
// every commit (FULL: on the device when COMMIT returns) or not (NORMAL: only at checkpoints). The
// difference is what a durable flush costs, and why the store commits on a thread of its own.
void BM_SqliteCommit(benchmark::State& state) {
    const bool full = state.range(0) != 0;
    TempDir dir;
    sqlite3* db = nullptr;
    sqlite3_open((dir.path + "/raw.sqlite").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
    sqlite3_exec(db, full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", nullptr,
                 nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE kv (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* upsert = nullptr;
    sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO kv (key, type, value) VALUES (?1, 'int', ?2)",
                       -1, &upsert, nullptr);
    sqlite3_bind_text(upsert, 1, "no_of_hint", -1, SQLITE_STATIC);
    bench_support::Samples samples(2048);
    int value = 0;
    for (auto _ : state) {
        const auto start = bench_support::Clock::now();
        sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int(upsert, 2, ++value);
        sqlite3_step(upsert);
        sqlite3_reset(upsert);
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        const double s = bench_support::secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);
    }
    samples.report(state);
    state.SetLabel(full ? "synchronous=FULL" : "synchronous=NORMAL");
    sqlite3_finalize(upsert);
    sqlite3_close(db);
}
BENCHMARK(BM_SqliteCommit)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

void BM_OpenPlayerStore(benchmark::State& state) {
    TempDir dir;
    const std::string path = dir.path + "/store.sqlite";
    playerStore(path)->checkpoint();
    for (auto _ : state) benchmark::DoNotOptimize(eng::KeyValueStore::open(path));
}
BENCHMARK(BM_OpenPlayerStore);

}  // namespace

VELMORA_BENCH_MAIN();
