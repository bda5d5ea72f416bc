// The daily play scene: what differs from the regular one, the completion order and the
// view-complete panel, entered as the challenge popup enters it.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/backend/headless/recording_audio.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/scene/label.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/particle_system.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_challenge_manager.h"
#include "game/daily/daily_challenge_popup.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "game/play/level_layout.h"
#include "game/popups/out_of_lives_popup.h"
#include "game/screens/main_screen.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

namespace {

// Plays single daily levels through the test driver and checks the screen, the store, the host
// calls and the recorded sounds. Tests start with enter(), which sets the clock, the day's level
// range and the shared Level_no before it builds the scene. Most then run findAll() and wait 0.6 s
// for the end panel before they tap one of its buttons. After a change of scene the pointer from
// enter() is out of date, so the current scene has to be fetched with scene().
constexpr double kInstall = 1'800'000'000.0;
constexpr double kDay = 86400.0;

class DailyPlayTest : public GameTest {
protected:
    void SetUp() override {
        // A fatal failure in SetUp() keeps the test body from running, so no test works on a game
        // that did not start.
        ASSERT_TRUE(launchGame());
        // Rated already: no rating dialog in the host log.
        driver.store().setBool("Rate_Once", true);
        driver.store().flush();
    }
    // As the popup does on day `day` for its `level`.
    DailyChallenge_Spot_Diff* enter(int day, int level) {
        // Day 1 begins at the install moment, so day 2 gives kInstall + 86400 + 100. The extra 100
        // s keep the clock off the day boundary.
        eng::setWallClockNow(kInstall + (day - 1) * kDay + 100);
        currentDay = day;
        // Each day has three levels, numbered on across the days: day 2 gives 4 to 6.
        DailyChallenge_MIN_Level_No = DailyChallengeManager::firstLevelOfDay(day);
        DailyChallenge_MAX_Level_No = DailyChallengeManager::lastLevelOfDay(day);
        driver.store().setString("Velmora_Theme_NAME", "DailyChallenge_");
        Level_no = level;
        // Cleared before the scene is built, so that the calls made while building it are in the
        // log the test reads.
        clearHostCalls();
        eng::Director::get().replaceScene(DailyChallenge_Spot_Diff::createScene());
        driver.frames(2);
        return scene();
    }
    // Null when no daily play scene is there; tests that leave for the main menu rely on that.
    DailyChallenge_Spot_Diff* scene() const {
        auto found = driver.findByType<DailyChallenge_Spot_Diff>();
        return found.empty() ? nullptr : found.front();
    }
    // Taps every object still to be found, waiting out the input pause after each find.
    void findAll(DailyChallenge_Spot_Diff* play) {
        // An object that a tap missed keeps its unfound tag and gets another try in the next pass.
        // The limit of three passes ends the loop even if an object can't be found, and the count
        // below then fails.
        for (int round = 0; round < 3 && play->foundObjects() < Spot_Diff::kObjectCount; ++round) {
            for (int k = 1; k <= Spot_Diff::kObjectCount; ++k) {
                if (play->object(k)->tag() != Spot_Diff::kUnfoundTag) continue;
                driver.tap(eng::TestDriver::windowCentre(play->object(k)));
                driver.advance(0.8);
            }
        }
        // ASSERT needs a void function and ends only this helper: after a failure the calling test
        // still runs on.
        ASSERT_EQ(play->foundObjects(), Spot_Diff::kObjectCount);
    }
    void expectAt(const eng::Node* node, float x, float y) {
        EXPECT_FLOAT_EQ(node->position().x, x);
        EXPECT_FLOAT_EQ(node->position().y, y);
    }
    // The level number counts across all days, so day 2's first level has the key ending in _4.
    static std::string flagKey(int level) {
        return "IS_DailyChallenge_LEVEL_Completed_" + std::to_string(level);
    }
    eng::Size win() const { return eng::Director::get().winSize(); }
};

TEST_F(DailyPlayTest, ObjectsFromTheDailyTableDrawnSmallerAndHalfTransparent) {
    DailyChallenge_Spot_Diff* play = enter(2, 5);
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->picture()->file(), "DailyChallenge_Velmora_LEVEL_BG_5.webp");
    const LayoutRecord* record = dailyLayoutRecord(5);
    ASSERT_NE(record, nullptr);
    for (int k = 1; k <= Spot_Diff::kObjectCount; ++k) {
        const eng::Sprite* object = play->object(k);
        EXPECT_EQ(object->file(),
                  "DailyChallenge_Velmora_LEVEL_BG_5_OBJECTS_" + std::to_string(k) + ".webp");
        EXPECT_FLOAT_EQ(object->scaleX(), 0.7f) << k;
        EXPECT_FLOAT_EQ(object->scaleY(), 0.7f) << k;
        EXPECT_EQ(object->opacity(), 150) << k;
        EXPECT_EQ(object->localZOrder(), 500) << k;
        // Objects count from 1 and the record from 0, hence k - 1. The record's values are
        // positions as they stand, while the tray slots below are offsets from the window centre.
        expectAt(object, (*record)[k - 1].dx, (*record)[k - 1].dy);
        // The tray keeps its slots.
        expectAt(play->trayIcon(k), win().width / 2 + traySlots()[k - 1].dx,
                 win().height / 2 + traySlots()[k - 1].dy);
    }
    // Comparing the whole list also fails if the name is sent twice. The two underscores in a row
    // are expected.
    std::vector<std::string> screenNames;
    for (const auto& c : hostCalls())
        if (c.method == "SET_GAME_SCREEN_NAME") screenNames.push_back(c.argument);
    EXPECT_EQ(screenNames, std::vector<std::string>{"DailyChallenge__Spot_Diff_LevelNo=5"});
}

