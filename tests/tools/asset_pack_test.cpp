// The generated asset pack: every file the game can ask for is there and decodes.

#include <SDL.h>
#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <webp/decode.h>
#include <zlib.h>
#include <pugixml.hpp>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "game/play/level_layout.h"

#ifdef VELMORA_HAVE_PARTICLE_PARSER
#include "engine/scene/particle_config.h"
#endif

namespace fs = std::filesystem;

namespace {

// Checks a built asset directory on disk: names, picture sizes and pixels, particle files, sounds,
// the font and the total size. Most tests go through readBytes, which turns a missing file into an
// empty buffer; decode and pictureWidth build on it and report failure as width 0, so a bad file
// shows up as a failed expectation and not a crash. Level tests add the positions from the layout
// tables to the real picture sizes. The AssetPack fixture looks for the completion mark before its
// tests run, and AudioPack extends it with a mixer opened and closed around each test. The pack is
// only read, so the tests can run in any order.
const std::string kPack = VELMORA_ASSET_DIR;

// A file that cannot be opened yields an empty vector, the same as an empty file. Callers use that
// both to detect missing files and to prove that a file is absent on purpose.
std::vector<unsigned char> readBytes(const std::string& name) {
    // The name's bytes go through a u8string so the path takes them as UTF-8. A plain std::string
    // would be read in the platform's narrow encoding, which on Windows can differ and miss names
    // with non-ASCII letters.
    std::ifstream in(fs::path(kPack) / fs::path(std::u8string(name.begin(), name.end())),
                     std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in),
                                      std::istreambuf_iterator<char>());
}

// Fills a pattern with one or two numbers: "Velmora_LEVEL_BG_%d_OBJECTS_%d.webp" with 7 and 3
// gives "Velmora_LEVEL_BG_7_OBJECTS_3.webp". A pattern with a single %d ignores b, as printf skips
// surplus arguments. Results longer than 199 characters would be cut, not overflow the buffer.
std::string fmt(const char* pattern, int a, int b = 0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, pattern, a, b);
    return buf;
}

// The screen pictures, by the names the screens use.
const std::vector<std::string> kScreenPictures = {
    "Glimmet_VIEW_SCREEN__GAP_Bg.webp",
    "Velmora_panel.webp",
    "Dummy.webp",
    "Moving.webp",
    "Setting_Pause.webp",
    "Skip_Level.webp",
    "Setting_HInt.webp",
    "Wrong_Spot.webp",
    "WrongSpotBG.webp",
    "black_bg.webp",
    "Pause_popup.webp",
    "Game-paused.webp",
    "Level-sompleted.webp",
    "Setting_Retry.webp",
    "Setting_Play_Button.webp",
    "Setting_Next.webp",
    "Setting_Menu.webp",
    "Game_1.webp",
    "Game_2.webp",
    "Game_3.webp",
    "Game_4.webp",
    "MainScreen_BG_I_Pad_Size.webp",
    "Loading-1.webp",
    "Loading-2.webp",
    "Loading-3.webp",
    "Loading-4.webp",
    "MainScreen_Char.webp",
    "Multi_Button.webp",
    "DailyReward_Button.webp",
    "DailyChallenge_Button.webp",
    "Setting_Setting.webp",
    "Setting_VFX-On.webp",
    "Setting_VFX-Off.webp",
    "Setting_Sound-On.webp",
    "Setting_Sound-Off.webp",
    "Setting_MORE.webp",
    "Setting_Share.webp",
    "popup.webp",
    "PopUp_Close.webp",
    "ThemeSelection_LevelScreen_BG.webp",
    "Previous_Button.webp",
    "LevelScreen_BG_I-Pad-Size.webp",
    "Level_Change_Loading_Bar_Back.webp",
    "Level_Change_Loadnig_line_inside.webp",
    "DailyChallenge_Popup.webp",
    "DailyChallenge_Day_1.webp",
    "DailyChallenge_Day_grayscale.webp",
    "DailyChallenge_Current_Day_Effect.webp",
    "DailyChallenge_Current_Day_Complete.webp",
    "DailyChallenge_Cancel.webp",
    "DailyChallenge_ViewComplete_BG.webp",
    "DailyChallenge_ViewComplete_Congratulations.webp",
    "DailyChallenge_ViewComplete_WinningTrophy.webp",
    "DailyChallenge_ViewComplete_Next.webp",
    "DailyChallenge_ViewComplete_Back.webp",
    "DailyReward_Popup.webp",
    "DailyReward_Day_1.webp",
    "DailyReward_Day_grayscale.webp",
    "DailyReward_Claim_Button.webp",
    "image_WrongTap_Over_Popup.webp",
    "image_WrongTap_Over_Title.webp",
    "image_WrongTap_Over_Video.webp",
    "image_WrongTap_Over_Restart.webp",
    "image_Get_Hints_Inapp_Title.webp",
    "image_Get_Hints_Inapp_Video.webp",
    "image_Get_Hints_Inapp_Close.webp",
};

