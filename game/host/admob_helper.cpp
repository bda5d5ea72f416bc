/*
 * Forwards the game's requests to static methods of the host activity. Each operation hands the
 * host's method name to callVoid or callString, which pair it with a descriptor, look it up
 * through the host bridge and make the call. Only getScale_View brings an answer back, and it
 * leaves that in scale_view instead of returning it. Callers get no sign that a call was skipped.
 */
#include "game/host/admob_helper.h"

#include <optional>

#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "game/app/shared_state.h"

namespace {

// JVM descriptors hold the argument types in the parentheses and the result type after them: V is
// void, F is float. They must match the host method's signature exactly, or the lookup finds
// nothing.
constexpr const char* kVoid = "()V";
constexpr const char* kString = "(Ljava/lang/String;)V";
constexpr const char* kFloat = "()F";

// Looked up again on every call: the host may come and go, and a missing method is skipped.
std::optional<eng::HostMethod> find(const char* method, const char* descriptor) {
    return eng::hostBridge().findStaticMethod(AdmobHelper::kHostClass, method, descriptor);
}

void callVoid(const char* method) {
    if (auto m = find(method, kVoid)) m->callVoid();
}

void callString(const char* method, const std::string& text) {
    if (auto m = find(method, kString)) m->callVoid(text);
}

}  // namespace

void AdmobHelper::hideBannerAd() { callVoid("hideBannerAd"); }
// The string is the host's name for the method. It need not match the C++ name, as here, in
// hint_rewarded and in the game links, so renaming the C++ side must leave it alone.
void AdmobHelper::Hide_RectAngleBannerAd() { callVoid("hide_RectAngle_BannerAd"); }
void AdmobHelper::keybackNativeAdDialog() { callVoid("keybackNativeAdDialog"); }
// The host spells it so.
void AdmobHelper::exitDialog() { callVoid("extiDialog"); }
void AdmobHelper::showRatingBarDialog() { callVoid("showRatingBarDialog"); }
void AdmobHelper::hint_rewarded() { callVoid("callRewardedVideo"); }

void AdmobHelper::getScale_View() {
    // After a failed lookup the last reported scale stays.
    if (auto m = find("getScaleLevel", kFloat)) scale_view = m->callFloat();
}

void AdmobHelper::Toast_Show(const std::string& message) { callString("Toast_Show", message); }
void AdmobHelper::SET_GAME_SCREEN_NAME(const std::string& name) {
    callString("SET_GAME_SCREEN_NAME", name);
}
void AdmobHelper::SET_GAME_ANALITICS_METHOD(const std::string& event) {
    callString("SET_GAME_ANALITICS_METHOD", event);
}
void AdmobHelper::isDataConnection() { callVoid("isDataConnection"); }
void AdmobHelper::moreGames() { callVoid("moreGames"); }
void AdmobHelper::shareApp() { callVoid("shareApp"); }
void AdmobHelper::game1_link() { callVoid("Game_1_clicked"); }
void AdmobHelper::game2_link() { callVoid("Game_2_clicked"); }
void AdmobHelper::game3_link() { callVoid("Game_3_clicked"); }
void AdmobHelper::game4_link() { callVoid("Game_4_clicked"); }
