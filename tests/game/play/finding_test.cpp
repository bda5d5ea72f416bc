// Finding objects: where a tap counts, what a find does, and the level's end.
#include <gtest/gtest.h>

#include "engine/actions/action.h"
#include "engine/scene/layer.h"
#include "engine/scene/particle_system.h"
#include "game/popups/out_of_lives_popup.h"
#include "tests/game/play/play_fixture.h"

namespace {

class FindingTest : public PlayTest {};

// The hit test has to follow the picture as it is drawn. Object 10 lies at (-20, -68), so at zoom
// 2 it is drawn 40 left of and 136 below the window centre, and that is where the tap must count.
TEST_F(FindingTest, TapOnDrawnObjectFindsItAtAnyZoomAndPan) {
    const struct {
        const char* name;
        float zoom;
        eng::Vec2 pan;
        int object;
    } cases[] = {
        {"zoom 1", 1.0f, {0, 0}, 4},
        {"zoom 2", 2.0f, {0, 0}, 10},
        {"zoom 2, panned", 2.0f, {120, -90}, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Spot_Diff* scene = openLevel(1);
        ASSERT_NE(scene, nullptr);
        // Zoom and pan are set on the node directly, which keeps the pinch and drag handling out
        // of this test.
        scene->zoom()->setScale(c.zoom);
        scene->zoom()->setPosition(scene->zoom()->position() + c.pan);
        const eng::Vec2 p = drawnAt(c.object);
        // A tap outside the band is ignored, so a case whose object had moved out of it would fail
        // for a reason unrelated to zoom.
        ASSERT_LT(std::abs(p.y - H() / 2), Spot_Diff::kTapBandHalfHeight);
        tapAt(p);
        EXPECT_EQ(scene->object(c.object)->tag(), Spot_Diff::kFoundTag);
        EXPECT_EQ(scene->foundObjects(), 1);
        EXPECT_EQ(lives(), 5);
    }
}

// The limit itself still counts: 15.0 of travel is a tap, 15.1 is a drag.
TEST_F(FindingTest, TravelUpToTheSlopIsATap) {
    const struct {
        float travel;
        bool found;
    } cases[] = {{0.0f, true}, {15.0f, true}, {15.1f, false}, {40.0f, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.travel);
        Spot_Diff* scene = openLevel(1);
        // Start left of the centre and end right of it, both on object 4.
        const eng::Vec2 from = drawnAt(4) - eng::Vec2(7.0f, 0.0f);
        // With a travel of 15 the finger goes from 7 left of the object's centre to 8 right of it.
        // As both ends are on the object, only the distance decides the outcome.
        const eng::Vec2 to = from + eng::Vec2(c.travel, 0.0f);
        driver.touchDown(0, from);
        driver.frames(1);
        // No move is reported between down and up, so the travel has to be measured from the
        // lift's own position.
        driver.touchUp(0, to);
        driver.frames(1);
        EXPECT_EQ(scene->object(4)->tag() == Spot_Diff::kFoundTag, c.found);
        // A drag is not judged at all: no life is taken either.
        EXPECT_EQ(lives(), 5);
    }
}

TEST_F(FindingTest, OnlyTapsInsideTheBandAreJudged) {
    // A miss takes a life, so the lives tell whether a tap was judged.
    const struct {
        float dy;
        bool judged;
    } cases[] = {{410.0f, true}, {-410.0f, true}, {410.5f, false}, {-410.5f, false}, {0.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dy);
        openLevel(1);
        // The tap is 200 right of the centre, clear of the objects at each of these heights, so a
        // judged tap can only be a miss.
        tapAt({W() / 2 + 200, H() / 2 + c.dy});
        EXPECT_EQ(lives(), c.judged ? 4 : 5);
    }
}

TEST_F(FindingTest, OverlappingObjectsGiveTheLowerNumber) {
    Spot_Diff* scene = openLevel(1);
    // Object 8 laid half over object 3: a tap in the overlap.
    scene->object(8)->setPosition(scene->object(3)->position() + eng::Vec2(30, 0));
    // The tap is 20 from the centre of object 3 but only 10 from that of object 8. Object 3 still
    // wins, so the number decides and not the distance.
    tapAt(drawnAt(3) + eng::Vec2(20, 0));
    EXPECT_EQ(scene->object(3)->tag(), Spot_Diff::kFoundTag);
    // One tap finds one object at most; the other stays available.
    EXPECT_EQ(scene->object(8)->tag(), Spot_Diff::kUnfoundTag);
}

TEST_F(FindingTest, FoundObjectIsNotCountedAgain) {
    Spot_Diff* scene = openLevel(1);
    const eng::Vec2 p = drawnAt(4);
    tapAt(p);
    // Input has to be back on first, or the second tap would be dropped instead of judged.
    driver.frames(kPauseFrames);
    // The object is still on its flight, now left out of the hit test: the tap is a miss.
    scene->object(4)->stopAllActions();
    // The flight has carried the object away, so it is put back under the same window point,
    // converted to the zoom node's space. Otherwise the tap would miss just because the spot was
    // empty.
    scene->object(4)->setPosition(scene->zoom()->convertToNodeSpace(p));
    tapAt(p);
    EXPECT_EQ(scene->foundObjects(), 1);
    EXPECT_EQ(lives(), 4);
}

TEST_F(FindingTest, InputIsOffForSevenTenthsOfASecondAfterAFind) {
    Spot_Diff* scene = openLevel(1);
    tapAt(drawnAt(4));
    EXPECT_FALSE(inputEnabled());
    // A tap during the pause is dropped.
    driver.frames(10);
    // This tap is lost, not saved for later: object 5 is still unfound once input returns and
    // needs a tap of its own.
    tapAt(drawnAt(5));
    EXPECT_EQ(scene->object(5)->tag(), Spot_Diff::kUnfoundTag);
    // Stops one frame short of the end, so the next two checks pin down the very frame on which
    // input comes back.
    driver.frames(kPauseFrames - 13);
    EXPECT_FALSE(inputEnabled());
    driver.frames(1);
    EXPECT_TRUE(inputEnabled());
    tapAt(drawnAt(5));
    EXPECT_EQ(scene->object(5)->tag(), Spot_Diff::kFoundTag);
}

TEST_F(FindingTest, FoundObjectFliesToItsTrayIconAndTheIconShrinks) {
    Spot_Diff* scene = openLevel(1);
    tapAt(drawnAt(2));
    // Raised above the other objects so that it is not hidden behind them on its way.
    EXPECT_EQ(scene->object(2)->localZOrder(), 1000);
    driver.frames(60);
    // The object moves in the zoom node's space while the icon stands in the scene's, so the
    // landing point is converted before the two are compared.
    const eng::Vec2 landed = scene->zoom()->convertToWorldSpace(scene->object(2)->position());
    EXPECT_NEAR(landed.x, scene->trayIcon(2)->position().x, 0.01);
    EXPECT_NEAR(landed.y, scene->trayIcon(2)->position().y, 0.01);
    EXPECT_FALSE(scene->object(2)->isVisible());
    // The icon keeps its size until the object has landed and vanished, and only then shrinks
    // away.
    EXPECT_FLOAT_EQ(scene->trayIcon(2)->scaleX(), 0.7f);
    driver.frames(30);
    EXPECT_FLOAT_EQ(scene->trayIcon(2)->scaleX(), 0.0f);
}

TEST_F(FindingTest, CelebrationPlaysOverTheObjectWhereItIsDrawn) {
    Spot_Diff* scene = openLevel(1);
    scene->zoom()->setScale(2.0f);
    scene->zoom()->setPosition(scene->zoom()->position() + eng::Vec2(60, 40));
    const eng::Vec2 drawn = drawnAt(10);
    tapAt(drawn);
    ASSERT_NE(scene->lastParticle(), nullptr);
    // The effect belongs to the scene and not to the zoom node, so its position must be the drawn
    // one. Object 10 at zoom 2 and panned by (60, 40) is at -40 + 60 = 20 and -136 + 40 = -96 from
    // the centre.
    EXPECT_EQ(scene->lastParticle()->parent(), scene);
    EXPECT_NEAR(scene->lastParticle()->position().x, drawn.x, 0.01);
    EXPECT_NEAR(scene->lastParticle()->position().y, drawn.y, 0.01);
}

// Levels 3 and 30 ask for a rating and levels 1 and 2 do not. A store in which Rate_Once is
// already set suppresses the question on level 3.
TEST_F(FindingTest, TenthFindCompletesTheLevel) {
    const struct {
        int level;
        bool rated;
        bool ratingAsked;
    } cases[] = {{1, false, false},
                 {2, false, false},
                 {3, false, true},
                 {3, true, false},
                 {30, false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "level " << c.level << (c.rated ? " rated" : ""));
        driver.store().setBool("Rate_Once", c.rated);
        const std::string nextKey = "Market_level_open[" + std::to_string(c.level + 1) + "]";
        // The cases share one store and level 3 comes twice, so the key is reset or the second run
        // would start with it already written.
        driver.store().setInt(nextKey, 0);
        Spot_Diff* scene = openLevel(c.level);
        for (int k = 1; k <= 9; ++k) findObject(k);
        // Nine finds must not open the next level; only the tenth does.
        EXPECT_EQ(storeInt(nextKey), 0);
        clearHostCalls();
        tapAt(drawnAt(10));
        // The key is written at once.
        EXPECT_EQ(storeInt(nextKey), 2);
        EXPECT_EQ(scene->playMenu()->position().x, W() / 2 + 9999999);
        EXPECT_EQ(scene->nextMenu()->position(), eng::Vec2(W() / 2, H() / 2));
        // 58 and then 2 more frames bracket the one second, at 60 frames a second, after which the
        // rating question is due.
        driver.frames(58);
        EXPECT_EQ(hostCallCount("showRatingBarDialog"), 0);
        driver.frames(2);
        EXPECT_EQ(hostCallCount("showRatingBarDialog"), c.ratingAsked ? 1 : 0);
        // The panel stays closed for 2.0 s, then grows in 0.4 s.
        driver.frames(58);
        EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 0.0f);
        // The title is checked while the panel is still at scale 0, so the picture has changed
        // before the player can see it.
        EXPECT_EQ(scene->pauseTitle()->file(), "Level-sompleted.webp");
        driver.frames(30);
        EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
    }
}

// Between the last find and the level-end panel the picture is done with: a stray tap costs
// nothing, with lives or without, and Pause neither opens the panel early nor bounces it twice.
TEST_F(FindingTest, AfterTheLastFindThePictureAndPauseWaitForThePanel) {
    for (const int livesLeft : {3, 0}) {
        SCOPED_TRACE(testing::Message() << livesLeft << " lives");
        Spot_Diff* scene = openLevel(1, "Market_", livesLeft);
        findAll();
        tapAt(emptySpot());
        EXPECT_EQ(lives(), livesLeft);
        EXPECT_TRUE(childrenOf<OutOfLivesPopup>().empty());
        tapNode(scene->pauseMenu()->item());
        // 0.7 s of the wait went to the last find's input pause, 0.03 s to the taps.
        driver.frames(60);
        EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 0.0f);
        driver.frames(60);
        EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
        EXPECT_EQ(scene->pausePanel()->numberOfRunningActions(), 0u);
        EXPECT_EQ(lives(), livesLeft);
    }
}

TEST_F(FindingTest, LevelEndPanelShowsNextAtTheCentreAndNoResume) {
    Spot_Diff* scene = openLevel(1);
    findAll();
    // 2.5 seconds cover the 2.0 s wait and the 0.4 s of growing.
    driver.frames(150);
    // Next stands where resume stood, 50 higher; resume is out of reach.
    EXPECT_EQ(eng::TestDriver::windowCentre(scene->nextMenu()->item()),
              eng::Vec2(W() / 2, H() / 2));
    EXPECT_GT(eng::TestDriver::windowCentre(scene->playMenu()->item()).x, W() * 1000);
    // The tap goes to the bare window centre and not to a node, so it proves that next is what a
    // player hits there.
    tapAt({W() / 2, H() / 2});
    EXPECT_EQ(Level_no.load(), 2);
}

}  // namespace