const std::vector<std::string> kEffects = {"Tap.mp3",
                                           "tap_sound.mp3",
                                           "Coin.mp3",
                                           "spa_glitter.mp3",
                                           "DailyChallenge_CrowdCheering.mp3",
                                           "PLay_button.wav"};
const std::vector<std::string> kVoices = {"Fantastic!.mp3", "good.mp3",  "I like it.mp3",
                                          "nice.mp3",       "nice1.mp3", "ohwow.mp3",
                                          "Perfect.mp3"};
// ParticleDescriptionsParseWithTheirTextures walks this list and also compares its length with the
// number of distinct file contents, so a name entered twice here would make that test fail.
const std::vector<std::string> kParticles = {"yanhua.plist", "dress.plist", "ExplodingRing.plist",
                                             "Tool_Completion.plist", "levelup.plist"};

// Builds the names that differ only by a number: 11 pairs of Language pictures and 16 characters,
// 38 names in all. ScreenPicturesDecode adds them to kScreenPictures, so a new numbered picture
// needs a higher loop bound here.
std::vector<std::string> numberedScreenPictures() {
    std::vector<std::string> out;
    for (int k = 1; k <= 11; ++k) {
        out.push_back(fmt("Language_%d.webp", k));
        out.push_back(fmt("Language_title_%d.webp", k));
    }
    for (int t = 1; t <= 16; ++t) out.push_back(fmt("Velmora_Screen_Char_%d.webp", t));
    return out;
}

// Pixels are stored row by row from the top without padding, four bytes each in the order R, G, B,
// A, so rgba holds width * height * 4 bytes. A width of 0 means no pixels at all, and callers must
// check it before they read any.
struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint8_t> rgba;
    std::uint8_t alpha(int x, int y) const {
        // Alpha is the fourth byte of a pixel. In a picture 768 wide, pixel (2, 1) is number 1 *
        // 768 + 2 = 770, and its alpha is at 770 * 4 + 3 = 3083. There is no range check: x and y
        // must lie inside the picture.
        return rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                     static_cast<std::size_t>(x)) *
                        4 +
                    3];
    }
};

// Decodes a pack picture; width 0 when it is missing or broken.
Picture decode(const std::string& name) {
    Picture p;
    const std::vector<unsigned char> bytes = readBytes(name);
    if (bytes.empty()) return p;
    std::uint8_t* data = WebPDecodeRGBA(bytes.data(), bytes.size(), &p.width, &p.height);
    if (data == nullptr) {
        // The size may already have been filled in from a readable header when the pixel data
        // turns out broken. Clearing the width keeps the one sign of failure that callers test.
        p.width = 0;
        return p;
    }
    // The decoder allocated this buffer, so the pixels are copied into the vector and the buffer
    // goes back through WebPFree. After that the Picture owns its data and can be copied freely.
    p.rgba.assign(
        data, data + static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height) * 4);
    WebPFree(data);
    return p;
}

// Width from a pack picture's header; 0 when it is missing or broken.
int pictureWidth(const std::string& name) {
    // The whole file is read but only its header is parsed. That spares the overlap test from
    // decoding the pixels of thousands of object pictures just to learn their widths.
    const std::vector<unsigned char> bytes = readBytes(name);
    int w = 0, h = 0;
    return WebPGetInfo(bytes.data(), bytes.size(), &w, &h) ? w : 0;
}

// Fixture for tests that need nothing but the files. The check runs once per suite, and the
// ".complete" mark tells a finished pack from an absent or half-built one, so the message can name
// the build target instead of leaving a long list of missing files.
class AssetPack : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_TRUE(fs::exists(fs::path(kPack) / ".complete"))
            << "no complete asset pack in " << kPack
            << "; build it with: cmake --build <build> --target assets";
    }
};

// Compares both ways: the existence check finds a listed name without a file, and the count finds
// a file nobody listed. Blank lines are dropped, but a name listed twice counts twice and upsets
// the total.
TEST_F(AssetPack, ManifestListsEveryFileOfThePack) {
    std::ifstream in(fs::path(kPack) / "manifest.txt");
    ASSERT_TRUE(in) << "manifest.txt missing";
    std::vector<std::string> listed;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty()) listed.push_back(line);
    }
    // Only the top level of the directory is walked, so the pack is expected to be flat.
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(kPack)) {
        const std::u8string n = entry.path().filename().u8string();
        const std::string name(n.begin(), n.end());
        // The manifest, and the generator's own notes beside the pack (the completion mark, the
        // hiding figures): dot files.
        if (name == "manifest.txt" || name[0] == '.') continue;
        ++files;
    }
    EXPECT_EQ(listed.size(), files);
    for (const auto& name : listed)
        EXPECT_TRUE(fs::exists(fs::path(kPack) / fs::path(std::u8string(name.begin(), name.end()))))
            << name;
}

