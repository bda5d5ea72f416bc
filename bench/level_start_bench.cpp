// The stalls a player waits through between screens, each timed per iteration on the main
// thread and reported as percentiles (p50, p95, p99, worst), then each beside its goal:
// - the next level's start (scene built, first frame drawn) with the shared pictures warm, after
//   what the Next button does first (the level's pictures asked for, half a second's wait),
//   beside a bare libwebp decode of that level's eleven files (picture and ten objects) from
//   memory, and the ratio of the two medians;
// - a level start from cold caches;
// - a theme tab switch (level buttons rebuilt, first frame drawn);
// - a store flush of one changed key (the automatic WAL checkpoint used to land in one of them);
// - resident memory over every level of every theme, opened and drawn headless.
// For the cold start and the tab switch the main thread's own CPU time is given too: the rest
// is waiting for the decoding workers, which on one pinned core share it.
// Run pinned to one core (taskset -c N) for figures that compare across builds; unpinned, the
// picture decodes may also run on other cores.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <webp/decode.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/game_bench_support.h"
#include "engine/assets/asset_paths.h"
#include "engine/backend/sdl/sdl_renderer.h"
#include "engine/core/director.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/store/key_value_store.h"
#include "engine/testing/test_driver.h"
#include "game/play/spot_diff.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"
#include "game/state/theme_catalogue.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// CPU time of the calling (main) thread: what it spends itself, without waiting for workers.
double threadCpuMs() { return bench_support::threadCpuSeconds() * 1e3; }

struct Percentiles {
    double p50 = 0, p95 = 0, p99 = 0, worst = 0;
};

Percentiles percentiles(std::vector<double> ms) {
    if (ms.empty()) return {};
    std::sort(ms.begin(), ms.end());
    const auto at = [&](double q) {
        return ms[std::min(ms.size() - 1, static_cast<std::size_t>(q * (ms.size() - 1) + 0.5))];
    };
    return {at(0.50), at(0.95), at(0.99), ms.back()};
}

// Wall-clock percentiles as counters, and back for the goal lines.
Percentiles reportPercentiles(benchmark::State& state, std::vector<double> ms) {
    const Percentiles p = percentiles(std::move(ms));
    state.counters["p50_ms"] = p.p50;
    state.counters["p95_ms"] = p.p95;
    state.counters["p99_ms"] = p.p99;
    state.counters["worst_ms"] = p.worst;
    return p;
}

Percentiles mainThreadPercentiles(benchmark::State& state, std::vector<double> ms) {
    const Percentiles p = percentiles(std::move(ms));
    state.counters["main_cpu_p50_ms"] = p.p50;
    state.counters["main_cpu_p95_ms"] = p.p95;
    return p;
}

eng::TestDriver& driver() {
    static eng::TestDriver& d = []() -> eng::TestDriver& {
        eng::TestDriver& made = bench_support::launchedGame();
        made.store().setString(themes::kCurrentThemeKey, "Market_");
        made.store().setInt("Wrong_Spot_Time", 5);
        made.store().flush();
        return made;
    }();
    return d;
}

void drawFrame() { bench_support::drawFrame(driver()); }

void openLevel(int level) {
    Level_no = level;
    eng::Director::get().replaceScene(Spot_Diff::createScene());
    driver().frames(1);
    drawFrame();
}

Percentiles nextLevel, bareDecode, coldStart, coldStartCpu, tabSwitch, tabSwitchCpu, storeFlush;

// Levels 2..30 of one theme in turn, each after the level before it was played and drawn: the
// screen's shared pictures are decoded, the level's own eleven are not.
void BM_NextLevelStart(benchmark::State& state) {
    driver();
    std::vector<double> ms, redraw;
    int level = 1;
    for (auto _ : state) {
        state.PauseTiming();
        if (level == 30) {
            eng::ImageCache::get().clear();
            level = 1;
        }
        openLevel(level);
        ++level;
        // What the Next button does: the next level's pictures are asked for, then the half
        // second it waits before the new scene passes (in frames and on the wall clock).
        const Clock::time_point tapped = Clock::now();
        Spot_Diff::prefetchLevelPictures("Market_", level);
        driver().frames(30);
        std::this_thread::sleep_until(tapped + std::chrono::milliseconds(500));
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        openLevel(level);
        ms.push_back(msSince(start));
        // The same frame drawn again: what drawing alone costs, every picture's texture made.
        state.PauseTiming();
        const Clock::time_point again = Clock::now();
        drawFrame();
        redraw.push_back(msSince(again));
        state.ResumeTiming();
    }
    state.counters["redraw_p50_ms"] = percentiles(redraw).p50;
    nextLevel = reportPercentiles(state, ms);
}
BENCHMARK(BM_NextLevelStart)->Unit(benchmark::kMillisecond)->Iterations(58);

