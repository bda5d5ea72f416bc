// Asset paths: the first directory holding a name wins; names that could leave the search path
// are refused; whole files are read. Both asset sources (files, SDL streams as a phone's APK is
// read) answer alike.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/assets/asset_paths.h"

namespace fs = std::filesystem;

namespace {

// Gives a test its own temporary tree: two search directories, pack before extra, and a file
// outside both that no name may reach.
class AssetPathsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/velmora-assets-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        root_ = pattern;
        pack_ = root_ + "/pack";
        extra_ = root_ + "/extra/";  // a trailing slash is fine
        fs::create_directories(pack_ + "/fonts");
        fs::create_directories(extra_ + "sub.webp");  // a directory named like a file
        // The same name in both directories with different contents, so a test can tell which one
        // was used.
        write(pack_ + "/Tap.mp3", "pack");
        write(extra_ + "Tap.mp3", "extra");
        write(extra_ + "only_extra.plist", "<plist/>");
        write(pack_ + "/fonts/Marker Felt.ttf", "font");
        write(pack_ + "/Grandma\u2019sKitchen_Velmora_LEVEL_BG_1.webp", "utf8");
        // Two dots inside a name are not a parent directory, so this name has to stay allowed.
        write(pack_ + "/a..b.png", "dots");
        // One level above the pack, where "../secret.txt" would really lead: a refusal can't be
        // mistaken for a file that isn't there.
        write(root_ + "/secret.txt", "outside");
        eng::setAssetSearchPaths({pack_, extra_});
    }
    void TearDown() override {
        // Source and search paths are global and would carry over into the next test, pointing at
        // a directory that is about to be deleted.
        eng::setAssetSource(nullptr);
        eng::setAssetSearchPaths({});
        // With an error code remove_all reports a failed deletion there instead of throwing out of
        // the tear-down.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    static void write(const std::string& path, const std::string& bytes) {
        // The temporary stream closes at the end of the statement, so the bytes can be read back
        // as soon as this returns.
        std::ofstream(path, std::ios::binary) << bytes;
    }

    // Only extra_ ends in a slash, which is why expected paths add one after pack_ but not after
    // extra_.
    std::string root_;
    std::string pack_;
    std::string extra_;
};

TEST_F(AssetPathsTest, TheFirstDirectoryHoldingTheNameWins) {
    struct Case {
        std::string name;
        std::string expected;  // "" = not found
    };
    // The result is the directory joined to the name as given: "./Tap.mp3" keeps its "./".
    const Case cases[] = {
        {"Tap.mp3", pack_ + "/Tap.mp3"},
        {"only_extra.plist", extra_ + "only_extra.plist"},
        {"fonts/Marker Felt.ttf", pack_ + "/fonts/Marker Felt.ttf"},
        {"Grandma\u2019sKitchen_Velmora_LEVEL_BG_1.webp",
         pack_ + "/Grandma\u2019sKitchen_Velmora_LEVEL_BG_1.webp"},
        {"a..b.png", pack_ + "/a..b.png"},
        {"./Tap.mp3", pack_ + "/./Tap.mp3"},
        {"missing.webp", ""},
        {"tap.mp3", ""},   // names are case-sensitive
        {"sub.webp", ""},  // directories are not assets
        {"fonts", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto path = eng::resolveAsset(c.name);
        EXPECT_EQ(path.value_or(""), c.expected);
    }
    // With the order reversed the other copy wins, so it is the order that decides and not the
    // directory.
    eng::setAssetSearchPaths({extra_, pack_});
    EXPECT_EQ(eng::resolveAsset("Tap.mp3").value_or(""), extra_ + "Tap.mp3");
    // Without search paths nothing is found; there is no fallback to another directory.
    eng::setAssetSearchPaths({});
    EXPECT_FALSE(eng::resolveAsset("Tap.mp3"));
}

TEST_F(AssetPathsTest, NamesThatCouldLeaveTheSearchPathAreRefused) {
    // The name alone decides. "fonts/.." would still end inside the pack and is refused all the
    // same. The last name needs its length of 12, since without it the string would end at the
    // zero byte and become the valid "Tap.mp3".
    const std::string unsafe[] = {
        "",
        "/etc/passwd",
        root_ + "/secret.txt",  // absolute, though it exists
        "../secret.txt",
        "fonts/../../secret.txt",
        "..",
        "fonts/..",
        "fonts\\Marker Felt.ttf",
        std::string("Tap.mp3\0.png", 12),
    };
    for (const std::string& name : unsafe) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(eng::isSafeAssetName(name));
        EXPECT_FALSE(eng::resolveAsset(name));
        // Filled beforehand, so that a refused read has to empty the buffer and not just leave it
        // alone.
        std::vector<unsigned char> bytes{1, 2, 3};
        EXPECT_FALSE(eng::readAssetFile(name, bytes));
        EXPECT_TRUE(bytes.empty());
    }
}

