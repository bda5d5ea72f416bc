// The hiding figures the generator writes beside the pack (.hiding.tsv): the ramp over a theme's
// thirty levels stays within its bounds, and every object stays fair.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/play/level_layout.h"
#include "game/play/spot_diff.h"

namespace fs = std::filesystem;

namespace {

const fs::path kPack = VELMORA_ASSET_DIR;

struct Figures {
    double area = 0;  // per cent of the picture
    double size = 0;  // points, the larger side of its ink
    int lookAlikes = 0;
    double contrast = 0;
    double covered = 0;  // per cent of the object
};

// prefix -> level -> ten objects' figures
using Table = std::map<std::string, std::map<int, std::vector<Figures>>>;

Table readTable(std::string& error) {
    Table table;
    std::ifstream in(kPack / ".hiding.tsv");
    if (!in) {
        error = "no .hiding.tsv in " + kPack.string();
        return table;
    }
    std::string line;
    std::getline(in, line);  // header
    while (std::getline(in, line)) {
        std::istringstream cells(line);
        std::string prefix;
        int level = 0, object = 0;
        Figures f;
        if (!std::getline(cells, prefix, '\t') || !(cells >> level >> object >> f.area >> f.size >>
                                                    f.lookAlikes >> f.contrast >> f.covered)) {
            error = "unreadable line: " + line;
            return {};
        }
        table[prefix][level].push_back(f);
    }
    return table;
}

class Hiding : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        std::string error;
        table_ = readTable(error);
        ASSERT_TRUE(error.empty()) << error;
    }
    static Table table_;
};
Table Hiding::table_;

TEST_F(Hiding, TheTableHasEveryObjectOfEveryLevel) {
    ASSERT_EQ(table_.size(), kLayoutThemeKeys.size() + 1);
    for (const auto& [prefix, levels] : table_) {
        EXPECT_EQ(levels.size(), prefix == "DailyChallenge_" ? 90u : 30u) << prefix;
        for (const auto& [level, objects] : levels)
            EXPECT_EQ(objects.size(), 10u) << prefix << level;
    }
}

TEST_F(Hiding, EachThemeRampsFromEasyToHard) {
    auto meanArea = [](const std::vector<Figures>& objects) {
        double sum = 0;
        for (const Figures& f : objects) sum += f.area;
        return sum / static_cast<double>(objects.size());
    };
    for (const std::string_view key : kLayoutThemeKeys) {
        const auto& levels = table_[std::string(key)];
        ASSERT_EQ(levels.size(), 30u) << key;
        // The last level's objects are at most half the size of the first's.
        EXPECT_LE(meanArea(levels.at(30)), 0.5 * meanArea(levels.at(1))) << key;
        // Late levels leave no object alone: each has something like it nearby.
        for (int level = 21; level <= 30; ++level)
            for (std::size_t k = 0; k < 10; ++k)
                EXPECT_GE(levels.at(level)[k].lookAlikes, 1)
                    << key << " level " << level << " object " << k + 1;
    }
}

TEST_F(Hiding, EveryObjectStaysFair) {
    // At least half of each object shows, and it is not so small a phone at zoom 1 loses it (45
    // points are 63 pixels on a 1080-pixel-wide screen, a third of an inch on most).
    for (const auto& [prefix, levels] : table_)
        for (const auto& [level, objects] : levels)
            for (std::size_t k = 0; k < objects.size(); ++k) {
                EXPECT_LE(objects[k].covered, 50.0) << prefix << level << " object " << k + 1;
                EXPECT_GE(objects[k].size, 45.0) << prefix << level << " object " << k + 1;
            }
}

TEST_F(Hiding, EveryObjectCentreIsInsideTheTapBand) {
    // Clutter may hide an object, the band where taps are judged never (the pictures' boxes stay
    // apart: AssetPack.ObjectPicturesOfALevelDoNotOverlapAtTheirTablePositions).
    auto check = [&](const std::string& prefix, int level, const LayoutRecord& r) {
        for (std::size_t k = 0; k < 10; ++k) {
            EXPECT_LE(std::abs(r[k].dy), Spot_Diff::kTapBandHalfHeight) << prefix << level;
            EXPECT_LE(std::abs(r[k].dx), 384.0f) << prefix << level;
        }
    };
    for (const std::string_view key : kLayoutThemeKeys)
        for (int l = 1; l <= 30; ++l) check(std::string(key), l, *regularLayoutRecord(key, l));
    for (int l = 1; l <= 90; ++l) check("DailyChallenge_", l, *dailyLayoutRecord(l));
}

}  // namespace
