// The main menu: its title by language, the first-visit flag, the input lock from 1.0 s to 2.5 s,
// the back key, Play and the title spin.
#include "game/screens/main_screen.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_challenge_popup.h"
#include "game/daily/daily_reward_popup.h"
#include "game/screens/language_selection.h"
#include "game/screens/settings_column.h"
#include "game/screens/theme_screen.h"
#include "game/screens/title_picture.h"
#include "game/state/shared_state.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

// Follows the main menu along its own timeline: at 1.0 s input locks and the settings column
// unfolds by itself, and at 2.5 s input is free again. The fixture launches to the menu and keeps
// its pointer, which tells whether the same menu is still shown. Tests that need taps first run
// the clock to 2.6 s. Where a test builds another menu with show(), the saved pointer no longer
// names the one on screen, and the clock has to be restarted to match the new timeline.
class MainScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        menu = launchToMainMenu<Main_Screen>();
        ASSERT_NE(menu, nullptr);
    }
    void tapPlay() { tapNode(menu->playButton()); }

    Main_Screen* menu = nullptr;
};

// A stored choice from 1 to 11 decides the title; with any other value in these cases the device
// language does.
struct TitleCase {
    int setLanguage;
    const char* device;
    const char* title;
};

class MainScreenTitleTest : public MainScreenTest,
                            public ::testing::WithParamInterface<TitleCase> {};

TEST_P(MainScreenTitleTest, TitleFollowsTheChoiceOrTheDeviceLanguage) {
    const TitleCase& c = GetParam();
    driver.store().setInt("set_language", c.setLanguage);
    eng::Director::get().setDeviceLanguage(c.device);
    // SetUp's menu already has its title, so a new one is built after the store and the device
    // language are set.
    show(Main_Screen::createScene());
    auto* rebuilt = screen<Main_Screen>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->title()->file(), c.title);
    EXPECT_TRUE(rebuilt->title()->hasPicture());
}

// 0, -1 and 12 lie outside the range and fall back to the device language, while 1 and 11 are its
// two ends. Choice 1 on a device set to "es" gives title 1, not 11, so the choice wins. "pt" has
// no title of its own and gets 3, the same as "en".
INSTANTIATE_TEST_SUITE_P(
    Languages, MainScreenTitleTest,
    ::testing::Values(
        TitleCase{0, "en", "Language_title_3.webp"}, TitleCase{0, "ar", "Language_title_1.webp"},
        TitleCase{0, "zh", "Language_title_2.webp"}, TitleCase{0, "fr", "Language_title_4.webp"},
        TitleCase{0, "de", "Language_title_5.webp"}, TitleCase{0, "ja", "Language_title_8.webp"},
        TitleCase{0, "ko", "Language_title_9.webp"}, TitleCase{0, "ru", "Language_title_10.webp"},
        TitleCase{0, "es", "Language_title_11.webp"}, TitleCase{0, "pt", "Language_title_3.webp"},
        TitleCase{12, "de", "Language_title_5.webp"}, TitleCase{-1, "ko", "Language_title_9.webp"},
        // 6 and 7 exist only as a choice.
        TitleCase{6, "fr", "Language_title_6.webp"}, TitleCase{7, "en", "Language_title_7.webp"},
        TitleCase{1, "es", "Language_title_1.webp"},
        TitleCase{11, "en", "Language_title_11.webp"}));

// Not derived from MainScreenTest, whose SetUp would already have launched without the first-visit
// argument.
class MainScreenFirstVisitTest : public ScreensTest {};

TEST_F(MainScreenFirstVisitTest, DailyRewardPopupOpensAtHalfASecondOnceEverEvenAfterARestart) {
    auto* menu = launchToMainMenu<Main_Screen>(true);
    ASSERT_NE(menu, nullptr);
    // The flag is stored as soon as the menu is up, half a second before the popup opens.
    EXPECT_TRUE(storeBool("IS_DailyReward_FirstOpen"));
    EXPECT_EQ(hostCallCount("SET_GAME_SCREEN_NAME"), 1);
    at(0.45);
    EXPECT_TRUE(driver.findByType<DailyReward_Popup>().empty());
    at(0.55);
    const auto popups = driver.findByType<DailyReward_Popup>();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front()->parent(), menu);
    EXPECT_EQ(popups.front()->localZOrder(), 100000);
    at(1.0);
    shoot("main_menu_first_visit");

    // A later visit, and a later launch, show no popup.
    show(Main_Screen::createScene());
    // The old clock already stands past 1.0 s, so without a restart the new menu would not be
    // given the time in which a popup could open.
    startClock();
    at(1.0);
    EXPECT_TRUE(driver.findByType<DailyReward_Popup>().empty());
    ASSERT_TRUE(relaunchGame());
    ASSERT_TRUE(waitUntil([&] { return screen<Main_Screen>() != nullptr; }, 3.0));
    startClock();
    at(1.0);
    EXPECT_TRUE(storeBool("IS_DailyReward_FirstOpen"));
    EXPECT_TRUE(driver.findByType<DailyReward_Popup>().empty());
}

