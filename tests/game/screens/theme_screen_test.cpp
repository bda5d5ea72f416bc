// Theme selection: bright and dimmed levels by their progress values, theme 1 on every entry, a
// theme's level 1 opened by looking at it, the level tap, Home, the back key and scrolling.
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "engine/assets/asset_paths.h"
#include "engine/backend/headless/headless_backend.h"
#include "engine/render/image.h"
#include "engine/scene/button.h"
#include "engine/scene/loading_bar.h"
#include "engine/scene/menu.h"
#include "engine/scene/scroll_view.h"
#include "engine/store/key_value_store.h"
#include "game/play/spot_diff.h"
#include "game/screens/main_screen.h"
#include "game/screens/play_area_loading.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"
#include "game/state/theme_catalogue.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

// Tests run on a theme screen shown directly after launch, without passing through the main menu.
// Progress lives in the store under one key per theme and level, and a screen reads it when it
// builds its list, so tests write progress first and then call openThemeScreen() again or tap a
// tab. That call also renews the themeScreen pointer, because the old screen goes away with its
// scene.
class ThemeScreenTest : public ScreensTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        openThemeScreen();
    }
    // The records are cleared before the scene is built, so the calls and sounds the screen makes
    // while opening are counted.
    void openThemeScreen() {
        clearHostCalls();
        audio().clear();
        show(Theme_Screen::createScene());
        startClock();
        themeScreen = screen<Theme_Screen>();
        ASSERT_NE(themeScreen, nullptr);
    }
    // The button of level i (1..30) in the items area.
    eng::Button* level(int i) const {
        // A level button carries its number as its tag. It is searched for on every call because a
        // tab tap can take the whole list away.
        for (eng::Node* child : themeScreen->itemsArea()->innerContainer()->children())
            if (child->tag() == i) return dynamic_cast<eng::Button*>(child);
        return nullptr;
    }
    // A tab's tag is the number of its theme, the same number themes::prefix() takes.
    eng::Button* tab(int i) const {
        for (eng::Node* child : themeScreen->tabStrip()->innerContainer()->children())
            if (child->tag() == i) return dynamic_cast<eng::Button*>(child);
        return nullptr;
    }
    bool overlayShown() const { return !driver.findByType<PlayArea_Enter_Loading>().empty(); }
    // Waits out the entry overlay (6.8 s) and its fade; the play scene it opened, or nullptr.
    Spot_Diff* playSceneAfterTheOverlay() {
        // The result is not needed here, since the scenes are counted again after the fade. The
        // limit of 8.0 s leaves 1.2 s over the overlay's own time.
        waitUntil([&] { return driver.findByType<Spot_Diff>().size() == 1; }, 8.0);
        driver.advance(0.5);
        auto found = driver.findByType<Spot_Diff>();
        return found.size() == 1 ? found.front() : nullptr;
    }
    // Brings a level button into view, then taps it.
    void tapLevel(int i) {
        eng::ScrollView* area = themeScreen->itemsArea();
        eng::Button* button = level(i);
        ASSERT_NE(button, nullptr);
        // A button appears at its own y plus the container's y, so this offset puts it in the
        // middle of the window. Level 5 lies at 6155 - 180 - 800 = 5175; in a window 1000 high the
        // offset would be 500 - 5175 = -4675.
        const float wanted = area->contentSize().height / 2 - button->position().y;
        area->setInnerContainerPosition({0, wanted});
        // Levels far from the window are left undrawn, so the screen gets a frame to follow the
        // new scroll position before the tap.
        driver.frames(1);
        tapNode(button);
    }

    // Brings a tab into view, then taps it.
    void tapTab(int i) {
        eng::ScrollView* strip = themeScreen->tabStrip();
        eng::Button* button = tab(i);
        ASSERT_NE(button, nullptr);
        // The same sum sideways: the tab's centre lands in the middle of the strip.
        strip->setInnerContainerPosition(
            {strip->contentSize().width / 2 - button->position().x, 0});
        tapNode(button);
    }

    Theme_Screen* themeScreen = nullptr;
};

