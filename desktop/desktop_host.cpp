#include "desktop/desktop_host.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/base/log.h"
#include "engine/base/wall_clock.h"
#include "engine/host/host_bridge.h"
#include "game/host/admob_helper.h"
#include "game/host/host_methods.h"
#include "game/host/native_callbacks.h"

namespace desktop {
namespace {

namespace hm = host_methods;

// The moments written in four-digit years: 1970-01-01T00:00:00Z to 9999-12-31T23:59:59Z.
constexpr double kEarliestShown = 0.0;
constexpr double kLatestShown = 253402300799.0;

// "2027-01-15T08:00:00Z" for the wall clock the game reads (fixed by --now in scripts). A clock
// outside the years 1970 to 9999 (advance-clock 1e300), or not a number, is written as the
// nearest end of that range, and said once.
std::string isoTimeNow() {
    const double now = eng::wallClockNow();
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

const std::vector<DesktopHost::MethodSpec>& DesktopHost::methods() {
    static const std::vector<MethodSpec> all(host_methods::kAll.begin(), host_methods::kAll.end());
    return all;
}

DesktopHost::DesktopHost(std::string dataDir, float viewScale)
    : analyticsPath_((std::filesystem::path(dataDir) / "analytics.log").string()),
      viewScale_(viewScale) {}

DesktopHost::~DesktopHost() {
    if (bridge_) {
        for (const MethodSpec& m : methods())
            bridge_->unregisterMethod(AdmobHelper::kHostClass, m.name, m.descriptor);
    }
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
    return std::exchange(calls_, {});
}

void DesktopHost::appendAnalytics(const char* method, const std::string& value) {
    std::lock_guard<std::mutex> lock(analyticsMutex_);
    std::ofstream out(analyticsPath_, std::ios::app | std::ios::binary);
    if (out) out << isoTimeNow() << '\t' << method << '\t' << value << '\n';
    if (!out)
        eng::warnOnce(eng::LogCategory::Host, "analytics", "cannot append to " + analyticsPath_);
}

void DesktopHost::toastOrNothing(const std::string& text) {
    if (ui_) ui_->toast(text);
}

void DesktopHost::registerWith(eng::HostBridge& bridge) {
    bridge_ = &bridge;
    const std::string cls = AdmobHelper::kHostClass;
    auto recordOnly = [this, &bridge, &cls](const hm::Method& m) {
        const char* name = m.name;
        bridge.registerMethod(cls, name, m.descriptor,
                              eng::HostBridge::VoidFn([this, name] { record(name); }));
    };
    // Banners and the connection check have nothing to show on a desktop.
    recordOnly(hm::hideBannerAd);
    recordOnly(hm::hideRectAngleBannerAd);
    recordOnly(hm::isDataConnection);

    bridge.registerMethod(cls, hm::keybackNativeAdDialog.name, hm::keybackNativeAdDialog.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              record("keybackNativeAdDialog");
                              if (ui_) ui_->backKeyDialog();
                          }));
    bridge.registerMethod(cls, hm::exitDialog.name, hm::exitDialog.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              record("extiDialog");
                              if (ui_)
                                  ui_->exitDialog([this] {
                                      if (quit_) quit_();
                                  });
                          }));
    bridge.registerMethod(cls, hm::showRatingBarDialog.name, hm::showRatingBarDialog.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              record("showRatingBarDialog");
                              if (ui_) ui_->ratingDialog([this] { reportRated(false); });
                          }));
    bridge.registerMethod(cls, hm::callRewardedVideo.name, hm::callRewardedVideo.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              record("callRewardedVideo");
                              if (ui_) ui_->rewardedVideo([this] { reportVideoCompleted(false); });
                          }));
    bridge.registerMethod(cls, hm::getScaleLevel.name, hm::getScaleLevel.descriptor,
                          eng::HostBridge::FloatFn([this] {
                              record("getScaleLevel");
                              return viewScale_;
                          }));
    bridge.registerMethod(cls, hm::toastShow.name, hm::toastShow.descriptor,
                          eng::HostBridge::StringFn([this](const std::string& text) {
                              record("Toast_Show", text);
                              toastOrNothing(text);
                          }));
    for (const hm::Method& m : {hm::setGameScreenName, hm::setGameAnaliticsMethod}) {
        const char* name = m.name;
        bridge.registerMethod(cls, name, m.descriptor,
                              eng::HostBridge::StringFn([this, name](const std::string& value) {
                                  record(name, value);
                                  appendAnalytics(name, value);
                              }));
    }
    struct Link {
        hm::Method method;
        const char* toast;
    };
    static const Link links[] = {
        {hm::moreGames, "A phone would open the store page with more games"},
        {hm::shareApp, "A phone would open its share sheet to recommend the game"},
        {hm::game1Clicked, "A phone would open promoted game 1 in the store"},
        {hm::game2Clicked, "A phone would open promoted game 2 in the store"},
        {hm::game3Clicked, "A phone would open promoted game 3 in the store"},
        {hm::game4Clicked, "A phone would open promoted game 4 in the store"},
    };
    for (const Link& link : links) {
        bridge.registerMethod(cls, link.method.name, link.method.descriptor,
                              eng::HostBridge::VoidFn([this, link] {
                                  record(link.method.name);
                                  toastOrNothing(link.toast);
                              }));
    }
}

void DesktopHost::onHostThread(void (*fn)(void*, void*), bool wait) {
    if (hostThread_.joinable()) hostThread_.join();
    hostThread_ = std::thread([fn] { fn(nullptr, nullptr); });
    if (wait) hostThread_.join();
}

void DesktopHost::reportVideoCompleted(bool wait) {
    onHostThread(&Java_com_velmora_plumbrook_AppActivity_callCppMethod, wait);
}

void DesktopHost::reportRated(bool wait) {
    onHostThread(&Java_com_velmora_plumbrook_AppActivity_AppRated, wait);
}

}  // namespace desktop
