// The theme catalogue: byte-exact prefixes, picture and key names, and the unlock rules.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/services.h"
#include "engine/store/key_value_store.h"
#include "game/state/theme_catalogue.h"

namespace {

// GoogleTest builds a new fixture object for each case, so each one starts on an empty in-memory
// store. The store is installed as the process-wide service because the themes functions take no
// store argument, and the destructor takes it out again so that no case inherits another's keys.
class ThemeCatalogueTest : public ::testing::Test {
protected:
    ThemeCatalogueTest() { eng::setStore(eng::KeyValueStore::openInMemory()); }
    ~ThemeCatalogueTest() override { eng::setStore(nullptr); }
    eng::KeyValueStore& store() { return eng::store(); }
};

TEST_F(ThemeCatalogueTest, PrefixesByIndex) {
    // Indexes run from 1 to 16. The last three rows step just outside that range, where the
    // expected prefix is the empty string.
    const struct {
        int index;
        const char* prefix;
    } cases[] = {
        {1, "Market_"},
        {2, "AntiqueShop_"},
        {3, "GarageWorkshop_"},
        {4, "Warehouse_"},
        {5, "ArtistStudio_"},
        {6, "ToyShop_"},
        {7, "Grandma\xE2\x80\x99sKitchen_"},
        {8, "AnticTreasureRoom_"},
        {9, "MagicShop_"},
        {10, "TravelSouvenirStore_"},
        {11, "EgyptianTomb_"},
        {12, "CircusCarnival_"},
        {13, "TimeTraveler_"},
        {14, "VictorianDetective_"},
        {15, "AbandonedHospital_"},
        {16, "SteampunkCity_"},
        {0, ""},
        {17, ""},
        {-1, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(themes::prefix(c.index), c.prefix) << "index " << c.index;
        // The first character of an empty prefix is the terminating zero, so `*c.prefix` is false
        // exactly for the out-of-range rows, which must report 0 levels instead of 30.
        EXPECT_EQ(themes::levelCount(c.index), *c.prefix ? 30 : 0) << "index " << c.index;
    }
    // The typographic apostrophe: three bytes, nineteen in all.
    EXPECT_EQ(themes::prefix(7).size(), 19u);
    EXPECT_EQ(themes::prefix(16), themes::kLaunchTheme);
}

TEST_F(ThemeCatalogueTest, PictureAndProgressNames) {
    EXPECT_EQ(themes::levelPicture("Market_", 3), "Market_Velmora_LEVEL_BG_3.webp");
    EXPECT_EQ(themes::objectPicture("Market_", 3, 10), "Market_Velmora_LEVEL_BG_3_OBJECTS_10.webp");
    EXPECT_EQ(themes::progressKey("Market_", 3), "Market_level_open[3]");
    EXPECT_EQ(themes::progressKey(themes::kDailyPrefix, 90), "DailyChallenge_level_open[90]");
    EXPECT_EQ(themes::progressKey(themes::prefix(7), 1),
              "Grandma\xE2\x80\x99sKitchen_level_open[1]");
}

TEST_F(ThemeCatalogueTest, OpeningAThemeUnlocksItsFirstLevelOnly) {
    EXPECT_FALSE(themes::isPlayable("Market_", 1));
    EXPECT_EQ(store().getInt("Market_level_open[1]", 0), 0);

    themes::openTheme("Market_");
    EXPECT_EQ(themes::currentTheme(), "Market_");
    EXPECT_TRUE(themes::isPlayable("Market_", 1));
    EXPECT_FALSE(themes::isPlayable("Market_", 2));
    EXPECT_FALSE(themes::isPlayable("AntiqueShop_", 1));
    // Opening a theme flushes its own writes, so the unlock doesn't depend on a later flush by the
    // caller.
    EXPECT_FALSE(store().hasPendingWrites());

    // Re-opening changes nothing.
    themes::openTheme("Market_");
    // The count is taken after two openings, so it shows that the second one added no key.
    EXPECT_EQ(store().entries().size(), 2u);
}

TEST_F(ThemeCatalogueTest, PrefixesMatchByteForByte) {
    themes::openTheme(themes::prefix(7));
    EXPECT_TRUE(themes::isPlayable(themes::prefix(7), 1));
    // Both lookalikes use the one-byte ASCII apostrophe, so they form a different store key and
    // find nothing unlocked.
    EXPECT_FALSE(themes::isPlayable("Grandma's Kitchen_", 1));
    EXPECT_FALSE(themes::isPlayable("Grandma'sKitchen_", 1));
}

TEST_F(ThemeCatalogueTest, UnlockingTheSuccessor) {
    themes::openTheme("Market_");
    // Only a level is passed, and the theme is the one opened last, so openTheme must come first.
    // Levels 1 to 5 unlock 2 to 6, which leaves 7 locked.
    for (int level = 1; level <= 5; ++level) themes::unlockSuccessor(level);
    EXPECT_TRUE(themes::isPlayable("Market_", 6));
    EXPECT_FALSE(themes::isPlayable("Market_", 7));

    // Completing an earlier level again leaves everything as it was.
    const auto before = store().entries().size();
    themes::unlockSuccessor(3);
    EXPECT_EQ(store().entries().size(), before);
    EXPECT_FALSE(themes::isPlayable("Market_", 7));

    // No upper bound: the last level writes the key of level 31.
    themes::unlockSuccessor(30);
    EXPECT_EQ(store().getInt("Market_level_open[31]", 0), 2);
    EXPECT_FALSE(store().hasPendingWrites());
}

TEST_F(ThemeCatalogueTest, ValuesOtherThanTwoAreLocked) {
    // The 3 rules out an "at least 2" check, and the -2 rules out one that ignores the sign.
    for (int value : {0, 1, 3, -2}) {
        store().setInt("Warehouse_level_open[4]", value);
        EXPECT_FALSE(themes::isPlayable("Warehouse_", 4)) << value;
    }
    store().setInt("Warehouse_level_open[4]", 2);
    EXPECT_TRUE(themes::isPlayable("Warehouse_", 4));
}

}  // namespace