TEST_F(DailyPlayTest, SkipButtonIsOutOfReach) {
    DailyChallenge_Spot_Diff* play = enter(1, 1);
    // A bound is enough for x, since only being far off the screen matters; the height is checked
    // exactly.
    EXPECT_GT(play->skipLevelMenu()->position().x, 1e15f);
    EXPECT_FLOAT_EQ(play->skipLevelMenu()->position().y, win().height / 2 + 460);
}

TEST_F(DailyPlayTest, LevelZeroAndNinetyOnePlayDailyLevelOne) {
    // The values just outside the daily range, as day 30 ends with level 90. enter() stores them
    // in Level_no unchanged, so the correction seen below comes from starting the scene, and it is
    // written back to Level_no.
    for (int stored : {0, 91}) {
        DailyChallenge_Spot_Diff* play = enter(1, stored);
        EXPECT_EQ(Level_no, 1) << stored;
        EXPECT_EQ(play->picture()->file(), "DailyChallenge_Velmora_LEVEL_BG_1.webp") << stored;
        EXPECT_FLOAT_EQ(play->object(1)->position().x, (*dailyLayoutRecord(1))[0].dx) << stored;
    }
}

TEST_F(DailyPlayTest, FirstAndSecondLevelsOfADayLeadToTheNext) {
    // The order matters: both passes share one store, and the progress checked after the loop is
    // the sum of the two.
    for (int level : {4, 5}) {
        SCOPED_TRACE(level);
        DailyChallenge_Spot_Diff* play = enter(2, level);
        findAll(play);
        EXPECT_TRUE(storeBool(flagKey(level)));
        // Finishing a level writes 2 for the one after it: level 4 sets the entry with index 5.
        EXPECT_EQ(storeInt("DailyChallenge_level_open[" + std::to_string(level + 1) + "]"), 2);
        // The finish must be flushed already, before the panel is used, so that a process killed
        // here loses none of it.
        EXPECT_FALSE(driver.store().hasPendingWrites());

        // Comes on top of the 0.8 s findAll() waited after its last tap; by now the panel has
        // grown to full size.
        driver.advance(0.6);
        EXPECT_FLOAT_EQ(play->viewCompletePanel()->scaleX(), 1.0f);
        expectAt(play->viewCompleteNextMenu(), win().width / 2, win().height / 2 - 300);
        expectAt(play->viewCompleteBackMenu(), win().width / 2, win().height / 2 - 500);
        EXPECT_FALSE(play->trophy()->isVisible());
        // The regular level-end panel stays closed.
        EXPECT_FLOAT_EQ(play->pausePanel()->scaleX(), 0.0f);

        tapNode(play->viewCompleteNextButton());
        // Level_no moves on with the tap itself, while the old scene is still shown; the next
        // scene then starts from it.
        EXPECT_EQ(Level_no, level + 1);
        driver.advance(1.0);
        ASSERT_NE(scene(), nullptr);
        EXPECT_EQ(scene()->picture()->file(),
                  "DailyChallenge_Velmora_LEVEL_BG_" + std::to_string(level + 1) + ".webp");
    }
    // Each finished level adds 33, so two of the three make 66.
    EXPECT_EQ(storeInt("LoadingBarVALUE_2"), 66);
}