// The same eleven files each of those levels reads, decoded by libwebp from memory.
void BM_BareDecodeOfLevel(benchmark::State& state) {
    driver();
    std::vector<std::vector<std::vector<std::uint8_t>>> files;
    for (int level = 2; level <= 30; ++level) {
        std::vector<std::vector<std::uint8_t>> eleven;
        std::vector<std::string> names{themes::levelPicture("Market_", level)};
        for (int k = 1; k <= 10; ++k) names.push_back(themes::objectPicture("Market_", level, k));
        for (const std::string& name : names) {
            std::vector<unsigned char> bytes;
            // The file the level start really reads: on a dense screen, the dense copy.
            const std::shared_ptr<eng::Image> image = eng::ImageCache::get().load(name);
            eng::readAssetFile(image ? image->sourceFile() : name, bytes);
            eleven.emplace_back(bytes.begin(), bytes.end());
        }
        files.push_back(std::move(eleven));
    }
    std::vector<double> ms;
    std::size_t next = 0;
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        const auto& eleven = files[next++ % files.size()];
        const Clock::time_point start = Clock::now();
        for (const auto& f : eleven) {
            int w = 0, h = 0;
            if (!WebPGetInfo(f.data(), f.size(), &w, &h)) continue;
            out.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4);
            WebPDecodeRGBAInto(f.data(), f.size(), out.data(), out.size(), w * 4);
        }
        ms.push_back(msSince(start));
    }
    bareDecode = reportPercentiles(state, ms);
}
BENCHMARK(BM_BareDecodeOfLevel)->Unit(benchmark::kMillisecond)->Iterations(58);

