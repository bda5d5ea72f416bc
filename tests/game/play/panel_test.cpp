// The pause and level-end panel: layout, opening, its buttons, the skip-level button and the
// back key.
#include <gtest/gtest.h>

#include "engine/render/image.h"
#include "engine/scene/label.h"
#include "game/screens/play_area_loading.h"
#include "game/state/theme_catalogue.h"
#include "tests/game/play/play_fixture.h"

namespace {

// Exercises the panel that serves both as pause menu and as level-end screen, along with the
// skip-level button and the back key. Pause tests open it through pause(); level-end tests find
// all objects and run 150 frames until it has opened by itself. Buttons that leave the scene act
// after a delay, so those tests either wait for a new play scene or compare scene serials to count
// how many were built. Sounds and host calls are cleared just before the taps under test, which
// keeps earlier ones out of the comparison.
class PanelTest : public PlayTest {
protected:
    void pause() {
        tapNode(play()->pauseMenu()->item());
        // Half a second at 60 frames a second, enough for the panel to reach full scale before its
        // buttons are tapped.
        driver.frames(30);
    }
    // Runs until a new play scene is showing (at most `seconds`); it or nullptr.
    Spot_Diff* waitForNewPlayScene(Spot_Diff* old, double seconds) {
        // Seconds become frames at 60 a second, so 1.5 allows 90 tries. A new scene is returned
        // only once the transition is over.
        for (int i = 0; i < static_cast<int>(seconds * 60); ++i) {
            driver.frames(1);
            if (play() && play() != old && !eng::Director::get().isInTransition()) return play();
        }
        return nullptr;
    }
};

TEST_F(PanelTest, PanelIsBuiltHiddenWithItsElevenNodes) {
    Spot_Diff* scene = openLevel(1);
    eng::LayerColor* root = scene->pausePanel();
    EXPECT_EQ(root->localZOrder(), 1000);
    EXPECT_FLOAT_EQ(root->scaleX(), 0.0f);
    EXPECT_EQ(root->opacity(), 123);
    // The count guards against extra nodes: backdrop and frame, each placed through its parent,
    // the title, four menus and four game links make 11. The next button is built too, but parked
    // 666666 to the right, where no tap reaches it.
    EXPECT_EQ(root->children().size(), 11u);
    const float w = W(), h = H();
    const struct {
        eng::Node* node;
        eng::Vec2 at;
    } places[] = {
        {scene->pauseBackdrop()->parent(), {w / 2, h / 2}},
        {scene->pauseFrame()->parent(), {w / 2, h / 2}},
        {scene->pauseTitle(), {w / 2, h / 2 + 230}},
        {scene->replayMenu(), {w / 2 - 200, h / 2 - 50}},
        {scene->playMenu(), {w / 2, h / 2 - 50}},
        {scene->nextMenu(), {w / 2 + 666666, h / 2 - 50}},
        {scene->levelMenu(), {w / 2 + 200, h / 2 - 50}},
        {scene->gameMenu(1), {w / 2 - 220, h / 2 - 200}},
        {scene->gameMenu(2), {w / 2 - 70, h / 2 - 200}},
        {scene->gameMenu(3), {w / 2 + 80, h / 2 - 200}},
        {scene->gameMenu(4), {w / 2 + 230, h / 2 - 200}},
    };
    for (const auto& p : places) {
        EXPECT_EQ(p.node->position(), p.at) << p.node->typeName();
        EXPECT_EQ(p.node->localZOrder(), 500);
    }
    EXPECT_FLOAT_EQ(scene->pauseBackdrop()->scaleX(), 2.0f);
    EXPECT_EQ(scene->pauseBackdrop()->opacity(), 200);
    EXPECT_FLOAT_EQ(scene->pauseFrame()->scaleX(), 1.3f);
    EXPECT_FLOAT_EQ(scene->gameMenu(3)->item()->scaleX(), 0.8f);
    EXPECT_EQ(scene->pauseTitle()->file(), "Game-paused.webp");
}

TEST_F(PanelTest, PauseAndResumeLeaveEverythingAsItWas) {
    Spot_Diff* scene = openLevel(1, "Market_", 4, 2);
    findObject(3);
    pause();
    EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
    EXPECT_EQ(scene->pauseTitle()->file(), "Game-paused.webp");
    // In the pause menu next is out of reach.
    EXPECT_GT(scene->nextMenu()->position().x, W() * 100);
    tapNode(scene->playMenu()->item());
    // Resume does not simply shrink the panel: it first swells to 1.1, then goes down to 0.
    driver.frames(11);
    EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.1f);
    driver.frames(12);
    EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 0.0f);
    EXPECT_EQ(scene->foundObjects(), 1);
    EXPECT_EQ(foundTags(), 1);
    EXPECT_EQ(lives(), 4);
    EXPECT_EQ(hints(), 2);
    // Play goes on.
    findObject(4);
    EXPECT_EQ(scene->foundObjects(), 2);
}

