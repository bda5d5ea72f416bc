/*
 * Drives menus with simulated touches and checks which item's callback runs. Each menu made by the
 * fixture's helper appends its name to one shared string, so that string shows who fired, how
 * often and in what order. The cases cover hit areas, the pressed look, which of two overlapping
 * menus gets a tap, and callbacks that remove their own item or replace the scene. Removed nodes
 * live until the end of the frame, which is why several checks run a frame first.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "engine/scene/menu.h"
#include "engine_fixture.h"

namespace eng {
namespace {

using testing::EngineTest;

class MenuTest : public EngineTest {
public:
    void SetUp() override {
        EngineTest::SetUp();
        scene = runScene();
        layer = scene->addChild(Layer::create());
    }
    // A menu at `at` with one 100 x 60 item centred on it.
    Menu* addMenu(Vec2 at, std::string name, Node* parent = nullptr, int z = 0) {
        // The callback captures the name by value, because it runs long after addMenu has
        // returned.
        auto item = std::make_unique<MenuItem>([this, name](Node*) { fired += name; });
        item->setContentSize({100, 60});
        auto menu = Menu::create(std::move(item));
        menu->setPosition(at);
        return (parent ? parent : layer)->addChild(std::move(menu), z);
    }
    // Scene and layer are borrowed pointers into the running scene; they are valid only until it
    // is replaced or the Director is reset.
    Scene* scene = nullptr;
    Layer* layer = nullptr;
    std::string fired;
};

TEST_F(MenuTest, ItemCentredOnTheMenuPositionFiresOnEndInside) {
    Menu* m = addMenu({300, 400}, "a");
    // The item is centred: 300 - 50 = 250 and 400 - 30 = 370 give its lower left corner.
    EXPECT_EQ(m->item()->worldBoundingBox(), (Rect{250, 370, 100, 60}));
    tap({300, 400});
    EXPECT_EQ(fired, "a");
    tap({349, 429});  // edges count
    EXPECT_EQ(fired, "aa");
    // The right edge is at 300 + 50 = 350, so 351 misses by one.
    tap({351, 400});
    EXPECT_EQ(fired, "aa");
}

TEST_F(MenuTest, PressedWhileTheFingerIsOnTheItemAndNoFireWhenLiftedOutside) {
    Menu* m = addMenu({300, 400}, "a");
    down(0, {300, 400});
    frames(1);
    EXPECT_TRUE(m->item()->isSelected());
    move(0, {500, 400});
    frames(1);
    EXPECT_FALSE(m->item()->isSelected());
    move(0, {310, 400});
    frames(1);
    EXPECT_TRUE(m->item()->isSelected());
    // The finger had come back and pressed the item again; only where it lifts decides whether the
    // item fires.
    move(0, {500, 400});
    up(0, {500, 400});
    frames(1);
    EXPECT_FALSE(m->item()->isSelected());
    EXPECT_EQ(fired, "");
}

TEST_F(MenuTest, WhoGetsTheTap) {
    struct Case {
        const char* name;
        // Gets both menus before the tap and changes one thing, so each row shows the effect of
        // that change alone.
        std::function<void(MenuTest&, Menu& top, Menu& below)> setup;
        std::string expected;
    };
    const Case cases[] = {
        {"the front menu swallows", [](MenuTest&, Menu&, Menu&) {}, "top"},
        {"a disabled menu lets it through", [](MenuTest&, Menu& t, Menu&) { t.setEnabled(false); },
         "below"},
        {"a disabled item lets it through",
         [](MenuTest&, Menu& t, Menu&) { t.item()->setEnabled(false); }, "below"},
        {"an invisible item", [](MenuTest&, Menu& t, Menu&) { t.item()->setVisible(false); },
         "below"},
        {"an ancestor scaled to 0", [](MenuTest&, Menu& t, Menu&) { t.parent()->setScale(0); },
         "below"},
        {"an invisible ancestor", [](MenuTest&, Menu& t, Menu&) { t.parent()->setVisible(false); },
         "below"},
        {"a menu moved far away",
         [](MenuTest&, Menu& t, Menu&) { t.parent()->setPosition(15000, 15000); }, "below"},
        {"z-order puts the other in front", [](MenuTest&, Menu&, Menu& b) { b.setLocalZOrder(10); },
         "below"},
        {"the global switch off drops it",
         [](MenuTest&, Menu&, Menu&) { Director::get().eventDispatcher().setEnabled(false); }, ""},
    };
    for (const auto& c : cases) {
        // Each row starts from a new Director and scene. Otherwise a change such as the
        // switched-off dispatcher in the last row could leak into another case.
        Director::reset();
        SetUp();
        Menu* below = addMenu({300, 400}, "below");
        // The top menu lives in a layer of its own, above the other.
        Layer* popup = layer->addChild(Layer::create(), 1);
        Menu* top = addMenu({300, 400}, "top", popup);
        c.setup(*this, *top, *below);
        tap({300, 400});
        EXPECT_EQ(fired, c.expected) << c.name;
        // SetUp does not empty this string, so without the clear the next row would see this row's
        // name as well.
        fired.clear();
    }
}

TEST_F(MenuTest, AnItemInsideAScaledAndRotatedParentIsHitWhereItIsDrawn) {
    Node* holder = layer->addChild(Node::create());
    holder->setPosition(400, 500);
    holder->setScale(2);
    holder->setRotation(90);
    // The offset (50, 0) doubles to (100, 0) and turns clockwise to (0, -100), which added to
    // (400, 500) gives (400, 400). The 100 x 60 item becomes 200 x 120 and then stands upright,
    // covering x 340 to 460 and y 300 to 500.
    addMenu({50, 0}, "a", holder);  // lands at (400, 400), 120 x 200 on screen
    tap({400, 400});
    tap({455, 495});
    tap({400, 560});  // outside the short side
    EXPECT_EQ(fired, "aa");
}

TEST_F(MenuTest, AHandlerMayReplaceItsOwnScene) {
    Menu* m = addMenu({300, 400}, "a");
    Scene* old = scene;
    bool oldAliveDuringHandler = false;
    // This replaces the callback set by addMenu, so nothing is added to the shared string in this
    // test.
    m->item()->setCallback([&](Node* sender) {
        Director::get().replaceScene(Scene::create());
        // Still there: it goes at the end of the frame.
        oldAliveDuringHandler = sender->scene() == old && Director::get().runningScene() == old;
        // The sender is removed while its own callback is still running, so it must not be
        // destroyed before the callback returns.
        sender->removeFromParent();
    });
    tap({300, 400});
    EXPECT_TRUE(oldAliveDuringHandler);
    EXPECT_NE(Director::get().runningScene(), old);
    EXPECT_TRUE(Director::get().runningScene()->children().empty());
}

TEST_F(MenuTest, AnItemRemovedWhileTheFingerIsDownIsForgotten) {
    Menu* m = addMenu({300, 400}, "a");
    down(0, {300, 400});
    frames(1);
    m->item()->removeFromParent();
    frames(1);  // destroyed here
    move(0, {301, 400});
    up(0, {301, 400});
    frames(1);
    EXPECT_EQ(fired, "");
    // The menu must drop its pointer to the destroyed item and report null, or the later move and
    // lift would reach freed memory.
    EXPECT_EQ(m->item(), nullptr);
}

TEST_F(MenuTest, OpacityCascadesFromMenuToItem) {
    Menu* m = addMenu({300, 400}, "a");
    EXPECT_TRUE(m->cascadesOpacity());
    EXPECT_TRUE(m->item()->cascadesOpacity());
}

}  // namespace
}  // namespace eng
