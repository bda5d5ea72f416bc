// The two daily calendars, launched through the game at a fixed wall clock and then read at
// other moments.
#include <climits>
#include <cstdint>
#include <limits>
#include <string>

#include "engine/base/wall_clock.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_bonus_manager.h"
#include "game/daily/daily_challenge_manager.h"
#include "tests/game/support/game_test.h"

namespace {

constexpr double kInstall = 1'800'000'000.0;  // the driver's wall clock at launch
constexpr double kDay = 86400.0;

DailyChallengeManager& challenge() { return DailyChallengeManager::getInstance(); }
DailyBonusManager& bonus() { return DailyBonusManager::getInstance(); }

class DailyScheduleTest : public GameTest {};

TEST_F(DailyScheduleTest, DayIndexOverWallClockTimes) {
    ASSERT_TRUE(launchGame());
    EXPECT_EQ(challenge().installTime(), static_cast<std::int64_t>(kInstall));
    EXPECT_EQ(bonus().installTime(), static_cast<std::int64_t>(kInstall));

    const struct {
        const char* when;
        double offset;
        int challengeDay;
        int bonusDay;
    } cases[] = {
        {"at install", 0, 1, 1},
        {"a second before a day", kDay - 1, 1, 1},
        {"one day later", kDay, 2, 2},
        {"two and a half days", 2.5 * kDay, 3, 3},
        {"29 days less a second", 29 * kDay - 1, 29, 29},
        {"29 days later", 29 * kDay, 30, 30},
        {"39 days later", 39 * kDay, 30, 40},
        {"a year later", 365 * kDay, 30, 366},
        {"clock set before install", -5000, 1, 1},
        {"clock set years back", -3650 * kDay, 1, 1},
    };
    for (const auto& c : cases) {
        eng::setWallClockNow(kInstall + c.offset);
        EXPECT_EQ(challenge().getCurrentDayIndex(), c.challengeDay) << c.when;
        EXPECT_EQ(bonus().getCurrentDayIndexUTC(), c.bonusDay) << c.when;
    }
}

TEST_F(DailyScheduleTest, BeforeInitTheCalendarsAreUnstamped) {
    EXPECT_EQ(challenge().getCurrentDayIndex(), 1);
    EXPECT_EQ(bonus().getCurrentDayIndexUTC(), 0);
    EXPECT_FALSE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 0);
    EXPECT_EQ(storeInt("no_of_hint", -1), -1);
}

