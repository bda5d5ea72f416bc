/*
 * Runs actions on a node in a live scene and checks, frame by frame, when they end and what they
 * leave behind. Time moves only through the fixture's frames(n), at 60 frames a second, so a
 * duration turns into a frame count: 0.7 s is 42 frames. The tests go from single actions and
 * sequences to easing, repetition, tags and picture animation. Others pin the order inside a frame
 * and what a callback may do to its own node. End values are mostly compared exactly, values in
 * mid-flight with a small tolerance.
 */
#include <gtest/gtest.h>

#include <functional>

#include "engine/actions/action.h"
#include "engine/actions/easing.h"
#include "engine/assets/asset_paths.h"
#include "engine/core/director.h"
#include "engine/scene/node.h"
#include "engine/scene/sprite.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;

class ActionTest : public EngineTest {
protected:
    // The base set-up comes first, then the running scene, then the node in it. The order matters
    // because actions stand still while their node is outside the running scene.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        node = scene->addChild(Node::create());
    }
    // Frames until the node has no running action left (-1 if more than `limit`).
    int framesUntilDone(int limit = 1000) {
        // Counts from 1 and looks after the frame has run, so an instant action such as hide gives
        // 1. It waits for the whole node to be idle, so an action left over from earlier would
        // lengthen the count.
        for (int i = 1; i <= limit; ++i) {
            frames(1);
            if (node->numberOfRunningActions() == 0) return i;
        }
        return -1;
    }
    // Borrowed pointers: the node belongs to the scene it was added to.
    Scene* scene = nullptr;
    Node* node = nullptr;
};

