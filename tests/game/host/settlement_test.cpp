// The host's callbacks: settling a watched rewarded video, the rating report, the accepted
// no-ops, and callbacks that arrive on the host's own thread while frames run.
#include <algorithm>
#include <atomic>
#include <barrier>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/scheduler.h"
#include "engine/core/services.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "game/host/host_callbacks.h"
#include "game/play/spot_diff.h"
#include "game/screens/theme_screen.h"
#include "game/state/reward_settlement.h"
#include "game/state/shared_state.h"
#include "game/state/theme_catalogue.h"
#include "tests/game/support/game_test.h"

namespace {

void callCppMethod() { host_callbacks::rewardedVideoWatched(); }

// None stands for all three request flags being off.
enum class Request { None, Lives, Hints, Skip };

// As the requesting popup or button does: its own flag on, the other two off.
void request(Request r) {
    // Each flag is assigned from a comparison, so a new request replaces the old one and
    // Request::None clears them all.
    Is_WrongTap_Over_Reward = r == Request::Lives;
    Is_Get_Hints_Inapp_Reward = r == Request::Hints;
    Is_Skip_Level_Reward = r == Request::Skip;
}

// The tests share one pattern: put counters or a level in place, raise a request flag, run the
// callback, then check the store at once and the scene after some frames. Counters and unlocks are
// expected before the callback returns, while a scene change comes later through the main loop.
class SettlementTest : public GameTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        // Past the loading screen's own timers: only what the settlement does changes scenes.
        eng::Director::get().replaceScene(eng::Scene::create());
        // One frame lets the empty scene take over before the recorded host calls are wiped.
        driver.frames(1);
        clearHostCalls();
    }
    void setLivesAndHints(int lives, int hints) {
        driver.store().setInt("Wrong_Spot_Time", lives);
        driver.store().setInt("no_of_hint", hints);
        // Flushed here so that a later hasPendingWrites() reports on the callback's writes, not on
        // this setup.
        driver.store().flush();
    }
    bool playSceneShown() const { return !driver.findByType<Spot_Diff>().empty(); }
    // Null when the running layer is something else, so callers check the result before using it.
    Spot_Diff* runningPlay() const { return dynamic_cast<Spot_Diff*>(driver.layer()); }
    // Opens `level` of `theme` and taps its skip button: the request the host will settle.
    Spot_Diff* askToSkip(const std::string& theme, int level) {
        // The stored theme and Level_no decide which picture the play scene opens, so both are set
        // before createScene().
        driver.store().setString(themes::kCurrentThemeKey, theme);
        driver.store().flush();
        Level_no = level;
        eng::Director::get().replaceScene(Spot_Diff::createScene());
        driver.frames(1);
        Spot_Diff* play = runningPlay();
        // ASSERT_NE returns without a value and would not compile in a function that returns a
        // pointer. Hence a non-fatal check plus the null test below.
        EXPECT_NE(play, nullptr);
        if (play != nullptr) tapNode(play->skipLevelMenu()->item());
        EXPECT_TRUE(Is_Skip_Level_Reward);
        return play;
    }
    // Frames until the running scene changes, up to `limit`; -1 when it never does.
    int framesUntilSceneChange(int limit) {
        // Counts the frame in which the change shows: a scene replaced during the first frame
        // gives 1.
        eng::Scene* before = driver.scene();
        for (int i = 1; i <= limit; ++i) {
            driver.frames(1);
            if (driver.scene() != before) return i;
        }
        return -1;
    }
    bool noFlagSet() const {
        return !Is_WrongTap_Over_Reward && !Is_Get_Hints_Inapp_Reward && !Is_Skip_Level_Reward;
    }
};