TEST_F(MainScreenTest, TapsBetweenOneAndTwoAndAHalfSecondsDoNothing) {
    at(1.05);
    EXPECT_FALSE(inputEnabled());
    tapPlay();
    tapNode(nodeWithPicture("Multi_Button.webp"));
    at(2.4);
    tapPlay();
    EXPECT_EQ(screen<Main_Screen>(), menu);
    EXPECT_TRUE(driver.findByType<LanguageSelection>().empty());
    EXPECT_FALSE(inputEnabled());
    at(2.55);
    EXPECT_TRUE(inputEnabled());
    audio().clear();
    tapPlay();
    EXPECT_NE(screen<Theme_Screen>(), nullptr);
    // The lookup already reports the incoming theme screen while the transition is still running.
    EXPECT_TRUE(eng::Director::get().isInTransition());
    EXPECT_EQ(audio().effectsPlayed().front(), "PLay_button.wav");
}

TEST_F(MainScreenTest, BackKeyCountsOnlyFromTwoAndAHalfSeconds) {
    // Input is not yet locked at 0.5 s, so this press shows that the back key has a wait of its
    // own, beyond the lock. The presses at 1.5 s and 2.45 s fall inside the lock.
    at(0.5);
    driver.back();
    at(1.5);
    driver.back();
    at(2.45);
    driver.back();
    EXPECT_EQ(hostCallCount("extiDialog"), 0);
    at(2.6);
    driver.back();
    EXPECT_EQ(hostCallCount("extiDialog"), 1);
    // The menu asks and stays.
    EXPECT_EQ(screen<Main_Screen>(), menu);
}

TEST_F(MainScreenTest, PlayInsideTheTitlesBoxStartsTheGameWithoutASpin) {
    at(2.6);
    // Moves the title onto Play so that one tap lies in both boxes. The assertion below guards
    // this setup, as a tap outside the title would prove nothing.
    menu->title()->setPosition(menu->playButton()->position());
    ASSERT_TRUE(menu->title()->worldBoundingBox().contains(
        eng::TestDriver::windowCentre(menu->playButton())));
    tapPlay();
    EXPECT_NE(screen<Theme_Screen>(), nullptr);
    // A title spin locks input at once, so input still being enabled shows that no spin began.
    EXPECT_TRUE(inputEnabled());
}

TEST_F(MainScreenTest, EveryTitleTapSpinsAndLocksInputForAnotherOneAndAHalfSeconds) {
    at(2.6);
    tapNode(menu->title());
    // The lock runs from the tap, not from the menu's start: a tap at about 2.6 s holds input
    // until about 4.1 s, and 1.4 s and 1.55 s later lie on either side of its end.
    const double tapped = clock();
    EXPECT_FALSE(inputEnabled());
    at(tapped + 1.4);
    tapPlay();
    EXPECT_EQ(screen<Main_Screen>(), menu);
    at(tapped + 1.55);
    EXPECT_TRUE(inputEnabled());
    tapNode(menu->title());
    EXPECT_FALSE(inputEnabled());
}

TEST_F(MainScreenTest, SettingsColumnUnfoldsByItselfAtOneSecond) {
    SettingsColumn* panel = menu->settingPanel();
    ASSERT_NE(panel, nullptr);
    // The global must point at the column of the menu on screen.
    EXPECT_EQ(Mainscreen_setting, panel);
    EXPECT_FALSE(panel->isUnfolded());
    audio().clear();
    at(1.05);
    EXPECT_TRUE(panel->isUnfolded());
    // The automatic press sounds like a real one.
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
    at(2.5);
    // The step of 100 belongs to a 1024-high design and grows with the height: at 1366 it is about
    // 133.4, so the button with index 2 sits about 266.8 below the settings button.
    const float h = eng::Director::get().visibleSize().height;
    const float top = panel->buttonMenu(SettingsColumn::kSettings)->position().y;
    for (int i = 1; i < SettingsColumn::kButtonCount; ++i) {
        const auto column = static_cast<SettingsColumn::Column>(i);
        EXPECT_NEAR(panel->buttonMenu(column)->position().y,
                    top - 100.0f * static_cast<float>(i) * h / 1024, 0.01f)
            << "column " << i;
    }
}

TEST_F(MainScreenTest, LanguageButtonOpensThePopupOverTheMenu) {
    at(2.6);
    audio().clear();
    tapNode(nodeWithPicture("Multi_Button.webp"));
    const auto popups = driver.findByType<LanguageSelection>();
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front()->parent(), menu);
    // Below the daily popups' 100000, so a daily popup on the same menu is drawn over this one.
    EXPECT_EQ(popups.front()->localZOrder(), 5000);
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
}

TEST_F(MainScreenTest, DailyButtonsOpenTheirPopupsWithTheTapSound) {
    at(2.6);
    audio().clear();
    tapNode(nodeWithPicture("DailyReward_Button.webp"));
    EXPECT_EQ(audio().effectsPlayed().front(), "Tap.mp3");
    ASSERT_EQ(driver.findByType<DailyReward_Popup>().size(), 1u);
    EXPECT_EQ(driver.findByType<DailyReward_Popup>().front()->localZOrder(), 100000);

    // The reward popup still covers the first menu, so the challenge button is tapped on a new
    // one, again after its lock has ended.
    show(Main_Screen::createScene());
    startClock();
    at(2.6);
    audio().clear();
    tapNode(nodeWithPicture("DailyChallenge_Button.webp"));
    EXPECT_EQ(audio().effectsPlayed().front(), "Tap.mp3");
    ASSERT_EQ(driver.findByType<DailyChallenge_Popup>().size(), 1u);
    EXPECT_EQ(driver.findByType<DailyChallenge_Popup>().front()->localZOrder(), 100000);
}

}  // namespace
