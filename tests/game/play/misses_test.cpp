// Misses: sounds, the lives pool, the out-of-lives popup and the wrong-tap mark.
#include <gtest/gtest.h>

#include "game/popups/out_of_lives_popup.h"
#include "tests/game/play/play_fixture.h"

namespace {

class MissesTest : public PlayTest {};

TEST_F(MissesTest, FiveLivesAllowFiveMissesAndTheSixthOpensThePopup) {
    Spot_Diff* scene = openLevel(1, "Market_", 5);
    for (int miss = 1; miss <= 5; ++miss) {
        tapAt(emptySpot());
        EXPECT_EQ(lives(), 5 - miss);
        EXPECT_EQ(scene->livesLabel()->string(), std::to_string(5 - miss) + " ");
        EXPECT_TRUE(childrenOf<OutOfLivesPopup>().empty());
    }
    tapAt(emptySpot());
    EXPECT_EQ(lives(), 0);
    ASSERT_EQ(childrenOf<OutOfLivesPopup>().size(), 1u);
    EXPECT_EQ(childrenOf<OutOfLivesPopup>()[0]->localZOrder(), 1000000);
    EXPECT_EQ(scene->foundObjects(), 0);
}

// The counters and their plate are not part of the picture, wherever the layout puts them.
TEST_F(MissesTest, ATapOnACounterOrThePlateIsNoTapOnThePicture) {
    Spot_Diff* scene = openLevel(1, "Market_", 5);
    eng::Node* plate = nullptr;
    for (eng::Sprite* sprite : childrenOf<eng::Sprite>())
        if (sprite->file() == "WrongSpotBG.webp") plate = sprite;
    ASSERT_NE(plate, nullptr);
    // Moved into the picture's band, as a short screen once put them.
    const eng::Vec2 inBand{W() / 2 + 249, H() / 2 - 380};
    plate->setPosition(inBand);
    scene->livesLabel()->setPosition(inBand + eng::Vec2(50, 0));
    scene->hintLabel()->setPosition({W() / 2 - 250, H() / 2 + 380});
    for (const eng::Node* counter : {plate, static_cast<eng::Node*>(scene->livesLabel()),
                                     static_cast<eng::Node*>(scene->hintLabel())}) {
        tapNode(counter);
        EXPECT_EQ(lives(), 5);
    }
    tapAt(emptySpot());
    EXPECT_EQ(lives(), 4);
}

// A count below 0 (a damaged or edited save) is used and shown as none.
TEST_F(MissesTest, NegativeCountsAreNone) {
    Spot_Diff* scene = openLevel(1, "Market_", -3, -2);
    EXPECT_EQ(scene->livesLabel()->string(), "0 ");
    EXPECT_EQ(scene->hintLabel()->string(), "0 ");
    driver.frames(1);
    EXPECT_EQ(scene->livesLabel()->string(), "0 ");
    tapAt(emptySpot());
    EXPECT_EQ(childrenOf<OutOfLivesPopup>().size(), 1u);
    EXPECT_EQ(lives(), -3);
}

// A miss plays tap_sound.mp3, and Tap.mp3 follows only when there is a life to take. With effects
// off both are silent, yet 3 lives still become 2.
TEST_F(MissesTest, SoundsFollowTheEffectsSwitchButTheLifeIsTakenEitherWay) {
    const struct {
        bool effects;
        int lives;
        std::vector<std::string> sounds;
    } cases[] = {
        {true, 3, {"tap_sound.mp3", "Tap.mp3"}},
        {true, 0, {"tap_sound.mp3"}},
        {false, 3, {}},
        {false, 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "effects " << c.effects << ", lives " << c.lives);
        openLevel(1, "Market_", c.lives);
        setEffects(c.effects);
        driver.audio().clear();
        tapAt(emptySpot());
        EXPECT_EQ(effects(), c.sounds);
        // Lives stop at 0 and do not turn negative.
        EXPECT_EQ(lives(), std::max(c.lives - 1, 0));
    }
}

TEST_F(MissesTest, ATakenLifeIsSavedBeforeTheProcessCanEnd) {
    // Killed right after a miss, the player must not get the life back.
    openLevel(1, "Market_", 3);
    tapAt(emptySpot());
    ASSERT_TRUE(relaunchGame());
    EXPECT_EQ(lives(), 2);
}

// The level opens with no lives, so this also shows that the mark appears on the very miss that
// brings up the popup.
TEST_F(MissesTest, MarkShowsOnTheTappedSpotOfThePicture) {
    Spot_Diff* scene = openLevel(1, "Market_", 0);
    scene->zoom()->setScale(2.0f);
    // Moved away from the usual empty spot, so a mark placed at a fixed point could not pass.
    const eng::Vec2 p = emptySpot() - eng::Vec2(200, 200);
    tapAt(p);
    eng::Sprite* mark = scene->wrongSpotMarker();
    EXPECT_EQ(mark->parent(), scene->zoom());
    // The mark is stored in the zoom node's space. At zoom 2 a tap 100 right of the centre is kept
    // as 50, so it is converted back before it is compared with the tap.
    const eng::Vec2 drawn = scene->zoom()->convertToWorldSpace(mark->position());
    EXPECT_NEAR(drawn.x, p.x, 0.01);
    EXPECT_NEAR(drawn.y, p.y, 0.01);
    // Up in 0.3 s, held 0.2 s, down in 0.3 s.
    driver.frames(17);
    EXPECT_LT(mark->scaleX(), 1.0f);
    driver.frames(1);
    EXPECT_FLOAT_EQ(mark->scaleX(), 1.0f);
    driver.frames(11);
    EXPECT_FLOAT_EQ(mark->scaleX(), 1.0f);
    driver.frames(18);
    EXPECT_GT(mark->scaleX(), 0.0f);
    driver.frames(1);
    EXPECT_FLOAT_EQ(mark->scaleX(), 0.0f);
}

TEST_F(MissesTest, NoFingerOfAPinchIsJudgedWhicheverLiftsFirst) {
    // Finger 1 rests while finger 0 spreads away from it, each down and moving on its own, as a
    // touchscreen reports them. Resting on an object, a judged lift would find it; on an empty
    // spot, it would cost a life.
    const struct {
        bool stillLiftsFirst;
        bool stillOnObject;
    } cases[] = {{true, true}, {false, true}, {true, false}, {false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stillLiftsFirst ? "still" : "moving")
                                        << " finger lifts first, still finger on "
                                        << (c.stillOnObject ? "an object" : "nothing"));
        Spot_Diff* scene = openLevel(1);
        const eng::Vec2 still = c.stillOnObject ? drawnAt(4) : emptySpot();
        // The fingers start 40 apart, and six steps of 10 bring them to 100.
        eng::Vec2 moving = still - eng::Vec2(40, 0);
        driver.touchDown(1, still);
        driver.frames(1);
        driver.touchDown(0, moving);
        driver.frames(1);
        for (int step = 0; step < 6; ++step) {
            moving -= eng::Vec2(10, 0);
            driver.touchMove(0, moving);
            driver.frames(1);
        }
        // Without a recognised pinch the rest would only show how two separate touches are
        // treated.
        ASSERT_TRUE(scene->pinching());
        if (c.stillLiftsFirst) {
            // The resting finger lifts where it went down. Its travel is 0, well within what
            // counts as a tap, so only the pinch can keep it from being judged.
            driver.touchUp(1, still);
            driver.frames(1);
            driver.touchUp(0, moving);
        } else {
            driver.touchUp(0, moving);
            driver.frames(1);
            driver.touchUp(1, still);
        }
        driver.frames(1);
        EXPECT_EQ(scene->foundObjects(), 0);
        EXPECT_EQ(lives(), 5);
        EXPECT_FALSE(scene->pinching());
        // The fingers' ids come back for the next tap, which counts again.
        tapAt(emptySpot());
        // The pinch must leave nothing behind: the first single tap after it costs a life as
        // usual.
        EXPECT_EQ(lives(), 4);
    }
}

}  // namespace
