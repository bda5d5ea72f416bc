// Headless pictures of each menu screen at a telling moment, for a person to look at, with a few
// pixels checked so that a screen that draws nothing fails here.
#include <cstdio>
#include <vector>

#include "engine/render/image.h"
#include "game/screens/main_screen.h"
#include "game/screens/theme_screen.h"
#include "tests/game/screens/screens_fixture.h"

namespace {

class ScreenshotTest : public ScreensTest {
protected:
    // Saves the frame and returns how many distinct colours a coarse grid of it shows.
    int shootAndCountColours(const std::string& name) {
        const std::string path = std::string(VELMORA_SCREENSHOT_DIR) + "/velmora_" + name + ".png";
        EXPECT_TRUE(driver.screenshot(path));
        int width = 0, height = 0;
        std::vector<std::uint8_t> rgba;
        if (!eng::decodeImageFile(path, width, height, rgba, nullptr)) return 0;
        std::vector<std::uint32_t> seen;
        for (int y = 0; y < height; y += height / 16)
            for (int x = 0; x < width; x += width / 16) {
                const std::size_t i =
                    (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                    4;
                const std::uint32_t c =
                    static_cast<std::uint32_t>(rgba[i] << 16 | rgba[i + 1] << 8 | rgba[i + 2]);
                bool known = false;
                for (std::uint32_t s : seen) known = known || s == c;
                if (!known) seen.push_back(c);
            }
        return static_cast<int>(seen.size());
    }
};

TEST_F(ScreenshotTest, EveryMenuScreenDrawsSomething) {
    ASSERT_TRUE(launchGame());
    driver.frames(40);
    EXPECT_GT(shootAndCountColours("loading"), 3);
    // Seen before: no daily reward popup over the menu (the first-visit picture is elsewhere).
    driver.store().setBool("IS_DailyReward_FirstOpen", true);
    driver.store().flush();

    ASSERT_TRUE(waitUntil([&] { return screen<Main_Screen>() != nullptr; }, 1.0));
    startClock();
    // Settings column still folded under its button, at the end of the fade in.
    at(0.98);
    EXPECT_GT(shootAndCountColours("main_menu_folded"), 3);
    at(2.6);
    EXPECT_GT(shootAndCountColours("main_menu"), 3);

    tapNode(nodeWithPicture("Multi_Button.webp"));
    startClock();
    at(2.2);
    EXPECT_GT(shootAndCountColours("language_popup"), 3);

    show(Theme_Screen::createScene());
    driver.frames(5);
    EXPECT_GT(shootAndCountColours("theme_screen"), 3);
}

}  // namespace
