// Zoom and pan: the pinch around its midpoint, limits, the pan threshold, the elastic margin
// and the spring-back.
#include <gtest/gtest.h>

#include "engine/actions/action.h"
#include "tests/game/play/play_fixture.h"

namespace {

class ZoomPanTest : public PlayTest {
protected:
    eng::Vec2 centre() const { return {W() / 2, H() / 2}; }
    eng::Vec2 containerAt() const { return play()->zoom()->position(); }
    float zoom() const { return play()->zoom()->scaleX(); }

    // Two fingers down `from` apart around `mid`, one move at `from` (it only records), then
    // moves to each of `distances`; the fingers stay down.
    void pinchTo(eng::Vec2 mid, float from, std::vector<float> distances) {
        auto at = [&](float d) {
            return std::vector<std::pair<int, eng::Vec2>>{{0, mid - eng::Vec2(d / 2, 0)},
                                                          {1, mid + eng::Vec2(d / 2, 0)}};
        };
        driver.touchDown(0, at(from)[0].second);
        driver.touchDown(1, at(from)[1].second);
        driver.frames(1);
        driver.touchesMove(at(from));
        driver.frames(1);
        for (float d : distances) {
            driver.touchesMove(at(d));
            driver.frames(1);
        }
        last_ = at(distances.empty() ? from : distances.back());
    }
    void liftBoth() {
        driver.touchUp(0, last_[0].second);
        driver.touchUp(1, last_[1].second);
        driver.frames(1);
    }
    std::vector<std::pair<int, eng::Vec2>> last_;
};

TEST_F(ZoomPanTest, PinchScalesBetweenOneAndTwo) {
    const struct {
        const char* name;
        float from;
        std::vector<float> to;
        float scale;
    } cases[] = {
        {"100 to 300 is limited to 2", 100, {300}, 2.0f},
        {"100 to 150", 100, {150}, 1.5f},
        {"inward stays at 1", 200, {100, 50}, 1.0f},
        {"out then back in", 100, {200, 150, 50}, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        openLevel(1);
        pinchTo(centre(), c.from, c.to);
        EXPECT_FLOAT_EQ(zoom(), c.scale);
        liftBoth();
        // The scale stays after the fingers lift.
        driver.frames(20);
        EXPECT_FLOAT_EQ(zoom(), c.scale);
    }
}

TEST_F(ZoomPanTest, FirstPinchMoveOnlyRecords) {
    Spot_Diff* scene = openLevel(1);
    pinchTo(centre(), 100, {});
    EXPECT_TRUE(scene->pinching());
    EXPECT_FLOAT_EQ(zoom(), 1.0f);
    EXPECT_EQ(containerAt(), centre());
}

TEST_F(ZoomPanTest, PinchKeepsThePointUnderTheMidpoint) {
    openLevel(1);
    const eng::Vec2 mid = centre() + eng::Vec2(100, 50);
    const eng::Vec2 pointUnder = play()->zoom()->convertToNodeSpace(mid);
    pinchTo(mid, 100, {150});
    // At 1.5 the midpoint's picture point moved, before the elastic rule, exactly nowhere; the
    // rule keeps 30% of the overshoot beyond the bounds.
    const eng::Vec2 unbounded = mid - (mid - centre()) * 1.5f;
    const eng::Vec2 bound = play()->clampBackgroundPosition(unbounded);
    const eng::Vec2 expected = bound == unbounded ? bound : bound + (unbounded - bound) * 0.3f;
    EXPECT_NEAR(containerAt().x, expected.x, 0.01);
    EXPECT_NEAR(containerAt().y, expected.y, 0.01);
    if (bound == unbounded) {
        const eng::Vec2 stillUnder = play()->zoom()->convertToNodeSpace(mid);
        EXPECT_NEAR(stillUnder.x, pointUnder.x, 0.01);
        EXPECT_NEAR(stillUnder.y, pointUnder.y, 0.01);
    }
}

TEST_F(ZoomPanTest, BoundsFollowThePictureSizeAndScale) {
    Spot_Diff* scene = openLevel(1);
    // The picture is 768 x 820 and the window 768 x 1366 with 200 kept free above and below.
    const float availH = H() - 400;
    const struct {
        float scale;
        eng::Vec2 asked;
        eng::Vec2 allowed;
    } cases[] = {
        {1.0f, {500, 900}, {384, 683}},
        {2.0f, {384 + 1000, 683}, {384 + 384, 683}},
        {2.0f, {384 - 1000, 683}, {384 - 384, 683}},
        {2.0f, {384, 683 + 5000}, {384, 683 + (1640 - availH) / 2 * 2.8f}},
        {2.0f, {400, 700}, {400, 700}},
    };
    for (const auto& c : cases) {
        scene->zoom()->setScale(c.scale);
        const eng::Vec2 got = scene->clampBackgroundPosition(c.asked);
        EXPECT_NEAR(got.x, c.allowed.x, 0.01) << c.scale;
        EXPECT_NEAR(got.y, c.allowed.y, 0.01) << c.scale;
    }
    scene->zoom()->setScale(1.0f);
    const eng::Vec2 elastic = scene->applyElasticBounds({484, 683});
    EXPECT_NEAR(elastic.x, 384 + 30, 0.01);
}

TEST_F(ZoomPanTest, DragAtZoomOneKeepsThirtyPercentAndSpringsBack) {
    Spot_Diff* scene = openLevel(1);
    driver.touchDown(0, centre());
    driver.frames(1);
    driver.touchMove(0, centre() + eng::Vec2(100, 0));
    driver.frames(1);
    EXPECT_NEAR(containerAt().x, centre().x + 30, 0.01);
    driver.touchUp(0, centre() + eng::Vec2(100, 0));
    driver.frames(1);
    ASSERT_NE(scene->zoom()->getActionByTag(Spot_Diff::kSpringBackTag), nullptr);
    driver.frames(12);
    EXPECT_NEAR(containerAt().x, centre().x, 0.01);
    EXPECT_EQ(scene->zoom()->getActionByTag(Spot_Diff::kSpringBackTag), nullptr);
}

// Past the bound the picture follows 30 % of the finger's whole travel, however many move
// events carry it; back inside, it follows the finger one to one again.
TEST_F(ZoomPanTest, TheGiveIsOfTheWholeTravelWhateverTheSteps) {
    for (const int steps : {1, 10, 40}) {
        SCOPED_TRACE(testing::Message() << steps << " steps");
        openLevel(1);
        eng::Vec2 p = centre();
        driver.touchDown(0, p);
        driver.frames(1);
        for (int i = 0; i < steps; ++i) {
            p += eng::Vec2(200.0f / steps, 0);
            driver.touchMove(0, p);
            driver.frames(1);
        }
        EXPECT_NEAR(containerAt().x, centre().x + 60, 0.05);
        // Half the way back: still 100 beyond the bound, 30 of them shown.
        for (int i = 0; i < steps; ++i) {
            p -= eng::Vec2(100.0f / steps, 0);
            driver.touchMove(0, p);
            driver.frames(1);
        }
        EXPECT_NEAR(containerAt().x, centre().x + 30, 0.05);
        driver.touchUp(0, p);
        driver.frames(20);
    }
}

TEST_F(ZoomPanTest, PinchOvershootSpringsBackInside) {
    openLevel(1);
    // A slight pinch around a point near the top edge: at 1.02 the picture may not move up or
    // down at all, but keeping the point under the midpoint would take it 13 down.
    pinchTo({W() / 2, H() - 10}, 100, {102});
    const eng::Vec2 bound = play()->clampBackgroundPosition(containerAt());
    ASSERT_NE(containerAt(), bound);
    liftBoth();
    driver.frames(13);
    EXPECT_NEAR(containerAt().x, bound.x, 0.01);
    EXPECT_NEAR(containerAt().y, bound.y, 0.01);
}

TEST_F(ZoomPanTest, MovesBelowTheThresholdNeverAddUp) {
    Spot_Diff* scene = openLevel(1);
    scene->zoom()->setScale(2.0f);
    eng::Vec2 p = centre();
    driver.touchDown(0, p);
    driver.frames(1);
    for (int i = 0; i < 30; ++i) {
        p += eng::Vec2(1.9f, 0);
        driver.touchMove(0, p);
        driver.frames(1);
    }
    EXPECT_EQ(containerAt(), centre());
    // One move of 2 pans by its whole length (well inside the bounds at zoom 2).
    driver.touchMove(0, p + eng::Vec2(2, 0));
    driver.frames(1);
    EXPECT_NEAR(containerAt().x, centre().x + 2, 0.01);
}

TEST_F(ZoomPanTest, LiftingOneFingerOfAPinchDoesNotJump) {
    Spot_Diff* scene = openLevel(1);
    pinchTo(centre(), 100, {200});
    ASSERT_FLOAT_EQ(zoom(), 2.0f);
    driver.frames(20);
    // Finger 0 lifts; finger 1 goes on alone, far from where any pan began.
    driver.touchUp(0, last_[0].second);
    driver.frames(15);
    const eng::Vec2 settled = containerAt();
    eng::Vec2 finger = last_[1].second;
    finger += eng::Vec2(40, 0);
    driver.touchMove(1, finger);
    driver.frames(1);
    EXPECT_EQ(containerAt(), settled) << "the first move only re-anchors";
    driver.touchMove(1, finger + eng::Vec2(10, 0));
    driver.frames(1);
    EXPECT_NEAR(containerAt().x, settled.x + 10, 0.01);
    EXPECT_FALSE(scene->pinching());
}

TEST_F(ZoomPanTest, TapAfterARealPinchAndDragFindsTheDrawnObject) {
    Spot_Diff* scene = openLevel(1);
    pinchTo(centre(), 100, {150, 200});
    liftBoth();
    driver.drag(centre(), centre() + eng::Vec2(80, -60), 0.3);
    driver.frames(15);
    ASSERT_FLOAT_EQ(zoom(), 2.0f);
    ASSERT_NE(containerAt(), centre());
    EXPECT_EQ(lives(), 5) << "neither gesture was judged as a tap";
    tapAt(drawnAt(5));
    EXPECT_EQ(scene->object(5)->tag(), Spot_Diff::kFoundTag);
    EXPECT_EQ(lives(), 5);
}

}  // namespace
