// The transition overlays: 6.8 s with all input ignored, the bar and its label stepping by 3 up
// to 99, the banner hidden and the fade to the target scene.
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "engine/render/image.h"
#include "engine/scene/label.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/menu.h"
#include "engine/scene/scroll_view.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "game/app/navigation.h"
#include "game/play/spot_diff.h"
#include "game/screens/play_area_loading.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"
#include "game/state/theme_catalogue.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

// Checks the overlays that cover a scene while the next one is prepared. The fixture goes straight
// to the theme screen, and enter() lays the entry overlay on it as a child. From there the overlay
// runs by itself: every 0.2 s it adds 3 to the bar, and its 34th step, at 6.8 s, replaces the
// scene. The overlay belongs to the scene it covers, so the tests read its nodes only while that
// scene is current. Two tests take the game's own route in, through nav::showLevelEntry or a tap
// on a level.
class PlayAreaLoadingTest : public ScreensTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        show(Theme_Screen::createScene());
        themeScreen = screen<Theme_Screen>();
        ASSERT_NE(themeScreen, nullptr);
    }
    // Lays the entry overlay as the level tap does, and starts the clock.
    PlayArea_Enter_Loading* enter() {
        // This global carries the chosen level to the play scene, so it is set before the overlay
        // is created.
        Level_no = 1;
        auto* overlay = themeScreen->addChild(PlayArea_Enter_Loading::create(), 1000000);
        driver.frames(1);
        startClock();
        return overlay;
    }

    Theme_Screen* themeScreen = nullptr;
};

TEST_F(PlayAreaLoadingTest, TapsAndTheBackKeyAreIgnoredForTheWholeTime) {
    PlayArea_Enter_Loading* overlay = enter();
    clearHostCalls();
    audio().clear();
    const eng::Vec2 home = eng::TestDriver::windowCentre(themeScreen->homeMenu());
    const eng::Vec2 tabs = eng::TestDriver::windowCentre(themeScreen->tabStrip());
    const eng::Vec2 list = eng::TestDriver::windowCentre(themeScreen->itemsArea());
    // Kept to show later that the list did not scroll.
    const float listTop = themeScreen->itemsArea()->innerContainerPosition().y;
    // The taps and back presses use up simulated time, which ends the loop. Stopping at 6.4 s
    // leaves room for the 0.1 s drag before the overlay leaves at 6.8 s.
    while (clock() < 6.4) {
        driver.tap(home);
        driver.tap(tabs);
        driver.tap(list);
        driver.back();
    }
    // Taps would not scroll the list, so a drag is tried as well.
    driver.drag(list, list + eng::Vec2(0, 300), 0.1);
    EXPECT_EQ(screen<Theme_Screen>(), themeScreen);
    EXPECT_FALSE(eng::Director::get().isInTransition());
    EXPECT_EQ(hostCallCount("keybackNativeAdDialog"), 0);
    EXPECT_TRUE(audio().effectsPlayed().empty());
    EXPECT_FLOAT_EQ(themeScreen->itemsArea()->innerContainerPosition().y, listTop);
    // A tap that reached the tab strip could have changed the current theme.
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), "Market_");
    EXPECT_EQ(overlay->position(), eng::Vec2(0, 0));
    // The step at 6.8 s leaves.
    at(6.85);
    EXPECT_NE(screen<Spot_Diff>(), nullptr);
    // The host calls were cleared after the overlay was laid, so this one was made later, during
    // its run or as it left.
    EXPECT_EQ(hostCallCount("hide_RectAngle_BannerAd"), 1);
}

TEST_F(PlayAreaLoadingTest, TheLevelsPicturesAreDecodedOnWorkerThreadsWhileTheBarRuns) {
    driver.store().setString(themes::kCurrentThemeKey, "Market_");
    eng::ImageCache& cache = eng::ImageCache::get();
    // Emptied so that pictures cached by earlier screens cannot pass for ones the overlay asked
    // for.
    cache.clear();
    // As the level tap lays the overlay.
    Level_no = 1;
    nav::showLevelEntry(*themeScreen);
    driver.frames(1);
    startClock();
    cache.waitUntilIdle();
    // Each picture is held together with its generation, so it stays alive until the comparison at
    // the end, after the scene has changed.
    std::vector<std::pair<std::shared_ptr<eng::Image>, std::uint64_t>> decoded;
    decoded.emplace_back(cache.load(themes::levelPicture("Market_", 1)), 0);
    for (int k = 1; k <= 10; ++k)
        decoded.emplace_back(cache.load(themes::objectPicture("Market_", 1, k)), 0);
    for (auto& [image, generation] : decoded) {
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isReady()) << image->name();
        generation = image->generation();
    }
    // The play scene then draws those very pixels: nothing decoded again.
    at(7.5);
    ASSERT_NE(screen<Spot_Diff>(), nullptr);
    // Taking the screenshot draws the play scene, so its pictures have been used before the
    // generations are compared.
    EXPECT_TRUE(
        driver.screenshot(std::string(VELMORA_SCREENSHOT_DIR) + "/velmora_prefetched_level.png"));
    for (const auto& [image, generation] : decoded)
        EXPECT_EQ(image->generation(), generation) << image->name();
}

