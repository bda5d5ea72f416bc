/*
 * Steps the director through virtual frames and checks the order in which scenes enter, exit and
 * are destroyed. Scenes append these moments to a string shared with the test's own callbacks, so
 * one comparison covers the whole sequence. Replacements are mostly requested from inside a timer
 * or touch handler, as a game would do, and take effect at the end of that frame. Transitions are
 * checked by counting frames of 1/60 s and reading the operations a recording renderer received.
 */
#include <gtest/gtest.h>

#include <string>

#include "engine/actions/action.h"
#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/core/main_thread.h"
#include "engine/core/scheduler.h"
#include "engine/scene/layer.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;
using testing::RecordingRenderer;

// A scene that logs entering, leaving and being destroyed.
class LoggedScene : public Scene {
public:
    // The log is borrowed, not owned, and is written to even by the destructor, so it must outlive
    // the scene.
    LoggedScene(std::string name, std::string* log) : name_(std::move(name)), log_(log) {}
    ~LoggedScene() override { *log_ += name_ + ":destroyed "; }
    void onEnter() override {
        // The base class runs first in both hooks, so an entry in the log means that its part is
        // done.
        Scene::onEnter();
        *log_ += name_ + ":enter ";
    }
    void onExit() override {
        Scene::onExit();
        *log_ += name_ + ":exit ";
    }

private:
    std::string name_;
    std::string* log_;
};

class DirectorTest : public EngineTest {
protected:
    std::unique_ptr<LoggedScene> make(const std::string& name) {
        return std::make_unique<LoggedScene>(name, &log);
    }
    // Outlives the scenes: TearDown resets the director, which destroys them, before the members
    // of the fixture go.
    std::string log;
};

TEST_F(DirectorTest, OneFrameRunsInputPostedTimersActionsThenTheReplacement) {
    Director& d = Director::get();
    d.runWithScene(make("old"));
    Scene* old = d.runningScene();
    // Drops the "old:enter" entry so that the comparison covers the one frame alone.
    log.clear();
    auto l = TouchOneByOneListener::create();
    l->onBegan = [&](Touch&) {
        log += "input ";
        // Requested in the first step of the frame, yet the old scene's timer and action still run
        // after it. The swap waits until the frame's other work is done.
        d.replaceScene(make("new"));
        return false;
    };
    old->addEventListener(std::move(l));
    old->scheduleOnce([&](float) { log += "timer "; }, 0, "t");
    old->runAction(act::call([&] { log += "action "; }));
    postToMainThread([&] { log += "posted "; });
    down(0, {1, 1});
    frames(1);
    // The new scene enters before the old one is destroyed, so the old scene is still alive while
    // the new one starts.
    EXPECT_EQ(log, "input posted timer action old:exit new:enter old:destroyed ");
}

TEST_F(DirectorTest, RunWithSceneAndTheLastReplacementOfAFrameWins) {
    Director& d = Director::get();
    d.runWithScene(make("first"));
    EXPECT_EQ(log, "first:enter ");
    log.clear();
    d.runningScene()->scheduleOnce(
        [&](float) {
            // This scene is superseded before the frame ends, so it never enters or exits. It is
            // only destroyed, and that after the winner has entered.
            d.replaceScene(make("a"));
            d.replaceScene(make("b"));
        },
        0, "swap");
    frames(1);
    EXPECT_EQ(log, "first:exit b:enter a:destroyed first:destroyed ");
}

TEST_F(DirectorTest, FadeRunsBothScenesBlocksInputAndEndsAfterItsDuration) {
    Director& d = Director::get();
    d.runWithScene(make("old"));
    Scene* old = d.runningScene();
    int oldTaps = 0, newTaps = 0, newTimer = 0;
    auto tapCounter = [](int* n) {
        auto l = TouchOneByOneListener::create();
        l->onBegan = [n](Touch&) {
            ++*n;
            return false;
        };
        return l;
    };
    old->addEventListener(tapCounter(&oldTaps));
    log.clear();
    // Starts the fade from a timer with no delay, so the first frame below serves to begin the
    // transition and the counts after it start from zero.
    old->scheduleOnce(
        [&](float) {
            auto next = make("new");
            next->addEventListener(tapCounter(&newTaps));
            // Counted from construction: fires halfway through the transition.
            next->scheduleOnce([&](float) { ++newTimer; }, 0.5f, "half");
            d.replaceScene(std::move(next), Transition::fade(1.0f));
        },
        0, "go");
    frames(1);
    // During a transition both scenes are live: the new one has entered, and the old one has not
    // yet exited.
    EXPECT_EQ(log, "new:enter ");
    EXPECT_TRUE(d.isInTransition());
    EXPECT_EQ(d.outgoingScene(), old);

    RecordingRenderer r;
    // The old scene fades out over the first half second. After 15 frames, 0.25 s, half of that is
    // gone, and 255 * 0.5 is about 128.
    frames(15);  // a quarter in: the old scene at half strength
    FrameDriver::draw(r);
    ASSERT_EQ(r.ops.size(), 3u);
    EXPECT_EQ(r.ops[2].what, "off");
    EXPECT_NEAR(r.ops[2].value, 128, 1);

    tap({5, 5});  // nobody hears it
    EXPECT_EQ(oldTaps + newTaps, 0);
    // The tap above took two frames, one for down and one for up, so 15 + 2 + 13 makes 30 frames,
    // or 0.5 s.
    frames(13);  // 30 frames in
    EXPECT_EQ(newTimer, 1);
    FrameDriver::draw(r);
    EXPECT_EQ(r.ops[2].value, 0);  // black in the middle

    // 30 + 29 = 59 of the 60 frames, so this pins the end of the fade to the exact frame.
    frames(29);  // 59 frames in: not over yet
    EXPECT_TRUE(d.isInTransition());
    frames(1);
    EXPECT_FALSE(d.isInTransition());
    EXPECT_EQ(log, "new:enter old:exit old:destroyed ");
    // Starting to draw clears the recorded operations, so none left means that the offscreen pass
    // is no longer used.
    FrameDriver::draw(r);
    EXPECT_EQ(r.ops.size(), 0u);  // the new scene drawn plainly (it has nothing to draw)
    tap({5, 5});
    EXPECT_EQ(newTaps, 1);
}

