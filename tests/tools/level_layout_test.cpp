// The compiled-in layout table as a whole, and its lookup.

#include "game/play/level_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "game/play/level_layout_tables.h"

namespace {

// The largest object picture side the pack may use; objects closer than this could overlap.
constexpr float kMaxObjectSide = 110.0f;

// One record copied out by hand, to be compared with the compiled-in table. The pairs are dx, dy
// in object order, ten for each record; the test reads exactly ten, so a shorter list would be
// read past its end.
struct Fixed {
    std::string key;  // theme key, or kDailyThemeKey for the daily table
    int level;
    std::vector<std::pair<float, float>> pairs;
};

// Covers the outer ends of both tables: the first and last regular record, and daily levels 1 and
// 90. A shift by one level or theme would therefore show. The list is built on the first call and
// lives on, so the returned reference stays valid.
const std::vector<Fixed>& fixedRecords() {
    static const std::vector<Fixed> kFixed = {
        {"Market_",
         1,
         {{-294, 339},
          {-316, 187},
          {-318, -229},
          {167, 62},
          {-161, 32},
          {329, -110},
          {-1, 317},
          {113, -160},
          {-120, -257},
          {-20, -68}}},
        {"Market_",
         2,
         {{18, 17},
          {-245, 301},
          {322, 337},
          {-195, 17},
          {-329, -78},
          {139, -307},
          {328, -83},
          {-315, 174},
          {-232, -231},
          {162, 131}}},
        {"SteampunkCity_",
         1,
         {{-253, -359},
          {71, -144},
          {-57, 59},
          {-341, -99},
          {242, 240},
          {-287, 317},
          {-204, -94},
          {-124, -313},
          {126, 68},
          {200, -266}}},
        {"SteampunkCity_",
         30,
         {{-310, 159},
          {299, 166},
          {320, -41},
          {-326, -285},
          {53, -293},
          {-175, -1},
          {71, 100},
          {-159, -285},
          {7, -145},
          {212, -254}}},
        {"DailyChallenge_",
         1,
         {{-27, -234},
          {221, 275},
          {16, -4},
          {-328, 90},
          {-337, 346},
          {258, 147},
          {315, -308},
          {-180, -141},
          {-40, 336},
          {311, -39}}},
        {"DailyChallenge_",
         90,
         {{-295, 27},
          {38, -350},
          {158, 165},
          {-324, 348},
          {-329, -327},
          {57, -137},
          {71, 335},
          {-113, 141},
          {-120, -75},
          {277, -48}}},
    };
    return kFixed;
}

// Every record with a name for failure messages.
std::vector<std::pair<std::string, const LayoutRecord*>> allRecords() {
    // Holds pointers as the lookup returned them, with no null check here; callers must check
    // before dereferencing. In full it is 16 * 30 regular records followed by 90 daily ones, 570
    // in all.
    std::vector<std::pair<std::string, const LayoutRecord*>> out;
    for (std::string_view key : kLayoutThemeKeys) {
        for (int l = 1; l <= 30; ++l)
            out.emplace_back(std::string(key) + std::to_string(l), regularLayoutRecord(key, l));
    }
    for (int l = 1; l <= 90; ++l)
        out.emplace_back("DailyChallenge_" + std::to_string(l), dailyLayoutRecord(l));
    return out;
}

TEST(LevelLayoutTable, FixedRecordsAreExact) {
    for (const Fixed& f : fixedRecords()) {
        // The daily key is not known to the regular lookup, so it has to be sent to the daily one.
        const LayoutRecord* r = f.key == kDailyThemeKey ? dailyLayoutRecord(f.level)
                                                        : regularLayoutRecord(f.key, f.level);
        ASSERT_NE(r, nullptr) << f.key << f.level;
        for (std::size_t k = 0; k < 10; ++k) {
            // Exact comparison of floats works because the values are small whole numbers, which a
            // float holds without rounding.
            EXPECT_EQ((*r)[k].dx, f.pairs[k].first) << f.key << f.level << " object " << k + 1;
            EXPECT_EQ((*r)[k].dy, f.pairs[k].second) << f.key << f.level << " object " << k + 1;
        }
    }
}

TEST(LevelLayoutTable, ThemeKeysAreTheCatalogueInOrder) {
    // The order matters as much as the spelling: a theme's position here is also its row in
    // kRegularLayoutRecords. The apostrophe of the seventh key is U+2019, written as its three
    // UTF-8 bytes.
    const std::vector<std::string> expected = {"Market_",
                                               "AntiqueShop_",
                                               "GarageWorkshop_",
                                               "Warehouse_",
                                               "ArtistStudio_",
                                               "ToyShop_",
                                               "Grandma\xE2\x80\x99sKitchen_",
                                               "AnticTreasureRoom_",
                                               "MagicShop_",
                                               "TravelSouvenirStore_",
                                               "EgyptianTomb_",
                                               "CircusCarnival_",
                                               "TimeTraveler_",
                                               "VictorianDetective_",
                                               "AbandonedHospital_",
                                               "SteampunkCity_"};
    // Guards the loop below, which indexes both lists with the same counter.
    ASSERT_EQ(kLayoutThemeKeys.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(std::string(kLayoutThemeKeys[i]), expected[i]);
    // Counts bytes, not characters: 7 for "Grandma", 3 for the apostrophe and 9 for "sKitchen_". A
    // plain apostrophe would give 17.
    EXPECT_EQ(kLayoutThemeKeys[6].size(), 19u);
}

TEST(LevelLayoutTable, ValuesAreWholeAndInsideTheirRanges) {
    // Start values far outside the table, so the first offset replaces them all.
    float minDx = 1e9f, maxDx = -1e9f, minDy = 1e9f, maxDy = -1e9f;
    for (const auto& [name, r] : allRecords()) {
        ASSERT_NE(r, nullptr) << name;
        // rfind with start position 0 can match only at the beginning, so this asks whether the
        // name starts with the daily prefix.
        const bool daily = name.rfind("DailyChallenge_", 0) == 0;
        for (const ObjectOffset& o : *r) {
            EXPECT_EQ(o.dx, std::round(o.dx)) << name;
            EXPECT_EQ(o.dy, std::round(o.dy)) << name;
            if (daily) {
                EXPECT_TRUE(o.dx >= -347 && o.dx <= 345 && o.dy >= -356 && o.dy <= 363)
                    << name << " " << o.dx << "," << o.dy;
            } else {
                EXPECT_TRUE(o.dx >= -361 && o.dx <= 358 && o.dy >= -372 && o.dy <= 375)
                    << name << " " << o.dx << "," << o.dy;
                // Only regular records feed the extremes. The daily table has narrower limits, and
                // it isn't required to reach them.
                minDx = std::min(minDx, o.dx);
                maxDx = std::max(maxDx, o.dx);
                minDy = std::min(minDy, o.dy);
                maxDy = std::max(maxDy, o.dy);
            }
        }
    }
    // The regular table spans its whole range.
    EXPECT_EQ(minDx, -361);
    // With the range check above, equality here means the limits are tight: at least one object
    // lies on each of the four edges.
    EXPECT_EQ(maxDx, 358);
    EXPECT_EQ(minDy, -372);
    EXPECT_EQ(maxDy, 375);
}

TEST(LevelLayoutTable, NoTwoRecordsAreEqual) {
    std::set<std::vector<float>> seen;
    for (const auto& [name, r] : allRecords()) {
        // Flattens a record to 20 numbers that a set can order and compare. Object order counts,
        // so the same positions in another order would be a different record.
        std::vector<float> flat;
        for (const ObjectOffset& o : *r) {
            flat.push_back(o.dx);
            flat.push_back(o.dy);
        }
        EXPECT_TRUE(seen.insert(flat).second) << name << " repeats an earlier record";
    }
    // 480 regular and 90 daily records. It fails on any repeat, and also if the list itself came
    // out short.
    EXPECT_EQ(seen.size(), 570u);
}

TEST(LevelLayoutTable, ObjectsOfALevelNeverOverlap) {
    // Two square pictures of side at most kMaxObjectSide overlap only if their centres are closer
    // than that on both axes.
    for (const auto& [name, r] : allRecords()) {
        for (std::size_t i = 0; i < 10; ++i) {
            for (std::size_t j = i + 1; j < 10; ++j) {
                // The larger of the two axis distances decides, since being far apart on one axis
                // is enough. Objects 1 and 2 of "Market_" level 1 are 22 apart in dx and 152 in
                // dy, so their gap is 152, well above 110.
                const float gap =
                    std::max(std::abs((*r)[i].dx - (*r)[j].dx), std::abs((*r)[i].dy - (*r)[j].dy));
                EXPECT_GE(gap, kMaxObjectSide) << name << " objects " << i + 1 << " and " << j + 1;
            }
        }
    }
}

TEST(LevelLayoutTable, TraySlots) {
    // The second five repeat the first five with dy negated, so the two rows mirror each other
    // about the centre. The order gives the slot numbers used in the failure messages.
    const std::vector<std::pair<float, float>> expected = {
        {-304, 487},  {-153, 491},  {0, 488},  {151, 492},  {305, 484},
        {-304, -487}, {-153, -491}, {0, -488}, {151, -492}, {305, -484}};
    const auto& slots = traySlots();
    for (std::size_t k = 0; k < 10; ++k) {
        EXPECT_EQ(slots[k].dx, expected[k].first) << "slot " << k + 1;
        EXPECT_EQ(slots[k].dy, expected[k].second) << "slot " << k + 1;
    }
}

// A miss must come back as nullptr, neither a nearby record nor a read outside the table. The
// cases cover near spellings, the levels just outside 1 to 30, and a level that lies past the end
// even of the last theme.
TEST(LevelLayoutLookup, SelectsNothingForUnknownKeysAndLevels) {
    struct Case {
        std::string key;
        int level;
    };
    const Case misses[] = {
        {"Grandma'sKitchen_", 1},            // plain apostrophe instead of U+2019
        {"Grandma\xE2\x80\x99sKitchen", 1},  // without the underscore
        {"market_", 1},                      // case matters
        {"Market", 1},
        {"Market_ ", 1},
        {"", 1},
        {"DailyChallenge_", 1},       // the daily key is not a regular theme
        {"AntiqueTreasureRoom_", 1},  // the catalogue spells it "Antic"
        {"Market_", 0},
        {"Market_", 31},
        {"Market_", -1},
        {"SteampunkCity_", 91},
    };
    for (const Case& c : misses)
        EXPECT_EQ(regularLayoutRecord(c.key, c.level), nullptr) << c.key << " " << c.level;
    // Takes the levels on both sides of 1 to 90 and two far outside.
    for (int level : {0, 91, -5, 1000}) EXPECT_EQ(dailyLayoutRecord(level), nullptr) << level;
}

TEST(LevelLayoutLookup, FindsEveryThemeAndTheEdgeLevels) {
    for (std::string_view key : kLayoutThemeKeys) {
        // A key built at run time, so the match is by content and not by pointer.
        const std::string copy(key);
        EXPECT_NE(regularLayoutRecord(copy, 1), nullptr) << copy;
        EXPECT_NE(regularLayoutRecord(copy, 30), nullptr) << copy;
        // Different addresses for the two edge levels show that the level is really used in the
        // lookup and not just the key.
        EXPECT_NE(regularLayoutRecord(copy, 1), regularLayoutRecord(copy, 30)) << copy;
    }
    EXPECT_NE(dailyLayoutRecord(90), nullptr);
    // Levels count from 1 and table rows from 0, so level 3 of the seventh theme is [6][2].
    // Comparing addresses shows that the lookup returns the table's own record and no copy.
    EXPECT_EQ(regularLayoutRecord("Grandma\xE2\x80\x99sKitchen_", 3), &kRegularLayoutRecords[6][2]);
    EXPECT_EQ(dailyLayoutRecord(45), &kDailyLayoutRecords[44]);
    // "Market_" level 1 object 1 at a visible height of 1024 lands at (90, 851) on the screen.
    const LayoutRecord* m = regularLayoutRecord("Market_", 1);
    ASSERT_NE(m, nullptr);
    // 384 and 512 are half of the 768 by 1024 screen, the point that offsets start from: 384 - 294
    // = 90 and 512 + 339 = 851.
    EXPECT_EQ(384 + (*m)[0].dx, 90);
    EXPECT_EQ(512 + (*m)[0].dy, 851);
}

}  // namespace
