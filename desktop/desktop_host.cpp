#include "desktop/desktop_host.h"

#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>

#include "engine/base/log.h"
#include "engine/base/wall_clock.h"
#include "engine/host/host_bridge.h"
#include "game/host/admob_helper.h"
#include "game/host/native_callbacks.h"

namespace desktop {
namespace {

constexpr const char* kVoid = "()V";
constexpr const char* kString = "(Ljava/lang/String;)V";
constexpr const char* kFloat = "()F";

// "2027-01-15T08:00:00Z" for the wall clock the game reads (fixed by --now in scripts).
std::string isoTimeNow() {
    const std::time_t t = static_cast<std::time_t>(std::floor(eng::wallClockNow()));
    std::tm utc{};
    gmtime_r(&t, &utc);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return buf;
}

}  // namespace

const std::vector<DesktopHost::MethodSpec>& DesktopHost::methods() {
    static const std::vector<MethodSpec> all = {
        {"hideBannerAd", kVoid},
        {"hide_RectAngle_BannerAd", kVoid},
        {"keybackNativeAdDialog", kVoid},
        {"extiDialog", kVoid},
        {"showRatingBarDialog", kVoid},
        {"callRewardedVideo", kVoid},
        {"getScaleLevel", kFloat},
        {"Toast_Show", kString},
        {"SET_GAME_SCREEN_NAME", kString},
        {"SET_GAME_ANALITICS_METHOD", kString},
        {"isDataConnection", kVoid},
        {"moreGames", kVoid},
        {"shareApp", kVoid},
        {"Game_1_clicked", kVoid},
        {"Game_2_clicked", kVoid},
        {"Game_3_clicked", kVoid},
        {"Game_4_clicked", kVoid},
    };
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
    auto recordOnly = [this, &bridge, &cls](const char* name) {
        bridge.registerMethod(cls, name, kVoid,
                              eng::HostBridge::VoidFn([this, name] { record(name); }));
    };
    // Banners and the connection check have nothing to show on a desktop.
    recordOnly("hideBannerAd");
    recordOnly("hide_RectAngle_BannerAd");
    recordOnly("isDataConnection");

    bridge.registerMethod(cls, "keybackNativeAdDialog", kVoid, eng::HostBridge::VoidFn([this] {
                              record("keybackNativeAdDialog");
                              if (ui_) ui_->backKeyDialog();
                          }));
    bridge.registerMethod(cls, "extiDialog", kVoid, eng::HostBridge::VoidFn([this] {
                              record("extiDialog");
                              if (ui_)
                                  ui_->exitDialog([this] {
                                      if (quit_) quit_();
                                  });
                          }));
    bridge.registerMethod(cls, "showRatingBarDialog", kVoid, eng::HostBridge::VoidFn([this] {
                              record("showRatingBarDialog");
                              if (ui_) ui_->ratingDialog([this] { reportRated(false); });
                          }));
    bridge.registerMethod(cls, "callRewardedVideo", kVoid, eng::HostBridge::VoidFn([this] {
                              record("callRewardedVideo");
                              if (ui_) ui_->rewardedVideo([this] { reportVideoCompleted(false); });
                          }));
    bridge.registerMethod(cls, "getScaleLevel", kFloat, eng::HostBridge::FloatFn([this] {
                              record("getScaleLevel");
                              return viewScale_;
                          }));
    bridge.registerMethod(cls, "Toast_Show", kString,
                          eng::HostBridge::StringFn([this](const std::string& text) {
                              record("Toast_Show", text);
                              toastOrNothing(text);
                          }));
    for (const char* name : {"SET_GAME_SCREEN_NAME", "SET_GAME_ANALITICS_METHOD"}) {
        bridge.registerMethod(cls, name, kString,
                              eng::HostBridge::StringFn([this, name](const std::string& value) {
                                  record(name, value);
                                  appendAnalytics(name, value);
                              }));
    }
    struct Link {
        const char* name;
        const char* toast;
    };
    static const Link links[] = {
        {"moreGames", "A phone would open the store page with more games"},
        {"shareApp", "A phone would open its share sheet to recommend the game"},
        {"Game_1_clicked", "A phone would open promoted game 1 in the store"},
        {"Game_2_clicked", "A phone would open promoted game 2 in the store"},
        {"Game_3_clicked", "A phone would open promoted game 3 in the store"},
        {"Game_4_clicked", "A phone would open promoted game 4 in the store"},
    };
    for (const Link& link : links) {
        bridge.registerMethod(cls, link.name, kVoid, eng::HostBridge::VoidFn([this, link] {
                                  record(link.name);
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