TEST_F(ActionTest, EachKindEndsOnTheFirstFrameItsDurationHasElapsedExactlyAtItsEndValue) {
    // One row of the table: `before` sets the start state, `make` builds a fresh action, `frames`
    // is the exact count until the node is idle, and `check` looks at the end state.
    struct Case {
        const char* name;
        std::function<void(Node&)> before;
        std::function<act::ActionPtr()> make;
        int frames;
        std::function<void(const Node&)> check;
    };
    // Frame counts are duration times 60, and instants take one frame. Adding up 1/60 s steps in
    // floating point need not hit 0.7 exactly, yet the action has to end on frame 42, not 43.
    const Case cases[] = {
        {"moveTo 0.7 s", [](Node& n) { n.setPosition(0.1f, 0.2f); },
         [] {
             return act::moveTo(0.7f, {100.3f, 200.7f});
         },
         42,
         [](const Node& n) {
             // Compared exactly: start plus delta could miss 100.3 by a rounding error, so the end
             // value itself must be set.
             EXPECT_EQ(n.position(), (Vec2{100.3f, 200.7f}));
         }},
        {"moveBy 1.0 s", [](Node& n) { n.setPosition(5, 5); },
         [] {
             return act::moveBy(1.0f, {30, -10});
         },
         60,
         [](const Node& n) {
             EXPECT_EQ(n.position(), (Vec2{35, -5}));
         }},
        {"scaleTo uniform", [](Node&) {}, [] { return act::scaleTo(0.5f, 2.0f); }, 30,
         [](const Node& n) {
             EXPECT_EQ(n.scaleX(), 2.0f);
             EXPECT_EQ(n.scaleY(), 2.0f);
         }},
        {"scaleTo per axis", [](Node&) {}, [] { return act::scaleTo(0.2f, 1.0f, 0.5f); }, 12,
         [](const Node& n) {
             EXPECT_EQ(n.scaleX(), 1.0f);
             EXPECT_EQ(n.scaleY(), 0.5f);
         }},
        {"rotateTo the short way", [](Node& n) { n.setRotation(350); },
         [] { return act::rotateTo(0.3f, 10); }, 18,
         [](const Node& n) { EXPECT_EQ(n.rotation(), 10.0f); }},
        {"rotateBy two turns", [](Node&) {}, [] { return act::rotateBy(1.0f, 720); }, 60,
         [](const Node& n) { EXPECT_EQ(n.rotation(), 720.0f); }},
        {"jumpBy lands on its delta", [](Node& n) { n.setPosition(10, 10); },
         [] {
             return act::jumpBy(0.4f, {100, 0}, 50, 2);
         },
         24,
         [](const Node& n) {
             // Both jumps have come down by the end, so y is back at its starting 10 and only x
             // has gained 100.
             EXPECT_EQ(n.position(), (Vec2{110, 10}));
         }},
        {"delay", [](Node&) {}, [] { return act::delay(0.7f); }, 42, [](const Node&) {}},
        {"hide", [](Node&) {}, [] { return act::hide(); }, 1,
         [](const Node& n) { EXPECT_FALSE(n.isVisible()); }},
        {"show", [](Node& n) { n.setVisible(false); }, [] { return act::show(); }, 1,
         [](const Node& n) { EXPECT_TRUE(n.isVisible()); }},
        {"sequence carries leftover time", [](Node&) {},
         [] {
             // 42 frames of delay and 18 of movement make 60: passing from one step to the next
             // costs no frame of its own.
             return act::sequence(act::delay(0.7f), act::moveBy(0.3f, {60, 0}));
         },
         60,
         [](const Node& n) {
             EXPECT_EQ(n.position(), (Vec2{60, 0}));
         }},
        {"sequence of instants", [](Node&) {},
         [] { return act::sequence(act::hide(), act::show(), act::hide()); }, 1,
         [](const Node& n) { EXPECT_FALSE(n.isVisible()); }},
        {"back-out ends exactly", [](Node&) {},
         [] {
             return act::easeBackOut(act::moveTo(1.0f, {100, 0}));
         },
         60,
         [](const Node& n) {
             // The curve overshoots on the way, but the last step has to land on the target
             // itself.
             EXPECT_EQ(n.position(), (Vec2{100, 0}));
         }},
    };
    // One node serves all the cases, so its state is reset first: the hide case, for one, leaves
    // it invisible. `before` comes after the reset, or its start values would be lost.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        node->stopAllActions();
        node->setPosition(0, 0);
        node->setScale(1);
        node->setRotation(0);
        node->setVisible(true);
        c.before(*node);
        node->runAction(c.make());
        EXPECT_EQ(framesUntilDone(), c.frames);
        c.check(*node);
    }
}

TEST_F(ActionTest, IntermediateValues) {
    node->runAction(act::sequence(act::delay(0.7f), act::moveBy(0.3f, {60, 0})));
    frames(51);  // 0.85 s: halfway through the move
    EXPECT_NEAR(node->position().x, 30, 1e-3);

    // The sequence above still has 9 of its 60 frames to go. They run out during the 9 frames of
    // the rotation, so the next position reset holds for the jump.
    node->setPosition(0, 0);
    node->setRotation(350);
    node->runAction(act::rotateTo(0.3f, 10));
    frames(9);
    EXPECT_NEAR(node->rotation(), 360, 1e-3);  // through 0, not back through 180

    node->setPosition(0, 0);
    node->runAction(act::jumpBy(0.4f, {100, 0}, 50, 2));
    // Two jumps in 24 frames are 12 each, so frame 6 is a peak: x is 100 * 6 / 24 = 25 and y the
    // full 50.
    frames(6);  // top of the first jump
    EXPECT_NEAR(node->position().x, 25, 1e-3);
    EXPECT_NEAR(node->position().y, 50, 1e-3);
}

