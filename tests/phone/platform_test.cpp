// The phone entry's choices that need no phone: the device's locales taken apart, the game's
// language from the device's list, and where the store lives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "android/platform.h"

namespace {

TEST(AndroidPlatformTest, ALocaleIsTakenApartIntoLanguageScriptAndRegion) {
    const struct {
        const char* tag;
        bool parsed;
        const char* language;
        const char* script;
        const char* region;
    } cases[] = {
        {"fr", true, "fr", "", ""},
        {"pt_BR", true, "pt", "", "BR"},            // SDL's and Java's form
        {"pt-br", true, "pt", "", "BR"},            // any case
        {"zh-Hant-TW", true, "zh", "Hant", "TW"},   // BCP 47
        {"zh_TW_#Hant", true, "zh", "Hant", "TW"},  // Java's Locale.toString() with a script
        {"sr-latn", true, "sr", "Latn", ""},
        {"es-419", true, "es", "", "419"},         // a region by number
        {"en_US.UTF-8", true, "en", "", "US"},     // POSIX charset dropped
        {"ca_ES@valencia", true, "ca", "", "ES"},  // and modifier
        {"en-US-POSIX", true, "en", "", "US"},     // a variant says nothing here
        {"ja-JP-u-ca-japanese", true, "ja", "", "JP"},
        {"fil-PH", true, "fil", "", "PH"},
        {"", false, "", "", ""},
        {"C", false, "", "", ""},
        {"POSIX", false, "", "", ""},
        {"e1-US", false, "", "", ""},
        {"-US", false, "", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        const auto locale = velmora_android::parseLocale(c.tag);
        ASSERT_EQ(locale.has_value(), c.parsed);
        if (!locale) continue;
        EXPECT_EQ(locale->language, c.language);
        EXPECT_EQ(locale->script, c.script);
        EXPECT_EQ(locale->region, c.region);
    }
}

TEST(AndroidPlatformTest, LanguageIsTheFirstUsableOfTheDevicesList) {
    const struct {
        std::vector<std::string> locales;
        const char* language;
    } cases[] = {
        {{"fr"}, "fr"},
        {{"pt_BR", "en"}, "pt"},
        {{"zh-Hant-TW"}, "zh"},
        {{"zh_CN_#Hans"}, "zh"},
        {{"DE"}, "de"},
        {{"ar-EG"}, "ar"},
        {{"", "es"}, "es"},     // an empty entry is passed over
        {{"fil", "it"}, "it"},  // three letters: not one of the game's
        {{}, "en"},
        {{"C"}, "en"},
        // The codes older phones report for Hebrew, Indonesian and Yiddish.
        {{"iw_IL"}, "he"},
        {{"in-ID"}, "id"},
        {{"ji"}, "yi"},
        {{"he-IL"}, "he"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(velmora_android::languageFromLocales(c.locales), c.language)
            << (c.locales.empty() ? std::string("(none)") : c.locales[0]);
}

TEST(AndroidPlatformTest, TheStoreIsInTheInternalStorageDirectory) {
    EXPECT_EQ(velmora_android::storePathIn("/data/user/0/com.velmora.plumbrook/files"),
              "/data/user/0/com.velmora.plumbrook/files/store.sqlite");
    EXPECT_EQ(velmora_android::storePathIn("/data/data/x/files/"),
              "/data/data/x/files/store.sqlite");
    EXPECT_EQ(velmora_android::storePathIn(""), "");
}

}  // namespace
