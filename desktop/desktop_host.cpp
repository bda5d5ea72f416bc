#include "desktop/desktop_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/base/log.h"
#include "engine/base/wall_clock.h"
#include "game/host/host_callbacks.h"

namespace desktop {
namespace {

// The moments written in four-digit years: 1970-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr double kEarliestShown = 0.0;
constexpr double kLatestShown = 253402300799.0;

// "2027-01-15T08:00:00Z" for the wall clock the game reads (fixed by --now in scripts). A clock
// outside the years 1970 to 9999 (advance-clock 1e300), or not a number, is written as the
// nearest end of that range, and said once.
std::string isoTimeNow() {
    const double now = eng::wallClockNow();
    // NaN is tested first because clamp's comparisons are false for it and would hand it back.
    // 1e300 becomes 253402300799, printed as 9999-12-31T23:59:59Z.
    double shown = std::isnan(now) ? 0.0 : std::clamp(now, kEarliestShown, kLatestShown);
    if (shown != now) {
        char was[32];
        std::snprintf(was, sizeof was, "%g", now);
        eng::warnOnce(eng::LogCategory::Host, "analytics clock",
                      std::string("the wall clock (") + was +
                          " s since 1970) is outside the years 1970 to 9999: analytics times "
                          "are written as the nearest end of that range");
    }
    const std::time_t t = static_cast<std::time_t>(std::floor(shown));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

}  // namespace

DesktopHost::DesktopHost(std::string dataDir, float viewScale)
    : analyticsPath_((std::filesystem::path(dataDir) / "analytics.log").string()),
      standin_(standin::Platform{
          .heard = [this](const char* method,
                          const std::string& argument) { record(method, argument); },
          .hearsScale = true,
          .analytics = [this](const char* method,
                              const std::string& value) { appendAnalytics(method, value); },
          .toastsLinks = true,
          .videoWatched = [this] { reportVideoCompleted(false); },
          .rated = [this] { reportRated(false); },
          .viewScale = viewScale,
      }) {}

DesktopHost::~DesktopHost() {
    standin_.unregister();
    // Destroying a std::thread that is still joinable ends the program, so the last report is
    // waited for here.
    if (hostThread_.joinable()) hostThread_.join();
}

void DesktopHost::record(const char* method, const std::string& argument) {
    std::lock_guard<std::mutex> lock(callsMutex_);
    if (recording_) calls_.push_back({method, argument});
}

void DesktopHost::setRecording(bool on) {
    std::lock_guard<std::mutex> lock(callsMutex_);
    recording_ = on;
    if (!on) calls_.clear();
}

std::vector<DesktopHost::Call> DesktopHost::takeCalls() {
    std::lock_guard<std::mutex> lock(callsMutex_);
    // Emptied under the same lock as the read, so a call recorded meanwhile lands in this batch or
    // the next.
    return std::exchange(calls_, {});
}

void DesktopHost::appendAnalytics(const char* method, const std::string& value) {
    std::lock_guard<std::mutex> lock(analyticsMutex_);
    // Declared after the lock, the stream closes and writes out its line before the mutex is
    // released, so lines from two threads cannot mix.
    std::ofstream out(analyticsPath_, std::ios::app | std::ios::binary);
    if (out) out << isoTimeNow() << '\t' << method << '\t' << value << '\n';
    if (!out)
        eng::warnOnce(eng::LogCategory::Host, "analytics", "cannot append to " + analyticsPath_);
}

void DesktopHost::onHostThread(void (*fn)(), bool wait) {
    // Keeps reports in order, and the assignment below needs it: assigning to a joinable
    // std::thread calls std::terminate.
    if (hostThread_.joinable()) hostThread_.join();
    hostThread_ = std::thread(fn);
    if (wait) hostThread_.join();
}

void DesktopHost::reportVideoCompleted(bool wait) {
    onHostThread(&host_callbacks::rewardedVideoWatched, wait);
}

void DesktopHost::reportRated(bool wait) { onHostThread(&host_callbacks::appRated, wait); }

}  // namespace desktop
