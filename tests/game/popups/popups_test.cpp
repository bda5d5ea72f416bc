// The popup frame and its two play members: the out-of-lives and the get-hints popups, opened
// the way the play scene opens them.
#include <gtest/gtest.h>

#include "game/popups/get_hints_popup.h"
#include "game/popups/out_of_lives_popup.h"
#include "tests/game/play/play_fixture.h"

namespace {

// Opens the two popups by playing, a miss with no lives left or the hint button with no hints, and
// checks what they cover, block, request and leave behind. The tests start from a fresh level
// whose stored lives and hints decide whether a popup can appear at all, then act through taps and
// read the result from the scene's children, the reward flags, the store and the recorded host
// calls and sounds. Those records also hold what happened while the level or popup opened, so a
// test clears them just before the step it measures. This enum picks the route and, with it, the
// concrete popup class.
enum class Kind { Lives, Hints };

class PopupsTest : public PlayTest {
protected:
    // Opens the popup as play does: a miss with no lives, or the hint button with no hints.
    PopupLayer* open(Kind kind) {
        // The routes depend on the stored counts: with lives left the miss is not expected to open
        // a popup, and with a hint left the button spends it instead. The children come in drawing
        // order, so back() is the topmost popup of its class; nullptr means none opened.
        if (kind == Kind::Lives) {
            tapAt(emptySpot());
            auto popups = childrenOf<OutOfLivesPopup>();
            return popups.empty() ? nullptr : popups.back();
        }
        tapNode(play()->hintMenu()->item());
        auto popups = childrenOf<GetHintsPopup>();
        return popups.empty() ? nullptr : popups.back();
    }
    // Counts both popup classes, since childrenOf matches by dynamic_cast to the shared base.
    int popupCount() const { return static_cast<int>(childrenOf<PopupLayer>().size()); }
    static const char* name(Kind k) { return k == Kind::Lives ? "out of lives" : "get hints"; }
};

TEST_F(PopupsTest, FrameCoversTheWindowAndIgnoresTheBackKey) {
    for (Kind kind : {Kind::Lives, Kind::Hints}) {
        SCOPED_TRACE(name(kind));
        // Zero lives and zero hints let the same setup serve both routes.
        Spot_Diff* scene = openLevel(1, "Market_", 0, 0);
        clearHostCalls();
        PopupLayer* popup = open(kind);
        ASSERT_NE(popup, nullptr);
        EXPECT_EQ(popup->localZOrder(), 1000000);
        EXPECT_EQ(popup->content()->localZOrder(), PopupLayer::kContentZ);
        EXPECT_FALSE(popup->isKeypadEnabled());
        EXPECT_EQ(popup->background()->opacity(), 150);
        // The background is stretched per axis from 768 x 1024: in a 768 x 1366 window that gives
        // 1.0 across and about 1.33 up.
        EXPECT_FLOAT_EQ(popup->background()->scaleX(), W() / 768);
        EXPECT_FLOAT_EQ(popup->background()->scaleY(), H() / 1024);
        EXPECT_EQ(popup->backgroundMenu()->position(), eng::Vec2(W() / 2, H() / 2));
        EXPECT_EQ(hostCallCount("hideBannerAd"), 1);
        driver.back();
        driver.frames(2);
        EXPECT_EQ(play(), scene);
        EXPECT_EQ(popup->position(), eng::Vec2(0, 0));
    }
}

TEST_F(PopupsTest, TapsOnDimAreaPanelAndTitleDoNothingAndReachNothingBeneath) {
    for (Kind kind : {Kind::Lives, Kind::Hints}) {
        SCOPED_TRACE(name(kind));
        Spot_Diff* scene = openLevel(1, "Market_", 0, 0);
        PopupLayer* popup = open(kind);
        ASSERT_NE(popup, nullptr);
        // Cleared after opening, because opening a popup itself calls the host to hide the banner.
        clearHostCalls();
        driver.audio().clear();
        const eng::Vec2 spots[] = {
            {W() / 2, H() / 2 - 623},       // dim area over the hint button
            {W() - 100, H() / 2 + 597},     // dim area over the pause button
            {W() / 2 + 200, H() / 2 + 50},  // panel
            {W() / 2, H() / 2 + 200},       // title
            drawnAt(4),                     // panel over an object
            drawnAt(1),                     // dim area over an object
        };
        for (eng::Vec2 p : spots) tapAt(p);
        // Gives a pause panel that a leaked tap had set moving time to show a scale above 0.
        driver.frames(30);
        EXPECT_EQ(popupCount(), 1);
        EXPECT_EQ(popup->position(), eng::Vec2(0, 0));
        EXPECT_EQ(scene->foundObjects(), 0);
        EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 0.0f);
        EXPECT_TRUE(hostCalls().empty());
        EXPECT_TRUE(effects().empty());
    }
}

