// Building the play scene: which level it opens, where things stand, what it tells the host.
#include <gtest/gtest.h>

#include "engine/scene/label.h"
#include "tests/game/play/play_fixture.h"

namespace {

class ConstructionTest : public PlayTest {};

TEST_F(ConstructionTest, StoredLevelNumberPicksTheLevel) {
    const struct { int stored, played; } cases[] = {{0, 1}, {1, 1}, {17, 17}, {30, 30}, {31, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Spot_Diff* scene = openLevel(c.stored);
        EXPECT_EQ(Level_no.load(), c.played);
        EXPECT_EQ(scene->picture()->file(),
                  "Market_Velmora_LEVEL_BG_" + std::to_string(c.played) + ".webp");
        EXPECT_EQ(scene->object(7)->file(),
                  "Market_Velmora_LEVEL_BG_" + std::to_string(c.played) + "_OBJECTS_7.webp");
        EXPECT_EQ(scene->trayIcon(7)->file(), scene->object(7)->file());
    }
}

TEST_F(ConstructionTest, ObjectsLieAtTheirOffsetsFromThePictureCentre) {
    Spot_Diff* scene = openLevel(1);
    const struct {
        int k;
        eng::Vec2 offset;
    } cases[] = {{1, {-294, 339}}, {7, {-1, 317}}, {10, {-20, -68}}};
    for (const auto& c : cases) {
        EXPECT_EQ(scene->object(c.k)->position(), c.offset) << c.k;
        EXPECT_EQ(scene->object(c.k)->tag(), Spot_Diff::kUnfoundTag);
        EXPECT_EQ(scene->object(c.k)->parent(), scene->zoom());
    }
    EXPECT_EQ(scene->zoom()->position(), eng::Vec2(W() / 2, H() / 2));
    EXPECT_EQ(scene->trayIcon(1)->position(), eng::Vec2(W() / 2 - 304, H() / 2 + 487));
    EXPECT_EQ(scene->trayIcon(10)->position(), eng::Vec2(W() / 2 + 305, H() / 2 - 484));
    EXPECT_EQ(scene->trayIcon(4)->tag(), 4);
    EXPECT_FLOAT_EQ(scene->trayIcon(4)->scaleX(), 0.7f);
    EXPECT_EQ(scene->trayIcon(4)->parent(), scene);
}

TEST_F(ConstructionTest, ThemeWithoutRecordsLeavesTheObjectsParked) {
    const char* themes[] = {"Grandma'sKitchen_", "DailyChallenge_", "NoSuchTheme_"};
    for (const char* theme : themes) {
        SCOPED_TRACE(theme);
        Spot_Diff* scene = openLevel(1, theme);
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k)
            EXPECT_EQ(scene->object(k)->position(), eng::Vec2(Spot_Diff::kParkingX - W() / 2, 0));
        EXPECT_EQ(scene->trayIcon(3)->position(), eng::Vec2(W() / 2, H() / 2 + 488));
        // Nothing to find: a tap in the middle is a miss.
        tapAt({W() / 2, H() / 2});
        EXPECT_EQ(scene->foundObjects(), 0);
    }
}

TEST_F(ConstructionTest, ButtonsAndCountersStandAroundTheWindowCentre) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 2);
    const float w = W(), h = H();
    EXPECT_EQ(scene->pauseMenu()->position(), eng::Vec2(w - 100, h / 2 + 597));
    EXPECT_EQ(scene->skipLevelMenu()->position(), eng::Vec2(w / 2 - 229, h / 2 + 597));
    EXPECT_EQ(scene->hintMenu()->position(), eng::Vec2(w / 2, h / 2 - 623));
    EXPECT_EQ(scene->hintLabel()->position(), eng::Vec2(w / 2, h / 2 - 623 - 20 * h / 1024));
    EXPECT_EQ(scene->livesLabel()->position(), eng::Vec2(w / 2 + 299, h / 2 - 623));
    EXPECT_EQ(scene->hintLabel()->string(), "2 ");
    EXPECT_EQ(scene->hintLabel()->textColor(), (eng::Color3B{0, 0, 255}));
    EXPECT_EQ(scene->hintLabel()->fontFile(), "Marker Felt.ttf");
    EXPECT_EQ(scene->wrongSpotMarker()->parent(), scene->zoom());
    EXPECT_FLOAT_EQ(scene->wrongSpotMarker()->scaleX(), 0.0f);
    // The skip and hint buttons pulse between 1.0 and 1.1.
    driver.frames(29);
    EXPECT_FLOAT_EQ(scene->skipLevelMenu()->item()->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(scene->hintMenu()->item()->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(scene->pauseMenu()->item()->scaleX(), 1.0f);
}

TEST_F(ConstructionTest, TellsTheHostTheScreenNameAndHidesTheBanner) {
    clearHostCalls();
    Is_WrongTap_Over_Reward = true;
    openLevel(12, "Market_");
    std::vector<std::string> names;
    for (const auto& call : hostCalls())
        if (call.method == "SET_GAME_SCREEN_NAME") names.push_back(call.argument);
    EXPECT_EQ(names, std::vector<std::string>{"Market__Spot_Diff_LevelNo=12"});
    EXPECT_EQ(hostCallCount("hideBannerAd"), 1);
    EXPECT_FALSE(Is_WrongTap_Over_Reward);
}

TEST_F(ConstructionTest, SceneThatGoesDuringTheFindPauseLeavesInputOn) {
    openLevel(1);
    tapAt(drawnAt(4));
    ASSERT_FALSE(inputEnabled());
    eng::Director::get().replaceScene(eng::Scene::create());
    driver.frames(1);
    EXPECT_TRUE(inputEnabled());
}

// A 3:4 screen: 768 x 1024 design points.
class ShortScreenTest : public PlayTest {
protected:
    ShortScreenTest() : PlayTest(options()) {}
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = {768, 1024};
        return o;
    }
};

TEST_F(ShortScreenTest, ObjectsKeepTheirOffsetsAndButtonsFallOutsideTheWindow) {
    Spot_Diff* scene = openLevel(1);
    ASSERT_EQ(H(), 1024);
    EXPECT_EQ(drawnAt(1), eng::Vec2(90, 851));
    EXPECT_EQ(scene->object(7)->position(), eng::Vec2(-1, 317));
    // Centres at H/2 + 597 and H/2 - 623 lie beyond the top and bottom edges.
    EXPECT_GT(scene->pauseMenu()->position().y, H());
    EXPECT_LT(scene->hintMenu()->position().y, 0);
    // The band is H/2 +- 410 here too.
    tapAt({W() / 2 + 200, H() / 2 + 410});
    EXPECT_EQ(lives(), 4);
    tapAt({W() / 2 + 200, H() / 2 + 411});
    EXPECT_EQ(lives(), 4);
    tapAt(drawnAt(1));
    EXPECT_EQ(scene->object(1)->tag(), Spot_Diff::kFoundTag);
}

}  // namespace
