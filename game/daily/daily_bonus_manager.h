// The daily bonus: five hints once per 24-hour period counted from the first launch. Missed days
// are simply lost; there is no streak.
#pragma once

#include <cstdint>

class DailyBonusManager {
public:
    static constexpr int kBonusHints = 5;

    // The one instance; it exists from program start.
    static DailyBonusManager& getInstance();

    // At launch: loads the stored schedule, or stamps the install time on the first run.
    void init();
    // Days elapsed since the install moment + 1 (no upper bound); 0 while not stamped.
    int getCurrentDayIndexUTC() const;
    // Today's bonus has not been claimed yet.
    bool canClaimToday() const;
    // Adds the bonus to "no_of_hint" when it is due and records today as claimed. Returns the
    // hints granted: 5, or 0 when nothing was granted.
    int claimToday();

    std::int64_t installTime() const { return installTime_; }
    std::int32_t lastClaimedDay() const { return lastClaimedDay_; }
    // Back to the state at program start (tests start every case from here).
    void reset();

private:
    DailyBonusManager() = default;
    // Whole 24-hour periods since the install moment; a clock set back counts as 0.
    std::int64_t daysElapsed() const;

    std::int64_t installTime_ = 0;
    std::int32_t lastClaimedDay_ = 0;

    static DailyBonusManager instance_;
};
