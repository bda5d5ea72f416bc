// Script mode of the real program: `velmora --headless --script FILE` plays the game on the
// headless backend and prints what the script asks for.
#include <gtest/gtest.h>

#include <algorithm>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "run_program.h"

namespace {

namespace fs = std::filesystem;

// A fixed clock keeps the daily install stamps predictable.
constexpr const char* kNow = "1800000000";

// gtest builds a new fixture for each test, so each starts with an empty data directory. Runs
// inside one test share that directory: a later run finds the game the earlier one saved, unless
// it passes --reset.
class ScriptMode : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so nothing runs with an empty
        // --assets path.
        pack_ = e2e::assetPack();
        ASSERT_FALSE(pack_.empty())
            << "no asset pack in " << VELMORA_ASSET_DIR << " (cmake --build build --target assets)";
    }

    // Writes the script over play.txt in the data directory itself and starts the program on it,
    // with `extra` after the fixed flags. Because the name is fixed, tests can look for
    // "play.txt:2:" in an error message.
    e2e::ProgramResult run(const std::string& script, std::vector<std::string> extra = {}) {
        const std::string file = dir_.write("play.txt", script);
        std::vector<std::string> args{"--assets", pack_,        "--data-dir", data(), "--now",
                                      kNow,       "--headless", "--script",   file};
        args.insert(args.end(), extra.begin(), extra.end());
        return e2e::runVelmora(args);
    }
    // A script of tests/e2e/data.
    e2e::ProgramResult runDataScript(const std::string& name) {
        // The text is copied through run(), so messages about a data script name play.txt as well,
        // not the file it came from.
        std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/tests/e2e/data/" + name);
        std::stringstream script;
        script << in.rdbuf();
        return run(script.str());
    }
    std::string data() const { return dir_.path(); }

    // Compares whole lines, so "temp\tint\t1" is not satisfied by "temp\tint\t10", as a plain
    // substring search would be.
    static bool hasLine(const std::string& text, const std::string& line) {
        std::istringstream in(text);
        for (std::string l; std::getline(in, l);)
            if (l == line) return true;
        return false;
    }

    std::string pack_;
    e2e::TempDir dir_;
};

TEST_F(ScriptMode, FirstLaunchPrintsTheStoreWithTheNewPlayersValues) {
    const e2e::ProgramResult r = run("wait 0.5\nstore\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    for (const char* line :
         {"temp\tint\t1", "IS_DailyReward_FirstOpen\tbool\tfalse", "no_of_hint\tint\t0",
          "Wrong_Spot_Time\tint\t5", "IS_BackGround_Sound\tbool\ttrue", "IS_VFX_Sound\tbool\ttrue",
          "Velmora_Theme_NAME\tstring\tSteampunkCity_"})
        EXPECT_TRUE(hasLine(r.out, line)) << "missing '" << line << "' in:\n" << r.out;
    EXPECT_TRUE(fs::exists(fs::path(data()) / "store.sqlite"));
}