TEST_F(PopupsTest, VideoButtonsSetExactlyTheirFlagAndAskForAVideo) {
    for (Kind kind : {Kind::Lives, Kind::Hints}) {
        SCOPED_TRACE(name(kind));
        openLevel(1, "Market_", 0, 0);
        PopupLayer* popup = open(kind);
        ASSERT_NE(popup, nullptr);
        // The flags are globals that outlive a scene, so they start opposite to the expected
        // result. For Lives they go in as false, true, true and must come out as true, false,
        // false, which a handler that skipped one of them would fail.
        Is_WrongTap_Over_Reward = kind != Kind::Lives;
        Is_Get_Hints_Inapp_Reward = kind != Kind::Hints;
        Is_Skip_Level_Reward = true;
        clearHostCalls();
        driver.audio().clear();
        eng::MenuItemImage* video = kind == Kind::Lives
                                        ? static_cast<OutOfLivesPopup*>(popup)->videoButton()
                                        : static_cast<GetHintsPopup*>(popup)->videoButton();
        tapNode(video);
        EXPECT_EQ(Is_WrongTap_Over_Reward.load(), kind == Kind::Lives);
        EXPECT_EQ(Is_Get_Hints_Inapp_Reward.load(), kind == Kind::Hints);
        EXPECT_FALSE(Is_Skip_Level_Reward);
        EXPECT_EQ(hostCallNames(), std::vector<std::string>{"callRewardedVideo"});
        EXPECT_EQ(effects(), std::vector<std::string>{"Tap.mp3"});
        EXPECT_EQ(popupCount(), 0) << "the popup leaves the scene once it hides";
        // Asking for the video grants nothing by itself; both counts stay at 0.
        EXPECT_EQ(lives(), 0);
        EXPECT_EQ(hints(), 0);
    }
}

TEST_F(PopupsTest, AfterHidingTapsReachTheSceneAgain) {
    const struct {
        Kind kind;
        bool close;  // the get-hints popup's close button instead of its video
    } cases[] = {{Kind::Lives, false}, {Kind::Hints, false}, {Kind::Hints, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << name(c.kind) << (c.close ? ", closed" : ""));
        Spot_Diff* scene = openLevel(1, "Market_", 0, 0);
        PopupLayer* popup = open(c.kind);
        ASSERT_NE(popup, nullptr);
        eng::MenuItemImage* button = nullptr;
        if (c.kind == Kind::Lives)
            button = static_cast<OutOfLivesPopup*>(popup)->videoButton();
        else if (c.close)
            button = static_cast<GetHintsPopup*>(popup)->closeButton();
        else
            button = static_cast<GetHintsPopup*>(popup)->videoButton();
        clearHostCalls();
        tapNode(button);
        EXPECT_EQ(hostCallCount("callRewardedVideo"), c.close ? 0 : 1);
        // findObject also waits out the 42-frame input pause, so the pause button tap below is not
        // swallowed by it.
        findObject(6);
        EXPECT_EQ(scene->foundObjects(), 1);
        tapNode(scene->pauseMenu()->item());
        driver.frames(30);
        EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
    }
}

TEST_F(PopupsTest, SecondGetHintsPopupIsTheOnlyOneLeft) {
    openLevel(1, "Market_", 5, 0);
    PopupLayer* first = open(Kind::Hints);
    ASSERT_NE(first, nullptr);
    tapNode(static_cast<GetHintsPopup*>(first)->videoButton());
    // The video's reward arrives and is spent; the button opens a new popup.
    driver.store().setInt("no_of_hint", 1);
    // With one hint stored this tap spends it, 1 to 0, and so brings back the condition the next
    // open() needs.
    tapNode(play()->hintMenu()->item());
    EXPECT_EQ(hints(), 0);
    PopupLayer* second = open(Kind::Hints);
    ASSERT_NE(second, nullptr);
    // The first one left when it hid: a level played long does not pile popups up.
    auto popups = childrenOf<GetHintsPopup>();
    // Must hold before front() is called, which is undefined on an empty vector.
    ASSERT_EQ(popups.size(), 1u);
    EXPECT_EQ(popups.front(), second);
    EXPECT_TRUE(second->isShown());
    EXPECT_EQ(second->position(), eng::Vec2(0, 0));
}

TEST_F(PopupsTest, OutOfLivesRestartReplaysTheLevelWithNoLives) {
    Spot_Diff* scene = openLevel(6, "Market_", 0, 0);
    // Gives the old scene one found object, so the count of 0 after the restart shows that
    // progress was dropped.
    findObject(2);
    // The cast keeps a null result null, so the check below still catches a popup that failed to
    // open.
    auto* popup = static_cast<OutOfLivesPopup*>(open(Kind::Lives));
    ASSERT_NE(popup, nullptr);
    // Switched off once the popup is already open, so the button has to respect the setting as it
    // stands at the tap.
    setEffects(false);
    driver.audio().clear();
    tapNode(popup->restartButton());
    EXPECT_TRUE(effects().empty());
    driver.frames(30);
    Spot_Diff* fresh = play();
    ASSERT_NE(fresh, nullptr);
    ASSERT_NE(fresh, scene);
    EXPECT_EQ(Level_no.load(), 6);
    EXPECT_EQ(fresh->foundObjects(), 0);
    EXPECT_EQ(lives(), 0);
    // The first miss opens the popup again.
    EXPECT_NE(open(Kind::Lives), nullptr);
}

TEST_F(PopupsTest, MissWhileTheRewardIsOutstandingOpensANewPopup) {
    openLevel(1, "Market_", 0, 0);
    auto* first = static_cast<OutOfLivesPopup*>(open(Kind::Lives));
    ASSERT_NE(first, nullptr);
    tapNode(first->videoButton());
    // No reward has been delivered, so lives are still 0 and another miss takes the same route.
    auto* second = static_cast<OutOfLivesPopup*>(open(Kind::Lives));
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->isShown());
    EXPECT_EQ(childrenOf<OutOfLivesPopup>().size(), 1u);
    // Set by the first popup's video button; opening the second must not cancel the pending
    // request.
    EXPECT_TRUE(Is_WrongTap_Over_Reward);
}

}  // namespace
