// A window too short for the layout shows it scaled down whole: sizes, input mapping, and the
// room beside it filled by the nodes marked for it.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/event_listener.h"
#include "engine/core/frame_driver.h"
#include "tests/engine/engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;
using testing::RecordingRenderer;

constexpr Size kPhone{768, 1366};
constexpr float kBelow = 1364;

class ScaledFitTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        Director::get().setScaledFit(kPhone, kBelow);
    }
    static void frame(Size pixels) {
        Director::get().setSurface(std::make_unique<Surface>("test", pixels));
    }
};

struct FitCase {
    Size frame;
    Size window;  // design points
    bool scaled;
};

TEST_F(ScaledFitTest, ShortWindowsAreLaidOutAsThePhoneAndShownCentredAtTheirHeight) {
    const FitCase cases[] = {
        {{768, 1024}, {768, 1024}, true},    // 3:4 tablet
        {{1200, 1920}, {768, 1229}, true},   // 16:10 tablet
        {{480, 800}, {768, 1280}, true},     // short phone
        {{768, 1363}, {768, 1363}, true},    // one point short
        {{768, 1364}, {768, 1364}, false},   // the layout fits whole from here on
        {{1080, 1920}, {768, 1366}, false},  // the phone itself
        {{1080, 2400}, {768, 1707}, false},  // taller phones lay out as themselves
        {{768, 432}, {768, 432}, true},      // landscape
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.frame.width << "x" << c.frame.height);
        frame(c.frame);
        const Director& d = Director::get();
        EXPECT_EQ(d.windowSize(), c.window);
        EXPECT_EQ(d.isScaledFit(), c.scaled);
        EXPECT_EQ(d.winSize(), c.scaled ? kPhone : c.window);
        EXPECT_EQ(d.visibleSize(), d.winSize());
        const Rect area = d.layoutArea();
        if (!c.scaled) {
            EXPECT_EQ(area, Rect(0, 0, c.window.width, c.window.height));
            continue;
        }
        // Whole height, the phone's shape, centred.
        const float s = c.window.height / kPhone.height;
        EXPECT_FLOAT_EQ(area.size.height, c.window.height);
        EXPECT_FLOAT_EQ(area.size.width, kPhone.width * s);
        EXPECT_FLOAT_EQ(area.minY(), 0);
        EXPECT_NEAR(area.minX(), c.window.width - area.maxX(), 1e-3);
    }
}

TEST_F(ScaledFitTest, SwitchedOffTheWindowIsTheLayout) {
    Director::get().setScaledFit(kPhone, 0);
    frame({768, 1024});
    EXPECT_FALSE(Director::get().isScaledFit());
    EXPECT_EQ(Director::get().winSize(), (Size{768, 1024}));
}

TEST_F(ScaledFitTest, TouchesArriveInLayoutSpace) {
    frame({768, 1024});
    Scene* scene = runScene();
    std::vector<Vec2> began, ended;
    auto listener = TouchOneByOneListener::create();
    listener->onBegan = [&](Touch& t) {
        began.push_back(t.location);
        return true;
    };
    listener->onEnded = [&](Touch& t) { ended.push_back(t.startLocation); };
    scene->addEventListener(std::move(listener));
    const float s = 1024.0f / 1366, left = (768 - 768 * s) / 2;
    tap({384, 512});
    tap({left, 0});
    tap({768 - left, 1024});
    ASSERT_EQ(began.size(), 3u);
    const Vec2 expected[] = {{384, 683}, {0, 0}, {768, 1366}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(began[k].x, expected[k].x, 1e-2) << k;
        EXPECT_NEAR(began[k].y, expected[k].y, 1e-2) << k;
        EXPECT_NEAR(ended[k].x, expected[k].x, 1e-2) << k;
    }
}

// A layout-sized background marked to fill beside, and an unmarked square on it.
class ScaledFitDrawTest : public ScaledFitTest {
protected:
    void build() {
        Scene* scene = runScene();
        auto background = LayerColor::create({10, 20, 30, 255}, 768, 1366);
        background->setFillsBeside(true);
        scene->addChild(std::move(background));
        auto square = LayerColor::create({200, 0, 0, 255}, 100, 100);
        scene->addChild(std::move(square), 1);
    }
    static Rect spanOf(const Quad& q) {
        const float x0 = std::min({q.bl.x, q.br.x, q.tl.x, q.tr.x});
        const float x1 = std::max({q.bl.x, q.br.x, q.tl.x, q.tr.x});
        const float y0 = std::min({q.bl.y, q.br.y, q.tl.y, q.tr.y});
        const float y1 = std::max({q.bl.y, q.br.y, q.tl.y, q.tr.y});
        return {x0, y0, x1 - x0, y1 - y0};
    }
};

TEST_F(ScaledFitDrawTest, TheRoomBesideShowsTheMarkedNodesStretchedAndTheLayoutStaysClipped) {
    frame({768, 1024});
    build();
    RecordingRenderer r;
    FrameDriver::draw(r);
    EXPECT_EQ(r.viewport, (Size{768, 1024}));
    const float s = 1024.0f / 1366, left = (768 - 768 * s) / 2;
    std::vector<std::string> order;
    for (const auto& op : r.ops) order.push_back(op.what);
    EXPECT_EQ(order, (std::vector<std::string>{"clip", "quad", "unclip", "clip", "quad", "unclip",
                                               "clip", "quad", "quad", "unclip"}));
    ASSERT_EQ(r.ops.size(), 10u);
    // Left and right of the layout: the background stretched over the whole window, one pixel
    // into the layout (drawn over it) so no column between the two is left bare.
    EXPECT_NEAR(r.ops[0].clip.maxX(), left + 1, 1e-3);
    EXPECT_NEAR(r.ops[3].clip.minX(), 768 - left - 1, 1e-3);
    for (int k : {1, 4}) {
        const Rect span = spanOf(r.ops[k].quad);
        EXPECT_NEAR(span.minX(), 0, 1e-2);
        EXPECT_NEAR(span.maxX(), 768, 1e-2);
        EXPECT_NEAR(span.maxY(), 1024, 1e-2);
    }
    // The layout itself: clipped to its area, at its scale.
    EXPECT_NEAR(r.ops[6].clip.minX(), left, 1e-3);
    EXPECT_NEAR(r.ops[6].clip.size.width, 768 * s, 1e-3);
    const Rect square = spanOf(r.ops[8].quad);
    EXPECT_NEAR(square.minX(), left, 1e-2);
    EXPECT_NEAR(square.size.width, 100 * s, 1e-2);
    EXPECT_EQ(r.ops[8].color.r, 200);
}

TEST_F(ScaledFitDrawTest, AWindowTheLayoutFitsIsDrawnAsItIs) {
    frame({1080, 1920});
    build();
    RecordingRenderer r;
    FrameDriver::draw(r);
    ASSERT_EQ(r.ops.size(), 2u);
    EXPECT_EQ(spanOf(r.ops[0].quad), Rect(0, 0, 768, 1366));
    EXPECT_EQ(spanOf(r.ops[1].quad), Rect(0, 0, 100, 100));
}

}  // namespace
}  // namespace eng
