// The desktop host's dialogs in the real program's window (SDL's dummy video driver), driven by
// a script fed into the window's input queue: the exit dialog the back key opens on the main
// menu, and the pretend rewarded video of the skip-level button.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/render/image.h"
#include "run_program.h"

namespace {

// The dialogs stand in the middle of a 540 x 960 window (768 x 1366 design points): two buttons
// 200 wide with 40 between them, 70 above the bottom of a 360-high panel.
constexpr const char* kLeftButton = "264 573";
constexpr const char* kRightButton = "504 573";

// From the first launch to the main menu with the daily reward claimed.
constexpr const char* kToMainMenu =
    "wait 4\n"
    "tap 384 504\n"
    "wait 1.5\n";

class WindowHost : public ::testing::Test {
protected:
    void SetUp() override {
        pack_ = e2e::assetPack();
        ASSERT_FALSE(pack_.empty())
            << "no asset pack in " << VELMORA_ASSET_DIR << " (cmake --build build --target assets)";
    }
    e2e::ProgramResult run(const std::string& script, std::vector<std::string> extra = {}) {
        const std::string file = dir_.write("window.txt", script);
        std::vector<std::string> args{"--assets",        pack_,        "--data-dir", dir_.path(),
                                      "--now",           "1800000000", "--window",   "540x960",
                                      "--window-script", file};
        args.insert(args.end(), extra.begin(), extra.end());
        return e2e::runVelmora(args, {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"},
                               dir_.path());
    }
    std::string pack_;
    e2e::TempDir dir_;
};

TEST_F(WindowHost, BackOnTheMainMenuAsksToQuitCancelStaysQuitEnds) {
    const e2e::ProgramResult r = run(std::string(kToMainMenu) +
                                     "back\nwait 0.5\nhost\nscreenshot dialog.png\n"
                                     "tap " +
                                     kRightButton +
                                     "\nwait 0.5\nscene\n"  // Cancel
                                     "back\nwait 0.5\n"
                                     "tap " +
                                     kLeftButton +
                                     "\nwait 0.5\n"  // Quit
                                     "scene\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("extiDialog\t\n"), std::string::npos) << r.out;
    // After Cancel the game went on; after Quit nothing more of the script ran.
    std::istringstream out(r.out);
    int scenes = 0;
    for (std::string l; std::getline(out, l);) scenes += l == "Main_Screen";
    EXPECT_EQ(scenes, 1) << r.out;

    // The window's own frame, read back: the dialog's panel covers the middle of it.
    int w = 0, h = 0;
    std::vector<std::uint8_t> rgba;
    std::string error;
    ASSERT_TRUE(eng::decodeImageFile(dir_.path() + "/dialog.png", w, h, rgba, &error)) << error;
    ASSERT_EQ(w, 540);
    ASSERT_EQ(h, 960);
    const std::size_t centre = (static_cast<std::size_t>(h / 2) * w + w / 2) * 4;
    EXPECT_NEAR(rgba[centre + 0], 250, 3);
    EXPECT_NEAR(rgba[centre + 1], 244, 3);
    EXPECT_NEAR(rgba[centre + 2], 230, 3);
}

TEST_F(WindowHost, TheLastFrameCaptureIsSavedOrTheRunFails) {
    const std::string png = dir_.path() + "/last.png";
    const e2e::ProgramResult saved = run("wait 0.2\n", {"--capture", png});
    EXPECT_EQ(saved.exitStatus, 0) << saved.err;
    EXPECT_TRUE(std::filesystem::file_size(png) > 0);
    // A full disk (/dev/full takes the open and fails the writes) is a failure with its reason.
    const e2e::ProgramResult full = run("wait 0.2\n", {"--capture", "/dev/full"});
    EXPECT_EQ(full.exitStatus, 1) << full.err;
    EXPECT_NE(full.err.find("cannot save /dev/full: No space left"), std::string::npos) << full.err;
}

TEST_F(WindowHost, SkipVideoThreadsCountDownThenTheHostThreadOpensTheNextLevel) {
    const e2e::ProgramResult r = run(std::string(kToMainMenu) +
                                     "tap 394 401\nwait 2.5\n"  // Play
                                     "tap 210 886\nwait 9\n"    // level 1
                                     "scene\nhost\n"
                                     "tap 155 1280\nwait 1\n"  // skip-level: the video starts
                                     "store\n"
                                     "wait 4\n"  // 3 s of video, 1 s to the next level
                                     "store\nhost\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    const std::size_t during = r.out.find("Market_level_open[1]");
    ASSERT_NE(during, std::string::npos) << r.out;
    const std::size_t after = r.out.find("Market_level_open[1]", during + 1);
    ASSERT_NE(after, std::string::npos) << r.out;
    // While the countdown runs nothing is paid; when it ends level 2 is open and being played.
    EXPECT_EQ(r.out.substr(during, after - during).find("Market_level_open[2]"), std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Market_level_open[2]\tint\t2", after), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("callRewardedVideo\t\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("SET_GAME_SCREEN_NAME\tMarket__Spot_Diff_LevelNo=2", after),
              std::string::npos)
        << r.out;
}

TEST_F(WindowHost, RatingDialogThreadsRateStoresTheRatingFromTheHostThread) {
    // The headless script of the same flow, with the window's own video countdown instead of
    // `video` and the dialog's Rate button instead of `rate`.
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/e2e/data/complete_level_3.txt");
    std::stringstream text;
    text << in.rdbuf();
    std::string script = text.str();
    const std::string headlessSkip = "wait 0.2\nvideo\nwait 1.5\n";
    for (std::size_t at; (at = script.find(headlessSkip)) != std::string::npos;)
        script.replace(at, headlessSkip.size(), "wait 4.6\n");
    script.replace(script.find("rate\n"), 5, std::string("tap ") + kLeftButton + "\nwait 0.5\n");
    const e2e::ProgramResult r = run(script);
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_NE(r.out.find("showRatingBarDialog\t\n"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("Rate_Once\tbool\ttrue"), std::string::npos) << r.out;
}

}  // namespace