TEST_F(ThemeScreenTest, FreshInstallShowsLevelOneBrightAndTheRestDimmed) {
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), "Market_");
    for (int i = 1; i <= 30; ++i) {
        eng::Button* button = level(i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->opacity(), i == 1 ? 255 : 150) << "level " << i;
        EXPECT_EQ(button->normalImage(), "Market_Velmora_LEVEL_BG_" + std::to_string(i) + ".webp");
        EXPECT_FLOAT_EQ(button->scaleX(), 0.42f);
    }
    EXPECT_EQ(level(31), nullptr);
    // Level_no is a global that outlives a screen, so the check is that the tap leaves it as it
    // was, not that it has a certain value.
    const int before = Level_no;
    tapNode(level(2));
    // An overlay comes about half a second after a level tap, so by now it would be up.
    at(1.0);
    EXPECT_FALSE(overlayShown());
    EXPECT_EQ(Level_no, before);
}

// y grows upwards, so the first row sits 180 below the top of the container and each further row
// 400 lower. Level 30 is in the fifteenth row, at 6155 - 180 - 5600 = 375.
TEST_F(ThemeScreenTest, TwoColumnsOfFifteenRowsFromTheTopLeft) {
    const eng::Size inner = themeScreen->itemsArea()->innerContainerSize();
    EXPECT_FLOAT_EQ(inner.height, 6155.0f);
    EXPECT_EQ(level(1)->position(), eng::Vec2(210, 6155 - 180));
    EXPECT_EQ(level(2)->position(), eng::Vec2(560, 6155 - 180));
    EXPECT_EQ(level(30)->position(), eng::Vec2(560, 6155 - 180 - 400 * 14));
    EXPECT_EQ(themeScreen->getItemCountForTheme(16), 30);
    // Theme numbers run from 1 to 16; a number outside that range gives no items rather than an
    // error.
    EXPECT_EQ(themeScreen->getItemCountForTheme(17), 0);
    EXPECT_EQ(themeScreen->getItemCountForTheme(0), 0);
}

TEST_F(ThemeScreenTest, AFirstLookAtAThemeOpensItsFirstLevel) {
    const std::string kitchen(themes::prefix(7));
    // The key has to be absent first, or the value 2 found below would not prove that the tap
    // wrote it.
    EXPECT_FALSE(storeHas(themes::progressKey(kitchen, 1)));
    audio().clear();
    tapTab(7);
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), kitchen);
    EXPECT_EQ(storeInt(themes::progressKey(kitchen, 1)), 2);
    EXPECT_EQ(level(1)->opacity(), 255);
    EXPECT_EQ(level(1)->normalImage(), kitchen + "Velmora_LEVEL_BG_1.webp");
    EXPECT_EQ(level(2)->opacity(), 150);
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"tap_sound.mp3"});
}

// The browser's case: a theme's pictures arrive after the theme was opened.
class LatePictures : public eng::DeferredAssets {
public:
    explicit LatePictures(std::string prefix) : prefix_(std::move(prefix)) {}
    // rfind(prefix_, 0) gives 0 only when the name starts with the prefix, so pictures of other
    // themes are ready from the start and only the chosen ones wait for `here`.
    bool ready(std::string_view name) override { return here || name.rfind(prefix_, 0) != 0; }
    void request(std::string_view name) override { requested.emplace_back(name); }
    // A fraction from 0 to 1, which the screen's bar shows as a percentage.
    float progress(std::string_view) override { return here ? 1.0f : arrived; }
    bool here = false;
    float arrived = 0;
    std::vector<std::string> requested;

private:
    std::string prefix_;
};

TEST_F(ThemeScreenTest, PicturesThatArriveLaterShowABarUntilTheyAreHere) {
    const std::string kitchen(themes::prefix(7));
    // The prefix covers only this theme's level pictures.
    auto late = std::make_shared<LatePictures>(kitchen + "Velmora_LEVEL_BG_");
    eng::setDeferredAssets(late);
    struct Uninstall {
        // Runs on every way out, including an ASSERT that returns early, so the late pictures do
        // not reach the tests that follow.
        ~Uninstall() { eng::setDeferredAssets(nullptr); }
    } uninstall;

    tapTab(7);
    ASSERT_NE(themeScreen->packWait(), nullptr);
    EXPECT_EQ(level(1), nullptr) << "no list of pictures that are not there";
    // A single request, for the first level's picture, not one for each of the thirty.
    EXPECT_EQ(late->requested, std::vector<std::string>{kitchen + "Velmora_LEVEL_BG_1.webp"});
    EXPECT_EQ(storeInt(themes::progressKey(kitchen, 1)), 2) << "the theme counts as opened";
    eng::LoadingBar* bar = nullptr;
    for (eng::Node* n : themeScreen->packWait()->children())
        if (auto* b = dynamic_cast<eng::LoadingBar*>(n)) bar = b;
    ASSERT_NE(bar, nullptr);
    late->arrived = 0.5f;
    // Gives the screen frames in which to ask for the progress again; 0.5 must then read as 50
    // percent.
    driver.frames(2);
    EXPECT_FLOAT_EQ(bar->percent(), 50.0f);

    late->here = true;
    driver.frames(2);
    EXPECT_EQ(themeScreen->packWait(), nullptr);
    ASSERT_NE(level(1), nullptr);
    EXPECT_EQ(level(1)->normalImage(), kitchen + "Velmora_LEVEL_BG_1.webp");

    // Another tab while a pack is on its way drops the wait for the first.
    late->here = false;
    // Tapping the tab that is already shown builds its list again, and with the pictures gone once
    // more the wait returns.
    tapTab(7);
    ASSERT_NE(themeScreen->packWait(), nullptr);
    // Theme 2's pictures do not match the prefix, so its list appears without a wait.
    tapTab(2);
    EXPECT_EQ(themeScreen->packWait(), nullptr);
    EXPECT_NE(level(1), nullptr);
}