TEST_F(PlayAreaLoadingTest, LabelStepsByThreeAndNeverPassesNinetyNine) {
    PlayArea_Enter_Loading* overlay = enter();
    EXPECT_EQ(overlay->percentLabel()->string(), "0%");
    EXPECT_FLOAT_EQ(overlay->bar()->percent(), 0.0f);
    std::vector<std::string> shown{overlay->percentLabel()->string()};
    std::uint64_t steps = 0;
    // The 8.0 s limit ends the loop if the scene never changes.
    while (screen<Theme_Screen>() != nullptr && clock() < 8.0) {
        driver.frames(1);
        // Checked again after the frame, because the overlay must not be read once its scene has
        // been replaced.
        if (screen<Theme_Screen>() == nullptr) break;
        if (overlay->percentLabel()->string() != shown.back()) {
            shown.push_back(overlay->percentLabel()->string());
            ++steps;
            EXPECT_FLOAT_EQ(overlay->bar()->percent(), 3.0f * static_cast<float>(steps));
        }
    }
    // 33 label steps of 0.2 s, then the 34th step at 6.8 s replaces the scene.
    ASSERT_EQ(shown.size(), 34u);
    for (std::size_t i = 1; i < shown.size(); ++i) EXPECT_EQ(shown[i], std::to_string(3 * i) + " ");
    // The tolerance is little more than one frame of 1/60 s.
    EXPECT_NEAR(clock(), 6.8, 0.02);
}

TEST_F(PlayAreaLoadingTest, BarTitleAndLabelSitWhereTheyShould) {
    driver.store().setInt("set_language", 6);
    PlayArea_Enter_Loading* overlay = enter();
    const eng::Size w = eng::Director::get().visibleSize();
    EXPECT_EQ(overlay->title()->file(), "Language_title_6.webp");
    // Design coordinates of 768 x 1024 stretched to the visible size: at 768 x 1366 the bar sits
    // at x 140 and y about 378.9. With the anchor checked below, that point is the middle of its
    // left edge.
    EXPECT_EQ(overlay->bar()->position(), eng::Vec2(140 * w.width / 768, 284 * w.height / 1024));
    EXPECT_EQ(overlay->bar()->anchorPoint(), eng::Vec2(0, 0.5f));
    EXPECT_EQ(overlay->percentLabel()->fontFile(), "Marker Felt.ttf");
    EXPECT_FLOAT_EQ(overlay->percentLabel()->fontSize(), 30.0f);
    EXPECT_FLOAT_EQ(overlay->background()->scaleX(), w.width / 768);
    EXPECT_FLOAT_EQ(overlay->background()->scaleY(), w.height / 1024);
    EXPECT_EQ(overlay->background()->opacity(), 255);
    at(3.0);
    shoot("enter_overlay");
}

TEST_F(PlayAreaLoadingTest, DeviceLanguageTitleWhileNoneWasChosen) {
    // 0 means no choice, so "ru" decides and gives title 10, by the same rule as on the main menu.
    driver.store().setInt("set_language", 0);
    eng::Director::get().setDeviceLanguage("ru");
    EXPECT_EQ(PlayArea_Exit_Loading::create()->title()->file(), "Language_title_10.webp");
}

TEST_F(PlayAreaLoadingTest, ALevelTapEndsOnThePlaySceneOfTheChosenThemeAndLevel) {
    const std::string garage(themes::prefix(3));
    // Stored before loadThemeItems builds the list, so the items are made with this progress in
    // place.
    driver.store().setInt(themes::progressKey(garage, 4), 2);
    themeScreen->loadThemeItems(3);
    driver.frames(1);
    eng::Node* levelFour = nullptr;
    for (eng::Node* child : themeScreen->itemsArea()->innerContainer()->children())
        if (child->tag() == 4) levelFour = child;
    ASSERT_NE(levelFour, nullptr);
    tapNode(levelFour);
    startClock();
    // The tap itself sets the level, before the overlay appears half a second later.
    EXPECT_EQ(Level_no, 4);
    ASSERT_TRUE(waitUntil([&] { return screen<Spot_Diff>() != nullptr; }, 8.0));
    // 0.5 s to the overlay, then its 34 steps of 0.2 s.
    EXPECT_NEAR(clock(), 0.5 + 6.8, 0.05);
    EXPECT_TRUE(eng::Director::get().isInTransition());
    // The file name joins the theme's prefix and the level number, so it shows that both choices
    // reached the play scene.
    EXPECT_EQ(screen<Spot_Diff>()->picture()->file(), garage + "Velmora_LEVEL_BG_4.webp");
    driver.advance(0.35);
    EXPECT_FALSE(eng::Director::get().isInTransition());
}

TEST_F(PlayAreaLoadingTest, ExitOverlayOverThePlaySceneLeadsToANewThemeScreen) {
    Level_no = 1;
    show(Spot_Diff::createScene());
    auto* play = screen<Spot_Diff>();
    ASSERT_NE(play, nullptr);
    auto* overlay = play->addChild(PlayArea_Exit_Loading::create(), 1000000);
    driver.frames(1);
    startClock();
    at(3.4);
    shoot("exit_overlay");
    // 3.4 s is 17 steps of 0.2 s, and 17 * 3 = 51.
    EXPECT_FLOAT_EQ(overlay->bar()->percent(), 51.0f);
    at(6.85);
    ASSERT_NE(screen<Theme_Screen>(), nullptr);
    EXPECT_TRUE(eng::Director::get().isInTransition());
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), "Market_");
}

}  // namespace
