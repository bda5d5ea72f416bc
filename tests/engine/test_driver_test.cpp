/*
 * Drives a small probe application through TestDriver and checks launching, finding nodes, sending
 * touches and keys, advancing frames and relaunching. ProbeApp puts one ProbeLayer in a scene; the
 * layer records input partly in its own counters and partly in the store, and the tests read both
 * back after driving it. The fixture starts nothing by itself, so each test calls launch() before
 * it touches the store or probe().
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "engine/backend/headless/recording_audio.h"
#include "engine/core/application.h"
#include "engine/core/director.h"
#include "engine/core/services.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine/scene/sprite.h"
#include "engine/store/key_value_store.h"
#include "engine/testing/test_driver.h"

namespace eng {
namespace {

// A screen with one 200 x 100 item in the middle, a multi-touch recorder and back-key handling.
class ProbeLayer : public Layer {
public:
    bool init() override {
        const Size w = Director::get().winSize();
        auto item = std::make_unique<MenuItem>([](Node*) {
            // Counted in the store rather than in the layer and flushed at once, so the number
            // outlives the process that relaunch() ends.
            store().setInt("taps", store().getInt("taps", 0) + 1);
            store().flush();
        });
        item->setContentSize({200, 100});
        item->setTag(42);
        auto menu = Menu::create(std::move(item));
        // With the 768 x 1366 window this is (384, 683), the point the tests tap directly.
        menu->setPosition(w.width / 2, w.height / 2);
        addChild(std::move(menu));
        // A picture button far down: found by its picture, pressed picture while held.
        auto pictured = Menu::create(MenuItemImage::create("dot.png", "marked.png", [](Node*) {}));
        pictured->setPosition(600, 100);
        addChild(std::move(pictured));

        auto all = TouchAllAtOnceListener::create();
        all->onMoved = [this](const std::vector<Touch*>& touches) {
            // Counts listener calls, not fingers: two touches moved together add one.
            ++moves;
            // Set only while exactly two touches move, so it keeps the distance from the last
            // pinch step and single-finger drags leave it alone.
            if (touches.size() == 2) spread = touches[0]->location.distance(touches[1]->location);
            last = touches.back()->location;
        };
        addEventListener(std::move(all));
        setKeypadEnabled(true);
        return true;
    }
    void onKeyReleased(KeyCode key) override {
        if (key == KeyCode::Back) ++backs;
    }
    int moves = 0, backs = 0;
    float spread = 0;
    Vec2 last;
};

class ProbeApp : public Application {
public:
    bool onLaunchFinished() override {
        Director& d = Director::get();
        // A surface that the director already has is kept; one is created only when there is none.
        if (!d.surface()) d.setSurface(d.createSurface("probe"));
        // Adds one for each launch on the same store: the first reads 0 and writes 1, a relaunch
        // reads 1 and writes 2.
        store().setInt("launches", store().getInt("launches", 0) + 1);
        store().flush();
        // Written but never flushed: a killed process loses it.
        store().setBool("unflushed", true);
        auto scene = Scene::create();
        scene->addChild(createNode<ProbeLayer>());
        d.runWithScene(std::move(scene));
        return true;
    }
    void onEnteredBackground() override { ++backgrounds; }
    void onEnteringForeground() override {}
    int backgrounds = 0;
};

class TestDriverTest : public ::testing::Test {
protected:
    static TestDriverOptions options() {
        TestDriverOptions o;
        o.assetDir = VELMORA_SOURCE_DIR "/tests/engine/data";
        return o;
    }
    // googletest builds a new fixture object for each test, so no test sees another's driver.
    TestDriver driver{options()};
    bool launch() {
        return driver.launch([] { return std::make_unique<ProbeApp>(); });
    }
    // Null when the current layer is not a ProbeLayer. Ask again after relaunch() instead of
    // keeping the pointer, because the new launch builds a new layer.
    ProbeLayer* probe() { return dynamic_cast<ProbeLayer*>(driver.layer()); }
};

TEST_F(TestDriverTest, LaunchesWithItsOwnStoreAndRecordingAudio) {
    ASSERT_TRUE(launch());
    EXPECT_EQ(Director::get().winSize(), (Size{768, 1366}));
    EXPECT_EQ(driver.store().getInt("launches", 0), 1);
    EXPECT_EQ(driver.store().path(), driver.dataDir() + "/store.sqlite");
    EXPECT_TRUE(std::filesystem::exists(driver.dataDir() + "/store.sqlite"));
    driver.audio().playBackgroundMusic("a.mp3", true);
    EXPECT_EQ(driver.audio().isBackgroundMusicPlaying(), true);
    ASSERT_NE(probe(), nullptr);
}

TEST_F(TestDriverTest, TapsHitWhatIsUnderTheFingerAndTakeTwoFrames) {
    ASSERT_TRUE(launch());
    const auto before = Director::get().frameCount();
    auto items = driver.findByTag(42);
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(TestDriver::windowCentre(items[0]), (Vec2{384, 683}));
    driver.tap(TestDriver::windowCentre(items[0]));
    EXPECT_EQ(Director::get().frameCount(), before + 2);
    EXPECT_EQ(driver.store().getInt("taps", 0), 1);
    // The item covers x 284 to 484 and y 633 to 733, so this touch misses it and the count stays
    // at 1.
    driver.tap({10, 10});
    EXPECT_EQ(driver.store().getInt("taps", 0), 1);
    // The tagged item and the picture button: the search by type also matches classes derived from
    // MenuItem.
    EXPECT_EQ(driver.findByType<MenuItem>().size(), 2u);
}

TEST_F(TestDriverTest, FindsPicturesThroughTheirOwnersAndShowsThePressedOne) {
    ASSERT_TRUE(launch());
    auto found = driver.findByPicture("dot.png");
    ASSERT_EQ(found.size(), 1u);  // the item, not the sprite inside it
    auto* item = dynamic_cast<MenuItemImage*>(found[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_GT(item->contentSize().width, 0);
    EXPECT_EQ(TestDriver::windowCentre(item), (Vec2{600, 100}));
    EXPECT_TRUE(driver.findByPicture("nothing.png").empty());

    // Down and up are sent separately, with a frame after each, so the selected state can be
    // looked at while the finger is still held.
    driver.touchDown(0, {600, 100});
    driver.frames(1);
    EXPECT_TRUE(item->isSelected());
    // Only the pressed picture shows.
    int shownPressed = 0, shownNormal = 0;
    for (Node* c : item->children()) {
        auto* s = dynamic_cast<Sprite*>(c);
        if (s && s->isVisible()) (s->file() == "marked.png" ? shownPressed : shownNormal)++;
    }
    EXPECT_EQ(shownPressed, 1);
    EXPECT_EQ(shownNormal, 0);
    driver.touchUp(0, {600, 100});
    driver.frames(1);
    EXPECT_FALSE(item->isSelected());
}

TEST_F(TestDriverTest, TimeDragPinchAndBack) {
    ASSERT_TRUE(launch());
    const auto before = Director::get().frameCount();
    driver.advance(2.0);
    // Time advances in frames of 1/60 second: 2.0 seconds make 120.
    EXPECT_EQ(Director::get().frameCount(), before + 120);

    driver.drag({100, 100}, {100, 400}, 0.5);
    // Half a second is 30 frames with one move in each, and the last move must land exactly on the
    // end point.
    EXPECT_EQ(probe()->moves, 30);
    EXPECT_EQ(probe()->last, (Vec2{100, 400}));

    driver.pinch({384, 300}, 100, 300, 0.25);
    EXPECT_NEAR(probe()->spread, 300, 1e-3);

    driver.back();
    EXPECT_EQ(probe()->backs, 1);
}

TEST_F(TestDriverTest, RelaunchKeepsWhatWasFlushedOnly) {
    ASSERT_TRUE(launch());
    EXPECT_TRUE(driver.store().getBool("unflushed", false));
    driver.tap({384, 683});
    ASSERT_TRUE(driver.relaunch());
    EXPECT_EQ(driver.store().getInt("launches", 0), 2);
    EXPECT_EQ(driver.store().getInt("taps", 0), 1);
    // Gone with the killed process, then written again (unflushed) by the new launch.
    EXPECT_TRUE(driver.store().getBool("unflushed", false));
    ASSERT_NE(probe(), nullptr);
    EXPECT_EQ(probe()->moves, 0);
}

TEST(TestDriverLifetimeTest, ATemporaryDataDirectoryGoesWithTheDriver) {
    std::string dir;
    {
        // The inner scope destroys the driver before the final check; the path is copied out first
        // because the driver is gone by then.
        TestDriver driver;
        dir = driver.dataDir();
        ASSERT_TRUE(driver.launch([] { return std::make_unique<ProbeApp>(); }));
        EXPECT_TRUE(std::filesystem::is_directory(dir));
    }
    EXPECT_FALSE(std::filesystem::exists(dir));
}

}  // namespace
}  // namespace eng