// A reward adds 3 to the requested counter and leaves the other alone: lives 2 become 5, hints
// 10001 become 10004. The sum stops at INT_MAX, so INT_MAX - 1 gains just 1, where a plain
// addition would overflow. Skip is left out because it needs a level that asked.
TEST_F(SettlementTest, PaysWhatWasRequested) {
    const struct {
        const char* name;
        Request request;
        int lives, hints;
        int livesAfter, hintsAfter;
    } cases[] = {
        {"lives at 0", Request::Lives, 0, 4, 3, 4},
        {"lives at 2", Request::Lives, 2, 0, 5, 0},
        {"hints", Request::Hints, 5, 0, 5, 3},
        {"hints at 10001", Request::Hints, 1, 10001, 1, 10004},
        {"nothing requested", Request::None, 1, 1, 1, 1},
        // A stored count near the limit (an old or edited save) stays at the limit.
        {"hints at the limit", Request::Hints, 1, INT_MAX - 1, 1, INT_MAX},
        {"lives at the limit", Request::Lives, INT_MAX - 2, 0, INT_MAX, 0},
        {"lives at the maximum", Request::Lives, INT_MAX, 0, INT_MAX, 0},
    };
    for (const auto& c : cases) {
        // Counters and flags are both set anew for each row, so the rows do not depend on their
        // order.
        setLivesAndHints(c.lives, c.hints);
        request(c.request);
        callCppMethod();
        EXPECT_EQ(storeInt("Wrong_Spot_Time"), c.livesAfter) << c.name;
        EXPECT_EQ(storeInt("no_of_hint"), c.hintsAfter) << c.name;
        EXPECT_TRUE(noFlagSet()) << c.name;
        // Written and flushed before the callback returned.
        EXPECT_FALSE(driver.store().hasPendingWrites()) << c.name;
    }
    // Two seconds outlast the one-second wait of a level skip, so a scene change started by any
    // row would have shown by now.
    driver.advance(2.0);
    EXPECT_FALSE(playSceneShown());
}

TEST_F(SettlementTest, AbsentCountersReadAsZero) {
    // Both keys are overwritten in each pass, since the pass before has stored a real number in
    // one of them. An unreadable count is taken as 0, and 0 + 3 gives 3.
    for (Request r : {Request::Lives, Request::Hints}) {
        eng::KeyValueStore& store = driver.store();
        // Keys cannot be removed: a foreign type reads as absent too.
        store.setString("Wrong_Spot_Time", "");
        store.setString("no_of_hint", "");
        request(r);
        callCppMethod();
        EXPECT_EQ(storeInt(r == Request::Lives ? "Wrong_Spot_Time" : "no_of_hint"), 3);
    }
}

TEST_F(SettlementTest, TheLaterRequestWins) {
    setLivesAndHints(0, 0);
    request(Request::Hints);
    request(Request::Lives);
    callCppMethod();
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 3);
    EXPECT_EQ(storeInt("no_of_hint"), 0);
    // The first callback cleared the flag, so a repeated one finds no request and pays nothing.
    callCppMethod();
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 3);
    EXPECT_EQ(storeInt("no_of_hint"), 0);
}

TEST_F(SettlementTest, FirstSetFlagDecidesWhenSeveralAreSet) {
    setLivesAndHints(0, 0);
    // Set directly, because request() cannot leave two flags on. Hints are settled before the
    // skip, and one callback settles one request: the skip flag is still up afterwards.
    Is_Get_Hints_Inapp_Reward = true;
    Is_Skip_Level_Reward = true;
    callCppMethod();
    EXPECT_EQ(storeInt("no_of_hint"), 3);
    EXPECT_TRUE(Is_Skip_Level_Reward);
}

TEST_F(SettlementTest, SkipAtLevelThirtyUnlocksThirtyOneAndPlaysLevelOne) {
    // The serial is kept rather than the pointer, since the asking layer may be destroyed by the
    // switch and a new one could reuse its address.
    const std::uint32_t asking = askToSkip("Market_", 30)->serial();
    callCppMethod();
    // Level 30 is where progress and play part: the key for 31 is written, yet the scene that
    // opens is level 1.
    EXPECT_EQ(storeInt("Market_level_open[31]"), 2);
    EXPECT_FALSE(driver.store().hasPendingWrites());
    EXPECT_TRUE(noFlagSet());
    // The unlock is stored during the callback, but the asking scene is still running; the switch
    // waits for later frames.
    EXPECT_EQ(runningPlay()->serial(), asking);

    // Long enough for the one-second wait and the transition after it.
    driver.advance(1.5);
    ASSERT_NE(runningPlay(), nullptr);
    EXPECT_NE(runningPlay()->serial(), asking);
    EXPECT_EQ(Level_no, 1);
    EXPECT_EQ(runningPlay()->picture()->file(), "Market_Velmora_LEVEL_BG_1.webp");
}

