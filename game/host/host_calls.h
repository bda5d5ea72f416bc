// The calls from the game to its host activity. Each operation looks the host's static method up
// again (nothing cached) by class, name and descriptor, and skips the call silently when the host
// has no such method.
#pragma once

#include <string>

#include "game/host/host_methods.h"

class HostCalls {
public:
    // The host activity class, in the platform's slash-separated form.
    static constexpr const char* kHostClass = host_methods::kHostClass;

    static void hideBannerAd();
    static void Hide_RectAngleBannerAd();
    static void keybackNativeAdDialog();
    static void exitDialog();
    static void showRatingBarDialog();
    static void hint_rewarded();
    // The largest view scale taken from the host.
    static constexpr float kMaxViewScale = 4.0f;
    // Asks the host for its view scale and stores it into scale_view when the call was made and
    // answered with a finite number above 0 and at most kMaxViewScale; otherwise scale_view
    // keeps its value (and an unusable answer is warned about once).
    static void getScale_View();
    static void Toast_Show(const std::string& message);
    static void SET_GAME_SCREEN_NAME(const std::string& name);
    static void SET_GAME_ANALITICS_METHOD(const std::string& event);
    static void isDataConnection();
    static void moreGames();
    static void shareApp();
    static void game1_link();
    static void game2_link();
    static void game3_link();
    static void game4_link();
};
