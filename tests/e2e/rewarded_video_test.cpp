// The rewarded video end to end on the desktop host, through the real program: lives run out,
// the out-of-lives popup asks the host for a video, the host reports it watched from a thread
// of its own, and the play scene's lives counter shows the reward on the very next frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/image.h"
#include "run_program.h"

namespace {

namespace fs = std::filesystem;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    // Whether the two pictures differ anywhere in the box (pixels, row 0 at the top).
    bool differsIn(const Picture& o, int x0, int y0, int w, int h) const {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                for (int c = 0; c < 4; ++c) {
                    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4 + c;
                    if (rgba[i] != o.rgba[i]) return true;
                }
        return false;
    }
};

Picture load(const std::string& path) {
    Picture p;
    std::string error;
    EXPECT_TRUE(eng::decodeImageFile(path, p.width, p.height, p.rgba, &error))
        << path << ": " << error;
    return p;
}

std::string storeLine(const std::string& out, const std::string& key, int occurrence) {
    std::istringstream in(out);
    int seen = 0;
    for (std::string l; std::getline(in, l);)
        if (l.rfind(key + "\t", 0) == 0 && ++seen == occurrence) return l;
    return {};
}

TEST(RewardedVideoThreads, LivesVideoPaysThreeLivesAndTheCounterShowsThemOnTheNextFrame) {
    const std::string pack = e2e::assetPack();
    ASSERT_FALSE(pack.empty()) << "no asset pack in " << VELMORA_ASSET_DIR
                               << " (cmake --build build --target assets)";
    e2e::TempDir dir;
    const e2e::ProgramResult r = e2e::runVelmora(
        {"--assets", pack, "--data-dir", dir.path(), "--now", "1800000000", "--headless",
         "--script",
         std::string(VELMORA_SOURCE_DIR) + "/tests/e2e/data/rewarded_video_for_lives.txt"},
        {}, dir.path());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, r.out.find('\n')), "Spot_Diff");
    EXPECT_EQ(storeLine(r.out, "Wrong_Spot_Time", 1), "Wrong_Spot_Time\tint\t0");
    EXPECT_EQ(storeLine(r.out, "Wrong_Spot_Time", 2), "Wrong_Spot_Time\tint\t3");
    // The hints were not touched by a lives video.
    EXPECT_EQ(storeLine(r.out, "no_of_hint", 1), storeLine(r.out, "no_of_hint", 2));
    const std::size_t video = r.out.find("callRewardedVideo\t\n");
    EXPECT_NE(video, std::string::npos) << r.out;

    const Picture before = load(dir.path() + "/before.png");
    const Picture after = load(dir.path() + "/after.png");
    ASSERT_EQ(before.width, 768);
    ASSERT_EQ(before.height, 1366);
    ASSERT_EQ(after.rgba.size(), before.rgba.size());
    // The lives count sits at (W/2 + 299, H/2 - 623), the hint count at (W/2, H/2 - 643).
    EXPECT_TRUE(before.differsIn(after, 683 - 40, 1366 - 60 - 30, 80, 60))
        << "lives counter unchanged";
    EXPECT_FALSE(before.differsIn(after, 384 - 40, 1366 - 40 - 30, 80, 60))
        << "hint counter changed";
}

}  // namespace
