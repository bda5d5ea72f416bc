// Process-wide variables that the screens hand to each other while the process runs. None is
// persisted. Level_no and the three reward flags are also written by the host's thread (rewarded
// video settlement), so they are atomics.
#pragma once

#include <atomic>
#include <cstdint>

class SettingsColumn;

// The level being played or about to be played (1..30 in a theme, 1..90 in the daily set).
extern std::atomic<int> Level_no;
// Day index of whichever daily popup was opened last.
extern int currentDay;
// First and last daily level of the current challenge day.
extern int DailyChallenge_MIN_Level_No;
extern int DailyChallenge_MAX_Level_No;
// Which rewarded video is playing; at most one is true.
extern std::atomic<bool> Is_WrongTap_Over_Reward;
extern std::atomic<bool> Is_Get_Hints_Inapp_Reward;
extern std::atomic<bool> Is_Skip_Level_Reward;
// The level that asked for the skip video: its theme (catalogue index 1..16, 0 when the theme is
// not in the catalogue), its number and the serial of the play scene that asked. The reward
// settles for that level, whatever is running when the host reports the video.
struct SkipLevelRequest {
    int theme = 0;
    int level = 0;
    std::uint32_t scene = 0;
};
// Written by the skip button before it asks for the video, read by the settlement on the host's
// thread: one atomic word, so a new request never mixes with the one being settled.
void setSkipLevelRequest(const SkipLevelRequest& request);
SkipLevelRequest skipLevelRequest();
// The serial of the play scene the player is in; 0 once it is on its way out (Next, back to the
// themes) or gone. Main thread only.
extern std::uint32_t playingSceneSerial;
// View scale reported by the host; 1.0 until it reports one.
extern std::atomic<float> scale_view;
// The settings panel of the main menu being shown.
extern SettingsColumn* Mainscreen_setting;
// Working copies of the language choice inside the language popup.
extern int LanguageID;
extern int set_language;

// Back to the values at process start (tests start every case from here).
void resetSharedState();
