#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/director.h"
#include "engine/core/event_dispatcher.h"
#include "engine/scene/layer.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;

class EventTest : public EngineTest {
protected:
    // Also called directly by the table test below, to give each case a new scene. The log is not
    // cleared here.
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
    }
    // A one-by-one listener on `node` that logs "<name>:<phase>" and claims when asked.
    TouchOneByOneListener* oneByOne(Node* node, const std::string& name, bool claim,
                                    bool swallow = false) {
        // The node owns the listener. The pointer returned lets a test swap a callback or disable
        // the listener after it is attached.
        auto l = TouchOneByOneListener::create();
        l->swallowTouches = swallow;
        l->onBegan = [this, name, claim](Touch&) {
            log += name + ":b ";
            return claim;
        };
        l->onMoved = [this, name](Touch&) { log += name + ":m "; };
        l->onEnded = [this, name](Touch&) { log += name + ":e "; };
        return node->addEventListener(std::move(l));
    }
    TouchAllAtOnceListener* allAtOnce(Node* node, const std::string& name) {
        auto l = TouchAllAtOnceListener::create();
        // Builds one callback per phase. It logs the number of touches as well, so "ALL:b2" means
        // one call carrying two fingers.
        auto rec = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<Touch*>& t) {
                log += name + ":" + phase + std::to_string(t.size()) + " ";
            };
        };
        l->onBegan = rec("b");
        l->onMoved = rec("m");
        l->onEnded = rec("e");
        return node->addEventListener(std::move(l));
    }
    Scene* scene = nullptr;
    std::string log;
};

TEST_F(EventTest, ListenersAreVisitedFrontToBack) {
    Node* a = scene->addChild(Node::create(), 0);
    Node* b = scene->addChild(Node::create(), 0);
    Node* c = scene->addChild(Node::create(), 5);
    Node* a1 = a->addChild(Node::create(), -1);
    Node* a2 = a->addChild(Node::create(), 1);
    oneByOne(scene, "S", false);
    oneByOne(a, "A", false);
    oneByOne(a, "A'", false);  // same node: order of attaching
    oneByOne(b, "B", false);
    oneByOne(c, "C", false);
    oneByOne(a1, "A1", false);
    oneByOne(a2, "A2", false);
    down(0, {1, 1});
    frames(1);
    // Reverse drawing order. The child with order 5 comes first, and of the two with order 0 the
    // one added later is in front. Inside the first child, its own child of order 1 precedes it
    // and that of order -1 follows it. The scene lies behind them all. Two listeners on one node
    // keep the order in which they were attached.
    EXPECT_EQ(log, "C:b B:b A2:b A:b A':b A1:b S:b ");
}

TEST_F(EventTest, OnlyClaimedTouchesGetMovedAndEndedAndSwallowingStopsLowerListeners) {
    struct Case {
        const char* name;
        bool frontClaims, frontSwallows;
        std::string expected;
    };
    const Case cases[] = {
        {"front passes", false, false, "F:b B:b B:m B:e "},
        {"front claims, shares", true, false, "F:b B:b F:m B:m F:e B:e "},
        {"front claims and swallows", true, true, "F:b F:m F:e "},
        {"swallowing without a claim is nothing", false, true, "F:b B:b B:m B:e "},
    };
    for (const auto& c : cases) {
        // Each case needs a scene without the listeners of the one before, and the log, a member
        // of the fixture, has to be emptied by hand.
        Director::reset();
        SetUp();
        log.clear();
        Node* back = scene->addChild(Node::create());
        Node* front = scene->addChild(Node::create());
        oneByOne(front, "F", c.frontClaims, c.frontSwallows);
        // The back listener always claims, so when it is missing from a log, the front one must
        // have swallowed the touch.
        oneByOne(back, "B", true);
        down(0, {5, 5});
        frames(1);
        move(0, {6, 6});
        frames(1);
        up(0, {6, 6});
        frames(1);
        EXPECT_EQ(log, c.expected) << c.name;
    }
}

TEST_F(EventTest, SingleTouchListenersRunBeforeAllAtOnceListenersOfTheSameEvent) {
    // The all-at-once listener sits in front, yet comes second.
    Node* back = scene->addChild(Node::create());
    Node* front = scene->addChild(Node::create());
    allAtOnce(front, "ALL");
    oneByOne(back, "ONE", true);
    // Three phases queued in one frame stay three events. Each goes to both kinds of listener
    // before the next one starts, which is why the log alternates.
    down(0, {5, 5});
    move(0, {7, 7});
    up(0, {7, 7});
    frames(1);
    EXPECT_EQ(log, "ONE:b ALL:b1 ONE:m ALL:m1 ONE:e ALL:e1 ");
}

