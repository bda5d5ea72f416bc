// The play scene on the software renderer: a frame (step and draw) at rest and with a find
// celebration and a hint effect running where a player sees them, with p50/p95/p99 and the heap
// allocations a steady frame makes (the C++ side, and SDL's own apart); and the frame's steps
// alone.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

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
#include "game/play/spot_diff.h"
#include "game/state/shared_state.h"

namespace {

using bench_support::Clock;
using bench_support::secondsSince;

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

// The frame's steps without drawing: input, timers (the counters' refresh), actions, particles.
void BM_PlayStep(benchmark::State& state) {
    driver();
    Spot_Diff* scene = openPlayScene(1);
    const bool celebrate = state.range(0) == 1;
    for (auto _ : state) {
        if (celebrate && (!scene->lastParticle() || !scene->lastParticle()->isActive())) {
            state.PauseTiming();
            scene->celebrate(0.0f);
            state.ResumeTiming();
        }
        driver().frames(1);
    }
    state.SetLabel(celebrate ? "celebration running" : "at rest");
}

// Arg 1: a celebration and a hint effect keep running; 4: four celebrations at once and the
// hint effect.
void BM_PlayFrame(benchmark::State& state) {
    driver();
    Spot_Diff* scene = openPlayScene(1);
    const bool effects = state.range(0) >= 1;
    const int celebrations = static_cast<int>(state.range(0));
    bench_support::PlayEffects running{driver(), scene, celebrations};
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
    // A frame right after an effect restarts makes its first particles and its texture, and a
    // hint used redraws the hint count's text: those are counted apart from the steady frames.
    bench_alloc::Counts steady, restarts;
    long frames = 0, steadyFrames = 0, particles = 0;
    for (auto _ : state) {
        const bool restarted = effects && running.keepGoing();
        bench_alloc::Window window;
        window.start();
        const auto start = Clock::now();
        driver().frames(1);
        drawFrame();
        const double s = secondsSince(start);
        const bench_alloc::Counts c = window.stop();
        bench_alloc::Counts& into = restarted ? restarts : steady;
        into.cpp += c.cpp;
        into.sdl += c.sdl;
        into.sdlBytes += c.sdlBytes;
        steadyFrames += restarted ? 0 : 1;
        ++frames;
        state.SetIterationTime(s);
        samples.add(s);
        particles += running.particles();
    }
    samples.report(state);
    const auto perFrame = [](long n, long of) {
        return of > 0 ? static_cast<double>(n) / static_cast<double>(of) : 0.0;
    };
    state.counters["particles"] = perFrame(particles, frames);
    state.counters["steady_frames"] = static_cast<double>(steadyFrames);
    state.counters["cpp_allocs_steady"] = perFrame(steady.cpp, steadyFrames);
    state.counters["sdl_allocs_steady"] = perFrame(steady.sdl, steadyFrames);
    state.counters["sdl_KiB_steady"] =
        steadyFrames > 0 ? static_cast<double>(steady.sdlBytes) / 1024.0 / steadyFrames : 0.0;
    state.counters["cpp_allocs_restart"] = perFrame(restarts.cpp, frames - steadyFrames);
    state.SetLabel(!effects            ? "at rest"
                   : celebrations == 1 ? "celebration and hint running"
                                       : "four celebrations and hint running");
    if (celebrations == 4) {
        bench_support::reportGoal(
            "play frame, software, 4 celebrations + hint",
            {"p99", samples.percentile(99) * 1e3, 8.0, "ms",
             std::to_string(particles / std::max(1L, frames)) + " live particles a frame"});
    }
    if (celebrations == 1) {
        bench_support::reportGoal("play frame, software, celebration + hint",
                                  {"p99", samples.percentile(99) * 1e3, 8.0, "ms", ""});
        char note[160];
        std::snprintf(
            note, sizeof note,
            "%ld steady frames; SDL's own %.1f (%.0f KiB) a frame; %.1f a frame after a restart",
            steadyFrames, perFrame(steady.sdl, steadyFrames),
            steadyFrames > 0 ? static_cast<double>(steady.sdlBytes) / 1024.0 / steadyFrames : 0.0,
            perFrame(restarts.cpp, frames - steadyFrames));
        bench_support::reportGoal("play frame, engine+game heap allocations a steady frame",
                                  {"mean", perFrame(steady.cpp, steadyFrames), 0.0, "", note});
    }
}

}  // namespace

BENCHMARK(BM_PlayStep)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Iterations(600);
BENCHMARK(BM_PlayFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1000);

VELMORA_BENCH_MAIN();