// The data directory is dir_ itself, so the garbage lies exactly where the program looks for its
// saved game.
TEST_F(ScriptMode, ACorruptSavedGameIsMovedAsideAndTheGameStartsFresh) {
    const std::string garbage = "this is not an SQLite database, but it is somebody's file\n";
    dir_.write("store.sqlite", garbage);
    const e2e::ProgramResult r = run("wait 0.5\nstore\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "temp\tint\t1")) << r.out;
    EXPECT_FALSE(r.err.empty()) << "the reason should be on stderr";
    // The old bytes still exist under another name.
    bool kept = false;
    // The test does not depend on the new name: it reads each entry other than store.sqlite and
    // accepts one whose bytes equal the garbage exactly.
    for (const auto& entry : fs::directory_iterator(data())) {
        if (entry.path().filename() == "store.sqlite") continue;
        std::ifstream in(entry.path(), std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        kept = kept || bytes.str() == garbage;
    }
    EXPECT_TRUE(kept) << r.err;
}

// Calls runVelmora directly because run() would pass the very flags whose defaults are tested
// here. XDG_DATA_HOME points into the temporary directory, which keeps the run away from the real
// saved game of whoever runs the tests.
TEST_F(ScriptMode, WithoutFlagsTheBuildsPackAndTheXdgDataDirectoryAreUsed) {
    const std::string script = dir_.write("play.txt", "scene\n");
    const e2e::ProgramResult r = e2e::runVelmora({"--headless", "--script", script},
                                                 {"XDG_DATA_HOME=" + data() + "/xdg"}, data());
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "Loading_Screen\n");
    EXPECT_TRUE(fs::exists(fs::path(data()) / "xdg" / "velmora" / "store.sqlite"));
}

// Three runs on one directory. The first records the rating, the second must read it back without
// a `rate` of its own, and the third must have lost it through --reset while showing a first
// launch's values again.
TEST_F(ScriptMode, TheSavedGameCarriesOverAndResetStartsAfresh) {
    ASSERT_EQ(run("rate\nstore\n").exitStatus, 0);
    const e2e::ProgramResult again = run("store\n");
    EXPECT_TRUE(hasLine(again.out, "Rate_Once\tbool\ttrue")) << again.out;
    const e2e::ProgramResult reset = run("store\n", {"--reset"});
    ASSERT_EQ(reset.exitStatus, 0) << reset.err;
    EXPECT_FALSE(hasLine(reset.out, "Rate_Once\tbool\ttrue")) << reset.out;
    EXPECT_TRUE(hasLine(reset.out, "temp\tint\t1")) << reset.out;
}

TEST_F(ScriptMode, SceneFollowsTheLoadingScreenToTheMainMenu) {
    const e2e::ProgramResult r = run("scene\nwait 3\nscene\nhost\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    // The two `scene` answers come before the `host` list, so they are the first two lines of the
    // output.
    std::istringstream out(r.out);
    std::string first, second;
    std::getline(out, first);
    std::getline(out, second);
    EXPECT_EQ(first, "Loading_Screen");
    EXPECT_EQ(second, "Main_Screen");
    EXPECT_TRUE(hasLine(r.out, "hideBannerAd\t")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "SET_GAME_SCREEN_NAME\tVelmora_MainScreen")) << r.out;
    // The analytics call also went to the log in the data directory.
    std::ifstream log(fs::path(data()) / "analytics.log");
    std::stringstream text;
    text << log.rdbuf();
    EXPECT_NE(text.str().find("\tSET_GAME_SCREEN_NAME\tVelmora_MainScreen\n"), std::string::npos)
        << text.str();
}

// Each case moves the script's clock and compares the time that opens the first line of
// analytics.log. The clock starts at kNow, so an advance of -1e300 lands far before 1970.
TEST_F(ScriptMode, AnalyticsTimesOfAClockOutsideTheYears1970To9999AreTheNearestEnd) {
    struct Case {
        const char* clock;
        const char* written;
        bool warns;
    };
    // 253402300799 is the last second of 9999, the largest time still written as it is and without
    // a warning. In the final case 1e308 + 1e308 passes the largest double, about 1.8e308.
    const Case cases[] = {
        {"now 1800000000", "2027-01-15T08:00:00Z", false},
        {"now 253402300799", "9999-12-31T23:59:59Z", false},
        {"advance-clock 1e300", "9999-12-31T23:59:59Z", true},
        {"advance-clock -1e300", "1970-01-01T00:00:00Z", true},
        {"now 1e308\nadvance-clock 1e308", "9999-12-31T23:59:59Z", true},  // infinite
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        // The cases share one data directory. With the old log gone, the first line read below
        // belongs to this case's run.
        fs::remove(fs::path(data()) / "analytics.log");
        const e2e::ProgramResult r = run(std::string(c.clock) + "\nwait 3\n");
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        std::ifstream log(fs::path(data()) / "analytics.log");
        std::string line;
        std::getline(log, line);
        EXPECT_EQ(line.substr(0, line.find('\t')), c.written) << line;
        // Comparing with c.warns checks both directions: clocks out of range must warn and clocks
        // in range must not.
        EXPECT_EQ(r.err.find("analytics times are written as the nearest end") != std::string::npos,
                  c.warns)
            << r.err;
        // One line of stderr at most, so the warning may not be repeated for each event logged.
        EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    }
}

// `layout` prints what a finger can reach in the points `tap` takes: on a 3:4 tablet, which
// shows the phone layout scaled down, the daily reward's Claim button is claimed by a tap where
// a first run printed it.
TEST_F(ScriptMode, LayoutPrintsWhereATapReachesEachControl) {
    const e2e::ProgramResult r = run("wait 4\nlayout\n", {"--window", "768x1024"});
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::istringstream out(r.out);
    double claimX = -1, claimY = -1;
    int lines = 0;
    for (std::string line; std::getline(out, line); ++lines) {
        std::istringstream fields(line);
        std::string kind, name;
        double x = 0, y = 0, w = 0, h = 0;
        // Kind and name are read up to their tabs, so a name may contain spaces; the four numbers
        // after them give the box's corner and size.
        ASSERT_TRUE(std::getline(fields, kind, '\t') && std::getline(fields, name, '\t') &&
                    (fields >> x >> y >> w >> h))
            << line;
        EXPECT_TRUE(kind == "control" || kind == "counter" || kind == "tray" || kind == "object")
            << line;
        // The whole box must lie in the 768x1024 window, far edges included, or a tap at the
        // printed place could miss the window.
        EXPECT_TRUE(x >= 0 && y >= 0 && x + w <= 768 && y + h <= 1024) << line;
        if (name == "DailyReward_Claim_Button.webp") {
            claimX = x + w / 2;
            claimY = y + h / 2;
        }
    }
    EXPECT_GT(lines, 0);
    // claimX starts at -1, so this stops the test when the button was not listed, before a tap is
    // built from a meaningless point.
    ASSERT_GT(claimX, 0) << r.out;

    // The first run has already saved a game in dir_. The tap needs a first launch again, with the
    // same window, clock and 4 second wait, so that the button is where `layout` printed it.
    e2e::TempDir fresh;
    const std::string file =
        fresh.write("claim.txt", "wait 4\ntap " + std::to_string(claimX) + " " +
                                     std::to_string(claimY) + "\nwait 1\nstore\n");
    const e2e::ProgramResult claimed =
        e2e::runVelmora({"--assets", pack_, "--data-dir", fresh.path(), "--now", kNow, "--window",
                         "768x1024", "--headless", "--script", file});
    ASSERT_EQ(claimed.exitStatus, 0) << claimed.err;
    // A first launch stores no_of_hint as 0, so 5 shows that the tap claimed the reward.
    EXPECT_TRUE(hasLine(claimed.out, "no_of_hint\tint\t5")) << claimed.out;
}

// Both waits last 3 seconds. The one in the background must leave the loading screen up, and the
// same wait in the foreground must reach the main menu.
TEST_F(ScriptMode, NothingMovesWhileTheGameIsInTheBackground) {
    const e2e::ProgramResult r = run("background\nwait 3\nscene\nforeground\nwait 3\nscene\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out, "Loading_Screen\nMain_Screen\n");
}

TEST_F(ScriptMode, HostListsOnlyTheCallsSinceTheLastHost) {
    const e2e::ProgramResult once = run("wait 3\nhost\n");
    ASSERT_EQ(once.exitStatus, 0) << once.err;
    EXPECT_FALSE(once.out.empty());
    // Same game from scratch: a second `host` straight after the first has nothing to add.
    const e2e::ProgramResult twice = run("wait 3\nhost\nhost\n", {"--reset"});
    // --reset makes the second run repeat the first, so any call listed by its extra `host` would
    // make the outputs differ.
    EXPECT_EQ(twice.out, once.out);
}

TEST_F(ScriptMode, ViewScaleIsWhatTheHostAnswersTheThemeScreen) {
    // The theme screen asks "getScaleLevel" every frame until the answer differs from 1.0.
    struct Case {
        const char* scale;
        bool askedOnce;
    };
    // The taps are at fixed points, so both cases use --reset to begin from the same state. A
    // scale of 1.0 keeps the question coming, while 0.9 settles it with the first answer.
    for (const Case& c : {Case{"1.0", false}, Case{"0.9", true}}) {
        const e2e::ProgramResult r =
            run("wait 4\ntap 384 504\nwait 1.2\ntap 394 401\nwait 2.5\nscene\nhost\n",
                {"--reset", "--view-scale", c.scale});
        ASSERT_EQ(r.exitStatus, 0) << r.err;
        EXPECT_TRUE(hasLine(r.out, "Theme_Screen")) << r.out;
        std::istringstream out(r.out);
        int asked = 0;
        // The comparison adds 1 for each matching line. The bound of 30 used below is a loose
        // floor: it proves repeated asking without fixing the number of frames.
        for (std::string l; std::getline(out, l);) asked += l == "getScaleLevel\t";
        if (c.askedOnce)
            EXPECT_EQ(asked, 1) << c.scale;
        else
            EXPECT_GT(asked, 30) << c.scale;
    }
}

TEST_F(ScriptMode, ScreenshotWritesAPng) {
    // The space in the name checks that `screenshot` takes the rest of its line as the path.
    const std::string png = (fs::path(data()) / "shot one.png").string();
    const e2e::ProgramResult r = run("wait 0.2\nscreenshot " + png + "\n");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    std::ifstream in(png, std::ios::binary);
    char sig[8] = {};
    in.read(sig, 8);
    // A PNG file starts with the byte 0x89 followed by the letters PNG, hence the skip of one
    // byte.
    EXPECT_EQ(std::string(sig + 1, 3), "PNG");
}

TEST_F(ScriptMode, ScreenshotThatCannotBeSavedFailsNamingTheLine) {
    struct Case {
        std::string file;
        const char* reason;
    };
    // /dev/full takes the open and fails the writes, as a full disk does.
    for (const Case& c : {Case{"/nonexistent-dir/x.png", "No such file"},
                          Case{"/dev/full", "No space left"}, Case{data(), "Is a directory"}}) {
        const e2e::ProgramResult r = run("wait 0.1\nscreenshot " + c.file + "\nstore\n");
        EXPECT_EQ(r.exitStatus, 1) << c.file << ": " << r.err;
        EXPECT_NE(r.err.find("play.txt:2:"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("cannot save " + c.file), std::string::npos) << r.err;
        EXPECT_NE(r.err.find(c.reason), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << "commands after the failure ran:\n" << r.out;
    }
}

TEST_F(ScriptMode, CompletingLevelThreeAsksForTheRatingAndRateRecordsIt) {
    const e2e::ProgramResult r = runDataScript("complete_level_3.txt");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "SET_GAME_SCREEN_NAME\tMarket__Spot_Diff_LevelNo=3")) << r.out;
    // The host was asked once, after the tenth find; `rate` answered through AppRated.
    const std::size_t second = r.out.find("Market__Spot_Diff_LevelNo=3");
    EXPECT_NE(r.out.find("showRatingBarDialog\t\n", second), std::string::npos) << r.out;
    EXPECT_TRUE(hasLine(r.out, "Market_level_open[4]\tint\t2")) << r.out;
    EXPECT_TRUE(hasLine(r.out, "Rate_Once\tbool\ttrue")) << r.out;
}

// The report of a skip video comes after the player has gone back to the themes, where the theme
// key names Market again: Antique Shop's level 2 is paid, and the theme screen stays.
TEST_F(ScriptMode, ALateSkipVideoPaysTheLevelThatAskedAndTheThemesStay) {
    const e2e::ProgramResult r = runDataScript("late_skip_reward.txt");
    ASSERT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_TRUE(hasLine(r.out, "callRewardedVideo\t")) << r.out;
    // The screens the script asked for: in the level, on the themes, still there after the pay.
    std::vector<std::string> scenes;
    std::istringstream lines(r.out);
    // A `scene` answer is a bare name, while store and host lines contain a tab even when the call
    // has no argument, as in "callRewardedVideo\t". Lines without a tab are therefore the scenes,
    // in script order.
    for (std::string l; std::getline(lines, l);)
        if (!l.empty() && l.find('\t') == std::string::npos) scenes.push_back(l);
    EXPECT_EQ(scenes, (std::vector<std::string>{"Spot_Diff", "Theme_Screen", "Theme_Screen"}));
    EXPECT_TRUE(hasLine(r.out, "AntiqueShop_level_open[2]\tint\t2")) << r.out;
    // The store must hold no Market entry for level 2, which would mean the reward went by the
    // theme key at the time of the report. Nor may any level 2 screen have opened.
    EXPECT_EQ(r.out.find("Market_level_open[2]"), std::string::npos) << r.out;
    EXPECT_EQ(r.out.find("Spot_Diff_LevelNo=2"), std::string::npos) << r.out;
}

struct BadLine {
    const char* script;
    int line;
    const char* mentions;
};

// ScriptMode already derives from ::testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class BadScriptLine : public ScriptMode, public ::testing::WithParamInterface<BadLine> {};

TEST_P(BadScriptLine, ExitsWith2NamingTheLineAndRunsNothing) {
    const e2e::ProgramResult r = run(GetParam().script);
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    const std::string where = "play.txt:" + std::to_string(GetParam().line) + ":";
    EXPECT_NE(r.err.find(where), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    // The script is checked whole first: the `store` before the bad line printed nothing.
    EXPECT_TRUE(r.out.empty()) << r.out;
}

// Each script opens with a valid `store`, whose missing output proves that nothing ran. Among the
// numbers, 1e39 and 1e308 exceed a float's largest value, about 3.4e38, while 1e38 and -2e6 fit in
// a float and must be refused for their distance. nan and inf are spellings that strtod accepts,
// so they need cases of their own.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadScriptLine,
    ::testing::Values(BadLine{"store\nfly 1 2\n", 2, "unknown command 'fly'"},
                      BadLine{"store\n# a comment\n\ntap 10\n", 4, "tap X Y"},
                      BadLine{"store\ntap 10 up\n", 2, "'up' is not a number"},
                      BadLine{"store\nwait -1\n", 2, "wait"},
                      BadLine{"store\nwait 1 2\n", 2, "wait SECONDS"},
                      BadLine{"store\npinch 1 2 3 4\n", 2, "pinch CX CY D1 D2 SECONDS"},
                      BadLine{"store\nscreenshot\n", 2, "screenshot FILE"},
                      BadLine{"store\nstore please\n", 2, "'please'"},
                      BadLine{"store\nlayout all\n", 2, "'all'"},
                      BadLine{"store\nTAP 1 2\n", 2, "'TAP'"},
                      // Numbers the game would hold as floats: beyond
                      // float range, or so far out they lose the picture.
                      BadLine{"store\npinch 384 683 100 1e38 1\n", 2, "pinch centre and distances"},
                      BadLine{"store\ntap 1e308 600\n", 2, "tap coordinates"},
                      BadLine{"store\ntap 384 -2e6\n", 2, "tap coordinates"},
                      BadLine{"store\ndrag 0 0 1e39 0 1\n", 2, "drag coordinates"},
                      BadLine{"store\ntap nan 1\n", 2, "'nan' is not a number"},
                      BadLine{"store\npinch 1 2 inf 4 1\n", 2, "'inf' is not a number"}));

// Covers a script that does not exist and a path that is a directory. It calls runVelmora directly
// because run() would write a readable play.txt and pass that instead.
TEST_F(ScriptMode, UnreadableScriptIsAClearError) {
    fs::create_directory(data() + "/scripts");
    for (const std::string& script : {data() + "/none.txt", data() + "/scripts"}) {
        const e2e::ProgramResult r = e2e::runVelmora(
            {"--assets", pack_, "--data-dir", data(), "--headless", "--script", script});
        EXPECT_EQ(r.exitStatus, 2) << r.err;
        EXPECT_NE(r.err.find("cannot read the script " + script), std::string::npos) << r.err;
        EXPECT_TRUE(r.out.empty()) << r.out;
    }
}

}  // namespace
