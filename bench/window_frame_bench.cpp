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
//
// Then each screen against what it shows: the visible frame drawn once (one opaque copy of a
// window-sized picture, by bare SDL calls, presented) beside the play frame with celebration and
// hint, the main menu with the daily reward popup, and the theme screen, each as the ratio of
// the medians in this one run. With each, what the frame sends the driver to fill, in screens
// (every triangle as sent, the clear included), and its draw calls.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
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
#include "game/daily/daily_reward_popup.h"
#include "game/play/spot_diff.h"
#include "game/screens/main_screen.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"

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

SDL_Texture* packTexture(SDL_Renderer* sdl, const std::string& file);

// Medians of the screens measured in this run (ms), for the ratios at the end.
std::map<std::string, double>& medians() {
    static std::map<std::string, double> all;
    return all;
}

// What a screen's frame sends, from the last frame measured.
void reportSent(benchmark::State& state, const eng::SdlRenderer& r, const std::string& screen) {
    state.counters["screens_sent"] = r.screensSentThisFrame();
    state.counters["screens_blended"] = r.screensBlendedThisFrame();
    state.counters["draw_calls"] = r.drawCallsThisFrame();
    // The goal is the play frame's; the other screens show theirs in their counters.
    if (screen.rfind("play", 0) != 0) return;
    bench_support::reportGoal(
        screen + ": quads sent per frame",
        {"screens", r.screensSentThisFrame(), 1.3, "",
         std::to_string(r.drawCallsThisFrame()) + " draw calls, " +
             std::to_string(r.screensBlendedThisFrame()).substr(0, 4) + " screens blended"});
}

// The visible frame drawn once: one opaque copy of a window-sized picture, presented.
struct VisibleOnce {
    SDL_Renderer* sdl = nullptr;
    SDL_Texture* picture = nullptr;
    explicit VisibleOnce(SDL_Renderer* r)
        : sdl(r), picture(packTexture(r, "LevelScreen_BG_I-Pad-Size.webp")) {
        if (picture) SDL_SetTextureBlendMode(picture, SDL_BLENDMODE_NONE);
    }
    ~VisibleOnce() {
        if (picture) SDL_DestroyTexture(picture);
    }
    void frame() const {
        SDL_RenderSetClipRect(sdl, nullptr);
        SDL_RenderSetViewport(sdl, nullptr);
        SDL_RenderCopy(sdl, picture, nullptr, nullptr);
        SDL_RenderPresent(sdl);
    }
};

// Steps and draws the game's current screen into the window, `state` times; `each` runs
// before every frame (effects kept going). After each a visible-once frame is drawn and timed
// too, so that the ratio of the two compares frames of the same moments on a shared machine.
// Records the median ratio under `screen`; returns the screen's wall-clock samples.
bench_support::Samples windowFrames(benchmark::State& state, eng::TestDriver& driver, Window& w,
                                    const std::string& screen, const std::function<void()>& each,
                                    bench_support::Samples* cpu = nullptr) {
    const VisibleOnce once(w.sdl);
    for (int i = 0; i < 120; ++i) {
        each();
        driver.frames(1);
        eng::FrameDriver::draw(*w.renderer);
        SDL_RenderPresent(w.sdl);
        once.frame();
    }
    bench_support::Samples samples, reference;
    const std::uint64_t inPart = w.renderer->framesDrawnInPart();
    for (auto _ : state) {
        each();
        auto start = bench_support::Clock::now();
        const double cpuStart = bench_support::threadCpuSeconds();
        driver.frames(1);
        eng::FrameDriver::draw(*w.renderer);
        SDL_RenderPresent(w.sdl);
        const double s = bench_support::secondsSince(start);
        if (cpu) cpu->add(bench_support::threadCpuSeconds() - cpuStart);
        state.SetIterationTime(s);
        samples.add(s);
        start = bench_support::Clock::now();
        if (once.picture) once.frame();
        reference.add(bench_support::secondsSince(start));
    }
    samples.report(state);
    state.counters["visible_once_p50_ms"] = reference.percentile(50) * 1e3;
    // The share of frames that drew only what changed, over a copy of the frame before.
    state.counters["drawn_in_part"] =
        static_cast<double>(w.renderer->framesDrawnInPart() - inPart) /
        static_cast<double>(std::max<benchmark::IterationCount>(1, state.iterations()));
    medians()[screen] = samples.percentile(50) * 1e3;
    medians()[screen + " (visible once)"] = reference.percentile(50) * 1e3;
    reportSent(state, *w.renderer, screen);
    return samples;
}

void BM_WindowMainMenuPopup(benchmark::State& state) {
    eng::TestDriver& driver = bench_support::launchedGame();
    Window w;
    if (!w.renderer) {
        state.SkipWithError(w.problem.c_str());
        return;
    }
    eng::Director::get().replaceScene(Main_Screen::createScene());
    driver.frames(60 * 5);  // through the menu's entrance
    auto* menu = dynamic_cast<Main_Screen*>(driver.layer());
    if (!menu) {
        state.SkipWithError("no main menu");
        return;
    }
    if (driver.findByType<DailyReward_Popup>().empty()) menu->DailyReward_clicked(nullptr);
    driver.frames(2);
    if (driver.findByType<DailyReward_Popup>().empty()) {
        state.SkipWithError("no daily reward popup");
        return;
    }
    windowFrames(state, driver, w, "main menu with popup", [] {});
}

void BM_WindowThemeScreen(benchmark::State& state) {
    eng::TestDriver& driver = bench_support::launchedGame();
    Window w;
    if (!w.renderer) {
        state.SkipWithError(w.problem.c_str());
        return;
    }
    driver.store().setString("Velmora_Theme_NAME", "Market_");
    eng::Director::get().replaceScene(Theme_Screen::createScene());
    driver.frames(60);
    if (!dynamic_cast<Theme_Screen*>(driver.layer())) {
        state.SkipWithError("no theme screen");
        return;
    }
    windowFrames(state, driver, w, "theme screen", [] {});
}

void ratios() {
    const auto& m = medians();
    const std::pair<const char*, double> goals[] = {
        {"play frame, celebration and hint", 1.25},
        {"main menu with popup", 1.5},
        {"theme screen", 1.5},
    };
    for (const auto& [screen, goal] : goals) {
        const auto it = m.find(screen);
        const auto once = m.find(std::string(screen) + " (visible once)");
        if (it == m.end() || once == m.end() || once->second <= 0) continue;
        char note[96];
        std::snprintf(note, sizeof note, "medians %.2f / %.2f ms, frames taken in turn", it->second,
                      once->second);
        bench_support::reportGoal(std::string(screen) + " over the visible frame once",
                                  {"ratio", it->second / once->second, goal, "x", note});
    }
}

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
    bench_support::Samples cpu;
    const bench_support::Samples samples = windowFrames(
        state, driver, w, "play frame, celebration and hint", [&] { effects.keepGoing(); }, &cpu);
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
BENCHMARK(BM_WindowMainMenuPopup)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);
BENCHMARK(BM_WindowThemeScreen)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1000);

}  // namespace

int main(int argc, char** argv) { return bench_support::runAll(argc, argv, ratios); }