TEST_F(SettlementTest, SkipUnlocksAndOpensTheNextLevelOfTheAskingTheme) {
    const std::string kitchen(themes::prefix(7));
    askToSkip(kitchen, 7);
    callCppMethod();
    EXPECT_EQ(storeInt(themes::progressKey(kitchen, 8)), 2);
    // The level that was skipped gets no progress of its own: asking from 7 writes the key for 8
    // and leaves 7 reading 0.
    EXPECT_EQ(storeInt(themes::progressKey(kitchen, 7)), 0);
    driver.advance(1.5);
    ASSERT_NE(runningPlay(), nullptr);
    EXPECT_EQ(runningPlay()->picture()->file(), themes::levelPicture(kitchen, 8));
    EXPECT_EQ(Level_no, 8);
}

TEST_F(SettlementTest, SkipOpensTheLevelAfterTheAskingOneWhereverTheLevelNumberMoved) {
    // The asking scene still runs, but the shared level number moved meanwhile.
    askToSkip("Market_", 4);
    Level_no = 9;
    callCppMethod();
    driver.advance(1.5);
    ASSERT_NE(runningPlay(), nullptr);
    EXPECT_EQ(runningPlay()->picture()->file(), "Market_Velmora_LEVEL_BG_5.webp");
    EXPECT_EQ(Level_no, 5);
}

TEST_F(SettlementTest, TwoCallbacksAfterOneSkipReplaceTheSceneOnceOneSecondLater) {
    askToSkip("Market_", 4);
    callCppMethod();
    // This second report finds the flag already cleared, so it must neither restart the wait nor
    // advance another level.
    callCppMethod();
    // Posted to the main thread, then one second on the global target.
    const int frames = framesUntilSceneChange(120);
    // One second is 60 frames; the extra frame allows for the step that is posted to the main
    // thread first.
    EXPECT_GE(frames, 60);
    EXPECT_LE(frames, 61);
    EXPECT_TRUE(eng::Director::get().isInTransition());
    // The timer is gone once it has fired, so it cannot replace the scene again a second later.
    EXPECT_FALSE(eng::Director::get().scheduler().isScheduled("ReplaceSpotDiffKey",
                                                              eng::Scheduler::globalTarget()));
    driver.advance(0.5);
    EXPECT_EQ(runningPlay()->picture()->file(), "Market_Velmora_LEVEL_BG_5.webp");
    // Three more seconds without a change. Counting the skip twice would have ended on level 6
    // instead of 5.
    EXPECT_EQ(framesUntilSceneChange(180), -1);
    EXPECT_EQ(Level_no, 5);
}

