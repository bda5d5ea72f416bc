// Transitions drawn for real: the headless backend's software renderer, pixels read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;

class TransitionDrawTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        // A square surface makes the window 768 points high as well as wide, so (384, 384) is its
        // middle.
        Director::get().setSurface(std::make_unique<Surface>("draw", Size{200, 200}));
    }
    static std::unique_ptr<Scene> filled(Color4B c) {
        auto s = Scene::create();
        s->addChild(LayerColor::create(c));
        return s;
    }
    // RGB of the window point (x, y), y up.
    Color3B at(float x, float y) {
        // Renders the current state afresh on each call, so two samples without frames() between
        // them show the same moment of the transition.
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(backend.renderFrame(rgba, w, h));
        // From design points to pixels: x = 384 on a 200 pixel wide frame gives 384 * 200 / 768 =
        // 100.
        const int px = static_cast<int>(x * static_cast<float>(w) / 768.0f);
        // Rows are stored from the top while y counts upwards, hence the flip: y = 384 gives 200 -
        // 1 - 100 = 99.
        const int py =
            h - 1 - static_cast<int>(y * static_cast<float>(h) / Director::get().winSize().height);
        // Four bytes per pixel, row after row; the alpha byte is left out of the result.
        const std::size_t i = (static_cast<std::size_t>(py) * static_cast<std::size_t>(w) +
                               static_cast<std::size_t>(px)) *
                              4;
        return {rgba[i], rgba[i + 1], rgba[i + 2]};
    }
    HeadlessBackend backend{{200, 200}};
};

// Allows 6 steps of 255 per channel, because blending rounds: half of 255 is 127.5 and the tests
// ask for 128.
void expectColour(Color3B got, Color3B want, const char* what) {
    EXPECT_NEAR(got.r, want.r, 6) << what;
    EXPECT_NEAR(got.g, want.g, 6) << what;
    EXPECT_NEAR(got.b, want.b, 6) << what;
}

TEST_F(TransitionDrawTest, FadeGoesThroughBlack) {
    Director& d = Director::get();
    d.runWithScene(filled({255, 0, 0, 255}));
    expectColour(at(384, 384), {255, 0, 0}, "before");
    d.replaceScene(filled({0, 0, 255, 255}), Transition::fade(1.0f));
    // 15 frames are a quarter of the one-second fade. The old scene goes dark over the first half
    // second, so it is half dark here; the new one comes up over the second half.
    frames(15);
    expectColour(at(384, 384), {128, 0, 0}, "old scene half dark");
    frames(15);
    expectColour(at(384, 384), {0, 0, 0}, "black in the middle");
    frames(15);
    expectColour(at(384, 384), {0, 0, 128}, "new scene half up");
    frames(15);
    expectColour(at(384, 384), {0, 0, 255}, "after");
}

TEST_F(TransitionDrawTest, RadialWipeSweepsClockwiseFromTwelve) {
    Director& d = Director::get();
    d.runWithScene(filled({255, 0, 0, 255}));
    d.replaceScene(filled({0, 0, 255, 255}), Transition::radialWipe(1.0f));
    frames(15);  // a quarter turn: the top-right quarter shows the new scene
    // The sample points lie about 32 or 58 degrees from the vertical, well clear of the wipe's
    // edge. Clockwise from twelve, the first four are at 32, 58, 122 and 328 degrees, and the edge
    // is at 90 after 15 frames.
    const float cx = 384, cy = 384, r = 200;
    expectColour(at(cx + r * 0.5f, cy + r * 0.8f), {0, 0, 255}, "just past 12 o'clock");
    expectColour(at(cx + r * 0.8f, cy + r * 0.5f), {0, 0, 255}, "just before 3 o'clock");
    expectColour(at(cx + r * 0.8f, cy - r * 0.5f), {255, 0, 0}, "just past 3 o'clock");
    expectColour(at(cx - r * 0.5f, cy + r * 0.8f), {255, 0, 0}, "just before 12 o'clock");
    // 45 frames in all put the edge at 270 degrees, between the next two points at 238 and 302.
    frames(30);  // three quarters
    expectColour(at(cx - r * 0.8f, cy - r * 0.5f), {0, 0, 255}, "just before 9 o'clock");
    expectColour(at(cx - r * 0.8f, cy + r * 0.5f), {255, 0, 0}, "just past 9 o'clock");
    frames(15);
    expectColour(at(cx - r * 0.5f, cy + r * 0.8f), {0, 0, 255}, "done");
}

// The wipe at frame sizes where a ray to a corner, or the hand itself, ends a rounding error
// outside the frame (on any processor; more of them where multiply-adds are fused). SDL refuses a
// sector with a texture coordinate outside [0, 1], and the new scene then did not show at all.
class RadialWipeFrameTest : public EngineTest, public ::testing::WithParamInterface<Size> {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Director::get().setSurface(std::make_unique<Surface>("draw", GetParam()));
    }
    HeadlessBackend backend{GetParam()};
};

TEST_P(RadialWipeFrameTest, NewSceneFillsTheSweptSectorAtEveryFrameSize) {
    Director& d = Director::get();
    d.runWithScene(TransitionDrawTest::filled({255, 0, 0, 255}));
    d.replaceScene(TransitionDrawTest::filled({0, 0, 255, 255}), Transition::radialWipe(1.0f));
    int done = 0;
    // Past each corner of the frame in turn, and near the end.
    for (int frame : {6, 18, 37, 48, 57}) {
        frames(frame - done);
        done = frame;
        std::vector<std::uint8_t> rgba;
        int w = 0, h = 0;
        ASSERT_TRUE(backend.renderFrame(rgba, w, h));
        const double hand = 2.0 * M_PI * frame / 60.0;  // clockwise from 12 o'clock
        const double r = 0.3 * std::min(w, h);
        auto blueAt = [&](double angle) {
            const int x = static_cast<int>(w / 2.0 + r * std::sin(angle));
            const int y = static_cast<int>(h / 2.0 - r * std::cos(angle));
            const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                                   static_cast<std::size_t>(x)) *
                                  4;
            return rgba[i + 2] > 200 && rgba[i] < 50;
        };
        SCOPED_TRACE(::testing::Message() << w << "x" << h << " at frame " << frame);
        EXPECT_TRUE(blueAt(hand * 0.5)) << "half way round the swept sector";
        EXPECT_TRUE(blueAt(hand - 0.2)) << "just behind the hand";
        EXPECT_FALSE(blueAt(hand + 0.2)) << "just ahead of the hand";
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, RadialWipeFrameTest,
                         ::testing::Values(Size{102, 136}, Size{100, 177}, Size{100, 133},
                                           Size{768, 1366}, Size{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
}  // namespace eng
