/*
 * Stands in for the phone host when the game runs without one. registerWith() puts closures on the
 * bridge; when the game calls, a closure reports the call to the platform, then asks the
 * presentation to show something or returns a value. The closures hold the StandinHost by pointer,
 * so it must outlive its registrations, and the destructor therefore removes them. The
 * presentation and the quit handler are looked up at call time, so they may be set after
 * registration.
 */
#include "standin/standin_host.h"

#include <memory>

#include "engine/core/director.h"
#include "engine/host/host_bridge.h"
#include "game/host/host_methods.h"
#include "standin/host_overlay.h"

namespace standin {
namespace {

namespace hm = host_methods;

}  // namespace

StandinHost::StandinHost(Platform platform) : platform_(std::move(platform)) {}

StandinHost::~StandinHost() { unregister(); }

void StandinHost::unregister() {
    // No bridge means nothing is registered, so a second call, such as the destructor's after an
    // explicit one, does nothing.
    if (!bridge_) return;
    for (const hm::Method& m : hm::kAll)
        bridge_->unregisterMethod(hm::kHostClass, m.name, m.descriptor);
    bridge_ = nullptr;
}

void StandinHost::registerWith(eng::HostBridge& bridge) {
    bridge_ = &bridge;
    const std::string cls = hm::kHostClass;
    auto heard = [this](const char* method, const std::string& argument = {}) {
        if (platform_.heard) platform_.heard(method, argument);
    };
    // A null `answer` makes a method that is only heard. The stored closure copies `heard`, the
    // name and `answer`, because the locals here are gone by the time the game calls.
    auto onVoid = [&](const hm::Method& m, std::function<void()> answer) {
        bridge.registerMethod(cls, m.name, m.descriptor,
                              eng::HostBridge::VoidFn([heard, name = m.name, answer] {
                                  heard(name);
                                  if (answer) answer();
                              }));
    };
    // Banners and the connection check have nothing to show away from a phone.
    onVoid(hm::hideBannerAd, nullptr);
    onVoid(hm::hideRectAngleBannerAd, nullptr);
    onVoid(hm::isDataConnection, nullptr);
    onVoid(hm::keybackNativeAdDialog, [this] {
        if (ui_) ui_->backKeyDialog();
    });
    onVoid(hm::exitDialog, [this] {
        if (ui_)
            ui_->exitDialog([this] {
                if (quit_) quit_();
            });
    });
    onVoid(hm::showRatingBarDialog, [this] {
        if (ui_)
            ui_->ratingDialog([this] {
                if (platform_.rated) platform_.rated();
            });
    });
    // The game's reward hangs on the video's completion: with no presentation set, videoWatched
    // does not run.
    onVoid(hm::callRewardedVideo, [this] {
        if (ui_)
            ui_->rewardedVideo([this] {
                if (platform_.videoWatched) platform_.videoWatched();
            });
    });
    bridge.registerMethod(cls, hm::getScaleLevel.name, hm::getScaleLevel.descriptor,
                          eng::HostBridge::FloatFn([this, heard] {
                              if (platform_.hearsScale) heard(hm::getScaleLevel.name);
                              return platform_.viewScale;
                          }));
    bridge.registerMethod(cls, hm::toastShow.name, hm::toastShow.descriptor,
                          eng::HostBridge::StringFn([this, heard](const std::string& text) {
                              heard(hm::toastShow.name, text);
                              if (ui_) ui_->toast(text);
                          }));
    // The list and its elements end with the loop, so the closure keeps the name rather than `m`.
    for (const hm::Method& m : {hm::setGameScreenName, hm::setGameAnaliticsMethod}) {
        bridge.registerMethod(
            cls, m.name, m.descriptor,
            eng::HostBridge::StringFn([this, heard, name = m.name](const std::string& value) {
                heard(name, value);
                if (platform_.analytics) platform_.analytics(name, value);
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
        // The call is heard even with toastsLinks off: game1Clicked then reaches platform_.heard
        // and shows nothing.
        onVoid(link.method, [this, link] {
            if (platform_.toastsLinks && ui_) ui_->toast(link.toast);
        });
    }
}

hostui::HostOverlay* attachOverlay(StandinHost& host, std::function<void()> quit) {
    auto owner = std::make_unique<hostui::HostOverlay>();
    // Taken before the move empties `owner`. The host only borrows this pointer, so it needs
    // setUi(nullptr) if the overlay goes before the host's last call.
    hostui::HostOverlay* overlay = owner.get();
    eng::Director::get().setNotificationNode(std::move(owner));
    host.setUi(overlay);
    host.setQuitHandler(std::move(quit));
    return overlay;
}

}  // namespace standin