// The player leaves the level before the host reports the video. The video was watched, so the
// asking level's successor opens on the theme path; whatever runs by then stays.
TEST_F(SettlementTest, ALateSkipPaysTheLevelThatAskedAndLeavesTheScreenAlone) {
    const std::string kitchen(themes::prefix(7));
    const struct {
        const char* name;
        int level;
        // Receives the layer that asked, for the cases that leave through its own buttons.
        std::function<void(Spot_Diff*)> leave;
    } cases[] = {
        {"back to the themes from the pause panel", 3,
         [&](Spot_Diff* play) {
             tapNode(play->pauseMenu()->item());
             driver.advance(0.5);
             tapNode(play->levelMenu()->item());
         }},
        {"on the theme screen", 4,
         [&](Spot_Diff*) {
             eng::Director::get().replaceScene(Theme_Screen::createScene());
             driver.frames(1);
         }},
        {"in a daily level", 5,
         [&](Spot_Diff*) {
             // Stored theme and Level_no now both describe the daily level. The reward must still
             // go to level 6 of the asking theme, so it has to rest on what was noted when the
             // skip was requested.
             driver.store().setString(themes::kCurrentThemeKey, "DailyChallenge_");
             Level_no = 2;
             eng::Director::get().replaceScene(DailyChallenge_Spot_Diff::createScene());
             driver.frames(1);
         }},
        {"the same level restarted", 6,
         [&](Spot_Diff* play) {
             // Theme and level are the same again, but this is a new layer and not the one that
             // asked, so it is left running too.
             tapNode(play->pauseMenu()->item());
             driver.advance(0.5);
             tapNode(play->replayMenu()->item());
             driver.advance(0.5);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.leave(askToSkip(kitchen, c.level));
        // Taken after leaving and before the callback, so the checks below compare with what the
        // player was looking at.
        const std::string shownTheme = storeString(themes::kCurrentThemeKey);
        eng::Scene* shown = driver.scene();
        const int levelShown = Level_no;
        callCppMethod();
        EXPECT_EQ(storeInt(themes::progressKey(kitchen, c.level + 1)), 2);
        // Nothing of the theme the key names now.
        if (shownTheme != kitchen) {
            // In the daily case this is the key for level 6 of DailyChallenge_, which would appear
            // if the unlock followed the current theme.
            EXPECT_FALSE(storeHas(themes::progressKey(shownTheme, c.level + 1)));
        }
        // Longer than the skip's one-second wait, so a switch that was wrongly scheduled would
        // have happened.
        driver.advance(1.5);
        EXPECT_EQ(driver.scene(), shown);
        EXPECT_LE(driver.findByType<Spot_Diff>().size(), 1u);
        EXPECT_EQ(Level_no, levelShown);
        EXPECT_TRUE(noFlagSet());
        // An empty scene between cases keeps one case's screen out of the next.
        eng::Director::get().replaceScene(eng::Scene::create());
        driver.frames(1);
    }
}

TEST_F(SettlementTest, RewardIsOnDiskEvenIfTheProcessEndsAtOnce) {
    setLivesAndHints(0, 0);
    request(Request::Lives);
    callCppMethod();
    host_callbacks::appRated();
    // No frame runs: the process is gone right after the callbacks.
    ASSERT_TRUE(relaunchGame());
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 3);
    EXPECT_TRUE(storeBool("Rate_Once"));
}

// Before the store is open (the phone's host calls as soon as the core is loaded, or between two
// runs) callbacks are kept as what they pay: however many come, the next store gets each paid
// once, and a callback with nothing to pay keeps nothing.
TEST_F(SettlementTest, CallbacksBeforeTheStoreIsOpenArePaidOnceItIs) {
    setLivesAndHints(0, 0);
    askToSkip("Market_", 4);
    eng::holdStoreWorkUntilSet();
    callCppMethod();  // the skip asked for above
    for (const Request r : {Request::Lives, Request::Lives, Request::Hints}) {
        request(r);
        callCppMethod();
    }
    for (int i = 0; i < 100000; ++i) {
        callCppMethod();  // nothing asked: nothing to pay
        host_callbacks::appRated();
    }
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 0) << "paid into the store that is going";
    EXPECT_FALSE(storeBool("Rate_Once"));
    ASSERT_TRUE(relaunchGame());  // opens the store, as the app's start does
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 6);
    EXPECT_EQ(storeInt("no_of_hint"), 3);
    EXPECT_EQ(storeInt("Market_level_open[5]"), 2);
    EXPECT_TRUE(storeBool("Rate_Once"));
    EXPECT_TRUE(noFlagSet());
    // Held no more: the next callback pays at once.
    request(Request::Lives);
    callCppMethod();
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 9);
}

// The host's threads call back while the app replaces the store (as a second start does): a
// callback keeps the store it writes alive until it is done, and its write is in that store.
TEST_F(SettlementTest, SixteenHostThreadsCallBackWhileTheStoreIsReplacedThreads) {
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 16; ++t) {
        threads.emplace_back([&stop] {
            while (!stop.load()) {
                request(Request::Lives);
                callCppMethod();
                host_callbacks::appRated();
            }
            host_callbacks::appRated();  // after the last replacement: into the last store
        });
    }
    for (int round = 0; round < 100; ++round)
        eng::setStore(eng::KeyValueStore::open(driver.dataDir() + "/replaced" +
                                               std::to_string(round % 4) + ".sqlite"));
    stop = true;
    for (auto& t : threads) t.join();
    EXPECT_TRUE(eng::store().getBool("Rate_Once", false));
    EXPECT_GE(eng::store().getInt("Wrong_Spot_Time", 0), 0);
    // What the store holds is in its file.
    EXPECT_TRUE(eng::KeyValueStore::open(driver.dataDir() + "/replaced3.sqlite")
                    ->getBool("Rate_Once", false));
}

TEST_F(SettlementTest, AppRatedAndTheAcceptedCallbacks) {
    EXPECT_FALSE(storeBool("Rate_Once"));
    host_callbacks::appRated();
    EXPECT_TRUE(storeBool("Rate_Once"));
    EXPECT_FALSE(driver.store().hasPendingWrites());

    const auto before = driver.store().entries();
    eng::Scene* scene = driver.scene();
    request(Request::Lives);
    host_callbacks::bannerAdLoaded();
    host_callbacks::timerStarted();
    host_callbacks::keybackCalled();
    host_callbacks::levelScreenCalled();
    host_callbacks::nextLevelCalled();
    driver.advance(1.5);
    EXPECT_EQ(driver.store().entries().size(), before.size());
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 5);
    EXPECT_TRUE(Is_WrongTap_Over_Reward);
    EXPECT_EQ(driver.scene(), scene);
    EXPECT_TRUE(hostCalls().empty());
}

