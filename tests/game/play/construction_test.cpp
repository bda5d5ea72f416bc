// Building the play scene: which level it opens, where things stand, what it tells the host.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/scene/label.h"
#include "game/app/app_delegate.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "tests/game/play/play_fixture.h"

namespace {

// Opens play scenes and checks what stands ready before the player acts: the chosen level, the
// places of objects, tray icons and buttons, and what the host was told. openLevel sets up the
// stored state and the scene, whose nodes are then compared with positions worked out from W() and
// H(), the layout's size. The later fixtures repeat this in windows of other heights, where the
// layout may be taller than the window and is scaled to fit. There, boxes and taps have to pass
// through layoutToWindow before they are compared with the window or sent to it.
class ConstructionTest : public PlayTest {};

TEST_F(ConstructionTest, StoredLevelNumberPicksTheLevel) {
    // Playable levels run from 1 to 30, and a number outside them opens level 1 instead of the
    // nearest one: 31 gives 1, not 30.
    const struct { int stored, played; } cases[] = {{0, 1}, {1, 1}, {17, 17}, {30, 30}, {31, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        Spot_Diff* scene = openLevel(c.stored);
        // The shared number itself is corrected, not just the pictures, so later readers of
        // Level_no see the level being played.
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
        // Positions are relative to the zoom node, which stands at the centre. With a 768-wide
        // layout, object 1 is drawn at x = 384 - 294 = 90.
        EXPECT_EQ(scene->object(c.k)->position(), c.offset) << c.k;
        EXPECT_EQ(scene->object(c.k)->tag(), Spot_Diff::kUnfoundTag);
        EXPECT_EQ(scene->object(c.k)->parent(), scene->zoom());
    }
    EXPECT_EQ(scene->zoom()->position(), eng::Vec2(W() / 2, H() / 2));
    // Tray icons hang on the scene itself, so their positions are absolute. Their tag is their own
    // number, while an object's tag says whether it has been found.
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
        // W() / 2 is subtracted because the zoom node adds it back: the object ends up at x =
        // kParkingX in the scene.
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
    // Unlike the fixed distances around it, this drop grows with the height: at 1366 the label
    // sits 20 * 1366 / 1024, about 26.7, below the button's centre.
    EXPECT_EQ(scene->hintLabel()->position(), eng::Vec2(w / 2, h / 2 - 623 - 20 * h / 1024));
    EXPECT_EQ(scene->livesLabel()->position(), eng::Vec2(w / 2 + 299, h / 2 - 623));
    EXPECT_EQ(scene->hintLabel()->string(), "2 ");
    EXPECT_EQ(scene->hintLabel()->textColor(), (eng::Color3B{0, 0, 255}));
    EXPECT_EQ(scene->hintLabel()->fontFile(), "Marker Felt.ttf");
    EXPECT_EQ(scene->wrongSpotMarker()->parent(), scene->zoom());
    // The marker is in place from the start but has no size, so nothing of it is drawn yet.
    EXPECT_FLOAT_EQ(scene->wrongSpotMarker()->scaleX(), 0.0f);
    // The skip and hint buttons pulse between 1.0 and 1.1.
    driver.frames(29);
    // The frame count has to land on the top of the pulse. Changing the pulse's duration, or the
    // frames openLevel runs, calls for a new count here.
    EXPECT_FLOAT_EQ(scene->skipLevelMenu()->item()->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(scene->hintMenu()->item()->scaleX(), 1.1f);
    EXPECT_FLOAT_EQ(scene->pauseMenu()->item()->scaleX(), 1.0f);
}

TEST_F(ConstructionTest, TellsTheHostTheScreenNameAndHidesTheBanner) {
    clearHostCalls();
    // Set beforehand so that the last check proves that building the scene clears a leftover
    // request.
    Is_WrongTap_Over_Reward = true;
    openLevel(12, "Market_");
    std::vector<std::string> names;
    for (const auto& call : hostCalls())
        if (call.method == "SET_GAME_SCREEN_NAME") names.push_back(call.argument);
    // The double underscore comes from the theme's own trailing one. Comparing the whole list also
    // proves that the name is sent once.
    EXPECT_EQ(names, std::vector<std::string>{"Market__Spot_Diff_LevelNo=12"});
    EXPECT_EQ(hostCallCount("hideBannerAd"), 1);
    EXPECT_FALSE(Is_WrongTap_Over_Reward);
}

TEST_F(ConstructionTest, SceneThatGoesDuringTheFindPauseLeavesInputOn) {
    openLevel(1);
    tapAt(drawnAt(4));
    // Without this precondition the last check would pass even if the find had never switched
    // input off.
    ASSERT_FALSE(inputEnabled());
    // The scene goes before its pause has run out, so leaving it has to switch input back on;
    // otherwise the next screen would get no taps.
    eng::Director::get().replaceScene(eng::Scene::create());
    driver.frames(1);
    EXPECT_TRUE(inputEnabled());
}

// Screens of every shape the game meets: 3:4 and 16:10 tablets (1024, 1228.8 rounded up), just
// below and at the height where the phone layout fits whole (the hint button's foot reaches
// the bottom edge there), 9:16 and 9:19.5 phones.
class ScreenHeightTest : public PlayTest, public ::testing::WithParamInterface<float> {
protected:
    // options() runs before any base is constructed, so it must be static and touch no member.
    // GetParam() works there because googletest keeps the parameter in static storage.
    ScreenHeightTest() : PlayTest(options()) {}
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = {768, GetParam()};
        return o;
    }
    // A node's box on the window (through the fit).
    static eng::Rect onWindow(const eng::Node* node) {
        // worldBoundingBox is in layout points. The transform applies the scale and offset of the
        // fit, and without it a short window's boxes would be compared in the wrong units.
        return eng::transformRect(node->worldBoundingBox(), eng::Director::get().layoutToWindow());
    }
    // The controls a player must reach, at rest (the pulse takes the hint button 5 % beyond
    // its box, past the bottom edge of every phone).
    std::vector<std::pair<const char*, eng::Rect>> controls() const {
        return {{"pause", onWindow(play()->pauseMenu()->item())},
                {"skip", onWindow(play()->skipLevelMenu()->item())},
                {"hint", onWindow(play()->hintMenu()->item())},
                {"hint count", onWindow(play()->hintLabel())},
                {"lives", onWindow(play()->livesLabel())},
                {"lives plate", onWindow(livesPlate())}};
    }
    // Finds the plate by its picture file and gives null if no sprite uses it. Tests assert on
    // that before calling controls(), which passes the result on unchecked.
    eng::Node* livesPlate() const {
        for (eng::Sprite* sprite : childrenOf<eng::Sprite>())
            if (sprite->file() == "WrongSpotBG.webp") return sprite;
        return nullptr;
    }
    // Half a point of slack: the pulse has begun when the boxes are read.
    static bool inside(const eng::Rect& box, const eng::Rect& window) {
        constexpr float slack = 0.5f;
        return box.minX() >= window.minX() - slack && box.maxX() <= window.maxX() + slack &&
               box.minY() >= window.minY() - slack && box.maxY() <= window.maxY() + slack;
    }
    static bool overlaps(const eng::Rect& a, const eng::Rect& b) {
        // Strict comparisons: boxes that merely share an edge do not overlap.
        return a.minX() < b.maxX() && b.minX() < a.maxX() && a.minY() < b.maxY() &&
               b.minY() < a.maxY();
    }
};

TEST_P(ScreenHeightTest, ThePhoneLayoutShowsWholeInsideTheWindow) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 2);
    const eng::Size window = eng::Director::get().windowSize();
    // A fractional height is rounded up, so 1228.8 gives a window of 1229.
    ASSERT_EQ(window.height, std::ceil(GetParam()));
    // Shorter windows are laid out as a 768 x 1366 phone; taller ones as themselves.
    const float h = H(), w = W();
    EXPECT_EQ(h, window.height < AppDelegate::kPhoneLayoutFits ? 1366.0f : window.height);
    ASSERT_NE(livesPlate(), nullptr);
    EXPECT_EQ(scene->pauseMenu()->position(), eng::Vec2(w - 100, h / 2 + 597));
    EXPECT_EQ(scene->skipLevelMenu()->position(), eng::Vec2(w / 2 - 229, h / 2 + 597));
    // A 1366-high layout puts this button at y = 683 - 623 = 60, close to the bottom edge, while a
    // 1664-high one leaves it at 209.
    EXPECT_EQ(scene->hintMenu()->position(), eng::Vec2(w / 2, h / 2 - 623));
    EXPECT_EQ(scene->hintLabel()->position(), eng::Vec2(w / 2, h / 2 - 623 - 20 * h / 1024));
    EXPECT_EQ(livesPlate()->position(), eng::Vec2(w / 2 + 249, h / 2 - 623));
    EXPECT_EQ(scene->livesLabel()->position(), eng::Vec2(w / 2 + 299, h / 2 - 623));
    const eng::Rect shown{0, 0, window.width, window.height};
    for (const auto& [name, box] : controls()) {
        EXPECT_TRUE(inside(box, shown)) << name;
        for (int k = 1; k <= Spot_Diff::kObjectCount; ++k)
            EXPECT_FALSE(overlaps(box, onWindow(scene->trayIcon(k)))) << name << k;
    }
}

