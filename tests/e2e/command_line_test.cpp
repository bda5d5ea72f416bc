// The command line of the real program: refusals come as one line with exit status 2, before
// any window or store is touched.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "run_program.h"

namespace {

using e2e::runVelmora;

// Runs the built program through runVelmora and judges it by its exit status and by what it prints
// to its two streams. The BadCase rows feed one parameterised body, which expects status 2 and a
// message containing the row's fragment. The plain tests cover requests that print and succeed,
// and a well-formed command line whose asset pack is absent, which ends with status 1 instead.
struct BadCase {
    std::vector<std::string> args;
    const char* mentions;  // the message names what was wrong
};

class BadCommandLine : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadCommandLine, ExitsWithStatus2AndOneLine) {
    e2e::TempDir data;
    std::vector<std::string> args = GetParam().args;
    // Added last, so a row ending in a flag without its value is followed by another flag:
    // {"--assets"} becomes --assets --data-dir <path>, and the program must still say the value is
    // missing, not take "--data-dir" as the folder.
    args.insert(args.end(), {"--data-dir", data.path()});
    const e2e::ProgramResult r = runVelmora(args);
    EXPECT_EQ(r.exitStatus, 2) << r.err;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
    EXPECT_NE(r.err.find(GetParam().mentions), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
    // Nothing was started: no saved game appeared.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(data.path()) / "store.sqlite"));
}

// A row's fragment is the flag, the rejected value or a piece of the wording. The limits are
// probed from both sides: 4.01 lies just past the maximum of 4, and 1e39 exceeds the largest
// float, about 3.4e38.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommandLine,
    ::testing::Values(
        BadCase{{"--fullscreen"}, "--fullscreen"}, BadCase{{"-x"}, "'-x'"},
        BadCase{{"stray"}, "'stray'"}, BadCase{{"--window", "540"}, "--window"},
        BadCase{{"--window", "0x960"}, "0x960"}, BadCase{{"--window", "540x960x2"}, "540x960x2"},
        BadCase{{"--window=abcxdef"}, "abcxdef"}, BadCase{{"--view-scale", "fast"}, "fast"},
        BadCase{{"--view-scale", "-1"}, "--view-scale"}, BadCase{{"--view-scale", "nan"}, "nan"},
        // Above 0 as a double, 0 or denormal as the float the game keeps; beyond any float.
        BadCase{{"--view-scale", "1e-320"}, "1e-320"}, BadCase{{"--view-scale", "1e-40"}, "1e-40"},
        BadCase{{"--view-scale", "1e39"}, "1e39"}, BadCase{{"--view-scale", "10"}, "at most 4"},
        BadCase{{"--view-scale", "4.01"}, "4.01"},
        // Window measurements asked of a headless run are refused, not ignored.
        BadCase{{"--headless", "--script", "x.txt", "--capture", "last.png"}, "--capture"},
        BadCase{{"--headless", "--script", "x.txt", "--frame-stats", "f.txt"}, "--frame-stats"},
        BadCase{{"--now", "yesterday"}, "yesterday"}, BadCase{{"--now", "-5"}, "--now"},
        BadCase{{"--lang", "english"}, "english"}, BadCase{{"--lang", "e1"}, "e1"},
        BadCase{{"--assets"}, "--assets needs a value"},
        BadCase{{"--reset=yes"}, "--reset takes no value"}, BadCase{{"--headless"}, "--script"},
        BadCase{{"--script", "x.txt"}, "--headless"}));

TEST(CommandLine, HelpAndVersionPrintAndSucceed) {
    const e2e::ProgramResult help = runVelmora({"--help"});
    EXPECT_EQ(help.exitStatus, 0);
    for (const char* flag : {"--assets", "--data-dir", "--lang", "--window", "--view-scale",
                             "--now", "--reset", "--headless", "--script", "--version"})
        EXPECT_NE(help.out.find(flag), std::string::npos) << flag;

    const e2e::ProgramResult version = runVelmora({"--version"});
    EXPECT_EQ(version.exitStatus, 0);
    // rfind with position 0 can match only at the very start, so this is a prefix check; the
    // version after the space is left open.
    EXPECT_EQ(version.out.rfind("velmora ", 0), 0u) << version.out;
}

TEST(CommandLine, MissingAssetPackSaysHowToMakeIt) {
    e2e::TempDir data, empty;
    const std::string script = data.write("s.txt", "store\n");
    for (bool headless : {true, false}) {
        std::vector<std::string> args{"--assets", empty.path() + "/none", "--data-dir",
                                      data.path()};
        // Headless mode and a script are accepted only together. Without the script this run would
        // be refused with status 2 and never reach the asset check.
        if (headless) args.insert(args.end(), {"--headless", "--script", script});
        const e2e::ProgramResult r = runVelmora(args);
        EXPECT_EQ(r.exitStatus, 1) << r.err;
        EXPECT_NE(r.err.find("cmake --build build --target assets"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("./play"), std::string::npos) << r.err;
    }
}

}  // namespace