TEST_F(AssetPack, ScreenPicturesDecode) {
    std::vector<std::string> names = kScreenPictures;
    for (auto& n : numberedScreenPictures()) names.push_back(n);
    for (const auto& name : names) {
        const Picture p = decode(name);
        EXPECT_GT(p.width, 0) << name << " is missing or does not decode";
    }
}

TEST_F(AssetPack, EveryNameTheGameCodeSpellsOutIsInThePack) {
    // Literal file names in the game's sources, so a misspelt name on either side shows up here.
    const std::regex literal("\"([^\"%<>]+\\.(webp|mp3|wav|plist|ttf))\"");
    std::set<std::string> names;
    for (const auto& entry :
         fs::recursive_directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "game")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        const std::string text((std::istreambuf_iterator<char>(in)),
                               std::istreambuf_iterator<char>());
        // The iterator refers to text and does not copy it, so text has to be a named variable
        // that outlives the loop. The default-constructed end is the past-the-last-match marker.
        // Names go into a set, so one used in many sources is checked once.
        for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
            names.insert((*it)[1]);
    }
    EXPECT_FALSE(names.empty()) << "no file names found in the game's sources";
    for (const auto& name : names) {
        EXPECT_TRUE(fs::exists(fs::path(kPack) / fs::path(std::u8string(name.begin(), name.end()))))
            << "the game asks for \"" << name << "\", which the pack does not have";
    }
}

TEST_F(AssetPack, FullScreenBackgroundsHaveTheDesignSize) {
    for (const char* name : {"MainScreen_BG_I_Pad_Size.webp", "ThemeSelection_LevelScreen_BG.webp",
                             "LevelScreen_BG_I-Pad-Size.webp",
                             "DailyChallenge_ViewComplete_BG.webp", "black_bg.webp"}) {
        const Picture p = decode(name);
        EXPECT_EQ(p.width, 768) << name;
        EXPECT_EQ(p.height, 1024) << name;
    }
}

TEST_F(AssetPack, GapBackgroundLeavesThePictureBandClearAndCoversTheRest) {
    const Picture p = decode("Glimmet_VIEW_SCREEN__GAP_Bg.webp");
    ASSERT_EQ(p.width, 768);
    ASSERT_GE(p.height, 1800);
    // The clear band is centred on the picture. With a height of 1800 the centre is row 900: rows
    // 496 to 1304 must have alpha 0, and rows up to 479 and from 1321 must have at least 250.
    // Offsets 405 to 420 are left unchecked, which allows a soft edge between the two.
    const int centre = p.height / 2;
    int opaqueMisses = 0, clearMisses = 0;
    for (int y = 0; y < p.height; ++y) {
        const int offset = std::abs(y - centre);
        // Every third column is enough to find a stray area and keeps the loop short; a fault one
        // or two pixels wide can fall between the samples.
        for (int x = 0; x < p.width; x += 3) {
            if (offset < 405 && p.alpha(x, y) != 0) ++clearMisses;
            if (offset > 420 && p.alpha(x, y) < 250) ++opaqueMisses;
        }
    }
    EXPECT_EQ(clearMisses, 0) << "pixels inside the picture band are not fully transparent";
    EXPECT_EQ(opaqueMisses, 0) << "pixels outside the picture band are not opaque";
}

TEST_F(AssetPack, SmallPicturesStaySmall) {
    // The overlap probe must never reach an object, and the tray icon's first picture is replaced.
    for (const char* name : {"Moving.webp", "Dummy.webp"}) {
        const Picture p = decode(name);
        ASSERT_GT(p.width, 0) << name;
        EXPECT_LE(p.width, 8) << name;
        EXPECT_LE(p.height, 8) << name;
    }
}

