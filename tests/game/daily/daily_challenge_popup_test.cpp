// The daily challenge popup over a plain screen: day states, today's bar, the day buttons and
// closing.
#include <string>
#include <vector>

#include "engine/assets/asset_paths.h"
#include "engine/backend/headless/recording_audio.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/scene/label.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/menu.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_challenge_popup.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

namespace {

// The wall-clock second the calendar counts from. Launching stores the same value as the install
// time, so moving the clock a whole number of kDay past it picks the day the popup shows.
constexpr double kInstall = 1'800'000'000.0;
constexpr double kDay = 86400.0;
constexpr const char* kToday = "DailyChallenge_Current_Day_Effect.webp";
constexpr const char* kCompleted = "DailyChallenge_Current_Day_Complete.webp";
constexpr const char* kMissed = "DailyChallenge_Day_grayscale.webp";
constexpr const char* kFuture = "DailyChallenge_Day_1.webp";

// Each test sets the clock and the stored progress first and then calls open(), because the
// expectations rely on the popup reading both as it opens. The levels of day d run from 3 * (d -
// 1) + 1 to 3 * d, so day 4 has levels 10, 11 and 12.
class DailyChallengePopupTest : public GameTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        showOpener();
    }
    // A plain screen the popups open over.
    void showOpener() {
        auto scene = eng::Scene::create();
        opener_ = scene->addChild(eng::Layer::create());
        eng::Director::get().replaceScene(std::move(scene));
        driver.frames(1);
        // Kept for comparison with driver.scene() after a tap: an equal pointer means that no
        // level was opened.
        openerScene_ = driver.scene();
    }
    // Day 1 is the install day, hence day - 1: day 4 gives kInstall + 259200 + 100. The extra 100
    // seconds keep the clock off the exact boundary between two days.
    void setToday(int day) { eng::setWallClockNow(kInstall + (day - 1) * kDay + 100); }
    void complete(int level) {
        driver.store().setBool("IS_DailyChallenge_LEVEL_Completed_" + std::to_string(level), true);
    }
    // Progress is stored apart from the completion flags that complete() sets, so a test that
    // needs a finished day to be consistent has to set both. One level is worth 33, three are 99.
    void setProgress(int day, int value) {
        driver.store().setInt("LoadingBarVALUE_" + std::to_string(day), value);
    }
    DailyChallenge_Popup* open() {
        // The popup belongs to opener_'s tree, and the returned pointer is good until the popup is
        // closed or the scene replaced.
        DailyChallenge_Popup* popup = opener_->addChild(DailyChallenge_Popup::create(), 100000);
        driver.frames(1);
        // Cleared after the opening frame, so that sounds and host calls seen later come from the
        // test's own taps.
        driver.audio().clear();
        clearHostCalls();
        return popup;
    }
    bool dailySceneShown() const { return !driver.findByType<DailyChallenge_Spot_Diff>().empty(); }
    std::vector<std::string> toasts() const {
        std::vector<std::string> out;
        for (const auto& c : hostCalls())
            if (c.method == "Toast_Show") out.push_back(c.argument);
        return out;
    }
    eng::Layer* opener_ = nullptr;
    eng::Scene* openerScene_ = nullptr;
};

TEST_F(DailyChallengePopupTest, FirstDayShowsOnlyDayOneAsToday) {
    DailyChallenge_Popup* popup = open();
    EXPECT_EQ(currentDay, 1);
    EXPECT_EQ(DailyChallenge_MIN_Level_No, 1);
    EXPECT_EQ(DailyChallenge_MAX_Level_No, 3);
    for (int d = 1; d <= 30; ++d) {
        EXPECT_EQ(popup->dayButton(d)->normalImage(), d == 1 ? kToday : kFuture) << d;
        // The pressed picture is the normal one, so a day doesn't change its look while held.
        EXPECT_EQ(popup->dayButton(d)->pressedImage(), popup->dayButton(d)->normalImage()) << d;
        EXPECT_EQ(popup->dayButton(d)->tag(), d);
        EXPECT_TRUE(popup->dayLabel(d)->isVisible()) << d;
        EXPECT_EQ(popup->dayLabel(d)->string(), std::to_string(d));
        EXPECT_EQ(popup->progressBar(d)->isVisible(), d == 1) << d;
        EXPECT_EQ(popup->progressBack(d)->isVisible(), d == 1) << d;
    }
    EXPECT_FLOAT_EQ(popup->progressBar(1)->percent(), 0.0f);
    EXPECT_FLOAT_EQ(popup->scaleX(), 1.2f);
}