// Every opening of the screen sets the current theme back to the first one, whatever was chosen
// before. Progress stays with its own theme: level 2 of theme 5 is open, yet level 2 of the first
// theme stays dimmed until theme 5 is shown again.
TEST_F(ThemeScreenTest, ComingBackFromALevelOfThemeFiveShowsThemeOne) {
    const std::string studio(themes::prefix(5));
    tapTab(5);
    driver.store().setInt(themes::progressKey(studio, 2), 2);
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), studio);
    openThemeScreen();
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), "Market_");
    EXPECT_EQ(level(2)->normalImage(), "Market_Velmora_LEVEL_BG_2.webp");
    EXPECT_EQ(level(2)->opacity(), 150);
    tapTab(5);
    EXPECT_EQ(level(2)->opacity(), 255);
}

TEST_F(ThemeScreenTest, OnlyAProgressValueOfTwoOpensALevel) {
    // Each pair is a value and the level it is stored for. 1, 3 and -2 leave levels 2 to 4 locked,
    // so the rule is equality and not "at least 2"; level 5 opens although the levels before it
    // are closed.
    for (const auto& [value, levelNo] : {std::pair{1, 2}, {3, 3}, {-2, 4}, {2, 5}})
        driver.store().setInt(themes::progressKey("Market_", levelNo), value);
    openThemeScreen();
    EXPECT_EQ(level(2)->opacity(), 150);
    EXPECT_EQ(level(3)->opacity(), 150);
    EXPECT_EQ(level(4)->opacity(), 150);
    EXPECT_EQ(level(5)->opacity(), 255);
    tapLevel(2);
    at(clock() + 1.0);
    EXPECT_FALSE(overlayShown());

    audio().clear();
    tapLevel(5);
    const double tapped = clock();
    // The level number is set by the tap itself, before the delay has passed.
    EXPECT_EQ(Level_no, 5);
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"tap_sound.mp3"});
    // The two checks close in on the half-second delay from both sides: 27 frames after the tap
    // there is no overlay, and after 33 there is one.
    at(tapped + 0.45);
    EXPECT_FALSE(overlayShown());
    at(tapped + 0.55);
    ASSERT_TRUE(overlayShown());
    auto* overlay = driver.findByType<PlayArea_Enter_Loading>().front();
    EXPECT_EQ(overlay->parent(), themeScreen);
    EXPECT_EQ(overlay->localZOrder(), 1000000);
}

// A tab tapped during the level tap's delay shows another theme, whose same level may be locked:
// the level that starts is still the one tapped, and progress runs on in order.
TEST_F(ThemeScreenTest, ATabTappedDuringTheDelayDoesNotChangeTheLevelThatStarts) {
    const std::string antique(themes::prefix(2));
    driver.store().setInt(themes::progressKey("Market_", 3), 2);
    openThemeScreen();
    tapLevel(3);
    tapTab(2);
    // The clock started before the level was tapped, so a reading under 0.5 shows that the tab tap
    // fell within the delay.
    ASSERT_LT(clock(), 0.5);
    EXPECT_EQ(level(3)->normalImage(), antique + "Velmora_LEVEL_BG_3.webp");
    EXPECT_EQ(level(3)->opacity(), 150);

    Spot_Diff* play = playSceneAfterTheOverlay();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->picture()->file(), "Market_Velmora_LEVEL_BG_3.webp");
    // The tab had made theme 2 current, so starting the level must put the tapped level's theme
    // back. The progress written at the end depends on it.
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), "Market_");
    for (int k = 1; k <= Spot_Diff::kObjectCount; ++k) {
        // Object positions are relative to the zoom node and have to be turned into world
        // positions for the tap.
        driver.tap(play->zoom()->convertToWorldSpace(play->object(k)->position()));
        driver.advance(0.8);
    }
    ASSERT_EQ(play->foundObjects(), Spot_Diff::kObjectCount);
    EXPECT_EQ(storeInt(themes::progressKey("Market_", 4)), 2);
    // Level 1 is left out because looking at the theme has already opened it.
    for (int i = 2; i <= 4; ++i) EXPECT_NE(storeInt(themes::progressKey(antique, i)), 2) << i;
}

