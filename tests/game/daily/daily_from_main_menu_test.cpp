// The daily popups as the player reaches them: from the main menu, after the loading screen.
#include "engine/core/director.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_challenge_popup.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "game/daily/daily_reward_popup.h"
#include "game/screens/main_screen.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

namespace {

class DailyFromMainMenuTest : public GameTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        // Loading screen, fade, and the menu's own input lock.
        driver.advance(4.5);
        ASSERT_FALSE(driver.findByType<Main_Screen>().empty());
    }
    template <class T>
    T* only() const {
        auto found = driver.findByType<T>();
        return found.size() == 1 ? found.front() : nullptr;
    }
};

TEST_F(DailyFromMainMenuTest, FirstVisitOpensTheRewardPopupOnce) {
    DailyReward_Popup* popup = only<DailyReward_Popup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->localZOrder(), 100000);
    tapNode(popup->claimButton());
    EXPECT_EQ(storeInt("no_of_hint"), 5);
    driver.advance(1.5);
    EXPECT_TRUE(driver.findByType<DailyReward_Popup>().empty()) << "the claimed popup leaves";

    eng::Director::get().replaceScene(Main_Screen::createScene());
    driver.advance(3.0);
    EXPECT_TRUE(driver.findByType<DailyReward_Popup>().empty());
    // The daily reward button opens a new one.
    tapNode(nodeWithPicture("DailyReward_Button.webp"));
    EXPECT_NE(only<DailyReward_Popup>(), nullptr);
}

TEST_F(DailyFromMainMenuTest, ChallengeButtonThenTodayStartsTheFirstDailyLevel) {
    tapNode(only<DailyReward_Popup>()->claimButton());
    driver.advance(1.5);

    tapNode(nodeWithPicture("DailyChallenge_Button.webp"));
    DailyChallenge_Popup* popup = only<DailyChallenge_Popup>();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->localZOrder(), 100000);

    tapNode(popup->dayButton(1));
    driver.advance(1.0);
    DailyChallenge_Spot_Diff* play = only<DailyChallenge_Spot_Diff>();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(Level_no, 1);
    EXPECT_EQ(storeString("Velmora_Theme_NAME"), "DailyChallenge_");
}

// While a daily popup covers the menu, the back key does nothing at all; once it has closed, the
// menu's back key asks for the exit dialog again.
TEST_F(DailyFromMainMenuTest, BackKeyDoesNothingWhileADailyPopupIsOpen) {
    clearHostCalls();
    driver.back();
    driver.frames(1);
    EXPECT_EQ(hostCallCount("extiDialog"), 0);
    tapNode(only<DailyReward_Popup>()->claimButton());
    driver.advance(1.5);
    driver.back();
    driver.frames(1);
    EXPECT_EQ(hostCallCount("extiDialog"), 1);

    tapNode(nodeWithPicture("DailyChallenge_Button.webp"));
    DailyChallenge_Popup* popup = only<DailyChallenge_Popup>();
    ASSERT_NE(popup, nullptr);
    driver.back();
    driver.frames(1);
    EXPECT_EQ(hostCallCount("extiDialog"), 1);
    EXPECT_FALSE(driver.findByType<Main_Screen>().empty());
    tapNode(popup->closeButton());
    driver.advance(0.5);
    driver.back();
    driver.frames(1);
    EXPECT_EQ(hostCallCount("extiDialog"), 2);
}

}  // namespace
