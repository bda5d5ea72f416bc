// The language popup: the background that only sounds, the close and language buttons' delays,
// a choice rebuilding the menu, and popups parked rather than removed.
#include "game/screens/language_selection.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "game/screens/main_screen.h"
#include "game/screens/play_area_loading.h"
#include "game/screens/settings_column.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

// Exercises the language popup over a live main menu, on the driver's own clock. SetUp waits until
// the menu takes taps and opens the popup, and openPopup restarts the clock, so the times in these
// tests count from the popup's opening. Delays are pinned by sampling just before and just after
// the threshold. A popup at the origin is open and one at kParked is closed, while a menu pointer
// that differs from the saved one shows that the menu was rebuilt.
class LanguageSelectionTest : public ScreensTest {
protected:
    void SetUp() override {
        menu = launchToMainMenu<Main_Screen>();
        ASSERT_NE(menu, nullptr);
        // The menu ignores input from 1.0 s to 2.5 s, so the language button can be tapped only
        // after that.
        at(2.6);
        popup = openPopup();
        ASSERT_NE(popup, nullptr);
    }
    // Taps the menu's language button; the popup's clock starts with it.
    LanguageSelection* openPopup() {
        // Closed popups stay in the tree, so finding one proves nothing. The count must grow by
        // exactly one; a tap that opens none yields nullptr, which the callers assert on.
        const auto before = driver.findByType<LanguageSelection>().size();
        tapNode(nodeWithPicture("Multi_Button.webp"));
        startClock();
        const auto popups = driver.findByType<LanguageSelection>();
        return popups.size() == before + 1 ? popups.back() : nullptr;
    }
    // The window point of language k once the popup has settled.
    eng::Vec2 languagePoint(int k) const { return popup->languageMenu(k)->position(); }

    Main_Screen* menu = nullptr;
    LanguageSelection* popup = nullptr;
};

TEST_F(LanguageSelectionTest, DarkAreaPlaysTheTapSoundAndNothingElse) {
    at(2.1);
    // Drops the sounds of the launch and of the tap that opened the popup, since the list below is
    // compared whole.
    audio().clear();
    clearHostCalls();
    // Bottom-left corner: off the panel, on the dark background (and over the menu's buttons).
    driver.tap({5, 5});
    driver.frames(2);
    EXPECT_EQ(audio().effectsPlayed(), std::vector<std::string>{"Tap.mp3"});
    EXPECT_EQ(screen<Main_Screen>(), menu);
    EXPECT_EQ(popup->position(), eng::Vec2(0, 0));
    EXPECT_TRUE(hostCalls().empty());
    // A tap on the menu's Play spot is caught too.
    tapNode(menu->playButton());
    EXPECT_EQ(screen<Main_Screen>(), menu);
}

TEST_F(LanguageSelectionTest, CloseButtonShowsAfterTwoSecondsAndParksThePopup) {
    at(1.5);
    EXPECT_FALSE(popup->closeMenu()->isVisible());
    // At 1.9 s the button is still hidden, yet its spot is known. A tap there must leave the popup
    // at the origin.
    at(1.9);
    const eng::Vec2 closeSpot = eng::TestDriver::windowCentre(popup->closeButton());
    driver.tap(closeSpot);
    driver.frames(2);
    EXPECT_EQ(popup->position(), eng::Vec2(0, 0));
    at(2.05);
    EXPECT_TRUE(popup->closeMenu()->isVisible());
    tapNode(popup->closeButton());
    EXPECT_EQ(popup->position(), LanguageSelection::kParked);
    // The menu is reachable again.
    tapNode(menu->playButton());
    // Play leaves the menu only if the parked popup no longer catches the tap.
    EXPECT_EQ(screen<Main_Screen>(), nullptr);
}

TEST_F(LanguageSelectionTest, LanguageButtonsWorkOnlyAfterOneSecond) {
    // The stored language is compared with its earlier value, so the test does not depend on what
    // the launch left in the store.
    const int before = storeInt("set_language");
    at(0.9);
    EXPECT_FALSE(popup->languageMenu(4)->isVisible());
    driver.tap(languagePoint(4));
    driver.frames(2);
    EXPECT_EQ(storeInt("set_language"), before);
    EXPECT_EQ(screen<Main_Screen>(), menu);
    at(1.05);
    tapNode(popup->languageButton(4));
    EXPECT_EQ(storeInt("set_language"), 4);
    auto* rebuilt = screen<Main_Screen>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, menu);
    // At once, without a transition.
    EXPECT_FALSE(eng::Director::get().isInTransition());
    EXPECT_EQ(rebuilt->title()->file(), "Language_title_4.webp");
}

