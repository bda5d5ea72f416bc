// make-assets as a program: its exit codes, its messages, and that only a whole pack is
// marked complete.

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace fs = std::filesystem;

namespace {

struct CliResult {
    // Stays -1 when popen fails or the program dies by a signal, so neither case can pass for an
    // exit code the tests expect.
    int exitCode = -1;
    std::string output;  // stdout and stderr together
};

// Runs the program through the shell, so `args` may hold several words and callers must put quotes
// round any path. `env` is a prefix such as NAME='value', which the shell sets for this one
// command only. popen reads just stdout, hence the 2>&1 that brings the error messages into
// `output` too.
CliResult runMakeAssets(const std::string& args, const std::string& env = "") {
    const std::string cmd = env + " '" + std::string(VELMORA_MAKE_ASSETS) + "' " + args + " 2>&1";
    CliResult r;
    FILE* pipe = popen(cmd.c_str(), "r");
    if (pipe == nullptr) return r;
    char buf[512];
    while (std::fgets(buf, sizeof buf, pipe) != nullptr) r.output += buf;
    // pclose gives a wait status, not the exit code, so the code has to be unpacked from it. The
    // loop above reads to end of file first; closing sooner could kill a program that is still
    // writing.
    const int status = pclose(pipe);
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// A path in single quotes for the shell. Appended piece by piece: GCC 12 at -O3 sees a false
// overlap (-Wrestrict) in "'" + path.
std::string quoted(const fs::path& path) {
    std::string q(1, '\'');
    q += path.string();
    q += '\'';
    return q;
}

// Reads raw bytes with no newline translation; a file that cannot be opened reads as an empty
// string.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class MakeAssetsCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id too: suites of several checkouts run on one machine at once.
        dir_ = fs::temp_directory_path() /
               ("make_assets_cli_" +
                std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) + "_" +
                std::to_string(getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

// Code 2 means the command line was refused, while the tests below expect 1 for a run that started
// and failed. A count of 0 is a number but still refused, with the same message as a word.
TEST_F(MakeAssetsCli, BadCommandLinesGetUsage) {
    struct Case {
        const char* args;
        const char* says;
    };
    const Case cases[] = {{"", "usage"},
                          {"--frobnicate out", "unknown option"},
                          {"--jobs", "usage"},
                          {"--jobs zero out", "whole number"},
                          {"--jobs 0 out", "whole number"},
                          {"a b", "usage"},
                          {"--layout-source", "usage"}};
    for (const Case& c : cases) {
        const CliResult r = runMakeAssets(c.args);
        EXPECT_EQ(r.exitCode, 2) << c.args;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.args << ": " << r.output;
    }
}

TEST_F(MakeAssetsCli, OutputThatCannotBeADirectoryFails) {
    const fs::path file = dir_ / "plain_file";
    std::ofstream(file) << "x";
    const CliResult r = runMakeAssets(quoted(file));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("cannot create"), std::string::npos) << r.output;
}

TEST_F(MakeAssetsCli, MissingFontsFailBeforeAnythingIsWritten) {
    const fs::path conf = dir_ / "fonts.conf";
    std::ofstream(conf) << "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n";
    const fs::path out = dir_ / "pack";
    const CliResult r = runMakeAssets(quoted(out), "FONTCONFIG_FILE=" + quoted(conf));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("missing font"), std::string::npos) << r.output;
    EXPECT_FALSE(fs::exists(out / ".complete"));
}

TEST_F(MakeAssetsCli, AFailedWriteWithTwoThreadsLeavesThePackIncomplete) {
    // A stale mark from an earlier pack, and a directory where a sound file must go.
    const fs::path out = dir_ / "pack";
    // A directory under the sound's name makes opening it for writing fail even for root, which a
    // read-only file would not.
    fs::create_directories(out / "Tap.mp3");
    std::ofstream(out / ".complete") << "old\n";
    const CliResult r = runMakeAssets("--jobs 2 '" + out.string() + "'");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.output.find("could not write Tap.mp3"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("NOT complete"), std::string::npos) << r.output;
    // The old mark has to go as well, or it would vouch for a pack that is now broken.
    EXPECT_FALSE(fs::exists(out / ".complete"));
    EXPECT_FALSE(fs::exists(out / "manifest.txt"));
}

TEST_F(MakeAssetsCli, LayoutSourceFlagWritesTheCommittedTable) {
    const fs::path file = dir_ / "layout.cpp";
    const CliResult r = runMakeAssets("--layout-source '" + file.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(readText(file) ==
                readText(fs::path(VELMORA_SOURCE_DIR) / "game/play/level_layout_data.cpp"));
}

#ifdef VELMORA_OWN_PACK
// The build made its pack with two jobs; twelve at once finish their files in another order and
// load the machine, and every file must still be the same bytes.
TEST_F(MakeAssetsCli, PackIsTheSameByteForByteWithTwelveJobsAtOnce) {
    const fs::path out = dir_ / "pack";
    const CliResult r = runMakeAssets("--jobs 12 '" + out.string() + "'");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const std::string manifest = readText(out / "manifest.txt");
    ASSERT_EQ(manifest, readText(fs::path(VELMORA_ASSET_DIR) / "manifest.txt"));
    std::size_t files = 0, differ = 0;
    for (std::size_t at = 0, end; (end = manifest.find('\n', at)) != std::string::npos;
         at = end + 1) {
        const std::string name = manifest.substr(at, end - at);
        const fs::path rel(std::u8string(name.begin(), name.end()));
        ++files;
        if (readText(out / rel) != readText(fs::path(VELMORA_ASSET_DIR) / rel)) {
            ++differ;
            ADD_FAILURE() << name << " differs";
        }
    }
    EXPECT_GT(files, 1000u);
    EXPECT_EQ(differ, 0u);
    // The hiding figures beside the pack are measured on the same pictures: the same table.
    EXPECT_TRUE(readText(out / ".hiding.tsv") ==
                readText(fs::path(VELMORA_ASSET_DIR) / ".hiding.tsv"));
}
#endif

}  // namespace
