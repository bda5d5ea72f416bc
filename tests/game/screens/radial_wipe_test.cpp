// The Play button's clockwise radial wipe from the main menu to the theme screen, read back from
// the software-drawn frame at several points of the sweep: the menu outside the swept sector, the
// theme screen inside. SDL's software rasteriser once wrapped its texture arithmetic on the big
// sectors of such a frame: the program died, or showed a black wedge and a garbled band.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/core/director.h"
#include "engine/scene/sprite.h"
#include "game/screens/main_screen.h"
#include "game/screens/theme_screen.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

struct Frame {
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    const std::uint8_t* px(int x, int y) const {
        return &rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                      static_cast<std::size_t>(x)) *
                     4];
    }
    // Whether (x, y) shows what `o` shows there or one pixel away: the sector is drawn from an
    // off-screen copy by SDL's triangle blitter, which may sample a texel to the side.
    bool near(const Frame& o, int x, int y) const {
        const std::uint8_t* a = px(x, y);
        for (int oy = std::max(y - 1, 0); oy <= std::min(y + 1, h - 1); ++oy)
            for (int ox = std::max(x - 1, 0); ox <= std::min(x + 1, w - 1); ++ox) {
                const std::uint8_t* b = o.px(ox, oy);
                if (std::abs(a[0] - b[0]) <= 12 && std::abs(a[1] - b[1]) <= 12 &&
                    std::abs(a[2] - b[2]) <= 12)
                    return true;
            }
        return false;
    }
};

// One point of the sweep: the frame, and how far the hand had gone when it was drawn.
struct Shot {
    double clock;
    float progress;
    Frame frame;
};

// How well each side of the hand matches the scene it should show, as fractions of the pixels
// checked (every third pixel, away from the hand's two edges and the centre).
struct Match {
    double inside = 0, outside = 0;
    int insideCount = 0, outsideCount = 0;
};

Match compare(const Shot& s, const Frame& oldScene, const Frame& newScene) {
    const double cx = s.frame.w / 2.0, cy = s.frame.h / 2.0;
    const double sweep = s.progress * 2.0 * M_PI;
    int inHit = 0, outHit = 0;
    Match m;
    for (int y = 1; y < s.frame.h; y += 3) {
        for (int x = 1; x < s.frame.w; x += 3) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;  // y down
            const double r = std::hypot(dx, dy);
            if (r < 8) continue;
            double a = std::atan2(dx, -dy);  // clockwise from 12 o'clock
            if (a < 0) a += 2.0 * M_PI;
            // Three pixels' worth of angle on either side of each edge of the sector.
            const double margin = 3.0 / r;
            if (a < margin || a > 2.0 * M_PI - margin || std::fabs(a - sweep) < margin) continue;
            if (a < sweep) {
                ++m.insideCount;
                inHit += s.frame.near(newScene, x, y);
            } else {
                ++m.outsideCount;
                outHit += s.frame.near(oldScene, x, y);
            }
        }
    }
    m.inside = m.insideCount ? static_cast<double>(inHit) / m.insideCount : 1.0;
    m.outside = m.outsideCount ? static_cast<double>(outHit) / m.outsideCount : 1.0;
    return m;
}

class RadialWipeTest : public ScreensTest, public ::testing::WithParamInterface<eng::Size> {
protected:
    RadialWipeTest() : ScreensTest(options()) {}
    static eng::TestDriverOptions options() {
        eng::TestDriverOptions o;
        o.window = GetParam();
        return o;
    }
    Frame grab() {
        Frame f;
        EXPECT_TRUE(driver.backend().renderFrame(f.rgba, f.w, f.h));
        return f;
    }
};

constexpr double kTapAt = 3.0;  // on the menu's clock: it takes taps from 2.5 s
constexpr float kPoints[] = {0.3f, 0.5f, 0.75f, 0.95f};

TEST_P(RadialWipeTest, OldSceneOutsideTheSweptSectorNewSceneInside) {
    // The wipe, on a second launch as a player would see it.
    ASSERT_NE(launchToMainMenu<Main_Screen>(), nullptr);
    at(kTapAt);
    tapNode(screen<Main_Screen>()->playButton());
    ASSERT_TRUE(eng::Director::get().isInTransition());
    std::vector<Shot> shots;
    for (float p : kPoints) {
        ASSERT_TRUE(waitUntil([&] { return eng::Director::get().transitionProgress() >= p; }, 1.0));
        shots.push_back({clock(), eng::Director::get().transitionProgress(), grab()});
    }
    ASSERT_TRUE(waitUntil([&] { return !eng::Director::get().isInTransition(); }, 1.0));
    ASSERT_NE(screen<Theme_Screen>(), nullptr);
    driver.advance(0.5);
    const Frame themes = grab();

    // The menu alone at the same moments of its own timeline: the same launch without the tap.
    ASSERT_TRUE(relaunchGame());
    ASSERT_TRUE(waitUntil([&] { return screen<Main_Screen>() != nullptr; }, 3.0));
    startClock();
    for (const Shot& s : shots) {
        at(s.clock);
        const Frame menu = grab();
        const Match m = compare(s, menu, themes);
        SCOPED_TRACE(testing::Message() << "progress " << s.progress);
        EXPECT_GT(m.insideCount, 1000);
        EXPECT_GT(m.outsideCount, 1000);
        EXPECT_GE(m.inside, 0.99) << "theme screen inside the sector";
        EXPECT_GE(m.outside, 0.99) << "main menu outside it";
    }
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, RadialWipeTest,
                         ::testing::Values(eng::Size{768, 1366}, eng::Size{1080, 1920}),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param.width)) + "x" +
                                    std::to_string(static_cast<int>(info.param.height));
                         });

}  // namespace
