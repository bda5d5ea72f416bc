// Every key the game keeps in the store, byte for byte as saved games on players' phones hold
// them: a renamed key would lose a player's progress, so the odd spellings stay.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace keys {

// Hints left and lives left (counts).
inline constexpr const char* kHints = "no_of_hint";
inline constexpr const char* kLives = "Wrong_Spot_Time";
// The sound switches (bools).
inline constexpr const char* kEffectsOn = "IS_VFX_Sound";
inline constexpr const char* kMusicOn = "IS_BackGround_Sound";
// The language chosen in the language popup, 1..11 (0 or absent: the device's).
inline constexpr const char* kLanguage = "set_language";
// The player rated the game (bool).
inline constexpr const char* kRated = "Rate_Once";
// 1 once the first launch wrote its defaults.
inline constexpr const char* kFirstLaunchDone = "temp";
// The daily reward opened by itself once (bool).
inline constexpr const char* kDailyRewardFirstOpen = "IS_DailyReward_FirstOpen";
// The current theme prefix (string).
inline constexpr const char* kCurrentTheme = "Velmora_Theme_NAME";
// The daily reward's schedule: install time (seconds) and the last day claimed.
inline constexpr const char* kDailyBonusInstallTime = "daily_bonus_install_time";
inline constexpr const char* kDailyBonusLastClaimed = "daily_bonus_last_claimed_day";
// The daily challenge's schedule: install time (seconds) and the last day claimed.
inline constexpr const char* kDailyChallengeInstallTime = "daily_ch_install_time_v1";
inline constexpr const char* kDailyChallengeLastClaimed = "daily_ch_last_claimed_v1";

// The value of a progress key that makes its level playable.
inline constexpr int kUnlocked = 2;

// "<prefix>level_open[<n>]": a theme level's progress (kUnlocked when playable).
inline std::string levelProgress(std::string_view prefix, int level) {
    char name[48];
    std::snprintf(name, sizeof name, "level_open[%d]", level);
    return std::string(prefix) + name;
}

// "IS_DailyChallenge_LEVEL_Completed_<n>": daily level n was finished (bool).
inline std::string dailyLevelCompleted(int level) {
    char key[64];
    std::snprintf(key, sizeof key, "IS_DailyChallenge_LEVEL_Completed_%d", level);
    return key;
}

// "LoadingBarVALUE_<day>": a challenge day's progress, 33 per level.
inline std::string dailyDayProgress(int day) {
    char key[48];
    std::snprintf(key, sizeof key, "LoadingBarVALUE_%d", day);
    return key;
}

}  // namespace keys