TEST(EasingTest, BackOutOvershootsAndSettles) {
    struct Case {
        float t, expected;
    };
    // The values fit 1 + 2.70158 u^3 + 1.70158 u^2 with u = t - 1. At t = 0.5 that is 1 - 0.3377 +
    // 0.4254 = 1.0877.
    const Case cases[] = {
        {0.0f, 0.0f}, {0.25f, 0.8174f}, {0.5f, 1.0877f}, {0.8f, 1.0465f}, {1.0f, 1.0f}};
    for (const auto& c : cases) EXPECT_NEAR(easing::backOut(c.t), c.expected, 1e-3) << c.t;
    // Sampled in steps of 0.001 to find the top of the curve, about a tenth past the target near t
    // = 0.58.
    float peak = 0;
    for (int i = 0; i <= 1000; ++i) peak = std::max(peak, easing::backOut(i / 1000.0f));
    EXPECT_NEAR(peak, 1.1f, 0.01f);
    EXPECT_EQ(easing::backOut(1.0f), 1.0f);
}

TEST_F(ActionTest, BackOutMovesPastTheTargetBeforeSettling) {
    node->runAction(act::easeBackOut(act::moveTo(1.0f, {100, 0})));
    float peak = 0;
    for (int i = 0; i < 60; ++i) {
        frames(1);
        peak = std::max(peak, node->position().x);
    }
    // A tenth of overshoot on a move of 100 peaks near 110; 105 leaves room for the peak falling
    // between two frames.
    EXPECT_GT(peak, 105);
    EXPECT_EQ(node->position().x, 100);
}