TEST_F(EventTest, ASwallowedTouchNeverReachesAllAtOnceListeners) {
    Node* back = scene->addChild(Node::create());
    Node* front = scene->addChild(Node::create());
    allAtOnce(back, "ALL");
    auto* l = oneByOne(front, "ONE", false, true);
    // Claims only the finger that starts on the left.
    l->onBegan = [this](Touch& t) {
        log += "ONE:b ";
        // Finger 0 at x = 50 is claimed and, as the listener swallows, hidden from the other one.
        // Finger 1 at x = 200 is refused and passes on.
        return t.location.x < 100;
    };
    input().queueTouchesBegan({Touch{0, {50, 50}, {}, {}}, Touch{1, {200, 50}, {}, {}}});
    frames(1);
    move(1, {210, 60});  // moved events carry every finger down that is not swallowed
    frames(1);
    input().queueTouchesEnded({Touch{0, {50, 50}, {}, {}}, Touch{1, {210, 60}, {}, {}}});
    frames(1);
    // Both fingers are offered to the front listener, but from then on each side hears only its
    // own: the claimed finger ends there, and the counts of 1 are the other finger.
    EXPECT_EQ(log, "ONE:b ONE:b ALL:b1 ALL:m1 ONE:e ALL:e1 ");
}

TEST_F(EventTest, FingersLiftedInOneFrameMakeOneEvent) {
    // Tap judging of a pinch's lift relies on this: every single-touch end comes before the
    // multi-touch end that clears the pinch.
    Node* back = scene->addChild(Node::create());
    oneByOne(back, "ONE", true);
    allAtOnce(scene, "ALL");
    // Queued by two separate calls, yet delivered as one event with two touches, because both have
    // the same phase and different fingers.
    down(0, {5, 5});
    down(1, {50, 5});
    frames(1);
    up(0, {5, 5});
    up(1, {50, 5});
    frames(1);
    EXPECT_EQ(log, "ONE:b ONE:b ALL:b2 ONE:e ONE:e ALL:e2 ");
    // The same finger twice is two events.
    log.clear();
    // The two downs of this finger must not be joined across the up between them, or the second
    // tap would be lost.
    down(2, {5, 5});
    up(2, {5, 5});
    down(2, {5, 5});
    up(2, {5, 5});
    frames(1);
    EXPECT_EQ(log, "ONE:b ALL:b1 ONE:e ALL:e1 ONE:b ALL:b1 ONE:e ALL:e1 ");
}

TEST_F(EventTest, AllAtOnceMovedCarriesEveryFingerWithItsLocations) {
    Vec2 prev, start;
    std::size_t count = 0;
    auto l = TouchAllAtOnceListener::create();
    // Runs for each move and overwrites the values, so the checks see the last one. Index 1 is the
    // finger that went down second.
    l->onMoved = [&](const std::vector<Touch*>& t) {
        count = t.size();
        prev = t[1]->previousLocation;
        start = t[1]->startLocation;
    };
    scene->addEventListener(std::move(l));
    down(0, {10, 10});
    down(1, {100, 100});
    // Two moves of one finger in the same frame are not merged: the second starts from 120, where
    // the first ended, and the start location stays at 100.
    move(1, {120, 100});
    move(1, {150, 100});
    frames(1);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(prev, (Vec2{120, 100}));
    EXPECT_EQ(start, (Vec2{100, 100}));
}

TEST_F(EventTest, TheGlobalSwitchDropsInputWhileOff) {
    oneByOne(scene, "S", true);
    // An all-at-once listener claims nothing: only the dropped mark keeps the finger's later
    // moves and lift from it.
    auto* all = allAtOnce(scene, "ALL");
    input().setEnabled(false);
    down(0, {5, 5});  // arrives while off: dropped, even if the switch is back on in time
    input().setEnabled(true);
    frames(1);
    move(0, {6, 6});
    frames(1);
    up(0, {6, 6});
    frames(1);
    EXPECT_EQ(log, "");
    scene->removeEventListener(all);

    // A handler switching it off drops the rest of that frame's input (the switch is looked
    // at once per event, so the rest of the event itself is still delivered).
    auto* l = oneByOne(scene, "T", true);
    l->onBegan = [this](Touch&) {
        log += "T:b ";
        input().setEnabled(false);
        return true;
    };
    down(1, {5, 5});
    move(1, {6, 6});
    down(2, {9, 9});
    frames(1);
    EXPECT_EQ(log, "S:b T:b ");
    input().setEnabled(true);
    up(1, {5, 5});
    up(2, {9, 9});  // its began was dropped: nobody hears of it
    frames(1);
    EXPECT_EQ(log, "S:b T:b S:e T:e ");
}