TEST_F(DailyChallengePopupTest, DayGridSixColumnsFiveRows) {
    DailyChallenge_Popup* popup = open();
    const eng::Size win = eng::Director::get().winSize();
    // Columns and rows are both 94 apart: day 6 is five steps right of day 1 (-235 + 470 = 235),
    // day 7 wraps to the next row (130 - 94 = 36), and day 30 is four rows down (130 - 376 =
    // -246).
    const struct {
        int day;
        float dx, dy;
    } cases[] = {{1, -235, 130}, {6, 235, 130}, {7, -235, 36}, {30, 235, -246}};
    for (const auto& c : cases) {
        // The offset sits on the button's parent, in the popup's own unscaled coordinates. Scaled
        // by 1.2, day 1's offset of -235, 130 becomes -282, 156 on the window.
        const eng::Vec2 at = popup->dayButton(c.day)->parent()->position();
        EXPECT_FLOAT_EQ(at.x, win.width / 2 + c.dx) << c.day;
        EXPECT_FLOAT_EQ(at.y, win.height / 2 + c.dy) << c.day;
        // On the window the whole calendar is 1.2 times as large about the window's centre.
        const eng::Vec2 shown = eng::TestDriver::windowCentre(popup->dayButton(c.day));
        EXPECT_NEAR(shown.x, win.width / 2 + 1.2f * c.dx, 0.5f) << c.day;
        EXPECT_NEAR(shown.y, win.height / 2 + 1.2f * c.dy, 0.5f) << c.day;
    }
}

TEST_F(DailyChallengePopupTest, PastDaysByTheirProgress) {
    setToday(5);
    // Day 1 played fully, day 2 two levels, day 3 one, day 4 none.
    setProgress(1, 99);
    // Two levels out of three still count as missed: 66 gets the same picture as 33 or no progress
    // at all, and the number stays visible. Just the completed picture hides it.
    setProgress(2, 66);
    setProgress(3, 33);
    DailyChallenge_Popup* popup = open();
    const struct {
        int day;
        const char* picture;
        bool label;
    } cases[] = {{1, kCompleted, false}, {2, kMissed, true}, {3, kMissed, true}, {4, kMissed, true},
                 {5, kToday, true},      {6, kFuture, true}, {30, kFuture, true}};
    for (const auto& c : cases) {
        EXPECT_EQ(popup->dayButton(c.day)->normalImage(), c.picture) << c.day;
        EXPECT_EQ(popup->dayLabel(c.day)->isVisible(), c.label) << c.day;
    }
    // Day 5 starts after four days of three levels: 4 * 3 + 1 = 13.
    EXPECT_EQ(DailyChallenge_MIN_Level_No, 13);
    EXPECT_EQ(DailyChallenge_MAX_Level_No, 15);
}

TEST_F(DailyChallengePopupTest, TodaysBarShowsTheStoredProgress) {
    setToday(2);
    // Each pass opens another popup above the earlier ones, so the checks go through the returned
    // pointer. The last value, 132, lies past the full bar and must be held at 100.
    for (int value : {0, 33, 66, 99, 132}) {
        setProgress(2, value);
        DailyChallenge_Popup* popup = open();
        EXPECT_FLOAT_EQ(popup->progressBar(2)->percent(),
                        value > 100 ? 100.0f : static_cast<float>(value))
            << value;
        EXPECT_TRUE(popup->progressBar(2)->isVisible());
        EXPECT_FALSE(popup->progressBar(1)->isVisible());
    }
}