void BM_ColdLevelStart(benchmark::State& state) {
    driver();
    std::vector<double> ms, cpu;
    const std::size_t decodesBefore = eng::ImageCache::get().decodeCount();
    int level = 0;
    for (auto _ : state) {
        state.PauseTiming();
        eng::Director::get().replaceScene(eng::Scene::create());
        driver().frames(1);
        eng::ImageCache::get().clear();
        level = level % 30 + 1;
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuMs();
        openLevel(level);
        ms.push_back(msSince(start));
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    state.counters["decodes_each"] =
        static_cast<double>(eng::ImageCache::get().decodeCount() - decodesBefore) /
        static_cast<double>(state.iterations());
    coldStartCpu = mainThreadPercentiles(state, cpu);
    coldStart = reportPercentiles(state, ms);
}
BENCHMARK(BM_ColdLevelStart)->Unit(benchmark::kMillisecond)->Iterations(40);

// Tabs 1..16 in turn on an open theme screen; each tab's pictures were decoded once already
// only when the cache still holds them (it is cleared every full round).
void BM_ThemeTabSwitch(benchmark::State& state) {
    driver();
    eng::Director::get().replaceScene(Theme_Screen::createScene());
    driver().frames(1);
    drawFrame();
    auto* screen = dynamic_cast<Theme_Screen*>(driver().layer());
    std::vector<double> ms, cpu;
    const std::size_t decodesBefore = eng::ImageCache::get().decodeCount();
    int theme = 1;
    for (auto _ : state) {
        state.PauseTiming();
        eng::ImageCache::get().clear();
        theme = theme % 16 + 1;
        state.ResumeTiming();
        const Clock::time_point start = Clock::now();
        const double cpuStart = threadCpuMs();
        screen->loadThemeItems(theme);
        driver().frames(1);
        drawFrame();
        ms.push_back(msSince(start));
        cpu.push_back(threadCpuMs() - cpuStart);
    }
    state.counters["decodes_each"] =
        static_cast<double>(eng::ImageCache::get().decodeCount() - decodesBefore) /
        static_cast<double>(state.iterations());
    tabSwitchCpu = mainThreadPercentiles(state, cpu);
    tabSwitch = reportPercentiles(state, ms);
}
BENCHMARK(BM_ThemeTabSwitch)->Unit(benchmark::kMillisecond)->Iterations(48);

double residentMiB() {
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

// Every level of every theme opened and drawn once headless, under the desktop's 64 MiB picture
// budget: resident memory must stop growing at the picture and texture bounds.
void BM_HeadlessMemoryOverEveryLevel(benchmark::State& state) {
    driver();
    eng::ImageCache::get().setBudget(64u << 20);
    double first = 0, peak = 0, last = 0;
    for (auto _ : state) {
        for (int theme = 1; theme <= themes::kThemeCount; ++theme) {
            driver().store().setString(themes::kCurrentThemeKey,
                                       std::string(themes::prefix(theme)));
            for (int level = 1; level <= 30; ++level) {
                openLevel(level);
                last = residentMiB();
                if (first == 0) first = last;
                peak = std::max(peak, last);
            }
            if (theme == 4) state.counters["rss_after_120_levels_MiB"] = last;
        }
    }
    driver().store().setString(themes::kCurrentThemeKey, "Market_");
    driver().store().flush();
    eng::ImageCache::get().setBudget(256u << 20);
    const auto* sdl = dynamic_cast<const eng::SdlRenderer*>(driver().backend().renderer());
    state.counters["rss_first_MiB"] = first;
    state.counters["rss_peak_MiB"] = peak;
    state.counters["rss_last_MiB"] = last;
    state.counters["textures_MiB"] =
        sdl ? static_cast<double>(sdl->textureBytes()) / (1024.0 * 1024.0) : 0.0;
    state.counters["pictures_MiB"] =
        static_cast<double>(eng::ImageCache::get().decodedBytes()) / (1024.0 * 1024.0);
}
BENCHMARK(BM_HeadlessMemoryOverEveryLevel)->Unit(benchmark::kSecond)->Iterations(1);

// One changed key flushed, many times over, on a store shaped like a long-time player's.
void BM_StoreFlush(benchmark::State& state) {
    char pattern[] = "/tmp/velmora-bench-XXXXXX";
    const std::string dir = ::mkdtemp(pattern) ? pattern : "/tmp";
    std::vector<double> ms;
    {
        auto store = eng::KeyValueStore::open(dir + "/store.sqlite");
        for (int theme = 0; theme < 16; ++theme)
            for (int level = 1; level <= 30; ++level)
                store->setInt(
                    "Theme" + std::to_string(theme) + "_level_open[" + std::to_string(level) + "]",
                    2);
        store->flush();
        int value = 0;
        for (auto _ : state) {
            store->setInt("no_of_hint", ++value);
            const Clock::time_point start = Clock::now();
            store->flush();
            ms.push_back(msSince(start));
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    storeFlush = reportPercentiles(state, ms);
}
BENCHMARK(BM_StoreFlush)->Unit(benchmark::kMicrosecond)->Iterations(20000);

}  // namespace

int main(int argc, char** argv) {
    // Each figure beside its goal, from this run, in the goal table every benchmark prints.
    return bench_support::runAll(argc, argv, [] {
        using bench_support::reportGoal;
        if (nextLevel.p50 > 0 && bareDecode.p50 > 0) {
            char note[96];
            std::snprintf(note, sizeof note, "%.2f ms vs %.2f ms, medians", nextLevel.p50,
                          bareDecode.p50);
            reportGoal("next level start / bare decode of its 11 files",
                       {"median", nextLevel.p50 / bareDecode.p50, 1.25, "x", note});
        }
        const auto add = [](const char* what, const char* figureText, double figure, double goal) {
            if (figure > 0) reportGoal(what, {figureText, figure, goal, "ms", ""});
        };
        add("level start, cold caches", "p95", coldStart.p95, 40.0);
        add("level start, cold caches, main thread's own CPU", "p95", coldStartCpu.p95, 40.0);
        add("theme tab switch", "median", tabSwitch.p50, 30.0);
        add("theme tab switch, main thread's own CPU", "median", tabSwitchCpu.p50, 30.0);
        if (storeFlush.p99 > 0) {
            char note[64];
            std::snprintf(note, sizeof note, "worst of the run %.2f ms", storeFlush.worst);
            reportGoal("store write + flush", {"p99", storeFlush.p99, 0.25, "ms", note});
        }
    });
}
