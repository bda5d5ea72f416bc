#include <gtest/gtest.h>

#include "engine/core/director.h"
#include "engine/core/frame_driver.h"
#include "engine/scene/button.h"
#include "engine/scene/layer.h"
#include "engine/scene/scroll_view.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;
using testing::RecordingRenderer;

// A 300 x 400 vertical view at (100, 200) on content 300 x 1000, as a theme list would be.
class ScrollViewTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        view = scene->addChild(ScrollView::create(ScrollView::Direction::Vertical));
        view->setContentSize({300, 400});
        view->setPosition(100, 200);
        view->setInnerContainerSize({300, 1000});
    }
    void dragBy(Vec2 from, Vec2 delta, int steps = 10) {
        down(0, from);
        frames(1);
        for (int i = 1; i <= steps; ++i) {
            move(0, from + delta * (static_cast<float>(i) / static_cast<float>(steps)));
            frames(1);
        }
        up(0, from + delta);
        frames(1);
    }
    // A 100 x 50 button in the content, at `at` in content coordinates.
    Button* addButton(Vec2 at) {
        auto b = Button::create("");
        b->setContentSize({100, 50});
        b->setPosition(at);
        b->addClickEventListener([this](Node*) { ++clicks; });
        return view->innerContainer()->addChild(std::move(b));
    }
    Scene* scene = nullptr;
    ScrollView* view = nullptr;
    int clicks = 0;
};

TEST_F(ScrollViewTest, AVerticalViewStartsAtTheTopOfItsContent) {
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -600}));
    // Never smaller than the view.
    view->setInnerContainerSize({10, 10});
    EXPECT_EQ(view->innerContainerSize(), (Size{300, 400}));
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, 0}));
}

TEST_F(ScrollViewTest, DraggingScrollsAlongItsAxisAndClampsWithoutBounce) {
    dragBy({250, 400}, {80, 150});  // sideways travel is ignored
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -450}));
    dragBy({250, 400}, {0, 1000});
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, 0}));
    dragBy({250, 400}, {0, -2000});
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -600}));
    // A touch outside the view does nothing.
    dragBy({50, 400}, {0, 300});
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -600}));
}

TEST_F(ScrollViewTest, BounceGoesPastTheEndAndSpringsBack) {
    view->setBounceEnabled(true);
    dragBy({250, 300}, {0, -100});
    // Past the top, the content moved but lagged behind the finger.
    const float past = view->innerContainerPosition().y;
    EXPECT_LT(past, -600);
    EXPECT_GT(past, -700);
    frames(60);
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -600}));
}

TEST_F(ScrollViewTest, AHorizontalViewScrollsSideways) {
    auto* h = scene->addChild(ScrollView::create(ScrollView::Direction::Horizontal));
    h->setContentSize({300, 100});
    h->setPosition(400, 700);
    h->setInnerContainerSize({900, 100});
    EXPECT_EQ(h->innerContainerPosition(), (Vec2{0, 0}));
    dragBy({500, 750}, {-200, 30});
    EXPECT_EQ(h->innerContainerPosition(), (Vec2{-200, 0}));
}

TEST_F(ScrollViewTest, AButtonInsideClicksOnATapAndScrollsOnADrag) {
    // Content y 800 shows at window y 200 + (800 - 600) = 400.
    Button* b = addButton({150, 800});
    EXPECT_EQ(b->worldBoundingBox(), (Rect{200, 375, 100, 50}));
    tap({250, 400});
    EXPECT_EQ(clicks, 1);

    // A small wobble is still a tap.
    down(0, {250, 400});
    frames(1);
    move(0, {255, 404});
    frames(1);
    up(0, {255, 404});
    frames(1);
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -600}));

    // A drag from the button scrolls and does not click.
    dragBy({250, 400}, {0, 100});
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(view->innerContainerPosition(), (Vec2{0, -500}));
}

TEST_F(ScrollViewTest, AButtonScrolledOutOfTheClipRectCannotBeTapped) {
    // Content y 300 shows at window y -100: below the view and off its clip rect.
    addButton({150, 300});
    tap({250, -100});
    EXPECT_EQ(clicks, 0);
    // Half of a button sticking out below the view: only the visible half reacts.
    Button* half = addButton({150, 600});  // window y 200, the view's bottom edge
    tap({250, 190});
    EXPECT_EQ(clicks, 0);
    tap({250, 210});
    EXPECT_EQ(clicks, 1);
    half->setEnabled(false);
    tap({250, 210});
    EXPECT_EQ(clicks, 1);
    half->setEnabled(true);
    half->click();
    EXPECT_EQ(clicks, 2);
}

TEST_F(ScrollViewTest, DrawingIsClippedToTheViewsWindowBox) {
    view->innerContainer()->addChild(LayerColor::create({1, 2, 3, 255}, 10, 10));
    RecordingRenderer r;
    FrameDriver::draw(r);
    ASSERT_EQ(r.ops.size(), 3u);
    EXPECT_EQ(r.ops[0].what, "clip");
    EXPECT_EQ(r.ops[0].clip, (Rect{100, 200, 300, 400}));
    EXPECT_EQ(r.ops[1].what, "quad");
    EXPECT_EQ(r.ops[2].what, "unclip");
}

}  // namespace
}  // namespace eng
