// The play scene on the software renderer: a frame (step and draw) at rest and with a find
// celebration and a hint effect running where a player sees them, with p50/p95/p99 and the heap
// allocations a steady frame makes (the C++ side, and SDL's own apart); the frame's steps alone;
// starting a level from cold caches; and starting the next level against decoding that level's
// own pictures with libwebp alone, in the same run.
#include <benchmark/benchmark.h>
#include <webp/decode.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bench/counting_allocator.h"
#include "bench/game_bench_support.h"
#include "bench/play_effects.h"
#include "engine/assets/asset_paths.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "engine/testing/test_driver.h"
#include "game/app/shared_state.h"
#include "game/play/spot_diff.h"

namespace {

using bench_support::Clock;
using bench_support::secondsSince;

constexpr double kMiB = 1024.0 * 1024.0;

eng::TestDriver& driver() {
    static eng::TestDriver& d = []() -> eng::TestDriver& {
        eng::TestDriver& made = bench_support::launchedGame();
        made.store().setString("Velmora_Theme_NAME", "Market_");
        made.store().setInt("Wrong_Spot_Time", 5);
        made.store().setInt("no_of_hint", 5000);
        made.store().flush();
        return made;
    }();
    return d;
}

void drawFrame() { bench_support::drawFrame(driver()); }

Spot_Diff* openPlayScene(int level) {
    Level_no = level;
    eng::Director::get().replaceScene(Spot_Diff::createScene());
    driver().frames(1);
    drawFrame();
    return dynamic_cast<Spot_Diff*>(driver().layer());
}

void leaveForEmptyScene() {
    eng::Director::get().replaceScene(eng::Scene::create());
    driver().frames(1);
}

int countNodes(const eng::Node* n) {
    int count = 1;
    for (const eng::Node* c : n->children()) count += countNodes(c);
    return count;
}

std::set<std::string> pictureFiles() {
    std::set<std::string> files;
    for (eng::Sprite* s : driver().findByType<eng::Sprite>())
        if (!s->file().empty()) files.insert(s->file());
    return files;
}

// A level started from nothing: every picture decoded, every node made.
void BM_LevelStartCold(benchmark::State& state) {
    driver();
    Spot_Diff* scene = nullptr;
    bench_support::Samples samples;
    for (auto _ : state) {
        leaveForEmptyScene();
        eng::ImageCache::get().clear();
        const auto start = Clock::now();
        scene = openPlayScene(1);
        const double s = secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);
        benchmark::DoNotOptimize(scene);
    }
    samples.report(state);
    state.counters["nodes"] = scene ? countNodes(scene) : 0;
    state.counters["decoded_MiB"] =
        static_cast<double>(eng::ImageCache::get().decodedBytes()) / kMiB;
    bench_support::reportGoal("level start, cold caches",
                              {"p95", samples.percentile(95) * 1e3, 40.0, "ms", ""});
}

// The next level from a level in play: the screen's own pictures are warm, the level's are not.
// Beside it, in the same run, the bare cost of that level's pictures: each file read and decoded
// by libwebp, nothing else.
void BM_LevelStartNext(benchmark::State& state) {
    driver();
    bench_support::Samples samples, bare;
    int level = 1;
    std::size_t newPictures = 0;
    std::vector<unsigned char> bytes;
    for (auto _ : state) {
        leaveForEmptyScene();
        eng::ImageCache::get().clear();
        const int from = level, to = level % 29 + 1;
        level = to;
        openPlayScene(from);
        const std::set<std::string> before = pictureFiles();
        const auto start = Clock::now();
        openPlayScene(to);
        const double s = secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);

        // Outside the measured time: the same pictures through libwebp alone.
        std::vector<std::string> fresh;
        for (const std::string& f : pictureFiles())
            if (!before.count(f)) fresh.push_back(f);
        newPictures = fresh.size();
        const auto bareStart = Clock::now();
        for (const std::string& f : fresh) {
            eng::readAssetFile(f, bytes);
            int w = 0, h = 0;
            std::uint8_t* px = WebPDecodeRGBA(bytes.data(), bytes.size(), &w, &h);
            benchmark::DoNotOptimize(px);
            WebPFree(px);
        }
        bare.add(secondsSince(bareStart));
    }
    samples.report(state);
    state.counters["bare_webp_p50_ms"] = bare.percentile(50) * 1e3;
    state.counters["level_pictures"] = static_cast<double>(newPictures);
    const double ratio = samples.percentile(50) / bare.percentile(50);
    char note[160];
    std::snprintf(note, sizeof note, "median %.2f ms against %.2f ms for %zu files read + decoded",
                  samples.percentile(50) * 1e3, bare.percentile(50) * 1e3, newPictures);
    bench_support::reportGoal("level start, next level / bare libwebp decode",
                              {"median ratio", ratio, 1.25, "x", note});
}

