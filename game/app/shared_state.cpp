/*
 * Holds the globals through which screens pass values to one another, such as the level to play
 * and the range of today's daily levels, and puts them all back to their starting values in one
 * call.
 */
#include "game/app/shared_state.h"

std::atomic<int> Level_no{0};
int currentDay = 0;
int DailyChallenge_MIN_Level_No = 0;
int DailyChallenge_MAX_Level_No = 0;
std::atomic<bool> Is_WrongTap_Over_Reward{false};
std::atomic<bool> Is_Get_Hints_Inapp_Reward{false};
std::atomic<bool> Is_Skip_Level_Reward{false};
std::atomic<float> scale_view{1.0f};
Baby_setting_panel* Mainscreen_setting = nullptr;
int LanguageID = 0;
int set_language = 0;

void resetSharedState() {
    Level_no = 0;
    currentDay = 0;
    DailyChallenge_MIN_Level_No = 0;
    DailyChallenge_MAX_Level_No = 0;
    Is_WrongTap_Over_Reward = false;
    Is_Get_Hints_Inapp_Reward = false;
    Is_Skip_Level_Reward = false;
    scale_view = 1.0f;
    // Only the pointer is cleared; nothing is deleted here.
    Mainscreen_setting = nullptr;
    LanguageID = 0;
    set_language = 0;
}
