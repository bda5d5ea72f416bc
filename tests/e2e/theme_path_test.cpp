// The regular path through the real program: first-visit reward, Play, a theme and its level,
// the ten finds, the level-end panel and back to the theme selection screen.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

// The lines of the output that name a screen (no tab in them), in order.
std::vector<std::string> scenes(const std::string& out) {
    std::vector<std::string> names;
    std::istringstream in(out);
    for (std::string l; std::getline(in, l);)
        if (!l.empty() && l.find('\t') == std::string::npos) names.push_back(l);
    return names;
}

// How often a store line appears.
int count(const std::string& out, const std::string& line) {
    int n = 0;
    for (std::size_t at = out.find(line + "\n"); at != std::string::npos;
         at = out.find(line + "\n", at + 1))
        if (at == 0 || out[at - 1] == '\n') ++n;
    return n;
}

TEST(ThemePath, LaunchToALevelAndBackToTheThemes) {
    const std::string pack = e2e::assetPack();
    ASSERT_FALSE(pack.empty()) << "no asset pack in " << VELMORA_ASSET_DIR
                               << " (cmake --build build --target assets)";
    e2e::TempDir dir;
    const e2e::ProgramResult r = e2e::runVelmora(
        {"--assets", pack, "--data-dir", dir.path(), "--now", "1800000000", "--headless",
         "--script", std::string(VELMORA_SOURCE_DIR) + "/tests/e2e/data/theme_path.txt"},
        {}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(scenes(r.out), (std::vector<std::string>{"Main_Screen", "Theme_Screen", "Spot_Diff",
                                                       "Theme_Screen"}));
    // The reward was claimed; the tab chose the theme; the level's end unlocked the next one;
    // the new theme screen is back on theme 1.
    EXPECT_EQ(count(r.out, "no_of_hint\tint\t5"), 3);
    EXPECT_EQ(count(r.out, "Velmora_Theme_NAME\tstring\tAntiqueShop_"), 2);
    EXPECT_EQ(count(r.out, "AntiqueShop_level_open[2]\tint\t2"), 2);
    EXPECT_EQ(count(r.out, "Velmora_Theme_NAME\tstring\tMarket_"), 1);
    for (const char* shot : {"theme_path_entry.png", "theme_path_level_end.png",
                             "theme_path_exit.png", "theme_path_themes.png"})
        EXPECT_TRUE(std::filesystem::exists(dir.path() + "/" + shot)) << shot;
}

}  // namespace
