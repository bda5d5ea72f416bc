// The play scene: building it up to its first drawn frame (every picture decoded from a cold
// cache, every node created), and one frame (step and draw) of it at rest and with a find
// celebration running, and the frame's steps alone. Counters: nodes in the scene, live particles,
// decoded picture MiB.
#include <benchmark/benchmark.h>

#include <functional>
#include <memory>
#include <vector>

#include "bench/game_bench_support.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/particle_system.h"
#include "engine/store/key_value_store.h"
#include "engine/testing/test_driver.h"
#include "game/app/app_delegate.h"
#include "game/app/shared_state.h"
#include "game/play/spot_diff.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

eng::TestDriver& driver() {
    static eng::TestDriver& d = []() -> eng::TestDriver& {
        eng::TestDriver& made = bench_support::launchedGame();
        made.store().setString("Velmora_Theme_NAME", "Market_");
        made.store().setInt("Wrong_Spot_Time", 5);
        made.store().flush();
        return made;
    }();
    return d;
}

void drawFrame() { bench_support::drawFrame(driver()); }

Spot_Diff* openPlayScene() {
    Level_no = 1;
    eng::Director::get().replaceScene(Spot_Diff::createScene());
    driver().frames(1);
    drawFrame();
    return dynamic_cast<Spot_Diff*>(driver().layer());
}

int countNodes(const eng::Node* n) {
    int count = 1;
    for (const eng::Node* c : n->children()) count += countNodes(c);
    return count;
}

void BM_BuildPlayScene(benchmark::State& state) {
    driver();
    Spot_Diff* scene = nullptr;
    for (auto _ : state) {
        state.PauseTiming();
        eng::Director::get().replaceScene(eng::Scene::create());
        driver().frames(1);
        eng::ImageCache::get().clear();
        state.ResumeTiming();
        scene = openPlayScene();
        benchmark::DoNotOptimize(scene);
    }
    state.counters["nodes"] = scene ? countNodes(scene) : 0;
    state.counters["decoded_MiB"] =
        static_cast<double>(eng::ImageCache::get().decodedBytes()) / kMiB;
}

// The frame's steps without drawing: input, timers (the counters' refresh), actions, particles.
void BM_PlayStep(benchmark::State& state) {
    driver();
    Spot_Diff* scene = openPlayScene();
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

// Arg 1: a celebration keeps running (a new one starts whenever the last has died out).
void BM_PlayFrame(benchmark::State& state) {
    driver();
    Spot_Diff* scene = openPlayScene();
    const bool celebrate = state.range(0) == 1;
    int particles = 0;
    for (auto _ : state) {
        if (celebrate && (!scene->lastParticle() || !scene->lastParticle()->isActive())) {
            state.PauseTiming();
            scene->partice(0.0f);
            state.ResumeTiming();
        }
        driver().frames(1);
        drawFrame();
        if (celebrate && scene->lastParticle()) particles = scene->lastParticle()->particleCount();
    }
    state.counters["particles"] = particles;
    state.SetLabel(celebrate ? "celebration running" : "at rest");
}

}  // namespace

BENCHMARK(BM_BuildPlayScene)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PlayStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_PlayFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(300);

BENCHMARK_MAIN();
