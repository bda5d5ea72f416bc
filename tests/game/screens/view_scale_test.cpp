// View-scale adaptation on a test layer that uses the same three operations as the theme
// selection screen.
#include "game/screens/view_scale.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/host/host_bridge.h"
#include "engine/scene/layer.h"
#include "game/host/host_calls.h"
#include "game/screens/theme_screen.h"
#include "game/state/shared_state.h"
#include "tests/game/support/game_test.h"

namespace {

// Tests put a bare layer through the adaptation and count how often the host is asked for its
// scale. The schedule "getscale_method" does the asking and "view_scale" the applying, while the
// global scale_view carries an answer over to later screens. Whether the two schedules are still
// on the layer tells how far the adaptation has come.
class ViewScaleTest : public GameTest {
protected:
    void SetUp() override { ASSERT_TRUE(launchGame()); }

    // A new screen whose construction starts the adaptation; returns its layer.
    eng::Layer* showScreen(float duration = 0.0f) {
        auto scene = eng::Scene::create();
        auto layer = eng::Layer::create();
        layer->setAnchorPoint({0.5f, 1.0f});
        // The adaptation object is a temporary that is gone after this line; the work goes on
        // through the layer's schedules.
        ViewScaleAdaptation(*layer, duration).start();
        eng::Layer* raw = scene->addChild(std::move(layer));
        eng::Director::get().replaceScene(std::move(scene));
        driver.frames(1);
        // Drops the calls from the launch and the first frame, so counts begin after that frame.
        clearHostCalls();
        return raw;
    }
};

// An answer of 1 does not end the asking: the layer keeps its size and the poll stays scheduled.
TEST_F(ViewScaleTest, HostKeepsAnsweringOne) {
    eng::Layer* layer = showScreen();
    driver.frames(60);
    // Asked on every frame once polling has begun.
    EXPECT_GE(hostCallCount("getScaleLevel"), 58);
    EXPECT_LE(hostCallCount("getScaleLevel"), 60);
    EXPECT_FLOAT_EQ(layer->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(layer->scaleY(), 1.0f);
    EXPECT_TRUE(layer->isScheduled("getscale_method"));
}

TEST_F(ViewScaleTest, HostWithoutTheMethodIsAskedEveryFrameWithoutEffect) {
    removeHostMethod("getScaleLevel");
    eng::Layer* layer = showScreen();
    driver.frames(30);
    EXPECT_TRUE(layer->isScheduled("getscale_method"));
    EXPECT_FLOAT_EQ(layer->scaleY(), 1.0f);
    EXPECT_FLOAT_EQ(scale_view, 1.0f);
}

// Registered under the float descriptor with a function that returns nothing: the lookup finds
// it, the call is refused, and a refused call is no answer (a made-up 0 would flatten the layer).
TEST_F(ViewScaleTest, ARefusedFloatCallKeepsTheScale) {
    eng::hostBridge().registerMethod(HostCalls::kHostClass, "getScaleLevel", "()F",
                                     eng::HostBridge::VoidFn([] {}));
    ::testing::internal::CaptureStderr();
    eng::Layer* layer = showScreen();
    driver.frames(30);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_FLOAT_EQ(scale_view, 1.0f);
    EXPECT_FLOAT_EQ(layer->scaleY(), 1.0f);
    EXPECT_TRUE(layer->isScheduled("getscale_method"));
    const std::string warning =
        "getScaleLevel()F is registered with a function of shape ()V but "
        "was called as ()F; no call made";
    EXPECT_NE(err.find(warning), std::string::npos) << err;
    // Searches again from just past the first match: thirty frames of refused calls may give only
    // one warning.
    EXPECT_EQ(err.find(warning, err.find(warning) + 1), std::string::npos) << err;
}

TEST_F(ViewScaleTest, ReportedScaleIsAppliedAndRemembered) {
    host.setFloatResult("getScaleLevel", 0.9f);
    eng::Layer* layer = showScreen();
    int frames = 0;
    // The limit of 10 ends the loop if the scale never arrives.
    while (layer->scaleY() == 1.0f && frames < 10) {
        driver.frames(1);
        ++frames;
    }
    EXPECT_LE(frames, 4);
    EXPECT_FLOAT_EQ(layer->scaleX(), 1.0f);
    EXPECT_FLOAT_EQ(layer->scaleY(), 0.9f);
    EXPECT_EQ(hostCallCount("getScaleLevel"), 1);
    driver.frames(10);
    EXPECT_FALSE(layer->isScheduled("getscale_method"));
    EXPECT_FALSE(layer->isScheduled("view_scale"));
    EXPECT_EQ(hostCallCount("getScaleLevel"), 1);

    // A later screen takes it at once, without asking.
    eng::Layer* later = showScreen();
    driver.frames(3);
    EXPECT_FLOAT_EQ(later->scaleY(), 0.9f);
    EXPECT_EQ(hostCallCount("getScaleLevel"), 0);
}

TEST_F(ViewScaleTest, ScaleWaitsUntilTheLayerIsAtItsNaturalHeight) {
    // Stands for an answer remembered from an earlier screen, so the host's reply plays no part
    // here.
    scale_view = 0.8f;
    eng::Layer* layer = showScreen(0.5f);
    // Any height scale other than 1 holds the adaptation back, and it must neither overwrite this
    // value nor give up.
    layer->setScaleY(0.5f);
    driver.frames(10);
    EXPECT_FLOAT_EQ(layer->scaleY(), 0.5f);
    EXPECT_TRUE(layer->isScheduled("view_scale"));
    layer->setScaleY(1.0f);
    // A half-second scale-to.
    driver.advance(0.25);
    // Halfway through, the scale is on its way from 1.0 to 0.8, so a jump straight to the end
    // would fail here.
    EXPECT_GT(layer->scaleY(), 0.8f);
    EXPECT_LT(layer->scaleY(), 1.0f);
    // Together 0.6 s, past the end of the half-second move.
    driver.advance(0.35);
    EXPECT_FLOAT_EQ(layer->scaleY(), 0.8f);
    EXPECT_FALSE(layer->isScheduled("view_scale"));
}

TEST_F(ViewScaleTest, ThemeScreenAdaptsAtOnceAndLaterVisitsSkipTheQuestion) {
    host.setFloatResult("getScaleLevel", 0.9f);
    for (int visit = 1; visit <= 2; ++visit) {
        SCOPED_TRACE(visit);
        clearHostCalls();
        eng::Director::get().replaceScene(Theme_Screen::createScene());
        driver.frames(5);
        ASSERT_NE(driver.layer(), nullptr);
        EXPECT_FLOAT_EQ(driver.layer()->scaleX(), 1.0f);
        EXPECT_FLOAT_EQ(driver.layer()->scaleY(), 0.9f);
        // The first visit asks once; the second uses the remembered scale and does not ask.
        EXPECT_EQ(hostCallCount("getScaleLevel"), visit == 1 ? 1 : 0);
    }
}

}  // namespace