TEST_F(ThemeScreenTest, OnlyTheFirstLevelTapStartsALevel) {
    // Level 2 is opened so that only the rule about the first tap, and not a lock, can stop the
    // taps on it.
    driver.store().setInt(themes::progressKey("Market_", 2), 2);
    openThemeScreen();
    audio().clear();
    tapLevel(1);
    tapLevel(1);
    tapLevel(2);
    EXPECT_EQ(Level_no, 1);
    driver.advance(0.5);
    EXPECT_EQ(driver.findByType<PlayArea_Enter_Loading>().size(), 1u);
    // A tap made while the overlay is up must not start a second level either.
    tapLevel(2);

    Spot_Diff* play = playSceneAfterTheOverlay();
    ASSERT_NE(play, nullptr);
    EXPECT_EQ(play->picture()->file(), "Market_Velmora_LEVEL_BG_1.webp");
    std::vector<std::string> names;
    for (const auto& call : hostCalls())
        if (call.method == "SET_GAME_SCREEN_NAME" && call.argument != "Tarrowind_Theme_Screen")
            names.push_back(call.argument);
    // The theme prefix ends in an underscore and the rest begins with one, hence the two in a row.
    EXPECT_EQ(names, std::vector<std::string>{"Market__Spot_Diff_LevelNo=1"});
    EXPECT_EQ(hostCallCount("hide_RectAngle_BannerAd"), 1);
    EXPECT_EQ(hostCallCount("hideBannerAd"), 1);
    // One tap sound, for the level that was chosen.
    const auto played = audio().effectsPlayed();
    EXPECT_EQ(std::count(played.begin(), played.end(), "tap_sound.mp3"), 1);
}

TEST_F(ThemeScreenTest, TabStripAndLevelListScroll) {
    eng::ScrollView* tabs = themeScreen->tabStrip();
    const float window = eng::Director::get().visibleSize().width;
    // Sixteen tabs packed from x = 20 with gaps of 20.
    const float tabWidth = tab(1)->contentSize().width;
    EXPECT_FLOAT_EQ(tab(1)->position().x, 20 + tabWidth / 2);
    EXPECT_FLOAT_EQ(tabs->innerContainerSize().width, 20 + 16 * (tabWidth + 20));
    // A strip that fitted the window could not scroll, and the drag would prove nothing.
    ASSERT_GT(tabs->innerContainerSize().width, window);
    const eng::Vec2 strip = eng::TestDriver::windowCentre(tabs);
    driver.drag(strip, strip - eng::Vec2(400, 0), 0.5);
    driver.frames(30);
    EXPECT_LT(tabs->innerContainerPosition().x, -100.0f);
    // The drag begins on the strip and must not count as a tap on a tab.
    EXPECT_EQ(storeString(themes::kCurrentThemeKey), "Market_");

    eng::ScrollView* area = themeScreen->itemsArea();
    const float topY = area->innerContainerPosition().y;
    const eng::Vec2 list = eng::TestDriver::windowCentre(area);
    // Dragging upwards brings in the lower rows, so the container's y grows.
    driver.drag(list, list + eng::Vec2(0, 600), 0.5);
    driver.frames(30);
    EXPECT_GT(area->innerContainerPosition().y, topY + 200.0f);
    EXPECT_FALSE(overlayShown());
}

TEST_F(ThemeScreenTest, BackKeyAsksForTheHostsDialogAndStays) {
    driver.back();
    driver.frames(1);
    EXPECT_EQ(hostCallCount("keybackNativeAdDialog"), 1);
    EXPECT_EQ(screen<Theme_Screen>(), themeScreen);
}

