// Every screen at the shapes of tablets and short phones, read through the layout the `layout`
// script command prints: whatever a player must reach lies inside the window and clear of the
// rest, and every object is found by a tap where the layout says it is.
#include "game/app/screen_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/scene/layer.h"
#include "engine/store/key_value_store.h"
#include "game/daily/daily_challenge_spot_diff.h"
#include "game/play/spot_diff.h"
#include "game/state/shared_state.h"
#include "game/state/theme_catalogue.h"
#include "tests/game/support/game_test.h"

namespace {

using screen_layout::Entry;

// Half a point of slack for rounding; the pulse and swing of the buttons that move are read
// at the moment the layout is printed.
constexpr float kSlack = 0.5f;

bool inside(const eng::Rect& box, const eng::Rect& window) {
    return box.minX() >= window.minX() - kSlack && box.maxX() <= window.maxX() + kSlack &&
           box.minY() >= window.minY() - kSlack && box.maxY() <= window.maxY() + kSlack;
}

bool contains(const eng::Rect& outer, const eng::Rect& inner) {
    return outer.minX() <= inner.minX() + kSlack && outer.minY() <= inner.minY() + kSlack &&
           outer.maxX() >= inner.maxX() - kSlack && outer.maxY() >= inner.maxY() - kSlack;
}

float overlapArea(const eng::Rect& a, const eng::Rect& b) {
    const float w = std::min(a.maxX(), b.maxX()) - std::max(a.minX(), b.minX());
    const float h = std::min(a.maxY(), b.maxY()) - std::max(a.minY(), b.minY());
    return w > 0 && h > 0 ? w * h : 0.0f;
}

eng::Vec2 centre(const eng::Rect& r) { return {r.midX(), r.midY()}; }

std::string describe(const Entry& e) {
    return e.kind + " " + e.name + " at " + std::to_string(e.box.minX()) + "," +
           std::to_string(e.box.minY()) + " " + std::to_string(e.box.size.width) + "x" +
           std::to_string(e.box.size.height);
}

class ScreenLayoutTest : public GameTest, public ::testing::WithParamInterface<eng::Size> {
protected:
    ScreenLayoutTest() : GameTest(options()) {}
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = GetParam();
        return o;
    }
    void SetUp() override {
        ASSERT_TRUE(launchGame());
        driver.store().setBool("Rate_Once", true);
        driver.store().flush();
    }
    static eng::Rect window() { return {{0, 0}, eng::Director::get().windowSize()}; }
    static std::vector<Entry> of(const std::string& kind) {
        std::vector<Entry> out;
        for (const Entry& e : screen_layout::running())
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    static const Entry* control(const std::string& name) {
        static std::vector<Entry> last;
        last = of("control");
        for (const Entry& e : last)
            if (e.name == name) return &e;
        return nullptr;
    }
    // Taps the named control where the layout shows it.
    void tapControl(const std::string& name) {
        const Entry* e = control(name);
        ASSERT_NE(e, nullptr) << name;
        driver.tap(centre(e->box));
        driver.frames(1);
    }
    // Every control inside the window and apart from the others: none's centre under another,
    // and no more than a sliver shared. A popup's frame (a control that swallows taps on the
    // panel) lies beneath its buttons, at least four times their size: a button on it takes its
    // own taps.
    void expectButtonsApart(const std::string& where) {
        SCOPED_TRACE(where);
        const std::vector<Entry> controls = of("control");
        EXPECT_FALSE(controls.empty());
        auto area = [](const Entry& e) { return e.box.size.width * e.box.size.height; };
        for (std::size_t i = 0; i < controls.size(); ++i) {
            const Entry& a = controls[i];
            EXPECT_TRUE(inside(a.box, window())) << describe(a);
            for (std::size_t j = 0; j < controls.size(); ++j) {
                const Entry& b = controls[j];
                if (i == j || contains(a.box, b.box) || contains(b.box, a.box)) continue;
                const bool frameAndButton =
                    (i < j && area(a) >= 4 * area(b)) || (j < i && area(b) >= 4 * area(a));
                if (frameAndButton) continue;
                EXPECT_FALSE(b.box.contains(centre(a.box)))
                    << describe(a) << " under " << describe(b);
                const float smaller = std::min(a.box.size.width * a.box.size.height,
                                               b.box.size.width * b.box.size.height);
                EXPECT_LE(overlapArea(a.box, b.box), 0.02f * smaller)
                    << describe(a) << " and " << describe(b);
            }
        }
    }
    // The level showing: its controls, counters and tray inside the window, no object's centre
    // under a control, and every object found by a tap at its printed centre, no life lost.
    void expectLevelPlayable(const std::string& where) {
        SCOPED_TRACE(where);
        const std::vector<Entry> all = screen_layout::running();
        const std::vector<Entry> controls = of("control");
        for (const Entry& e : all) {
            if (e.kind == "object") {
                for (const Entry& c : controls)
                    EXPECT_FALSE(c.box.contains(centre(e.box)))
                        << describe(e) << " under " << describe(c);
            } else {
                EXPECT_TRUE(inside(e.box, window())) << describe(e);
            }
        }
        const int lives = driver.store().getInt("Wrong_Spot_Time", 0);
        auto* play = dynamic_cast<Spot_Diff*>(driver.layer());
        ASSERT_NE(play, nullptr);
        for (int found = 0; found < Spot_Diff::kObjectCount; ++found) {
            const std::vector<Entry> objects = of("object");
            ASSERT_EQ(objects.size(), static_cast<std::size_t>(Spot_Diff::kObjectCount - found));
            driver.tap(centre(objects.front().box));
            ASSERT_EQ(play->foundObjects(), found + 1) << describe(objects.front());
            ASSERT_EQ(driver.store().getInt("Wrong_Spot_Time", 0), lives)
                << describe(objects.front());
            driver.frames(42);
        }
    }
    void openLevel(const std::string& theme, int level) {
        driver.store().setString("Velmora_Theme_NAME", theme);
        driver.store().setInt("Wrong_Spot_Time", 5);
        driver.store().flush();
        Level_no = level;
        if (theme == "DailyChallenge_") {
            DailyChallenge_MIN_Level_No = 1;
            DailyChallenge_MAX_Level_No = 90;
            eng::Director::get().replaceScene(DailyChallenge_Spot_Diff::createScene());
        } else {
            eng::Director::get().replaceScene(Spot_Diff::createScene());
        }
        driver.frames(1);
    }
};

TEST_P(ScreenLayoutTest, EveryLevelOfThreeThemesAndTenDailyLevelsIsPlayable) {
    for (const int theme : {1, 8, themes::kThemeCount}) {
        const std::string prefix(themes::prefix(theme));
        for (int level = 1; level <= themes::kLevelsPerTheme; ++level) {
            openLevel(prefix, level);
            expectLevelPlayable(prefix + std::to_string(level));
        }
    }
    for (int level = 1; level <= 10; ++level) {
        openLevel("DailyChallenge_", level);
        expectLevelPlayable("daily " + std::to_string(level));
    }
}

TEST_P(ScreenLayoutTest, EveryMenuAndPopupButtonIsInsideAndApart) {
    // The main menu with its first-visit daily reward, then without it, settings unfolded.
    driver.advance(4.0);
    expectButtonsApart("daily reward popup");
    tapControl("DailyReward_Claim_Button.webp");
    driver.advance(1.5);
    expectButtonsApart("main menu");
    tapControl("DailyChallenge_Button.webp");
    driver.advance(1.5);
    expectButtonsApart("daily challenge popup");
    tapControl("DailyChallenge_Cancel.webp");
    driver.advance(1.5);
    tapControl("Multi_Button.webp");
    driver.advance(2.5);
    expectButtonsApart("languages");
    tapControl("PopUp_Close.webp");
    driver.advance(1.5);
    tapControl("Setting_Play_Button.webp");
    driver.advance(2.0);
    expectButtonsApart("themes");

    // The play scene's panels and popups.
    openLevel("Market_", 1);
    driver.store().setInt("no_of_hint", 0);
    driver.store().setInt("Wrong_Spot_Time", 0);
    driver.store().flush();
    driver.frames(1);
    expectButtonsApart("level");
    tapControl("Setting_Pause.webp");
    driver.advance(0.5);
    expectButtonsApart("pause panel");
    tapControl("Setting_Play_Button.webp");
    driver.advance(0.5);
    tapControl("Setting_HInt.webp");
    driver.advance(1.0);
    expectButtonsApart("get-hints popup");
    openLevel("Market_", 2);
    driver.store().setInt("Wrong_Spot_Time", 0);
    driver.store().flush();
    const eng::Size w = eng::Director::get().windowSize();
    const eng::Rect area = eng::Director::get().layoutArea();
    // The picture's middle, clear of the level's objects' centres on Market_ 2.
    driver.tap({area.midX() + area.size.width * 0.33f, w.height * 0.5f + 3});
    driver.advance(1.0);
    expectButtonsApart("out-of-lives popup");
    openLevel("Market_", 3);
    expectLevelPlayable("Market_ 3");
    driver.advance(3.0);
    expectButtonsApart("level-end panel");
    openLevel("DailyChallenge_", 4);
    expectLevelPlayable("daily 4");
    driver.advance(1.0);
    expectButtonsApart("daily end panel");
}

TEST_P(ScreenLayoutTest, NoColumnOfTheFrameIsLeftBare) {
    // Where the layout meets the room beside it every column must be drawn: one left at the
    // black clear colour shows as a line down a tablet's screen.
    driver.advance(4.0);
    for (const char* screen : {"main menu", "level"}) {
        if (std::string(screen) == "level") openLevel("Market_", 1);
        std::vector<std::uint8_t> px;
        int w = 0, h = 0;
        ASSERT_TRUE(driver.backend().renderFrame(px, w, h)) << screen;
        for (int x = 0; x < w; ++x) {
            bool bare = true;
            for (int y = 0; y < h && bare; y += 7) {
                const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
                bare = px[i] == 0 && px[i + 1] == 0 && px[i + 2] == 0;
            }
            EXPECT_FALSE(bare) << screen << ": column " << x << " of " << w;
        }
    }
}

// A 3:4 and a 16:10 tablet, a short phone and a 600 x 1024 tablet.
INSTANTIATE_TEST_SUITE_P(Windows, ScreenLayoutTest,
                         ::testing::Values(eng::Size{768, 1024}, eng::Size{1200, 1920},
                                           eng::Size{480, 800}, eng::Size{600, 1024}),
                         [](const ::testing::TestParamInfo<eng::Size>& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