TEST_P(ScreenHeightTest, EveryControlTakesItsTap) {
    Spot_Diff* scene = openLevel(1, "Market_", 5, 2);
    const eng::Size window = eng::Director::get().windowSize();
    // A finger reaches only what the window shows.
    auto tapControl = [&](const eng::Node* item) {
        const eng::Vec2 centre = eng::TestDriver::windowCentre(item);
        EXPECT_TRUE(eng::Rect(0, 0, window.width, window.height).contains(centre))
            << centre.x << ", " << centre.y;
        tapNode(item);
    };
    clearHostCalls();
    // Skipping only asks for the video here, so the scene stays and its other buttons can be
    // tapped afterwards.
    tapControl(scene->skipLevelMenu()->item());
    EXPECT_TRUE(Is_Skip_Level_Reward);
    EXPECT_EQ(hostCallCount("callRewardedVideo"), 1);
    tapControl(scene->hintMenu()->item());
    EXPECT_EQ(hints(), 1);
    driver.frames(kPauseFrames);
    tapControl(scene->pauseMenu()->item());
    driver.frames(30);
    EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
    // None of them was judged as a tap on the picture.
    EXPECT_EQ(lives(), 5);
}

TEST_P(ScreenHeightTest, DailyLevelsPlaceTheirControlsTheSameWay) {
    const Spot_Diff* regular = openLevel(1);
    // Copied by value, because the regular scene is replaced below and its pointer must not be
    // used after that.
    const eng::Vec2 pause = regular->pauseMenu()->position(),
                    hint = regular->hintMenu()->position();
    Level_no = 1;
    driver.store().setString("Velmora_Theme_NAME", "DailyChallenge_");
    eng::Director::get().replaceScene(DailyChallenge_Spot_Diff::createScene());
    driver.frames(1);
    // openLevel builds the regular scene even for the daily theme, so this confirms that the daily
    // class is the one being measured.
    ASSERT_NE(dynamic_cast<DailyChallenge_Spot_Diff*>(play()), nullptr);
    EXPECT_EQ(play()->pauseMenu()->position(), pause);
    EXPECT_EQ(play()->hintMenu()->position(), hint);
    EXPECT_EQ(play()->livesLabel()->position().y, hint.y);
}