TEST_F(AssetPack, EveryLevelHasItsPictureAndTenTransparentObjects) {
    std::vector<std::string> prefixes(kLayoutThemeKeys.begin(), kLayoutThemeKeys.end());
    int checked = 0;
    // ASSERT inside this lambda leaves only the lambda, so a missing object ends the check of its
    // own level and the other levels still run. The objects it skipped are then absent from
    // checked, and the total at the end fails too.
    auto checkLevel = [&](const std::string& prefix, int level) {
        const std::string bg = prefix + fmt("Velmora_LEVEL_BG_%d.webp", level);
        const Picture pic = decode(bg);
        EXPECT_EQ(pic.width, 768) << bg;
        EXPECT_EQ(pic.height, 820) << bg;
        if (pic.width > 0) {
            // Only the centre pixel is tested for opacity. The width check around it is needed
            // because EXPECT does not stop the function, and a picture that failed to decode has
            // no pixels to index.
            EXPECT_EQ(pic.alpha(pic.width / 2, pic.height / 2), 255) << bg << " should be opaque";
        }
        for (int k = 1; k <= 10; ++k) {
            const std::string name = prefix + fmt("Velmora_LEVEL_BG_%d_OBJECTS_%d.webp", level, k);
            const Picture o = decode(name);
            ASSERT_GT(o.width, 0) << name << " is missing or does not decode";
            EXPECT_TRUE(o.width >= 70 && o.width <= 110 && o.height >= 70 && o.height <= 110)
                << name << " is " << o.width << "x" << o.height;
            // Two opposite corners stand for the background: an object saved without transparency,
            // or cropped to a filled rectangle, would show colour there.
            EXPECT_EQ(o.alpha(0, 0), 0) << name << " should have a transparent background";
            EXPECT_EQ(o.alpha(o.width - 1, o.height - 1), 0)
                << name << " should have a transparent background";
            ++checked;
        }
    };
    for (const auto& prefix : prefixes) {
        for (int l = 1; l <= 30; ++l) checkLevel(prefix, l);
    }
    for (int l = 1; l <= 90; ++l) checkLevel("DailyChallenge_", l);
    // Ten objects for each of 30 levels per theme and 90 daily levels. The daily part gives 900,
    // the themes 4800, which is 16 themes of 300. Adding a theme to kLayoutThemeKeys therefore
    // means raising this number.
    EXPECT_EQ(checked, 5700);
}

// The theme screen reads these instead of decoding the full pictures at a reduced scale: they must
// show the same picture, at half size.
TEST_F(AssetPack, EveryThemeLevelHasAHalfSizeCopyOfItsPicture) {
    for (const std::string_view key : kLayoutThemeKeys) {
        const std::string prefix(key);
        for (int l = 1; l <= 30; ++l) {
            const std::string name = prefix + fmt("Velmora_LEVEL_BG_%d.thumb.webp", l);
            const Picture thumb = decode(name);
            ASSERT_EQ(thumb.width, 384) << name;
            ASSERT_EQ(thumb.height, 410) << name;
            // Sizes are checked for every level, but pixels only for levels 3, 13 and 23 of each
            // theme, since this comparison decodes the full picture as well.
            if (l % 10 != 3) continue;  // the look, on a few
            const Picture full = decode(prefix + fmt("Velmora_LEVEL_BG_%d.webp", l));
            ASSERT_EQ(full.width, 768);
            double difference = 0;
            for (int y = 0; y < thumb.height; ++y)
                for (int x = 0; x < thumb.width; ++x)
                    for (int c = 0; c < 3; ++c) {
                        // Each small pixel is compared with the mean of the 2x2 block it stands
                        // for, channel by channel: values 100, 101, 103 and 104 add up to 408 and
                        // give 102. For the last small row, 409, the block ends at row 2 * 409 + 1
                        // = 819, the last of a picture 820 high. Alpha is left out.
                        int sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum += full.rgba[(static_cast<std::size_t>(2 * y + dy) * 768 +
                                                  static_cast<std::size_t>(2 * x + dx)) *
                                                     4 +
                                                 static_cast<std::size_t>(c)];
                        const int own = thumb.rgba[(static_cast<std::size_t>(y) * 384 +
                                                    static_cast<std::size_t>(x)) *
                                                       4 +
                                                   static_cast<std::size_t>(c)];
                        difference += std::abs(own - sum / 4);
                    }
            // A dense scene's standard copy carries more of its encoder's error than a sparse
            // one did; another level's picture differs by over 30.
            EXPECT_LT(difference / (384.0 * 410.0 * 3.0), 8.0) << name;
        }
    }
    // The daily levels are never shown small: no copies for them.
    EXPECT_TRUE(readBytes("DailyChallenge_Velmora_LEVEL_BG_1.thumb.webp").empty());
}

