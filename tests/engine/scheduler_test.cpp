/*
 * Steps the engine a set number of frames at a time and checks when, in what order and how often
 * timers and posted functions run. The expected numbers rest on 60 frames to the second, so 0.1 s
 * is 6 frames. Timers are keyed per target, which is a node or the scheduler's global target.
 * Callbacks run inside frames() and record into locals of the test, which are compared once it
 * returns.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/director.h"
#include "engine/core/main_thread.h"
#include "engine/core/scheduler.h"
#include "engine/scene/node.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;

class SchedulerTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    Scheduler& sched() { return Director::get().scheduler(); }
    Scene* scene = nullptr;
};

// Frames (1-based) at which a timer fired.
struct Firings {
    std::vector<int> at;
    // The callback keeps a pointer to this object, so the Firings must stay in place for as long
    // as the timer can fire.
    Scheduler::Callback record() {
        return [this](float) { at.push_back(static_cast<int>(Director::get().frameCount())); };
    }
};

// Without a delay, an interval timer first waits one whole interval: 0.2 s gives frame 12, not 1.
// With a delay, the first firing comes when the delay ends: 0.25 s is frame 15, then 6 frames
// apart come the two repeats, 21 and 27.
TEST_F(SchedulerTest, FiringFramesFollowIntervalDelayAndRepeat) {
    struct Case {
        const char* name;
        float interval;
        unsigned repeat;
        float delay;
        std::vector<int> expected;  // within the first 40 frames
    };
    const Case cases[] = {
        {"every frame", 0, kRepeatForever, 0, {1, 2, 3}},
        {"0.2 s interval", 0.2f, kRepeatForever, 0, {12, 24, 36}},
        {"one shot with delay 0", 0, 0, 0, {1}},
        {"one shot after 0.5 s", 0, 0, 0.5f, {30}},
        {"delay then every 0.1 s, two repeats", 0.1f, 2, 0.25f, {15, 21, 27}},
        {"every frame after a delay, one repeat", 0, 1, 0.1f, {6, 7}},
    };
    for (const auto& c : cases) {
        Director::reset();
        // Makes a new scene for each case and points `scene` at it; the schedule call below relies
        // on that.
        SetUp();
        Firings f;
        const auto first = Director::get().frameCount();
        scene->schedule(f.record(), "t", c.interval, c.repeat, c.delay);
        frames(40);
        std::vector<int> got;
        for (int a : f.at)
            if (a - static_cast<int>(first) <= 40) got.push_back(a - static_cast<int>(first));
        // Endless timers fire more often than the table lists, so only the leading firings are
        // compared. A list that is too short still fails.
        if (got.size() > c.expected.size()) got.resize(c.expected.size());
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// The global timer sits between the two nodes' timers, and b is scheduled before a although a was
// added to the scene first. Neither the kind of target nor the place in the tree changes the
// order.
TEST_F(SchedulerTest, DueTimersFireInTheOrderTheyWereScheduled) {
    std::string order;
    Node* a = scene->addChild(Node::create());
    Node* b = scene->addChild(Node::create());
    b->schedule([&](float) { order += "b"; }, "x");
    sched().schedule([&](float) { order += "g"; }, Scheduler::globalTarget(), 0, kRepeatForever, 0,
                     false, "x");
    a->schedule([&](float) { order += "a"; }, "x");
    frames(2);
    EXPECT_EQ(order, "bgabga");
}

TEST_F(SchedulerTest, KeyedTimersReplaceAndUnschedule) {
    int first = 0, second = 0;
    scene->schedule([&](float) { ++first; }, "key", 0.1f);
    scene->schedule([&](float) { ++second; }, "key", 0.1f);  // replaces the first
    // 12 frames are 0.2 s, so a 0.1 s timer fires twice.
    frames(12);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 2);
    EXPECT_TRUE(scene->isScheduled("key"));
    scene->unschedule("key");
    EXPECT_FALSE(scene->isScheduled("key"));
    frames(12);
    EXPECT_EQ(second, 2);

    // The same key on another target is another timer.
    Node* other = scene->addChild(Node::create());
    scene->schedule([](float) {}, "key");
    other->schedule([](float) {}, "key");
    other->unschedule("key");
    EXPECT_TRUE(scene->isScheduled("key"));
    EXPECT_FALSE(other->isScheduled("key"));
}

TEST_F(SchedulerTest, GlobalOneShotThatUnschedulesItselfAndReplacesTheScene) {
    // The delayed scene change handed over from another thread: a one-shot keyed timer on the
    // global target that first unschedules its own key.
    int fired = 0;
    const auto key = std::string("ReplaceSpotDiffKey");
    postToMainThread([&] {
        sched().schedule(
            [&](float) {
                // This runs long after the posted function has returned. Its captures refer to the
                // test's own locals, which are still alive; a local of the posted function would
                // be gone by now.
                ++fired;
                sched().unschedule(key, Scheduler::globalTarget());
                Director::get().replaceScene(Scene::create(), Transition::fade(0.3f));
            },
            Scheduler::globalTarget(), 0, 0, 1.0f, false, key);
    });
    Scene* before = scene;
    frames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_TRUE(sched().isScheduled(key, Scheduler::globalTarget()));
    frames(1);  // posted in frame 1, counted from frame 2: 1.0 s later is frame 61
    EXPECT_EQ(fired, 1);
    EXPECT_FALSE(sched().isScheduled(key, Scheduler::globalTarget()));
    EXPECT_NE(Director::get().runningScene(), before);
    // Two seconds, well past both the 0.3 s fade and another 1.0 s delay, so a repeat would show.
    frames(120);
    EXPECT_EQ(fired, 1);
}

// Relies on scheduling order: "self" comes first, so in frame 1 it removes "victim" before that
// timer's turn.
TEST_F(SchedulerTest, UnscheduleInsideItsOwnCallbackAndOfALaterTimer) {
    int self = 0, victim = 0;
    scene->schedule(
        [&](float) {
            ++self;
            scene->unschedule("self");
            scene->unschedule("victim");
        },
        "self");
    scene->schedule([&](float) { ++victim; }, "victim");
    frames(5);
    EXPECT_EQ(self, 1);
    EXPECT_EQ(victim, 0);  // unscheduled earlier in the same frame: does not fire afterwards
}

TEST_F(SchedulerTest, ATimerScheduledByACallbackCountsFromTheNextFrame) {
    std::vector<int> at;
    scene->scheduleOnce(
        [&](float) {
            scene->schedule(
                [&](float) { at.push_back(static_cast<int>(Director::get().frameCount())); },
                "inner");
        },
        0, "outer");
    // The outer timer fires in frame start + 1 and the inner one from start + 2, so three frames
    // hold two inner firings.
    const int start = static_cast<int>(Director::get().frameCount());
    frames(3);
    EXPECT_EQ(at, (std::vector<int>{start + 2, start + 3}));
}

TEST_F(SchedulerTest, ANodeDestroyedBeforeItsTimerFiresTakesTheTimerWithIt) {
    int fired = 0;
    Node* n = scene->addChild(Node::create());
    n->scheduleOnce([&](float) { ++fired; }, 0.5f, "later");
    // The timer is due at frame 30; the node goes after 10, and the 60 frames that follow run well
    // past the due time.
    frames(10);
    n->removeFromParent();
    frames(60);
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(sched().isScheduled("later", n));

    // And a node never added keeps its timers still.
    auto loose = Node::create();
    // The timer is accepted while the node is outside any scene but does not run. Once the node is
    // added, it fires once per frame and does not make up for the 10 frames missed.
    loose->schedule([&](float) { ++fired; }, "tick");
    frames(10);
    EXPECT_EQ(fired, 0);
    scene->addChild(std::move(loose));
    frames(2);
    EXPECT_EQ(fired, 2);
}

TEST_F(SchedulerTest, GlobalTimersSurviveSceneChanges) {
    int fired = 0;
    sched().schedule([&](float) { ++fired; }, Scheduler::globalTarget(), 0, kRepeatForever, 0,
                     false, "g");
    frames(1);
    Director::get().replaceScene(Scene::create());
    frames(2);
    // One firing before the scene change and two after it: no frame is skipped.
    EXPECT_EQ(fired, 3);
}

TEST_F(SchedulerTest, PostedFunctionsRunAtStepTwoInPostingOrderThreads) {
    std::vector<int> got;
    std::atomic<int> ready{0};
    static constexpr int kThreads = 4, kEach = 250;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Workers only pass on a reference to `got`. The push_back happens when the main
                // thread runs the posted function, so the vector needs no lock.
                postToMainThread([&got, t, i] { got.push_back(t * kEach + i); });
            }
            // Counted after the thread's last post, so once `ready` reaches kThreads everything
            // has been posted.
            ready.fetch_add(1);
        });
    }
    while (ready.load() < kThreads) frames(1);
    for (auto& th : threads) th.join();
    // The last posts may have arrived after the loop's final frame had already run its posted
    // functions; one more frame picks them up.
    frames(1);
    ASSERT_EQ(got.size(), static_cast<std::size_t>(kThreads * kEach));
    // Each thread's own posts keep their order.
    for (int t = 0; t < kThreads; ++t) {
        int last = -1;
        for (int v : got) {
            // Dividing recovers the posting thread: 510 / 250 is thread 2, whose i was 10. How the
            // threads interleave is left open.
            if (v / kEach != t) continue;
            EXPECT_GT(v, last);
            last = v;
        }
    }
    // A function posted by a posted function runs in the next frame.
    int inner = 0;
    postToMainThread([&] { postToMainThread([&] { ++inner; }); });
    frames(1);
    EXPECT_EQ(inner, 0);
    frames(1);
    EXPECT_EQ(inner, 1);
}

}  // namespace
}  // namespace eng