// The host thread settles while the main loop runs frames and reads the counters, as the play
// scene does every frame.
TEST_F(SettlementTest, CallbacksFromTheHostThreadThreads) {
    setLivesAndHints(0, 0);
    constexpr int kRounds = 20;
    // The two counters form a handshake. The main thread raises round after setting the flags, and
    // the host thread raises settled after its callback, so no request is overwritten before it
    // has been paid.
    std::atomic<int> round{0};
    std::atomic<int> settled{0};
    std::thread hostThread([&] {
        for (int r = 1; r <= kRounds; ++r) {
            while (round.load() < r) std::this_thread::yield();
            callCppMethod();
            settled = r;
        }
    });
    for (int r = 1; r <= kRounds; ++r) {
        // Odd rounds ask for lives and even ones for hints, so 20 rounds give 10 of each and 3 *
        // 20 / 2 = 30 per counter. An odd kRounds would break the totals: 21 gives 33 lives, while
        // the formula says 31.
        request(r % 2 ? Request::Lives : Request::Hints);
        round = r;
        while (settled.load() < r) {
            driver.frames(1);
            (void)storeInt("Wrong_Spot_Time");
            (void)storeInt("no_of_hint");
        }
    }
    // The thread uses this function's locals by reference, so it must be joined before they go out
    // of scope.
    hostThread.join();
    EXPECT_EQ(storeInt("Wrong_Spot_Time"), 3 * kRounds / 2);
    EXPECT_EQ(storeInt("no_of_hint"), 3 * kRounds / 2);
    EXPECT_TRUE(noFlagSet());
}

// Callbacks for one finished video may run at once on the host's threads. The reward flags must
// each be tested and cleared in one exchange: read first and cleared after, two callbacks could
// both see a flag set and pay the video twice. The threads are released together, round after
// round, to make that overlap likely.
TEST_F(SettlementTest, RacingCallbacksPayOneVideoOnceThreads) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    const struct {
        const char* name;
        Request request;
        RewardedVideo reward;
    } cases[] = {{"lives", Request::Lives, RewardedVideo::Lives},
                 {"hints", Request::Hints, RewardedVideo::Hints},
                 {"skip", Request::Skip, RewardedVideo::SkipLevel}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> paid{0};
        std::atomic<int> paidOtherReward{0};
        std::vector<int> paidInRound;
        std::barrier start(kThreads);
        // The last thread to finish a round counts it and asks for the next video.
        std::barrier end(kThreads, [&]() noexcept {
            paidInRound.push_back(paid.exchange(0));
            request(c.request);
        });
        request(c.request);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&] {
                for (int r = 0; r < kRounds; ++r) {
                    start.arrive_and_wait();
                    if (const std::optional<RewardedVideo> taken = takeRewardedVideo()) {
                        ++paid;
                        if (*taken != c.reward) ++paidOtherReward;
                    }
                    end.arrive_and_wait();
                }
            });
        for (auto& t : threads) t.join();
        ASSERT_EQ(paidInRound.size(), static_cast<std::size_t>(kRounds));
        EXPECT_EQ(std::count(paidInRound.begin(), paidInRound.end(), 1), kRounds)
            << "rounds paid twice: " << std::count(paidInRound.begin(), paidInRound.end(), 2);
        EXPECT_EQ(paidOtherReward, 0);
        request(Request::None);
    }
}

TEST_F(SettlementTest, SkipFromTheHostThreadOpensThePlaySceneThreads) {
    askToSkip("Market_", 2);
    std::thread hostThread([] { callCppMethod(); });
    // Half a second of frames, less than the skip's wait, so the callback may land before, during
    // or after them. The 1.5 seconds that follow the join cover the whole wait in each case.
    for (int i = 0; i < 30; ++i) driver.frames(1);
    hostThread.join();
    driver.advance(1.5);
    ASSERT_NE(runningPlay(), nullptr);
    EXPECT_EQ(runningPlay()->picture()->file(), "Market_Velmora_LEVEL_BG_3.webp");
    EXPECT_EQ(storeInt("Market_level_open[3]"), 2);
}

}  // namespace
