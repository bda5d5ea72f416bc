/*
 * Turns the time since the install moment into a calendar day, and keeps each day's results in the
 * key-value store. A day's outcome is held twice: as one completed flag per level and as a
 * progress number. The flags decide which level comes next and whether today is done, while the
 * number decides how a past day is shown. A finished level therefore has to update both.
 */
#include "game/daily/daily_challenge_manager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "engine/base/wall_clock.h"
#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/daily/calendar_time.h"
#include "game/state/counts.h"
#include "game/state/persisted_keys.h"

namespace {

constexpr const char* kInstallTimeKey = keys::kDailyChallengeInstallTime;
constexpr const char* kLastClaimedKey = keys::kDailyChallengeLastClaimed;
constexpr int kProgressPerLevel = 33;
// A past day shows as completed above this progress (three levels give 99).
constexpr int kCompletedProgress = 90;

std::string completedKey(int level) { return keys::dailyLevelCompleted(level); }

std::string progressKey(int day) { return keys::dailyDayProgress(day); }

}  // namespace

using calendar::kSecondsPerDay;
using calendar::nowSeconds;
using calendar::wholeSeconds;

DailyChallengeManager& DailyChallengeManager::getInstance() {
    static DailyChallengeManager instance;
    return instance;
}

void DailyChallengeManager::init() {
    eng::KeyValueStore& store = eng::store();
    // The default of -1 makes a missing value fall into the branch below, which stamps the current
    // time.
    installTime_ = wholeSeconds(store.getDouble(kInstallTimeKey, -1.0));
    lastClaimedDay_ = store.getInt(kLastClaimedKey, 0);
    // Nothing stored yet, or a value that cannot be an install moment: the calendar starts now.
    if (installTime_ <= 0) {
        installTime_ = nowSeconds();
        store.setDouble(kInstallTimeKey, static_cast<double>(installTime_));
        store.setInt(kLastClaimedKey, lastClaimedDay_);
        store.flush();
    }
}

int DailyChallengeManager::getCurrentDayIndex() const {
    if (installTime_ < 1) return 1;
    // A clock set back before the install moment counts as no time elapsed.
    const std::int64_t elapsed = std::max<std::int64_t>(0, nowSeconds() - installTime_);
    // Three days and one hour is 262800 seconds, which gives 3 full periods and day 4. From 29
    // periods on the result stays at 30, so it can index the calendar directly.
    const std::int32_t days =
        std::max<std::int32_t>(0, static_cast<std::int32_t>(elapsed / kSecondsPerDay));
    return std::min(days, kDays - 1) + 1;
}

bool DailyChallengeManager::isLevelCompleted(int level) {
    return eng::store().getBool(completedKey(level), false);
}

bool DailyChallengeManager::isDayCompleted(int day) {
    for (int level = firstLevelOfDay(day); level <= lastLevelOfDay(day); ++level)
        if (!isLevelCompleted(level)) return false;
    return true;
}

int DailyChallengeManager::dayProgress(int day) { return eng::store().getInt(progressKey(day), 0); }

// For day 4 the levels are 10 to 12; with only 10 flagged this returns 11. 0 can serve as "none"
// because daily levels start at 1.
int DailyChallengeManager::firstUnfinishedLevel(int day) {
    for (int level = firstLevelOfDay(day); level <= lastLevelOfDay(day); ++level)
        if (!isLevelCompleted(level)) return level;
    return 0;
}

// Today is judged by its level flags and a past day by its progress: 66 after two levels reads as
// missed, 99 after three as completed.
DailyChallengeManager::DayState DailyChallengeManager::dayState(int day, int today) {
    if (day == today) return isDayCompleted(day) ? DayState::TodayCompleted : DayState::Today;
    if (day < today)
        return dayProgress(day) > kCompletedProgress ? DayState::PastCompleted
                                                     : DayState::PastMissed;
    return DayState::Future;
}

void DailyChallengeManager::markLevelCompleted(int level) {
    eng::KeyValueStore& store = eng::store();
    store.setBool(completedKey(level), true);
    store.flush();
}

// Reads, adds and writes back, so each call counts, even a repeated one for the same level. Call
// it once per finished level.
void DailyChallengeManager::addDayProgress(int day) {
    eng::KeyValueStore& store = eng::store();
    store.setInt(progressKey(day), addToCount(dayProgress(day), kProgressPerLevel));
    store.flush();
}

void DailyChallengeManager::reset() {
    installTime_ = -1;
    lastClaimedDay_ = 0;
}
