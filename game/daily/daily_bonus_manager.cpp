/*
 * Grants a fixed number of hints at most once per 24-hour period since the stored install moment.
 * init loads or creates that moment and has to run first, because until then an install time of 0
 * makes the other methods report day 0 and refuse claims. Claiming compares the current period
 * with the last claimed one, then updates both the members and the store.
 */
#include "game/daily/daily_bonus_manager.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/base/wall_clock.h"
#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/daily/calendar_time.h"
#include "game/state/counts.h"
#include "game/state/persisted_keys.h"

namespace {

constexpr const char* kInstallTimeKey = keys::kDailyBonusInstallTime;
constexpr const char* kLastClaimedKey = keys::kDailyBonusLastClaimed;
constexpr std::int32_t kMaxDays = std::numeric_limits<std::int32_t>::max();

}  // namespace

using calendar::kSecondsPerDay;
using calendar::nowSeconds;
using calendar::wholeSeconds;

DailyBonusManager DailyBonusManager::instance_;

DailyBonusManager& DailyBonusManager::getInstance() { return instance_; }

void DailyBonusManager::init() {
    eng::KeyValueStore& store = eng::store();
    installTime_ = wholeSeconds(store.getDouble(kInstallTimeKey, 0.0));
    lastClaimedDay_ = store.getInt(kLastClaimedKey, 0);
    if (installTime_ == 0) {
        installTime_ = nowSeconds();
        lastClaimedDay_ = 0;
        store.setDouble(kInstallTimeKey, static_cast<double>(installTime_));
        store.setInt(kLastClaimedKey, lastClaimedDay_);
        store.flush();
    }
}

// Whole periods only: 90000 seconds after the install moment gives 90000 / 86400 = 1, so the day
// index is 2.
std::int64_t DailyBonusManager::daysElapsed() const {
    const std::int64_t now = nowSeconds();
    return std::max<std::int64_t>(0, now - installTime_) / kSecondsPerDay;
}

int DailyBonusManager::getCurrentDayIndexUTC() const {
    if (installTime_ == 0) return 0;
    return static_cast<int>(daysElapsed() + 1);
}

bool DailyBonusManager::canClaimToday() const {
    if (installTime_ == 0) return false;
    const std::int32_t days = static_cast<std::int32_t>(daysElapsed());
    // Day index days + 1 would not fit.
    if (days >= kMaxDays) return false;
    // Claimed days are 1-based. With one full period elapsed, 2 > 1 allows a claim if day 1 was
    // the last one claimed.
    return days + 1 > lastClaimedDay_;
}

int DailyBonusManager::claimToday() {
    if (installTime_ == 0) return 0;
    const std::int32_t days = static_cast<std::int32_t>(daysElapsed());
    if (days >= kMaxDays || days + 1 <= lastClaimedDay_) return 0;
    const std::int32_t today = days + 1;

    eng::KeyValueStore& store = eng::store();
    // The hints are flushed before the claim is recorded, so an interruption between the two
    // flushes leaves the day claimable and does not lose the bonus.
    store.setInt(keys::kHints, addToCount(usableCount(store.getInt(keys::kHints, 0)), kBonusHints));
    store.flush();

    lastClaimedDay_ = today;
    store.setDouble(kInstallTimeKey, static_cast<double>(installTime_));
    store.setInt(kLastClaimedKey, lastClaimedDay_);
    store.flush();
    return kBonusHints;
}

void DailyBonusManager::reset() {
    installTime_ = 0;
    lastClaimedDay_ = 0;
}
