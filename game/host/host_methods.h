// The host activity's static methods that the game calls: one table for the game's calls, the
// desktop host's registrations and the tests' recording host.
#pragma once

#include <array>
#include <string_view>

namespace host_methods {

// The host activity class, in the platform's slash-separated form.
inline constexpr const char* kHostClass = "com/velmora/plumbrook/AppActivity";

inline constexpr const char* kVoid = "()V";
inline constexpr const char* kString = "(Ljava/lang/String;)V";
inline constexpr const char* kFloat = "()F";

struct Method {
    const char* name;
    const char* descriptor;
};

inline constexpr Method hideBannerAd{"hideBannerAd", kVoid};
inline constexpr Method hideRectAngleBannerAd{"hide_RectAngle_BannerAd", kVoid};
inline constexpr Method keybackNativeAdDialog{"keybackNativeAdDialog", kVoid};
// The host spells it so.
inline constexpr Method exitDialog{"extiDialog", kVoid};
inline constexpr Method showRatingBarDialog{"showRatingBarDialog", kVoid};
inline constexpr Method callRewardedVideo{"callRewardedVideo", kVoid};
inline constexpr Method getScaleLevel{"getScaleLevel", kFloat};
inline constexpr Method toastShow{"Toast_Show", kString};
inline constexpr Method setGameScreenName{"SET_GAME_SCREEN_NAME", kString};
inline constexpr Method setGameAnaliticsMethod{"SET_GAME_ANALITICS_METHOD", kString};
inline constexpr Method isDataConnection{"isDataConnection", kVoid};
inline constexpr Method moreGames{"moreGames", kVoid};
inline constexpr Method shareApp{"shareApp", kVoid};
inline constexpr Method game1Clicked{"Game_1_clicked", kVoid};
inline constexpr Method game2Clicked{"Game_2_clicked", kVoid};
inline constexpr Method game3Clicked{"Game_3_clicked", kVoid};
inline constexpr Method game4Clicked{"Game_4_clicked", kVoid};

inline constexpr std::array<Method, 17> kAll = {
    hideBannerAd,
    hideRectAngleBannerAd,
    keybackNativeAdDialog,
    exitDialog,
    showRatingBarDialog,
    callRewardedVideo,
    getScaleLevel,
    toastShow,
    setGameScreenName,
    setGameAnaliticsMethod,
    isDataConnection,
    moreGames,
    shareApp,
    game1Clicked,
    game2Clicked,
    game3Clicked,
    game4Clicked,
};

}  // namespace host_methods