// Dense screens read "x@2x.webp" in place of "x.webp": the same picture at twice the size on
// each side, so everything drawn from the standard copy's size lands where it did.
TEST_F(AssetPack, LevelAndObjectPicturesHaveTwiceSizeCopiesThatLookTheSame) {
    // Checks one level's background and its ten objects. The size comparison reads only headers
    // and covers every picture; the pixel comparison is limited to levels ending in 7. The stems
    // carry no extension so that ".webp" and "@2x.webp" can be added to the same name.
    auto checkLevel = [&](const std::string& prefix, int level) {
        std::vector<std::string> names{prefix + fmt("Velmora_LEVEL_BG_%d", level)};
        for (int k = 1; k <= 10; ++k)
            names.push_back(prefix + fmt("Velmora_LEVEL_BG_%d_OBJECTS_%d", level, k));
        for (const std::string& stem : names) {
            const std::vector<unsigned char> std1 = readBytes(stem + ".webp");
            const std::vector<unsigned char> std2 = readBytes(stem + "@2x.webp");
            int w = 0, h = 0, w2 = 0, h2 = 0;
            ASSERT_TRUE(WebPGetInfo(std1.data(), std1.size(), &w, &h)) << stem;
            ASSERT_TRUE(WebPGetInfo(std2.data(), std2.size(), &w2, &h2)) << stem << "@2x";
            EXPECT_EQ(w2, 2 * w) << stem;
            EXPECT_EQ(h2, 2 * h) << stem;
            if (level % 10 != 7) continue;  // the look, on a few
            const Picture small = decode(stem + ".webp");
            const Picture large = decode(stem + "@2x.webp");
            ASSERT_EQ(large.width, 2 * small.width);
            // Compared premultiplied: the colour under a clear pixel is the encoder's choice.
            const auto at = [](const Picture& p, int x, int y, int c) {
                const std::uint8_t* px =
                    &p.rgba[(static_cast<std::size_t>(y) * static_cast<std::size_t>(p.width) +
                             static_cast<std::size_t>(x)) *
                            4];
                return c == 3 ? px[3] : px[c] * px[3] / 255;
            };
            double difference = 0;
            for (int y = 0; y < small.height; ++y)
                for (int x = 0; x < small.width; ++x)
                    for (int c = 0; c < 4; ++c) {
                        int sum = 0;
                        for (int dy = 0; dy < 2; ++dy)
                            for (int dx = 0; dx < 2; ++dx)
                                sum += at(large, 2 * x + dx, 2 * y + dy, c);
                        // The mean of four dense pixels is set against one standard pixel. Alpha
                        // is compared as a fourth channel, so a changed outline counts as well,
                        // and this is why the sum is later divided by four values per pixel.
                        difference += std::abs(at(small, x, y, c) - sum / 4);
                    }
            EXPECT_LT(difference / (small.width * small.height * 4.0), 6.0) << stem;
        }
    };
    for (const std::string_view key : kLayoutThemeKeys)
        for (int l = 1; l <= 30; ++l) checkLevel(std::string(key), l);
    for (int l = 1; l <= 90; ++l) checkLevel("DailyChallenge_", l);
    // The theme screen's half-size copies have no dense twin: they are only ever shown small.
    EXPECT_TRUE(readBytes("Market_Velmora_LEVEL_BG_1.thumb@2x.webp").empty());
}

TEST_F(AssetPack, ObjectPicturesOfALevelDoNotOverlapAtTheirTablePositions) {
    // With the real picture sizes (which change with the level): boxes of objects i and j
    // overlap when both axes are closer than half the sum of their sides.
    for (std::size_t t = 0; t <= kLayoutThemeKeys.size(); ++t) {
        const bool daily = t == kLayoutThemeKeys.size();
        for (int l = 1; l <= (daily ? 90 : 30); ++l) {
            const std::string prefix = daily ? "DailyChallenge_" : std::string(kLayoutThemeKeys[t]);
            const LayoutRecord* r = daily ? dailyLayoutRecord(l) : regularLayoutRecord(prefix, l);
            ASSERT_NE(r, nullptr);
            // Widths serve for both axes, so each object is treated as a square of its width.
            std::vector<int> sides;
            for (int k = 1; k <= 10; ++k)
                sides.push_back(
                    pictureWidth(prefix + fmt("Velmora_LEVEL_BG_%d_OBJECTS_%d.webp", l, k)));
            for (std::size_t i = 0; i < 10; ++i) {
                for (std::size_t j = i + 1; j < 10; ++j) {
                    // Sides of 80 and 100 give a reach of 90. Centres 60 apart across and 95 apart
                    // up and down do not overlap, since one clear axis is enough; boxes that just
                    // touch, at exactly 90, pass too. Dividing by 2.0f keeps the half when the sum
                    // is odd.
                    const float reach = (sides[i] + sides[j]) / 2.0f;
                    const bool overlap = std::abs((*r)[i].dx - (*r)[j].dx) < reach &&
                                         std::abs((*r)[i].dy - (*r)[j].dy) < reach;
                    EXPECT_FALSE(overlap)
                        << prefix << l << " objects " << i + 1 << " and " << j + 1;
                }
            }
        }
    }
}