TEST_F(DailyChallengePopupTest, FutureDayOnlyPlaysTheTapSound) {
    setToday(3);
    DailyChallenge_Popup* popup = open();
    tapNode(popup->dayButton(4));
    driver.advance(1.0);
    EXPECT_EQ(driver.audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
    // The theme is still the launch default, whereas a tap on today or a past day switches it to
    // DailyChallenge_.
    EXPECT_EQ(storeString("Velmora_Theme_NAME"), "SteampunkCity_");
    EXPECT_EQ(driver.scene(), openerScene_);
    EXPECT_TRUE(hostCalls().empty());
}

// A past day is no way back to its own levels: tapping day 1 or 2 on day 4 opens one of levels 10
// to 12. The lowest unfinished one wins, so with 10 and 12 done it is 11.
TEST_F(DailyChallengePopupTest, TodayOrAnEarlierDayStartsTodaysFirstUnfinishedLevel) {
    const struct {
        const char* name;
        int tapped;
        std::vector<int> done;
        int expectedLevel;
    } cases[] = {
        {"today, nothing done", 4, {}, 10},
        {"today, first done", 4, {10}, 11},
        {"today, first and third done", 4, {10, 12}, 11},
        {"today, first two done", 4, {10, 11}, 12},
        {"past missed day", 2, {}, 10},
        {"past completed day", 1, {1, 2, 3, 10}, 11},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh opener for each case: the last one left for a daily scene.
        showOpener();
        setToday(4);
        setProgress(1, 99);
        // The store outlives each case, so flags from the previous one are reset for days 1 to 4
        // before this case sets its own.
        for (int level = 1; level <= 12; ++level)
            driver.store().setBool("IS_DailyChallenge_LEVEL_Completed_" + std::to_string(level),
                                   false);
        for (int level : c.done) complete(level);
        DailyChallenge_Popup* popup = open();
        tapNode(popup->dayButton(c.tapped));
        EXPECT_EQ(storeString("Velmora_Theme_NAME"), "DailyChallenge_");
        EXPECT_EQ(Level_no, c.expectedLevel);
        driver.advance(0.5);
        EXPECT_TRUE(dailySceneShown());
        EXPECT_TRUE(toasts().empty());
    }
}

// Where pictures arrive later (the browser): the popup asks for today's, and a tap before they
// are here says so instead of opening a level without its picture.
class LateDailyPictures : public eng::DeferredAssets {
public:
    bool ready(std::string_view name) override {
        // Just names starting with this prefix are held back; other assets report ready, so the
        // popup itself can be drawn.
        return here || name.rfind("DailyChallenge_Velmora_LEVEL_BG_", 0) != 0;
    }
    void request(std::string_view name) override { requested.emplace_back(name); }
    float progress(std::string_view) override { return here ? 1.0f : 0.0f; }
    bool here = false;
    std::vector<std::string> requested;
};

TEST_F(DailyChallengePopupTest, TodaysPicturesAreAskedForAndAwaited) {
    // Shared, so the test can still flip `here` after handing the object over.
    auto late = std::make_shared<LateDailyPictures>();
    eng::setDeferredAssets(late);
    // A destructor does the removal because a failed ASSERT returns early, and later tests would
    // otherwise keep waiting for pictures.
    struct Uninstall {
        ~Uninstall() { eng::setDeferredAssets(nullptr); }
    } uninstall;
    setToday(4);
    DailyChallenge_Popup* popup = open();
    ASSERT_FALSE(late->requested.empty());
    EXPECT_EQ(late->requested.front(), "DailyChallenge_Velmora_LEVEL_BG_10.webp");

    // A marker outside today's range of 10 to 12: if it survives the tap, no level was chosen.
    Level_no = 17;
    tapNode(popup->dayButton(4));
    driver.advance(0.5);
    EXPECT_FALSE(dailySceneShown());
    EXPECT_EQ(Level_no, 17);
    EXPECT_EQ(toasts(), std::vector<std::string>{
                            "Today's pictures are still loading. Try again in a moment."});

    late->here = true;
    tapNode(popup->dayButton(4));
    driver.advance(0.5);
    EXPECT_TRUE(dailySceneShown());
    EXPECT_EQ(Level_no, 10);
}

TEST_F(DailyChallengePopupTest, AllThreeDoneShowsCompletedAndTheToastOnce) {
    setToday(2);
    for (int level : {4, 5, 6}) complete(level);
    setProgress(2, 99);
    DailyChallenge_Popup* popup = open();
    EXPECT_EQ(popup->dayButton(2)->normalImage(), kCompleted);
    EXPECT_FALSE(popup->dayLabel(2)->isVisible());
    // Three finished levels leave the bar at 99, not rounded up to 100.
    EXPECT_FLOAT_EQ(popup->progressBar(2)->percent(), 99.0f);

    Level_no = 17;
    tapNode(popup->dayButton(2));
    driver.advance(1.0);
    EXPECT_EQ(toasts(),
              std::vector<std::string>{"Todays Challenge Completed. Come Back Tomorrow!"});
    EXPECT_EQ(Level_no, 17);
    EXPECT_EQ(driver.scene(), openerScene_);
    // The theme is switched even though no level opens.
    EXPECT_EQ(storeString("Velmora_Theme_NAME"), "DailyChallenge_");
}

TEST_F(DailyChallengePopupTest, CloseTakesThePopupAwayAndReopeningIsFresh) {
    setToday(2);
    tapNode(open()->closeButton());
    EXPECT_EQ(driver.audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
    EXPECT_TRUE(driver.findByType<DailyChallenge_Popup>().empty())
        << "a closed calendar leaves its opener";
    // Taps reach the screen beneath again.
    int openerTouches = 0;
    // Returning true claims the touch. A count of exactly one shows that nothing left over from
    // the closed popup swallows it.
    auto listener = eng::TouchOneByOneListener::create();
    listener->onBegan = [&](eng::Touch&) {
        ++openerTouches;
        return true;
    };
    opener_->addEventListener(std::move(listener));
    driver.tap({384, 500});
    driver.frames(1);
    EXPECT_EQ(openerTouches, 1);

    // Day 2 is finished and the clock moved on while no popup is open, so the second one must work
    // out its days anew.
    for (int level : {4, 5, 6}) complete(level);
    setProgress(2, 99);
    setToday(3);
    DailyChallenge_Popup* second = open();
    EXPECT_EQ(currentDay, 3);
    EXPECT_EQ(second->dayButton(2)->normalImage(), kCompleted);
    EXPECT_EQ(second->dayButton(3)->normalImage(), kToday);
    EXPECT_EQ(driver.findByType<DailyChallenge_Popup>().size(), 1u);
}

TEST_F(DailyChallengePopupTest, BackKeyAndBackdropDoNothing) {
    DailyChallenge_Popup* popup = open();
    const eng::Vec2 before = popup->position();
    driver.back();
    // A point near the window's corner, well outside the day grid, whose leftmost column is
    // centred at x = 102.
    driver.tap({20, 20});
    driver.frames(2);
    EXPECT_EQ(popup->position().x, before.x);
    EXPECT_EQ(driver.scene(), openerScene_);
    EXPECT_TRUE(driver.audio().effectsPlayed().empty());
    EXPECT_TRUE(hostCalls().empty());
}

}  // namespace
