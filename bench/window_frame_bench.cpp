// The play frame in a real window: the same level, celebration and hint effect as the software
// play-frame benchmark, stepped and drawn through the window's accelerated SDL renderer (OpenGL;
// Mesa under Xvfb on a machine without a screen) and presented, vsync off, so the time is the
// frame's work and no waiting. Without a display it says so and measures nothing.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>

#include "bench/game_bench_support.h"
#include "bench/play_effects.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/store/key_value_store.h"
#include "game/app/shared_state.h"
#include "game/play/spot_diff.h"

namespace {

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<eng::SdlRenderer> renderer;
    std::string driverName;
    std::string problem;

    Window() {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            problem = std::string("no display: ") + SDL_GetError();
            return;
        }
        SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "1");
        SDL_SetHint(SDL_HINT_RENDER_BATCHING, "1");
        // The desktop program's default window: portrait 9:16.
        window = SDL_CreateWindow("velmora bench", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED,
                                  540, 960, SDL_WINDOW_OPENGL);
        if (!window) {
            problem = std::string("no window: ") + SDL_GetError();
            return;
        }
        sdl = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        SDL_RendererInfo info;
        if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || (info.flags & SDL_RENDERER_SOFTWARE)) {
            problem = std::string("no accelerated renderer: ") + SDL_GetError();
            return;
        }
        driverName = info.name;
        renderer = std::make_unique<eng::SdlRenderer>(sdl);
    }
    ~Window() {
        renderer.reset();
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
    }
};

void BM_WindowPlayFrame(benchmark::State& state) {
    eng::TestDriver& driver = bench_support::launchedGame();
    Window w;
    if (!w.renderer) {
        std::printf("window_frame_bench: %s; not measured\n", w.problem.c_str());
        state.SkipWithError(w.problem.c_str());
        return;
    }
    driver.store().setString("Velmora_Theme_NAME", "Market_");
    driver.store().setInt("no_of_hint", 5000);
    driver.store().flush();
    Level_no = 1;
    eng::Director& director = eng::Director::get();
    director.replaceScene(Spot_Diff::createScene());
    driver.frames(1);
    auto* scene = dynamic_cast<Spot_Diff*>(driver.layer());
    bench_support::PlayEffects effects{driver, scene};
    if (!scene || !effects.start()) {
        state.SkipWithError("no play scene, or the tap found nothing");
        return;
    }
    for (int i = 0; i < 120; ++i) {
        effects.keepGoing();
        driver.frames(1);
        eng::FrameDriver::draw(*w.renderer);
        SDL_RenderPresent(w.sdl);
    }
    bench_support::Samples samples;
    for (auto _ : state) {
        effects.keepGoing();
        const auto start = bench_support::Clock::now();
        driver.frames(1);
        eng::FrameDriver::draw(*w.renderer);
        SDL_RenderPresent(w.sdl);
        const double s = bench_support::secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);
    }
    samples.report(state);
    state.SetLabel(w.driverName);
    bench_support::reportGoal("play frame, real window (" + w.driverName + "), work",
                              {"p99", samples.percentile(99) * 1e3, 6.0, "ms", ""});
}
BENCHMARK(BM_WindowPlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

VELMORA_BENCH_MAIN();