TEST_F(LanguageSelectionTest, ChoosingTheCurrentLanguageStillRebuildsTheMenu) {
    // Written straight to the store, so the tap on button 3 changes no value and the rebuild
    // cannot depend on a change.
    driver.store().setInt("set_language", 3);
    at(1.05);
    tapNode(popup->languageButton(3));
    auto* rebuilt = screen<Main_Screen>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, menu);
    // The rebuilt menu runs its opening from the start: locked and unfolded just after 1.0 s, free
    // again after 2.5 s. Without a fresh clock these times would count from the popup's opening.
    startClock();
    at(1.05);
    EXPECT_FALSE(inputEnabled());
    EXPECT_TRUE(rebuilt->settingPanel()->isUnfolded());
    at(2.55);
    EXPECT_TRUE(inputEnabled());
}

TEST_F(LanguageSelectionTest, NextTransitionOverlayShowsTheSameTitle) {
    at(1.05);
    tapNode(popup->languageButton(6));
    auto* rebuilt = screen<Main_Screen>();
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_EQ(rebuilt->title()->file(), "Language_title_6.webp");
    // Created without a scene, so the title is already chosen in create(). Language 6 is never
    // picked from a device language, so the picture must come from the stored choice.
    auto overlay = PlayArea_Enter_Loading::create();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->title()->file(), "Language_title_6.webp");
}

TEST_F(LanguageSelectionTest, ASecondPopupAfterClosingOneLeavesTheFirstParked) {
    at(2.05);
    tapNode(popup->closeButton());
    // The first popup is still in the tree here, so openPopup counts from one to two.
    LanguageSelection* second = openPopup();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, popup);
    EXPECT_EQ(popup->position(), LanguageSelection::kParked);
    EXPECT_EQ(second->position(), eng::Vec2(0, 0));
    EXPECT_EQ(driver.findByType<LanguageSelection>().size(), 2u);
}

TEST_F(LanguageSelectionTest, ElevenButtonsWithTheirPicturesAndTags) {
    // Languages count from 1 but tags from 0: language 4 carries tag 3.
    for (int k = 1; k <= LanguageSelection::kLanguageCount; ++k) {
        EXPECT_EQ(popup->languageButton(k)->normalImage(),
                  "Language_" + std::to_string(k) + ".webp");
        EXPECT_EQ(popup->languageButton(k)->tag(), k - 1);
    }
    EXPECT_EQ(popup->closeButton()->tag(), LanguageSelection::kCloseTag);
    EXPECT_EQ(popup->background()->tag(), LanguageSelection::kBackgroundTag);
    // The panel slides onto the background's centre in 1.0 s.
    at(1.05);
    const eng::Size bg = popup->background()->contentSize();
    EXPECT_NEAR(popup->panel()->position().x, bg.width / 2, 0.01f);
}

// The wider-than-high layout.
class LanguageSelectionLandscapeTest : public ScreensTest {
protected:
    LanguageSelectionLandscapeTest() : ScreensTest(options()) {}
    // Static because it runs while the base class is being constructed, before the members of this
    // object may be used.
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = {768, 432};
        return o;
    }
};

// A landscape screen is far too short for the phone layout: it shows the portrait popup of a
// 768 x 1366 phone, scaled down whole, every button inside the window.
TEST_F(LanguageSelectionLandscapeTest, ShowsThePortraitPopupScaledDownWhole) {
    ASSERT_NE(launchToMainMenu<Main_Screen>(), nullptr);
    at(2.6);
    tapNode(nodeWithPicture("Multi_Button.webp"));
    startClock();
    const auto popups = driver.findByType<LanguageSelection>();
    ASSERT_EQ(popups.size(), 1u);
    LanguageSelection* popup = popups.front();
    // Positions are given for a 768 x 1024 design and stretched to the 768 x 1366 layout: the
    // close button's 860 becomes 860 * 1366 / 1024, about 1147.2. That is far above the window's
    // 432, because positions are in layout units, not window pixels.
    const float fx = 1.0f, fy = 1366.0f / 1024;
    at(2.05);
    EXPECT_NEAR(popup->closeMenu()->position().x, 670 * fx, 0.01f);
    EXPECT_NEAR(popup->closeMenu()->position().y, 860 * fy, 0.01f);
    const eng::Director& director = eng::Director::get();
    const eng::Rect window{{0, 0}, director.windowSize()};
    std::vector<eng::Node*> buttons{popup->closeButton()};
    for (int k = 1; k <= 11; ++k) buttons.push_back(popup->languageMenu(k)->item());
    for (const eng::Node* button : buttons) {
        // The box is converted from layout units to window pixels before it is compared with the
        // window; unconverted, the close button would seem to lie outside.
        const eng::Rect box =
            eng::transformRect(button->worldBoundingBox(), director.layoutToWindow());
        EXPECT_TRUE(box.minX() >= 0 && box.minY() >= 0 && box.maxX() <= window.maxX() &&
                    box.maxY() <= window.maxY())
            << box.minX() << "," << box.minY() << " " << box.size.width << "x" << box.size.height;
    }
    shoot("language_popup_landscape");
}

}  // namespace