// With the panel open, a tap that got through would find object 4 or 1, and the one on the empty
// spot would cost a life. Unchanged finds and lives therefore show that none reached the picture.
TEST_F(PanelTest, BackdropAndFrameSwallowTaps) {
    Spot_Diff* scene = openLevel(1);
    pause();
    driver.audio().clear();
    // Object 4 lies under the frame, object 1 under the backdrop only.
    tapAt(drawnAt(4));
    tapAt(drawnAt(1));
    tapAt(emptySpot());
    EXPECT_EQ(scene->foundObjects(), 0);
    EXPECT_EQ(lives(), 5);
    EXPECT_TRUE(effects().empty());
    EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
}

TEST_F(PanelTest, RestartOpensTheSameLevelAfresh) {
    Spot_Diff* scene = openLevel(4);
    findObject(1);
    pause();
    tapNode(scene->replayMenu()->item());
    Spot_Diff* fresh = waitForNewPlayScene(scene, 1.0);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Level_no.load(), 4);
    EXPECT_EQ(fresh->foundObjects(), 0);
    EXPECT_EQ(fresh->picture()->file(), "Market_Velmora_LEVEL_BG_4.webp");
}

// The level number goes up at the tap itself, before the new scene exists. A second tap that
// counted would make it 9, so it is checked at once and again in the new scene.
TEST_F(PanelTest, NextTwiceQuicklyAdvancesOnce) {
    Spot_Diff* scene = openLevel(7);
    findAll();
    driver.frames(150);
    tapNode(scene->nextMenu()->item());
    tapNode(scene->nextMenu()->item());
    EXPECT_EQ(Level_no.load(), 8);
    Spot_Diff* fresh = waitForNewPlayScene(scene, 1.5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Level_no.load(), 8);
    EXPECT_EQ(fresh->picture()->file(), "Market_Velmora_LEVEL_BG_8.webp");
}

// One way out of the panel: whatever follows the first leaving button within its wait is
// ignored, so exactly one scene is built, the one the first button asked for.
struct WayOutCase {
    const char* name;
    const char* first;
    // Must end within the first button's wait, otherwise the old scene is gone before the second
    // tap. 25 frames come near the end of the half second, 0 puts the taps back to back.
    int framesBetween;
    const char* second;
    int level;  // of the one new play scene; 0: the exit overlay instead
};

class PanelWayOutTest : public PanelTest, public ::testing::WithParamInterface<WayOutCase> {
protected:
    // Anything other than "next" or "retry" gives the level menu, so "menu" needs no branch of its
    // own and a misspelt name would end there too.
    eng::Node* button(const std::string& which) const {
        if (which == "next") return play()->nextMenu()->item();
        if (which == "retry") return play()->replayMenu()->item();
        return play()->levelMenu()->item();
    }
};