TEST_F(AssetPack, LevelPicturesAreCleanWhereTheObjectsLie) {
    // A found object flies to the tray; a shadow baked into the level picture under it would stay
    // behind as a grey ghost. Where a shadow would lie (a band below the object's centre) the
    // picture is on average as bright as the same band just beside the object, level after
    // level; decoys keep their shadows, and the backdrop varies, so the check is over them all.
    // (With the shadows baked in: 0.84 on average, and more than half of the places dark.)
    double ratioSum = 0;
    int measured = 0, dark = 0;
    auto checkLevel = [&](const std::string& prefix, int level, const LayoutRecord& record) {
        const Picture pic = decode(prefix + fmt("Velmora_LEVEL_BG_%d.webp", level));
        ASSERT_GT(pic.width, 0) << prefix << level;
        // Mean of R + G + B over a rectangle whose right and bottom edges are excluded, clipped to
        // the picture. A rectangle wholly outside gives -1, so the caller can tell it from a dark
        // one. The channels are not weighted, which is enough because the results are only
        // compared with each other.
        auto luma = [&](int x0, int x1, int y0, int y1) {
            double sum = 0;
            int n = 0;
            for (int y = std::max(y0, 0); y < std::min(y1, pic.height); ++y)
                for (int x = std::max(x0, 0); x < std::min(x1, pic.width); ++x) {
                    const std::size_t i = (static_cast<std::size_t>(y) * pic.width + x) * 4;
                    sum += pic.rgba[i] + pic.rgba[i + 1] + pic.rgba[i + 2];
                    ++n;
                }
            return n ? sum / n : -1.0;
        };
        for (int k = 1; k <= 10; ++k) {
            const std::vector<unsigned char> object =
                readBytes(prefix + fmt("Velmora_LEVEL_BG_%d_OBJECTS_%d.webp", level, k));
            int side = 0, height = 0;
            ASSERT_TRUE(WebPGetInfo(object.data(), object.size(), &side, &height));
            // Table offsets count from the picture's centre with dy pointing up, while rows count
            // down, hence the minus. For an object of side 100 at dx 50, dy 120 in a 768x820
            // picture, cx is 434 and y is 410 - 120 + 42 = 332.
            const int cx = pic.width / 2 + static_cast<int>(record[k - 1].dx);
            const int y = pic.height / 2 - static_cast<int>(record[k - 1].dy) + side * 42 / 100;
            // Continuing with side 100, the band is 10 rows high, 327 to 336. The middle sample
            // spans columns 409 to 458, and the side samples 364 to 383 and 484 to 503, just
            // outside the object's own 50 pixels either way.
            const int half = side / 20, core = side / 4;
            const double under = luma(cx - core, cx + core, y - half, y + half);
            const double left = luma(cx - side * 7 / 10, cx - side / 2, y - half, y + half);
            const double right = luma(cx + side / 2, cx + side * 7 / 10, y - half, y + half);
            // An object near the edge can lose a side sample entirely. It is left out, as is a
            // fully black sample, which would make the ratio meaningless or divide by zero.
            if (under <= 0 || left <= 0 || right <= 0) continue;
            const double ratio = under / ((left + right) / 2);
            ratioSum += ratio;
            // With 300 under the object and 400 on both sides the ratio is 0.75, which counts as
            // dark. The comparison adds 1 or 0.
            dark += ratio < 0.85;
            ++measured;
        }
    };
    for (std::string_view key : kLayoutThemeKeys)
        for (int l = 1; l <= 30; ++l) checkLevel(std::string(key), l, *regularLayoutRecord(key, l));
    for (int l = 1; l <= 90; ++l) checkLevel("DailyChallenge_", l, *dailyLayoutRecord(l));
    // Up to 5700 places can be measured. Demanding more than 5000 keeps the averages below from
    // passing on a few leftovers, and rules out a division by zero.
    ASSERT_GT(measured, 5000);
    EXPECT_GT(ratioSum / measured, 0.95);
    EXPECT_LT(dark, measured / 5);
}

