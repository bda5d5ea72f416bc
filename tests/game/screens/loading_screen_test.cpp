// The splash: no input, the emblem growing to its full size, the main menu after 1.0 s.
#include "game/screens/loading_screen.h"
#include "engine/scene/sprite.h"
#include "game/screens/main_screen.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

class LoadingScreenTest : public ScreensTest {};

TEST_F(LoadingScreenTest, IgnoresTapsAndBackKeyAndMovesOnAtOneSecond) {
    ASSERT_TRUE(launchGame());
    // The frame count before the first frame of the splash.
    const std::uint64_t launched = eng::Director::get().frameCount() - 1;
    ASSERT_NE(screen<Loading_Screen>(), nullptr);
    EXPECT_EQ(hostCallCount("hideBannerAd"), 1);
    // Taps all over the window and back presses during the whole second.
    const eng::Size window = eng::Director::get().visibleSize();
    for (int i = 0; i < 9; ++i) {
        driver.tap({window.width * (0.1f + 0.1f * static_cast<float>(i)), window.height * 0.5f});
        driver.back();
        if (i == 4) shoot("loading_screen");
    }
    ASSERT_LT(eng::Director::get().frameCount() - launched, 60u);
    ASSERT_NE(screen<Loading_Screen>(), nullptr);
    EXPECT_EQ(hostCallCount("extiDialog"), 0);
    EXPECT_EQ(hostCallCount("keybackNativeAdDialog"), 0);

    // On the 60th frame (1.0 s) the fade to the menu begins, taps or not.
    ASSERT_TRUE(waitUntil([&] { return screen<Main_Screen>() != nullptr; }, 2.0));
    EXPECT_EQ(eng::Director::get().frameCount() - launched, 60u);
    EXPECT_TRUE(eng::Director::get().isInTransition());
    driver.advance(1.0);
    EXPECT_FALSE(eng::Director::get().isInTransition());
}

TEST_F(LoadingScreenTest, EmblemGrowsFromNothingToItsFullScale) {
    ASSERT_TRUE(launchGame());
    auto* loading = screen<Loading_Screen>();
    ASSERT_NE(loading, nullptr);
    const auto emblems = driver.findByPicture("Loading-1.webp");
    ASSERT_EQ(emblems.size(), 1u);
    auto* emblem = dynamic_cast<eng::Sprite*>(emblems.front());
    ASSERT_NE(emblem, nullptr);
    EXPECT_LT(emblem->scaleX(), 0.05f);
    driver.advance(0.5);
    // Halfway through the second the frame animation has moved on.
    EXPECT_EQ(emblem->file(), "Loading-2.webp");
    EXPECT_GT(emblem->scaleX(), 0.3f);
    driver.frames(28);
    EXPECT_LT(emblem->scaleX(), loading->emblemScale());
    // Full size on the 60th frame, as the fade starts (the splash still runs under the fade).
    driver.frames(1);
    const float full = loading->emblemScale();
    EXPECT_FLOAT_EQ(emblem->scaleX(), full);
    EXPECT_FLOAT_EQ(emblem->scaleY(), full);
}

// The emblem's full scale follows the orientation; the background always stretches to fill.
struct EmblemCase {
    eng::Size window;
    float emblemScale;
};

class LoadingScreenWindowTest : public ScreensTest,
                                public ::testing::WithParamInterface<EmblemCase> {
protected:
    LoadingScreenWindowTest() : ScreensTest(options()) {}
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = GetParam().window;
        return o;
    }
};

TEST_P(LoadingScreenWindowTest, EmblemScaleUsesTheOrientationsFactors) {
    ASSERT_TRUE(launchGame());
    auto* loading = screen<Loading_Screen>();
    ASSERT_NE(loading, nullptr);
    EXPECT_NEAR(loading->emblemScale(), GetParam().emblemScale, 1e-3);
    const eng::Size window = eng::Director::get().visibleSize();
    auto* background = nodeWithPicture("MainScreen_BG_I_Pad_Size.webp");
    ASSERT_NE(background, nullptr);
    EXPECT_FLOAT_EQ(background->scaleX(), window.width / 768);
    EXPECT_FLOAT_EQ(background->scaleY(), window.height / 1024);
}

INSTANTIATE_TEST_SUITE_P(Windows, LoadingScreenWindowTest,
                         ::testing::Values(
                             // Tall phone: (1 + 1366 / 1024) / 2.
                             EmblemCase{{768, 1366}, (1.0f + 1366.0f / 1024.0f) / 2},
                             // Taller: (1 + 1664 / 1024) / 2.
                             EmblemCase{{768, 1664}, (1.0f + 1664.0f / 1024.0f) / 2},
                             // A 3:4 tablet and a 16:9 landscape screen are laid out as the
                             // 768 x 1366 phone, shown scaled down.
                             EmblemCase{{768, 1024}, (1.0f + 1366.0f / 1024.0f) / 2},
                             EmblemCase{{768, 432}, (1.0f + 1366.0f / 1024.0f) / 2}));

}  // namespace