TEST_F(DailyScheduleTest, StoredInstallTimesAtTheNextLaunch) {
    // The challenge calendar restarts on any value below 1 second; the bonus one only on 0 seconds
    // (a negative stamp is kept, as stored).
    const struct {
        double stored;
        double challengeAfter;
        double bonusAfter;
    } cases[] = {
        {0.0, kInstall + kDay, kInstall + kDay},
        {-1.0, kInstall + kDay, -1.0},
        {-86400.5, kInstall + kDay, -86400.5},
        {0.9, kInstall + kDay, kInstall + kDay},
        {1'700'000'000.75, 1'700'000'000.75, 1'700'000'000.75},
    };
    ASSERT_TRUE(launchGame());
    for (const auto& c : cases) {
        driver.store().setDouble("daily_ch_install_time_v1", c.stored);
        driver.store().setDouble("daily_bonus_install_time", c.stored);
        driver.store().flush();
        eng::setWallClockNow(kInstall + kDay);
        ASSERT_TRUE(relaunchGame());
        EXPECT_EQ(storeDouble("daily_ch_install_time_v1"), c.challengeAfter) << c.stored;
        EXPECT_EQ(storeDouble("daily_bonus_install_time"), c.bonusAfter) << c.stored;
        // The members hold whole seconds.
        EXPECT_EQ(challenge().installTime(), static_cast<std::int64_t>(c.challengeAfter))
            << c.stored;
        EXPECT_EQ(challenge().getCurrentDayIndex(), c.challengeAfter == c.stored ? 30 : 1)
            << c.stored;
    }
}

TEST_F(DailyScheduleTest, OutOfRangeInstallTimesAndClocks) {
    // Values no real clock gives, from a damaged store or a wild --now: held at 2^53 seconds
    // instead of being converted out of range. A positive one stays the (far future) install
    // moment; the challenge restarts on a negative one, the bonus keeps it; NaN is unstamped.
    constexpr double kInf = std::numeric_limits<double>::infinity();
    constexpr double kNow = kInstall + kDay;
    const struct {
        double stored;
        std::int64_t challengeAfter;
        std::int64_t bonusAfter;
    } cases[] = {
        {1e300, 9007199254740992, 9007199254740992},
        {kInf, 9007199254740992, 9007199254740992},
        {-1e300, 1'800'086'400, -9007199254740992},
        {-kInf, 1'800'086'400, -9007199254740992},
        {std::numeric_limits<double>::quiet_NaN(), 1'800'086'400, 1'800'086'400},
    };
    ASSERT_TRUE(launchGame());
    eng::setWallClockNow(kNow);
    for (const auto& c : cases) {
        driver.store().setDouble("daily_ch_install_time_v1", c.stored);
        driver.store().setDouble("daily_bonus_install_time", c.stored);
        challenge().reset();
        bonus().reset();
        challenge().init();
        bonus().init();
        EXPECT_EQ(challenge().installTime(), c.challengeAfter) << c.stored;
        EXPECT_EQ(bonus().installTime(), c.bonusAfter) << c.stored;
        // Restamped now, or an install moment still to come: the first day either way.
        EXPECT_EQ(challenge().getCurrentDayIndex(), 1) << c.stored;
        if (c.bonusAfter > 0) {
            EXPECT_EQ(bonus().getCurrentDayIndexUTC(), 1) << c.stored;
        }
    }

    // A clock far beyond any install moment: the challenge is at its last day, the bonus due.
    driver.store().setDouble("daily_ch_install_time_v1", kInstall);
    driver.store().setDouble("daily_bonus_install_time", kInstall);
    driver.store().flush();
    challenge().init();
    bonus().init();
    eng::setWallClockNow(1e300);
    EXPECT_EQ(challenge().getCurrentDayIndex(), 30);
    EXPECT_TRUE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 5);
    EXPECT_FALSE(bonus().canClaimToday());
}

TEST_F(DailyScheduleTest, ClaimingTwiceOnOneDay) {
    ASSERT_TRUE(launchGame());
    EXPECT_TRUE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 5);
    EXPECT_EQ(storeInt("no_of_hint"), 5);
    EXPECT_EQ(storeInt("daily_bonus_last_claimed_day"), 1);
    EXPECT_FALSE(driver.store().hasPendingWrites());

    eng::advanceWallClock(kDay - 1);
    EXPECT_FALSE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 0);
    EXPECT_EQ(storeInt("no_of_hint"), 5);

    eng::advanceWallClock(1);
    EXPECT_TRUE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 5);
    EXPECT_EQ(storeInt("no_of_hint"), 10);
    EXPECT_EQ(storeInt("daily_bonus_last_claimed_day"), 2);
}

TEST_F(DailyScheduleTest, AClaimOnAHintCountNearTheLimitStaysAtTheLimit) {
    ASSERT_TRUE(launchGame());
    for (int stored : {INT_MAX - 4, INT_MAX - 1, INT_MAX}) {
        driver.store().setInt("no_of_hint", stored);
        driver.store().setInt("daily_bonus_last_claimed_day", 0);
        bonus().reset();
        bonus().init();
        EXPECT_EQ(bonus().claimToday(), 5);
        EXPECT_EQ(storeInt("no_of_hint"), INT_MAX) << stored;
    }
}

TEST_F(DailyScheduleTest, ClaimingOnDayThreeAfterMissingDayTwo) {
    ASSERT_TRUE(launchGame());
    ASSERT_EQ(bonus().claimToday(), 5);
    eng::setWallClockNow(kInstall + 2 * kDay + 10);
    EXPECT_EQ(bonus().getCurrentDayIndexUTC(), 3);
    EXPECT_EQ(bonus().claimToday(), 5);
    EXPECT_EQ(storeInt("no_of_hint"), 10);
    EXPECT_EQ(storeInt("daily_bonus_last_claimed_day"), 3);

    // Day 2 is gone for good, even with the clock turned back to it.
    eng::setWallClockNow(kInstall + kDay + 10);
    EXPECT_FALSE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 0);
    EXPECT_EQ(storeInt("no_of_hint"), 10);
}