// Unpacks one gzip or zlib stream in a single call. Any failure returns an empty vector, including
// a truncated stream and output larger than the 1 MiB buffer, so a partial result never reaches
// the caller.
std::vector<unsigned char> gunzip(const std::vector<unsigned char>& in) {
    z_stream z{};
    // 15 selects the largest window, and adding 32 lets zlib recognise a gzip or zlib header by
    // itself.
    if (inflateInit2(&z, 15 + 32) != Z_OK) return {};
    std::vector<unsigned char> out(1 << 20);
    z.next_in = const_cast<Bytef*>(in.data());
    z.avail_in = static_cast<uInt>(in.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    out.resize(z.total_out);
    inflateEnd(&z);
    return rc == Z_STREAM_END ? out : std::vector<unsigned char>{};
}

// Collects six bits per character and emits a byte whenever eight are ready. "TW" is 19 and 22,
// giving 19 * 64 + 22 = 1238 in 12 bits; shifting out the lower 4 leaves 77, the letter M, and
// those 4 bits wait for the next character.
std::vector<unsigned char> unbase64(const std::string& s) {
    std::vector<unsigned char> out;
    unsigned buf = 0;
    int bits = 0;
    for (char c : s) {
        int v = -1;
        if (c >= 'A' && c <= 'Z')
            v = c - 'A';
        else if (c >= 'a' && c <= 'z')
            v = c - 'a' + 26;
        else if (c >= '0' && c <= '9')
            v = c - '0' + 52;
        else if (c == '+')
            v = 62;
        else if (c == '/')
            v = 63;
        // Characters outside the alphabet are passed over. This covers the line breaks and
        // indentation of text inside XML, and the closing = signs, whose leftover bits are never
        // emitted.
        if (v < 0) continue;
        buf = ((buf & 0x7fu) << 6) | static_cast<unsigned>(v);  // only unread bits kept
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<unsigned char>((buf >> bits) & 0xFF));
        }
    }
    return out;
}

TEST_F(AssetPack, ParticleDescriptionsParseWithTheirTextures) {
    const std::vector<unsigned char> pngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::set<std::string> distinct;
    for (const auto& name : kParticles) {
        const std::vector<unsigned char> bytes = readBytes(name);
        ASSERT_FALSE(bytes.empty()) << name;
        const std::string text(bytes.begin(), bytes.end());
        // Whole file texts go into the set, so two names with identical contents collapse into one
        // entry and the final size comparison fails.
        distinct.insert(text);
#ifdef VELMORA_HAVE_PARTICLE_PARSER
        std::string error;
        const auto config = eng::ParticleConfig::parse(text, &error);
        ASSERT_TRUE(config.has_value()) << name << ": " << error;
        EXPECT_GT(config->maxParticles, 0) << name;
        EXPECT_GT(config->duration, 0.0f) << name << " should be a short burst, not endless";
        EXPECT_FALSE(config->textureFile.empty()) << name;
        EXPECT_TRUE(config->texture != nullptr) << name << ": texture did not load";
        // The ring turns about its centre; the others fly under gravity.
        EXPECT_EQ(config->mode == eng::ParticleConfig::EmitterMode::Radius,
                  name == "ExplodingRing.plist")
            << name;
#endif
        // The file is also read as plain XML, independently of the engine's parser, so the keys
        // and textures are checked in builds that do not have that parser.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_string(text.c_str())) << name;
        std::map<std::string, std::string> keys;
        for (pugi::xml_node n = doc.child("plist").child("dict").first_child(); n;
             n = n.next_sibling()) {
            // A plist dict is a flat run of a key element followed by its value element. The loop
            // visits both but acts only on keys, taking the value from the next sibling. pugixml
            // drops whitespace between elements by default, so that sibling is the value and not a
            // text node.
            if (std::string(n.name()) == "key")
                keys[n.text().get()] = n.next_sibling().text().get();
        }
        for (const char* required :
             {"maxParticles", "duration", "emitterType", "particleLifespan", "angle", "speed",
              "gravityx", "gravityy", "startParticleSize", "finishParticleSize", "startColorRed",
              "finishColorAlpha", "blendFuncSource", "blendFuncDestination", "textureFileName"}) {
            EXPECT_TRUE(keys.count(required)) << name << " lacks " << required;
        }
        EXPECT_GT(std::stod(keys["duration"]), 0.0) << name;
        EXPECT_LE(std::stod(keys["duration"]), 2.0) << name;
        const std::vector<unsigned char> texture = readBytes(keys["textureFileName"]);
        // This must stop the test, because the signature comparison below reads eight bytes from
        // the texture without checking its length.
        ASSERT_GE(texture.size(), 8u)
            << name << ": texture " << keys["textureFileName"] << " missing";
        EXPECT_TRUE(std::equal(pngSignature.begin(), pngSignature.end(), texture.begin()))
            << keys["textureFileName"];
        // The embedded copy is optional. When present, it is decoded from base64, unpacked and
        // compared byte for byte with the separate texture file. A failed unpack gives an empty
        // vector, which cannot equal a texture of at least eight bytes.
        if (keys.count("textureImageData")) {
            EXPECT_EQ(gunzip(unbase64(keys["textureImageData"])), texture)
                << name << ": embedded texture differs";
        }
    }
    EXPECT_EQ(distinct.size(), kParticles.size()) << "each effect should be its own";
}