// Each of the three tests runs once per height, 21 runs in all.
INSTANTIATE_TEST_SUITE_P(Heights, ScreenHeightTest,
                         ::testing::Values(1024.0f, 1228.8f, 1245.0f, 1363.0f, 1364.0f, 1366.0f,
                                           1664.0f));

// A 3:4 screen: 768 x 1024 window points showing the 768 x 1366 layout at 1024 / 1366, centred.
class ShortScreenTest : public PlayTest {
protected:
    ShortScreenTest() : PlayTest(options()) {}
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = {768, 1024};
        return o;
    }
    static eng::Vec2 onWindow(eng::Vec2 layoutPoint) {
        return eng::Director::get().layoutToWindow().apply(layoutPoint);
    }
};

TEST_F(ShortScreenTest, ObjectsKeepTheirPhonePlacesAndTapsMapThroughTheFit) {
    Spot_Diff* scene = openLevel(1);
    ASSERT_EQ(H(), 1366);
    // Market_ level 1's first object lies 339 above the picture's centre.
    EXPECT_EQ(drawnAt(1), eng::Vec2(90, 683 + 339));
    // The scale is about 0.7496, so the 768-wide layout covers 575.7 points and leaves 96.1 free
    // on each side. Object 1 shows at x = 96.1 + 67.5 = 163.6 and y = 1022 * 0.7496 = 766.1; the
    // height is filled, so y needs no offset.
    const float s = 1024.0f / 1366.0f;
    const eng::Vec2 shown = onWindow(drawnAt(1));
    EXPECT_NEAR(shown.x, (768 - 768 * s) / 2 + 90 * s, 1e-3);
    EXPECT_NEAR(shown.y, (683 + 339) * s, 1e-3);
    // The band is H/2 +- 410 of the layout, wherever the window shows it.
    tapAt(onWindow({W() / 2 + 200, H() / 2 + 405}));
    // 405 lies inside the band, so the tap counts as a miss and costs one of five lives.
    EXPECT_EQ(lives(), 4);
    // 415 lies outside the band and is ignored. The two taps are only about 7.5 window points
    // apart, so judging them in window points would give another result.
    tapAt(onWindow({W() / 2 + 200, H() / 2 + 415}));
    EXPECT_EQ(lives(), 4);
    tapAt(shown);
    // The same mapping leads a window tap back to the object, and a find costs no life.
    EXPECT_EQ(scene->object(1)->tag(), Spot_Diff::kFoundTag);
    EXPECT_EQ(lives(), 4);
}

}  // namespace