TEST_P(PanelWayOutTest, OnlyTheFirstLeavingButtonCounts) {
    const WayOutCase& c = GetParam();
    Spot_Diff* scene = openLevel(7);
    findAll();
    driver.frames(150);
    // Serials tell how many scenes were built: one new scene gives serial + 1, while a second one
    // built on top would give a higher number even if the level were right.
    const std::uint32_t serial = scene->serial();
    eng::Node* second = button(c.second);
    tapNode(button(c.first));
    driver.frames(c.framesBetween);
    ASSERT_EQ(play(), scene);
    tapNode(second);
    // The first button's choice holds from the second tap on, not only once it is carried out.
    EXPECT_EQ(driver.findByType<PlayArea_Loading>().size(), c.level == 0 ? 1u : 0u);
    EXPECT_EQ(play(), scene);
    // Runs well past the half-second wait, so a scene the second button had also asked for would
    // have been built by now.
    driver.advance(2.0);
    // Back to themes came first: its overlay must still be there alone, and the ignored next tap
    // must not have replaced the play scene.
    if (c.level == 0) {
        EXPECT_EQ(driver.findByType<PlayArea_Loading>().size(), 1u);
        EXPECT_EQ(play(), scene);
        return;
    }
    ASSERT_NE(play(), nullptr);
    EXPECT_EQ(play()->serial(), serial + 1) << "scenes built";
    EXPECT_EQ(Level_no.load(), c.level);
    EXPECT_EQ(driver.findByType<PlayArea_Loading>().size(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Pairs, PanelWayOutTest,
                         ::testing::Values(WayOutCase{"NextThenRetryLate", "next", 25, "retry", 8},
                                           WayOutCase{"NextThenRetrySoon", "next", 6, "retry", 8},
                                           WayOutCase{"NextThenMenu", "next", 6, "menu", 8},
                                           WayOutCase{"MenuThenNext", "menu", 0, "next", 0}),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(PanelTest, NextAfterLevelThirtyPlaysLevelOne) {
    Spot_Diff* scene = openLevel(30);
    findAll();
    // The last level still writes the key for 30 + 1 = 31, although next leads to level 1.
    EXPECT_EQ(storeInt("Market_level_open[31]"), 2);
    driver.frames(150);
    // Emptied so that pictures found ready below can only have been decoded after the tap on next,
    // not left over from earlier.
    eng::ImageCache::get().clear();
    tapNode(scene->nextMenu()->item());
    // Level 1's pictures are decoded during the half second before its scene is built.
    eng::ImageCache::get().waitUntilIdle();
    for (const std::string& file :
         {themes::levelPicture("Market_", 1), themes::objectPicture("Market_", 1, 1),
          themes::objectPicture("Market_", 1, 10)})
        EXPECT_TRUE(eng::ImageCache::get().load(file)->isReady()) << file;
    Spot_Diff* fresh = waitForNewPlayScene(scene, 1.5);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(Level_no.load(), 1);
    EXPECT_EQ(fresh->picture()->file(), "Market_Velmora_LEVEL_BG_1.webp");
}

// With effects on, all four taps sound. With them off, only back to themes does, which leaves a
// count of 1.
TEST_F(PanelTest, ButtonSoundsFollowTheSwitchExceptBackToThemes) {
    const struct {
        const char* name;
        bool effects;
        int taps;  // "Tap.mp3" after pause, resume, pause and back to themes
    } cases[] = {{"effects on", true, 4}, {"effects off", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spot_Diff* scene = openLevel(1);
        setEffects(c.effects);
        driver.audio().clear();
        pause();
        tapNode(scene->playMenu()->item());
        // Lets the panel close fully, so that the next pause opens it from scale 0 again.
        driver.frames(30);
        pause();
        tapNode(scene->levelMenu()->item());
        EXPECT_EQ(effectCount("Tap.mp3"), c.taps);
        ASSERT_EQ(childrenOf<PlayArea_Exit_Loading>().size(), 1u);
        EXPECT_EQ(childrenOf<PlayArea_Exit_Loading>()[0]->localZOrder(), 1000000);
    }
}

TEST_F(PanelTest, GameLinksCallTheirHostMethods) {
    Spot_Diff* scene = openLevel(1);
    pause();
    driver.audio().clear();
    clearHostCalls();
    // The links are tapped in order without closing the panel, and the host must receive one call
    // for each, in that same order.
    for (int k = 1; k <= 4; ++k) tapNode(scene->gameMenu(k)->item());
    EXPECT_EQ(hostCallNames(), (std::vector<std::string>{"Game_1_clicked", "Game_2_clicked",
                                                         "Game_3_clicked", "Game_4_clicked"}));
    EXPECT_TRUE(effects().empty());
}

TEST_F(PanelTest, SkipLevelSetsOnlyItsFlagAndAsksForAVideo) {
    Spot_Diff* scene = openLevel(2);
    // Both other reward flags start out true, so the test proves that the tap clears them; left
    // false, they would pass without being touched.
    Is_WrongTap_Over_Reward = true;
    Is_Get_Hints_Inapp_Reward = true;
    clearHostCalls();
    driver.audio().clear();
    tapNode(scene->skipLevelMenu()->item());
    EXPECT_TRUE(Is_Skip_Level_Reward);
    EXPECT_FALSE(Is_WrongTap_Over_Reward);
    EXPECT_FALSE(Is_Get_Hints_Inapp_Reward);
    EXPECT_EQ(hostCallNames(), std::vector<std::string>{"callRewardedVideo"});
    EXPECT_TRUE(effects().empty());
    // The tap only asks for the video, so the level number has not moved yet.
    EXPECT_EQ(Level_no.load(), 2);
}

// The few frames after the key leave time for a delayed reaction to show up as another scene or a
// host call.
TEST_F(PanelTest, BackKeyDoesNothingDuringPlay) {
    Spot_Diff* scene = openLevel(1);
    clearHostCalls();
    driver.back();
    driver.frames(5);
    EXPECT_EQ(play(), scene);
    EXPECT_TRUE(hostCalls().empty());
}

}  // namespace
