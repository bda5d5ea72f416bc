// The play frame in a real window: the same level, celebration and hint effect as the software
// play-frame benchmark, stepped and drawn through the window's accelerated SDL renderer (OpenGL;
// Mesa under Xvfb on a machine without a screen) and presented, vsync off, so the time is the
// frame's work and no waiting. Two figures: the whole frame, wall clock, and the main thread's
// own CPU time in it. Without a GPU, Mesa's llvmpipe fills the pixels on threads of its own (one
// at least, here, so that the two figures can be told apart): that fill is what a phone's GPU
// does beside the CPU, and the main thread's time is the frame's work on the CPU. Beside them,
// the floor: the frame's four big pictures (the level, the frame's two opaque bands, the two
// tray panels) drawn by bare SDL calls in the same window, which is what the driver's fill alone
// costs. Without a display it says so and measures nothing.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/game_bench_support.h"
#include "bench/play_effects.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/render/image.h"
#include "engine/store/key_value_store.h"
#include "game/app/shared_state.h"
#include "game/play/spot_diff.h"

namespace {

// The cores this process may run on.
int cores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::string coresText() { return std::to_string(cores()) + " core(s)"; }

struct Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* sdl = nullptr;
    std::unique_ptr<eng::SdlRenderer> renderer;
    std::string driverName;
    std::string problem;

    Window() {
        // llvmpipe fills on the calling thread when it sees one core; give it a thread of its own
        // so the main thread's time is the frame's CPU work alone. An explicit setting stands.
        const std::string fillThreads = std::to_string(std::max(1, cores()));
        setenv("LP_NUM_THREADS", fillThreads.c_str(), 0);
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
    bench_support::Samples samples, cpu;
    for (auto _ : state) {
        effects.keepGoing();
        const auto start = bench_support::Clock::now();
        const double cpuStart = bench_support::threadCpuSeconds();
        driver.frames(1);
        eng::FrameDriver::draw(*w.renderer);
        SDL_RenderPresent(w.sdl);
        const double s = bench_support::secondsSince(start);
        cpu.add(bench_support::threadCpuSeconds() - cpuStart);
        state.SetIterationTime(s);
        samples.add(s);
    }
    samples.report(state);
    state.counters["main_cpu_p50_ms"] = cpu.percentile(50) * 1e3;
    state.counters["main_cpu_p99_ms"] = cpu.percentile(99) * 1e3;
    state.SetLabel(w.driverName);
    bench_support::reportGoal(
        "play frame, real window (" + w.driverName + "), CPU work",
        {"p99", cpu.percentile(99) * 1e3, 6.0, "ms", "main thread; the driver fills beside it"});
    bench_support::reportGoal("play frame, real window (" + w.driverName + "), whole frame",
                              {"p99", samples.percentile(99) * 1e3, 6.0, "ms",
                               "wall clock, the driver's fill on the same " + coresText()});
}
// A picture from the pack as a static texture of the window's renderer.
SDL_Texture* packTexture(SDL_Renderer* sdl, const std::string& file) {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    if (!eng::decodeImageFile(std::string(VELMORA_ASSET_DIR) + "/" + file, w, h, rgba, nullptr))
        return nullptr;
    SDL_Texture* t =
        SDL_CreateTexture(sdl, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, w, h);
    if (t) SDL_UpdateTexture(t, nullptr, rgba.data(), w * 4);
    return t;
}

void BM_WindowFloor(benchmark::State& state) {
    Window w;
    if (!w.renderer) {
        state.SkipWithError(w.problem.c_str());
        return;
    }
    SDL_Texture* level = packTexture(w.sdl, "Market_Velmora_LEVEL_BG_1.webp");
    SDL_Texture* gap = packTexture(w.sdl, "Glimmet_VIEW_SCREEN__GAP_Bg.webp");
    SDL_Texture* panel = packTexture(w.sdl, "Velmora_panel.webp");
    if (!level || !gap || !panel) {
        state.SkipWithError("a picture of the pack did not load");
        return;
    }
    SDL_SetTextureBlendMode(level, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(gap, SDL_BLENDMODE_NONE);
    SDL_SetTextureBlendMode(panel, SDL_BLENDMODE_BLEND);
    int ow = 0, oh = 0;
    SDL_GetRendererOutputSize(w.sdl, &ow, &oh);
    // Design points (768 x 1366, y down here) to window pixels.
    const float k = static_cast<float>(ow) / 768.0f;
    const auto at = [k](float x, float y, float wd, float ht) {
        return SDL_FRect{x * k, y * k, wd * k, ht * k};
    };
    const SDL_Rect gapTop{0, 317, 768, 273}, gapBottom{0, 1410, 768, 273};
    const SDL_FRect levelAt = at(0, 273, 768, 820), gapTopAt = at(0, 0, 768, 273),
                    gapBottomAt = at(0, 1093, 768, 273), topAt = at(0, 110, 768, 260),
                    bottomAt = at(0, 996, 768, 260);
    const auto frame = [&] {
        SDL_SetRenderDrawColor(w.sdl, 0, 0, 0, 255);
        SDL_RenderClear(w.sdl);
        SDL_RenderCopyF(w.sdl, level, nullptr, &levelAt);
        SDL_RenderCopyF(w.sdl, gap, &gapTop, &gapTopAt);
        SDL_RenderCopyF(w.sdl, gap, &gapBottom, &gapBottomAt);
        SDL_RenderCopyF(w.sdl, panel, nullptr, &topAt);
        SDL_RenderCopyExF(w.sdl, panel, nullptr, &bottomAt, 0, nullptr, SDL_FLIP_VERTICAL);
        SDL_RenderPresent(w.sdl);
    };
    for (int i = 0; i < 120; ++i) frame();
    bench_support::Samples samples;
    for (auto _ : state) {
        const auto start = bench_support::Clock::now();
        frame();
        const double s = bench_support::secondsSince(start);
        state.SetIterationTime(s);
        samples.add(s);
    }
    samples.report(state);
    SDL_DestroyTexture(level);
    SDL_DestroyTexture(gap);
    SDL_DestroyTexture(panel);
    bench_support::reportGoal("window floor: 4 big pictures by bare SDL (" + w.driverName + ")",
                              {"p99", samples.percentile(99) * 1e3, 6.0, "ms",
                               "the driver's fill alone, " + coresText()});
}
BENCHMARK(BM_WindowFloor)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

BENCHMARK(BM_WindowPlayFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

VELMORA_BENCH_MAIN();