TEST_F(EventTest, RemovalDuringDispatch) {
    Node* back = scene->addChild(Node::create());
    Node* front = scene->addChild(Node::create());
    oneByOne(back, "B", true);
    auto* l = oneByOne(front, "F", true);
    // The front handler removes the node behind it and its own node: neither hears more.
    l->onBegan = [&](Touch&) {
        log += "F:b ";
        // The node behind has not been asked yet when it is removed, so the dispatcher must skip
        // it for this very touch and not just for later ones.
        back->removeFromParent();
        front->removeFromParent();
        return true;
    };
    down(0, {1, 1});
    // The handler claimed the touch by returning true, but its node has left the scene, so the end
    // that follows reaches nobody.
    frames(1);
    up(0, {1, 1});
    frames(1);
    EXPECT_EQ(log, "F:b ");
    EXPECT_TRUE(scene->children().empty());

    // A handler removing its own listener.
    Node* n = scene->addChild(Node::create());
    auto* self = oneByOne(n, "N", true);
    // The node and the listener are captured by value, so the handler has its own copies of both
    // pointers.
    self->onBegan = [&, n, self](Touch&) {
        log += "N:b ";
        // The listener is removed while its own handler is running. The claim it returns
        // afterwards must have no effect, and the log shows no end.
        n->removeEventListener(self);
        return true;
    };
    down(1, {1, 1});
    frames(1);
    up(1, {1, 1});
    frames(1);
    EXPECT_EQ(log, "F:b N:b ");
    EXPECT_TRUE(n->eventListeners().empty());
}

TEST_F(EventTest, TheOrderFollowsEveryChangeOfTheTreeBetweenTouches) {
    // The order of listeners is kept from one touch to the next: any change of the tree must
    // show at the next touch as if the tree had been walked afresh.
    const struct Case {
        const char* name;
        std::function<void(Node* holder, Node* a, Node* b)> change;
        const char* after;
    } cases[] = {
        {"nothing", [](Node*, Node*, Node*) {}, "B:b A:b "},
        {"a listening child added in front",
         [this](Node*, Node* a, Node*) { oneByOne(a->addChild(Node::create(), 1), "A1", false); },
         "B:b A1:b A:b "},
        {"a child moved to the front", [](Node*, Node* a, Node*) { a->setLocalZOrder(5); },
         "A:b B:b "},
        {"a node removed", [](Node*, Node*, Node* b) { b->removeFromParent(); }, "A:b "},
        {"a listener added", [this](Node* holder, Node*, Node*) { oneByOne(holder, "H", false); },
         "B:b A:b H:b "},
        {"a listener removed",
         [](Node*, Node*, Node* b) { b->removeEventListener(b->eventListeners().front().get()); },
         "A:b "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* holder = scene->addChild(Node::create());
        Node* a = holder->addChild(Node::create());
        Node* b = holder->addChild(Node::create());
        oneByOne(a, "A", false);
        oneByOne(b, "B", false);
        log.clear();
        tap({5, 5});
        EXPECT_EQ(log, "B:b A:b ");
        c.change(holder, a, b);
        log.clear();
        tap({5, 5});
        EXPECT_EQ(log, c.after);
        holder->removeFromParent();
        frames(1);
    }
}

TEST_F(EventTest, LayerTouchSwitchAndDisabledListeners) {
    Layer* layer = scene->addChild(Layer::create());
    oneByOne(layer, "L", true);
    auto* off = oneByOne(scene, "S", false);
    off->setEnabled(false);
    // The layer's switch also silences a listener attached from outside through addEventListener,
    // not just the layer's own handling.
    layer->setTouchEnabled(false);
    tap({5, 5});
    EXPECT_EQ(log, "");
    layer->setTouchEnabled(true);
    tap({5, 5});
    // The scene's listener would have logged a began in either tap, so its absence shows that a
    // disabled listener is skipped while still attached.
    EXPECT_EQ(log, "L:b L:e ");
}

// Logs the keys it hears.
class KeyLayer : public Layer {
public:
    void onKeyReleased(KeyCode k) override { heard += k == KeyCode::Back ? "back " : "other "; }
    std::string heard;
};

TEST_F(EventTest, KeysGoFrontToBackAndASwallowingListenerStopsLowerOnes) {
    KeyLayer* back = scene->addChild(createNode<KeyLayer>());
    // Added second, so it lies in front of the other layer and would be asked first.
    KeyLayer* front = scene->addChild(createNode<KeyLayer>());
    back->setKeypadEnabled(true);
    input().queueKeyReleased(KeyCode::Back);
    frames(1);
    EXPECT_EQ(back->heard, "back ");
    EXPECT_EQ(front->heard, "");  // its keypad is off

    auto l = KeyboardListener::create();
    // Keys have no claim step: a listener with this flag stops every key it hears from going
    // further back.
    l->swallowKeys = true;
    std::string order;
    l->onKeyReleased = [&](KeyCode) { order += "front "; };
    front->addEventListener(std::move(l));
    input().queueKeyReleased(KeyCode::Back);
    frames(1);
    EXPECT_EQ(order, "front ");
    // Still a single entry, so the second key press did not get past the front listener.
    EXPECT_EQ(back->heard, "back ");

    back->setKeypadEnabled(false);
    // The listener is disabled but stays attached. With the other layer's keypad off as well, the
    // last key finds no one to hear it.
    front->eventListeners().front()->setEnabled(false);
    input().queueKeyReleased(KeyCode::Back);
    frames(1);
    EXPECT_EQ(back->heard, "back ");
}

}  // namespace
}  // namespace eng