class AudioPack : public AssetPack {
protected:
    void SetUp() override {
        // Must come before SDL_Init, which picks the driver. The dummy driver lets the tests run
        // on machines without a sound device; the final 0 keeps a driver already set in the
        // environment.
        SDL_setenv("SDL_AUDIODRIVER", "dummy", 0);
        ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024), 0) << Mix_GetError();
        int freq = 0, channels = 0;
        Uint16 format = 0;
        // The device may open with other values than those requested, so the real ones are read
        // back. For 44100 Hz, two channels and 16 bits this gives 44100 * 2 * 2 = 176400 bytes per
        // second.
        Mix_QuerySpec(&freq, &format, &channels);
        bytesPerSecond_ = static_cast<double>(freq) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
    }
    void TearDown() override {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // Seconds of the decoded effect; -1 when it does not load.
    double effectSeconds(const std::string& name) {
        // Mix_LoadWAV converts the sound to the open device's format, so the mixer must be open
        // first. That makes alen comparable with bytesPerSecond_: at 176400 bytes per second,
        // 88200 bytes last half a second.
        Mix_Chunk* chunk = Mix_LoadWAV((kPack + "/" + name).c_str());
        if (chunk == nullptr) return -1;
        const double secs = chunk->alen / bytesPerSecond_;
        Mix_FreeChunk(chunk);
        return secs;
    }
    double bytesPerSecond_ = 1;
};

TEST_F(AudioPack, EffectsAndVoicesDecode) {
    struct Expect {
        std::vector<std::string> names;
        double minSeconds, maxSeconds;
    };
    // The length ranges catch files that load but are empty, cut short or far too long. A failed
    // load returns -1, which is below every minimum, so the same check reports it together with
    // the mixer's error.
    const Expect groups[] = {
        {{"Tap.mp3", "tap_sound.mp3", "Coin.mp3", "PLay_button.wav"}, 0.05, 1.5},
        {{"spa_glitter.mp3"}, 0.5, 3.0},
        {{"DailyChallenge_CrowdCheering.mp3"}, 2.0, 8.0},
        {kVoices, 0.25, 3.0},
    };
    for (const Expect& g : groups) {
        for (const auto& name : g.names) {
            const double secs = effectSeconds(name);
            EXPECT_GE(secs, g.minSeconds)
                << name << (secs < 0 ? std::string(": ") + Mix_GetError() : "");
            EXPECT_LE(secs, g.maxSeconds) << name;
        }
    }
    // The WAV is what its name says, not an MP3 under another name.
    const std::vector<unsigned char> wav = readBytes("PLay_button.wav");
    // Twelve bytes hold the start of a WAV file: the letters RIFF, a four-byte size that is not
    // checked, and the letters WAVE.
    ASSERT_GE(wav.size(), 12u);
    EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 12), "WAVE");
}

TEST_F(AudioPack, BackgroundTuneLoadsAsMusicOfTwentyToSixtySeconds) {
    Mix_Music* music = Mix_LoadMUS((kPack + "/Glimmet_World_BG.mp3").c_str());
    ASSERT_NE(music, nullptr) << Mix_GetError();
    // A length the mixer cannot determine comes back negative and so fails the lower bound.
    const double secs = Mix_MusicDuration(music);
    EXPECT_GE(secs, 20.0);
    EXPECT_LE(secs, 60.0);
    Mix_FreeMusic(music);
}

TEST_F(AssetPack, FontIsATrueTypeFileWithItsLicence) {
    const std::vector<unsigned char> font = readBytes("Marker Felt.ttf");
    // The four bytes read next must exist. An OpenType font with CFF outlines starts with the
    // letters OTTO instead and would fail here, even under a .ttf name.
    ASSERT_GE(font.size(), 4u);
    // TrueType outlines: version 1.0 in the table directory.
    EXPECT_EQ(font[0], 0x00);
    EXPECT_EQ(font[1], 0x01);
    EXPECT_EQ(font[2], 0x00);
    EXPECT_EQ(font[3], 0x00);
    EXPECT_FALSE(readBytes("Marker Felt LICENSE.txt").empty());
}

TEST_F(AssetPack, PackStaysUnderItsSizeBudget) {
    // The dense-screen copies apart: a phone with a standard screen never needs them.
    std::uintmax_t standard = 0, dense = 0;
    for (const auto& entry : fs::directory_iterator(kPack)) {
        // The conditional below yields one of the two counters itself, so += adds the size to
        // whichever was chosen. Every entry counts here, including the manifest and the dot files.
        const std::u8string n = entry.path().filename().u8string();
        (std::string(n.begin(), n.end()).find("@2x.") != std::string::npos ? dense : standard) +=
            entry.file_size();
    }
    // Each group has its own limit of 150 MiB, or 157286400 bytes, so savings in one do not make
    // room in the other.
    EXPECT_LT(standard, 150u * 1024u * 1024u);
    EXPECT_LT(dense, 150u * 1024u * 1024u);
}

}  // namespace