TEST_F(ActionTest, RepeatForeverKeepsTimeWithoutDrift) {
    int calls = 0;
    node->runAction(
        act::repeatForever(act::sequence(act::delay(0.2f), act::call([&] { ++calls; }))));
    // 11 frames are just short of 0.2 s; the twelfth completes the delay and makes the call.
    frames(11);
    EXPECT_EQ(calls, 0);
    frames(1);
    EXPECT_EQ(calls, 1);
    // 120 frames in all, ten rounds of 12. If a round lost one frame, its period would be 13 and
    // only 9 calls would fit.
    frames(120 - 12);
    EXPECT_EQ(calls, 10);

    node->stopAllActions();
    node->runAction(
        act::repeatForever(act::sequence(act::moveBy(0.5f, {10, 0}), act::moveBy(0.5f, {-10, 0}))));
    frames(30);
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    // Ten full rounds of 60 frames: the moves there and back must cancel out without a rounding
    // error that grows.
    frames(600 - 30);
    EXPECT_NEAR(node->position().x, 0, 1e-3);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionTest, StartedDuringAFrameTakesItsFirstStepInTheNext) {
    // From a timer (step 3) of frame 1: a 3-frame move is untouched in frame 1, done in frame 4.
    node->scheduleOnce(
        [&](float) {
            node->runAction(act::moveBy(3 * testing::kFrame, {30, 0}));
        },
        0, "go");
    // Timers run before actions within a frame, so the new move could have been stepped at once.
    // An x of 0 shows that it was not.
    frames(1);
    EXPECT_EQ(node->position().x, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
    frames(1);
    EXPECT_NEAR(node->position().x, 10, 1e-3);
    frames(2);
    EXPECT_EQ(node->position().x, 30);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // From an action's callback (step 4) the same holds.
    int frameOfCall = -1;
    node->runAction(act::call([&] {
        node->runAction(
            act::call([&] { frameOfCall = static_cast<int>(Director::get().frameCount()); }));
    }));
    // The outer call runs in frame start + 1 and adds the inner one, which has to wait for start +
    // 2.
    const auto start = Director::get().frameCount();
    frames(2);
    EXPECT_EQ(frameOfCall, static_cast<int>(start) + 2);
}

TEST_F(ActionTest, TagsStopAndStopAll) {
    Action* a = node->runAction(act::moveBy(1.0f, {100, 0}));
    a->setTag(7);
    // Two relative moves at once must add up. If either wrote a whole position from its own start,
    // it would undo the other's axis.
    node->runAction(act::moveBy(1.0f, {0, 100}))->setTag(8);
    EXPECT_EQ(node->getActionByTag(7), a);
    EXPECT_EQ(node->getActionByTag(9), nullptr);
    frames(30);
    // Both moves are halfway, at (50, 50). Only x freezes here; the move tagged 8 goes on to y =
    // 100.
    node->stopActionByTag(7);
    EXPECT_EQ(node->getActionByTag(7), nullptr);
    frames(30);
    EXPECT_NEAR(node->position().x, 50, 1e-3);  // stopped where it was
    EXPECT_EQ(node->position().y, 100);

    node->runAction(act::moveBy(1.0f, {100, 0}));
    node->runAction(act::scaleTo(1.0f, 3));
    EXPECT_EQ(node->numberOfRunningActions(), 2u);
    // Stopped before a frame has passed, so neither action has had a step and x stays at 50.
    node->stopAllActions();
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    frames(10);
    EXPECT_NEAR(node->position().x, 50, 1e-3);
}

TEST_F(ActionTest, ACallbackMayStopItsOwnActionsOrRemoveItsNode) {
    // Stopping every action from inside a sequence: nothing after the call runs.
    node->runAction(
        act::sequence(act::call([&] { node->stopAllActions(); }), act::moveBy(0.1f, {50, 0})));
    // The sequence is stopped while it is itself being stepped. 20 frames are far more than the 6
    // the move would need, so a move that still started would show.
    frames(20);
    EXPECT_EQ(node->position().x, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);

    // Removing the node from its own callback: it goes at the end of the frame, actions with it.
    Node* other = scene->addChild(Node::create());
    other->runAction(act::sequence(act::call([other] { other->removeFromParent(); }),
                                   act::moveBy(1.0f, {1, 1})));
    frames(2);
    EXPECT_TRUE(scene->children().size() == 1 && scene->children()[0] == node);
}

TEST_F(ActionTest, ActionsWaitWhileTheirNodeIsOutsideTheRunningScene) {
    auto loose = Node::create();
    loose->runAction(act::moveBy(0.5f, {10, 0}));
    // Twice the move's duration passes outside the scene and must not count: after being added,
    // the node still needs its full 30 frames.
    frames(60);
    EXPECT_EQ(loose->position().x, 0);
    Node* placed = scene->addChild(std::move(loose));
    frames(30);
    EXPECT_EQ(placed->position().x, 10);
}

TEST_F(ActionTest, AnimateShowsEachPictureForItsDelayAndLoopsUnderRepeatForever) {
    // The search paths are shared by the whole program, so the destructor puts the old ones back
    // however the test ends.
    struct PathsGuard {
        std::vector<std::string> saved = assetSearchPaths();
        ~PathsGuard() { setAssetSearchPaths(saved); }
    } guard;
    setAssetSearchPaths({VELMORA_SOURCE_DIR "/tests/engine/data"});
    Sprite* sprite = scene->addChild(Sprite::create("dot.png"));
    const std::vector<std::string> files = {"marked.png", "gradient.webp", "dot.png"};
    sprite->runAction(act::animate(files, 0.1f));
    std::vector<std::string> shown;
    for (int i = 0; i < 18; ++i) {
        frames(1);
        shown.push_back(sprite->file());
    }
    // Index i is the state after i + 1 frames. At 6 frames a picture, indexes 0 to 4 show the
    // first and index 5 already the second.
    EXPECT_EQ(shown[0], "marked.png");
    EXPECT_EQ(shown[4], "marked.png");
    EXPECT_EQ(shown[5], "gradient.webp");  // 0.1 s in
    EXPECT_EQ(shown[11], "dot.png");       // 0.2 s in
    EXPECT_EQ(shown[17], "dot.png");
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    EXPECT_TRUE(sprite->hasPicture());

    sprite->runAction(act::repeatForever(act::animate(files, 0.1f)));
    // One round is 18 frames; the extra frame is inside the second round, where the first picture
    // is back.
    frames(18 + 1);
    EXPECT_EQ(sprite->file(), "marked.png");
}

}  // namespace
}  // namespace eng
