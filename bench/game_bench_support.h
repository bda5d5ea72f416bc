// Shared set-up of the benchmarks: one launched game for the whole run (past the main menu's
// input lock, and shut down at the end so its data directory goes), a way to draw its current
// frame as a window would (no read-back), per-iteration times for percentiles, and the goal
// lines each program prints at the end: its figure beside the goal the game sets itself.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/testing/test_driver.h"
#include "game/app/app_delegate.h"
#include "game/screens/main_screen.h"

namespace bench_support {

inline eng::TestDriver*& gameSlot() {
    static eng::TestDriver* driver = nullptr;
    return driver;
}

// Launched on first use and kept for the run: the driver resets the engine when it goes, which
// must not happen mid-run. The menu locks input while its title spins; a benchmark that starts
// inside the lock would measure frames that never look at a touch.
inline eng::TestDriver& launchedGame() {
    eng::TestDriver*& d = gameSlot();
    if (!d) {
        d = new eng::TestDriver();
        d->launch([] { return std::make_unique<AppDelegate>(); });
        int frames = 0;
        auto settled = [&] {
            return dynamic_cast<Main_Screen*>(d->layer()) != nullptr &&
                   eng::Director::get().eventDispatcher().isEnabled() &&
                   !eng::Director::get().isInTransition();
        };
        // Through the loading screen, the fade and the title spin (about 4.5 s).
        while (frames < 60 * 3 || !settled()) {
            d->frames(1);
            if (++frames > 60 * 20) {
                std::fprintf(stderr, "bench: the main menu never took input\n");
                std::exit(1);
            }
        }
    }
    return *d;
}

inline void shutDownGame() {
    delete gameSlot();
    gameSlot() = nullptr;
}

// Draws the current frame into the headless target; nothing is copied out.
inline void drawFrame(eng::TestDriver& driver) { driver.backend().drawFrame(); }

using Clock = std::chrono::steady_clock;
inline double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU time of the calling thread, in seconds: what it spends itself, not what its workers (or a
// driver's threads) spend beside it.
inline double threadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Per-iteration times of one benchmark; reserved up front so recording allocates nothing.
class Samples {
public:
    explicit Samples(std::size_t expected = 4096) { seconds_.reserve(expected); }
    void add(double seconds) { seconds_.push_back(seconds); }
    std::size_t size() const { return seconds_.size(); }
    // Nearest-rank percentile, p in [0, 100].
    double percentile(double p) const {
        if (seconds_.empty()) return 0.0;
        std::vector<double> sorted = seconds_;
        std::sort(sorted.begin(), sorted.end());
        const auto rank =
            static_cast<std::size_t>(std::clamp(p / 100.0 * static_cast<double>(sorted.size()), 1.0,
                                                static_cast<double>(sorted.size())));
        return sorted[rank - 1];
    }
    double max() const {
        return seconds_.empty() ? 0.0 : *std::max_element(seconds_.begin(), seconds_.end());
    }
    // p50, p95, p99 and max as counters, in milliseconds.
    void report(benchmark::State& state) const {
        state.counters["p50_ms"] = percentile(50) * 1e3;
        state.counters["p95_ms"] = percentile(95) * 1e3;
        state.counters["p99_ms"] = percentile(99) * 1e3;
        state.counters["max_ms"] = max() * 1e3;
    }

private:
    std::vector<double> seconds_;
};

// One goal line: `figure` against `goal` (both in `unit`), met when figure <= goal.
struct Goal {
    std::string figureText;  // what the figure is, e.g. "p99"
    double figure = 0, goal = 0;
    std::string unit;
    std::string note;  // how it was measured, or what it is compared with
};

inline std::map<std::string, Goal>& goals() {
    static std::map<std::string, Goal> all;
    return all;
}

// Recorded under `what`; a benchmark run again (repetitions) replaces its line.
inline void reportGoal(const std::string& what, Goal goal) { goals()[what] = std::move(goal); }

inline void printGoals() {
    if (goals().empty()) return;
    std::printf("\n%-58s %12s %12s %7s\n", "goal", "figure", "goal", "ratio");
    for (const auto& [what, g] : goals()) {
        // A goal of zero (no allocations) has no ratio: it is met or not.
        const bool met = g.goal > 0 ? g.figure <= g.goal : g.figure == 0;
        char ratio[32] = "     -";
        if (g.goal > 0) std::snprintf(ratio, sizeof ratio, "%6.2f", g.figure / g.goal);
        std::printf("%-58s %9.3f %-2s <= %6.3f %-2s %s  %s%s%s\n",
                    (what + " " + g.figureText).c_str(), g.figure, g.unit.c_str(), g.goal,
                    g.unit.c_str(), ratio, met ? "met" : "NOT MET", g.note.empty() ? "" : "  ",
                    g.note.c_str());
    }
    std::printf("\n");  // ends the table for scripts/bench's summary
}

// `afterRun` reports the goals a program works out from several benchmarks together.
inline int runAll(int argc, char** argv, const std::function<void()>& afterRun = {}) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (afterRun) afterRun();
    printGoals();
    std::fflush(stdout);
    shutDownGame();
    return 0;
}

}  // namespace bench_support

#define VELMORA_BENCH_MAIN() \
    int main(int argc, char** argv) { return bench_support::runAll(argc, argv); }