// A second tap during the 0.5 s wait must not skip a level (here it would reach day 3's level 7).
TEST_F(DailyPlayTest, NextTwiceQuicklyAdvancesOnce) {
    DailyChallenge_Spot_Diff* play = enter(2, 5);
    findAll(play);
    driver.advance(0.6);
    tapNode(play->viewCompleteNextButton());
    tapNode(play->viewCompleteNextButton());
    EXPECT_EQ(Level_no, 6);
    driver.advance(1.0);
    ASSERT_NE(scene(), nullptr);
    // Read again after the scene change, since a second step could also come late, when the
    // delayed change runs.
    EXPECT_EQ(Level_no, 6);
    EXPECT_EQ(scene()->picture()->file(), "DailyChallenge_Velmora_LEVEL_BG_6.webp");
}

TEST_F(DailyPlayTest, BackTwiceQuicklyBuildsTheMainMenuOnce) {
    // Marks the day's other two levels as played, so that level 6 is the one that completes day 2.
    for (int level : {4, 5}) driver.store().setBool(flagKey(level), true);
    DailyChallenge_Spot_Diff* play = enter(2, 6);
    findAll(play);
    driver.advance(0.6);
    clearHostCalls();
    tapNode(play->viewCompleteBackButton());
    tapNode(play->viewCompleteBackButton());
    driver.advance(1.5);
    EXPECT_EQ(driver.findByType<Main_Screen>().size(), 1u);
    // The search above sees only what is in the tree at the end. A menu built and then replaced by
    // a second one would pass it, so the screen names sent to the host are counted too.
    int menusBuilt = 0;
    for (const auto& call : hostCalls())
        if (call.method == "SET_GAME_SCREEN_NAME" && call.argument == "Velmora_MainScreen")
            ++menusBuilt;
    EXPECT_EQ(menusBuilt, 1);
}

// One way out of the end panel: Back then Next (or Next then Back) builds only what the first
// asked for.
TEST_F(DailyPlayTest, TheFirstWayOutOfTheEndPanelIsTheOnlyOne) {
    for (const bool backFirst : {true, false}) {
        SCOPED_TRACE(backFirst ? "back, then next" : "next, then back");
        DailyChallenge_Spot_Diff* play = enter(2, 4);
        findAll(play);
        driver.advance(0.6);
        clearHostCalls();
        // Taken before the taps, because this scene is gone by the time the number is compared. A
        // new play scene has the next serial, so serial + 1 means just one was built.
        const std::uint32_t serial = play->serial();
        tapNode(backFirst ? play->viewCompleteBackButton() : play->viewCompleteNextButton());
        // Puts the second tap in a later frame but still inside the 0.5 s wait before the scene
        // changes.
        driver.advance(0.1);
        tapNode(backFirst ? play->viewCompleteNextButton() : play->viewCompleteBackButton());
        driver.advance(2.0);
        int menusBuilt = 0;
        for (const auto& call : hostCalls())
            if (call.method == "SET_GAME_SCREEN_NAME" && call.argument == "Velmora_MainScreen")
                ++menusBuilt;
        if (backFirst) {
            EXPECT_EQ(menusBuilt, 1);
            EXPECT_EQ(scene(), nullptr);
            // Level_no must stay at 4: the Next tap that came second may not advance it, even with
            // no new scene to show for it.
            EXPECT_EQ(Level_no, 4);
        } else {
            EXPECT_EQ(menusBuilt, 0);
            ASSERT_NE(scene(), nullptr);
            EXPECT_EQ(scene()->serial(), serial + 1);
            EXPECT_EQ(Level_no, 5);
        }
        // The main menu's title spin holds input for 1.5 s.
        driver.advance(2.0);
    }
}

TEST_F(DailyPlayTest, ThirdLevelCompletesTheDay) {
    for (int level : {4, 5}) driver.store().setBool(flagKey(level), true);
    // The progress two finished levels would have left. The third makes it 66 + 33 = 99, so a
    // complete day never reads 100.
    driver.store().setInt("LoadingBarVALUE_2", 66);
    DailyChallenge_Spot_Diff* play = enter(2, 6);
    driver.audio().clear();
    findAll(play);
    driver.advance(0.6);

    EXPECT_EQ(storeInt("LoadingBarVALUE_2"), 99);
    // On the day's last level the Next menu still exists but is moved to a fixed place away from
    // the panel.
    expectAt(play->viewCompleteNextMenu(), DailyChallenge_Spot_Diff::kNextAwayX,
             DailyChallenge_Spot_Diff::kNextAwayY);
    EXPECT_TRUE(play->trophy()->isVisible());
    const auto audible = driver.audio().audibleEffects();
    EXPECT_EQ(std::count(audible.begin(), audible.end(), "DailyChallenge_CrowdCheering.mp3"), 1);

    std::vector<eng::ParticleSystem*> bursts;
    for (auto* p : driver.findByType<eng::ParticleSystem>())
        if (p->file() == "levelup.plist") bursts.push_back(p);
    ASSERT_EQ(bursts.size(), 1u);
    // The burst hangs on the play scene itself and not on the panel, so the panel's scaling does
    // not affect it.
    EXPECT_EQ(bursts[0]->parent(), play);
    EXPECT_EQ(bursts[0]->localZOrder(), 1000);
    EXPECT_FLOAT_EQ(bursts[0]->scaleX(), 2.0f);
    expectAt(bursts[0], win().width / 2, win().height);

    // Only the way back remains; it leads to the main menu, where the popup shows today done.
    tapNode(play->viewCompleteBackButton());
    driver.advance(1.0);
    EXPECT_FALSE(driver.findByType<Main_Screen>().empty());
    // The clock still stands on day 2, so the popup draws that day as today and not as a past one.
    DailyChallenge_Popup* popup = driver.layer()->addChild(DailyChallenge_Popup::create(), 100000);
    driver.frames(1);
    EXPECT_EQ(popup->dayButton(2)->normalImage(), "DailyChallenge_Current_Day_Complete.webp");
    EXPECT_FALSE(popup->dayLabel(2)->isVisible());
}

