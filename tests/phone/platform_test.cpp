// The phone entry's choices that need no phone: the game's language from the device's list and
// where the store lives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "android/platform.h"

namespace {

TEST(AndroidPlatformTest, LanguageIsTheFirstUsableOfTheDevicesList) {
    const struct {
        std::vector<std::string> locales;
        const char* language;
    } cases[] = {
        {{"fr"}, "fr"},
        {{"pt_BR", "en"}, "pt"},
        {{"zh-Hant-TW"}, "zh"},
        {{"DE"}, "de"},
        {{"", "es"}, "es"},     // an empty entry is passed over
        {{"fil", "it"}, "it"},  // three letters: not one of the game's
        {{}, "en"},
        {{"C"}, "en"},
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
