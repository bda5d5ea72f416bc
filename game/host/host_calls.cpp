#include "game/host/host_calls.h"

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "engine/base/log.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "game/state/shared_state.h"

namespace {

namespace hm = host_methods;

// Looked up again on every call: the host may come and go, and a missing method is skipped.
std::optional<eng::HostMethod> find(const hm::Method& method) {
    return eng::hostBridge().findStaticMethod(hm::kHostClass, method.name, method.descriptor);
}

void callVoid(const hm::Method& method) {
    if (auto m = find(method)) m->callVoid();
}

void callString(const hm::Method& method, const std::string& text) {
    if (auto m = find(method)) m->callVoid(text);
}

}  // namespace

void HostCalls::hideBannerAd() { callVoid(hm::hideBannerAd); }
void HostCalls::Hide_RectAngleBannerAd() { callVoid(hm::hideRectAngleBannerAd); }
void HostCalls::keybackNativeAdDialog() { callVoid(hm::keybackNativeAdDialog); }
void HostCalls::exitDialog() { callVoid(hm::exitDialog); }
void HostCalls::showRatingBarDialog() { callVoid(hm::showRatingBarDialog); }
void HostCalls::hint_rewarded() { callVoid(hm::callRewardedVideo); }

void HostCalls::getScale_View() {
    // A failed lookup, a refused call or a host that threw: no answer, the last scale stays. A
    // made-up 0 would flatten the theme screen.
    auto m = find(hm::getScaleLevel);
    if (!m) return;
    const std::optional<float> scale = m->callFloat();
    if (!scale) return;
    // The theme screen is stretched by it: 0 or less flattens or mirrors it, NaN or infinity
    // blanks it, and beyond 4 it runs off the screen. Such an answer is not used; the last good
    // scale stays, and what came is said once.
    if (std::isfinite(*scale) && *scale > 0.0f && *scale <= HostCalls::kMaxViewScale) {
        scale_view = *scale;
        return;
    }
    char shown[32];
    std::snprintf(shown, sizeof shown, "%g", static_cast<double>(*scale));
    eng::warnOnce(eng::LogCategory::Host, std::string("getScaleLevel ") + shown,
                  std::string("the host's view scale ") + shown +
                      " is not a number above 0 and at most 4; the last good scale stays");
}

void HostCalls::Toast_Show(const std::string& message) { callString(hm::toastShow, message); }
void HostCalls::SET_GAME_SCREEN_NAME(const std::string& name) {
    callString(hm::setGameScreenName, name);
}
void HostCalls::SET_GAME_ANALITICS_METHOD(const std::string& event) {
    callString(hm::setGameAnaliticsMethod, event);
}
void HostCalls::isDataConnection() { callVoid(hm::isDataConnection); }
void HostCalls::moreGames() { callVoid(hm::moreGames); }
void HostCalls::shareApp() { callVoid(hm::shareApp); }
void HostCalls::game1_link() { callVoid(hm::game1Clicked); }
void HostCalls::game2_link() { callVoid(hm::game2Clicked); }
void HostCalls::game3_link() { callVoid(hm::game3Clicked); }
void HostCalls::game4_link() { callVoid(hm::game4Clicked); }