TEST_F(DailyScheduleTest, ClaimSurvivesARelaunch) {
    ASSERT_TRUE(launchGame());
    ASSERT_EQ(bonus().claimToday(), 5);
    ASSERT_TRUE(relaunchGame());
    EXPECT_EQ(bonus().lastClaimedDay(), 1);
    EXPECT_FALSE(bonus().canClaimToday());
    EXPECT_EQ(storeInt("no_of_hint"), 5);
}

TEST_F(DailyScheduleTest, ClaimBeyondTheLastRepresentableDay) {
    ASSERT_TRUE(launchGame());
    // 2^31 - 1 whole days after the install moment.
    eng::setWallClockNow(kInstall + 2147483647.0 * kDay);
    EXPECT_FALSE(bonus().canClaimToday());
    EXPECT_EQ(bonus().claimToday(), 0);
    eng::setWallClockNow(kInstall + 2147483646.0 * kDay);
    EXPECT_TRUE(bonus().canClaimToday());
}

TEST_F(DailyScheduleTest, LevelsOfADay) {
    const struct {
        int day, first, last;
    } cases[] = {{1, 1, 3}, {2, 4, 6}, {15, 43, 45}, {30, 88, 90}};
    for (const auto& c : cases) {
        EXPECT_EQ(DailyChallengeManager::firstLevelOfDay(c.day), c.first);
        EXPECT_EQ(DailyChallengeManager::lastLevelOfDay(c.day), c.last);
    }
}

TEST_F(DailyScheduleTest, RecordingProgressAndJudgingDays) {
    ASSERT_TRUE(launchGame());
    // Day 1 fully played, day 2 two levels, day 3 one level, day 4 nothing.
    const struct { int level, day; } finished[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {6, 2}, {7, 3}};
    for (const auto& f : finished) {
        DailyChallengeManager::markLevelCompleted(f.level);
        DailyChallengeManager::addDayProgress(f.day);
    }

    EXPECT_EQ(DailyChallengeManager::dayProgress(1), 99);
    EXPECT_EQ(DailyChallengeManager::dayProgress(2), 66);
    EXPECT_EQ(DailyChallengeManager::dayProgress(3), 33);
    EXPECT_EQ(DailyChallengeManager::firstUnfinishedLevel(1), 0);
    EXPECT_EQ(DailyChallengeManager::firstUnfinishedLevel(2), 5);
    EXPECT_EQ(DailyChallengeManager::firstUnfinishedLevel(4), 10);

    using S = DailyChallengeManager::DayState;
    const struct {
        int day, today;
        S state;
    } cases[] = {
        {1, 1, S::TodayCompleted}, {2, 2, S::Today},      {4, 4, S::Today},
        {1, 5, S::PastCompleted},  {2, 5, S::PastMissed}, {3, 5, S::PastMissed},
        {4, 5, S::PastMissed},     {6, 5, S::Future},     {30, 29, S::Future},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DailyChallengeManager::dayState(c.day, c.today), c.state)
            << c.day << " on " << c.today;

    // A past day is judged by its progress, not by the flags: 91 shows completed.
    driver.store().setInt("LoadingBarVALUE_4", 91);
    EXPECT_EQ(DailyChallengeManager::dayState(4, 5), S::PastCompleted);
    driver.store().setInt("LoadingBarVALUE_4", 90);
    EXPECT_EQ(DailyChallengeManager::dayState(4, 5), S::PastMissed);

    // A stored progress near the limit (an old or edited save) stays there as the day goes on.
    driver.store().setInt("LoadingBarVALUE_4", INT_MAX - 10);
    DailyChallengeManager::addDayProgress(4);
    EXPECT_EQ(storeInt("LoadingBarVALUE_4"), INT_MAX);
    EXPECT_EQ(DailyChallengeManager::dayState(4, 5), S::PastCompleted);
}

TEST_F(DailyScheduleTest, RecordedProgressSurvivesAKilledProcess) {
    ASSERT_TRUE(launchGame());
    DailyChallengeManager::markLevelCompleted(4);
    DailyChallengeManager::addDayProgress(2);
    EXPECT_FALSE(driver.store().hasPendingWrites());
    ASSERT_TRUE(relaunchGame());
    EXPECT_TRUE(storeBool("IS_DailyChallenge_LEVEL_Completed_4"));
    EXPECT_EQ(storeInt("LoadingBarVALUE_2"), 33);
}

}  // namespace
