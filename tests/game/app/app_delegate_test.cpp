// Launch sequence, first-launch defaults and the background/foreground cycle, through the real
// AppDelegate on the headless backend.
#include <set>
#include <string>

#include "engine/backend/headless/recording_audio.h"
#include "engine/base/wall_clock.h"
#include "engine/core/director.h"
#include "engine/store/key_value_store.h"
#include "game/app/app_delegate.h"
#include "tests/game/support/game_test.h"

namespace {

using Kind = eng::RecordingAudio::Event::Kind;

// Launches the real game and reads back what it left in the store, the Director and the recorded
// audio calls.
class AppLaunchTest : public GameTest {
protected:
    // Sets the switches as a previous run left them, and starts again on that store.
    void relaunchWithSwitches(bool music, bool effects) {
        // Both switches must be flushed before the relaunch, which brings back only what was
        // written out. A failed ASSERT here leaves just this helper, not the test that called it.
        driver.store().setBool("IS_BackGround_Sound", music);
        driver.store().setBool("IS_VFX_Sound", effects);
        driver.store().flush();
        ASSERT_TRUE(relaunchGame());
    }
    int musicStarts() {
        // Counts the recorded starts. A relaunch begins with an empty recording, so starts from
        // the run before are not included.
        int n = 0;
        for (const auto& e : driver.audio().events())
            if (e.kind == Kind::PlayMusic) ++n;
        return n;
    }
};

TEST_F(AppLaunchTest, FirstLaunchWritesExactlyTheDefaults) {
    ASSERT_TRUE(launchGame());
    // The test clock's time at first launch, as text because the entries are compared as strings.
    const std::string now = "1800000000";
    // Compared as a whole set, so an extra key fails the test just as a missing or changed one
    // does. The type is part of the text: an int 5 and a double 5 would differ.
    const std::set<std::string> expected = {
        "IS_BackGround_Sound=bool:true",
        "IS_DailyReward_FirstOpen=bool:false",
        "IS_VFX_Sound=bool:true",
        "Velmora_Theme_NAME=string:SteampunkCity_",
        "Wrong_Spot_Time=int:5",
        "daily_bonus_install_time=double:" + now,
        "daily_bonus_last_claimed_day=int:0",
        "daily_ch_install_time_v1=double:" + now,
        "daily_ch_last_claimed_v1=int:0",
        "no_of_hint=int:0",
        "temp=int:1",
    };
    std::set<std::string> stored;
    for (const auto& e : driver.store().entries())
        stored.insert(e.key + "=" + eng::KeyValueStore::typeName(e.type) + ":" + e.value);
    EXPECT_EQ(stored, expected);
    // The launch has to flush its defaults itself, without waiting for the game to go to the
    // background.
    EXPECT_FALSE(driver.store().hasPendingWrites());

    EXPECT_EQ(driver.audio().currentMusic(), "Glimmet_World_BG.mp3");
    EXPECT_TRUE(driver.audio().isBackgroundMusicPlaying());
    EXPECT_FLOAT_EQ(driver.audio().backgroundMusicVolume(), 0.3f);
    EXPECT_FLOAT_EQ(driver.audio().effectsVolume(), 1.0f);
    // Stays false if no music was started, so a missing start fails the check too. With several
    // starts the last one counts.
    bool loops = false;
    for (const auto& e : driver.audio().events())
        if (e.kind == Kind::PlayMusic) loops = e.loop;
    EXPECT_TRUE(loops);
}

TEST_F(AppLaunchTest, LaunchSetsUpTheSurfaceAndResolution) {
    ASSERT_TRUE(launchGame());
    eng::Director& director = eng::Director::get();
    ASSERT_NE(director.surface(), nullptr);
    EXPECT_FALSE(director.isStatsDisplayed());
    // The division is done in float and then widened. A plain double 1.0 / 60 is a slightly
    // different number and would fail this exact comparison.
    EXPECT_EQ(director.frameInterval(), static_cast<double>(1.0f / 60));
    EXPECT_EQ(director.designResolution().width, 768);
    EXPECT_EQ(director.designResolution().height, 1024);
    // Fixed width: a 768 x 1366 frame shows 768 x 1366 design points.
    EXPECT_EQ(director.winSize().width, 768);
    EXPECT_EQ(director.winSize().height, 1366);
    EXPECT_NE(driver.scene(), nullptr);

    // Starts from values that differ from the expected ones, so the checks prove that
    // surfaceAttributes() really overwrites them.
    eng::SurfaceAttributes attributes;
    attributes.depth = 0;
    attributes.multisamples = 4;
    AppDelegate().surfaceAttributes(attributes);
    // Only the sum of the four channels is checked, not how the 32 bits are split between them.
    EXPECT_EQ(attributes.red + attributes.green + attributes.blue + attributes.alpha, 32);
    EXPECT_EQ(attributes.depth, 24);
    EXPECT_EQ(attributes.stencil, 8);
    EXPECT_EQ(attributes.multisamples, 0);
}

TEST_F(AppLaunchTest, SecondLaunchKeepsSpentHintsAndLivesAndResetsOnlyTheTheme) {
    ASSERT_TRUE(launchGame());
    // Each value differs from its first-launch default, so a launch that wrote the defaults again
    // would be noticed.
    driver.store().setInt("no_of_hint", 2);
    driver.store().setInt("Wrong_Spot_Time", 1);
    driver.store().setBool("IS_DailyReward_FirstOpen", true);
    driver.store().setString("Velmora_Theme_NAME", "Market_");
    driver.store().setInt("Market_level_open[4]", 2);
    driver.store().flush();
    // Moves the clock three days on, 259200 seconds. If the second launch stamped the install
    // times again, they would no longer be 1800000000.
    eng::advanceWallClock(3 * 86400.0);

    ASSERT_TRUE(relaunchGame());
    // The fallback of -1 tells a key that has gone missing from one that was kept.
    EXPECT_EQ(storeInt("no_of_hint", -1), 2);
    EXPECT_EQ(storeInt("Wrong_Spot_Time", -1), 1);
    EXPECT_TRUE(storeBool("IS_DailyReward_FirstOpen"));
    EXPECT_EQ(storeInt("Market_level_open[4]"), 2);
    EXPECT_EQ(storeString("Velmora_Theme_NAME"), "SteampunkCity_");
    // The calendars started at the first launch, not at this one.
    EXPECT_EQ(storeDouble("daily_bonus_install_time"), 1'800'000'000.0);
    EXPECT_EQ(storeDouble("daily_ch_install_time_v1"), 1'800'000'000.0);
    // The music is started again on every launch.
    EXPECT_TRUE(driver.audio().isBackgroundMusicPlaying());
}

// A damaged marker row (another value, another type) must not cost the player what they have:
// the defaults only fill keys the game cannot read.
struct MarkerCase {
    const char* name;
    void (*write)(eng::KeyValueStore&);
    bool rewritten;  // the marker is written again as the integer 1
};

class FirstLaunchMarkerTest : public AppLaunchTest,
                              public ::testing::WithParamInterface<MarkerCase> {};

TEST_P(FirstLaunchMarkerTest, KeepsEveryReadableValue) {
    ASSERT_TRUE(launchGame());
    eng::KeyValueStore& store = driver.store();
    GetParam().write(store);
    store.setInt("no_of_hint", 7);
    store.setInt("Wrong_Spot_Time", 2);
    store.setBool("IS_VFX_Sound", false);
    store.setBool("IS_DailyReward_FirstOpen", true);
    // Unreadable as the switch it is: filled like an absent key.
    store.setString("IS_BackGround_Sound", "yes");
    store.flush();

    ASSERT_TRUE(relaunchGame());
    EXPECT_EQ(storeInt("no_of_hint", -1), 7);
    EXPECT_EQ(storeInt("Wrong_Spot_Time", -1), 2);
    EXPECT_FALSE(storeBool("IS_VFX_Sound"));
    EXPECT_TRUE(storeBool("IS_DailyReward_FirstOpen"));
    // An unreadable switch is only filled where the marker says the defaults are missing.
    EXPECT_EQ(driver.store().getBool("IS_BackGround_Sound", false), GetParam().rewritten);
    if (GetParam().rewritten) {
        EXPECT_EQ(storeInt("temp"), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Markers, FirstLaunchMarkerTest,
    ::testing::Values(
        MarkerCase{"zero", [](eng::KeyValueStore& s) { s.setInt("temp", 0); }, true},
        MarkerCase{"two", [](eng::KeyValueStore& s) { s.setInt("temp", 2); }, true},
        MarkerCase{"text_one", [](eng::KeyValueStore& s) { s.setString("temp", "1"); }, false},
        MarkerCase{"double_one", [](eng::KeyValueStore& s) { s.setDouble("temp", 1.0); }, false},
        MarkerCase{"double_half", [](eng::KeyValueStore& s) { s.setDouble("temp", 0.5); }, true},
        MarkerCase{"text_junk", [](eng::KeyValueStore& s) { s.setString("temp", "x1"); }, true}),
    [](const ::testing::TestParamInfo<MarkerCase>& info) { return std::string(info.param.name); });

// The two switches as the last run left them, through a launch and a trip to the background.
struct SwitchCase {
    // Becomes the end of the test's name, so it may hold only letters and digits.
    const char* name;
    bool music;
    bool effects;
    float musicVolume;
    float effectsVolume;
    // Follows the music switch alone; the effects switch has no say in it.
    bool playingAfterForeground;
};

// AppLaunchTest is already a GoogleTest fixture, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class AppSwitchTest : public AppLaunchTest, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(AppSwitchTest, VolumesAndBackgroundFollowTheSwitches) {
    const SwitchCase& c = GetParam();
    // The first launch writes the defaults, including the marker. Without it the relaunch would
    // count as a first launch and turn both switches on again.
    ASSERT_TRUE(launchGame());
    relaunchWithSwitches(c.music, c.effects);

    // Started whatever the switch says; the switch only sets the volume.
    EXPECT_EQ(musicStarts(), 1);
    EXPECT_EQ(driver.audio().currentMusic(), "Glimmet_World_BG.mp3");
    EXPECT_FLOAT_EQ(driver.audio().backgroundMusicVolume(), c.musicVolume);
    EXPECT_FLOAT_EQ(driver.audio().effectsVolume(), c.effectsVolume);
    // At that volume from its first sound: the mixer may play a round between two calls.
    float playedAt = -1;
    // Each start event carries the music volume in force at that moment, so the launch must set
    // the volume before it starts the music. The -1 cannot match any case if nothing was played.
    for (const auto& e : driver.audio().events())
        if (e.kind == Kind::PlayMusic) playedAt = e.musicVolume;
    EXPECT_FLOAT_EQ(playedAt, c.musicVolume);

    const std::uint64_t framesBefore = eng::Director::get().frameCount();
    driver.enterBackground();
    EXPECT_FALSE(eng::Director::get().isFrameLoopRunning());
    EXPECT_TRUE(driver.audio().isBackgroundMusicPaused());
    // A second passes with the frame loop stopped, and the frame count must not move.
    driver.advance(1.0);
    EXPECT_EQ(eng::Director::get().frameCount(), framesBefore);

    driver.enterForeground();
    EXPECT_TRUE(eng::Director::get().isFrameLoopRunning());
    // With the music switch off, the track paused on the way to the background stays paused on
    // return and is not resumed silently.
    EXPECT_EQ(driver.audio().isBackgroundMusicPlaying(), c.playingAfterForeground);
    EXPECT_EQ(driver.audio().isBackgroundMusicPaused(), !c.playingAfterForeground);
    // Effects are not touched by the trip.
    EXPECT_FLOAT_EQ(driver.audio().effectsVolume(), c.effectsVolume);
    driver.advance(0.5);
    EXPECT_GT(eng::Director::get().frameCount(), framesBefore);
}

// All four combinations of the two switches. The lambda gives each one a readable name in place of
// its index.
INSTANTIATE_TEST_SUITE_P(Switches, AppSwitchTest,
                         ::testing::Values(SwitchCase{"BothOn", true, true, 0.3f, 1.0f, true},
                                           SwitchCase{"MusicOff", false, true, 0.0f, 1.0f, false},
                                           SwitchCase{"EffectsOff", true, false, 0.3f, 0.0f, true},
                                           SwitchCase{"BothOff", false, false, 0.0f, 0.0f, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AppLaunchTest, BackgroundMakesUnflushedWritesDurable) {
    ASSERT_TRUE(launchGame());
    // Deliberately not flushed by the test: going to the background has to do it, or the relaunch
    // would not find the 9.
    driver.store().setInt("no_of_hint", 9);
    driver.enterBackground();
    EXPECT_FALSE(driver.store().hasPendingWrites());
    ASSERT_TRUE(relaunchGame());
    EXPECT_EQ(storeInt("no_of_hint"), 9);
}

}  // namespace