TEST_F(DirectorTest, RadialWipeRevealsTheNewSceneAsAGrowingPie) {
    Director& d = Director::get();
    d.runWithScene(Scene::create());
    d.replaceScene(Scene::create(), Transition::radialWipe(1.0f));
    RecordingRenderer r;
    // 45 of the 60 frames of a one-second wipe give a pie of 45 / 60 = 0.75.
    frames(45);
    FrameDriver::draw(r);
    ASSERT_EQ(r.ops.size(), 3u);
    EXPECT_EQ(r.ops[0].what, "begin-off");
    EXPECT_EQ(r.ops[2].what, "pie");
    EXPECT_NEAR(r.ops[2].value, 0.75f, 1e-3);
    frames(15);
    EXPECT_FALSE(d.isInTransition());
}

TEST_F(DirectorTest, AReplacementDuringATransitionEndsTheFirstAtOnce) {
    Director& d = Director::get();
    d.runWithScene(make("a"));
    d.replaceScene(make("b"), Transition::fade(1.0f));
    frames(10);
    d.runningScene()->scheduleOnce(
        [&](float) { d.replaceScene(make("c"), Transition::fade(1.0f)); }, 0, "x");
    frames(1);
    // The second replacement cuts the first fade short: the oldest scene exits at once, and the
    // middle one becomes the outgoing scene. It gets its own exit only when the second fade has
    // run its 60 frames.
    EXPECT_EQ(log, "a:enter b:enter a:exit c:enter a:destroyed ");
    frames(60);
    EXPECT_EQ(log, "a:enter b:enter a:exit c:enter a:destroyed b:exit b:destroyed ");
}

TEST_F(DirectorTest, NotificationNodeIsDrawnOnTopAndHearsInputDuringTransitions) {
    Director& d = Director::get();
    d.runWithScene(Scene::create());
    d.runningScene()->addChild(LayerColor::create({1, 1, 1, 255}, 10, 10));
    auto overlay = Node::create();
    overlay->addChild(LayerColor::create({9, 9, 9, 255}, 10, 10));
    int heard = 0, sceneHeard = 0;
    auto l = TouchOneByOneListener::create();
    // The scene's listener claims touches too, so its count staying at 0 shows that the overlay is
    // asked first and that swallowing works.
    l->swallowTouches = true;
    l->onBegan = [&](Touch&) {
        ++heard;
        return true;  // a modal dialog: nothing beneath hears it
    };
    overlay->addEventListener(std::move(l));
    auto sl = TouchOneByOneListener::create();
    sl->onBegan = [&](Touch&) {
        ++sceneHeard;
        return true;
    };
    d.runningScene()->addEventListener(std::move(sl));
    d.setNotificationNode(std::move(overlay));

    RecordingRenderer r;
    FrameDriver::draw(r);
    // Quads are recorded in drawing order, so the last one is on top.
    ASSERT_EQ(r.quads().size(), 2u);
    EXPECT_EQ(r.quads()[1].color.r, 9);

    tap({5, 5});
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(sceneHeard, 0);
    d.replaceScene(Scene::create(), Transition::fade(1.0f));
    tap({5, 5});
    EXPECT_EQ(heard, 2);
    FrameDriver::draw(r);
    // The overlay is drawn after the offscreen images of the fade, so it is not faded with them.
    EXPECT_EQ(r.ops.back().what, "quad");
    EXPECT_EQ(r.ops.back().color.r, 9);
}

TEST_F(DirectorTest, StoppedFrameLoopAndReset) {
    Director& d = Director::get();
    d.runWithScene(make("s"));
    int fired = 0;
    d.runningScene()->schedule([&](float) { ++fired; }, "tick");
    // With the loop stopped, a step does nothing: no timer fires and no frame is counted.
    d.stopFrameLoop();
    frames(5);
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(d.frameCount(), 0u);
    d.startFrameLoop();
    frames(2);
    EXPECT_EQ(fired, 2);
    EXPECT_NEAR(d.totalTime(), 2.0 / 60.0, 1e-6);

    Director::reset();
    // A reset destroys the running scene without calling its exit hook, so cleanup placed only in
    // onExit does not run here.
    EXPECT_EQ(log, "s:enter s:destroyed ");
    EXPECT_EQ(Director::get().runningScene(), nullptr);
    EXPECT_FALSE(Director::get().scheduler().isScheduled("tick", nullptr));
}

TEST_F(DirectorTest, DrawFrameSetsTheViewportToTheWindow) {
    Director::get().setSurface(std::make_unique<Surface>("tall", Size{1080, 1920}));
    RecordingRenderer r;
    FrameDriver::draw(r);
    // The width stays 768 and the height follows the surface's shape: 768 * 1920 / 1080 = 1365.33,
    // expected as 1366.
    EXPECT_EQ(r.viewport, (Size{768, 1366}));
    EXPECT_EQ(r.frames, 1);
}

}  // namespace
}  // namespace eng
