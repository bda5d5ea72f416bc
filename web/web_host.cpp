/*
 * Answers the game's host calls in the browser. A call arrives through the bridge at a lambda,
 * which in most cases tells the page's script and, for dialogs and toasts, then asks the overlay
 * to draw; a dialog's callback leads back into the game or to the quit handler. The overlay and
 * quit handler are looked up at the time of the call, so they may be set after registration, as
 * main does.
 */
#include "web/web_host.h"

#include <emscripten.h>

#include <string>

#include "engine/host/host_bridge.h"
#include "game/host/admob_helper.h"
#include "game/host/host_methods.h"
#include "game/host/native_callbacks.h"

namespace web {
namespace {

namespace hm = host_methods;

// Tells the page; it keeps a list of the calls (the browser tests read it) and opens links.
void tellPage(const char* method, const std::string& argument = {}) {
    // The script runs before this returns and UTF8ToString makes its own copy, so a temporary
    // argument is enough. A page without the hook ignores the call.
    EM_ASM(
        {
            if (Module.velmoraHostCall) Module.velmoraHostCall(UTF8ToString($0), UTF8ToString($1));
        },
        method, argument.c_str());
}

}  // namespace

// The registered lambdas hold this object's pointer, so they must leave the bridge before it goes.
// The bridge therefore has to outlive the host.
WebHost::~WebHost() {
    if (!bridge_) return;
    for (const hm::Method& m : hm::kAll)
        bridge_->unregisterMethod(AdmobHelper::kHostClass, m.name, m.descriptor);
}

void WebHost::registerWith(eng::HostBridge& bridge) {
    bridge_ = &bridge;
    const std::string cls = AdmobHelper::kHostClass;
    auto toPage = [&](const hm::Method& m) {
        // The name is captured by value because the lambda outlives the loop and the list that m
        // refers to.
        bridge.registerMethod(cls, m.name, m.descriptor,
                              eng::HostBridge::VoidFn([name = m.name] { tellPage(name); }));
    };
    // No banners and always online; the links are the page's to open.
    for (const hm::Method& m :
         {hm::hideBannerAd, hm::hideRectAngleBannerAd, hm::isDataConnection, hm::moreGames,
          hm::shareApp, hm::game1Clicked, hm::game2Clicked, hm::game3Clicked, hm::game4Clicked})
        toPage(m);
    for (const hm::Method& m : {hm::setGameScreenName, hm::setGameAnaliticsMethod}) {
        bridge.registerMethod(cls, m.name, m.descriptor,
                              eng::HostBridge::StringFn([name = m.name](const std::string& value) {
                                  tellPage(name, value);
                              }));
    }
    bridge.registerMethod(cls, hm::keybackNativeAdDialog.name, hm::keybackNativeAdDialog.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              // The page is told first, so the call is recorded even while no
                              // overlay is set.
                              tellPage(hm::keybackNativeAdDialog.name);
                              if (ui_) ui_->backKeyDialog();
                          }));
    bridge.registerMethod(cls, hm::exitDialog.name, hm::exitDialog.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              tellPage(hm::exitDialog.name);
                              if (ui_)
                                  ui_->exitDialog([this] {
                                      // Tested when the callback runs, not when the dialog opens.
                                      // With main's handler this only requests the quit; the next
                                      // frame sees the request and stops the loop.
                                      if (quit_) quit_();
                                  });
                          }));
    bridge.registerMethod(cls, hm::showRatingBarDialog.name, hm::showRatingBarDialog.descriptor,
                          eng::HostBridge::VoidFn([this] {
                              tellPage(hm::showRatingBarDialog.name);
                              if (ui_)
                                  ui_->ratingDialog([] {
                                      // Runs from the dialog's callback, so "rate" reaches the
                                      // page separately from the earlier call that opened the
                                      // dialog. The JNI entry point is called directly as an
                                      // ordinary function.
                                      tellPage("rate");
                                      Java_com_velmora_plumbrook_AppActivity_AppRated(nullptr,
                                                                                      nullptr);
                                  });
                          }));
    bridge.registerMethod(
        cls, hm::callRewardedVideo.name, hm::callRewardedVideo.descriptor,
        eng::HostBridge::VoidFn([this] {
            tellPage(hm::callRewardedVideo.name);
            // Without an overlay no callback is handed on, so this call leads to no callCppMethod.
            if (ui_)
                ui_->rewardedVideo(
                    [] { Java_com_velmora_plumbrook_AppActivity_callCppMethod(nullptr, nullptr); });
        }));
    // Answered from the constructor's value without telling the page; main passes 1.0.
    bridge.registerMethod(cls, hm::getScaleLevel.name, hm::getScaleLevel.descriptor,
                          eng::HostBridge::FloatFn([this] { return viewScale_; }));
    bridge.registerMethod(cls, hm::toastShow.name, hm::toastShow.descriptor,
                          eng::HostBridge::StringFn([this](const std::string& text) {
                              tellPage(hm::toastShow.name, text);
                              if (ui_) ui_->toast(text);
                          }));
}

}  // namespace web