// The frame's steps without drawing: input, timers (the counters' refresh), actions, particles.
void BM_PlayStep(benchmark::State& state) {
    driver();
    Spot_Diff* scene = openPlayScene(1);
    const bool celebrate = state.range(0) == 1;
    for (auto _ : state) {
        if (celebrate && (!scene->lastParticle() || !scene->lastParticle()->isActive())) {
            state.PauseTiming();
            scene->partice(0.0f);
            state.ResumeTiming();
        }
        driver().frames(1);
    }
    state.SetLabel(celebrate ? "celebration running" : "at rest");
}

// Arg 1: a celebration and a hint effect keep running.
void BM_PlayFrame(benchmark::State& state) {
    driver();
    Spot_Diff* scene = openPlayScene(1);
    const bool effects = state.range(0) == 1;
    bench_support::PlayEffects running{driver(), scene};
    if (effects && !running.start()) {
        state.SkipWithError("the tap on object 5 found nothing");
        return;
    }
    // Past the first frames of the effects, so every buffer has reached its steady size.
    for (int i = 0; i < 120; ++i) {
        if (effects) running.keepGoing();
        driver().frames(1);
        drawFrame();
    }
    bench_support::Samples samples;
    bench_alloc::Counts allocs;
    long frames = 0, particles = 0;
    for (auto _ : state) {
        if (effects) running.keepGoing();  // restarting an effect is not a steady frame
        bench_alloc::Window window;
        window.start();
        const auto start = Clock::now();
        driver().frames(1);
        drawFrame();
        const double s = secondsSince(start);
        const bench_alloc::Counts c = window.stop();
        allocs.cpp += c.cpp;
        allocs.sdl += c.sdl;
        ++frames;
        state.SetIterationTime(s);
        samples.add(s);
        particles += running.particles();
    }
    samples.report(state);
    state.counters["particles"] = static_cast<double>(particles) / static_cast<double>(frames);
    state.counters["cpp_allocs_per_frame"] =
        static_cast<double>(allocs.cpp) / static_cast<double>(frames);
    state.counters["sdl_allocs_per_frame"] =
        static_cast<double>(allocs.sdl) / static_cast<double>(frames);
    state.SetLabel(effects ? "celebration and hint running" : "at rest");
    if (effects) {
        bench_support::reportGoal("play frame, software, celebration + hint",
                                  {"p99", samples.percentile(99) * 1e3, 8.0, "ms", ""});
        char note[120];
        std::snprintf(note, sizeof note, "SDL's own: %.1f a frame",
                      static_cast<double>(allocs.sdl) / static_cast<double>(frames));
        bench_support::reportGoal(
            "play frame, C++ heap allocations a frame",
            {"mean", static_cast<double>(allocs.cpp) / static_cast<double>(frames), 0.0, "", note});
    }
}

}  // namespace

BENCHMARK(BM_LevelStartCold)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(40);
BENCHMARK(BM_LevelStartNext)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(29);
BENCHMARK(BM_PlayStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_PlayFrame)
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1000);

VELMORA_BENCH_MAIN();
