// The settings column: the two switches with their sounds, volumes and stored values, the 1.0 s
// lock of all five buttons, and fold and unfold moves that overlap.
#include "game/screens/settings_column.h"
#include "engine/core/services.h"
#include "engine/scene/menu.h"
#include "engine/store/key_value_store.h"
#include "game/screens/main_screen.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

using Event = eng::RecordingAudio::Event;

// Each test starts on a main menu that SetUp has launched, moves to 2.6 s on the screen clock,
// clears the audio record where it compares sounds, presses buttons, and checks the sounds, stored
// values and pictures that result. The running scene owns the menu and its column, so the two
// plain pointers kept here go stale once another scene is shown; rebuildMenu() fetches them again.
class SettingPanelTest : public ScreensTest {
protected:
    // A fatal failure here keeps the test body from running, so the bodies use both pointers
    // without checking them.
    void SetUp() override {
        menu = launchToMainMenu<Main_Screen>();
        ASSERT_NE(menu, nullptr);
        panel = menu->settingPanel();
        ASSERT_NE(panel, nullptr);
    }
    // A new menu on the stored values; waits until its input is free again.
    void rebuildMenu() {
        // Values a test wants the new menu to start from must be in the store before this line,
        // since it builds the menu and runs its first frame.
        show(Main_Screen::createScene());
        startClock();
        menu = screen<Main_Screen>();
        panel = menu->settingPanel();
        at(2.6);
    }
    // Finds the button through the current panel at each press, so it also works after a rebuild.
    void press(SettingsColumn::Column column) { tapNode(panel->button(column)); }
    // Effects played and volume changes, in order, as short strings.
    std::vector<std::string> soundLog() {
        std::vector<std::string> log;
        // Other kinds of event, such as a start of the music, are left out of the log.
        for (const Event& e : audio().events()) {
            if (e.kind == Event::PlayEffect)
                log.push_back(e.file + (e.effectsVolume > 0 ? "" : " (silent)"));
            else if (e.kind == Event::SetEffectsVolume)
                log.push_back("effects " + std::to_string(static_cast<int>(e.effectsVolume * 10)));
            else if (e.kind == Event::SetMusicVolume)
                log.push_back("music " +
                              std::to_string(static_cast<int>(e.musicVolume * 10 + 0.5f)));
        }
        return log;
    }

    Main_Screen* menu = nullptr;
    SettingsColumn* panel = nullptr;
};

// The order is the point: the tap is played before the volume drops to 0, and the confirming sound
// after it is back at 1.0, so both can be heard. The exact strings check this too, since a sound
// played at volume 0 would be logged with " (silent)".
TEST_F(SettingPanelTest, EffectsOffPlaysTheTapThenMutesAndOnConfirmsAfterUnmuting) {
    at(2.6);
    audio().clear();
    press(SettingsColumn::kEffects);
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"Tap.mp3", "effects 0"}));
    // The second argument is the reverse of the expected value, so a key that was never written
    // cannot pass.
    EXPECT_FALSE(storeBool("IS_VFX_Sound", true));
    EXPECT_EQ(panel->button(SettingsColumn::kEffects)->normalImage(), "Setting_VFX-Off.webp");
    EXPECT_EQ(panel->button(SettingsColumn::kEffects)->pressedImage(), "Setting_VFX-Off.webp");

    // 1.05 s is 63 frames, three more than the 1.0 s lock.
    at(clock() + 1.05);
    audio().clear();
    press(SettingsColumn::kEffects);
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"effects 10", "tap_sound.mp3"}));
    EXPECT_TRUE(storeBool("IS_VFX_Sound", false));
    EXPECT_EQ(panel->button(SettingsColumn::kEffects)->normalImage(), "Setting_VFX-On.webp");
}

// An effect played at volume 0 would still be logged, so a log of only "music 3" shows that no
// effect was played at all.
TEST_F(SettingPanelTest, MusicOnWhileEffectsAreOffIsSilent) {
    driver.store().setBool("IS_VFX_Sound", false);
    driver.store().setBool("IS_BackGround_Sound", false);
    rebuildMenu();
    audio().clear();
    press(SettingsColumn::kMusic);
    EXPECT_EQ(soundLog(), std::vector<std::string>{"music 3"});
    EXPECT_TRUE(audio().audibleEffects().empty());
    EXPECT_TRUE(storeBool("IS_BackGround_Sound"));
    EXPECT_EQ(panel->button(SettingsColumn::kMusic)->normalImage(), "Setting_Sound-On.webp");

    at(clock() + 1.05);
    audio().clear();
    press(SettingsColumn::kMusic);
    EXPECT_EQ(soundLog(), std::vector<std::string>{"music 0"});
    EXPECT_FALSE(storeBool("IS_BackGround_Sound", true));
}

