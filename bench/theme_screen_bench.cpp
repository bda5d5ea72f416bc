// The theme selection screen: opening it and switching a tab, each up to the first drawn frame
// (which decodes the level pictures it draws), the game's way (pictures decoded at their shown
// size 0.42, only those near the list's window drawn) against the plain way (all thirty drawn
// and decoded at full size). Counters: decoded picture bytes after the step and
// the peak during it (MiB). Both ways run in the same program, on the same asset pack.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/game_bench_support.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/store/key_value_store.h"
#include "engine/testing/test_driver.h"
#include "game/app/app_delegate.h"
#include "game/screens/theme_screen.h"

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

eng::TestDriver& driver() { return bench_support::launchedGame(); }

void drawFrame() { bench_support::drawFrame(driver()); }

Theme_Screen* openThemeScreen() {
    eng::Director::get().replaceScene(Theme_Screen::createScene());
    driver().frames(1);
    drawFrame();
    return dynamic_cast<Theme_Screen*>(driver().layer());
}

void report(benchmark::State& state) {
    state.counters["decoded_MiB"] =
        static_cast<double>(eng::ImageCache::get().decodedBytes()) / kMiB;
    state.counters["peak_MiB"] =
        static_cast<double>(eng::ImageCache::get().peakDecodedBytes()) / kMiB;
}

// Arg 1: shown size; 0: full size.
void BM_OpenThemeScreen(benchmark::State& state) {
    driver();
    Theme_Screen::setFullSizeLevelPictures(state.range(0) == 0);
    for (auto _ : state) {
        state.PauseTiming();
        // A screen from before, and every cached picture, gone: each opening starts cold.
        eng::Director::get().replaceScene(eng::Scene::create());
        driver().frames(1);
        eng::ImageCache::get().clear();
        state.ResumeTiming();
        benchmark::DoNotOptimize(openThemeScreen());
    }
    report(state);
    state.SetLabel(state.range(0) ? "shown size, near only" : "full size, all");
}

void BM_SwitchTab(benchmark::State& state) {
    driver();
    Theme_Screen::setFullSizeLevelPictures(state.range(0) == 0);
    Theme_Screen* screen = openThemeScreen();
    int theme = 1;
    for (auto _ : state) {
        state.PauseTiming();
        eng::ImageCache::get().clear();
        theme = theme % 16 + 1;
        state.ResumeTiming();
        screen->loadThemeItems(theme);
        driver().frames(1);
        drawFrame();
    }
    report(state);
    state.SetLabel(state.range(0) ? "shown size, near only" : "full size, all");
}

// A frame of the open screen once everything is decoded: what is left of the steps above when
// no picture has to be decoded.
void BM_DrawWarm(benchmark::State& state) {
    driver();
    Theme_Screen::setFullSizeLevelPictures(state.range(0) == 0);
    eng::Director::get().replaceScene(eng::Scene::create());
    driver().frames(1);
    eng::ImageCache::get().clear();
    openThemeScreen();
    for (auto _ : state) {
        driver().frames(1);
        drawFrame();
    }
    report(state);
    state.SetLabel(state.range(0) ? "shown size, near only" : "full size, all");
}

}  // namespace

BENCHMARK(BM_OpenThemeScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_SwitchTab)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(32);
BENCHMARK(BM_DrawWarm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);

VELMORA_BENCH_MAIN();
