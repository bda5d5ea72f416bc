// The stand-ins the browser build uses, checked against the real calls where those exist.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "engine/base/portable.h"

namespace fs = std::filesystem;

namespace {

// Builds the expected text. Even 5e-324 written out in fixed form would take 326 characters, so
// the buffer is large enough. to_chars writes no terminating zero, hence the end taken from r.ptr.
std::string viaToChars(double d, bool fixed) {
    char buffer[400];
    const auto r = fixed
                       ? std::to_chars(buffer, buffer + sizeof buffer, d, std::chars_format::fixed)
                       : std::to_chars(buffer, buffer + sizeof buffer, d);
    return std::string(buffer, r.ptr);
}

// Each listed value is checked twice: the text must equal what to_chars gives, and strtod must
// read the same double back. The second check alone would accept "0" for -0.0, since the two zeros
// compare equal; the first sees the sign.
TEST(PortableDouble, MatchesToCharsAndReadsBack) {
    // Everyday magnitudes in plain form, and the edges of both forms.
    const double plain[] = {0.0,
                            -0.0,
                            1.0,
                            0.5,
                            0.1,
                            1e-4,
                            0.000123,
                            2.5,
                            -7.75,
                            1800000000.0,
                            1.5e15,
                            9.99e15,
                            123456.789012,
                            1.0 / 3.0,
                            2.0 / 3.0,
                            1e15,
                            9007199254740993.0,
                            0.30000000000000004};
    for (double d : plain) {
        SCOPED_TRACE(d);
        EXPECT_EQ(eng::portable::shortestDouble(d, true), viaToChars(d, true));
        EXPECT_EQ(std::strtod(eng::portable::shortestDouble(d, true).c_str(), nullptr), d);
    }
    // With no format given, to_chars takes the shorter of the plain and the exponent form, and the
    // plain one on a tie: 1e-5 becomes 1e-05 (5 characters against 7), while 0.001 stays plain
    // because 1e-03 is just as long.
    const double any[] = {1e16,
                          -1e16,
                          1.2345678901234567e16,
                          1e-5,
                          -2.5e-7,
                          1e23,
                          1e100,
                          5e-324,
                          std::numeric_limits<double>::min(),
                          std::numeric_limits<double>::max(),
                          123456.0,
                          0.001,
                          1e21,
                          std::numeric_limits<double>::infinity(),
                          -std::numeric_limits<double>::infinity()};
    for (double d : any) {
        SCOPED_TRACE(d);
        const std::string text = eng::portable::shortestDouble(d, false);
        EXPECT_EQ(text, viaToChars(d, false));
        EXPECT_EQ(std::strtod(text.c_str(), nullptr), d);
    }
    // NaN is unequal to itself, so the read-back comparison in the loop would fail for it.
    EXPECT_EQ(eng::portable::shortestDouble(std::nan(""), false), "nan");
}

class PortableRename : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory; remove_all clears what an earlier run with the same id may have left.
        dir_ = fs::temp_directory_path() / ("velmora-portable-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    std::string write(const char* name, const char* text) {
        const std::string path = (dir_ / name).string();
        // The temporary stream dies at the end of this statement, which flushes and closes the
        // file before the path is used.
        std::ofstream(path) << text;
        return path;
    }
    static std::string read(const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path dir_;
};

TEST_F(PortableRename, MovesOnlyOntoAFreeName) {
    using Fn = bool (*)(const std::string&, const std::string&);
    for (Fn rename : {Fn(&eng::portable::renameByLink), Fn(&eng::portable::renameAfterCheck)}) {
        const std::string from = write("a", "old"), taken = write("b", "kept");
        // A successful call need not reset errno, so a leftover EEXIST could pass for this call's
        // result.
        errno = 0;
        EXPECT_FALSE(rename(from, taken));
        EXPECT_EQ(errno, EEXIST);
        EXPECT_EQ(read(from), "old");
        EXPECT_EQ(read(taken), "kept");

        const std::string free = (dir_ / "c").string();
        EXPECT_TRUE(rename(from, free));
        EXPECT_FALSE(fs::exists(from));
        EXPECT_EQ(read(free), "old");

        EXPECT_FALSE(rename((dir_ / "missing").string(), (dir_ / "d").string()));
        EXPECT_EQ(errno, ENOENT);
        // The next pass moves onto c again and needs that name free.
        fs::remove(free);
        fs::remove(taken);
    }
}

}  // namespace