// With effects on, the same press puts one sound before the volume change and one after it.
TEST_F(SettingPanelTest, MusicOnWithEffectsOnConfirms) {
    driver.store().setBool("IS_BackGround_Sound", false);
    rebuildMenu();
    audio().clear();
    press(SettingsColumn::kMusic);
    EXPECT_EQ(soundLog(), (std::vector<std::string>{"Tap.mp3", "music 3", "tap_sound.mp3"}));
}

// Music off, background, foreground: the music stays paused, as it should. Switching it on again
// must resume it, not only raise its volume.
TEST_F(SettingPanelTest, MusicSwitchedOnAfterABackgroundTripPlays) {
    at(2.6);
    // The trip to the background tests nothing unless the music was running before it.
    ASSERT_TRUE(audio().isBackgroundMusicPlaying());
    press(SettingsColumn::kMusic);
    ASSERT_FALSE(storeBool("IS_BackGround_Sound", true));
    driver.enterBackground();
    driver.enterForeground();
    driver.frames(1);
    EXPECT_TRUE(audio().isBackgroundMusicPaused());

    at(clock() + 1.05);
    press(SettingsColumn::kMusic);
    EXPECT_TRUE(storeBool("IS_BackGround_Sound"));
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), 0.3f);
    EXPECT_TRUE(audio().isBackgroundMusicPlaying());
    // It goes on from where it was paused: resumed, not started again.
    int starts = 0;
    // This test never clears the audio record, so the start made at launch is still in it; a
    // restart would bring the count to 2.
    for (const Event& e : audio().events()) starts += e.kind == Event::PlayMusic;
    EXPECT_EQ(starts, 1);
}

TEST_F(SettingPanelTest, ASecondPressWithinOneSecondIsIgnored) {
    at(2.6);
    ASSERT_TRUE(panel->isUnfolded());
    press(SettingsColumn::kSettings);
    const double first = clock();
    EXPECT_FALSE(panel->isUnfolded());
    at(first + 0.5);
    press(SettingsColumn::kSettings);
    EXPECT_FALSE(panel->isUnfolded());
    // Every button is locked, not only the one pressed.
    press(SettingsColumn::kEffects);
    EXPECT_TRUE(storeBool("IS_VFX_Sound", false));
    // The lock runs from the accepted press. The two ignored ones came 0.55 s ago, so if they
    // renewed it, this press would be refused as well.
    at(first + 1.05);
    press(SettingsColumn::kSettings);
    EXPECT_TRUE(panel->isUnfolded());
}

TEST_F(SettingPanelTest, ColumnEndsStackedWhenFoldAndUnfoldOverlap) {
    at(2.6);
    // The resting places of the unfolded column, kept as the reference for the end of the second
    // move.
    std::vector<eng::Vec2> unfolded;
    for (int i = 0; i < SettingsColumn::kButtonCount; ++i)
        unfolded.push_back(panel->buttonMenu(static_cast<SettingsColumn::Column>(i))->position());
    press(SettingsColumn::kSettings);
    const double folded = clock();
    // Unfold again while the lowest buttons are still on their way up (their move lasts 1.3 s).
    at(folded + 1.02);
    // 1.02 s is past the 1.0 s lock, so the press counts, yet short of 1.3 s, so the two moves
    // overlap.
    press(SettingsColumn::kSettings);
    ASSERT_TRUE(panel->isUnfolded());
    at(clock() + 1.5);
    for (int i = 0; i < SettingsColumn::kButtonCount; ++i) {
        const eng::Vec2 p = panel->buttonMenu(static_cast<SettingsColumn::Column>(i))->position();
        // Where a button was when the second move began must not shift the place where it ends.
        EXPECT_NEAR(p.x, unfolded[static_cast<std::size_t>(i)].x, 0.01f) << "column " << i;
        EXPECT_NEAR(p.y, unfolded[static_cast<std::size_t>(i)].y, 0.01f) << "column " << i;
    }
}

