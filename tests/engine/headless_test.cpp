/*
 * Drives the engine with no window: a test launches HookApp on a HeadlessBackend, steps frames by
 * hand, then checks the Director's counters, the input seen by listeners or the rendered pixels.
 * Launch has to come first, because HookApp makes the surface and the running scene in
 * onLaunchFinished. The Director is one shared object, so the fixture resets it before and after
 * each test.
 */
#include "engine/backend/headless/headless_backend.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/event_listener.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/sprite.h"
#include "render_fixture.h"

namespace eng::testing {
namespace {

// Records the hooks in the order the backend calls them; builds an empty scene.
struct HookApp : Application {
    std::vector<std::string> calls;
    bool succeed = true;
    void surfaceAttributes(SurfaceAttributes& a) override {
        // The entry says whether a surface already exists, so comparing with plain "attributes"
        // also shows that this hook runs before any surface is made.
        calls.push_back(Director::get().surface() ? "attributes-with-surface" : "attributes");
        a.stencil = 0;
    }
    bool onLaunchFinished() override {
        Director& d = Director::get();
        // The explicit frame sizes used below, 1536 x 2048 and 384 x 512, have this same 3:4
        // shape, so a fixed width of 768 leaves the height at 1024.
        d.setDesignResolution({768, 1024}, FitPolicy::FixedWidth);
        d.setSurface(d.createSurface("Test"));
        d.runWithScene(Scene::create());
        calls.push_back("launched");
        // The launch result of the backend follows this value, which lets a test make a launch
        // fail after the surface and scene are set up.
        return succeed;
    }
    void onEnteredBackground() override { calls.push_back("background"); }
    void onEnteringForeground() override { calls.push_back("foreground"); }
};

class HeadlessTest : public RenderDataTest {
protected:
    void SetUp() override {
        RenderDataTest::SetUp();
        Director::reset();
    }
    void TearDown() override {
        // Undoes SetUp in reverse: the Director is reset before the base fixture takes down what
        // it prepared.
        Director::reset();
        RenderDataTest::TearDown();
    }
};

TEST_F(HeadlessTest, LaunchAsksAttributesThenLaunchesOnAFrameSizedSurface) {
    HookApp app;
    HeadlessBackend backend({1536, 2048});
    EXPECT_TRUE(backend.launch(app));
    EXPECT_EQ(app.calls, (std::vector<std::string>{"attributes", "launched"}));
    ASSERT_NE(Director::get().surface(), nullptr);
    EXPECT_EQ(Director::get().surface()->name(), "Test");
    EXPECT_EQ(Director::get().surface()->frameSize(), (Size{1536, 2048}));
    EXPECT_EQ(Director::get().winSize(), (Size{768, 1024}));

    backend.enterBackground();
    backend.enterForeground();
    EXPECT_EQ(app.calls.back(), "foreground");
    EXPECT_EQ(app.calls[app.calls.size() - 2], "background");

    HookApp failing;
    failing.succeed = false;
    EXPECT_FALSE(HeadlessBackend().launch(failing));
}

TEST_F(HeadlessTest, TimeAdvancesInExactFrames) {
    HookApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(backend.launch(app));
    // Counts are taken relative to this value, so frames run during launch would not upset them.
    const std::uint64_t start = Director::get().frameCount();
    backend.advance(2.0);
    // At 60 frames a second, 2.0 s is exactly 120 frames.
    EXPECT_EQ(Director::get().frameCount() - start, 120u);
    EXPECT_NEAR(Director::get().totalTime(), 2.0, 1e-4);
    backend.advance(0.5 / 60.0);  // rounds to one frame
    backend.advance(0.4 / 60.0);  // rounds to none
    // 120 + 1 + 0 = 121: half a frame rounds up, and 0.4 of one is dropped.
    EXPECT_EQ(Director::get().frameCount() - start, 121u);

    Director::get().stopFrameLoop();
    backend.stepFrames(10);
    // While the loop is stopped, stepping leaves the count alone, and the ten steps are not made
    // up after the restart: 121 + 3 = 124.
    EXPECT_EQ(Director::get().frameCount() - start, 121u);
    Director::get().startFrameLoop();
    backend.stepFrames(3);
    EXPECT_EQ(Director::get().frameCount() - start, 124u);
}

TEST_F(HeadlessTest, InputArrivesOnTheNextFrameWithItsHistory) {
    HookApp app;
    HeadlessBackend backend;
    ASSERT_TRUE(backend.launch(app));
    auto layer = Layer::create();
    // The callbacks hold this by reference, so no frame may deliver input to them once the test
    // body has returned.
    std::vector<std::string> seen;
    auto touch = TouchOneByOneListener::create();
    touch->onBegan = [&](Touch& t) {
        seen.push_back("began " + std::to_string(static_cast<int>(t.location.x)));
        return true;
    };
    touch->onMoved = [&](Touch& t) {
        seen.push_back("moved from " + std::to_string(static_cast<int>(t.previousLocation.x)) +
                       " to " + std::to_string(static_cast<int>(t.location.x)));
    };
    touch->onEnded = [&](Touch& t) {
        seen.push_back("ended, started at " + std::to_string(static_cast<int>(t.startLocation.x)));
    };
    layer->addEventListener(std::move(touch));
    auto keys = KeyboardListener::create();
    keys->onKeyReleased = [&](KeyCode k) { seen.push_back(k == KeyCode::Back ? "back" : "key"); };
    layer->addEventListener(std::move(keys));
    // The move empties the local pointer, so the listeners have to be attached before this.
    Director::get().runningScene()->addChild(std::move(layer));
    backend.stepFrames(1);

    backend.touchBegan(0, {10, 10});
    EXPECT_TRUE(seen.empty());  // queued, not delivered
    backend.stepFrames(1);
    backend.touchMoved(0, {20, 10});
    backend.stepFrames(1);
    // Four events are queued before a single step. They arrive in that one frame in the order they
    // were queued, and the key press leaves no entry because only onKeyReleased is set.
    backend.touchMoved(0, {30, 10});
    backend.touchEnded(0, {35, 10});
    backend.keyPressed(KeyCode::Back);
    backend.keyReleased(KeyCode::Back);
    backend.stepFrames(1);
    EXPECT_EQ(seen,
              (std::vector<std::string>{"began 10", "moved from 10 to 20", "moved from 20 to 30",
                                        "ended, started at 10", "back"}));
}

TEST_F(HeadlessTest, FramePixelsScaleWithTheFrameWidth) {
    HookApp app;
    HeadlessBackend backend({384, 512});  // half a point per pixel
    ASSERT_TRUE(backend.launch(app));
    auto sprite = Sprite::create("marked.webp");  // 40 x 20 points
    sprite->setPosition(100, 100);
    Director::get().runningScene()->addChild(std::move(sprite));
    backend.stepFrames(1);
    std::vector<std::uint8_t> px;
    int w = 0, h = 0;
    ASSERT_TRUE(backend.renderFrame(px, w, h));
    ASSERT_EQ(w, 384);
    ASSERT_EQ(h, 512);
    auto at = [&](int x, int y) {
        // Rows run from the top while scene y runs upwards, so a point 50 pixels above the bottom
        // is in row 462. For x = 58 the index is (462 * 384 + 58) * 4 = 709,864.
        const std::uint8_t* p = &px[static_cast<std::size_t>(y * w + x) * 4];
        return Color4B{p[0], p[1], p[2], p[3]};
    };
    // The sprite covers points 80..120 x 90..110: pixels 40..60 x (512-55)..(512-45).
    EXPECT_EQ(at(58, 512 - 50), (Color4B{0, 0, 255, 255}));
    // Pixel 42 is point 84, 4 points into the 40-point sprite and so inside its red left quarter.
    EXPECT_EQ(at(42, 512 - 50), (Color4B{255, 0, 0, 255}));
    // Pixels 38 and 62 lie two outside the sprite's edges, so the opaque black background shows
    // there.
    EXPECT_EQ(at(38, 512 - 50), (Color4B{0, 0, 0, 255}));
    EXPECT_EQ(at(62, 512 - 50), (Color4B{0, 0, 0, 255}));

    const std::string path =
        (std::filesystem::temp_directory_path() / "velmora_headless_shot.png").string();
    std::string error;
    ASSERT_TRUE(backend.saveScreenshot(path, &error)) << error;
    int sw = 0, sh = 0;
    std::vector<std::uint8_t> back;
    ASSERT_TRUE(decodeImageFile(path, sw, sh, back, &error)) << error;
    EXPECT_EQ(sw, 384);
    // PNG is lossless, so the file has to give back exactly the bytes that renderFrame returned.
    EXPECT_EQ(back, px);
    std::filesystem::remove(path);
    EXPECT_FALSE(backend.saveScreenshot("/no/such/dir/shot.png", &error));
    EXPECT_FALSE(error.empty());
}

}  // namespace
}  // namespace eng::testing