TEST_F(ThemeScreenTest, HomeFadesBackToTheMainMenu) {
    tapNode(themeScreen->homeMenu()->item());
    // The new scene is the running one as soon as the fade starts, so the menu is found while the
    // transition is still going on.
    EXPECT_NE(screen<Main_Screen>(), nullptr);
    EXPECT_TRUE(eng::Director::get().isInTransition());
    EXPECT_EQ(audio().effectsPlayed().back(), "tap_sound.mp3");
    driver.advance(0.35);
    EXPECT_FALSE(eng::Director::get().isInTransition());
}

TEST_F(ThemeScreenTest, TellsTheHostItsNameAndChecksTheConnection) {
    const auto names = hostCallNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "isDataConnection"), 1);
    bool named = false;
    for (const auto& call : hostCalls())
        if (call.method == "SET_GAME_SCREEN_NAME")
            named = call.argument == "Tarrowind_Theme_Screen";
    EXPECT_TRUE(named);
}

TEST_F(ThemeScreenTest, TakesTheHostsViewScaleAtOnce) {
    // Set before the screen is opened again, because the one from SetUp was built without this
    // answer.
    host.setFloatResult("getScaleLevel", 0.9f);
    openThemeScreen();
    driver.frames(4);
    EXPECT_FLOAT_EQ(themeScreen->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(themeScreen->scaleY(), 0.9f);
    // Anchored at the top: the top edge stays where it was.
    const float h = eng::Director::get().visibleSize().height;
    // Scaled about its centre, the layer would have its top edge 0.05 h lower, half of the height
    // lost at 0.9.
    EXPECT_NEAR(themeScreen->convertToWorldSpace({0, h}).y, h, 0.01f);
}

// Pictures decoded at their shown size, and levels far from the list's window left undrawn, must
// not change the picture: compare with the plain way, at the top of the list and after a scroll.
TEST_F(ThemeScreenTest, CheapLevelPicturesLookTheSameAsFullSizeOnes) {
    auto frameAt = [&](bool fullSize, float scrolled) {
        // The switch has to be set before the screen is built below.
        Theme_Screen::setFullSizeLevelPictures(fullSize);
        // Nothing still holds a picture of the other way.
        show(eng::Scene::create());
        // Both runs must start with an empty cache, or the pictures and byte peaks of one would
        // carry over into the other.
        eng::ImageCache::get().clear();
        openThemeScreen();
        eng::ScrollView* area = themeScreen->itemsArea();
        area->setInnerContainerPosition(area->innerContainerPosition() + eng::Vec2(0, scrolled));
        driver.frames(1);
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(driver.backend().renderFrame(rgba, w, h));
        return rgba;
    };
    // The top, a place in the middle, and one near the end of the list, which is 6155 high.
    for (float scrolled : {0.0f, 2400.0f, 5089.0f}) {
        const std::vector<std::uint8_t> plain = frameAt(true, scrolled);
        // Read before the second run, which clears the cache.
        const std::size_t plainBytes = eng::ImageCache::get().peakDecodedBytes();
        const std::vector<std::uint8_t> cheap = frameAt(false, scrolled);
        const std::size_t cheapBytes = eng::ImageCache::get().peakDecodedBytes();
        Theme_Screen::setFullSizeLevelPictures(false);
        ASSERT_EQ(plain.size(), cheap.size());
        ASSERT_FALSE(plain.empty());
        double difference = 0;
        // The bytes are widened to int before the subtraction, so a negative difference does not
        // wrap round.
        for (std::size_t i = 0; i < plain.size(); ++i) difference += std::abs(plain[i] - cheap[i]);
        // Mean difference per channel, out of 255: resampling noise only.
        EXPECT_LT(difference / static_cast<double>(plain.size()), 2.0) << "scrolled " << scrolled;
        EXPECT_LT(cheapBytes * 3, plainBytes) << "scrolled " << scrolled;
        // The buttons in the window are drawn.
        const float window = themeScreen->itemsArea()->contentSize().height;
        for (eng::Node* child : themeScreen->itemsArea()->innerContainer()->children()) {
            const float y =
                child->position().y + themeScreen->itemsArea()->innerContainerPosition().y;
            // Only buttons whose centre is inside the window must be visible: with the container
            // at -5000, level 1 at 5975 would be at 975.
            if (y > 0 && y < window) {
                EXPECT_TRUE(child->isVisible()) << "level " << child->tag();
            }
        }
    }
}

// The settings column plays no effect while the stored switch is off; this screen asks for its tap
// sound regardless.
TEST_F(ThemeScreenTest, SoundsPlayWithoutConsultingTheEffectsSwitch) {
    driver.store().setBool("IS_VFX_Sound", false);
    audio().clear();
    tapTab(2);
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"tap_sound.mp3"});
}

}  // namespace
