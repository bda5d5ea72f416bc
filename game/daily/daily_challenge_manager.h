// The thirty-day challenge calendar, counted in 24-hour periods from the first launch. Day d owns
// the daily levels 3d-2, 3d-1 and 3d. The popup and the daily play scene share its rules.
#pragma once

#include <cstdint>

class DailyChallengeManager {
public:
    enum class DayState { Today, TodayCompleted, PastCompleted, PastMissed, Future };

    static constexpr int kDays = 30;
    static constexpr int kLevelsPerDay = 3;

    // The one instance, made on first use.
    static DailyChallengeManager& getInstance();

    // At launch: loads the stored install time, or stamps it with the wall clock on the first run.
    void init();
    // 1..30; 1 before init, and while the clock is before the install moment.
    int getCurrentDayIndex() const;

    // First and last daily level of day d.
    static int firstLevelOfDay(int day) { return kLevelsPerDay * day - 2; }
    static int lastLevelOfDay(int day) { return kLevelsPerDay * day; }
    // "IS_DailyChallenge_LEVEL_Completed_<level>" reads true.
    static bool isLevelCompleted(int level);
    // All three levels of the day are flagged completed.
    static bool isDayCompleted(int day);
    // "LoadingBarVALUE_<day>" (0 when absent).
    static int dayProgress(int day);
    // The first of the day's levels not yet completed, in increasing order; 0 when all are.
    static int firstUnfinishedLevel(int day);
    // How the popup shows day d while today is `today`.
    static DayState dayState(int day, int today);
    // A finished daily level: "IS_DailyChallenge_LEVEL_Completed_<level>" = true, flushed.
    static void markLevelCompleted(int level);
    // 33 more on "LoadingBarVALUE_<day>", flushed so a finished level survives a killed process.
    static void addDayProgress(int day);

    std::int64_t installTime() const { return installTime_; }
    std::int32_t lastClaimedDay() const { return lastClaimedDay_; }
    // Back to the state right after creation (tests start every case from here).
    void reset();

private:
    DailyChallengeManager() = default;

    std::int64_t installTime_ = -1;
    std::int32_t lastClaimedDay_ = 0;
};
