// A year on one main menu: every day the clock moves on a day, the daily reward popup is opened
// and claimed (it leaves a second later) and the daily challenge calendar is opened and closed,
// all by taps, and the menu is never left. On day 1 and on later days the same probe runs: taps
// on an empty spot of the menu (each frame with a touch timed) and frames without input, each
// drawn as a window would. Goals: the node count flat, touch and frame cost within 1.2x of day 1.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/game_bench_support.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/scene/menu.h"
#include "game/daily/daily_challenge_popup.h"
#include "game/daily/daily_reward_popup.h"
#include "game/screens/main_screen.h"

namespace {

constexpr int kDays = 365;
constexpr int kProbeTaps = 40;
constexpr int kProbeFrames = 60;

struct Probe {
    int day = 0;
    std::size_t nodes = 0;
    double touchMs = 0;  // median frame with a touch in it
    double frameMs = 0;  // median frame without input, drawn
};

std::size_t nodeCount(eng::TestDriver& driver) {
    return driver.findAll([](eng::Node*) { return true; }).size();
}

eng::Vec2 centreOfFirst(eng::TestDriver& driver, const std::string& picture) {
    const std::vector<eng::Node*> found = driver.findByPicture(picture);
    for (eng::Node* n : found)
        if (n->isVisible()) return eng::TestDriver::windowCentre(n);
    return {-1, -1};
}

template <class T>
T* shownPopup(eng::TestDriver& driver) {
    for (T* p : driver.findByType<T>())
        if (p->isShown()) return p;
    return nullptr;
}

// One day: claim today's reward, then visit the calendar and close it.
bool playDay(eng::TestDriver& driver) {
    eng::advanceWallClock(24 * 3600.0);
    driver.tap(centreOfFirst(driver, "DailyReward_Button.webp"));
    driver.frames(2);
    auto* reward = shownPopup<DailyReward_Popup>(driver);
    if (!reward) return false;
    driver.tap(eng::TestDriver::windowCentre(reward->claimButton()));
    driver.frames(70);  // it leaves 1.0 s after the claim
    if (shownPopup<DailyReward_Popup>(driver)) return false;
    driver.tap(centreOfFirst(driver, "DailyChallenge_Button.webp"));
    driver.frames(2);
    auto* calendar = shownPopup<DailyChallenge_Popup>(driver);
    if (!calendar) return false;
    driver.tap(eng::TestDriver::windowCentre(calendar->closeButton()));
    driver.frames(2);
    return shownPopup<DailyChallenge_Popup>(driver) == nullptr;
}

Probe probe(eng::TestDriver& driver, int day) {
    Probe p;
    p.day = day;
    p.nodes = nodeCount(driver);
    // A spot of the menu's backdrop with no button on it.
    const eng::Vec2 empty{60, 600};
    bench_support::Samples touch, frame;
    for (int i = 0; i < kProbeTaps; ++i) {
        driver.touchDown(0, empty);
        auto start = bench_support::Clock::now();
        driver.frames(1);
        bench_support::drawFrame(driver);
        touch.add(bench_support::secondsSince(start));
        driver.touchUp(0, empty);
        start = bench_support::Clock::now();
        driver.frames(1);
        bench_support::drawFrame(driver);
        touch.add(bench_support::secondsSince(start));
    }
    for (int i = 0; i < kProbeFrames; ++i) {
        const auto start = bench_support::Clock::now();
        driver.frames(1);
        bench_support::drawFrame(driver);
        frame.add(bench_support::secondsSince(start));
    }
    p.touchMs = touch.percentile(50) * 1e3;
    p.frameMs = frame.percentile(50) * 1e3;
    return p;
}

void BM_YearOnOneMenu(benchmark::State& state) {
    eng::TestDriver& driver = bench_support::launchedGame();
    if (!dynamic_cast<Main_Screen*>(driver.layer())) {
        state.SkipWithError("not on the main menu");
        return;
    }
    // The menu may have opened today's reward on its own: claim it first.
    if (auto* reward = shownPopup<DailyReward_Popup>(driver)) {
        driver.tap(eng::TestDriver::windowCentre(reward->claimButton()));
        driver.frames(70);
    }
    std::vector<Probe> probes;
    double runSeconds = 0;
    for (auto _ : state) {
        probes.clear();
        const auto start = bench_support::Clock::now();
        for (int day = 1; day <= kDays; ++day) {
            if (!playDay(driver)) {
                state.SkipWithError(("day " + std::to_string(day) + " did not play").c_str());
                return;
            }
            if (day == 1 || day == 30 || day % 73 == 0 || day == kDays) {
                const auto probeStart = bench_support::Clock::now();
                probes.push_back(probe(driver, day));
                runSeconds -= bench_support::secondsSince(probeStart);
            }
        }
        runSeconds += bench_support::secondsSince(start);
        state.SetIterationTime(runSeconds);
    }
    std::printf("\n%6s %8s %10s %10s\n", "day", "nodes", "touch ms", "frame ms");
    for (const Probe& p : probes)
        std::printf("%6d %8zu %10.3f %10.3f\n", p.day, p.nodes, p.touchMs, p.frameMs);
    std::printf("365 days played in %.2f s (probes apart)\n", runSeconds);
    const Probe& first = probes.front();
    const Probe& last = probes.back();
    state.counters["nodes_day1"] = static_cast<double>(first.nodes);
    state.counters["nodes_day365"] = static_cast<double>(last.nodes);
    bench_support::reportGoal(
        "a year on one menu: nodes, day 365 over day 1",
        {"ratio", static_cast<double>(last.nodes) / static_cast<double>(first.nodes), 1.0, "x",
         std::to_string(first.nodes) + " -> " + std::to_string(last.nodes) + " nodes"});
    bench_support::reportGoal(
        "a year on one menu: touch frame, day 365 over day 1",
        {"ratio", last.touchMs / first.touchMs, 1.2, "x", "medians, drawn headless"});
    bench_support::reportGoal(
        "a year on one menu: frame, day 365 over day 1",
        {"ratio", last.frameMs / first.frameMs, 1.2, "x", "medians, drawn headless"});
}
BENCHMARK(BM_YearOnOneMenu)->UseManualTime()->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

VELMORA_BENCH_MAIN();
