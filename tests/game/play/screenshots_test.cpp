// Headless pictures of the play scene for a person to look at (at rest, zoomed and panned, the
// pause panel, the level-end panel, each popup), and a check that objects are drawn where the
// layout puts them on the picture.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/backend/headless/headless_backend.h"
#include "engine/render/image.h"
#include "game/popups/get_hints_popup.h"
#include "game/popups/out_of_lives_popup.h"
#include "tests/game/play/play_fixture.h"

namespace {

struct Rgba {
    int r, g, b, a;
};

class PlayPicturesTest : public PlayTest {
protected:
    void shoot(const std::string& name) {
        EXPECT_TRUE(driver.screenshot(std::string(VELMORA_SCREENSHOT_DIR) + "/velmora_play_" +
                                      name + ".png"));
    }

    bool grabFrame() { return driver.backend().renderFrame(frame_, frameW_, frameH_); }
    // The frame's pixel under window point p (y up).
    Rgba frameAt(eng::Vec2 p) const {
        const int x = static_cast<int>(std::floor(p.x));
        const int row = frameH_ - 1 - static_cast<int>(std::floor(p.y));
        if (x < 0 || x >= frameW_ || row < 0 || row >= frameH_) return {-1, -1, -1, -1};
        const std::size_t i = (static_cast<std::size_t>(row) * frameW_ + x) * 4;
        return {frame_[i], frame_[i + 1], frame_[i + 2], frame_[i + 3]};
    }

    // Share of the object picture's flat, opaque sample points whose colour the frame shows at
    // the place the object is drawn, shifted by `shift` window points.
    double matchShare(int k, eng::Vec2 shift, int* samples) {
        const std::string file = play()->object(k)->file();
        int w = 0, h = 0;
        std::vector<std::uint8_t> px;
        EXPECT_TRUE(
            eng::decodeImageFile(std::string(VELMORA_ASSET_DIR) + "/" + file, w, h, px, nullptr));
        auto at = [&](int x, int y) {
            const std::size_t i = (static_cast<std::size_t>(y) * w + x) * 4;
            return Rgba{px[i], px[i + 1], px[i + 2], px[i + 3]};
        };
        const eng::Vec2 centre = play()->object(k)->position();
        int flat = 0, matched = 0;
        for (int y = 3; y < h - 3; y += 2)
            for (int x = 3; x < w - 3; x += 2) {
                const Rgba c = at(x, y);
                bool uniform = c.a == 255;
                for (int dy = -2; dy <= 2 && uniform; ++dy)
                    for (int dx = -2; dx <= 2 && uniform; ++dx) {
                        const Rgba n = at(x + dx, y + dy);
                        uniform =
                            n.a == 255 &&
                            std::abs(n.r - c.r) + std::abs(n.g - c.g) + std::abs(n.b - c.b) < 20;
                    }
                if (!uniform) continue;
                const eng::Vec2 local{x + 0.5f - w / 2.0f, h / 2.0f - y - 0.5f};
                const eng::Vec2 window =
                    play()->zoom()->convertToWorldSpace(centre + local) + shift;
                const Rgba f = frameAt(window);
                // Parts drawn beyond the window's edge (zoomed in) are not on the frame.
                if (f.a < 0) continue;
                ++flat;
                if (std::abs(f.r - c.r) + std::abs(f.g - c.g) + std::abs(f.b - c.b) < 30) ++matched;
            }
        *samples = flat;
        return flat ? static_cast<double>(matched) / flat : 0.0;
    }

    std::vector<std::uint8_t> frame_;
    int frameW_ = 0, frameH_ = 0;
};

TEST_F(PlayPicturesTest, ObjectsAreDrawnAtTheirTableOffsetsFromThePictureCentre) {
    for (float zoom : {1.0f, 2.0f}) {
        SCOPED_TRACE(zoom);
        Spot_Diff* scene = openLevel(1);
        scene->zoom()->setScale(zoom);
        driver.frames(1);
        ASSERT_TRUE(grabFrame());
        // Objects near the middle: none is covered by the trays or buttons at either zoom.
        for (int k : {4, 5, 10}) {
            SCOPED_TRACE(k);
            const eng::Vec2 offset = scene->object(k)->position();
            const eng::Vec2 drawn = drawnAt(k);
            EXPECT_NEAR(drawn.x, W() / 2 + offset.x * zoom, 0.01);
            EXPECT_NEAR(drawn.y, H() / 2 + offset.y * zoom, 0.01);
            int samples = 0;
            EXPECT_GT(matchShare(k, {0, 0}, &samples), 0.9);
            EXPECT_GT(samples, 15);
            // The same samples one object-width aside show something else.
            EXPECT_LT(matchShare(k, {scene->object(k)->contentSize().width * zoom, 0}, &samples),
                      0.5);
        }
    }
}

TEST_F(PlayPicturesTest, PlaySceneStates) {
    Spot_Diff* scene = openLevel(1, "Market_", 0, 0);
    driver.frames(30);
    shoot("at_rest");

    scene->zoom()->setScale(2.0f);
    scene->zoom()->setPosition(scene->zoom()->position() + eng::Vec2(150, -120));
    driver.frames(1);
    shoot("zoom2_panned");
    scene->zoom()->setScale(1.0f);
    scene->zoom()->setPosition({W() / 2, H() / 2});

    tapAt(emptySpot());
    driver.frames(10);
    shoot("out_of_lives");
    tapNode(childrenOf<OutOfLivesPopup>().back()->videoButton());

    tapNode(scene->hintMenu()->item());
    driver.frames(10);
    shoot("get_hints");
    tapNode(childrenOf<GetHintsPopup>().back()->closeButton());

    tapNode(scene->pauseMenu()->item());
    driver.frames(30);
    shoot("pause_panel");
    tapNode(scene->playMenu()->item());
    driver.frames(30);

    for (int k = 1; k <= 9; ++k) findObject(k);
    tapAt(drawnAt(10));
    driver.frames(20);
    shoot("celebration");
    driver.frames(140);
    shoot("level_end");
    EXPECT_FLOAT_EQ(scene->pausePanel()->scaleX(), 1.0f);
}

}  // namespace