TEST_F(AssetPathsTest, ReadsTheWholeFile) {
    std::vector<unsigned char> bytes;
    ASSERT_TRUE(eng::readAssetFile("Tap.mp3", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "pack");

    std::string big(300000, '\0');
    // 31 is odd, so the pattern runs through all 256 byte values, zeros and line ends included; a
    // text-mode or zero-terminated read would show.
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 31);
    write(pack_ + "/big.bin", big);
    // The buffer still holds "pack" from the first read; new contents must replace it, not follow
    // it.
    ASSERT_TRUE(eng::readAssetFile("big.bin", bytes));
    // A plain truth check keeps a failure from printing 300000 bytes.
    EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == big);

    EXPECT_FALSE(eng::readAssetFile("missing.webp", bytes));
    EXPECT_TRUE(bytes.empty());
}

// What the pictures, fonts, sounds and particles read through: the same answers from the files
// and from SDL's streams (which on a phone open the APK's assets by relative name).
TEST_F(AssetPathsTest, BothSourcesAnswerAlike) {
    std::string big(200000, '\0');
    for (std::size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7);
    write(pack_ + "/big.bin", big);
    struct Source {
        const char* name;
        // A plain function pointer, so the lambdas can't capture and get the pack's path as an
        // argument.
        std::unique_ptr<eng::AssetSource> (*make)(const std::string& pack);
    };
    // The file source goes by the search paths, while the stream source is given the pack alone.
    // The loop therefore asks for no name that exists only in extra.
    const Source sources[] = {
        {"files",
         [](const std::string&) -> std::unique_ptr<eng::AssetSource> {
             return std::make_unique<eng::FileAssetSource>();
         }},
        {"SDL streams",
         [](const std::string& pack) -> std::unique_ptr<eng::AssetSource> {
             return std::make_unique<eng::RwopsAssetSource>(pack);
         }},
    };
    for (const Source& source : sources) {
        SCOPED_TRACE(source.name);
        // Replaces the source of the previous round; the calls below go through whichever is set.
        eng::setAssetSource(source.make(pack_));
        EXPECT_TRUE(eng::assetExists("Tap.mp3"));
        EXPECT_TRUE(eng::assetExists("Grandma\u2019sKitchen_Velmora_LEVEL_BG_1.webp"));
        EXPECT_FALSE(eng::assetExists("missing.webp"));
        EXPECT_FALSE(eng::assetExists("../secret.txt"));

        std::vector<unsigned char> bytes{9};
        ASSERT_TRUE(eng::readAsset("big.bin", bytes));
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == big);
        // A limit shorter than the file still counts as success, and the buffer must shrink from
        // 200000 bytes to the first 4096.
        ASSERT_TRUE(eng::readAsset("big.bin", bytes, 4096));  // a picture's header
        EXPECT_TRUE(std::string(bytes.begin(), bytes.end()) == big.substr(0, 4096));
        EXPECT_FALSE(eng::readAsset("missing.webp", bytes));
        EXPECT_TRUE(bytes.empty());
        EXPECT_FALSE(eng::readAsset("fonts/../../secret.txt", bytes));

        // The caller owns the stream and has to close it.
        SDL_RWops* stream = eng::openAsset("fonts/Marker Felt.ttf");
        ASSERT_NE(stream, nullptr);
        char text[8] = {};
        // Asks for 8 items of one byte and gets the 4 the file has. The zeroed rest of the array
        // ends the string for the comparison below.
        EXPECT_EQ(SDL_RWread(stream, text, 1, sizeof text), 4u);
        EXPECT_STREQ(text, "font");
        SDL_RWclose(stream);
        EXPECT_EQ(eng::openAsset("missing.webp"), nullptr);
        EXPECT_EQ(eng::openAsset("/etc/passwd"), nullptr);
    }
}

}  // namespace