TEST_F(DailyPlayTest, CheeringFollowsTheEffectsSwitch) {
    driver.store().setBool("IS_VFX_Sound", false);
    for (int level : {1, 2}) driver.store().setBool(flagKey(level), true);
    DailyChallenge_Spot_Diff* play = enter(1, 3);
    findAll(play);
    driver.advance(0.6);
    // Shows that the day was completed, so the missing cheer below can only come from the switch.
    EXPECT_TRUE(play->trophy()->isVisible());
    const auto played = driver.audio().effectsPlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "DailyChallenge_CrowdCheering.mp3"), 0);
}

TEST_F(DailyPlayTest, LevelFinishedAfterTheDayBoundaryCountsForTheCapturedDay) {
    DailyChallenge_Spot_Diff* play = enter(2, 4);
    // The clock now reads kInstall + 2 days + 100 s, which is day 3, while the scene was entered
    // on day 2. The 33 must go to day 2 and leave day 3 at 0.
    eng::advanceWallClock(kDay);
    findAll(play);
    EXPECT_EQ(storeInt("LoadingBarVALUE_2"), 33);
    EXPECT_EQ(storeInt("LoadingBarVALUE_3"), 0);
}

TEST_F(DailyPlayTest, PauseMenuRestartReplaysAndBackGoesToTheMainMenu) {
    // Level 8 is the middle one of day 3 (7 to 9), so a restart that fell back to the day's first
    // level would show.
    DailyChallenge_Spot_Diff* play = enter(3, 8);
    tapNode(play->pauseMenu()->item());
    driver.advance(0.5);
    tapNode(play->replayMenu()->item());
    driver.advance(1.0);
    ASSERT_NE(scene(), nullptr);
    EXPECT_NE(scene(), play);
    EXPECT_EQ(Level_no, 8);
    EXPECT_EQ(scene()->picture()->file(), "DailyChallenge_Velmora_LEVEL_BG_8.webp");

    // The restart replaced the scene, so the pause menu must be taken from the new one.
    play = scene();
    tapNode(play->pauseMenu()->item());
    driver.advance(0.5);
    tapNode(play->levelMenu()->item());
    driver.advance(1.0);
    EXPECT_FALSE(driver.findByType<Main_Screen>().empty());
}

TEST_F(DailyPlayTest, OutOfLivesRestartReplaysTheDailyLevel) {
    // With 0 stored, a single wrong tap is enough to open the popup. It is set before enter(), so
    // the scene starts with it.
    driver.store().setInt("Wrong_Spot_Time", 0);
    DailyChallenge_Spot_Diff* play = enter(1, 2);
    // A spot of the picture away from every object.
    const eng::Vec2 centre{win().width / 2, win().height / 2};
    eng::Vec2 miss = centre;
    // Tries the centre, then 150 and 300 points to either side of it in height, and takes the
    // first point outside all object boxes. A tap inside a box would count as a find.
    for (float dy : {0.f, 150.f, -150.f, 300.f, -300.f}) {
        miss = centre + eng::Vec2{0, dy};
        bool clear = true;
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k)
            if (play->object(k)->worldBoundingBox().contains(miss)) clear = false;
        if (clear) break;
    }
    driver.tap(miss);
    driver.advance(0.5);
    auto popups = driver.findByType<OutOfLivesPopup>();
    ASSERT_EQ(popups.size(), 1u);
    tapNode(popups[0]->restartButton());
    driver.advance(1.0);
    ASSERT_NE(scene(), nullptr);
    EXPECT_NE(scene(), play);
    EXPECT_EQ(scene()->picture()->file(), "DailyChallenge_Velmora_LEVEL_BG_2.webp");
}

}  // namespace