TEST_F(SettingPanelTest, MoreGamesAndShareAskTheHost) {
    at(2.6);
    press(SettingsColumn::kMore);
    // The lock covers all five buttons, so Share would be ignored without this wait.
    at(clock() + 1.05);
    press(SettingsColumn::kShare);
    EXPECT_EQ(hostCallCount("moreGames"), 1);
    EXPECT_EQ(hostCallCount("shareApp"), 1);
}

// Switch pictures and volumes follow the store; an absent value counts as effects on, music off.
struct SwitchCase {
    int effects;  // -1 absent, 0 false, 1 true
    int music;
    const char* effectsImage;
    const char* musicImage;
    float effectsVolume;
    float musicVolume;
};

class SettingSwitchTest : public SettingPanelTest,
                          public ::testing::WithParamInterface<SwitchCase> {};

// SetUp has already launched a menu, so each case first changes the store and then rebuilds the
// menu on it. One press of each switch must then turn its state round, with the picture following
// the stored value.
TEST_P(SettingSwitchTest, PicturesAndVolumesMatchTheStoreAndStayInStepWhenPressed) {
    const SwitchCase& c = GetParam();
    if (c.effects < 0 || c.music < 0) {
        // Writing a value cannot make a key absent, so a case with -1 starts on an empty store.
        // From here on the test goes through eng::store(), which reaches the new one.
        eng::setStore(eng::KeyValueStore::openInMemory());
        // Keeps the daily reward popup from covering the rebuilt menu.
        eng::store().setBool("IS_DailyReward_FirstOpen", true);
    }
    if (c.effects >= 0) eng::store().setBool("IS_VFX_Sound", c.effects == 1);
    if (c.music >= 0) eng::store().setBool("IS_BackGround_Sound", c.music == 1);
    rebuildMenu();
    EXPECT_EQ(panel->button(SettingsColumn::kEffects)->normalImage(), c.effectsImage);
    EXPECT_EQ(panel->button(SettingsColumn::kMusic)->normalImage(), c.musicImage);
    EXPECT_FLOAT_EQ(audio().effectsVolume(), c.effectsVolume);
    EXPECT_FLOAT_EQ(audio().backgroundMusicVolume(), c.musicVolume);

    press(SettingsColumn::kEffects);
    at(clock() + 1.05);
    press(SettingsColumn::kMusic);
    const bool effectsNow = eng::store().getBool("IS_VFX_Sound", true);
    const bool musicNow = eng::store().getBool("IS_BackGround_Sound", false);
    // The volume before the press stands for the old state: 1.0 means effects were on, so the
    // stored value must now be false.
    EXPECT_NE(effectsNow, c.effectsVolume > 0);
    EXPECT_NE(musicNow, c.musicVolume > 0);
    EXPECT_EQ(panel->button(SettingsColumn::kEffects)->normalImage(),
              effectsNow ? "Setting_VFX-On.webp" : "Setting_VFX-Off.webp");
    EXPECT_EQ(panel->button(SettingsColumn::kMusic)->normalImage(),
              musicNow ? "Setting_Sound-On.webp" : "Setting_Sound-Off.webp");
}

// In the fourth case effects are stored as off and music is absent, so both start at volume 0 with
// their "Off" pictures, and both must be on after the presses.
INSTANTIATE_TEST_SUITE_P(
    StoredValues, SettingSwitchTest,
    ::testing::Values(
        SwitchCase{-1, -1, "Setting_VFX-On.webp", "Setting_Sound-Off.webp", 1.0f, 0.0f},
        SwitchCase{1, 1, "Setting_VFX-On.webp", "Setting_Sound-On.webp", 1.0f, 0.3f},
        SwitchCase{0, 0, "Setting_VFX-Off.webp", "Setting_Sound-Off.webp", 0.0f, 0.0f},
        SwitchCase{0, -1, "Setting_VFX-Off.webp", "Setting_Sound-Off.webp", 0.0f, 0.0f},
        SwitchCase{-1, 1, "Setting_VFX-On.webp", "Setting_Sound-On.webp", 1.0f, 0.3f}));

}  // namespace
