/*
 * Checks the scene tree: how points pass between a node and the window, how children are sorted
 * and drawn, when a node counts as visible, and when a removed one dies. The geometry tests build
 * small detached trees, where the parent owns each child and addChild returns a plain pointer that
 * is good only while the child lives. The drawing and removal tests need a running scene, and step
 * it with frames() or draw it into a recording renderer. The window fit test instead changes the
 * shared Director and reads the result back from it and from the ImageCache.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/render/image.h"
#include "engine/scene/layer.h"
#include "engine/scene/node.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;
using testing::RecordingRenderer;

// The tolerance of 0.001 absorbs float rounding from the sines and cosines. EXPECT rather than
// ASSERT lets a table go on after a bad case, and the text says which case it was.
void expectNear(Vec2 a, Vec2 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-3f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-3f) << what;
}

class NodeTest : public EngineTest {};

// A chain of ancestors, one local point, its expected window position.
struct ConversionCase {
    const char* name;
    // Runs on a fresh pair of nodes already linked as parent and child, so a case sets only the
    // properties that matter to it.
    std::function<void(Node& parent, Node& child)> setup;
    Vec2 local;
    Vec2 window;
};

TEST_F(NodeTest, ConvertsKnownPointsThroughScaledRotatedAndMirroredParents) {
    const ConversionCase cases[] = {
        {"plain node at its position",
         [](Node&, Node& c) { c.setPosition(100, 50); },
         {0, 0},
         {100, 50}},
        {"scaled parent",
         [](Node& p, Node& c) {
             // The parent's scale stretches the child's position too: 100 + 2 * 10 = 120 on both
             // axes.
             p.setPosition(100, 100);
             p.setScale(2);
             c.setPosition(10, 10);
         },
         {0, 0},
         {120, 120}},
        {"parent rotated 90 clockwise",
         [](Node& p, Node& c) {
             // Positive angles turn clockwise with y pointing up, so the child's offset (10, 0)
             // becomes (0, -10).
             p.setRotation(90);
             c.setPosition(10, 0);
         },
         {0, 0},
         {0, -10}},
        {"mirrored parent",
         [](Node& p, Node& c) {
             p.setPosition(200, 0);
             // Mirroring flips only the x offset: 200 - 10 = 190, while y stays 5.
             p.setScaleX(-1);
             c.setPosition(10, 5);
         },
         {0, 0},
         {190, 5}},
        {"centred anchor, bottom-left corner",
         [](Node&, Node& c) {
             // The position places the anchor, here the middle (50, 25) of the box, so the local
             // origin lands at (300 - 50, 300 - 25).
             c.setAnchorPoint({0.5f, 0.5f});
             c.setContentSize({100, 50});
             c.setPosition(300, 300);
         },
         {0, 0},
         {250, 275}},
        {"centred anchor, top-right corner",
         [](Node&, Node& c) {
             c.setAnchorPoint({0.5f, 0.5f});
             c.setContentSize({100, 50});
             c.setPosition(300, 300);
         },
         {100, 50},
         {350, 325}},
        {"child rotated about its centre",
         [](Node&, Node& c) {
             c.setAnchorPoint({0.5f, 0.5f});
             c.setContentSize({100, 50});
             c.setPosition(300, 300);
             // The point (100, 25) lies (50, 0) from the anchor; a clockwise quarter turn makes
             // that (0, -50), hence (300, 250).
             c.setRotation(90);
         },
         {100, 25},
         {300, 250}},
        {"mirrored child with centred anchor",
         [](Node&, Node& c) {
             c.setAnchorPoint({0.5f, 0.5f});
             c.setContentSize({100, 50});
             c.setPosition(300, 300);
             // The flip is about the anchor: the corner's offset (-50, -25) becomes (50, -25),
             // giving (350, 275).
             c.setScaleX(-1);
         },
         {0, 0},
         {350, 275}},
        {"rotated and scaled parent, scaled child",
         [](Node& p, Node& c) {
             // Worked from the inside out: (1, 0) times 3 plus (10, 0) is (13, 0), doubled it is
             // (26, 0), turned counter-clockwise it is (0, 26), and moved by (50, 50) it is (50,
             // 76).
             p.setPosition(50, 50);
             p.setRotation(-90);
             p.setScale(2);
             c.setPosition(10, 0);
             c.setScale(3);
         },
         {1, 0},
         {50, 76}},
    };
    for (const auto& tc : cases) {
        auto parent = Node::create();
        Node* child = parent->addChild(Node::create());
        tc.setup(*parent, *child);
        expectNear(child->convertToWorldSpace(tc.local), tc.window, tc.name);
        // The same pair read backwards checks the inverse, which exists because no case uses a
        // scale of 0.
        expectNear(child->convertToNodeSpace(tc.window), tc.local, tc.name);
    }
}

TEST_F(NodeTest, RoundTripsThroughADeepChain) {
    auto root = Node::create();
    Node* n = root.get();
    // Every kind of placement on the way down.
    for (int i = 0; i < 6; ++i) {
        Node* c = n->addChild(Node::create());
        c->setPosition(13.0f * i - 20, 7.0f * i + 3);
        c->setRotation(37.0f * i - 50);
        // Signs and sizes differ between the axes, so mirrored and unevenly scaled levels mix, but
        // no factor is 0, which would leave nothing to invert.
        c->setScale(i % 2 ? -1.5f : 0.75f, i % 3 ? 1.25f : -0.5f);
        c->setContentSize({40, 30});
        c->setAnchorPoint({0.1f * i, 0.9f - 0.1f * i});
        // Only the fourth level is placed by its corner; its anchor (0.3, 0.6) is off the corner,
        // so the two ways of placing differ.
        c->setIgnoreAnchorForPosition(i == 3);
        n = c;
    }
    for (Vec2 p : {Vec2{0, 0}, Vec2{12.5f, -7}, Vec2{300, 400}}) {
        expectNear(n->convertToNodeSpace(n->convertToWorldSpace(p)), p, "node -> window -> node");
        expectNear(n->convertToWorldSpace(n->convertToNodeSpace(p)), p, "window -> node -> window");
    }
}

TEST_F(NodeTest, LayersArePlacedByTheirCornerAndPivotOnTheirAnchor) {
    // A window-sized layer with anchor (0.5, 1) scaled to (1, 0.9) keeps its top edge.
    auto layer = Layer::create();
    // Stops here on another window size, since the expected points below are worked out from 768 x
    // 1024.
    ASSERT_EQ(layer->contentSize(), (Size{768, 1024}));
    layer->setAnchorPoint({0.5f, 1.0f});
    layer->setScale(1.0f, 0.9f);
    expectNear(layer->convertToWorldSpace({0, 1024}), {0, 1024}, "top edge stays");
    expectNear(layer->convertToWorldSpace({0, 0}), {0, 1024 - 0.9f * 1024}, "bottom edge moves up");

    // A colour layer at (0, 0) scaled from 0 grows from the window's centre.
    auto colour = LayerColor::create({0, 0, 0, 255});
    colour->setScale(0.5f);
    // The pivot is the middle (384, 512), so at half scale the corner moves to (384 - 192, 512 -
    // 256).
    expectNear(colour->convertToWorldSpace({384, 512}), {384, 512}, "centre stays");
    expectNear(colour->convertToWorldSpace({0, 0}), {192, 256}, "corner halfway in");

    // A layer moved by (10, 20): its corner lands there, whatever its anchor.
    auto moved = Layer::create();
    moved->setPosition(10, 20);
    expectNear(moved->convertToWorldSpace({0, 0}), {10, 20}, "corner at position");
    EXPECT_EQ(moved->boundingBox(), (Rect{10, 20, 768, 1024}));
}

TEST_F(NodeTest, BoundingBoxIsInTheParentsSpace) {
    auto parent = Node::create();
    parent->setPosition(1000, 1000);  // must not show in the child's box
    Node* child = parent->addChild(Node::create());
    child->setAnchorPoint({0.5f, 0.5f});
    child->setContentSize({100, 50});
    child->setPosition(200, 100);
    EXPECT_EQ(child->boundingBox(), (Rect{150, 75, 100, 50}));
    child->setRotation(90);
    // Turned a quarter, the 100 x 50 box becomes 50 x 100 around the same centre (200, 100), so it
    // starts at (175, 50).
    const Rect r = child->boundingBox();
    EXPECT_NEAR(r.minX(), 175, 1e-3);
    EXPECT_NEAR(r.minY(), 50, 1e-3);
    EXPECT_NEAR(r.size.width, 50, 1e-3);
    EXPECT_NEAR(r.size.height, 100, 1e-3);
    // Only the world box adds the parent's offset of 1000 on each axis.
    const Rect w = child->worldBoundingBox();
    EXPECT_NEAR(w.minX(), 1175, 1e-3);
    EXPECT_NEAR(w.minY(), 1050, 1e-3);
}

TEST_F(NodeTest, ChildrenSortByZOrderAndTiesKeepInsertionOrder) {
    auto parent = Node::create();
    auto add = [&](int z, int tag) { return parent->addChild(Node::create(), z, tag); };
    Node* a = add(0, 1);
    add(-1, 2);
    add(0, 3);
    add(1, 4);
    add(0, 5);
    auto tags = [&] {
        std::vector<int> t;
        for (Node* c : parent->children()) t.push_back(c->tag());
        return t;
    };
    EXPECT_EQ(tags(), (std::vector<int>{2, 1, 3, 5, 4}));
    // Tag 1 now ties with tag 4 and comes before it, because ties go by when the child was added,
    // not by when its z-order changed.
    a->setLocalZOrder(1);
    EXPECT_EQ(tags(), (std::vector<int>{2, 3, 5, 1, 4}));
    EXPECT_EQ(parent->getChildByTag(5)->tag(), 5);
    EXPECT_EQ(parent->getChildByTag(99), nullptr);
}

TEST_F(NodeTest, DrawsNegativeZBehindTheParentAndOpacityDoesNotCascadeUnlessAsked) {
    Scene* scene = runScene();
    auto back = LayerColor::create({255, 0, 0, 255}, 10, 10);
    auto front = LayerColor::create({0, 0, 255, 255}, 10, 10);
    LayerColor* parent = scene->addChild(LayerColor::create({0, 255, 0, 128}));
    // The front layer is added first on purpose: z-order has to decide the drawing order, not the
    // order of these calls.
    parent->addChild(std::move(front), 1);
    parent->addChild(std::move(back), -1);
    RecordingRenderer r;
    FrameDriver::draw(r);
    auto q = r.quads();
    ASSERT_EQ(q.size(), 3u);
    EXPECT_EQ(q[0].color, (Color4B{255, 0, 0, 255}));
    EXPECT_EQ(q[1].color, (Color4B{0, 255, 0, 128}));
    // A half-opaque colour layer never fades what is on it.
    EXPECT_EQ(q[2].color, (Color4B{0, 0, 255, 255}));

    parent->setCascadeOpacity(true);
    FrameDriver::draw(r);
    // With cascading on, the opaque child takes the parent's alpha: 255 * 128 / 255 = 128.
    EXPECT_EQ(r.quads()[2].color.a, 128);
}

TEST_F(NodeTest, EffectiveVisibilityNeedsEveryAncestorVisibleAndUnscaled) {
    struct Case {
        const char* name;
        std::function<void(Node& grand, Node& parent, Node& leaf)> setup;
        bool visible;
    };
    // A scale of 0 on either axis hides the whole subtree, while a negative one only mirrors it,
    // so a check for "greater than 0" would be wrong.
    const Case cases[] = {
        {"all shown", [](Node&, Node&, Node&) {}, true},
        {"leaf hidden", [](Node&, Node&, Node& l) { l.setVisible(false); }, false},
        {"grandparent hidden", [](Node& g, Node&, Node&) { g.setVisible(false); }, false},
        {"parent scaled to 0", [](Node&, Node& p, Node&) { p.setScale(0); }, false},
        {"parent squashed in y", [](Node&, Node& p, Node&) { p.setScaleY(0); }, false},
        {"mirrored is still shown", [](Node&, Node& p, Node&) { p.setScale(-1); }, true},
    };
    for (const auto& c : cases) {
        auto g = Node::create();
        Node* p = g->addChild(Node::create());
        Node* l = p->addChild(Node::create());
        c.setup(*g, *p, *l);
        EXPECT_EQ(l->isEffectivelyVisible(), c.visible) << c.name;
    }
}

// Counts its own destruction.
struct Tracked : Node {
    // The counter belongs to the test, because a member could not be read once the node is gone;
    // it must outlive the node.
    explicit Tracked(int* destroyed) : destroyed_(destroyed) {}
    ~Tracked() override { ++*destroyed_; }
    void onExit() override {
        Node::onExit();
        ++exits;
    }
    int* destroyed_;
    int exits = 0;
};

TEST_F(NodeTest, RemovalLeavesAtOnceAndDestroysAtTheEndOfTheFrame) {
    Scene* scene = runScene();
    int destroyed = 0;
    auto* node = scene->addChild(std::make_unique<Tracked>(&destroyed));
    int fired = 0;
    node->schedule([&](float) { ++fired; }, "tick");
    frames(1);
    ASSERT_EQ(fired, 1);
    ASSERT_TRUE(node->isRunning());

    // A timer of the node removes the node itself: it must still be alive after the call.
    node->scheduleOnce(
        [&, node](float) {
            // Leaving the scene takes effect inside this call, but deletion waits, as the timer's
            // own callback is still running on the node.
            node->removeFromParent();
            EXPECT_EQ(node->exits, 1);
            EXPECT_FALSE(node->isRunning());
            EXPECT_EQ(destroyed, 0);
        },
        0, "remove");
    // After this frame the node pointer dangles, so only the test's own counters are read from
    // here on.
    frames(1);
    EXPECT_EQ(destroyed, 1);
    EXPECT_TRUE(scene->children().empty());
    // The every-frame timer fired in that frame before the removal, never after.
    frames(3);
    EXPECT_EQ(fired, 2);
}

TEST_F(NodeTest, RemoveAllChildrenCallsOnExitOnEach) {
    Scene* scene = runScene();
    int destroyed = 0;
    auto* a = scene->addChild(std::make_unique<Tracked>(&destroyed));
    auto* b = scene->addChild(std::make_unique<Tracked>(&destroyed));
    scene->removeAllChildren();
    // Both pointers may still be read here only because deletion waits for the end of the frame.
    EXPECT_EQ(a->exits + b->exits, 2);
    EXPECT_EQ(destroyed, 0);
    frames(1);
    EXPECT_EQ(destroyed, 2);
}

TEST_F(NodeTest, FixedWidthFitRoundsTheVisibleHeightUp) {
    struct Case {
        Size frame;
        Size visible;
    };
    // The width is pinned to 768 and the height follows the frame's shape: 1920 * 768 / 1080 =
    // 1365.33, which becomes 1366, and 2688 * 768 / 1242 = 1662.1, which becomes 1663.
    const Case cases[] = {
        {{768, 1024}, {768, 1024}}, {{1536, 2048}, {768, 1024}}, {{1080, 1920}, {768, 1366}},
        {{720, 1280}, {768, 1366}}, {{768, 1366}, {768, 1366}},  {{1242, 2688}, {768, 1663}},
    };
    for (const auto& c : cases) {
        Director::get().setSurface(std::make_unique<Surface>("fit", c.frame));
        Director::get().setDesignResolution({768, 1024}, FitPolicy::FixedWidth);
        EXPECT_EQ(Director::get().winSize(), c.visible) << c.frame.width << "x" << c.frame.height;
        EXPECT_EQ(Director::get().visibleSize(), c.visible);
        EXPECT_FLOAT_EQ(Director::get().contentScale(), c.frame.width / 768.0f);
        // What the pictures pick their copies by.
        EXPECT_FLOAT_EQ(ImageCache::get().screenDensity(), c.frame.width / 768.0f);
    }
}

}  // namespace
}  // namespace eng
